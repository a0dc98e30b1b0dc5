/*
 * Takes a camera calibration from the taught robot points to a stored result. A run replaces the
 * nine robot points by a grid from the controller, then moves to each point and has the acquire
 * callback store the camera's point there; after it, calcCalibResult checks the points and asks
 * the controller for a matrix and eight values. Everything works on the entry that m_entry
 * returns, and a run that does not complete gets its old points back. A stop reaches the run
 * through m_stopRequested and the library's vision-calibration flag, both polled. newRun must come
 * before each run, because an earlier stop request stays set.
 */
#include "CalibrationRun.h"
#include "VisionCalibFile.h"

#include <LogHelper.h>
#include <PendaraTr.h>

#include <QDateTime>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <memory>

namespace VisionCalibration {

namespace {

constexpr int AllOutputs = ToPrintInfo | ToLog | ToTip;
constexpr int BarAndTip = ToPrintInfo | ToTip;

// Offsets of the record payloads (doubles packed, little-endian).
constexpr int GridMethodAt = 1, GridPointsAt = 2, GridSpacingAt = 146, GridReplyAt = 5;
// A joint point takes 48 bytes, so the nine robot points fill 3 to 434 and the base points start
// at 435.
constexpr int StyleAt = 1, BaseKindAt = 2, RobotPointsAt = 3, BasePointsAt = 435;
// The camera points follow the base points: two of them end at 435 + 96 = 531, three at 435 + 144
// = 579. The nine camera points of 16 bytes then end at 579 + 144 = 723, where the work object
// starts.
constexpr int Camera4At = 531, Camera6At = 579, WobjAt = 723;
constexpr int MatrixAt = 5, ValuesAt = 77;

// The translated text with its "{}" filled in order; the result is shown through "{}", never
// used as a format.
std::string fill(const char *source, std::initializer_list<QString> args)
{
    // Each search starts again from the beginning of the text, so an argument must not itself
    // contain "{}"; the callers here pass only numbers.
    QString text = pendaraTr(source);
    for (const QString &a : args) {
        const int at = text.indexOf(QLatin1String("{}"));
        // Arguments beyond the last placeholder are dropped, and placeholders without an argument
        // stay in the text.
        if (at < 0)
            break;
        text.replace(at, 2, a);
    }
    return text.toStdString();
}

std::string tr(const char *source) { return pendaraTr(source).toStdString(); }

// Copies bytes because the payload offsets are mostly odd: a double read or written through a cast
// pointer would be misaligned. T must be trivially copyable.
template <class T>
void put(uint8_t *p, int offset, const T &v)
{
    std::memcpy(p + offset, &v, sizeof v);
}

template <class T>
T get(const uint8_t *p, int offset)
{
    T v;
    std::memcpy(&v, p + offset, sizeof v);
    return v;
}

void putJoints(uint8_t *p, int offset, const JointPoint &j)
{
    std::memcpy(p + offset, j.data(), sizeof(double) * kJointCount);
}

// The record is zeroed first, so whatever a request does not fill goes out as zero. Length is the
// whole payload, however little of it is used.
tagExtraDataIo newRecord(uint16_t id)
{
    tagExtraDataIo r;
    std::memset(&r, 0, sizeof r);
    r.CmdId = id;
    r.Head1 = 1;
    r.Head2 = 1;
    r.Length = sizeof r.Payload;
    r.Payload[0] = 1;
    return r;
}

// The status takes payload bytes 1 to 4, which is why the reply data starts at 5.
uint32_t replyStatus(const tagExtraDataIo &r) { return get<uint32_t>(r.Payload, 1); }

} // namespace

// A negative wait becomes 0, since its conversion to unsigned would block for weeks.
RunClock RunClock::wall()
{
    return {[] { return QDateTime::currentMSecsSinceEpoch(); },
            [](int ms) { QThread::msleep(ms > 0 ? unsigned(ms) : 0u); }};
}

// The entry function is kept and called anew at each use, so it must stay callable as long as the
// run object. Without setBulkRead the records go to the controller.
CalibrationRun::CalibrationRun(EntryFn entry)
    : m_entry(std::move(entry)), m_clock(RunClock::wall()),
      m_bulkRead([](tagExtraDataIo &r) { return Technology::Communication_Read_ExtraDataIo(&r, -1); })
{
}

int CalibrationRun::moveToCalibPoint(int n)
{
    // As unsigned, a negative n becomes a huge number, so one comparison refuses both ends of the
    // range.
    if (unsigned(n) >= unsigned(kCalibPointCount))
        return -1;
    // Starts from the current position, so that the fields of pos other than the joints hold real
    // values when the move is sent.
    tagJPos pos{};
    if (const int rt = Technology::GetCurJPos(pos); rt != 0)
        return rt;
    {
        // The lock covers only the copy and is released before the move is sent, so the page does
        // not wait on the controller.
        const std::unique_lock<std::mutex> points = lockPoints();
        const JointPoint &target = m_entry().ListRobotPoint[size_t(n)];
        std::copy(target.begin(), target.end(), pos.Joint);
    }
    return Technology::Motion_MoveToPtInVC(pos) ? 0 : -2;
}

// On a failed read *target is left as it was, and the caller must not start a move with it.
int CalibrationRun::jointMoveTarget(const JointPoint &joints, tagJPos *target)
{
    tagJPos pos{};
    if (const int rt = Technology::GetCurJPos(pos); rt != 0)
        return rt;
    std::copy(joints.begin(), joints.end(), pos.Joint);
    *target = pos;
    return 0;
}

int CalibrationRun::startJointMove(const tagJPos &target)
{
    return Technology::Motion_JointMoveToPointStart(target) ? 0 : MoveStartRefused;
}

int CalibrationRun::stopJointMove()
{
    return Technology::Motion_MoveToPointStop(true) ? 0 : -1;
}

// With CameraStyle 6 the mechanical unit data is examined first; other styles go straight to the
// status check at the end. Each refusal in the unit part shows its own message.
bool CalibrationRun::checkJ6IndependentAxis()
{
    if (m_entry().CameraStyle == 6) {
        const int read = Technology::MechUnit_ReadConfigAndCalibData();
        if (read == 1)
            return true;
        if (read != 0) {
            popWarningMessage(runSaid(), AllOutputs, "{}",
                              tr("检查J6轴是否被作为激活的独立轴时，获取机械单元配置数据失败"));
            return false;
        }
        auto cfg = std::make_shared<_MECH_UNITS_CFG_DATA_>();
        auto calib = std::make_shared<_MECH_UNITS_CALIB_DATA_>();
        std::memset(cfg.get(), 0, sizeof *cfg);
        std::memset(calib.get(), 0, sizeof *calib);
        Technology::MechUnit_GetData(cfg.get(), calib.get());

        // One byte per axis, with axis n at index n - 1: six axes make the test below read
        // inUse[5].
        unsigned char inUse[14] = {};
        int count = 0;
        if (Technology::MechUnit_ReadIndAxisInUsing(inUse, count) != 0) {
            popErrorMessage(runSaid(), AllOutputs, "{}",
                            tr("检查J6轴是否被作为激活的独立轴时，读取实时运行的独立轴信息失败"));
            return false;
        }
        const int axes = Technology::Monitor_GetRobotMechUnitAxisNumber();
        const uint16_t noIndependent = get<uint16_t>(cfg->NoIndependentAxes, 0);
        if (noIndependent != 1) {
            // An axis number outside 1..14 names no byte of the table: refused as well.
            if (axes < 1 || axes > 14) {
                popErrorMessage(runSaid(), AllOutputs, "{}",
                                fill("检查J6轴是否被作为激活的独立轴时，发现当前机械单元轴数{}超出上限{}",
                                     {QString::number(axes), QString::number(14)}));
                return false;
            }
            if (inUse[axes - 1] == 1) {
                popErrorMessage(runSaid(), AllOutputs, "{}", tr("J6轴为激活的独立轴，不可进行标定"));
                return false;
            }
        }
    }
    return Technology::StatusCheck(0x84A400, true);
}

MessageKey CalibrationRun::runSaid() { return VisionCalibMessages::calibrationRun(m_coordNo()); }
MessageKey CalibrationRun::resultSaid() { return VisionCalibMessages::calibrationResult(m_coordNo()); }

// Turns the sense of StatusCheck round: true means that the run has to end. It is polled while the
// robot moves and once more after the camera point is taken.
bool CalibrationRun::isCalibBlocked()
{
    return !Technology::StatusCheck(0xA400, false);
}

// Returns true when a joint is outside its limits, the opposite sense to the other checks. A joint
// exactly on a limit passes, and only the first axis outside is reported.
bool CalibrationRun::checkPointAxisLimits(const tagJPos &joints)
{
    double upper[8] = {}, lower[8] = {};
    Technology::Monitor_GetAxisPositiveLimit(upper);
    Technology::Monitor_GetAxisNegativeLimit(lower);
    // The limit arrays hold eight values, so a larger axis count is cut to that.
    const int axes = std::min(Technology::RobotArm_AxisCount(), 8);
    for (int i = 0; i < axes; ++i) {
        const double v = joints.Joint[i];
        if (v < lower[i] || v > upper[i]) {
            popErrorMessage(runSaid(), AllOutputs, "{}", fill("九点阵列中, 超限轴J{}", {QString::number(i + 1)}));
            return true;
        }
    }
    return false;
}

// The three base points lie at 2, 50 and 98 and end at 146, where the spacing follows. Method 2
// fills only the first one, so the others go out as zeros; method 1 sends a spacing of 0.
tagExtraDataIo CalibrationRun::gridRequest(int method, const std::array<JointPoint, 3> &base, double spacing)
{
    tagExtraDataIo r = newRecord(2320);
    r.Payload[GridMethodAt] = uint8_t(method);
    for (int i = 0; i < 3; ++i)
        putJoints(r.Payload, GridPointsAt + i * 48, base[size_t(i)]);
    put(r.Payload, GridSpacingAt, spacing);
    return r;
}

bool CalibrationRun::requestNinePoints(int method, const std::array<JointPoint, 3> &base, double spacing,
                                       std::array<JointPoint, kCalibPointCount> &grid)
{
    // The same record carries the request out and the reply back, so the request is gone after the
    // read. The grid is written only when both the transfer and the controller's status are good.
    tagExtraDataIo r = gridRequest(method, base, spacing);
    const int rt = m_bulkRead(r);
    if (rt != 0 || replyStatus(r) != 0) {
        // After a failed transfer the payload may not be a reply, so its status bytes are not read
        // and 0 is logged.
        writeLog<spdlog::level::err>("requestNinePoints, result {} status {}", rt, rt == 0 ? replyStatus(r) : 0u);
        return false;
    }
    for (int k = 0; k < kCalibPointCount; ++k)
        std::memcpy(grid[size_t(k)].data(), r.Payload + GridReplyAt + k * 48, 48);
    return true;
}

// Copies the base points under the lock, lets it go for the exchange with the controller, and
// takes it again to store the grid. The entry changes only after all nine points passed the axis
// limits, so a refusal never leaves a partly replaced grid.
bool CalibrationRun::genNineCalibPoints(int method)
{
    if (method != 1 && method != 2)
        return false;
    VisionCoorCfg &e = m_entry();
    double spacing = 0.0;
    if (method == 2) {
        spacing = e.CentrlDistance;
        // Written as a negated comparison so that NaN is refused too, along with zero and negative
        // spacings.
        if (!(spacing >= 0.000001)) {
            popWarningMessage(runSaid(), AllOutputs, "{}", tr("请设置合理的标定点位间距"));
            return false;
        }
    }
    std::array<JointPoint, 3> base{};
    {
        const std::unique_lock<std::mutex> points = lockPoints();
        // Indices count from 0: corners 1, 7 and 9 are entries 0, 6 and 8, and the centre 5 is
        // entry 4.
        if (method == 1) {
            base[0] = e.ListRobotPoint[0];
            base[1] = e.ListRobotPoint[6];
            base[2] = e.ListRobotPoint[8];
        } else {
            base[0] = e.ListRobotPoint[4];
        }
    }
    std::array<JointPoint, kCalibPointCount> grid{};
    if (!requestNinePoints(method, base, spacing, grid)) {
        popErrorMessage(runSaid(), AllOutputs, "{}", tr("九点标定点位计算失败"));
        return false;
    }
    // The axis check names the joint that is out, and the message here adds which grid point it
    // belongs to.
    for (int k = 0; k < kCalibPointCount; ++k) {
        tagJPos j{};
        std::copy(grid[size_t(k)].begin(), grid[size_t(k)].end(), j.Joint);
        if (checkPointAxisLimits(j)) {
            popErrorMessage(runSaid(), AllOutputs, "{}", fill("托盘点超出机器人限位：{}", {QString::number(k + 1)}));
            return false;
        }
    }
    const std::unique_lock<std::mutex> points = lockPoints();
    e.ListRobotPoint = grid;
    return true;
}

// The two forms share the layout up to the second base point. With six axes a third base point
// pushes the camera points 48 bytes further, and the work object comes last. The entry's
// WobjParameter is sent as it stands, so it has to be read from the controller before this call.
tagExtraDataIo CalibrationRun::resultRequest(const VisionCoorCfg &e, bool sixAxis)
{
    tagExtraDataIo r = newRecord(sixAxis ? 2322 : 2321);
    r.Payload[StyleAt] = uint8_t(e.CameraStyle);
    r.Payload[BaseKindAt] = uint8_t(e.BasePointKind);
    for (int k = 0; k < kCalibPointCount; ++k)
        putJoints(r.Payload, RobotPointsAt + k * 48, e.ListRobotPoint[size_t(k)]);
    const int bases = sixAxis ? 3 : 2;
    for (int k = 0; k < bases; ++k)
        putJoints(r.Payload, BasePointsAt + k * 48, e.ListBasePoint[size_t(k)]);
    const int cameraAt = sixAxis ? Camera6At : Camera4At;
    for (int k = 0; k < kCalibPointCount; ++k)
        std::memcpy(r.Payload + cameraAt + k * 16, e.ListVisionPoint[size_t(k)].data(), 16);
    if (sixAxis)
        std::memcpy(r.Payload + WobjAt, &e.WobjParameter, sizeof e.WobjParameter);
    return r;
}

namespace {
// The record is taken by value, so the reply overwrites this copy. matrix and values are written
// only on success; after any other code they hold what the caller put there.
int exchangeResult(const CalibrationRun::BulkFn &bulkRead, tagExtraDataIo r,
                   std::array<double, 9> &matrix, std::array<double, 8> &values)
{
    const int rt = bulkRead(r);
    if (rt != 0)
        return rt;
    if (replyStatus(r) != 0) {
        writeLog<spdlog::level::err>("calcCalibResult, status {}", replyStatus(r));
        return -1;
    }
    // Nine doubles from 5 end at 5 + 72 = 77, where the eight values begin.
    std::memcpy(matrix.data(), r.Payload + MatrixAt, sizeof(double) * 9);
    std::memcpy(values.data(), r.Payload + ValuesAt, sizeof(double) * 8);
    return 0;
}
} // namespace

int CalibrationRun::calcCalibResult4Axis(std::array<double, 9> &matrix, std::array<double, 8> &values)
{
    return exchangeResult(m_bulkRead, resultRequest(m_entry(), false), matrix, values);
}

int CalibrationRun::calcCalibResult6Axis(std::array<double, 9> &matrix, std::array<double, 8> &values)
{
    VisionCoorCfg &e = m_entry();
    // The result is computed in the work object: one that cannot be read would silently
    // give a result in the default frame.
    if (e.WobjNo < 0 || e.WobjNo >= kWobjCount) {
        popErrorMessage(resultSaid(), AllOutputs, "{}", fill("关联的工件坐标系号{}超出范围(0~15)", {QString::number(e.WobjNo)}));
        return -1;
    }
    _WobjData_ wobj;
    std::memset(&wobj, 0, sizeof wobj);
    wobj.UFProg = 1;
    if (const int rt = Technology::Wobj_GetParam(e.WobjNo, wobj); rt != 0) {
        popErrorMessage(resultSaid(), AllOutputs, "{}",
                        fill("读取工件坐标系Wobj{}失败，返回值{}", {QString::number(e.WobjNo), QString::number(rt)}));
        return rt;
    }
    // Stored before the request is built, because resultRequest takes the work object from the
    // entry. It stays there even if the exchange then fails.
    e.WobjParameter = wobj;
    return exchangeResult(m_bulkRead, resultRequest(e, true), matrix, values);
}

bool CalibrationRun::checkCalibPoints()
{
    const VisionCoorCfg &e = m_entry();
    constexpr double Same = 1e-6;   // degrees, pixels
    // Two points count as different as soon as one coordinate differs by more than Same.
    const auto apart = [](auto &a, auto &b) {
        for (size_t i = 0; i < a.size(); ++i)
            if (std::abs(a[i] - b[i]) > Same)
                return true;
        return false;
    };
    // Compares every pair, since a repeated point need not follow the one it repeats. The robot
    // points of a pair are tested before its camera points.
    for (int i = 0; i < kCalibPointCount; ++i) {
        for (int j = i + 1; j < kCalibPointCount; ++j) {
            if (!apart(e.ListRobotPoint[size_t(i)], e.ListRobotPoint[size_t(j)])) {
                popErrorMessage(resultSaid(), AllOutputs, "{}", fill("机器人标定点{}与标定点{}相同，请重新示教",
                                                       {QString::number(i + 1), QString::number(j + 1)}));
                return false;
            }
            if (!apart(e.ListVisionPoint[size_t(i)], e.ListVisionPoint[size_t(j)])) {
                popErrorMessage(resultSaid(), AllOutputs, "{}", fill("相机标定点{}与标定点{}相同，请重新获取相机坐标",
                                                       {QString::number(i + 1), QString::number(j + 1)}));
                return false;
            }
        }
    }
    // Collinear pixels leave the camera's second direction unknown: measured as the largest
    // distance of a point from the line through the two points farthest apart.
    const auto &c = e.ListVisionPoint;
    // Finds the two camera points farthest apart. A line through close neighbours would let a
    // small pixel error swing its direction and spoil the distances measured from it.
    size_t p = 0, q = 1;
    double longest = 0.0;
    for (size_t i = 0; i < c.size(); ++i)
        for (size_t j = i + 1; j < c.size(); ++j) {
            const double d = std::hypot(c[j][0] - c[i][0], c[j][1] - c[i][1]);
            if (d > longest) {
                longest = d;
                p = i;
                q = j;
            }
        }
    double off = 0.0;
    for (const auto &r : c) {
        // The cross product divided by the length of the line is the distance from it. With p
        // (0,0), q (200,0) and r (100,50) that is 200 * 50 / 200 = 50. The division is sound
        // because the pair check above has already refused coinciding points, so longest is above
        // zero.
        const double cross = (c[q][0] - c[p][0]) * (r[1] - c[p][1]) - (c[q][1] - c[p][1]) * (r[0] - c[p][0]);
        off = std::max(off, std::abs(cross) / longest);
    }
    // The allowed deviation grows with the spread: points 200 pixels apart need one at least 0.2
    // off the line. For spreads under one pixel the bound stays at 0.001.
    if (off < 1e-3 * std::max(1.0, longest)) {
        popErrorMessage(resultSaid(), AllOutputs, "{}", tr("九个相机标定点在一条直线上，无法计算标定结果"));
        return false;
    }
    return true;
}

// Refuses an unsupported axis count before looking at the points. A failure in the calculation
// shows the general message after any specific one. The result is only returned:
// setCalibResultRecord puts it into the entry.
int CalibrationRun::calcCalibResult(std::array<double, 9> &matrix, std::array<double, 8> &values)
{
    const int axes = Technology::RobotArm_AxisCount();
    if (axes != 4 && axes != 6)
        return -1;
    // Untaught or repeated points would give a meaningless result that looks exact.
    if (!checkCalibPoints())
        return -1;
    int rt = -1;
    switch (axes) {
    case 4:
        rt = calcCalibResult4Axis(matrix, values);
        break;
    case 6:
        rt = calcCalibResult6Axis(matrix, values);
        break;
    default:
        return -1;
    }
    if (rt != 0)
        popErrorMessage(resultSaid(), AllOutputs, "{}", tr("标定结果计算失败"));
    else
        popSuccessMessage(resultSaid(), AllOutputs, "{}", tr("标定结果计算完成"));
    return rt;
}

// Call this only after calcCalibResult returned 0, since a failed calculation leaves the arrays
// unfilled.
void CalibrationRun::setCalibResultRecord(const std::array<double, 9> &matrix, const std::array<double, 8> &values)
{
    VisionCoorCfg &e = m_entry();
    e.CaliMatrix = matrix;
    std::copy(values.begin(), values.end(), e.CaliError.begin());
}

// The callback is optional and runs on the run's own thread, so a slow one delays the polling for
// a stop.
void CalibrationRun::progress(const QString &text)
{
    if (m_progress)
        m_progress(text);
}

// Before the run raises the library's flag this is true even without a stop. The checks made
// earlier in runSteps therefore read m_stopRequested directly.
bool CalibrationRun::stopped() const
{
    return m_stopRequested->load() || !Technology::Device_IsOnline()
        || !Technology::Motion_GetIsVisionCalibrating();
}

void CalibrationRun::requestStop()
{
    // The request is stored before the flag is cleared. A run that raises the flag just afterwards
    // would otherwise wipe out the stop and carry on.
    m_stopRequested->store(true);
    stopCalib();
}

// Sleeps in slices of at most PollMs, so a stop is noticed within about that time: pause(250)
// sleeps 100, 100 and 50 ms. The stop is tested before the remaining time, so one that arrives in
// the last slice still counts.
bool CalibrationRun::pause(int ms)
{
    const int64_t until = m_clock.now() + ms;
    for (;;) {
        if (stopped())
            return false;
        const int64_t left = until - m_clock.now();
        if (left <= 0)
            return true;
        m_clock.sleep(int(std::min<int64_t>(left, PollMs)));
    }
}

// Ends a run for which stopped() or the stop request held. Its 0 is also the code of a completed
// run, so the return value does not tell the two apart.
int CalibrationRun::finishStopped()
{
    if (!Technology::Device_IsOnline()) {
        // The link went (a lost controller, the program ending): nothing more can be asked.
        popErrorMessage(BarAndTip, "{}", tr("与控制器的连接已断开，视觉标定已终止"));
        return Offline;
    }
    // The stop may have come before the run set the flag; the motion stopped with it.
    Technology::Motion_SetIsVisionCalibrating(false);
    popSuccessMessage(BarAndTip, "{}", tr("视觉标定已终止"));
    return 0;
}

// The copies are taken before runSteps, which overwrites the robot points with the grid and the
// camera points one by one.
int CalibrationRun::runCalibTask()
{
    std::array<JointPoint, kCalibPointCount> robotBefore;
    std::array<CameraPoint, kCalibPointCount> cameraBefore;
    {
        const std::unique_lock<std::mutex> points = lockPoints();
        robotBefore = m_entry().ListRobotPoint;
        cameraBefore = m_entry().ListVisionPoint;
    }
    // Decides whether the points are kept. The return code cannot, because a stopped run returns 0
    // as well.
    bool complete = false;
    const int rt = runSteps(complete);
    if (!complete) {
        const std::unique_lock<std::mutex> points = lockPoints();
        m_entry().ListRobotPoint = robotBefore;
        m_entry().ListVisionPoint = cameraBefore;
    }
    return rt;
}

int CalibrationRun::runSteps(bool &complete)
{
    if (!Technology::Device_IsOnline())
        return Offline;
    if (!checkJ6IndependentAxis())
        return CheckFailed;
    if (m_stopRequested->load())
        return finishStopped();
    // The entry's VisionKind is the grid method here; a value other than 1 or 2 ends the run as
    // GridFailed.
    if (!genNineCalibPoints(m_entry().VisionKind))
        return GridFailed;

    // Ends a run that fails once moves have begun. stopMotion is true where the robot may still be
    // moving, and false where the move was refused or has already finished.
    auto fail = [](int code, bool stopMotion) {
        // The run started the move: it does not leave it running when it gives up.
        if (stopMotion)
            Technology::Motion_StopMovingInVC();
        Technology::Motion_SetIsVisionCalibrating(false);
        return code;
    };

    // A stop pressed while the grid was computed is kept: no move starts after it.
    if (m_stopRequested->load())
        return finishStopped();
    // Has to be raised before the loop, whose first check would otherwise take the cleared flag
    // for a stop.
    Technology::Motion_SetIsVisionCalibrating(true);
    for (int k = 1; k <= kCalibPointCount; ++k) {
        // A stop between two points must not start the next move.
        if (stopped())
            return finishStopped();
        if (moveToCalibPoint(k - 1) != 0)
            return fail(MoveRefused, false);
        progress(pendaraTr("开始运动到标定点%1").arg(k));
        if (!pause(200))
            return finishStopped();

        bool finished = false;
        // The 60 s limit applies to each move separately and starts after the short pause above.
        const int64_t start = m_clock.now();
        while (m_clock.now() - start < MoveLimitMs) {
            progress(pendaraTr("等待运动到标定点%1到位").arg(k));
            // Arrival is read first, but a stop or a block seen in the same round still ends the
            // run. An arrival is followed by one more poll wait before the loop is left.
            finished = Technology::Motion_IsMovingFinished();
            if (stopped())
                return finishStopped();
            if (isCalibBlocked())
                return fail(Blocked, true);
            m_clock.sleep(PollMs);
            if (finished)
                break;
        }
        if (!finished) {
            popErrorMessage(runSaid(), BarAndTip, "{}", tr("机器人运动到标定点位超时(60s)，已退出标定"));
            return fail(MoveTimedOut, true);
        }

        if (!pause(1000))
            return finishStopped();
        progress(pendaraTr("正在获取相机坐标"));
        // Without an acquire callback the run ends as CameraFailed at the first point.
        const int acquired = m_acquire ? m_acquire(k - 1) : -1;
        // The flag is already cleared in this case, so finishStopped is not called. complete is
        // still false, and runCalibTask puts the old points back.
        if (acquired == AcquisitionStopped)
            return 0;
        if (acquired != 0)
            return fail(CameraFailed, false);
        if (stopped())
            return finishStopped();
        if (isCalibBlocked())
            return fail(Blocked, false);
        progress(pendaraTr("标定点%1操作执行完成").arg(k));
        // This wait also follows the ninth point, so a stop during it still discards the whole
        // run.
        if (!pause(2000))
            return finishStopped();
    }
    // Set only here, after the last check for a stop; from now on the new points stay in the
    // entry.
    complete = true;
    Technology::Motion_SetIsVisionCalibrating(false);
    popSuccessMessage(runSaid(), BarAndTip, "{}", tr("标定点数据获取完成"));
    withdrawMessages(VisionCalibMessages::cameraPoints(m_coordNo()));   // every camera point was taken
    return 0;
}

// Leaves no lasting request: called before the run raises the flag, it would be forgotten.
// requestStop stores the request first for that reason.
void CalibrationRun::stopCalib()
{
    Technology::Motion_StopMovingInVC();
    Technology::Motion_SetIsVisionCalibrating(false);
}

// The position is read before the lock is taken, and a failed read leaves the old point in place.
int CalibrationRun::takeCurrentRobotPoint(int posNo)
{
    if (!Technology::Device_IsOnline() || unsigned(posNo) >= unsigned(kCalibPointCount))
        return -1;
    tagJPos pos{};
    if (const int rt = Technology::GetCurJPos(pos); rt != 0)
        return rt;
    {
        const std::unique_lock<std::mutex> points = lockPoints();
        std::copy(pos.Joint, pos.Joint + kJointCount, m_entry().ListRobotPoint[size_t(posNo)].begin());
    }
    popSuccessMessage(BarAndTip, "{}", tr("取当前点为标定点成功"));
    return 0;
}

} // namespace VisionCalibration
