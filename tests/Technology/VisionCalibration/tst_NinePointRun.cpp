// The nine-point calibration run against the simulated controller: the robot travels to each
// point on a clock the test drives, the camera's points come from the simulator's camera
// model, and the controller's result is checked against that model.  Stops, refusals and
// limits end the run with the robot at rest and the vision-calibration flag cleared.

#include <CVisionCalibrationFunc.h>
#include <CalibrationRun.h>

#include <SimTestSupport.h>
#include <Simulator/Conveyor/Conveyor.h>
#include <Simulator/Vision/Vision.h>
#include <Simulator/Vision/VisionCamera.h>

#include <TarvixLog/GlobalTip.h>

#include <QtTest>

#include <cmath>
#include <cstring>
#include <mutex>

using namespace VisionCalibration;

namespace {

// A clock whose waits advance it at once; the test's hook sees every wait.
struct VirtualClock {
    // Simulated time in milliseconds. It moves only when a wait runs or a test adds to it, so a 60
    // s limit passes without real waiting.
    int64_t now = 1000000;
    // Runs inside every wait, on the waiting thread, which lets a case act in the middle of a run
    // that otherwise does not return until it ends. Empty means no hook.
    std::function<void()> onSleep;
    RunClock clock()
    {
        // Both functions capture this object, so it has to outlive every RunClock made from it.
        return {[this] { return now; },
                [this](int ms) {
                    // The time moves first, so the hook sees the simulator as it stands at the end
                    // of the wait.
                    now += ms;
                    if (onSleep)
                        onSleep();
                }};
    }
};

JointPoint joints(double j1, double j2, double j3, double j4 = 0, double j5 = 80, double j6 = 0)
{
    // Most callers give only J1 to J3. Their points then share J4 0, J5 80 and J6 0 and differ in
    // the first three joints alone.
    return {j1, j2, j3, j4, j5, j6};
}

double flagCalls(bool on)
{
    // Counts entries of the simulator's call log by function name and argument text. init() clears
    // the log before its own call with false, so a count for false would include that call.
    int n = 0;
    for (const auto &c : sim::calls())
        if (c.name == "Technology::Motion_SetIsVisionCalibrating" && c.args == (on ? "1" : "0"))
            ++n;
    return n;
}

} // namespace

// Fixture for CalibrationRun. init() gives each case a fresh entry and run and wires the run to
// the fixture: it reaches m_entry through a callback, takes time from m_clock and gets camera
// points from acquireFromModel. The simulator reads the same clock, so the robot moves while the
// run waits. Cases set up the entry and simulator, call the run, then check its return code, the
// call log, the tips and the entry. A case that has to step in during a run does so from a clock,
// acquisition or bulk-read hook.
class tst_NinePointRun : public QObject
{
    Q_OBJECT

    VisionCoorCfg m_entry;
    // Declared before m_run, so it is destroyed after it: the run holds functions that point into
    // this clock.
    VirtualClock m_clock;
    std::unique_ptr<CalibrationRun> m_run;
    // Guards m_tips, because the tip handler runs on whichever thread raises the tip.
    std::mutex m_tipMutex;
    QStringList m_tips;
    QStringList m_progress;
    // Number of points acquireFromModel has stored in this case. Hooks compare it with a target to
    // act just after a given point was taken.
    int m_acquired = 0;

    QStringList tips()
    {
        // Returns a copy made under the lock, so callers can search it while further tips arrive.
        std::lock_guard<std::mutex> lock(m_tipMutex);
        return m_tips;
    }

    // The camera's point at the robot's current position, as the camera model sees it.
    int acquireFromModel(int point)
    {
        // Reads the joints through the controller interface and not from the simulator's state, so
        // a failed read makes the acquisition fail with -1.
        tagJPos pos{};
        if (Technology::GetCurJPos(pos) != 0)
            return -1;
        double u = 0, v = 0;
        if (!sim::vision::pixelsAt(pos.Joint, u, v))
            return -1;
        // Writes straight into the entry the run works on. `point` is the 0-based index, while the
        // tips and progress texts count from 1.
        m_entry.ListVisionPoint[size_t(point)] = {u, v};
        // Counted only once the point is stored, so a failed acquisition leaves the count
        // unchanged.
        ++m_acquired;
        return 0;
    }

    void semiAutomaticCorners()
    {
        // Kind 1 takes three taught corners at indexes 0, 6 and 8, that is points 1, 7 and 9 of
        // the 3 x 3 grid; the controller works out the grid from them. Corner 1 has J3 at 20,
        // which the limit case below relies on.
        m_entry.VisionKind = 1;
        m_entry.ListRobotPoint[0] = joints(-10, -10, 20);
        m_entry.ListRobotPoint[6] = joints(-10, 10, 0);
        m_entry.ListRobotPoint[8] = joints(10, 10, 0);
    }

    // Counts move requests, including refused ones: in the "move refused" row the sixth call is
    // counted although the robot stays at point 5.
    int movesStarted() { return sim::callCount("Technology::Motion_MoveToPtInVC"); }

