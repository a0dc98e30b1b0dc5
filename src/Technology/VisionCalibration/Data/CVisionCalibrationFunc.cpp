/*
 * Keeps the vision calibration settings in memory and moves them between m_cfg, a local file and
 * the controller's file over FTP. The accessors work on the entry chosen by setCurCoordNo. Reading
 * runs downloadCalibCfgFile, then readCalibCfgFile; saving runs writeCalibCfgFile, then
 * uploadCalibCfgFile, or sendCalibCfg, which does both on a copy. The two directions are tied by
 * the snapshot of the controller's bytes: a download records it, and an upload hands it to the
 * guard, which refuses to replace a file that has changed since. m_mutex covers the points and
 * camera settings that workers share with the GUI thread.
 */
#include "CVisionCalibrationFunc.h"

#include "CameraReply.h"
#include "VisionCalibFile.h"

#include <ControllerFileReason.h>
#include <LogHelper.h>
#include <PendaraTr.h>
#include <Techora/Technology.h>
#include <TarvixUtil/FileSystem.h>
#include <TarvixUtil/Ftp.h>
#include <TarvixUtil/JsonObjOp.h>
#include <TarvixUtil/StringUtil.h>

#include <QByteArray>

#include <algorithm>

namespace VisionCalibration {

namespace {
constexpr int MsgBarAndLog = ToPrintInfo | ToLog;
// For failures the operator has to act on, such as a failed transfer. Bad indexes and backup
// trouble go to ToLog alone.
constexpr int MsgAll = ToPrintInfo | ToLog | ToTip;

// One comparison covers both ends: a negative number turns into a huge unsigned one. With count
// 16, 15 passes, 16 fails, and -1 becomes 4294967295 and fails too.
bool inRange(int n, int count) { return unsigned(n) < unsigned(count); }

// Texts held as std::string are UTF-8 (the pendant's locale).
std::string trStd(const char* text) { return pendaraTr(text).toStdString(); }
} // namespace

CVisionCalibrationFunc::CVisionCalibrationFunc(CameraTransport transport, CalibFtpAccount account)
    : m_link(std::move(transport)), m_account(std::move(account))
{
    resetCalibCfg();
    // Keyed by the stored CameraStyle (1 to 6), not by the method number the accessors take (0 to
    // 5). The texts are translated once here and keep the language in force at construction.
    m_installMethodTexts = {
        {1, trStd("固定俯视式")}, {2, trStd("固定仰视式")}, {3, trStd("可移动式J2")},
        {4, trStd("可移动式J4")}, {5, trStd("可移动式J5")}, {6, trStd("可移动式J6")},
    };
}

CVisionCalibrationFunc::~CVisionCalibrationFunc() = default;

// --- configuration in memory ------------------------------------------------------------

void CVisionCalibrationFunc::resetCalibCfg()
{
    // Locked because a worker may be storing a point. Only the configuration is reset: the
    // selected entry number, the state from cfgState() and the controller snapshot stay as they
    // were.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_cfg.reset();
}

bool CVisionCalibrationFunc::setCurCoordNo(int coordNo)
{
    // current() indexes the entries with m_curCoordNo unchecked, so this test is what keeps each
    // later access inside the array.
    if (!inRange(coordNo, kCoorCount)) {
        popErrorMessage(ToLog, pendaraTr("设置视觉标定坐标系号失败，超出范围的序号：{}"), coordNo);
        return false;
    }
    m_curCoordNo = coordNo;
    return true;
}

// The file counts install methods from 1 and the callers from 0: a stored CameraStyle of 3 is
// returned as 2, and setting 2 stores 3. Both accessors must shift together.
int CVisionCalibrationFunc::getCameraInstallMethod() const { return current().CameraStyle - 1; }
void CVisionCalibrationFunc::setCameraInstallMethod(int method) { current().CameraStyle = method + 1; }

std::string CVisionCalibrationFunc::getCameraInstallDescription(int method) const
{
    // Method 0 looks up key 1. find is used rather than operator[], which would add an empty text
    // for an unknown method and could not be called in a const method.
    const auto it = m_installMethodTexts.find(method + 1);
    return it == m_installMethodTexts.end() ? std::string() : it->second;
}

int CVisionCalibrationFunc::getCalibMethod() const { return current().VisionKind; }
void CVisionCalibrationFunc::setCalibMethod(int method) { current().VisionKind = method; }
int CVisionCalibrationFunc::getWobjId() const { return current().WobjNo; }
void CVisionCalibrationFunc::setWobjId(int wobjId) { current().WobjNo = wobjId; }
int CVisionCalibrationFunc::getBasePointType() const { return current().BasePointKind; }
void CVisionCalibrationFunc::setBasePointType(int type) { current().BasePointKind = type; }
double CVisionCalibrationFunc::getPosDistance() const { return current().CentrlDistance; }
void CVisionCalibrationFunc::setPosDistance(double distance) { current().CentrlDistance = distance; }

bool CVisionCalibrationFunc::getBasePoint(int ptNo, JointPoint& point) const
{
    // Cleared before the check, so a caller that ignores the result gets zeros and not the values
    // its variable held before.
    point.fill(0.0);
    if (!inRange(ptNo, kBasePointCount)) {
        popErrorMessage(ToLog, pendaraTr("获取基准点失败，序号{}超出范围"), ptNo);
        return false;
    }
    point = current().ListBasePoint[size_t(ptNo)];
    return true;
}

bool CVisionCalibrationFunc::setBasePoint(int ptNo, const JointPoint& point)
{
    if (!inRange(ptNo, kBasePointCount)) {
        popErrorMessage(ToLog, pendaraTr("设置基准点失败，序号{}超出范围"), ptNo);
        return false;
    }
    current().ListBasePoint[size_t(ptNo)] = point;
    return true;
}

bool CVisionCalibrationFunc::getCameraPos(int posNo, CameraPoint& point) const
{
    point.fill(0.0);
    if (!inRange(posNo, kCalibPointCount)) {
        popErrorMessage(ToLog, pendaraTr("获取相机标定点失败，序号{}超出范围"), posNo);
        return false;
    }
    // A point is several numbers; without the lock a reader could get some from the old point and
    // some from one a worker is just storing.
    std::lock_guard<std::mutex> lock(m_mutex);
    point = current().ListVisionPoint[size_t(posNo)];
    return true;
}

bool CVisionCalibrationFunc::setCameraPos(int posNo, const CameraPoint& point)
{
    if (!inRange(posNo, kCalibPointCount)) {
        popErrorMessage(ToLog, pendaraTr("设置相机标定点失败，序号{}超出范围"), posNo);
        return false;
    }
    // The entry is looked up at the moment of storing. A point acquired while the selection
    // changes would land in the newly selected entry, so the selection must stay put during an
    // acquisition.
    std::lock_guard<std::mutex> lock(m_mutex);
    current().ListVisionPoint[size_t(posNo)] = point;
    return true;
}

bool CVisionCalibrationFunc::getRobotPos(int posNo, JointPoint& point) const
{
    point.fill(0.0);
    if (!inRange(posNo, kCalibPointCount)) {
        popErrorMessage(ToLog, pendaraTr("获取机器人标定点失败，序号{}超出范围"), posNo);
        return false;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    point = current().ListRobotPoint[size_t(posNo)];
    return true;
}

bool CVisionCalibrationFunc::setRobotPos(int posNo, const JointPoint& point)
{
    if (!inRange(posNo, kCalibPointCount)) {
        popErrorMessage(ToLog, pendaraTr("设置机器人标定点失败，序号{}超出范围"), posNo);
        return false;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    current().ListRobotPoint[size_t(posNo)] = point;
    return true;
}

// --- the configuration file and its exchange --------------------------------------------

int CVisionCalibrationFunc::readCalibCfgFile()
{
    // Parsed into a copy first: a file that cannot be read or parsed leaves memory as it was.
    VisionCalibConfig cfg;
    const int rt = VisionCalibFile::readFile(m_localCfgPath, cfg);
    if (rt != VisionCalibFile::Ok)
        return rt;
    // Taken only after the file has been read and parsed, so that workers wait for the assignment
    // and not for the disk.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_cfg = cfg;
    return rt;
}

namespace {
// The names the file carries, asked from the controller.
void stampController(VisionCalibConfig& cfg)
{
    cfg.ControllerSoftVersion = Technology::Monitor_GetRCVersionName();
    char name[128] = {};
    Technology::System_GetRobotName(name);
    // Ends the text even if the controller's name fills all 128 bytes; otherwise the assignment
    // below would read past the buffer.
    name[sizeof name - 1] = '\0';
    cfg.RobotName = name;
}
} // namespace

int CVisionCalibrationFunc::writeCalibCfgFile()
{
    // Held through the controller queries and the file write, so the file shows one consistent
    // state. The mutex is not recursive: nothing called from here may use configCopy, cameraInfo
    // or another locking accessor.
    std::lock_guard<std::mutex> lock(m_mutex);
    stampController(m_cfg);
    return VisionCalibFile::writeFile(m_localCfgPath, m_cfg);
}

VisionCalibConfig CVisionCalibrationFunc::configCopy() const
{
    // The caller gets a copy of its own, so edits made on the page during a transfer do not reach
    // what is being sent.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_cfg;
}

// Works on its own `cfg` and changes neither m_cfg nor m_controllerFile; the caller takes over the
// returned bytes and configuration, if the result allows it. It does write the shared local file,
// so it must not overlap another read, write or transfer of that file.
CVisionCalibrationFunc::Sent CVisionCalibrationFunc::sendCalibCfg(VisionCalibConfig cfg,
                                                               const ControllerFileSnapshot& read)
{
    Sent sent;
    stampController(cfg);
    sent.result = VisionCalibFile::writeFile(m_localCfgPath, cfg);
    if (sent.result != 0)
        return sent;
    // Read back before the upload, since these bytes become the next snapshot and must match the
    // file on disk exactly. If they cannot be read, nothing is sent.
    if (!TarvixUtil::ReadAllTextFromFile(m_localCfgPath, sent.bytes, TarvixUtil::JsonObjOp::MaxFileBytes)) {
        sent.result = VisionCalibFile::WriteFailed;
        return sent;
    }
    sent.result = upload(read);
    // Handed back even when the upload failed, so `result` has to be checked before `cfg` is taken
    // as what the controller holds.
    sent.cfg = std::move(cfg);
    return sent;
}

namespace {
bool login(ftp::client& client, const CalibFtpAccount& account)
{
    // Asked at every login, so a changed controller address takes effect with the next transfer.
    // Without an address no connection is tried and the login counts as failed.
    const std::string host = Technology::Device_GetIp();
    return !host.empty() && client.connect(host, account.port, account.user, account.password).is_positive();
}

// What the operator reads when the controller's file was not replaced.
QString uploadFailureText(ftp::failure why)
{
    switch (why) {
    case ftp::failure::name_refused:
        return pendaraTr("下发视觉标定配置文件到控制器失败,控制器的FTP服务拒绝了临时文件名");
    case ftp::failure::too_slow: return pendaraTr("下发视觉标定配置文件到控制器失败,传输过慢已中止");
    case ftp::failure::no_answer: return pendaraTr("下发视觉标定配置文件到控制器失败,控制器无应答");
    case ftp::failure::storage: return pendaraTr("下发视觉标定配置文件到控制器失败,控制器存储空间不足");
    case ftp::failure::incomplete: return pendaraTr("下发视觉标定配置文件到控制器失败,控制器未确认收到完整的文件");
    case ftp::failure::stopped: return pendaraTr("下发视觉标定配置文件到控制器失败,操作已取消");
    default: return pendaraTr("下发视觉标定配置文件到控制器失败,ftp下发文件失败");
    }
}

// Why the controller's file could not be checked before the rename.
QString notCheckedText(const ControllerFileGuard::Result& r)
{
    return pendaraTr("无法确认控制器上的视觉标定配置文件是否已被修改，标定数据未下发") + notCheckedReason(r);
}
} // namespace

// Only the local file and the snapshot change here; memory follows with readCalibCfgFile. On both
// failure returns the snapshot keeps its earlier value, so a later upload is still checked against
// the last bytes known.
int CVisionCalibrationFunc::downloadCalibCfgFile()
{
    ftp::client client(0, 0, true);
    if (!login(client, m_account)) {
        popErrorMessage(VisionCalibMessages::read(), MsgAll, pendaraTr("获取视觉标定配置文件失败,ftp登录失败"));
        return -1;
    }
    client.set_stop_check(m_transferStop);
    // The local copy is kept in place while the new one arrives (the client receives beside
    // the target and renames over it); the backup is there for a transfer that leaves the
    // local path damaged or missing.
    const bool hadLocal = TarvixUtil::FileExist(m_localCfgPath);
    bool backedUp = false;
    if (hadLocal) {
        if (TarvixUtil::FileExist(m_backupCfgPath))
            TarvixUtil::FileDelete(m_backupCfgPath);
        // True only when the folder exists and the copy succeeded. The failure path relies on it
        // before it deletes the local file. A failed backup is logged but does not stop the
        // download.
        backedUp = TarvixUtil::MakeParentFolder(m_backupCfgPath)
                   && TarvixUtil::FileCopy(m_localCfgPath, m_backupCfgPath, false);
        if (!backedUp)
            popErrorMessage(ToLog, pendaraTr("备份本地视觉标定参数配置文件失败"));
    }
    // A local folder that cannot be made ends in the same branch, without a download being tried.
    if (!TarvixUtil::MakeParentFolder(m_localCfgPath)
        || !client.download_file_auto(m_localCfgPath, m_controllerCfgPath,
                                      TarvixUtil::JsonObjOp::MaxFileBytes)) {
        const ftp::failure why = client.last_failure();
        // The local file is removed only when a backup can take its place; with no backup,
        // whatever is there is the best copy left.
        if (TarvixUtil::FileExist(m_localCfgPath) && backedUp)
            TarvixUtil::FileDelete(m_localCfgPath);
        // With no backup the copy is skipped and only the log entry is made.
        if (!backedUp || !TarvixUtil::FileCopy(m_backupCfgPath, m_localCfgPath, false))
            popErrorMessage(ToLog, pendaraTr("还原本地视觉标定参数配置文件失败"));
        if (TarvixUtil::FileExist(m_backupCfgPath))
            TarvixUtil::FileDelete(m_backupCfgPath);
        // A file past the bound is no calibration file this pendant wrote: the operator
        // learns that it is the file, not the connection.
        popErrorMessage(VisionCalibMessages::read(), MsgAll, why == ftp::failure::too_large ? pendaraTr("获取视觉标定配置文件失败,文件过大")
                              : why == ftp::failure::too_slow ? pendaraTr("获取视觉标定配置文件失败,传输过慢已中止")
                              : why == ftp::failure::no_answer ? pendaraTr("获取视觉标定配置文件失败,控制器无应答")
                              : why == ftp::failure::stopped ? pendaraTr("获取视觉标定配置文件失败,操作已取消")
                                                               : pendaraTr("获取视觉标定配置文件失败,ftp下载文件失败"));
        return -2;
    }
    if (TarvixUtil::FileExist(m_backupCfgPath))
        TarvixUtil::FileDelete(m_backupCfgPath);
    // The bytes received are the controller's file as read: what a save checks it against.
    std::string bytes;
    if (TarvixUtil::ReadAllTextFromFile(m_localCfgPath, bytes, TarvixUtil::JsonObjOp::MaxFileBytes))
        m_controllerFile = std::move(bytes);
    else
        m_controllerFile.reset();
    return 0;
}

int CVisionCalibrationFunc::uploadCalibCfgFile()
{
    const int rt = upload(m_controllerFile);
    // The file just sent becomes the snapshot. After reading A and saving B, a second save is
    // checked against B; with A still held it would be refused as changed by someone else. After
    // any other result the old snapshot stays.
    if (rt == 0) {
        std::string bytes;
        if (TarvixUtil::ReadAllTextFromFile(m_localCfgPath, bytes, TarvixUtil::JsonObjOp::MaxFileBytes))
            m_controllerFile = std::move(bytes);
    }
    return rt;
}

// Shared by uploadCalibCfgFile and sendCalibCfg. It sends whatever the local file holds, so that
// must be written first, and it leaves m_controllerFile to its callers.
int CVisionCalibrationFunc::upload(const ControllerFileSnapshot& read)
{
    ftp::client client(0, 0, true);
    if (!login(client, m_account)) {
        popErrorMessage(VisionCalibMessages::save(), MsgAll, pendaraTr("下发视觉标定配置文件到控制器失败,ftp登录失败"));
        return -1;
    }
    // Sent only over the file memory was read from, under a temporary name renamed over it
    // once complete: a cut-off transfer never leaves the controller a damaged file.
    client.set_stop_check(m_transferStop);
    // The guard gets a path of its own next to the backup, so its check cannot overwrite the copy
    // a download would restore from.
    ControllerFileGuard guard(client, m_controllerCfgPath, TarvixUtil::JsonObjOp::MaxFileBytes,
                              m_backupCfgPath + ".check");
    guard.setWaitReport(lockWaitReport(pendaraTr("正在等待另一台示教器保存完视觉标定配置文件，最多%1秒")));
    const ControllerFileGuard::Result sent = guard.replace(m_localCfgPath, read);
    // Changed, Overtaken and Unknown have their own codes because the operator must read the file
    // again before saving. NotChecked, Busy and NotSent share -2: the data was not sent. NotSent
    // leaves the switch for the message that names the transfer failure.
    switch (sent.outcome) {
    case ControllerFileGuard::Outcome::Sent:
        return 0;
    case ControllerFileGuard::Outcome::Changed:
        popErrorMessage(VisionCalibMessages::save(), MsgAll, pendaraTr("控制器上的视觉标定配置文件已被修改，标定数据未下发，请重新读取"));
        return UploadFileChanged;
    case ControllerFileGuard::Outcome::NotChecked:
        popErrorMessage(VisionCalibMessages::save(), MsgAll, notCheckedText(sent));
        return -2;
    case ControllerFileGuard::Outcome::Overtaken:
        popErrorMessage(VisionCalibMessages::save(), MsgAll, pendaraTr("另一方同时保存了视觉标定配置文件，控制器上的不是本次下发的标定数据，请重新读取"));
        return UploadOvertaken;
    case ControllerFileGuard::Outcome::Unknown:
        popErrorMessage(VisionCalibMessages::save(), MsgAll,
                        pendaraTr("视觉标定配置文件已发出，但未收到控制器的确认，不知控制器是否已保存，请重新读取"));
        return UploadOutcomeUnknown;
    case ControllerFileGuard::Outcome::Busy:
        popErrorMessage(VisionCalibMessages::save(), MsgAll, pendaraTr("另一台示教器正在保存视觉标定配置文件，标定数据未下发，请稍后重试"));
        return -2;
    case ControllerFileGuard::Outcome::NotSent:
        break;
    }
    popErrorMessage(VisionCalibMessages::save(), MsgAll, uploadFailureText(sent.failure));
    return -2;
}

// Only asks and reports: it sets neither the state from cfgState() nor the snapshot, which is up
// to the caller.
CVisionCalibrationFunc::ControllerFile CVisionCalibrationFunc::calibCfgFileOnController()
{
    ftp::client client(0, 0, true);
    if (!login(client, m_account)) {
        popErrorMessage(VisionCalibMessages::read(), MsgAll, pendaraTr("获取视觉标定配置文件失败,ftp登录失败"));
        return ControllerFile::Unknown;
    }
    // "No file" lets the first save write all sixteen entries from memory: only an answer
    // that proves the file missing counts.  A refused SIZE (550 in ASCII mode, another
    // server's own reasons), a busy server (450), no answer or a lost connection prove
    // nothing, and the page stays not-read.
    switch (client.file_presence(m_controllerCfgPath)) {
    case ftp::presence::present:
        return ControllerFile::Present;
    case ftp::presence::absent:
        return ControllerFile::Absent;
    case ftp::presence::unknown:
        break;
    }
    // Code 0 means that no reply came at all. Any other code is an answer that settles nothing, so
    // only the message differs and the result is Unknown either way.
    if (client.last_reply().get_code() == 0)
        popErrorMessage(VisionCalibMessages::read(), MsgAll, pendaraTr("获取视觉标定配置文件失败,控制器无应答"));
    else
        popErrorMessage(VisionCalibMessages::read(), MsgAll, pendaraTr("获取视觉标定配置文件失败,无法确认控制器上是否有该文件"));
    return ControllerFile::Unknown;
}

// --- camera settings --------------------------------------------------------------------

CameraInfo CVisionCalibrationFunc::cameraInfo() const
{
    // Returns a copy, so a worker goes on with the settings it started with even if setCameraInfo
    // replaces them meanwhile.
    std::lock_guard<std::mutex> lock(m_mutex);
    return current().Camera;
}

void CVisionCalibrationFunc::setCameraInfo(CameraInfo info)
{
    // Out-of-range numbers are moved to the nearest limit, not refused: 300 is stored as 255 and
    // -4 as 0, with no message.
    info.TriggerIoId = std::clamp(info.TriggerIoId, 0, 255);
    std::lock_guard<std::mutex> lock(m_mutex);
    current().Camera = std::move(info);
}

std::string CVisionCalibrationFunc::cameraNameUtf8() const
{
    // The target encoding comes first, the source second. The conversion runs on the copy from
    // cameraInfo, after the lock is released.
    return TarvixUtil::convertBetween(cameraInfo().Name, "UTF-8", "GB2312");
}

int CVisionCalibrationFunc::parseCameraCoord(double& x, double& y, const std::string& reply) const
{
    // Taken in one copy, so that head, separator and terminator belong to the same settings.
    const CameraInfo info = cameraInfo();
    // The namespace must be spelled out: inside the class the bare name finds this method and
    // hides the free function that does the parsing.
    return VisionCalibration::parseCameraCoord(reply, {info.TcpHead, info.TcpSeparator, info.TcpTerminator},
                                               x, y);
}

} // namespace VisionCalibration
