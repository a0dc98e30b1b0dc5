// The selected belt's parameter groups on "_follow": the belt list, the configuration load,
// and every group read (getParam), checked and committed (setParam).

#include "CFollowCraft.h"

#include "Data/CFollowFunc.h"
#include "Data/CameraAddress.h"
#include "Data/OneToMoreControl.h"
#include "Data/TeachPointState.h"

#include <LogHelper.h>
#include <PendaraTr.h>
#include <RunAndWait.h>
#include <Techora/Technology.h>

#include <QRegularExpression>

#include <cmath>
#include <cstring>
#include <algorithm>
#include <initializer_list>
#include <optional>
#include <tuple>

namespace FollowCraft {

namespace {

constexpr int MsgBarAndTip = ToPrintInfo | ToTip;   // the pages' usual warning
constexpr int MsgBarAndLog = ToPrintInfo | ToLog;
constexpr int LogAndTip = ToLog | ToTip;

// Translates a literal and converts it to the std::string that the message helpers format. The
// helpers below pass it as an argument to "{}", so a brace in a translation is never read as a
// placeholder.
std::string tr(const char *text) { return pendaraTr(text).toStdString(); }
// Said about the store of the group under way (setParam's scope), when there is one.
void warn(const char *text, int flags = MsgBarAndTip) { OperationScope::warn(flags, "{}", tr(text)); }
void fail(const char *text, int flags = MsgBarAndTip) { OperationScope::fail(flags, "{}", tr(text)); }
void inform(const char *text, int flags) { popInfoMessage(flags, "{}", tr(text)); }
// A commit that did not reach the controller: the tip says what failed and why.
void failSaving(const char *text, const CFollowFunc &store)
{
    // The store's reason is appended only when it has one; otherwise the plain text stands alone,
    // without a dangling colon.
    const QString why = store.lastFailureReason();
    if (why.isEmpty())
        fail(text);
    else
        OperationScope::fail(MsgBarAndTip, "{}: {}", tr(text), why.toStdString());
}

// Tells a missing key from a bad value. QVariantMap::value() gives an invalid QVariant for an
// absent key, which toBool() and toList() would quietly read as false or as an empty list.
bool hasKeys(const QVariantMap &value, std::initializer_list<const char *> keys)
{
    for (const char *key : keys)
        if (!value.contains(QLatin1String(key)))
            return false;
    return true;
}

// Number format of the rows and fields sent to the pages: fixed notation with three decimals, so
// 12.34567 becomes "12.346" and 5 becomes "5.000".
QString text3(double v) { return QString::number(v, 'f', 3); }

// A page's number, sent as text or as a number.  A typo is refused rather than read as 0.
bool toNumber(const QVariant &v, double &out)
{
    bool ok = false;
    out = v.toDouble(&ok);
    return ok && std::isfinite(out);
}

// Reads the named values as finite numbers; false when one is not.
bool numbers(const QVariantMap &value, std::initializer_list<const char *> keys, double *out)
{
    // Results land in the order of the key list, not of the map, and out must have room for one
    // double per key. Reordering a caller's list therefore means changing the indexes it reads
    // afterwards.
    for (const char *key : keys)
        if (!toNumber(value.value(QLatin1String(key)), *out++))
            return false;
    return true;
}

bool toWhole(const QVariant &v, int &out)
{
    bool ok = false;
    out = v.toInt(&ok);
    if (!ok) {
        // "3.0" from a number field reads as a whole number; "3.5" or a typo does not.
        double d = 0;
        // The magnitude limit comes before the cast because converting a double beyond the range
        // of int is undefined behaviour. "3.0" fails toInt() as text, arrives here as 3.0, equals
        // its floor and becomes 3.
        if (!toNumber(v, d) || d != std::floor(d) || std::fabs(d) > 2147483647.0)
            return false;
        out = int(d);
    }
    return true;
}

// A 16-bit record field takes the low 16 bits of the page's integer.
bool toShort(const QVariant &v, int16_t &out)
{
    int i = 0;
    if (!toWhole(v, i))
        return false;
    // Going through unsigned types keeps the low bits without a range error: 65535 (0xFFFF) is
    // stored as -1, and 65537 (0x10001) as 1. Callers that need a range have to check it
    // themselves.
    out = int16_t(uint16_t(uint32_t(i) & 0xFFFFu));
    return true;
}

// Used for encoder and belt positions, which are held in 64 bits and so may pass the int limit of
// toWhole.
bool toCount(const QVariant &v, int64_t &out)
{
    bool ok = false;
    out = v.toLongLong(&ok);
    return ok;
}

// [X, Y] lists: exactly `count` of them, each with two numbers.
bool pointList(const QVariant &v, int count, std::array<PointXY, 9> &out)
{
    const QVariantList list = v.toList();
    // The second test keeps the loop inside the nine-element array should a caller ask for more.
    if (list.size() != count || count > int(out.size()))
        return false;
    for (int i = 0; i < count; ++i) {
        const QVariantList xy = list.at(i).toList();
        // Entries after the first two of a row are ignored. On a bad row the earlier rows are
        // already written to out, so callers pass a local array and copy it on only after success.
        if (xy.size() < 2 || !toNumber(xy.at(0), out[size_t(i)].X) || !toNumber(xy.at(1), out[size_t(i)].Y))
            return false;
    }
    return true;
}

QVariantList pointTexts(const std::array<PointXY, 9> &points)
{
    QVariantList list;
    // Each pair is wrapped in a QVariant on purpose: appending a bare QVariantList would splice
    // its elements into the outer list and give 18 texts instead of nine [X, Y] rows.
    for (const PointXY &p : points)
        list << QVariant(QVariantList{text3(p.X), text3(p.Y)});
    return list;
}

// The text of a zero-terminated field of the camera link block, each byte one character.
QString fieldText(const char *field, size_t size)
{
    // strnlen stops at the field's end, so a field filled to its last byte without a zero is still
    // read within bounds.
    const size_t n = strnlen(field, size);
    return QString::fromLatin1(field, int(n));
}

// The text as UTF-8 bytes, cut to the field less its terminating zero.
void fillField(char *field, size_t size, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    // Clearing the whole field first supplies the terminating zero and leaves no stale bytes
    // behind a shorter text. With a field of 4 bytes, "abcde" is kept as "abc". The size must be
    // at least 1, since size - 1 would otherwise wrap around.
    std::memset(field, 0, size);
    std::memcpy(field, bytes.constData(), std::min(size_t(bytes.size()), size - 1));
}

// A strict dotted IPv4 address ("192.168.1.10"), normalised without leading zeros; empty
// when the text is anything else.
// Where a bound line through two points crosses Y = 0; nothing for a line along X.
std::optional<double> crossingOfYZero(const PointXY &a, const PointXY &b)
{
    // Works with the slope k and steps back from b to Y = 0. For a = (100, -50) and b = (120, 50),
    // dx is 20, dy is 100 and k is 5, so the crossing is 120 - 50 / 5 = 110.
    const double dx = b.X - a.X;
    const double dy = b.Y - a.Y;
    // Taken out first because a vertical line would divide by zero below.
    if (dx == 0.0)
        return b.X;                 // a line across the belt crosses where it stands
    const double k = dy / dx;
    if (k == 0.0 || !std::isfinite(k))
        return std::nullopt;
    return b.X - b.Y / k;
}

} // namespace

// --- belt list ---------------------------------------------------------------------------

QVariantList CFollowCraft::flagList(bool monitors) const
{
    // The position in the list is the belt number, 0 to 3, and the argument picks which of the two
    // flags is listed. getHomeParam and the change signal both rely on this layout.
    QVariantList list;
    for (unsigned i = 0; i < 4; ++i)
        list << (monitors ? m_store->isBeltMonitored(i) : m_store->isBeltEnabled(i));
    return list;
}

int CFollowCraft::setBeltEnable(int beltIndex, bool isEnable)
{
    writeLog<spdlog::level::info>("idx:{} enable:{}({})", beltIndex, isEnable, "setBeltEnable");
    if (isEnable) {
        // At most two belts may be enabled, and the limit is tested only when switching on. With
        // belts 0 and 1 enabled the count is 2, so a request for belt 2 warns and returns -1
        // without touching the store.
        int enabled = 0;
        for (unsigned i = 0; i < 4; ++i)
            enabled += m_store->isBeltEnabled(i) ? 1 : 0;
        if (enabled >= 2) {
            popWarningMessage(FollowCraftMessages::beltEnable(), MsgBarAndTip, "{}", tr("使能传送带数目超限，最多2个"));
            return -1;
        }
    }
    // The sign is tested before the cast, because -1 as unsigned would turn into a very large belt
    // number.
    if (beltIndex < 0 || !m_store->setBeltEnableFlag(unsigned(beltIndex), isEnable))
        return -1;
    // Reached only after the store took the flag, so an earlier warning about the limit does not
    // linger once a change has succeeded.
    withdrawMessages(FollowCraftMessages::beltEnable());
    if (!isEnable)
        emit sigEnableMonitorChanged(flagList(false), flagList(true));
    return 0;
}

int CFollowCraft::setBeltMonitor(int beltIndex, bool isMonitor)
{
    writeLog<spdlog::level::info>("idx:{} isMonitor:{}({})", beltIndex, isMonitor, "setBeltMonitor");
    if (isMonitor) {
        // The same limit of two as for enabling, but counted over the monitor flags alone, so this
        // check does not care which belts are enabled.
        int monitored = 0;
        for (unsigned i = 0; i < 4; ++i)
            monitored += m_store->isBeltMonitored(i) ? 1 : 0;
        if (monitored >= 2) {
            popWarningMessage(FollowCraftMessages::beltMonitor(), MsgBarAndTip, "{}", tr("监控传送带数目超限，最多2个"));
            return -1;
        }
    }
    if (beltIndex >= 0) {
        m_store->setBeltMonitorFlag(unsigned(beltIndex), isMonitor);
        withdrawMessages(FollowCraftMessages::beltMonitor());
    }
    return 0;
}

void CFollowCraft::setBeltIndex(int index)
{
    writeLog<spdlog::level::info>("index:{}({})", index, "setBeltIndex");
    // A refused index leaves m_beltIndex as it was and sends no signal, so the page stays on the
    // belt it was showing.
    if (index < 0 || !m_store->selectBelt(unsigned(index))) {
        writeLog<spdlog::level::warn>("no belt {}", index);
        return;
    }
    // Must be set before loadParam(), which compares the store's belt with m_beltIndex and would
    // otherwise switch the store back to the old belt. The loaded mark is cleared first because
    // what is in memory was read for the previous selection.
    m_beltIndex = index;
    m_store->setConfigLoaded(false);
    loadParam();
    // Told after the reload, so the pages refresh from the configuration just read.
    emit sigBeltIndexChanged(index);
}

int CFollowCraft::loadParam()
{
    writeLog<spdlog::level::info>("{}", "loadParam");
    // Brings the store back to the page's belt when it stands on another one, so the read that
    // follows is for the belt on show.
    if (m_store->getCurrentBelt() != m_beltIndex)
        m_store->selectBelt(unsigned(m_beltIndex));
    // The result is kept and returned only after the properties are refreshed, so a failed read
    // still updates the page.
    const int rt = m_store->readFollowCraftCfgAndWait();
    // A failed read shows the belt as not read, never the values of the belt shown before.
    refreshBasicProperties();
    return rt;
}

void CFollowCraft::discardUnsaved()
{
    writeLog<spdlog::level::info>("{}", "discardUnsaved");
    // The store is reverted first; both the basic properties and the data type below are then
    // taken from the reverted copy.
    m_store->revertCurrentBelt();
    refreshBasicProperties();
    CameraBasicPara camera;
    // A camera record that cannot be read counts as data type 0. The signal goes out only when the
    // value differs from the one last announced.
    const int16_t dataType = m_store->getCameraBasicPara(camera) == 0 ? camera.DataType : 0;
    if (dataType != m_dataType) {
        m_dataType = dataType;
        emit sigDataTypeChanged(m_dataType);
    }
}

void CFollowCraft::refreshBasicProperties()
{
    BasicPara basic;
    m_store->getBasicPara(basic);
    // While the controller's values are not known, all four properties become -1, a value the
    // pages can tell from a real 0.
    if (!m_store->knowsControllerConfig())
        basic = BasicPara{-1, -1, -1, -1};
    // The differences are worked out before any member is assigned, and the signals follow after
    // all four are assigned. A slot that reads another of these properties during the first signal
    // therefore sees the new set, not a mixture of old and new.
    const bool detect = basic.DetectType != m_detectType;
    const bool belt = basic.BeltType != m_beltType;
    const bool encoder = basic.EncoderId != m_encoderId;
    const bool coor = basic.WobjCoorId != m_coorNum;
    m_beltType = basic.BeltType;
    m_encoderId = basic.EncoderId;
    m_coorNum = basic.WobjCoorId;
    m_detectType = basic.DetectType;
    if (detect)
        emit sigDetectTypeChanged(m_detectType);
    if (belt)
        emit sigBeltTypeChanged(m_beltType);
    if (encoder)
        emit sigEncoderIdChanged(m_encoderId);
    if (coor)
        emit sigCoorNumChanged(m_coorNum);
}

// --- setParam ------------------------------------------------------------------------------

int CFollowCraft::setParam(int paramType, const QVariantMap &value, bool isTip)
{
    // Entry point for every group write: gate, then the group's own setter, then the messages.
    // Setters return 0 on success and a negative code for the step that failed. The codes are
    // local to each setter, so -2 means different things in different groups.
    writeLog<spdlog::level::info>("paramType:{}({})", paramType, "setParam");
    // What the group's gate, checks and store say stands until the group is stored.
    const OperationScope group(FollowCraftMessages::group(paramType));
    // A non-zero gate result goes back to the caller unchanged, before any setter runs and before
    // any standing message is withdrawn.
    const int gate = changeGate("setParam");
    if (gate != 0)
        return gate;
    int rt = 0;
    // Separates groups that were really written from types without a setter. Both end with rt 0,
    // but only a stored group may clear the read, group and save messages below.
    bool stored = true;
    switch (paramType) {
    case Param_Basic: rt = setBasicParam(value); break;
    case Param_OrdinaryBoundary:
    case Param_TiltBoundary:
    case Param_DiscBoundary: rt = setBoundaryParam(paramType, value); break;
    case Param_Camera: rt = setCameraParam(value); break;
    case Param_ObjHeights: rt = setObjHeightParam(value); break;
    case Param_Encoder: rt = setEncoderParam(value); break;
    case Param_Sensor: rt = setSensorParam(value); break;
    case Param_SensorAndCamera: rt = setSensorAndCameraParam(value); break;
    case Param_VisionPoints: rt = setVisionPointParam(value); break;
    case Param_TeachPoints: rt = setTeachPointParam(value); break;
    case Param_CameraLink: rt = setCameraLinkParam(value); break;
    case Param_Home: rt = setHomeParam(value); break;
    default: stored = false; break;    // read-only groups: nothing to store
    }
    // A group the controller took ends the standing failure of an earlier save, and of an
    // earlier read: the controller's file now holds what the page shows.
    const MessageKey said = stored ? FollowCraftMessages::save() : MessageKey();
    if (rt == 0 && stored)
        withdrawMessages(FollowCraftMessages::read());
    if (rt == 0 && stored)
        withdrawMessages(group.key());
    // With isTip the success text is raised under the save key, or under an empty key for a group
    // without a setter. Without isTip a stored group just withdraws what stood under the save key.
    if (rt == 0 && isTip)
        popSuccessMessage(said, MsgBarAndTip, "{}", tr("下发成功"));
    else if (rt == 0 && stored)
        withdrawMessages(said);
    return rt;
}

int CFollowCraft::setBasicParam(const QVariantMap &value)
{
    writeLog<spdlog::level::info>("func:{}", "setBasicParam");
    BasicPara b;
    // The || chain fills b field by field and stops at the first bad one. As b is local, a
    // half-filled record never gets to the store.
    if (!hasKeys(value, {"BeltType", "EncoderId", "WobjCoorId", "DetectType"})
        || !toShort(value.value("BeltType"), b.BeltType) || !toShort(value.value("EncoderId"), b.EncoderId)
        || !toShort(value.value("WobjCoorId"), b.WobjCoorId) || !toShort(value.value("DetectType"), b.DetectType)) {
        fail("参数错误");
        return -1;
    }
    if (m_store->setBasicPara(b.BeltType, b.EncoderId, b.WobjCoorId, b.DetectType) != 0) {
        failSaving("设置基本参数失败", *m_store);
        return -2;
    }
    return 0;
}

int CFollowCraft::setBoundaryParam(int type, const QVariantMap &value)
{
    // The boundary kind is taken at once, whatever the values below give.
    if (value.contains(QStringLiteral("BoundaryType")))
        m_store->setBoundaryType(value.value(QStringLiteral("BoundaryType")).toInt());
    // Only the tilted kind has its own record and checks; ordinary and disc boundaries share the
    // fields and the rule below.
    if (type == Param_TiltBoundary)
        return setTiltBoundaryParam(value);

    double v[4] = {};
    // The values are read as up, pick, down, stop, which is the order unpacked below and differs
    // from the order of the presence check.
    if (!hasKeys(value, {"WorkUpBoundary", "WorkDownBoundary", "PickDownBoundary", "StopLen"})
        || !numbers(value, {"WorkUpBoundary", "PickDownBoundary", "WorkDownBoundary", "StopLen"}, v)) {
        fail("参数错误");
        return -1;
    }
    const double up = v[0], pick = v[1], down = v[2], stop = v[3];
    // Positions must run upper bound, pick limit, lower bound, and equality is allowed: 100, 300,
    // 400 passes, while 100, 450, 400 is refused. Written as a negation, the test would also
    // refuse a NaN.
    if (!(up <= pick && pick <= down)) {
        warn("参数不符合，需要[工作上界<=拾取下界<=工作下界]");
        writeLog<spdlog::level::warn>("type:{} value_UpEdge:{} value_AcptEdge:{} value_DownEdge:{}", type, up, pick,
                                      down);
        return -2;
    }
    // setOrdinaryBoundary takes down before pick, unlike the local order, so take care when moving
    // arguments. The values are handed to the store first and the boundary group is committed
    // after.
    m_store->setOrdinaryBoundary(up, down, pick, stop);
    return m_store->commitBeltParam(CFollowFunc::Group_Boundary) < 0 ? -3 : 0;
}

int CFollowCraft::setTiltBoundaryParam(const QVariantMap &value)
{
    // Eight coordinates in the order P1 to P4, X before Y, then the pick limit and the stop
    // distance. The unpacking below depends on exactly this order.
    double v[10] = {};
    if (!hasKeys(value, {"WorkUpBoundaryP1X", "WorkUpBoundaryP1Y", "WorkUpBoundaryP2X", "WorkUpBoundaryP2Y",
                         "WorkDownBoundaryP3X", "WorkDownBoundaryP3Y", "WorkDownBoundaryP4X", "WorkDownBoundaryP4Y",
                         "PickDownBoundary", "StopLen"})
        || !numbers(value, {"WorkUpBoundaryP1X", "WorkUpBoundaryP1Y", "WorkUpBoundaryP2X", "WorkUpBoundaryP2Y",
                            "WorkDownBoundaryP3X", "WorkDownBoundaryP3Y", "WorkDownBoundaryP4X", "WorkDownBoundaryP4Y",
                            "PickDownBoundary", "StopLen"}, v)) {
        warn("参数错误[]");
        return -1;
    }
    const PointXY p1{v[0], v[1]}, p2{v[2], v[3]}, p3{v[4], v[5]}, p4{v[6], v[7]};
    const double p5 = v[8], stop = v[9];
    // Each rule has its own message and return code, and the checks run from simple to derived.
    // Nothing is written to the tilt points until the last one has passed.
    if (p5 < 0) {
        warn("参数不符合，需要[拾取下界偏移值P5>=0]");
        return -2;
    }
    if (stop < 0) {
        warn("参数不符合，需要[停止距离>=0]");
        return -3;
    }
    writeLog<spdlog::level::info>("TiltBoundaryPara:[{}][{}][{}][{}][{}][{}][{}][{}]", p1.X, p1.Y, p2.X, p2.Y, p3.X,
                                  p3.Y, p4.X, p4.Y);
    // P1 is compared with P3 and P2 with P4, so the upper line may not lie beyond the lower one at
    // either pair of points. Equal X values pass.
    if (p1.X > p3.X) {
        warn("参数不符合，需要[工作上界点P1<=工作下界点P3]");
        return -4;
    }
    if (p2.X > p4.X) {
        warn("参数不符合，需要[工作上界点P2<=工作下界点P4]");
        return -5;
    }
    // The work area runs between the two bound lines where they cross Y = 0; a bound along
    // the belt's X axis never crosses it and leaves no work area.
    const auto up = crossingOfYZero(p1, p2);
    // The pick limit is an offset from the upper bound and has to be smaller than the width at Y =
    // 0. With crossings at 110 and 400 the width is 290, so 289 passes and 290 is refused. If the
    // lines cross Y = 0 in reverse order the width is negative, and every offset is refused since
    // it is at least 0.
    const auto down = crossingOfYZero(p3, p4);
    if (!up || !down || p5 >= *down - *up) {
        warn("参数不符合，拾取下界未在工作区域内");
        return -6;
    }
    // The four points and the two distances go to the store one by one, then a single commit sends
    // them as one group.
    m_store->setTiltPoint(1, p1);
    m_store->setTiltPoint(2, p2);
    m_store->setTiltPoint(3, p3);
    m_store->setTiltPoint(4, p4);
    m_store->setTiltPickDownAndStop(p5, stop);
    return m_store->commitBeltParam(CFollowFunc::Group_Boundary) < 0 ? -7 : 0;
}

int CFollowCraft::setCameraParam(const QVariantMap &value)
{
    // Starts from the last camera copy because this page does not send DelayDist; a fresh record
    // would reset that field when the others are saved.
    CameraBasicPara c = m_cameraCopy;
    double d[3] = {};
    if (!hasKeys(value, {"TriggerDoId", "ShotDist", "TriggerEdge", "DataType", "RepDetectDist", "IOHoldTime"})
        || !numbers(value, {"IOHoldTime", "ShotDist", "RepDetectDist"}, d)
        || !toShort(value.value("DataType"), c.DataType) || !toShort(value.value("TriggerDoId"), c.TriggerDoId)
        || !toShort(value.value("TriggerEdge"), c.TriggerEdge)) {
        fail("参数错误");
        return -1;
    }
    // The indexes follow the key list given to numbers(): hold time, photo distance,
    // repeat-detection distance.
    c.IOHoldTime = d[0];
    c.ShotDist = d[1];
    c.RepDetectDist = d[2];
    m_cameraCopy = c;
    if (m_store->setCameraBasicPara(m_cameraCopy) < 0) {
        failSaving("相机基本参数下发失败", *m_store);
        return -2;
    }
    return 0;
}

int CFollowCraft::setObjHeightParam(const QVariantMap &value)
{
    if (!hasKeys(value, {"ObjHeights"})) {
        warn("参数错误");
        return -1;
    }
    // Heights are gathered in a local vector, so one bad entry refuses the whole list and the
    // store keeps its old heights. An empty list passes and is handed on as an empty vector. The
    // read side returns these values under "heights", not "ObjHeights".
    std::vector<double> heights;
    for (const QVariant &v : value.value(QStringLiteral("ObjHeights")).toList()) {
        double h = 0;
        if (!toNumber(v, h)) {
            warn("参数错误");
            return -1;
        }
        heights.push_back(h);
    }
    if (m_store->setObjHeights(heights) < 0) {
        failSaving("设置工件高度失败", *m_store);
        return -2;
    }
    return 0;
}

int CFollowCraft::setEncoderParam(const QVariantMap &value)
{
    EncoderPara e;    // two zero points, resolution 0, filter on
    double ratio = 0;
    // The page sends two separate lists of X, Y, Z and encoder position, while getParam returns
    // the points as maps in a single "Points" list.
    const QVariantList points[2] = {value.value(QStringLiteral("point1")).toList(),
                                    value.value(QStringLiteral("point2")).toList()};
    bool ok = hasKeys(value, {"EncoderFilt", "EncoderResolutionRatio", "point1", "point2"})
              && toNumber(value.value(QStringLiteral("EncoderResolutionRatio")), ratio);
    // The loop tests ok before each round, and the size test comes first in the && chain, so at(0)
    // to at(3) are never reached on a short list.
    for (int i = 0; ok && i < 2; ++i) {
        EncoderPoint &p = e.Points[size_t(i)];
        ok = points[i].size() >= 4 && toNumber(points[i].at(0), p.RobotX) && toNumber(points[i].at(1), p.RobotY)
             && toNumber(points[i].at(2), p.RobotZ) && toCount(points[i].at(3), p.EncoderPos);
    }
    if (!ok) {
        warn("参数错误");
        return -1;
    }
    e.EncoderFilt = value.value(QStringLiteral("EncoderFilt")).toBool();
    // The direction travels as the resolution's sign.
    const bool forward = value.value(QStringLiteral("EncoderDir")).toBool();
    // A ratio of 12.5 is stored as 12.5 going forward and as -12.5 in reverse. getParam splits it
    // again into a direction flag and an absolute value, so both places must keep the same sign
    // rule.
    e.EncoderResolutionRatio = forward ? ratio : -ratio;
    if (m_store->setEncoderPara(e) < 0) {
        failSaving("设置编码器参数失败", *m_store);
        return -2;
    }
    return 0;
}

int CFollowCraft::setSensorParam(const QVariantMap &value)
{
    // Works on a copy of the last record and replaces m_sensorCopy only after every value has
    // converted, so a refused page leaves the copy alone.
    SensorPara s = m_sensorCopy;
    double d[7] = {};
    if (!hasKeys(value, {"TriggerDiId", "TriggerEdgeSensor", "ObjId", "RepRejectDist", "TeachPosX", "TeachPosY",
                         "TeachPosA", "DetectPosX", "DetectPosY", "DetectPosA"})
        || !numbers(value, {"RepRejectDist", "TeachPosX", "TeachPosY", "TeachPosA", "DetectPosX", "DetectPosY",
                            "DetectPosA"}, d)
        || !toShort(value.value("TriggerDiId"), s.TriggerDiId) || !toShort(value.value("TriggerEdgeSensor"), s.TriggerEdge)
        || !toShort(value.value("ObjId"), s.ObjId)) {
        warn("参数错误");
        return -1;
    }
    // Index 0 is the reject distance, 1 to 3 the taught X, Y, A and 4 to 6 the detected X, Y, A,
    // matching the key list above.
    s.RepRejectDist = d[0];
    s.TeachPos = {d[1], d[2], d[3]};
    s.DetectPos = {d[4], d[5], d[6]};
    m_sensorCopy = s;
    if (m_store->setSensorPara(m_sensorCopy) < 0) {
        failSaving("传感器参数下发失败", *m_store);
        return -2;
    }
    return 0;
}

int CFollowCraft::setSensorAndCameraParam(const QVariantMap &value)
{
    SensorPara s = m_sensorCopy;
    CameraBasicPara c = m_cameraCopy;
    double d[4] = {};
    // Values for both records are checked before either is stored, so a typo in a camera field
    // cannot leave just the sensor half saved.
    if (!hasKeys(value, {"TriggerDiId", "TriggerEdgeSensor", "RepRejectDist", "TriggerDoId", "IOHoldTime",
                         "TriggerEdge", "DataType", "RepDetectDist", "DelayDist"})
        || !numbers(value, {"RepRejectDist", "IOHoldTime", "RepDetectDist", "DelayDist"}, d)
        || !toShort(value.value("TriggerDiId"), s.TriggerDiId) || !toShort(value.value("TriggerEdgeSensor"), s.TriggerEdge)
        || !toShort(value.value("DataType"), c.DataType) || !toShort(value.value("TriggerDoId"), c.TriggerDoId)
        || !toShort(value.value("TriggerEdge"), c.TriggerEdge)) {
        warn("参数错误");
        return -1;
    }
    // Workpiece number, positions and the photo distance keep what the last read left.
    s.RepRejectDist = d[0];
    m_sensorCopy = s;
    // The sensor record goes first and a failure here skips the camera. A return of -3 below
    // therefore means that the sensor record was already accepted.
    if (m_store->setSensorPara(m_sensorCopy) < 0) {
        failSaving("传感器参数下发失败", *m_store);
        return -2;
    }
    c.IOHoldTime = d[1];
    c.RepDetectDist = d[2];
    c.DelayDist = d[3];
    m_cameraCopy = c;
    if (m_store->setCameraBasicPara(m_cameraCopy) < 0) {
        failSaving("相机基本参数下发失败", *m_store);
        return -3;
    }
    return 0;
}

int CFollowCraft::setVisionPointParam(const QVariantMap &value)
{
    int64_t beltPos = 0;
    if (!hasKeys(value, {"Points", "BeltPosForVision"}) || !toCount(value.value("BeltPosForVision"), beltPos)) {
        warn("参数错误");
        return -1;
    }
    m_store->setBeltPosForVision(beltPos);
    const QVariant points = value.value(QStringLiteral("Points"));
    // The row count is tested apart from the contents so that a wrong number of points gets its
    // own message and code; pointList then checks the numbers in each row.
    if (points.toList().size() != 9) {
        fail("下发失败,标定点数目不匹配", LogAndTip);
        return -2;
    }
    std::array<PointXY, 9> list{};
    if (!pointList(points, 9, list)) {
        warn("参数错误");
        return -1;
    }
    // No separate commitBeltParam call follows here, unlike for the teach points; any non-zero
    // result of the store becomes -3.
    return m_store->setVisionPoints(list) != 0 ? -3 : 0;
}

int CFollowCraft::setTeachPointParam(const QVariantMap &value)
{
    int64_t beltPos = 0;
    double offsetDistance = 0;
    if (!hasKeys(value, {"robotPoints", "BeltPosForTeach", "BeltPosOffsetDisForTeach", "HasOffsetForTeach"})
        || !toCount(value.value("BeltPosForTeach"), beltPos)
        || !toNumber(value.value("BeltPosOffsetDisForTeach"), offsetDistance)) {
        warn("参数错误");
        return -1;
    }
    m_store->setBeltPosForTeach(beltPos);
    m_store->setBeltPosOffsetDisForTeach(offsetDistance);
    // The store and the shared teach-point state are given the same position and offset flag,
    // because the offset computation and the calibration session read the shared state.
    TeachPointState &teach = teachPoints();
    teach.beltPosForTeach = beltPos;
    teach.offsetApplied = value.value(QStringLiteral("HasOffsetForTeach")).toBool();
    m_store->setHasOffsetForTeach(teach.offsetApplied);
    // With the offset shown, the page's rows are the moved points: the taught ones kept in
    // the working copies are saved instead.
    if (!teach.offsetApplied) {
        const QVariant rows = value.value(QStringLiteral("robotPoints"));
        if (rows.toList().size() != 9) {
            fail("下发失败,点数目不匹配", LogAndTip);
            return -2;
        }
        std::array<PointXY, 9> list{};
        if (!pointList(rows, 9, list)) {
            warn("参数错误");
            return -1;
        }
        // The shared rows are replaced only after all nine have parsed. A bad row leaves the
        // earlier taught points in place.
        teach.robotPoints = list;
    }
    // Saves from the shared state in both cases: the rows just taken from the page, or the
    // untouched taught points when the offset is on. Saving moved rows instead would shift the
    // points again at the next display.
    if (m_store->setRobotPoints(teach.robotPoints) != 0)
        return -3;
    return m_store->commitBeltParam(CFollowFunc::Group_Points) < 0 ? -4 : 0;
}

int CFollowCraft::setCameraLinkParam(const QVariantMap &value)
{
    if (!hasKeys(value, {"HeadTcp", "IPAddr", "Data", "PortNum", "Separator", "Terminator"})) {
        warn("连接参数错误");
        return -1;
    }
    // The camera's address is a plain dotted IPv4 address, kept in its shortest form.
    const QString address = CameraAddress::normalised(value.value(QStringLiteral("IPAddr")).toString());
    int port = 0;
    // Port 0 to 65535 is accepted. toWhole is used rather than toShort because a port such as
    // 50000 does not fit a signed 16-bit value.
    if (address.isEmpty() || !toWhole(value.value(QStringLiteral("PortNum")), port) || port < 0 || port > 65535) {
        warn("连接参数错误");
        return -1;
    }
    VisionConnectPara block;
    // fillField gets the size of each array itself, so longer texts are cut to the field instead
    // of running into the next one. This works only while the fields are arrays; sizeof a pointer
    // would give the wrong length.
    fillField(block.IPAddr, sizeof block.IPAddr, address);
    block.PortNum = port;
    fillField(block.Separator, sizeof block.Separator, value.value(QStringLiteral("Separator")).toString());
    fillField(block.Terminator, sizeof block.Terminator, value.value(QStringLiteral("Terminator")).toString());
    fillField(block.HeadTcp, sizeof block.HeadTcp, value.value(QStringLiteral("HeadTcp")).toString());
    fillField(block.Data, sizeof block.Data, value.value(QStringLiteral("Data")).toString());
    return m_store->setVisionConnectPara(block) < 0 ? -2 : 0;
}

int CFollowCraft::setHomeParam(const QVariantMap &value)
{
    const QVariantList comp = value.value(QStringLiteral("CapPosComp")).toList();
    const QVariantList ms = value.value(QStringLiteral("MSParam")).toList();
    double d[6] = {};
    // The sizes are settled before the loop, and each later step is guarded by ok, so at() is not
    // called on a list that is too short. MSParam holds validity, type and count in that order.
    bool ok = hasKeys(value, {"CapPosComp", "MSParam"}) && comp.size() >= 6 && ms.size() >= 3;
    for (int i = 0; ok && i < 6; ++i)
        ok = toNumber(comp.at(i), d[i]);
    int type = 0, count = 0;
    ok = ok && toWhole(ms.at(1), type) && toWhole(ms.at(2), count);
    if (!ok) {
        fail("参数错误");
        return -1;
    }
    const bool validity = ms.at(0).toBool();

    // Being a slave needs both the function switched on and type 1; type 1 with the function off
    // counts as not a slave. The signal and notice below follow a change of this combined value.
    const bool slave = validity && type == 1;
    if (slave != m_isSlave) {
        m_isSlave = slave;
        emit sigIsSlaveChanged();
        if (slave)
            inform("从控编码器通道参数已调整为以太网，请悉知", MsgBarAndLog);
    }
    if (validity != m_isOpenMasterSlave) {
        m_isOpenMasterSlave = validity;
        emit sigIsOpenMasterSlaveChanged();
        if (validity)
            inform("主从功能开启，相机数据类型已调整为像素，请悉知", MsgBarAndLog);
    }
    // The setting as last read or saved, before the check writes the new one into memory.
    const OneToMoreControl::Copies before = oneToMore().copies();
    // A refusal here returns before the position compensation is written or anything is committed.
    if (!oneToMore().apply(validity, type, count))
        return -1;
    m_store->setCapPosComp(d[0], d[1], d[2], d[3], d[4], d[5]);
    const int rt = m_store->commitBeltParam(CFollowFunc::Group_CapPosComp);
    // The comparison with the earlier setting is made only after a successful commit, so a failed
    // save does not announce a new master configuration.
    if (rt == 0)
        masterConfigurationSaved(before, validity, type, count);
    return rt;
}

void CFollowCraft::masterConfigurationSaved(const OneToMoreControl::Copies &before, bool validity, int type,
                                            int count)
{
    // Type 0 with the function on is the master role. A signal is due when that role is gained or
    // lost, or when a master's member count changes; changes while the device is no master before
    // or after stay silent.
    const bool wasMaster = before.validity && before.type == 0;
    const bool isMaster = validity && type == 0;
    // Only the low 8 bits of the new count are compared with the remembered one. A master with 3
    // members that is saved with 4 signals a change, whereas 259 & 0xff is 3 and would not.
    const bool changed = wasMaster != isMaster || (wasMaster && (count & 0xff) != before.memberCount);
    if (changed)
        emit sigMasterConfiguerChagned();
}

// --- getParam --------------------------------------------------------------------------------

QVariant CFollowCraft::getParam(int paramType)
{
    // Reads are answered from the store and the shared page state. An unknown type, or vision or
    // teach points the store cannot give, yields an invalid QVariant rather than an empty map.
    writeLog<spdlog::level::trace>("type:{}({})", paramType, "getParam");
    switch (paramType) {
    case Param_Basic: return getBasicParam();
    case Param_OrdinaryBoundary:
    case Param_TiltBoundary:
    case Param_DiscBoundary: return getBoundaryParam(paramType);
    case Param_Camera: return getCameraParam();
    case Param_ObjHeights: {
        std::vector<double> heights;
        m_store->getObjHeights(heights);
        QVariantList list;
        for (double h : heights)
            list << text3(h);
        return QVariantMap{{QStringLiteral("heights"), list}};
    }
    case Param_Encoder: {
        EncoderPara e;
        m_store->getEncoderPara(e);
        QVariantList points;
        for (const EncoderPoint &p : e.Points)
            points << QVariantMap{{QStringLiteral("RobotX"), text3(p.RobotX)},
                                  {QStringLiteral("RobotY"), text3(p.RobotY)},
                                  {QStringLiteral("RobotZ"), text3(p.RobotZ)},
                                  {QStringLiteral("EncoderPos"), qlonglong(p.EncoderPos)}};
        // Undoes the sign rule of setEncoderParam: a stored -12.5 becomes direction false with
        // "12.500". A resolution of 0 counts as forward.
        return QVariantMap{{QStringLiteral("EncoderFilt"), e.EncoderFilt},
                           {QStringLiteral("EncoderDir"), e.EncoderResolutionRatio >= 0},
                           {QStringLiteral("EncoderResolutionRatio"), text3(std::fabs(e.EncoderResolutionRatio))},
                           {QStringLiteral("Points"), points}};
    }
    case Param_Sensor:
    case Param_SensorAndCamera: {
        // Refreshes the member copy, not a local one, because the setters start from it and keep
        // the fields their page does not send. The const reference below only shortens the names.
        m_store->getSensorPara(m_sensorCopy);
        const SensorPara &s = m_sensorCopy;
        QVariantMap map{{QStringLiteral("TriggerDiId"), QVariant::fromValue<short>(s.TriggerDiId)},
                        {QStringLiteral("TriggerEdgeSensor"), QVariant::fromValue<short>(s.TriggerEdge)},
                        {QStringLiteral("RepRejectDist"), text3(s.RepRejectDist)}};
        if (paramType == Param_Sensor) {
            map.insert(QStringLiteral("ObjId"), QVariant::fromValue<short>(s.ObjId));
            map.insert(QStringLiteral("TeachPosX"), text3(s.TeachPos.X));
            map.insert(QStringLiteral("TeachPosY"), text3(s.TeachPos.Y));
            map.insert(QStringLiteral("TeachPosA"), text3(s.TeachPos.A));
            map.insert(QStringLiteral("DetectPosX"), text3(s.DetectPos.X));
            map.insert(QStringLiteral("DetectPosY"), text3(s.DetectPos.Y));
            map.insert(QStringLiteral("DetectPosA"), text3(s.DetectPos.A));
            return map;
        }
        // The camera fields are merged into the same map. The sensor's edge is named
        // "TriggerEdgeSensor" so that the camera's "TriggerEdge" does not overwrite it. Calling
        // getCameraParam also refreshes m_cameraCopy, which the combined setter starts from.
        const QVariantMap camera = getCameraParam();
        for (auto it = camera.begin(); it != camera.end(); ++it)
            map.insert(it.key(), it.value());
        return map;
    }
    case Param_VisionPoints: {
        std::array<PointXY, 9> points{};
        if (m_store->getVisionPoints(points) != 0)
            return {};
        return QVariantMap{{QStringLiteral("Points"), pointTexts(points)},
                           {QStringLiteral("BeltPosForVision"), qlonglong(m_store->getBeltPosForVision())}};
    }
    case Param_TeachPoints: return getTeachPointParam();
    case Param_CameraLink: {
        VisionConnectPara c;
        m_store->getVisionConnectPara(c);
        return QVariantMap{{QStringLiteral("IPAddr"), fieldText(c.IPAddr, sizeof c.IPAddr)},
                           {QStringLiteral("PortNum"), QString::number(c.PortNum)},
                           {QStringLiteral("Separator"), fieldText(c.Separator, sizeof c.Separator)},
                           {QStringLiteral("Terminator"), fieldText(c.Terminator, sizeof c.Terminator)},
                           {QStringLiteral("HeadTcp"), fieldText(c.HeadTcp, sizeof c.HeadTcp)},
                           {QStringLiteral("Data"), fieldText(c.Data, sizeof c.Data)}};
    }
    case Param_Home: return getHomeParam();
    case Param_MasterSlave: return getMasterSlaveParam();
    case Param_MasterInfo: return oneToMore().masterInfo();
    case Param_SlaveInfo: return oneToMore().slaveInfo();
    default: return {};
    }
}

QVariantMap CFollowCraft::getBasicParam() const
{
    writeLog<spdlog::level::trace>("func:{}", "getBasicParam");
    BasicPara b;
    // The same test as in refreshBasicProperties, so the map and the properties agree on a belt
    // that was not read: -1 for the types and a dash for the numbers.
    if (!m_store->knowsControllerConfig()) {
        // Memory does not hold this belt's values from the controller (its read failed).
        const QString notRead = pendaraTr("未读取");
        return {{QStringLiteral("BeltType"), -1}, {QStringLiteral("EncoderId"), QStringLiteral("-")},
                {QStringLiteral("WobjCoorId"), QStringLiteral("-")}, {QStringLiteral("DetectType"), -1},
                {QStringLiteral("BeltTypeName"), notRead}, {QStringLiteral("DetectTypeName"), notRead}};
    }
    if (m_store->getBasicPara(b) != 0)
        b = BasicPara{};
    // Detection types 0, 1 and 2 have their own names and every other value gets the last one.
    // Likewise, any belt type other than 0 is named as the disc kind.
    const char *detect = b.DetectType == 0 ? "视觉" : b.DetectType == 1 ? "传感器"
                       : b.DetectType == 2 ? "视觉+传感器" : "指令+视觉";
    return {{QStringLiteral("BeltType"), QVariant::fromValue<short>(b.BeltType)},
            {QStringLiteral("EncoderId"), int(b.EncoderId)},
            {QStringLiteral("WobjCoorId"), QVariant::fromValue<short>(b.WobjCoorId)},
            {QStringLiteral("DetectType"), QVariant::fromValue<short>(b.DetectType)},
            {QStringLiteral("BeltTypeName"), pendaraTr(b.BeltType == 0 ? "直线型" : "圆盘型")},
            {QStringLiteral("DetectTypeName"), pendaraTr(detect)}};
}

QVariantMap CFollowCraft::getBoundaryParam(int type) const
{
    BoundaryPara b;
    m_store->getBoundaryPara(b);
    QVariantMap map{{QStringLiteral("BoundaryType"), int(b.BoundaryType)}};
    // Mirrors setBoundaryParam: the requested type, not the stored BoundaryType, decides which
    // record is shown. A page can thus show the tilt values while another kind is in force.
    if (type == Param_TiltBoundary) {
        const TiltBoundaryPara &t = b.TiltBoundaryPara;
        map.insert(QStringLiteral("WorkUpBoundaryP1X"), text3(t.WorkUpBoundaryP1.X));
        map.insert(QStringLiteral("WorkUpBoundaryP1Y"), text3(t.WorkUpBoundaryP1.Y));
        map.insert(QStringLiteral("WorkUpBoundaryP2X"), text3(t.WorkUpBoundaryP2.X));
        map.insert(QStringLiteral("WorkUpBoundaryP2Y"), text3(t.WorkUpBoundaryP2.Y));
        map.insert(QStringLiteral("WorkDownBoundaryP3X"), text3(t.WorkDownBoundaryP3.X));
        map.insert(QStringLiteral("WorkDownBoundaryP3Y"), text3(t.WorkDownBoundaryP3.Y));
        map.insert(QStringLiteral("WorkDownBoundaryP4X"), text3(t.WorkDownBoundaryP4.X));
        map.insert(QStringLiteral("WorkDownBoundaryP4Y"), text3(t.WorkDownBoundaryP4.Y));
        map.insert(QStringLiteral("PickDownBoundary"), text3(t.PickDownBoundary));
        map.insert(QStringLiteral("StopLen"), text3(t.StopLen));
    } else {
        const OrdinaryBoundaryPara &o = b.OrdinaryBoundaryPara;
        map.insert(QStringLiteral("WorkUpBoundary"), text3(o.WorkUpBoundary));
        map.insert(QStringLiteral("WorkDownBoundary"), text3(o.WorkDownBoundary));
        map.insert(QStringLiteral("PickDownBoundary"), text3(o.PickDownBoundary));
        map.insert(QStringLiteral("StopLen"), text3(o.StopLen));
    }
    return map;
}

QVariantMap CFollowCraft::getCameraParam()
{
    // Reads into the member copy so that a later save starts from these values and keeps the
    // fields its page leaves out.
    m_store->getCameraBasicPara(m_cameraCopy);
    const CameraBasicPara &c = m_cameraCopy;
    m_dataType = c.DataType;
    // Sent on every read, even when the type is unchanged, whereas discardUnsaved signals only a
    // difference. The method is not const because of this and the refreshed copy.
    emit sigDataTypeChanged(m_dataType);
    return {{QStringLiteral("TriggerDoId"), QVariant::fromValue<short>(c.TriggerDoId)},
            {QStringLiteral("ShotDist"), text3(c.ShotDist)},
            {QStringLiteral("DelayDist"), text3(c.DelayDist)},
            {QStringLiteral("TriggerEdge"), QVariant::fromValue<short>(c.TriggerEdge)},
            {QStringLiteral("DataType"), QVariant::fromValue<short>(c.DataType)},
            {QStringLiteral("RepDetectDist"), text3(c.RepDetectDist)},
            {QStringLiteral("IOHoldTime"), text3(c.IOHoldTime)}};
}

QVariant CFollowCraft::getTeachPointParam()
{
    // This local array only tests whether the store has taught points; the rows shown come from
    // the shared state, loaded just below.
    std::array<PointXY, 9> taught{};
    if (m_store->getRobotPoints(taught) != 0)
        return {};
    TeachPointState &teach = teachPoints();
    // Loading replaces the shared state with the store's values, so the flag tested next is the
    // stored one.
    teach.load(*m_store);
    QVariantMap map{{QStringLiteral("BeltPosForTeach"), qlonglong(teach.beltPosForTeach)}};
    if (teach.offsetApplied) {
        // The rows shown are the taught points carried back by the stored belt offset.
        QVariantMap moved;
        // A failed offset gives the value false, which the page can tell from the invalid QVariant
        // returned when there are no taught points.
        if (!offsetRbtPoints(moved))
            return QVariant(false);
        map.insert(QStringLiteral("robotPoints"), moved.value(QStringLiteral("robotPoints")));
    } else {
        map.insert(QStringLiteral("robotPoints"), pointTexts(teach.robotPoints));
    }
    map.insert(QStringLiteral("BeltPosOffsetDisForTeach"), text3(m_store->getBeltPosOffsetDisForTeach()));
    map.insert(QStringLiteral("HasOffsetForTeach"), teach.offsetApplied);
    return map;
}

QVariantMap CFollowCraft::getHomeParam() const
{
    const CapPosCompPara *c = m_store->getCapPosCompPara();
    // The store may return a null pointer here; a default record then stands in, so the page still
    // gets its six values.
    const CapPosCompPara comp = c ? *c : CapPosCompPara{};
    std::array<double, 8> errors{};
    m_store->getCaliErr(errors);
    QVariantList caliErr;
    // The store fills eight error values, but only the first six go to the page.
    for (size_t i = 0; i < 6; ++i)
        caliErr << text3(errors[i]);
    return {{QStringLiteral("enables"), flagList(false)},
            {QStringLiteral("monitors"), flagList(true)},
            {QStringLiteral("CapPosComp"), QVariantList{text3(comp.dX), text3(comp.dY), text3(comp.dZ),
                                                        text3(comp.dA), text3(comp.dB), text3(comp.dC)}},
            {QStringLiteral("CaliErr"), caliErr}};
}

QVariantMap CFollowCraft::getMasterSlaveParam()
{
    // The properties follow the record silently: the page reads them after this call.
    const QVariantMap map = oneToMore().settingMap();
    // Both flags are assigned without their change signals, unlike in setHomeParam, where a
    // changed flag is announced at once.
    m_isSlave = oneToMore().copies().isSlave;
    m_isOpenMasterSlave = oneToMore().copies().isOpenMasterSlave;
    return map;
}

} // namespace FollowCraft