    // Nine usable points: distinct joints, camera points on a 3 x 3 grid.
    void usablePoints()
    {
        for (int k = 0; k < 9; ++k) {
            // Column is k % 3 and row is k / 3. For k = 5 that gives J1 10, J2 5 and the camera
            // point (200, 250).
            m_entry.ListRobotPoint[size_t(k)] = joints(k % 3 * 5.0, k / 3 * 5.0, 10);
            m_entry.ListVisionPoint[size_t(k)] = {100.0 + k % 3 * 50, 200.0 + k / 3 * 50};
        }
    }

private slots:
    void initTestCase()
    {
        // Started once for all cases. If this fails, Qt Test runs none of them.
        QVERIFY(simtest::start());
        // The connection lasts for the whole fixture, so init() has to empty the list.
        // DirectConnection calls the lambda at once in the emitting thread, so a tip is recorded
        // before the run goes on and no event loop is needed.
        QObject::connect(TarvixLog::GlobalTip::getInstance(), &TarvixLog::GlobalTip::popupTipSignal,
                         this, [this](TarvixLog::GlobalTip::TipType, std::string text) {
                             std::lock_guard<std::mutex> lock(m_tipMutex);
                             m_tips << QString::fromStdString(text);
                         }, Qt::DirectConnection);
    }

