/*
 * Keeps the belt records in memory and moves them between pendant and controller as one file over
 * FTP. A read downloads and parses that file into m_records, which the accessors edit, and
 * m_committed, the state a refused commit falls back to. A commit writes and uploads all records,
 * then sends a command for one belt and one group; if the command is refused, file and group are
 * put back. Saving is allowed only while memory is known to match the controller, which a lost
 * link ends. Single controller exchanges go to m_link through runAndWait.
 */
#include "CFollowFunc.h"

#include <CancellableTransfer.h>

#include "FollowCraftFile.h"

#include <Datrel/DataSrv.h>
#include <ControllerFileReason.h>
#include <LogHelper.h>
#include <PendaraTr.h>
#include <RunAndWait.h>
#include <Techora/Technology.h>
#include <TarvixUtil/FileSystem.h>
#include <TarvixUtil/Ftp.h>

#include <cmath>
#include <cstring>

namespace FollowCraft {

// One local path serves both directions: a download lands here, and a save writes its new file
// here before sending it. The next save also reads the header information of whatever file lies
// here.
const char* const CFollowFunc::LocalPath = "tmp/FollowCraftCaliCfg.dat";
const char* const CFollowFunc::RemotePath = "TecParameter/FollowCraftCaliCfg.dat";
const char* const CFollowFunc::SoftwareTag = "V4R24C1";

namespace {
// The two message sets differ in ToTip alone, which MsgAll adds.
constexpr int MsgBarAndLog = ToPrintInfo | ToLog;
constexpr int MsgAll = ToPrintInfo | ToLog | ToTip;

// Puts back the fields that a commit of `group` carries, from `from`.  The boundary kind is
// not among them: it is taken at once, whatever the commit gives.
void restoreGroup(FollowCoorCfg& to, const FollowCoorCfg& from, uint16_t group)
{
    VisionPara& vision = to.DetectPara.VisionPara;
    // What is not listed under a group survives a refusal. The calibration matrix, its errors and
    // the belt counts for vision and teaching appear in no case, so a refused commit never
    // discards them. An unknown group changes nothing.
    switch (group) {
    case CFollowFunc::Group_CapPosComp:
        // The home page's commit also carries its master/slave setting.
        to.CapPosCompPara = from.CapPosCompPara;
        to.VisionOneToMorePara = from.VisionOneToMorePara;
        break;
    case CFollowFunc::Group_Basic: to.BasicPara = from.BasicPara; break;
    case CFollowFunc::Group_Encoder: to.EncoderPara = from.EncoderPara; break;
    case CFollowFunc::Group_ObjCali: to.ObjCaliPara = from.ObjCaliPara; break;
    case CFollowFunc::Group_Boundary: {
        const int32_t kind = to.BoundaryPara.BoundaryType;
        to.BoundaryPara = from.BoundaryPara;
        to.BoundaryPara.BoundaryType = kind;
        break;
    }
    case CFollowFunc::Group_SensorOrCamera:
        // Sensor and camera share one group number, so both go back together even when just one of
        // them was being set.
        to.DetectPara.SensorPara = from.DetectPara.SensorPara;
        vision.CameraBasicPara = from.DetectPara.VisionPara.CameraBasicPara;
        break;
    case CFollowFunc::Group_Points:
        vision.VisionPoints = from.DetectPara.VisionPara.VisionPoints;
        vision.RobotPoints = from.DetectPara.VisionPara.RobotPoints;
        break;
    case CFollowFunc::Group_OneToMore: to.VisionOneToMorePara = from.VisionOneToMorePara; break;
    default: break;
    }
}

} // namespace

CFollowFunc::CFollowFunc(RecordTransport transport, FtpAccount account)
    : m_records(BeltCount), m_link(std::move(transport)), m_account(std::move(account))
{
    // Gives m_committed the same size as m_records. Later code indexes it with m_current after
    // checking the size of m_records alone, so the two must never differ in length.
    resetToDefaults();
    // Runs on the model library's event thread: touches the flag only.
    Technology::Event_Subscribe("disconnect", [this](void*) {
        writeLog<spdlog::level::trace>("CFollowFunc::CFollowFunc, start");
        // The controller's file may change while the link is down: what memory holds is
        // no longer known to be the controller's until it has been read again, and a read
        // under way when the link went does not count either.
        ++m_linkGeneration;
        // saveFollowCraftCfg() refuses to run while this is false, and clearing m_loaded makes the
        // next readFollowCraftCfg() fetch the file again instead of returning early.
        m_knowsControllerCfg = false;
        m_loaded = false;
        writeLog<spdlog::level::trace>("CFollowFunc::CFollowFunc, end");
    }, nullptr);
}

CFollowFunc::~CFollowFunc()
{
    // Waits for a running callback, which uses this object.
    Technology::Event_Unsubscribe("disconnect");
}

// Gives nullptr instead of reading outside the records. The accessors below rely on it: getters
// then return a fallback such as -1 or 0, and setters do nothing.
FollowCoorCfg* CFollowFunc::cur() { return m_current < m_records.size() ? &m_records[m_current] : nullptr; }
const FollowCoorCfg* CFollowFunc::cur() const
{
    return m_current < m_records.size() ? &m_records[m_current] : nullptr;
}

// Asked before an exchange is started, so that an offline controller gives the operator a message
// and the caller an immediate -1.
bool CFollowFunc::online()
{
    if (Technology::Device_IsOnline())
        return true;
    popInfoMessage(ToPrintInfo, pendaraTr("控制器未连接，操作无效"));
    return false;
}

// --- belts and flags ------------------------------------------------------------------------

void CFollowFunc::revertCurrentBelt()
{
    // Drops all uncommitted edits of the selected belt, including values that live only in memory,
    // such as a calculated resolution. Other belts are not touched.
    FollowCoorCfg* r = cur();
    if (!r)
        return;
    // The enable and monitor flags are the home page's, saved with whatever commit comes next.
    const bool enabled = r->IsEnable, monitored = r->IsMonitor;
    *r = m_committed[m_current];
    r->IsEnable = enabled;
    r->IsMonitor = monitored;
}

// Changes the index and nothing else. Edits left in the former belt's record stay there and travel
// with the next save, which sends all records, unless revertCurrentBelt() ran before the switch. A
// refused index keeps the current selection.
bool CFollowFunc::selectBelt(unsigned index)
{
    if (index >= unsigned(BeltCount))
        return false;
    m_current = index;
    return true;
}

bool CFollowFunc::isBeltEnabled(unsigned index) const { return index < m_records.size() && m_records[index].IsEnable; }
bool CFollowFunc::isBeltMonitored(unsigned index) const { return index < m_records.size() && m_records[index].IsMonitor; }

bool CFollowFunc::setBeltEnableFlag(unsigned index, bool on)
{
    if (index >= m_records.size())
        return false;
    // Switching a belt off also ends its monitoring; switching it on again does not bring the
    // monitor flag back.
    m_records[index].IsEnable = on;
    if (!on)
        m_records[index].IsMonitor = false;
    // Changes memory only. The mark lets loadFollowCraftCfgFile() warn when a newly read file
    // replaces a flag that was never saved.
    m_unsavedFlags.set(index);
    return true;
}

bool CFollowFunc::setBeltMonitorFlag(unsigned index, bool on)
{
    if (index >= m_records.size())
        return false;
    m_records[index].IsMonitor = on;
    m_unsavedFlags.set(index);
    return true;
}

// --- accessors of the current belt ------------------------------------------------------------

const CapPosCompPara* CFollowFunc::getCapPosCompPara() const { return cur() ? &cur()->CapPosCompPara : nullptr; }
// Like the other void setters here, this edits the record in memory. The controller learns of it
// when a commit or save sends the file, whereas the setters that return an int send it themselves.
void CFollowFunc::setCapPosComp(double dX, double dY, double dZ, double dA, double dB, double dC)
{
    if (auto* r = cur())
        r->CapPosCompPara = {dX, dY, dZ, dA, dB, dC};
}

int CFollowFunc::getBasicPara(BasicPara& out) const
{
    // Without a selected belt the output is left as the caller had it, so the return value must be
    // checked before using it.
    if (!cur())
        return -1;
    out = cur()->BasicPara;
    return 0;
}
int16_t CFollowFunc::getBeltType() const { return cur() ? cur()->BasicPara.BeltType : -1; }
int16_t CFollowFunc::getBeltType(unsigned index) const { return index < m_records.size() ? m_records[index].BasicPara.BeltType : -1; }
int16_t CFollowFunc::getWobjCoorId() const { return cur() ? cur()->BasicPara.WobjCoorId : -1; }
int16_t CFollowFunc::getDetectType() const { return cur() ? cur()->BasicPara.DetectType : -1; }
void CFollowFunc::setBeltType(int16_t v) { if (auto* r = cur()) r->BasicPara.BeltType = v; }
void CFollowFunc::setEncoderId(int16_t v) { if (auto* r = cur()) r->BasicPara.EncoderId = v; }
void CFollowFunc::setWobjCoorId(int16_t v) { if (auto* r = cur()) r->BasicPara.WobjCoorId = v; }
void CFollowFunc::setDetectType(int16_t v) { if (auto* r = cur()) r->BasicPara.DetectType = v; }

int CFollowFunc::getEncoderPara(EncoderPara& out) const
{
    if (!cur())
        return -1;
    out = cur()->EncoderPara;
    return 0;
}
// 0.0 stands for a missing belt as well as for a resolution that was never set; BeltCalibration
// refuses both before dividing.
double CFollowFunc::getEncoderResolutionRatio() const { return cur() ? cur()->EncoderPara.EncoderResolutionRatio : 0.0; }
void CFollowFunc::setEncoderPoints(const EncoderPoint& first, const EncoderPoint& second)
{
    if (auto* r = cur())
        r->EncoderPara.Points = {first, second};
}
void CFollowFunc::setEncoderResolutionRatio(double v) { if (auto* r = cur()) r->EncoderPara.EncoderResolutionRatio = v; }
void CFollowFunc::setEncoderPoints(const std::array<EncoderPoint, 2>& points) { if (auto* r = cur()) r->EncoderPara.Points = points; }

int CFollowFunc::getObjHeights(std::vector<double>& out) const
{
    if (!cur())
        return -1;
    out = cur()->ObjCaliPara.HightList;
    return 0;
}
// A position outside the list gives 0.0, which a stored height can also be; callers that must tell
// them apart check the index themselves.
double CFollowFunc::getObjHeight(int position) const
{
    if (!cur() || position < 0 || size_t(position) >= cur()->ObjCaliPara.HightList.size())
        return 0.0;
    return cur()->ObjCaliPara.HightList[size_t(position)];
}

int CFollowFunc::getBoundaryPara(BoundaryPara& out) const
{
    if (!cur())
        return -1;
    out = cur()->BoundaryPara;
    return 0;
}

namespace {
// The one place that maps the numbers 1 to 4 to the boundary points, shared by the getter and the
// setter so that they cannot disagree. Points 1 and 2 are the upper boundary, 3 and 4 the lower.
PointXY* tiltPoint(TiltBoundaryPara& t, int number)
{
    switch (number) {
    case 1: return &t.WorkUpBoundaryP1;
    case 2: return &t.WorkUpBoundaryP2;
    case 3: return &t.WorkDownBoundaryP3;
    case 4: return &t.WorkDownBoundaryP4;
    default: return nullptr;
    }
}
}

bool CFollowFunc::getTiltPoint(int number, PointXY& out) const
{
    if (!cur())
        return false;
    // Works on a copy because tiltPoint() needs a modifiable reference and this method is const.
    TiltBoundaryPara t = cur()->BoundaryPara.TiltBoundaryPara;
    const PointXY* p = tiltPoint(t, number);
    if (!p)
        return false;
    out = *p;
    return true;
}
void CFollowFunc::setBoundaryType(int32_t v) { if (auto* r = cur()) r->BoundaryPara.BoundaryType = v; }
void CFollowFunc::setOrdinaryBoundary(double workUp, double workDown, double pickDown, double stopLen)
{
    if (auto* r = cur()) {
        auto& o = r->BoundaryPara.OrdinaryBoundaryPara;
        o.WorkUpBoundary = workUp;
        o.WorkDownBoundary = workDown;
        o.PickDownBoundary = pickDown;
        o.StopLen = stopLen;
    }
}
void CFollowFunc::setTiltPoint(int number, const PointXY& p)
{
    // A number outside 1 to 4 gives no point, and nothing is written.
    if (auto* r = cur())
        if (PointXY* q = tiltPoint(r->BoundaryPara.TiltBoundaryPara, number))
            *q = p;
}
void CFollowFunc::setTiltPickDownAndStop(double pickDown, double stopLen)
{
    if (auto* r = cur()) {
        r->BoundaryPara.TiltBoundaryPara.PickDownBoundary = pickDown;
        r->BoundaryPara.TiltBoundaryPara.StopLen = stopLen;
    }
}

int CFollowFunc::getCameraBasicPara(CameraBasicPara& out) const
{
    if (!cur())
        return -1;
    out = cur()->DetectPara.VisionPara.CameraBasicPara;
    return 0;
}
int16_t CFollowFunc::getTriggerDoId() const { return cur() ? cur()->DetectPara.VisionPara.CameraBasicPara.TriggerDoId : -1; }
int16_t CFollowFunc::getTriggerEdge() const { return cur() ? cur()->DetectPara.VisionPara.CameraBasicPara.TriggerEdge : -1; }
void CFollowFunc::setDataType(int16_t v) { if (auto* r = cur()) r->DetectPara.VisionPara.CameraBasicPara.DataType = v; }

int CFollowFunc::getVisionPoints(std::array<PointXY, 9>& out) const
{
    if (!cur())
        return -1;
    out = cur()->DetectPara.VisionPara.VisionPoints;
    return 0;
}
int CFollowFunc::getVisionConnectPara(VisionConnectPara& out) const
{
    if (!cur())
        return -1;
    out = cur()->DetectPara.VisionPara.VisionConnectPara;
    return 0;
}
int64_t CFollowFunc::getBeltPosForVision() const { return cur() ? cur()->DetectPara.VisionPara.BeltPosForVision : 0; }
void CFollowFunc::setBeltPosForVision(int64_t v) { if (auto* r = cur()) r->DetectPara.VisionPara.BeltPosForVision = v; }
int CFollowFunc::getRobotPoints(std::array<PointXY, 9>& out) const
{
    if (!cur())
        return -1;
    out = cur()->DetectPara.VisionPara.RobotPoints;
    return 0;
}
int CFollowFunc::setRobotPoints(const std::array<PointXY, 9>& points)
{
    if (!cur())
        return -1;
    cur()->DetectPara.VisionPara.RobotPoints = points;
    return 0;
}
int64_t CFollowFunc::getBeltPosForTeach() const { return cur() ? cur()->DetectPara.VisionPara.BeltPosForTeach : 0; }
void CFollowFunc::setBeltPosForTeach(int64_t v) { if (auto* r = cur()) r->DetectPara.VisionPara.BeltPosForTeach = v; }
bool CFollowFunc::getHasOffsetForTeach() const { return cur() && cur()->DetectPara.VisionPara.HasOffsetForTeach; }
void CFollowFunc::setHasOffsetForTeach(bool v) { if (auto* r = cur()) r->DetectPara.VisionPara.HasOffsetForTeach = v; }
double CFollowFunc::getBeltPosOffsetDisForTeach() const { return cur() ? cur()->DetectPara.VisionPara.BeltPosOffsetDisForTeach : 0.0; }
void CFollowFunc::setBeltPosOffsetDisForTeach(double v) { if (auto* r = cur()) r->DetectPara.VisionPara.BeltPosOffsetDisForTeach = v; }
int CFollowFunc::getCaliMat(std::array<double, 9>& out) const
{
    if (!cur())
        return -1;
    out = cur()->DetectPara.VisionPara.CaliMat;
    return 0;
}
void CFollowFunc::setCaliMat(const std::array<double, 9>& v) { if (auto* r = cur()) r->DetectPara.VisionPara.CaliMat = v; }
int CFollowFunc::getCaliErr(std::array<double, 8>& out) const
{
    if (!cur())
        return -1;
    out = cur()->DetectPara.VisionPara.CaliErr;
    return 0;
}
void CFollowFunc::setCaliErr(const std::array<double, 8>& v) { if (auto* r = cur()) r->DetectPara.VisionPara.CaliErr = v; }
int CFollowFunc::getSensorPara(SensorPara& out) const
{
    if (!cur())
        return -1;
    out = cur()->DetectPara.SensorPara;
    return 0;
}
bool CFollowFunc::getOneToMore(VisionOneToMorePara& out) const
{
    if (!cur())
        return false;
    out = cur()->VisionOneToMorePara;
    return true;
}
void CFollowFunc::setOneToMoreState(uint8_t v) { if (auto* r = cur()) r->VisionOneToMorePara.State = v; }
void CFollowFunc::setOneToMoreDevice(uint8_t num, uint8_t index, uint8_t type)
{
    if (auto* r = cur()) {
        r->VisionOneToMorePara.DeviceNum = num;
        r->VisionOneToMorePara.DeviceIndex = index;
        r->VisionOneToMorePara.DeviceType = type;
    }
}
void CFollowFunc::setMasterIP(const std::string& ip)
{
    if (auto* r = cur()) {
        // Cleared first so that no tail of a longer former address remains. The copy stops one
        // byte before the end of the field, so the text is terminated even when ip is too long, in
        // which case it is cut.
        std::memset(r->VisionOneToMorePara.MasterIP, 0, sizeof r->VisionOneToMorePara.MasterIP);
        std::memcpy(r->VisionOneToMorePara.MasterIP, ip.data(),
                    std::min(ip.size(), sizeof r->VisionOneToMorePara.MasterIP - 1));
    }
}

// --- loading ---------------------------------------------------------------------------------

int CFollowFunc::readFollowCraftCfg()
{
    // Returns at once while memory still matches the controller. Otherwise the result tells the
    // stage that failed: -1 data service not ready, -2 download, -3 parsing, -4 link lost
    // meanwhile.
    if (m_loaded && knowsControllerConfig())
        return 0;
    writeLog<spdlog::level::trace>("{}", "readFollowCraftCfg");
    // Asked again because memory may no longer match the controller (another belt, a lost
    // link): until this read succeeds nothing may be saved over the controller's file.
    m_knowsControllerCfg = false;
    // Taken before the transfer starts. The disconnect callback raises m_linkGeneration, so a drop
    // during the download leaves the two numbers different, even if the link is back by the time
    // the file is parsed.
    m_readGeneration = m_linkGeneration.load();
    CDataSrvBase* service = gs_DataSrv.GetDataSrv();
    if (!service || !service->IsReady())
        return -1;
    // A controller proven to have no file also ends here with -2, but then m_knowsControllerCfg is
    // already true: the read reports a failure, while a save that creates the file is allowed.
    if (downloadFollowCraftCfg() != 0)
        return -2;
    if (loadFollowCraftCfgFile() != 1) {
        popErrorMessage(FollowCraftMessages::read(), MsgBarAndLog, pendaraTr("跟随工艺数据读取失败"));
        return -3;
    }
    // Set before the check, not after: the callback may just have cleared it, and the check below
    // then puts it back to false.
    m_loaded = true;
    if (!knowsControllerConfig()) {
        // The link dropped while the file came: the controller may hold another one by now.
        m_loaded = false;
        popErrorMessage(FollowCraftMessages::read(), MsgAll, pendaraTr("读取跟随工艺配置期间与控制器的连接中断，请重新读取"));
        return -4;
    }
    withdrawMessages(FollowCraftMessages::read());
    return 0;
}

namespace {
// What the operator reads when the controller's file could not be fetched, by the FTP
// client's reason.
QString downloadFailureText(ftp::failure why)
{
    switch (why) {
    case ftp::failure::too_slow: return pendaraTr("获取跟随工艺配置文件失败,传输过慢已中止");
    case ftp::failure::too_large: return pendaraTr("获取跟随工艺配置文件失败,文件过大");
    case ftp::failure::no_answer: return pendaraTr("获取跟随工艺配置文件失败,控制器无应答");
    case ftp::failure::stopped: return pendaraTr("获取跟随工艺配置文件失败,操作已取消");
    default: return pendaraTr("获取跟随工艺配置文件失败,ftp下载文件失败");
    }
}
} // namespace

void CFollowFunc::resetToDefaults()
{
    for (FollowCoorCfg& r : m_records)
        r = FollowCoorCfg{};
    // The committed copy is reset too. Otherwise a refused commit would restore a group from a
    // configuration that no longer exists on the controller.
    m_committed = m_records;
    m_unsavedFlags.reset();
}

// Returns 0 with the file in LocalPath, -1 without an address or login, -2 when the file is proven
// absent, and -3 when its presence is unclear or the transfer failed. Memory changes in the -2
// case alone.
int CFollowFunc::downloadFollowCraftCfg()
{
    const std::string host = Technology::Device_GetIp();
    if (host.empty()) {
        popErrorMessage(FollowCraftMessages::read(), MsgBarAndLog, pendaraTr("ip为空"));
        return -1;
    }
    // Binary transfer (type 0): the file's CR LF and its CRC must arrive unchanged.
    ftp::client client(0, 0, true);
    if (!client.connect(host, m_account.port, m_account.user, m_account.password).is_positive()) {
        popErrorMessage(FollowCraftMessages::read(), MsgBarAndLog, pendaraTr("获取跟随工艺配置文件失败,ftp登录失败"));
        return -1;
    }
    client.set_stop_check(m_stopCheck);
    // Only an answer that proves the file missing counts as "no file": taking a refused or
    // busy server for one would let the first save put defaults over all sixteen belts.
    switch (client.file_presence(RemotePath)) {
    case ftp::presence::present: break;
    case ftp::presence::absent:
        // A controller without the file: memory starts from the defaults, as the controller
        // does, and the first save creates the file from them.  What memory held came from a
        // file that is gone (another party removed it): kept, it would come back with the
        // next save of any one belt.
        resetToDefaults();
        // An empty snapshot records that the controller had no file, so putBackControllerFile()
        // removes a newly created one instead of restoring old bytes.
        m_controllerFile.reset();
        m_knowsControllerCfg = true;
        popErrorMessage(FollowCraftMessages::read(), MsgAll, pendaraTr("跟随工艺配置文件不存在"));
        return -2;
    case ftp::presence::unknown:
        // Reply code 0 means there is no server answer to judge, so the client's own reason is
        // shown; otherwise the server answered, but not in a way that settles the question.
        popErrorMessage(FollowCraftMessages::read(), MsgAll, client.last_reply().get_code() == 0
                                    ? downloadFailureText(client.last_failure())
                                    : pendaraTr("获取跟随工艺配置文件失败,无法确认控制器上是否有该文件"));
        return -3;
    }
    // The client receives beside the local copy and renames only a complete file, so the
    // previous local copy stays whole when the download breaks off; a file too large to be
    // a belt configuration is refused while it arrives.
    if (!TarvixUtil::MakeParentFolder(LocalPath)
        || !client.download_file_auto(LocalPath, RemotePath, FollowCraftFile::MaxFileBytes)) {
        popErrorMessage(FollowCraftMessages::read(), MsgAll, downloadFailureText(client.last_failure()));
        return -3;
    }
    return 0;
}

int CFollowFunc::readFollowCraftCfgAndWait()
{
    // The former stop check is kept aside, handed to the transfer object and restored after the
    // wait. It must not be restored earlier, because the download running inside the task reads
    // m_stopCheck.
    const std::function<bool()> ownStop = m_stopCheck;
    const CancellableTransfer transfer(ownStop);
    m_stopCheck = transfer.stopCheck();
    const int rt = runAndWait([this] { return readFollowCraftCfg(); });
    m_stopCheck = ownStop;
    return rt;
}

int CFollowFunc::loadFollowCraftCfgFile()
{
    // Parsed into a separate vector, so an unreadable file leaves the records and the committed
    // copy untouched.
    std::vector<FollowCoorCfg> scratch(BeltCount);
    TarvixUtil::tagFileInfo info;
    const int rt = FollowCraftFile().GetIoObjFromFile(LocalPath, &scratch, &info);
    if (rt != 0) {
        popErrorMessage(ToLog, "GetIoObjFromFile failed rt:{}", rt);
        return 0;
    }
    // Flags changed only in memory are replaced by the controller's: say so.
    bool lost = false;
    // A changed flag counts as lost only when its value differs from the file: a monitor flag
    // switched on and off again causes no warning.
    for (size_t i = 0; i < m_records.size(); ++i)
        if (m_unsavedFlags.test(i) && (m_records[i].IsEnable != scratch[i].IsEnable
                                       || m_records[i].IsMonitor != scratch[i].IsMonitor))
            lost = true;
    if (lost)
        popWarningMessage(MsgBarAndLog, pendaraTr("未保存的传送带启用或监控设置已被控制器中的配置替换"));
    m_unsavedFlags.reset();
    m_records = scratch;
    m_committed = scratch;
    // The local copy is the controller's file as it was downloaded: kept, so that a commit
    // the controller refuses can put exactly it back.
    std::string bytes;
    if (TarvixUtil::ReadAllTextFromFile(LocalPath, bytes, FollowCraftFile::MaxFileBytes))
        m_controllerFile = bytes;
    else
        m_controllerFile.reset();
    m_knowsControllerCfg = true;
    // Here 1 means success and 0 failure, unlike the neighbouring methods, and
    // readFollowCraftCfg() compares with 1.
    return 1;
}

// --- saving ----------------------------------------------------------------------------------

int CFollowFunc::saveFollowCraftCfg()
{
    // Memory that never held the controller's configuration would replace all sixteen belts
    // on the controller with defaults.
    m_failureReason.clear();
    if (!knowsControllerConfig()) {
        m_failureReason = pendaraTr("跟随工艺配置未能从控制器读取，为免覆盖控制器中的配置，不能下发");
        popErrorMessage(FollowCraftMessages::save(), MsgAll, m_failureReason);
        return -3;
    }
    // The file is written and sent on a worker (the controller's version and name are asked
    // over the network too), from a copy of the records: the panel does not wait on them.
    const std::vector<FollowCoorCfg> records = m_records;
    // Copied together with the records before the wait, so the upload checks the controller's file
    // against the one these records came from.
    const ControllerFileSnapshot read = m_controllerFile;
    std::string sent;
    bool written = false;
    // The operator may end the transfer from the waiting indicator.
    const std::function<bool()> ownStop = m_stopCheck;
    const CancellableTransfer transfer(ownStop);
    m_stopCheck = transfer.stopCheck();
    // A task that threw gives no value, and counts as not sent.
    const int r = runAndWait([this, &records, &read, &sent, &written]() -> std::optional<int> {
        const int rt = writeFollowCraftCfgFile(records);
        // Read back from disk because the written file also carries the header data added while
        // saving. After a successful upload these exact bytes become the snapshot that the next
        // save is compared with.
        if (rt != 0 || !TarvixUtil::ReadAllTextFromFile(LocalPath, sent, FollowCraftFile::MaxFileBytes))
            return rt != 0 ? rt : -2;
        // Separates a failure before the upload, reported as -1, from a failure during it. A task
        // that throws gives -3 as r, and this flag then decides which of the two messages appears.
        written = true;
        return uploadFollowCraftCfg(read);
    }).value_or(-3);
    m_stopCheck = ownStop;
    if (!written) {
        popErrorMessage(FollowCraftMessages::save(), MsgBarAndLog, pendaraTr("跟随工艺数据写入文件失败 rt:{}"), r);
        m_failureReason = pendaraTr("跟随工艺数据写入文件失败 rt:%1").arg(r);
        return -1;
    }
    if (r != 0) {
        popErrorMessage(FollowCraftMessages::save(), MsgBarAndLog, pendaraTr("跟随工艺文件下发控制器失败 rt:{}"), r);
        // Ended by the operator: what the controller holds is read again before a save.
        if (transfer.cancelled()) {
            m_knowsControllerCfg = false;
            m_loaded = false;
        }
        // The three codes passed through mean that the controller's file is, or may be, different
        // from memory. Other upload failures become -2 and leave the loaded state alone, so the
        // operator can simply try again, unless the transfer was cancelled.
        if (r != -4 && r != -5 && r != -6)
            return -2;
        // The controller's file is not the one memory came from (or may not be): read again.
        m_knowsControllerCfg = false;
        m_loaded = false;
        return r;
    }
    // From now on the file just sent is what the controller should hold. m_committed is not
    // updated here, because a commit still has to get its command accepted; the callers do that.
    m_controllerFile = sent;
    m_unsavedFlags.reset();
    return 0;
}

// Returns -1 without the robot's name, -3 without the controller's version, and -2 when the folder
// or the file cannot be written. Both questions are asked before writing, so their failure leaves
// the old local file in place.
int CFollowFunc::writeFollowCraftCfgFile(const std::vector<FollowCoorCfg>& records)
{
    // The old file keeps its place until the new one replaces it whole.
    TarvixUtil::tagFileInfo previous;
    // The old file's header information is handed on to the new one; when there is no old file,
    // previous keeps its default content.
    FollowCraftFile file;
    if (TarvixUtil::FileExist(LocalPath))
        file.GetFileInfoFromFile(LocalPath, previous);
    else if (!TarvixUtil::MakeParentFolder(LocalPath))
        return -2;
    char name[128] = {};
    if (Technology::System_GetRobotName(name) < 0)
        return -1;
    // Guarantees a terminated text even if the name filled the whole buffer.
    name[sizeof name - 1] = 0;
    int32_t version[3] = {0, 0, 0};
    int major = 0, minor = 0, patch = 0;
    // Without the controller's version the file's version cannot be chosen: nothing written.
    if (Technology::Monitor_GetRcVersionNum(major, minor, patch) != 0)
        return -3;
    version[0] = major;
    version[1] = minor;
    version[2] = patch;
    // The parameter is const, while the file object is handed a modifiable pointer, so it gets its
    // own copy.
    std::vector<FollowCoorCfg> copy = records;
    const int rt = file.SetIoObjToFile(LocalPath, &copy, name, SoftwareTag, previous, version);
    return rt == 0 ? 0 : -2;
}

namespace {
// What the operator reads when the controller's file was not replaced, by the FTP client's
// reason.
QString uploadFailureText(ftp::failure why)
{
    switch (why) {
    case ftp::failure::name_refused: return pendaraTr("上传跟随工艺配置文件失败,控制器的FTP服务拒绝了临时文件名");
    case ftp::failure::too_slow: return pendaraTr("上传跟随工艺配置文件失败,传输过慢已中止");
    case ftp::failure::no_answer: return pendaraTr("上传跟随工艺配置文件失败,控制器无应答");
    case ftp::failure::storage: return pendaraTr("上传跟随工艺配置文件失败,控制器存储空间不足");
    case ftp::failure::incomplete: return pendaraTr("上传跟随工艺配置文件失败,控制器未确认收到完整的文件");
    case ftp::failure::stopped: return pendaraTr("上传跟随工艺配置文件失败,操作已取消");
    default: return pendaraTr("上传跟随工艺配置文件失败");
    }
}

// Why the controller's file could not be checked before the rename.
QString notCheckedText(const ControllerFileGuard::Result& r)
{
    return pendaraTr("无法确认控制器中的跟随工艺配置文件是否已被修改，未下发") + notCheckedReason(r);
}
} // namespace

// Runs inside the task of saveFollowCraftCfg(), whose handling depends on the codes: -1 and -2
// leave the loaded state usable, while -4 (changed), -5 (unconfirmed) and -6 (overtaken) force a
// new read.
int CFollowFunc::uploadFollowCraftCfg(const ControllerFileSnapshot& read)
{
    const std::string host = Technology::Device_GetIp();
    if (host.empty()) {
        popErrorMessage(FollowCraftMessages::save(), MsgBarAndLog, pendaraTr("ip empty"));
        return -1;
    }
    ftp::client client(0, 0, true);
    if (!client.connect(host, m_account.port, m_account.user, m_account.password).is_positive()) {
        popErrorMessage(FollowCraftMessages::save(), MsgBarAndLog, pendaraTr("ftp登录失败"));
        return -1;
    }
    // Sent only over the file memory was read from, under a temporary name renamed over it
    // when complete: a transfer cut off halfway leaves the controller's file as it was.
    client.set_stop_check(m_stopCheck);
    ControllerFileGuard guard(client, RemotePath, FollowCraftFile::MaxFileBytes, std::string(LocalPath) + ".check");
    guard.setWaitReport(lockWaitReport(pendaraTr("正在等待另一台示教器保存完跟随工艺配置文件，最多%1秒")));
    const ControllerFileGuard::Result sent = guard.replace(LocalPath, read);
    // Keeps the text in m_failureReason as well as showing it, so that the reason is still
    // available after the save has returned.
    auto tell = [this](int flags, const QString& text) {
        m_failureReason = text;
        popErrorMessage(FollowCraftMessages::save(), flags, text);
    };
    switch (sent.outcome) {
    case ControllerFileGuard::Outcome::Sent:
        return 0;
    case ControllerFileGuard::Outcome::Changed:
        tell(MsgAll, pendaraTr("控制器中的跟随工艺配置文件已被修改，未下发，请重新读取后再设置"));
        return -4;
    case ControllerFileGuard::Outcome::NotChecked:
        tell(MsgAll, notCheckedText(sent));
        return -2;
    case ControllerFileGuard::Outcome::Unknown:
        tell(MsgAll, pendaraTr("跟随工艺配置文件已发出，但未收到控制器的确认，不知控制器是否已保存，请重新读取"));
        return -5;
    case ControllerFileGuard::Outcome::Overtaken:
        tell(MsgAll, pendaraTr("另一方同时保存了跟随工艺配置文件，控制器中的不是本次下发的配置，请重新读取后再设置"));
        return -6;
    // Busy is grouped with the plain failures because nothing was sent: memory still fits the
    // controller's file, and a later attempt needs no new read.
    case ControllerFileGuard::Outcome::Busy:
        tell(MsgAll, pendaraTr("另一台示教器正在保存跟随工艺配置文件，未下发，请稍后重试"));
        return -2;
    case ControllerFileGuard::Outcome::NotSent:
        break;
    }
    tell(MsgBarAndLog, uploadFailureText(sent.failure));
    return -2;
}

int CFollowFunc::commitBeltParam(uint16_t group)
{
    FollowCoorCfg* r = cur();
    if (!r)
        return -1;
    // Fixed before the waits below, so that the command, the committed copy and the rollback
    // concern the same belt even if the selection changes meanwhile.
    const unsigned belt = m_current;
    // The controller takes the file it finds when the command arrives, so the file goes
    // first; a refused command gets the file back as it was before.
    const std::optional<std::string> before = m_controllerFile;
    // All save failures become -2 here. In that case no command is sent and no file has to be put
    // back.
    int rt = saveFollowCraftCfg() < 0 ? -2 : 0;
    if (rt == 0) {
        const int code = runAndWait([this, belt, group] { return m_link.commitBeltParam(uint16_t(belt), group); });
        if (code != 0) {
            popErrorMessage(FollowCraftMessages::save(), MsgBarAndLog, pendaraTr("传送带参数设置通讯失败 rt:{}"), code);
            m_failureReason = pendaraTr("传送带参数设置通讯失败 rt:%1").arg(code);
            // The upload had already succeeded, so without this the controller would keep a file
            // whose parameters it did not accept.
            putBackControllerFile(before);
            rt = -3;
        }
    }
    if (rt == 0) {
        // The whole record is taken over, not just the group, because the file carried all of it.
        // Other belts get their flags alone, so their unfinished edits still count as uncommitted.
        m_committed[belt] = *r;
        // The enable and monitor flags of every belt travelled with the file.
        for (size_t i = 0; i < m_records.size(); ++i) {
            m_committed[i].IsEnable = m_records[i].IsEnable;
            m_committed[i].IsMonitor = m_records[i].IsMonitor;
        }
        return 0;
    }
    // The refused group does not stay in memory, where the next commit would carry it: it
    // goes back to what the controller holds.  Everything else stays, above all what lives
    // only in memory until a commit (a calculated resolution, a calibration matrix).
    restoreGroup(*r, m_committed[belt], group);
    return rt;
}

void CFollowFunc::putBackControllerFile(const std::optional<std::string>& before)
{
    // Through the guard as well: the file goes back only over what this pendant sent.
    const ControllerFileSnapshot sent = m_controllerFile;
    // This client is given no stop check, so a cancelled transfer cannot break off the restoring
    // halfway.
    const bool restored = runAndWait([this, before, sent] {
        const std::string host = Technology::Device_GetIp();
        ftp::client client(0, 0, true);
        if (host.empty() || !client.connect(host, m_account.port, m_account.user, m_account.password).is_positive())
            return false;
        ControllerFileGuard guard(client, RemotePath, FollowCraftFile::MaxFileBytes, std::string(LocalPath) + ".check");
        if (!before)
            return guard.remove(sent).outcome == ControllerFileGuard::Outcome::Sent; // it had none
        // The old bytes go to the local path first, which also makes the local copy match the
        // controller again once the replacement succeeds.
        return TarvixUtil::WriteAllTextToFile(LocalPath, *before)
               && guard.replace(LocalPath, sent).outcome == ControllerFileGuard::Outcome::Sent;
    });
    if (restored) {
        // The snapshot goes back too; otherwise the next save would compare the controller's file
        // with the withdrawn one and report a change by someone else.
        m_controllerFile = before;
        return;
    }
    // The controller's file holds what it refused: read it again before anything is saved.
    m_knowsControllerCfg = false;
    m_loaded = false;
    popErrorMessage(FollowCraftMessages::save(), MsgAll, pendaraTr("未能恢复控制器中原来的跟随工艺配置文件，请重新读取后再设置"));
}

// Common path of the setters that send at once: store the value, transmit it, and undo it on
// failure. A group of 0 or more goes through commitBeltParam(); a negative one saves the file
// without a command. Returns -1 without a belt and -2 for any failure in sending.
int CFollowFunc::commitWith(const std::function<void(FollowCoorCfg&)>& store, int group)
{
    m_failureReason.clear();
    FollowCoorCfg* r = cur();
    if (!r)
        return -1;
    if (group >= 0) {
        // A failed commit puts back the group as it was before this value.
        const FollowCoorCfg before = *r;
        store(*r);
        if (commitBeltParam(uint16_t(group)) < 0) {
            // Needed after commitBeltParam() has already restored the committed state. Example:
            // committed resolution 100, calculated but uncommitted 120, new value 125 refused: the
            // commit puts back 100, and this puts back the 120 that memory held before the call.
            restoreGroup(*r, before, uint16_t(group));
            return -2;
        }
        return 0;
    }
    // Saved without a command (the camera link block): only this value goes back.
    const VisionConnectPara old = r->DetectPara.VisionPara.VisionConnectPara;
    store(*r);
    if (saveFollowCraftCfg() < 0) {
        r->DetectPara.VisionPara.VisionConnectPara = old;
        return -2;
    }
    // Records just the link block as committed. Other edits of the belt went out with the file,
    // but they still count as uncommitted until commitBeltParam() succeeds for this belt.
    m_committed[m_current].DetectPara.VisionPara.VisionConnectPara = r->DetectPara.VisionPara.VisionConnectPara;
    return 0;
}

int CFollowFunc::setBasicPara(int16_t beltType, int16_t encoderId, int16_t wobjCoorId, int16_t detectType)
{
    return commitWith([&](FollowCoorCfg& r) { r.BasicPara = {beltType, encoderId, wobjCoorId, detectType}; },
                      Group_Basic);
}

int CFollowFunc::setEncoderPara(const EncoderPara& v)
{
    return commitWith([&](FollowCoorCfg& r) { r.EncoderPara = v; }, Group_Encoder);
}

int CFollowFunc::setObjHeights(const std::vector<double>& heights)
{
    // Longer lists are refused before memory is touched. Shorter ones are padded, so the record
    // holds 16 entries: three heights are followed by 13 zeros, and old entries do not survive
    // behind them.
    if (heights.size() > 16)
        return -1;
    return commitWith([&](FollowCoorCfg& r) {
        r.ObjCaliPara.HightList = heights;
        r.ObjCaliPara.HightList.resize(16, 0.0);
    }, Group_ObjCali);
}

int CFollowFunc::setSensorPara(const SensorPara& v)
{
    return commitWith([&](FollowCoorCfg& r) { r.DetectPara.SensorPara = v; }, Group_SensorOrCamera);
}

int CFollowFunc::setCameraBasicPara(const CameraBasicPara& v)
{
    return commitWith([&](FollowCoorCfg& r) { r.DetectPara.VisionPara.CameraBasicPara = v; },
                      Group_SensorOrCamera);
}

int CFollowFunc::setVisionPoints(const std::array<PointXY, 9>& v)
{
    return commitWith([&](FollowCoorCfg& r) { r.DetectPara.VisionPara.VisionPoints = v; }, Group_Points);
}

int CFollowFunc::setVisionConnectPara(const VisionConnectPara& v)
{
    // The -1 selects the branch without a command, whose rollback covers this block alone; it
    // would not undo any other field changed here.
    return commitWith([&](FollowCoorCfg& r) { r.DetectPara.VisionPara.VisionConnectPara = v; }, -1);
}

// --- controller exchanges --------------------------------------------------------------------

int CFollowFunc::clearWorkpieceBeyondBoundaryNum(unsigned belt)
{
    if (!cur())
        return -1;
    const int rt = runAndWait([&] { return m_link.clearWorkpieceBeyondBoundaryNum(uint16_t(belt)); });
    if (rt != 0)
        popErrorMessage(ToLog, "clearWorkpieceBeyondBoundaryNum failed rt:{}", rt);
    return rt;
}

int CFollowFunc::readMonitorData(unsigned belt, std::array<uint32_t, 56>& words)
{
    // Checked before the cast to uint16_t, which would otherwise fold a large number such as 65536
    // into belt 0.
    if (belt >= unsigned(BeltCount))
        return -1;
    return runAndWait([&] { return m_link.readMonitorData(uint16_t(belt), words); });
}

// Does not check the belt itself; the callers here pass m_current after testing cur(). The trigger
// count comes with the position, and those callers discard it.
int CFollowFunc::readBeltPosition(unsigned belt, uint16_t kind, int64_t& position, uint16_t& triggers)
{
    return runAndWait([&] { return m_link.readBeltPosition(uint16_t(belt), kind, position, triggers); });
}

int CFollowFunc::calcAccuracy(unsigned belt, const std::array<double, 3>& point, std::array<double, 3>& result)
{
    return runAndWait([&] { return m_link.calcAccuracy(uint16_t(belt), point, result); });
}

int CFollowFunc::calibrateBelt(const std::array<double, 36>& points, std::array<double, 17>& result)
{
    const int rt = runAndWait([&] { return m_link.calibrateBelt(points, result); });
    if (rt != 0)
        OperationScope::fail(MsgBarAndLog, pendaraTr("读取标定矩阵和误差失败,错误码{}"), rt);
    return rt;
}

int CFollowFunc::readVisionCommParam(VisionConnectPara& block)
{
    const int rt = runAndWait([&] { return m_link.readVisionCommParam(block); });
    if (rt != 0)
        OperationScope::fail(MsgBarAndLog, pendaraTr("传送带视觉通讯参数读取失败,错误码{}"), rt);
    return rt;
}

int CFollowFunc::writeVisionCommParam(const VisionConnectPara& block)
{
    const int rt = runAndWait([&] { return m_link.writeVisionCommParam(block); });
    if (rt != 0)
        OperationScope::fail(MsgBarAndLog, pendaraTr("传送带视觉通讯参数设置失败,错误码{}"), rt);
    return rt;
}

int CFollowFunc::offsetRobotPoints(std::array<uint32_t, 90>& block)
{
    return runAndWait([&] { return m_link.offsetRobotPoints(block); });
}

int CFollowFunc::readForcedIo(uint64_t& w0, uint64_t& w1, uint64_t& w2, uint64_t& w3)
{
    // Read into a local array, so the caller's four words stay unchanged when the exchange fails.
    std::array<uint64_t, 4> w{};
    const int rt = runAndWait([&] { return m_link.readForcedIo(w); });
    if (rt != 0) {
        OperationScope::fail(MsgBarAndLog, pendaraTr("读强制I/O状态失败,错误码{}"), rt);
        return rt;
    }
    w0 = w[0]; w1 = w[1]; w2 = w[2]; w3 = w[3];
    return 0;
}

int CFollowFunc::writeForcedIo(uint64_t w0, uint64_t w1, uint64_t w2, uint64_t w3)
{
    // All four words go out together. To change one output, a caller starts from the words of
    // readForcedIo() and keeps the remaining bits.
    const std::array<uint64_t, 4> w{{w0, w1, w2, w3}};
    const int rt = runAndWait([&] { return m_link.writeForcedIo(w); });
    if (rt != 0)
        OperationScope::fail(MsgBarAndLog, pendaraTr("强制I/O设置失败,错误码{}"), rt);
    return rt;
}

int CFollowFunc::readIoData(uint64_t& w0, uint64_t& w1)
{
    const int rt = runAndWait([&] { return m_link.readIoData(w0, w1); });
    if (rt != 0)
        OperationScope::fail(MsgBarAndLog, pendaraTr("读I/O数据失败,错误码{}"), rt);
    return rt;
}

// Asks without the online() check, so an offline controller causes no message here;
// getOneToMoreState() turns the failure into a plain state.
int CFollowFunc::readOneToMoreCfg(std::array<uint8_t, 5>& bytes)
{
    return runAndWait([&] { return m_link.readOneToMoreCfg(bytes); });
}

int CFollowFunc::readMasterSlaveState(uint8_t operation, uint8_t& state)
{
    // Offline, this and the similar methods below return before the exchange, leaving their output
    // arguments as they were.
    if (!online())
        return -1;
    return runAndWait([&] { return m_link.readMasterSlaveState(operation, state); });
}

int CFollowFunc::cmdDisconnectAllSlave()
{
    if (!online())
        return -1;
    return runAndWait([&] { return m_link.cmdDisconnectAllSlave(); });
}

int CFollowFunc::readSlaveConnectInfo(std::string& address, uint32_t& port, uint8_t index)
{
    if (!online())
        return -1;
    return runAndWait([&] { return m_link.readSlaveConnectInfo(index, address, port); });
}

int CFollowFunc::readRemoteDeviceInfo(std::string& address, uint32_t& port, uint8_t& state, uint8_t index)
{
    if (!online())
        return -1;
    return runAndWait([&] { return m_link.readRemoteDeviceInfo(index, address, port, state); });
}

int CFollowFunc::readMasterConnectInfo(std::array<std::string, 4>& addresses,
                                       std::array<uint32_t, 4>& ports, std::array<uint8_t, 4>& connected)
{
    if (!online())
        return -1;
    return runAndWait([&] { return m_link.readMasterConnectInfo(addresses, ports, connected); });
}

int CFollowFunc::setMonitorBelt(uint8_t belt)
{
    if (!online())
        return -1;
    return runAndWait([&] { return m_link.setMonitorBelt(belt); });
}

int CFollowFunc::readVisionMonitorHeader(uint8_t& beltByte, uint16_t& count,
                                         std::vector<uint16_t>& values, uint8_t side)
{
    if (!online())
        return -1;
    return runAndWait([&] { return m_link.readVisionMonitorHeader(beltByte, count, values, side); });
}

int CFollowFunc::readVisionMonitorPages(std::vector<uint8_t>& buffer, uint8_t a, uint8_t b)
{
    return runAndWait([&] { return m_link.readVisionMonitorPages(buffer, a, b); });
}

int CFollowFunc::readMasterVisionData(std::vector<uint8_t>& stream, std::vector<uint8_t>& items,
                                      const std::vector<uint16_t>& sizes)
{
    if (!online())
        return -1;
    return runAndWait([&] { return m_link.readMasterVisionData(stream, items, sizes); });
}

int CFollowFunc::readSlaveVisionData(std::vector<uint8_t>& items, const std::vector<uint16_t>& sizes)
{
    if (!online())
        return -1;
    return runAndWait([&] { return m_link.readSlaveVisionData(items, sizes); });
}

// --- positions -------------------------------------------------------------------------------

bool CFollowFunc::getCurPosChecked(double& x, double& y, double& z)
{
    // Read before the task starts, so the worker does not touch the records. Without a selected
    // belt the position is asked for in work object 0.
    const int wobj = cur() ? cur()->BasicPara.WobjCoorId : 0;
    return runAndWait([&] {
        tagRobPos pos{};
        int status = 0;
        // A negative result alone counts as failure here, and x, y and z are then left as the
        // caller set them.
        if (Technology::GetCurPos(Technology::Tool_GetCurrentId(), wobj, status, pos, false) < 0)
            return false;
        x = pos.Pos[0];
        y = pos.Pos[1];
        z = pos.Pos[2];
        return true;
    });
}

int CFollowFunc::getCurPosAsync(double& x, double& y, double& z, double& w, int64_t& beltPosition)
{
    if (!cur())
        return -1;
    uint16_t triggers = 0;
    readBeltPosition(m_current, 0, beltPosition, triggers);   // its result does not count
    // The belt count was asked for first and the pose follows in a second exchange, so the two
    // belong together only while belt and robot stand still.
    const int wobj = cur()->BasicPara.WobjCoorId;
    return runAndWait([&] {
        tagRobPos pos{};
        int status = 0;
        const int rt = Technology::GetCurPos(Technology::Tool_GetCurrentId(), wobj, status, pos, false);
        if (rt < 0)
            return rt;
        x = pos.Pos[0];
        y = pos.Pos[1];
        z = pos.Pos[2];
        w = pos.Pos[3];
        return 0;
    });
}

int CFollowFunc::getPosWithBelt(double& x, double& y, double& z, int64_t& beltPosition)
{
    if (!cur())
        return -1;
    uint16_t triggers = 0;
    readBeltPosition(m_current, 0, beltPosition, triggers);
    // Neither result is looked at, and 0 means just that a belt is selected. Values that could not
    // be read stay as the caller initialised them; readRobotPose() and readBeltEncoder() report
    // such failures.
    getCurPosChecked(x, y, z);
    return 0;
}

bool CFollowFunc::getCurrentZ(double& z)
{
    double x = 0, y = 0;
    return getCurPosChecked(x, y, z);
}

bool CFollowFunc::getCurrentXY(double& x, double& y)
{
    double z = 0;
    return getCurPosChecked(x, y, z);
}

void CFollowFunc::getCurrentAngle(double& value, bool plain)
{
    double x = 0, y = 0, z = 0;
    if (!getCurPosChecked(x, y, z))
        return;
    // With plain set, the first coordinate is passed on as it is; otherwise the angle is worked
    // out from X and Y. A failed read leaves value unchanged, and nothing tells the caller.
    value = plain ? x : angleOf(x, y);
}

// --- one-to-many -----------------------------------------------------------------------------

bool CFollowFunc::findOtherOneToMoreBelt(int& index) const
{
    // The result reads the opposite way from the name: true means that no other belt has State 1,
    // while false with index set names the first one that has. Without a selected belt it is false
    // too, with index untouched, so callers should preset index.
    if (!cur())
        return false;
    for (unsigned i = 0; i < unsigned(BeltCount); ++i)
        if (i != m_current && m_records[i].VisionOneToMorePara.State == 1) {
            index = int(i);
            return false;
        }
    return true;
}

// Condenses the five bytes into two display states. Example: {0, 1, 1, 2, 0} has b[1] and b[2]
// set, so the first state is 3; b[4] is 0 and c is 2, so the second is 3. For {0, 0, 1, 1, 1} the
// result is {2, 4}.
std::array<uint8_t, 2> CFollowFunc::oneToMoreStates(const std::array<uint8_t, 5>& b)
{
    std::array<uint8_t, 2> s{};
    if (b[0] != 0)
        s[0] = 1;
    else if (b[1] != 0)
        s[0] = b[2] != 0 ? 3 : 1;
    else
        s[0] = b[2] != 0 ? 2 : 0;
    // b[3] counts only while b[2] is set, so a leftover value there cannot influence the second
    // state.
    const uint8_t c = b[2] != 0 ? b[3] : 0;
    if (b[4] == 0)
        s[1] = b[2] == 0 ? 0 : c == 1 ? 2 : c == 2 ? 3 : 5;
    else
        s[1] = b[2] == 0 ? 1 : c == 1 ? 4 : 5;
    return s;
}

int CFollowFunc::getOneToMoreState(std::array<uint8_t, 2>& states)
{
    std::array<uint8_t, 5> b{};
    // A failed read is shown as all zeros, which gives the states {0, 0}; the return value is 0
    // either way, so callers cannot recognise the failure from it.
    if (readOneToMoreCfg(b) != 0)
        b.fill(0);
    states = oneToMoreStates(b);
    return 0;
}

// --- calibration reads that report their failure ---------------------------------------------

int CFollowFunc::readRobotPose(RobotPose& out)
{
    if (!cur() || !online())
        return -1;
    const int wobj = cur()->BasicPara.WobjCoorId;
    RobotPose pose;
    const int rt = runAndWait([&] {
        tagRobPos pos{};
        int status = 0;
        const int r = Technology::GetCurPos(Technology::Tool_GetCurrentId(), wobj, status, pos, false);
        // Stricter than getCurPosChecked(): any result other than 0 is a failure, since the pose
        // goes into a calibration.
        if (r != 0)
            return r;
        pose = {pos.Pos[0], pos.Pos[1], pos.Pos[2], pos.Pos[3]};
        return 0;
    });
    if (rt != 0) {
        popErrorMessage(ToLog, "readRobotPose failed rt:{}", rt);
        return rt;
    }
    // Copied only after success, so a failed read cannot leave a half-filled pose with the caller.
    out = pose;
    return 0;
}

int CFollowFunc::readBeltEncoder(int64_t& position)
{
    if (!cur() || !online())
        return -1;
    // Read into a local first: the caller's position keeps its old value when the exchange fails,
    // instead of taking over a count that was never read.
    int64_t count = 0;
    uint16_t triggers = 0;
    const int rt = readBeltPosition(m_current, 0, count, triggers);
    if (rt != 0) {
        popErrorMessage(ToLog, "readBeltEncoder failed rt:{}", rt);
        return rt;
    }
    position = count;
    return 0;
}

int CFollowFunc::readUserFrame(int number, std::array<double, 6>& frame)
{
    if (!online())
        return -1;
    // The size of this array sets how much is copied from the frame: six doubles. They reach the
    // caller only when the controller returned 0.
    std::array<double, 6> read{};
    const int rt = runAndWait([&] {
        _WobjData_ data{};
        const int r = Technology::Wobj_GetParam(number, data);
        if (r == 0)
            std::memcpy(read.data(), data.UFrame, sizeof read);
        return r;
    });
    if (rt != 0) {
        popErrorMessage(ToLog, "readUserFrame({}) failed rt:{}", number, rt);
        return rt;
    }
    frame = read;
    return 0;
}

} // namespace FollowCraft