    void init()
    {
        simtest::resetConnected();
        // Cases release the enabling, slow the joints or set error statuses. Fresh vision values
        // and an enabled robot keep those changes out of the next case.
        sim::update([](sim::State &s) {
            s.enabled = true;
            s.vision = sim::VisionSimState{};
        });
        sim::vision::reset();
        // The simulated motion follows the same time as the run's waits. With two separate clocks
        // the robot would not get closer to its target while the run waits for it.
        sim::vision::setClock([this] { return m_clock.now; });
        sim::clearCalls();
        sim::conveyor::clearExchanges();
        m_clock.onSleep = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_tipMutex);
            m_tips.clear();
        }
        m_progress.clear();
        m_acquired = 0;
        m_entry.reset();
        // The callback returns a reference, so the run reads and writes m_entry itself and the
        // cases can check what it left there.
        m_run = std::make_unique<CalibrationRun>([this]() -> VisionCoorCfg & { return m_entry; });
        m_run->setClock(m_clock.clock());
        m_run->setAcquire([this](int p) { return acquireFromModel(p); });
        m_run->setProgress([this](const QString &t) { m_progress << t; });
        // Starts the case with the flag off. A call with false does not disturb the checks, which
        // count only calls with true.
        Technology::Motion_SetIsVisionCalibrating(false);
    }

    void cleanup()
    {
        // A case's pause hook holds that case's locals: it ends with the case, however it ends.
        m_clock.onSleep = nullptr;
        // The run goes before the simulator's clock is taken away, so no run is left that could
        // wait for a motion without time.
        m_run.reset();
        sim::vision::setClock({});
        std::string violations;
        for (const auto &v : sim::holdToRunViolations())
            violations += v + "; ";
        // Runs after every data row, so a hold-to-run violation fails a case even when its own
        // checks passed. The joined text shows all of them.
        QVERIFY2(violations.empty(), violations.c_str());
    }

    // --- a run to its end ------------------------------------------------------------------

    void runTakesNinePointsAndTheResultMatchesTheCamera_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<int>("axes");
        QTest::newRow("semi-automatic, six axes") << 1 << 6;
        QTest::newRow("fully automatic, six axes") << 2 << 6;
        QTest::newRow("semi-automatic, four axes") << 1 << 4;
    }

    void runTakesNinePointsAndTheResultMatchesTheCamera()
    {
        QFETCH(int, method);
        QFETCH(int, axes);
        // The axis count decides which result record is sent, so it is set before the run and
        // stays the same for the calculation.
        sim::update([axes](sim::State &s) { s.robotAxisCount = axes; });
        if (method == 1) {
            semiAutomaticCorners();
        } else {
            m_entry.VisionKind = 2;
            // The automatic method needs only the centre, index 4, and the spacing. The other
            // eight points come from the grid calculation.
            m_entry.ListRobotPoint[4] = joints(0, 0, 10);
            m_entry.CentrlDistance = 20.0;
        }

        // Returns only when the run is over: every wait advances the virtual clock at once, so
        // nine motions take almost no real time.
        QCOMPARE(m_run->runCalibTask(), 0);
        QCOMPARE(movesStarted(), 9);
        QCOMPARE(m_acquired, 9);
        QVERIFY(!sim::vision::moving());
        QVERIFY(!Technology::Motion_GetIsVisionCalibrating());
        // The flag is switched on once for the whole run, not once per point. The check above
        // shows that it is off again at the end.
        QCOMPARE(flagCalls(true), 1);
        QVERIFY(tips().contains("标定点数据获取完成"));
        // The first and last progress texts prove the numbering from 1 to 9 for indexes 0 to 8.
        QVERIFY(m_progress.contains("开始运动到标定点1"));
        QVERIFY(m_progress.contains("标定点9操作执行完成"));
        // The robot stands at point 9 and the grid is what the robot visited.
        double last[6];
        // Comparing the last target with index 8 also shows that a finished run wrote the computed
        // grid back into the entry.
        sim::vision::lastTarget(last);
        for (int j = 0; j < 6; ++j)
            QCOMPARE(last[j], m_entry.ListRobotPoint[8][size_t(j)]);
        if (method == 2) {
            // Neighbours of the centre lie the spacing apart.
            double c[14] = {}, r[14] = {};
            // The copy fills the front of the 14-element arrays with the point's joints and leaves
            // the rest at 0.
            std::copy(m_entry.ListRobotPoint[4].begin(), m_entry.ListRobotPoint[4].end(), c);
            std::copy(m_entry.ListRobotPoint[5].begin(), m_entry.ListRobotPoint[5].end(), r);
            double cx, cy, rx, ry;
            sim::vision::robotXY(c, cx, cy);
            sim::vision::robotXY(r, rx, ry);
            // The spacing is a distance in the robot's XY plane, not a joint difference, so both
            // points are converted first. Index 5 is the next point in the centre's row and must
            // lie 20 away.
            QVERIFY(std::abs(std::hypot(rx - cx, ry - cy) - 20.0) < 1e-3);
        }

        std::array<double, 9> matrix{};
        std::array<double, 8> values{};
        QCOMPARE(m_run->calcCalibResult(matrix, values), 0);
        // The simulator makes the pixels from this camera model, so a correct calculation has to
        // return its first six coefficients. The last matrix element is fixed at 1.
        const auto model = sim::state().vision.camera;
        for (int i = 0; i < 6; ++i)
            QVERIFY2(std::abs(matrix[size_t(i)] - model[size_t(i)]) < 1e-6,
                     qPrintable(QString("matrix %1: %2").arg(i).arg(matrix[size_t(i)])));
        QCOMPARE(matrix[8], 1.0);
        for (int i = 0; i < 4; ++i)
            QVERIFY(std::abs(values[size_t(i)]) < 1e-6);   // the model is exactly affine
        QVERIFY(std::abs(values[4] - 0.05) < 1e-9);
        QVERIFY(std::abs(values[5] - 0.05) < 1e-9);
        // Four axes use record 2321 and six axes 2322, and the calculation must send its request
        // exactly once.
        QCOMPARE(sim::conveyor::exchanges(axes == 4 ? 2321 : 2322).size(), size_t(1));
        // `values` has eight entries but CaliError has at least nine. The marker 42 shows that
        // storing a result leaves the ninth as it was.
        m_entry.CaliError[8] = 42.0;
        m_run->setCalibResultRecord(matrix, values);
        QCOMPARE(m_entry.CaliMatrix, matrix);
        QCOMPARE(m_entry.CaliError[4], values[4]);
        QCOMPARE(m_entry.CaliError[8], 42.0);   // the ninth value is only carried
    }

    // The whole way: the calibration functions' run, its points taken by the camera link
    // through the controller's records from a camera that sees the robot's flange: a reply
    // scripted by the test at each stop, or the simulated camera's own view of the robot (as
    // in the running program).
    void runThroughTheCameraLinkComputesTheCameraModel_data()
    {
        QTest::addColumn<bool>("cameraSeesRobot");
        QTest::newRow("replies scripted at each point") << false;
        QTest::newRow("the camera sees the robot") << true;
    }

    void runThroughTheCameraLinkComputesTheCameraModel()
    {
        QFETCH(bool, cameraSeesRobot);
        // This case uses the function object's own entry and run; m_entry, m_run and m_acquired
        // take no part. `e` refers into `func` and is valid as long as it lives.
        CVisionCalibrationFunc func;
        VisionCoorCfg &e = func.current();
        e.VisionKind = 1;
        e.ListRobotPoint[0] = joints(-10, -10, 20);
        e.ListRobotPoint[6] = joints(-10, 10, 0);
        e.ListRobotPoint[8] = joints(10, 10, 0);
        e.Camera.TcpHead = "P";
        e.Camera.TcpSeparator = ",";
        e.Camera.TcpTerminator = ";";
        e.Camera.TcpTrigger = "T1";
        sim::vision::setCameraReachable(true);
        // Pixels stay positive over the grid (the camera's reply carries no signs).
        sim::update([](sim::State &st) { st.vision.camera[5] = 300.0; });
        // The order matters: the camera is made reachable first, then the reply format goes to the
        // controller, and only then is the connection requested.
        QCOMPARE(func.writeCameraParams(), 0);   // the reply's format, as the camera page sends it
        QCOMPARE(func.requestCameraConnect(), 0);
        sim::vision::setCameraSeesRobot(cameraSeesRobot);
        // The camera's next answer is what it sees where the robot stands.
        if (!cameraSeesRobot)
            m_clock.onSleep = [] {
            // Sets the reply only while the robot stands still. The wait in which a motion ends
            // already puts the new point in place, so the acquisition does not read the previous
            // one. Pixels 250.5 and 310 become "P,250.500000,310.000000;", matching the head,
            // separator and terminator set above.
            tagJPos pos{};
            double u = 0, v = 0;
            if (!sim::vision::moving() && Technology::GetCurJPos(pos) == 0 && sim::vision::pixelsAt(pos.Joint, u, v))
                sim::vision::setCameraReply(QString("P,%1,%2;").arg(u, 0, 'f', 6).arg(v, 0, 'f', 6).toStdString());
        };
        // The function object has its own run, so it needs the test's clock as well. Otherwise
        // m_clock would stand still during the waits and the simulated robot would not arrive.
        func.run().setClock(m_clock.clock());

        const int ran = func.runCalibTask();
        // On failure the message shows the tips and the return code, which tell at which step the
        // run gave up.
        QVERIFY2(ran == 0, qPrintable(tips().join("|") + " " + QString::number(ran)));
        QCOMPARE(movesStarted(), 9);
        std::array<double, 9> matrix{};
        std::array<double, 8> values{};
        QCOMPARE(func.calcCalibResult(matrix, values), 0);
        // Copies the result into the entry, so the comparison below reads e.CaliMatrix and covers
        // the storing as well.
        func.setCalibResultRecord(matrix, values);
        const auto model = sim::state().vision.camera;
        for (int i = 0; i < 6; ++i)
            QVERIFY2(std::abs(e.CaliMatrix[size_t(i)] - model[size_t(i)]) < 1e-6,
                     qPrintable(QString("matrix %1: %2").arg(i).arg(e.CaliMatrix[size_t(i)])));
        QVERIFY(e.CaliError[2] < 1e-3);   // the replies carry six decimals
        QVERIFY(!Technology::Motion_GetIsVisionCalibrating());
    }

    // --- runs that end early ---------------------------------------------------------------

    void runEndsEarlyWithTheRobotAtRest_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<int>("result");
        // `moves` serves twice: it is the point at which the case steps in and the number of move
        // requests expected at the end.
        QTest::addColumn<int>("moves");
        QTest::addColumn<QString>("tip");
        // A stop by the operator is not an error, so the three stop rows expect 0. An empty tip,
        // as in the next row, means that no tip is checked.
        QTest::newRow("stopped during the motion") << "stop in motion" << 0 << 3 << "视觉标定已终止";
        QTest::newRow("stopped during the acquisition") << "stop in acquisition" << 0 << 4 << "";
        QTest::newRow("stopped between two points") << "stop after point" << 0 << 2 << "视觉标定已终止";
        // The cast is needed because the column holds int and the data stream wants exactly that
        // type.
        QTest::newRow("blocked during the motion") << "blocked" << int(CalibrationRun::Blocked) << 3 << "";
        QTest::newRow("motion not arrived in 60 s") << "slow" << int(CalibrationRun::MoveTimedOut) << 1
                                                    << "机器人运动到标定点位超时(60s)，已退出标定";
        QTest::newRow("enabling released: the robot halts") << "enable" << int(CalibrationRun::MoveTimedOut) << 2
                                                             << "机器人运动到标定点位超时(60s)，已退出标定";
        QTest::newRow("camera point failed") << "camera" << int(CalibrationRun::CameraFailed) << 5 << "";
        QTest::newRow("move refused") << "refused" << int(CalibrationRun::MoveRefused) << 6 << "";
        // The program ending closes the link: the run ends at its next step.
        QTest::newRow("link lost after a point") << "link" << int(CalibrationRun::Offline) << 3
                                                 << "与控制器的连接已断开，视觉标定已终止";
    }

    void runEndsEarlyWithTheRobotAtRest()
    {
        QFETCH(QString, road);
        QFETCH(int, result);
        QFETCH(int, moves);
        QFETCH(QString, tip);
        semiAutomaticCorners();
        const int64_t started = m_clock.now;

        // Acts once the run is at point `moves` (its move started) and the robot moving.
        auto atPoint = [this, moves](bool wantMoving) {
            // The move count and the moving state together name one moment: (3, true) means on the
            // way to the third point.
            return movesStarted() == moves && sim::vision::moving() == wantMoving;
        };
        // The hooks run on every wait and their condition can hold for many waits in a row. This
        // makes the action happen once.
        bool done = false;
        if (road == "stop in motion") {
            m_clock.onSleep = [&, atPoint] {
                if (!done && atPoint(true)) {
                    done = true;
                    // A static call that needs no run object; it has to end the run that is in
                    // progress.
                    CalibrationRun::stopCalib();
                }
            };
        } else if (road == "stop after point") {
            m_clock.onSleep = [&] {
                // Fires in a wait after the second point is stored and before the third move is
                // requested, so two moves are expected.
                if (!done && m_acquired == moves) {
                    done = true;
                    CalibrationRun::stopCalib();
                }
            };
        } else if (road == "stop in acquisition") {
            // With moves = 4 the indexes 0 to 2 are served normally and index 3 enters the waiting
            // loop. The stop comes after 500 ms there, the cleared flag ends the loop, and the run
            // returns 0 as for other stops.
            m_run->setAcquire([&, moves](int p) {
                if (p + 1 < moves)
                    return acquireFromModel(p);
                // An acquisition that waits for the camera until the flag is cleared.
                for (int waited = 0; waited < CalibrationRun::MoveLimitMs; waited += 100) {
                    if (waited == 500)
                        CalibrationRun::stopCalib();
                    if (!Technology::Motion_GetIsVisionCalibrating())
                        return CalibrationRun::AcquisitionStopped;
                    // Moves the time directly, so no clock hook runs here. If the flag stayed set,
                    // the loop would end at the limit with -3 and the row would fail.
                    m_clock.now += 100;
                }
                return -3;
            });
        } else if (road == "blocked") {
            m_clock.onSleep = [&, atPoint] {
                if (!done && atPoint(true)) {
                    done = true;
                    // Overrides one simulator check while the robot is under way to the third
                    // point. The end of this case removes the override again.
                    sim::update([](sim::State &s) { s.conveyor.checks[0xA400] = false; });
                }
            };
        } else if (road == "slow") {
            // At this speed the first motion outlasts the limit, so the run ends with a single
            // move requested.
            sim::update([](sim::State &s) { s.vision.jointSpeed = 0.01; });
        } else if (road == "enable") {
            m_clock.onSleep = [&, atPoint] {
                if (!done && atPoint(true)) {
                    done = true;
                    // The robot halts short of the target and reports no arrival. The run notices
                    // this only through the time limit, hence MoveTimedOut and not a separate
                    // code.
                    sim::update([](sim::State &s) { s.enabled = false; });
                }
            };
        } else if (road == "camera") {
            // With moves = 5 the acquisition fails at index 4. The run reports CameraFailed, not
            // the -6 it received.
            m_run->setAcquire([&, moves](int p) { return p + 1 < moves ? acquireFromModel(p) : -6; });
        } else if (road == "link") {
            m_clock.onSleep = [&] {
                if (!done && m_acquired == moves) {
                    done = true;
                    // Drops the link once three points are stored. The check further down shows
                    // that the run notices it without waiting out a full time limit.
                    sim::link::drop();
                }
            };
        } else if (road == "refused") {
            sim::script("Technology::Motion_MoveToPtInVC").clear();
            m_clock.onSleep = [&] {
                // The refusal is set up after the fifth point is stored, so the sixth request is
                // the first one to fail.
                if (!done && m_acquired == moves - 1) {
                    done = true;
                    sim::script("Technology::Motion_MoveToPtInVC").returns(false);
                }
            };
        }

        // Camera points of an earlier pass: a run that ends early keeps them with their
        // robot points, not beside half a grid.
        for (int k = 0; k < kCalibPointCount; ++k)
            m_entry.ListVisionPoint[size_t(k)] = {500.0 + k, 600.0 + k};
        const auto robotBefore = m_entry.ListRobotPoint;
        const auto cameraBefore = m_entry.ListVisionPoint;
        const int64_t before = m_clock.now;
        QCOMPARE(m_run->runCalibTask(), result);
        // During the run the robot follows the computed grid, yet an early end must leave the
        // taught corners in the entry, or the next grid would start from other points.
        QCOMPARE(m_entry.ListRobotPoint, robotBefore);
        // acquireFromModel writes into the entry during the run, so equality here means the
        // earlier camera points were put back.
        QCOMPARE(m_entry.ListVisionPoint, cameraBefore);
        // The calls below go to the controller again, so the link has to be back first.
        sim::link::restore();
        sim::script("Technology::Motion_MoveToPtInVC").clear();
        QCOMPARE(movesStarted(), moves);
        if (road == "link")
            QVERIFY(m_clock.now - before < CalibrationRun::MoveLimitMs);   // no phase ran to its limit
        QVERIFY(!sim::vision::moving());
        if (road != "link")   // (a flag on the far side of a lost link cannot be cleared)
            QVERIFY(!Technology::Motion_GetIsVisionCalibrating());
        // In the link row the flag may still be set on the controller. It is cleared here for
        // every row.
        Technology::Motion_SetIsVisionCalibrating(false);
        if (!tip.isEmpty())
            QVERIFY2(tips().contains(tip), qPrintable(tips().join('|')));
        if (road == "slow" || road == "enable") {
            // Gave up after the limit, not before.
            QVERIFY(m_clock.now - started >= CalibrationRun::MoveLimitMs);
            // The enable row completes one point before its second motion runs into the limit, so
            // some time beyond one limit is allowed, but less than three.
            QVERIFY(m_clock.now - started < 3 * CalibrationRun::MoveLimitMs);
        }
        sim::update([](sim::State &s) { s.conveyor.checks.erase(0xA400); });
    }

    // A stop pressed while the controller computes the grid (the page shows its stop button
    // from the start) is kept: the run ends before any move, with the flag cleared.
    void stopDuringTheGridRequestStartsNoMove_data()
    {
        QTest::addColumn<bool>("beforeTheRun");
        QTest::newRow("during the grid request") << false;
        QTest::newRow("before the worker started") << true;
    }

    void stopDuringTheGridRequestStartsNoMove()
    {
        QFETCH(bool, beforeTheRun);
        semiAutomaticCorners();
        // Arms the run. A stop requested after this has to survive until runCalibTask, which must
        // not discard it on entry.
        m_run->newRun();
        if (beforeTheRun)
            m_run->requestStop();
        // The hook is stored in the run itself, so a plain pointer stays valid as long as the hook
        // does. A unique_ptr could not be copied into it.
        CalibrationRun *run = m_run.get();
        m_run->setBulkRead([run](tagExtraDataIo &r) {
            if (r.CmdId == 2320)
                run->requestStop();   // the operator presses 终止 meanwhile
            // The stop is requested first and the grid is then read as usual. The run therefore
            // gets a valid grid and still has to end before the first move.
            return Technology::Communication_Read_ExtraDataIo(&r, -1);
        });
        const auto robotBefore = m_entry.ListRobotPoint;
        QCOMPARE(m_run->runCalibTask(), 0);
        QCOMPARE(movesStarted(), 0);
        // The grid the controller answered with never replaced the taught corners.
        QCOMPARE(m_entry.ListRobotPoint, robotBefore);
        QVERIFY(!sim::vision::moving());
        QVERIFY(!Technology::Motion_GetIsVisionCalibrating());
        QVERIFY2(tips().contains("视觉标定已终止"), qPrintable(tips().join('|')));
        // The next run, armed again, runs.
        m_run->newRun();
        // Replaces the stopping hook, which would otherwise stop the second run at its grid
        // request too. That run starts from the unchanged corners and makes all nine moves.
        m_run->setBulkRead([](tagExtraDataIo &r) { return Technology::Communication_Read_ExtraDataIo(&r, -1); });
        QCOMPARE(m_run->runCalibTask(), 0);
        QCOMPARE(movesStarted(), 9);
    }

    // --- runs refused before the robot moves -----------------------------------------------

    void runRefusedBeforeAnyMove_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("result");
        // Each text listed has to appear among the tips. An empty list means no tip at all, except
        // in the "state" row, where tips are not checked.
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("manual method") << "manual" << -3 << QStringList{};
        QTest::newRow("spacing below 1e-6") << "spacing" << -3 << QStringList{"请设置合理的标定点位间距"};
        QTest::newRow("negative spacing") << "negative" << -3 << QStringList{"请设置合理的标定点位间距"};
        // Two tips are expected: one names the axis and the other gives the number of the point,
        // counted from 1.
        QTest::newRow("grid point beyond J3's limit") << "limit" << -3
            << QStringList{"九点阵列中, 超限轴J3", "托盘点超出机器人限位：1"};
        QTest::newRow("grid refused by the controller") << "grid" << -3 << QStringList{"九点标定点位计算失败"};
        QTest::newRow("controller offline") << "offline" << -1 << QStringList{};
        QTest::newRow("J6 independent axis in use") << "j6" << -2 << QStringList{"J6轴为激活的独立轴，不可进行标定"};
        QTest::newRow("unit data unreadable") << "unitdata" << -2
            << QStringList{"检查J6轴是否被作为激活的独立轴时，获取机械单元配置数据失败"};
        QTest::newRow("state forbids the run") << "state" << -2 << QStringList{};
    }

    void runRefusedBeforeAnyMove()
    {
        QFETCH(QString, setup);
        QFETCH(int, result);
        QFETCH(QStringList, texts);
        semiAutomaticCorners();
        if (setup == "manual") {
            m_entry.VisionKind = 0;
        } else if (setup == "spacing" || setup == "negative") {
            m_entry.VisionKind = 2;
            // 5e-7 lies just below the smallest accepted spacing of 1e-6. The negative value must
            // be refused as well and not used as a distance.
            m_entry.CentrlDistance = setup == "spacing" ? 0.0000005 : -5.0;
        } else if (setup == "limit") {
            sim::update([](sim::State &s) { s.jointMax[2] = 15; });   // corner 1 has J3 20
        } else if (setup == "grid") {
            // A grid status other than 0 means the controller gave no usable grid, even though the
            // exchange itself worked.
            sim::update([](sim::State &s) { s.vision.gridStatus = 4; });
        } else if (setup == "offline") {
            sim::link::drop();
        } else if (setup == "j6" || setup == "unitdata") {
            // Camera style 6 brings the J6 check into play, and index 5 is the sixth axis. In the
            // "unitdata" row the read fails with -3, and the run is refused because the check
            // cannot be made.
            m_entry.CameraStyle = 6;
            sim::update([](sim::State &s) { s.indAxisActive[5] = 1; });
            if (setup == "unitdata")
                sim::script("Technology::MechUnit_ReadConfigAndCalibData").returns(-3);
        } else if (setup == "state") {
            sim::update([](sim::State &s) { s.conveyor.checks[0x84A400] = false; });
        }
        const auto before = m_entry.ListRobotPoint;

        QCOMPARE(m_run->runCalibTask(), result);
        sim::script("Technology::MechUnit_ReadConfigAndCalibData").clear();
        sim::update([](sim::State &s) { s.conveyor.checks.clear(); });
        QCOMPARE(movesStarted(), 0);
        // A refused run must not switch the flag on even for a moment; checking only its final
        // state would miss that.
        QCOMPARE(flagCalls(true), 0);
        QCOMPARE(m_entry.ListRobotPoint, before);
        for (const QString &t : texts)
            QVERIFY2(tips().contains(t), qPrintable(tips().join('|')));
        if (texts.isEmpty() && setup != "state")
            QVERIFY2(tips().isEmpty(), qPrintable(tips().join('|')));
    }

    void j6CheckPassesWhenTheUnitTakesNoIndependentAxes()
    {
        // The active axis is set for all three checks. It is ignored when the unit takes no
        // independent axes, and it blocks otherwise. A read result of 1 passes although the axis
        // is active, whereas the -3 used above refuses the run.
        m_entry.CameraStyle = 6;
        sim::update([](sim::State &s) {
            s.indAxisActive[5] = 1;
            s.vision.noIndependentAxes = 1;
        });
        QVERIFY(m_run->checkJ6IndependentAxis());
        sim::update([](sim::State &s) { s.vision.noIndependentAxes = 0; });
        QVERIFY(!m_run->checkJ6IndependentAxis());
        sim::script("Technology::MechUnit_ReadConfigAndCalibData").returns(1);
        QVERIFY(m_run->checkJ6IndependentAxis());
        sim::script("Technology::MechUnit_ReadConfigAndCalibData").clear();
    }

    // --- the result ------------------------------------------------------------------------

    void resultRefused_data()
    {
        QTest::addColumn<int>("axes");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("exchanged");   // the request reached the controller
        QTest::newRow("five axes") << 5 << 0 << "" << -1 << "" << false;
        QTest::newRow("controller status not 0") << 6 << 3 << "" << -1 << "标定结果计算失败" << true;
        QTest::newRow("four axes, status not 0") << 4 << 7 << "" << -1 << "标定结果计算失败" << true;
        // Points that cannot give a result are refused before the controller is asked.
        QTest::newRow("nine untaught points") << 6 << 0 << "untaught" << -1 << "机器人标定点1与标定点2相同，请重新示教"
                                              << false;
        // Index 7 gets the joints of index 3, so the text names points 4 and 8. The row above,
        // where all points are equal, reports the first pair, 1 and 2.
        QTest::newRow("robot point taught twice") << 4 << 0 << "robot twice" << -1
                                                  << "机器人标定点4与标定点8相同，请重新示教" << false;
        QTest::newRow("camera point taken twice") << 6 << 0 << "camera twice" << -1
                                                  << "相机标定点2与标定点9相同，请重新获取相机坐标" << false;
        // These points are all different, so the check for duplicates passes them; a separate
        // check has to find that they lie on one line.
        QTest::newRow("camera points on one line") << 6 << 0 << "collinear" << -1
                                                   << "九个相机标定点在一条直线上，无法计算标定结果" << false;
        // A six-axis result belongs to its work object: one that cannot be read is an error.
        QTest::newRow("work object not readable") << 6 << 0 << "wobj refused" << int(sim::Refused)
                                                  << "读取工件坐标系Wobj2失败" << false;
        // This row and the next stand just outside both ends of the range 0 to 15. The case after
        // this one shows that 15 itself is accepted.
        QTest::newRow("work object 16") << 6 << 0 << "wobj 16" << -1 << "关联的工件坐标系号16超出范围(0~15)" << false;
        QTest::newRow("work object -1") << 6 << 0 << "wobj -1" << -1 << "关联的工件坐标系号-1超出范围(0~15)" << false;
    }

    void resultRefused()
    {
        QFETCH(int, axes);
        QFETCH(int, status);
        QFETCH(QString, setup);
        QFETCH(int, result);
        QFETCH(QString, text);
        QFETCH(bool, exchanged);
        sim::update([axes, status](sim::State &s) {
            s.robotAxisCount = axes;
            s.vision.resultStatus = status;
        });
        // Without this the entry stays as reset() left it, with nine equal robot points.
        if (setup != "untaught")
            usablePoints();
        // The indexes are one below the numbers in the tips. The collinear points follow y = 2x -
        // 150: k = 3 gives (130, 110).
        if (setup == "robot twice")
            m_entry.ListRobotPoint[7] = m_entry.ListRobotPoint[3];
        else if (setup == "camera twice")
            m_entry.ListVisionPoint[8] = m_entry.ListVisionPoint[1];
        else if (setup == "collinear")
            for (int k = 0; k < 9; ++k)
                m_entry.ListVisionPoint[size_t(k)] = {100.0 + 10 * k, 50.0 + 20 * k};
        else if (setup == "wobj refused") {
            m_entry.WobjNo = 2;
            // Makes the next read of the work object fail. The calculation has to pass that error
            // code on and not continue with old frame data.
            sim::script("Technology::Wobj_GetParam").failNext(1);
        } else if (setup == "wobj 16")
            m_entry.WobjNo = 16;
        else if (setup == "wobj -1")
            m_entry.WobjNo = -1;
        const auto errorsBefore = m_entry.CaliError;
        std::array<double, 9> matrix{};
        std::array<double, 8> values{};
        QCOMPARE(m_run->calcCalibResult(matrix, values), result);
        sim::script("Technology::Wobj_GetParam").clear();
        // A refused calculation leaves the caller's matrix at zero and the stored errors
        // unchanged.
        QCOMPARE(matrix, (std::array<double, 9>{}));
        QCOMPARE(m_entry.CaliError, errorsBefore);
        if (!text.isEmpty())
            QVERIFY2(tips().join('|').contains(text), qPrintable(tips().join('|')));
        else
            QVERIFY2(tips().isEmpty(), qPrintable(tips().join('|')));
        QVERIFY(!tips().contains("标定结果计算完成"));
        // Both record numbers are added up, so a request sent under the wrong one would be noticed
        // too.
        QCOMPARE(sim::conveyor::exchanges(2321).size() + sim::conveyor::exchanges(2322).size(),
                 size_t(exchanged ? 1 : 0));
    }

    void resultOfUsablePointsInWorkObject15()
    {
        usablePoints();
        // The highest allowed number. Together with the rows for 16 and -1 it fixes the upper end
        // of the range.
        m_entry.WobjNo = 15;
        std::array<double, 9> matrix{};
        std::array<double, 8> values{};
        QCOMPARE(m_run->calcCalibResult(matrix, values), 0);
        QVERIFY(tips().contains("标定结果计算完成"));
    }

    // --- the records as they go to the controller -------------------------------------------

    void recordBytes_data()
    {
        QTest::addColumn<int>("record");     // 2320, 2321, 2322
        QTest::addColumn<int>("offset");     // payload byte
        QTest::addColumn<double>("value");
        // Robot point k has J1 = 100 + 10k, J6 = 105 + 10k; base point k J1 = 500 + 10k;
        // camera point k X = 900 + k, Y = 950 + k.
        QTest::newRow("2320 first corner J1") << 2320 << 2 << 110.0;
        // A point takes six doubles, 48 bytes. The corners of record 2320 start at byte 2, so the
        // second is at 50 and the third at 98.
        QTest::newRow("2320 second corner (point 7) J1") << 2320 << 50 << 170.0;
        QTest::newRow("2320 third corner (point 9) J6") << 2320 << 98 + 40 << 195.0;
        // The spacing follows the three corners: 2 + 3 * 48 = 146. It takes 8 bytes, so the record
        // ends at 154.
        QTest::newRow("2320 spacing 0 for corners") << 2320 << 146 << 0.0;
        QTest::newRow("2321 robot point 1 J1") << 2321 << 3 << 110.0;
        // Nine robot points fill bytes 3 to 434. The ninth starts at 3 + 8 * 48 = 387, and its J6
        // lies 40 bytes further on.
        QTest::newRow("2321 robot point 9 J6") << 2321 << 3 + 8 * 48 + 40 << 195.0;
        QTest::newRow("2321 base point 2 J1") << 2321 << 435 + 48 << 520.0;
        QTest::newRow("2321 camera point 1 X") << 2321 << 531 << 901.0;
        // Record 2321 has two base points from 435, so the camera points start at 531. With 16
        // bytes each they end at 675.
        QTest::newRow("2321 camera point 9 Y") << 2321 << 531 + 8 * 16 + 8 << 959.0;
        QTest::newRow("2322 base point 3 J1") << 2322 << 435 + 96 << 530.0;
        // Record 2322 has a third base point, which moves the camera points 48 bytes on to 579 and
        // the work object to 723.
        QTest::newRow("2322 camera point 1 X") << 2322 << 579 << 901.0;
        QTest::newRow("2322 camera point 9 Y") << 2322 << 579 + 8 * 16 + 8 << 959.0;
        QTest::newRow("2322 work object user frame x") << 2322 << 723 + 20 << 12.5;
    }

    void recordBytes()
    {
        QFETCH(int, record);
        QFETCH(int, offset);
        QFETCH(double, value);
        VisionCoorCfg e;
        e.CameraStyle = 4;
        e.BasePointKind = 1;
        for (int k = 0; k < 9; ++k) {
            e.ListRobotPoint[size_t(k)] = joints(100 + 10 * (k + 1), 1, 2, 3, 4, 105 + 10 * (k + 1));
            e.ListVisionPoint[size_t(k)] = {900.0 + k + 1, 950.0 + k + 1};
        }
        for (int k = 0; k < 3; ++k)
            e.ListBasePoint[size_t(k)] = joints(500 + 10 * (k + 1), 0, 0);
        e.WobjParameter.UFrame[0] = 12.5;

        // Both functions are static and only build the record, so its bytes can be checked without
        // a controller or a run.
        const tagExtraDataIo r = record == 2320
            ? CalibrationRun::gridRequest(1, {e.ListRobotPoint[0], e.ListRobotPoint[6], e.ListRobotPoint[8]}, 0.0)
            : CalibrationRun::resultRequest(e, record == 2322);
        QCOMPARE(int(r.CmdId), record);
        QCOMPARE(r.Head1, 1u);
        QCOMPARE(r.Head2, 1u);
        QCOMPARE(r.Length, 864u);
        QCOMPARE(int(r.Payload[0]), 1);
        if (record == 2320) {
            QCOMPARE(int(r.Payload[1]), 1);
        } else {
            QCOMPARE(int(r.Payload[1]), 4);   // CameraStyle as stored
            QCOMPARE(int(r.Payload[2]), 1);   // BasePointKind
        }
        double got = 0;
        // Offsets such as 3 or 435 are not aligned for a double, so the value is copied out and
        // not read through a pointer.
        std::memcpy(&got, r.Payload + offset, sizeof got);
        QCOMPARE(got, value);
        // Nothing beyond the record's last field.
        const int end = record == 2320 ? 154 : record == 2321 ? 675 : 839;
        // Bytes past the last field must be zero, so that neither stack contents nor fields of the
        // other record go out with it.
        for (int i = end; i < 864; ++i)
            QCOMPARE(int(r.Payload[i]), 0);
        if (record == 2321)   // four axes send two base points only
            for (int i = 435 + 96; i < 531; ++i)
                QCOMPARE(int(r.Payload[i]), 0);
    }

    void gridReplyWithABadStatusIsRefused()
    {
        // Stands in for the controller and returns 0, so the exchange succeeds and only the status
        // inside the payload is bad. The status fills bytes 1 to 4 and the nine points bytes 5 to
        // 436.
        m_run->setBulkRead([](tagExtraDataIo &r) {
            const uint32_t status = 9;
            std::memcpy(r.Payload + 1, &status, 4);
            // Non-zero bytes in place of the grid: if any were copied despite the status, the
            // comparison with an all-zero grid would fail.
            for (int i = 5; i < 437; ++i)
                r.Payload[i] = 0x40;
            return 0;
        });
        std::array<JointPoint, 9> grid{};
        QVERIFY(!m_run->requestNinePoints(1, {}, 0.0, grid));
        QCOMPARE(grid, (std::array<JointPoint, 9>{}));
    }

    // --- point moves and taking points -----------------------------------------------------

    void pointMoves()
    {
        // Valid indexes are 0 to 8. Values outside are refused before any request reaches the
        // controller.
        QCOMPARE(m_run->moveToCalibPoint(9), -1);
        QCOMPARE(m_run->moveToCalibPoint(-1), -1);
        QCOMPARE(movesStarted(), 0);
        m_entry.ListRobotPoint[2] = joints(5, 0, 10);
        QCOMPARE(m_run->moveToCalibPoint(2), 0);
        // Unlike the full run, this call returns as soon as the move has started, so the robot is
        // still under way here.
        QVERIFY(sim::vision::moving());
        // Nothing waits on the clock here, so the time is moved by hand far enough for the motion
        // to finish.
        m_clock.now += 60000;
        QVERIFY(Technology::Motion_IsMovingFinished());
        const sim::State s = sim::state();
        QCOMPARE(s.joints[0], 5.0);
        QCOMPARE(s.joints[2], 10.0);
        sim::update([](sim::State &st) { st.enabled = false; });
        // With the enabling released the answer is -2, distinct from the -1 for a bad index.
        QCOMPARE(m_run->moveToCalibPoint(2), -2);
    }

    void takeCurrentRobotPoint()
    {
        sim::update([](sim::State &s) { s.joints[0] = 12.25; });
        // Index 9 is refused before index 3 is taken, and the last check expects the same -1 when
        // the link is down.
        QCOMPARE(m_run->takeCurrentRobotPoint(9), -1);
        QCOMPARE(m_run->takeCurrentRobotPoint(3), 0);
        QCOMPARE(m_entry.ListRobotPoint[3][0], 12.25);
        QVERIFY(tips().contains("取当前点为标定点成功"));
        sim::link::drop();
        QCOMPARE(m_run->takeCurrentRobotPoint(3), -1);
    }
};

// The run and its tips need no window, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(tst_NinePointRun)
#include "tst_NinePointRun.moc"
