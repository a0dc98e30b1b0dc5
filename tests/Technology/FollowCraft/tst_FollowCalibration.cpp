// The calibration pages' reads and calculations against the simulated controller: positions
// and encoder counts (a failed read gives no value and says why), the vision accuracy, the
// sensor's detect position, the camera calibration and the teach-point offsets on line and
// disc belts.  Expected values are computed here independently of the code under test.

#include <CFollowFunc.h>
#include <CalibrationSession.h>
#include <TeachPointOffset.h>

#include <SimTestSupport.h>
#include <Simulator/Conveyor/Conveyor.h>
#include <Simulator/Sim.h>
#include <Techora/Technology.h>
#include <TarvixLog/Knobs.h>
#include <TarvixLog/PrintInfo.h>

#include <QtTest>

#include <cmath>
#include <cstring>

using namespace FollowCraft;
using TarvixLog::PrintInfo;

namespace {

// Runs the calibration logic of CFollowFunc, CalibrationSession and TeachPointOffset against the
// simulated controller and compares the texts they return with values worked out here. A test sets
// the simulator's pose, belt count or a scripted failure and the parameters in the store, calls
// the session or the offset object, and then checks the answer, the messages said and the
// exchanges the controller received. Vision and robot points, the teach count and the offset flag
// pass between the calls through the shared TeachPointState. init builds the three objects anew
// for each test row, so their contents do not carry over.
QString f3(double v) { return QString::number(v, 'f', 3); }

struct Pose {
    double x = 0, y = 0, z = 0, a = 0;
};

// The pose as the controller answers it, read here without the code under test.
Pose controllerPose()
{
    tagRobPos pos{};
    int status = 0;
    Technology::GetCurPos(Technology::Tool_GetCurrentId(), 0, status, pos, false);
    return {pos.Pos[0], pos.Pos[1], pos.Pos[2], pos.Pos[3]};
}

void standBelt(int belt, int64_t count)
{
    // With the speed at zero the count stays where it is put, so a test can compare it exactly and
    // compute a travel from two calls.
    sim::update([=](sim::State& s) {
        auto& b = s.conveyor.belts[size_t(belt)];
        b.encoderBase = count;
        b.speed = 0;
    });
}

// (x, y) turned by `degrees` about the origin.
PointXY turned(PointXY p, double degrees)
{
    // Positive degrees turn from X towards Y: (1, 0) by 90 gives (0, 1). A travel carried back is
    // therefore passed with its sign reversed.
    const double r = degrees * M_PI / 180.0;
    return {p.X * std::cos(r) - p.Y * std::sin(r), p.X * std::sin(r) + p.Y * std::cos(r)};
}

double blockDouble(const std::vector<uint8_t>& record, int at)
{
    double v = 0;
    // The offset counts from the start of the block, so 72 is record byte 89. Such an odd address
    // rules out reading through a double pointer, hence memcpy.
    std::memcpy(&v, record.data() + 17 + at, sizeof v);   // bulk payload at 16, block after 1
    return v;
}

int32_t blockInt(const std::vector<uint8_t>& record, int at)
{
    int32_t v = 0;
    std::memcpy(&v, record.data() + 17 + at, sizeof v);
    return v;
}

} // namespace

// m_store, m_teach, m_offset and m_session form one chain: the offset object is built on the store
// and the teach state, the session on those three. Tests change m_store and m_teach directly and
// expect the other two to see it, so the teach state is reset in place and not replaced.
class TestFollowCalibration : public QObject
{
    Q_OBJECT

    QStringList m_messages;
    std::unique_ptr<CFollowFunc> m_store;
    TeachPointState m_teach;
    std::unique_ptr<TeachPointOffset> m_offset;
    std::unique_ptr<CalibrationSession> m_session;
    // The two callbacks of TeachPointOffset append here, one entry per call, so a test can check
    // how often a signal was given, with what, or that none was given.
    QList<bool> m_offsetChanged;
    QList<QPair<QString, QString>> m_offsetValues;

    bool said(const QString& text) const
    {
        for (const QString& m : m_messages)
            if (m.contains(text))
                return true;
        return false;
    }

    bool waitSaid(const QString& text)
    {
        QElapsedTimer t;
        t.start();
        // Messages can arrive through the event loop, so it is run in slices of up to 20 ms until
        // the text appears or 10 s have passed. Use this and not said alone to check the message
        // of a refused operation.
        while (!said(text) && t.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return said(text);
    }

    // Runs an operation of the session by name, every answer as texts.
    QStringList run(const QString& op)
    {
        if (op == "getConveyorPos") {
            QStringList out;
            for (const QVariant& v : m_session->conveyorPosition())
                out << v.toString();
            return out;
        }
        if (op == "getPosPhoto")
            return m_session->photoPosition();
        if (op == "getPosTeach")
            return m_session->teachPosition();
        if (op == "getTeachPos")
            return m_session->takeTeachPosition();
        if (op == "getCurPointXY")
            return m_session->takeRobotPoint(4);
        if (op == "getCurrentHeight") {
            // An empty text is the failure answer here; turning it into an empty list lets the
            // rows expect a count of 0 as for the other reads.
            const QString h = m_session->currentHeight();
            return h.isEmpty() ? QStringList() : QStringList{h};
        }
        if (op.startsWith("getCurPos"))
            return m_session->boundaryPosition(op.right(1).toInt());
        qFatal("unknown operation");
        return {};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(simtest::start());
        TarvixLog::knobs::registerAllMetaTypes();
        PrintInfo::getInstance()->setDelivery(PrintInfo::Delivery::Single);
        // Naming this object as the context makes Qt deliver a message from another thread through
        // the event loop, in the test's own thread, so m_messages needs no lock.
        connect(PrintInfo::getInstance(), &PrintInfo::printInfoSignal, this,
                [this](PrintInfo::InfoType, std::string text) { m_messages << QString::fromStdString(text); });
    }

    void init()
    {
        // The reset comes before the two clears, so exchanges and calls made while reconnecting
        // are not counted by the tests that expect exact numbers.
        simtest::resetConnected();
        sim::conveyor::clearExchanges();
        sim::clearCalls();
        // A pose off both axes, so that x, y, z and a all differ.
        sim::update([](sim::State& s) {
            const double j[6] = {25, -10, 40, 5, 60, 15};
            std::copy(j, j + 6, s.joints);
        });
        m_messages.clear();
        m_offsetChanged.clear();
        m_offsetValues.clear();
        m_teach = TeachPointState{};
        m_store = std::make_unique<CFollowFunc>();
        TeachPointOffset::Notify notify;
        notify.offsetChanged = [this](bool on) { m_offsetChanged << on; };
        notify.offsetValue = [this](const QString& v, const QString& u) { m_offsetValues << qMakePair(v, u); };
        m_offset = std::make_unique<TeachPointOffset>(*m_store, m_teach, notify);
        m_session = std::make_unique<CalibrationSession>(*m_store, m_teach, *m_offset);
    }

    void cleanup()
    {
        // Reverse order of construction: the session was given the offset object and the store, so
        // it goes first.
        m_session.reset();
        m_offset.reset();
        m_store.reset();
    }

    // Every position read gives the controller's values, and no value at all (with the reason
    // said) when the position or the encoder count cannot be read.
    void positionReads_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("failing");   // "", "pose", "encoder", "offline"
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("message");
        const char* pose = "获取机器人当前位置失败";
        const char* encoder = "获取当前编码器位置失败";
        const char* offline = "控制器未连接，操作无效";
        QTest::newRow("conveyor pos") << "getConveyorPos" << "" << 4 << "";
        QTest::newRow("conveyor pos, pose") << "getConveyorPos" << "pose" << 0 << pose;
        QTest::newRow("conveyor pos, encoder") << "getConveyorPos" << "encoder" << 0 << encoder;
        QTest::newRow("conveyor pos, offline") << "getConveyorPos" << "offline" << 0 << offline;
        QTest::newRow("photo") << "getPosPhoto" << "" << 1 << "";
        QTest::newRow("photo, encoder") << "getPosPhoto" << "encoder" << 0 << encoder;
        QTest::newRow("photo, offline") << "getPosPhoto" << "offline" << 0 << offline;
        QTest::newRow("teach") << "getPosTeach" << "" << 4 << "";
        QTest::newRow("teach, pose") << "getPosTeach" << "pose" << 0 << pose;
        QTest::newRow("teach, encoder") << "getPosTeach" << "encoder" << 0 << encoder;
        QTest::newRow("teach pos") << "getTeachPos" << "" << 3 << "";
        QTest::newRow("teach pos, pose") << "getTeachPos" << "pose" << 0 << pose;
        // The exception among the failures: without the encoder count the pose is still returned,
        // so three values are expected together with the message, and teachEncoderRead must be
        // false.
        QTest::newRow("teach pos, encoder") << "getTeachPos" << "encoder" << 3 << "获取当前传送带位置失败";
        QTest::newRow("robot point") << "getCurPointXY" << "" << 2 << "";
        QTest::newRow("robot point, pose") << "getCurPointXY" << "pose" << 0 << pose;
        QTest::newRow("height") << "getCurrentHeight" << "" << 1 << "";
        QTest::newRow("height, pose") << "getCurrentHeight" << "pose" << 0 << "取当前高度失败";
        QTest::newRow("height, offline") << "getCurrentHeight" << "offline" << 0 << offline;
        QTest::newRow("line boundary") << "getCurPos0" << "" << 1 << "";
        QTest::newRow("line boundary, pose") << "getCurPos0" << "pose" << 0 << pose;
        QTest::newRow("tilted point") << "getCurPos1" << "" << 2 << "";
        QTest::newRow("tilted point, pose") << "getCurPos1" << "pose" << 0 << pose;
        QTest::newRow("disc boundary") << "getCurPos3" << "" << 1 << "";
        QTest::newRow("disc boundary, pose") << "getCurPos3" << "pose" << 0 << pose;
    }

    void positionReads()
    {
        QFETCH(QString, op);
        QFETCH(QString, failing);
        QFETCH(int, count);
        QFETCH(QString, message);
        // The count does not fit in 32 bits, so a narrowing anywhere between the controller and
        // the text would show.
        standBelt(0, 987654321012LL);
        // Read before the failure is scripted, because this uses GetCurPos too and would take the
        // one failure meant for the operation.
        const Pose p = controllerPose();
        if (failing == "pose")
            sim::script("Technology::GetCurPos").failNext(1, -1201);
        else if (failing == "encoder")
            sim::script("Technology::Command.1554").failNext(1, 0x77);
        else if (failing == "offline")
            sim::link::drop();

        const QStringList got = run(op);
        QCOMPARE(got.size(), count);
        if (!message.isEmpty())
            QVERIFY2(waitSaid(message), qPrintable(m_messages.join('|')));
        // Ends the rows that expect no values. The encoder failure of the teach position goes on,
        // since its three values are compared as well.
        if (!failing.isEmpty() && count == 0)
            return;

        const QString enc = QStringLiteral("987654321012");
        // Coordinates have three decimals, the encoder count is whole. Boundary type 3 gives an
        // angle in degrees: a pose at x = y > 0 would be 45.000.
        QStringList expected;
        if (op == "getConveyorPos")
            expected = QStringList{f3(p.x), f3(p.y), f3(p.z), enc};
        else if (op == "getPosPhoto")
            expected = QStringList{enc};
        else if (op == "getPosTeach")
            expected = QStringList{f3(p.x), f3(p.y), f3(p.a), enc};
        else if (op == "getTeachPos")
            expected = QStringList{f3(p.x), f3(p.y), f3(p.a)};
        else if (op == "getCurPointXY")
            expected = QStringList{f3(p.x), f3(p.y)};
        else if (op == "getCurrentHeight")
            expected = QStringList{f3(p.z)};
        else if (op == "getCurPos0")
            expected = QStringList{f3(p.x)};
        else if (op == "getCurPos1")
            expected = QStringList{f3(p.x), f3(p.y)};
        else if (op == "getCurPos3")
            expected = QStringList{f3(std::atan2(p.y, p.x) * 180.0 / M_PI)};
        QCOMPARE(got, expected);
        if (op == "getCurPointXY") {
            // The stored point keeps full precision; rounding it to the three decimals of the text
            // could fail this comparison.
            QCOMPARE(m_teach.robotPoints[4].X, p.x);
            QCOMPARE(m_teach.robotPoints[4].Y, p.y);
        }
        if (op == "getTeachPos")
            QCOMPARE(m_teach.teachEncoderRead, failing.isEmpty());
    }

    // Robot point numbers outside 0..8 and unknown boundary types read nothing.
    void outOfRange()
    {
        for (int idx : {-1, 9, 100})
            QVERIFY(m_session->takeRobotPoint(idx).isEmpty());
        for (const PointXY& pt : m_teach.robotPoints)
            QVERIFY(pt.X == 0 && pt.Y == 0);
        QVERIFY(m_session->boundaryPosition(4).isEmpty());
        QVERIFY(m_session->boundaryPosition(-1).isEmpty());
        // No pose was asked for, so the number is checked before the controller is read.
        QCOMPARE(sim::callCount("Technology::GetCurPos"), 0);
        // Sixteen heights, 0 to 15, starting at zero; a valid number gives a text and an invalid
        // one an empty text.
        QCOMPARE(m_session->catchHeight(0), QStringLiteral("0.000"));
        QCOMPARE(m_session->catchHeight(15), QStringLiteral("0.000"));
        QVERIFY(m_session->catchHeight(16).isEmpty());
        QVERIFY(m_session->catchHeight(-1).isEmpty());
    }

    // The X distance to the tilted lower boundary through points 3 and 4 at the current Y.
    void tiltedPickOffset_data()
    {
        QTest::addColumn<double>("dx3");    // points relative to the current position
        QTest::addColumn<double>("dy3");
        QTest::addColumn<double>("dx4");
        QTest::addColumn<double>("dy4");
        QTest::addColumn<bool>("computable");
        // The line reaches the current Y at t = 30 / 80 = 0.375, which is 40 + 0.375 * 40 = 55.000
        // in X.
        QTest::newRow("slanted") << 40.0 << -30.0 << 80.0 << 50.0 << true;
        QTest::newRow("steep") << -10.0 << -100.0 << 5.0 << 100.0 << true;
        QTest::newRow("along Y") << 25.0 << -10.0 << 25.0 << 10.0 << true;
        // Both points have the same Y, so the line does not cross the current Y at one point and
        // the division by dy4 - dy3 would be by zero.
        QTest::newRow("along X") << 10.0 << 20.0 << 50.0 << 20.0 << false;
    }

    void tiltedPickOffset()
    {
        QFETCH(double, dx3);
        QFETCH(double, dy3);
        QFETCH(double, dx4);
        QFETCH(double, dy4);
        QFETCH(bool, computable);
        // The points are set relative to the pose, so the pose cancels and the expected offset
        // depends on the four differences alone.
        const Pose p = controllerPose();
        m_store->setTiltPoint(3, {p.x + dx3, p.y + dy3});
        m_store->setTiltPoint(4, {p.x + dx4, p.y + dy4});
        const QStringList got = m_session->boundaryPosition(2);
        if (!computable) {
            QVERIFY(got.isEmpty());
            QVERIFY(waitSaid("无法计算拾取下界偏移"));
            return;
        }
        // The point of the line 3-4 at the current Y, by its parameter along the line.
        const double t = (0 - dy3) / (dy4 - dy3);
        QCOMPARE(got, QStringList{f3(dx3 + t * (dx4 - dx3))});
    }

    // Vision conversion accuracy: the controller converts the vision point with the belt's
    // matrix, the belt moves along X by the counts over the resolution.
    void accuracy_data()
    {
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QVariantList>("photo");
        QTest::addColumn<QVariantList>("teach");
        // The matrix turns by 36.870 degrees and shifts by (120, -35): (100, 50) becomes (170, 65)
        // and A becomes 46.870. The belt moved (5000 - 1000) / 20 = 200 mm, so the errors are
        // 412.5 - 170 - 200 = 42.500, 176.25 - 65 = 111.250 and 38 - 46.870 = -8.870.
        QTest::newRow("forward") << 20.0 << QVariantList{"100", "50", "10", "1000"}
                                 << QVariantList{"412.5", "176.25", "38", "5000"};
        QTest::newRow("reverse counts") << -12.5 << QVariantList{-40.0, 12.0, 0.0, 90000}
                                        << QVariantList{300.0, 80.0, 5.0, 85000};
        // The converted A is 186.870, left as it is, while the difference -356.870 is brought into
        // the half turn range and becomes 3.130.
        QTest::newRow("A across 180") << 8.0 << QVariantList{10, 20, 150, 0}
                                      << QVariantList{90, 60, -170, 800};
    }

    void accuracy()
    {
        QFETCH(double, ratio);
        QFETCH(QVariantList, photo);
        QFETCH(QVariantList, teach);
        const std::array<double, 9> m{{0.8, -0.6, 120.0, 0.6, 0.8, -35.0, 0, 0, 1}};
        sim::update([&](sim::State& s) { s.conveyor.belts[0].caliMat = m; });
        m_store->setEncoderResolutionRatio(ratio);

        const double vx = photo[0].toDouble(), vy = photo[1].toDouble(), va = photo[2].toDouble();
        const double cx = m[0] * vx + m[1] * vy + m[2], cy = m[3] * vx + m[4] * vy + m[5];
        const double ca = va + std::atan2(0.6, 0.8) * 180.0 / M_PI;
        const double move = (teach[3].toDouble() - photo[3].toDouble()) / ratio;
        double ea = teach[2].toDouble() - ca;
        while (ea > 180) ea -= 360;
        while (ea <= -180) ea += 360;
        const QStringList expected{f3(cx), f3(cy), f3(ca), f3(move), f3(teach[0].toDouble() - cx - move),
                                   f3(teach[1].toDouble() - cy), f3(ea)};
        QCOMPARE(m_session->accuracy(photo, teach), expected);
        QCOMPARE(int(sim::conveyor::exchanges(1560).size()), 1);
    }

    void accuracyRefused_data()
    {
        QTest::addColumn<QVariantList>("photo");
        QTest::addColumn<int>("beltType");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<bool>("failCommand");
        QTest::addColumn<QString>("message");
        const QVariantList good{1, 2, 3, 4};
        QTest::newRow("three values") << QVariantList{1, 2, 3} << 0 << 10.0 << false << "参数长度错误";
        QTest::newRow("not a number") << QVariantList{1, "x", 3, 4} << 0 << 10.0 << false << "参数长度错误";
        QTest::newRow("disc belt") << good << 1 << 10.0 << false << "";
        QTest::newRow("no resolution") << good << 0 << 0.0 << false << "编码器分辨率未设置，无法计算";
        QTest::newRow("command fails") << good << 0 << 10.0 << true << "发送数据失败";
    }

    void accuracyRefused()
    {
        QFETCH(QVariantList, photo);
        QFETCH(int, beltType);
        QFETCH(double, ratio);
        QFETCH(bool, failCommand);
        QFETCH(QString, message);
        m_store->setBeltType(int16_t(beltType));
        m_store->setEncoderResolutionRatio(ratio);
        if (failCommand)
            sim::script("Technology::Command.1560").failNext(1, 0x55);
        QVERIFY(m_session->accuracy(photo, QVariantList{5, 6, 7, 8}).isEmpty());
        if (!message.isEmpty())
            QVERIFY2(waitSaid(message), qPrintable(m_messages.join('|')));
        // Bad arguments, a disc belt or a missing resolution are refused before the command goes
        // out; a failing command is still recorded as one exchange.
        QCOMPARE(int(sim::conveyor::exchanges(1560).size()), failCommand ? 1 : 0);
    }

    // Detect position: the taught workpiece carried back by the belt's travel since the
    // sensor fired, along X on a line belt, round the disc's centre on a disc belt.
    void detectPosition_data()
    {
        QTest::addColumn<int>("beltType");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<qlonglong>("atTrigger");
        QTest::addColumn<qlonglong>("atTeach");
        QTest::addColumn<int>("triggers");
        // Travel 500 / 10 = 50 mm, so X goes from -150 to -200 and Y stays 20.
        QTest::newRow("line") << 0 << 10.0 << 1000LL << 1500LL << 1;
        QTest::newRow("line, reverse") << 0 << -4.0 << 9000LL << 8200LL << 1;
        QTest::newRow("line, two triggers") << 0 << 10.0 << 1000LL << 1500LL << 2;
        // Travel 900 / 20 = 45 degrees, so the point is turned back by 45.
        QTest::newRow("disc") << 1 << 20.0 << -5000LL << -4100LL << 1;
        // Travel -200 / 5 = -40, so the point at about 172.4 degrees is turned forward to 212.4,
        // past the half turn.
        QTest::newRow("disc, back across 180") << 1 << 5.0 << 0LL << -200LL << 1;
    }

    void detectPosition()
    {
        QFETCH(int, beltType);
        QFETCH(double, ratio);
        QFETCH(qlonglong, atTrigger);
        QFETCH(qlonglong, atTeach);
        QFETCH(int, triggers);
        m_store->setBeltType(int16_t(beltType));
        m_store->setEncoderResolutionRatio(ratio);
        m_store->setWobjCoorId(3);
        // The order matters: the trigger latches the count of that moment, then the belt is moved
        // and takeTeachPosition stores the later count. The difference of the two is the travel
        // detectPosition uses.
        standBelt(0, atTrigger);
        for (int i = 0; i < triggers; ++i)
            sim::conveyor::triggerSensor(0);
        standBelt(0, atTeach);
        QCOMPARE(m_session->takeTeachPosition().size(), 3);

        const PointXY taught{-150.0, 20.0};
        const QStringList got = m_session->detectPosition(QVariantList{"-150", "20", "33.5"});
        const double travel = double(atTeach - atTrigger) / ratio;
        const PointXY expected = beltType == 0 ? PointXY{taught.X - travel, taught.Y} : turned(taught, -travel);
        // A is returned as taught, also on a disc belt where X and Y are turned.
        QCOMPARE(got, (QStringList{f3(expected.X), f3(expected.Y), "33.500"}));
        if (triggers > 1)
            QVERIFY(waitSaid("传感器触发次数>1"));
        // A line belt needs a subtraction and no command; the disc belt sends its point to the
        // controller once.
        QCOMPARE(int(sim::conveyor::exchanges(1557).size()), beltType == 1 ? 1 : 0);
    }

    void detectPositionRefused_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("no trigger") << "no trigger" << "传感器未正常进行触发";
        QTest::newRow("latched read") << "latched read" << "获取传感器触发时传送带位置失败";
        QTest::newRow("teach count unread") << "teach count" << "获取当前传送带位置失败";
        QTest::newRow("no resolution") << "ratio" << "编码器分辨率不能为0";
        QTest::newRow("disc, work object") << "wobj" << "获取工件坐标系参数失败";
        QTest::newRow("disc, offset command") << "offset" << "点位偏移计算失败";
        QTest::newRow("two values") << "args" << "参数长度错误";
    }

    void detectPositionRefused()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        // The work object and the offset command are used for a disc belt alone, so those two
        // faults need belt type 1.
        m_store->setBeltType(fault == "wobj" || fault == "offset" ? 1 : 0);
        m_store->setEncoderResolutionRatio(fault == "ratio" ? 0.0 : 10.0);
        standBelt(0, 100);
        if (fault != "no trigger")
            sim::conveyor::triggerSensor(0);
        standBelt(0, 600);
        // Command 1554 serves both the current count and the latched one, so the place of the
        // script decides which read fails: before takeTeachPosition the teach count, after it the
        // latched count.
        if (fault == "teach count")
            sim::script("Technology::Command.1554").failNext(1, 0x31);
        QCOMPARE(m_session->takeTeachPosition().size(), 3);
        if (fault == "latched read")
            sim::script("Technology::Command.1554").failNext(1, 0x32);
        if (fault == "wobj")
            sim::script("Technology::Wobj_GetParam").failNext(1, -7);
        if (fault == "offset")
            sim::script("Technology::BulkRead.1557").failNext(1, 0x33);
        const QVariant arg = fault == "args" ? QVariant(QVariantList{1, 2}) : QVariant(QVariantList{1, 2, 3});
        QVERIFY(m_session->detectPosition(arg).isEmpty());
        QVERIFY2(waitSaid(message), qPrintable(m_messages.join('|')));
        if (fault == "wobj")
            QCOMPARE(int(sim::conveyor::exchanges(1557).size()), 0);
    }

    // Camera calibration against the controller's fit: robot = R x vision + t exactly, so the
    // matrix is R, t and the errors are 0; the offset points are used when the offset applies.
    void calibrate()
    {
        const double a = 0.5, b = -0.25, c = 310.0, d = 0.25, e = 0.5, f = -42.0;
        for (int i = 0; i < 9; ++i) {
            // A 3 by 3 grid, vx in -40, 0, 40 and vy in -30, 0, 30. For i = 5 it is (40, 0), which
            // maps to (330, -32), or to (255, -32) in the offset set.
            const double vx = 40.0 * (i % 3) - 40, vy = 30.0 * (i / 3) - 30;
            m_teach.visionPoints[size_t(i)] = {vx, vy};
            m_teach.robotPoints[size_t(i)] = {a * vx + b * vy + c, d * vx + e * vy + f};
            m_teach.offsetRobotPoints[size_t(i)] = {a * vx + b * vy + c - 75.0, d * vx + e * vy + f};
        }
        QVERIFY(!m_session->calibrate().isValid());
        QVERIFY(waitSaid("当前用户不包含此操作权限"));
        QCOMPARE(int(sim::conveyor::exchanges(1558).size()), 0);

        sim::update([](sim::State& s) { s.userMode = 3; });
        const QVariantMap errors = m_session->calibrate().toMap();
        QCOMPARE(errors.value("xerr").toString(), QStringLiteral("X平均误差：0.000"));
        QCOMPARE(errors.value("yerr").toString(), QStringLiteral("Y平均误差：0.000"));
        std::array<double, 9> m{};
        QCOMPARE(m_store->getCaliMat(m), 0);
        const double want[9] = {a, b, c, d, e, f, 0, 0, 1};
        for (int i = 0; i < 9; ++i)
            QVERIFY2(std::fabs(m[size_t(i)] - want[i]) < 1e-6, qPrintable(QString::number(i)));

        m_messages.clear();
        // The same points again give the same matrix, which is reported as no change and returns
        // an invalid variant.
        QVERIFY(!m_session->calibrate().isValid());
        QVERIFY(waitSaid("标定结果无变化"));

        // From here the offset points are used, whose X is 75 lower, so the shift becomes 310 - 75
        // = 235 and the rest of the matrix stays.
        m_teach.offsetApplied = true;
        QVERIFY(m_session->calibrate().isValid());
        QCOMPARE(m_store->getCaliMat(m), 0);
        QVERIFY(std::fabs(m[2] - (c - 75.0)) < 1e-6);

        // Vision points on one line: the controller cannot fit, nothing changes.
        for (int i = 0; i < 9; ++i)
            m_teach.visionPoints[size_t(i)] = {double(i), 2.0 * i};
        QVERIFY(!m_session->calibrate().isValid());
        QVERIFY(waitSaid("数值不合理，标定计算失败"));
        // Still 235 from the previous fit: a failed calibration does not write to the store.
        QCOMPARE(m_store->getCaliMat(m), 0);
        QVERIFY(std::fabs(m[2] - (c - 75.0)) < 1e-6);
    }

    // Teach points carried back along a line belt by (teach − vision) / resolution.
    void lineOffset_data()
    {
        QTest::addColumn<double>("ratio");
        QTest::addColumn<qlonglong>("vision");
        QTest::addColumn<double>("teach");
        QTest::addColumn<QString>("shown");     // empty: nothing shown
        QTest::addColumn<QString>("message");   // empty: computed
        QTest::newRow("50 mm on") << 10.0 << 1000LL << 1500.0 << "50.000" << "";
        // The teach position is cut to a whole count first: (1234 - 1000) / 10 = 23.400, where
        // 1234.9 would give 23.490.
        QTest::newRow("fraction of a count") << 10.0 << 1000LL << 1234.9 << "23.400" << "";
        QTest::newRow("reverse encoder") << -8.0 << 2000LL << 1600.0 << "50.000" << "";
        QTest::newRow("same position") << 10.0 << 700LL << 700.0 << "0.000" << "";
        QTest::newRow("taught before the photo") << 10.0 << 1500LL << 1000.0 << "-50.000" << "偏移量为负值";
        QTest::newRow("reverse, wrong way") << -10.0 << 1000LL << 1500.0 << "-50.000" << "偏移量为负值";
        QTest::newRow("no resolution") << 0.0 << 1000LL << 1500.0 << "" << "编码器分辨率不能为0";
        // Not exactly zero but treated as zero, which avoids an enormous travel.
        QTest::newRow("tiny resolution") << 1e-10 << 1000LL << 1500.0 << "" << "编码器分辨率不能为0";
        QTest::newRow("not a position") << 10.0 << 1000LL << qQNaN() << "" << "参数错误";
    }

    void lineOffset()
    {
        QFETCH(double, ratio);
        QFETCH(qlonglong, vision);
        QFETCH(double, teach);
        QFETCH(QString, shown);
        QFETCH(QString, message);
        m_store->setEncoderResolutionRatio(ratio);
        m_store->setBeltPosForVision(vision);
        for (int i = 0; i < 9; ++i)
            m_teach.robotPoints[size_t(i)] = {100.0 + 10 * i, -5.0 * i};

        const QVariantMap answer = m_offset->setOffset(true, teach).toMap();
        // The value is notified once it can be computed, also when it is then refused as negative;
        // without a usable resolution or a valid position nothing is notified.
        if (shown.isEmpty()) {
            QVERIFY(m_offsetValues.isEmpty());
        } else {
            QCOMPARE(m_offsetValues.size(), 1);
            QCOMPARE(m_offsetValues[0].first, shown);
            QCOMPARE(m_offsetValues[0].second, QStringLiteral("mm"));
        }
        if (!message.isEmpty()) {
            QVERIFY2(waitSaid(message), qPrintable(m_messages.join('|')));
            QVERIFY(!answer.contains("robotPoints"));
            // A refusal is announced as well, once and with false, so a listener can show that the
            // offset is off.
            QCOMPARE(m_offsetChanged, QList<bool>{false});
            QVERIFY(!m_teach.offsetApplied);
            return;
        }
        QCOMPARE(qlonglong(m_teach.beltPosForTeach), qlonglong(std::trunc(teach)));
        QCOMPARE(m_offsetChanged, QList<bool>{true});
        QVERIFY(m_teach.offsetApplied);
        const double travel = (std::trunc(teach) - double(vision)) / ratio;
        const QVariantList points = answer.value("robotPoints").toList();
        QCOMPARE(points.size(), 9);
        for (int i = 0; i < 9; ++i) {
            const QVariantList xy = points[i].toList();
            // At 50 mm, point 3 goes from X 130.000 to 80.000; Y is untouched because a line belt
            // moves along X.
            QCOMPARE(xy.value(0).toString(), f3(100.0 + 10 * i - travel));
            QCOMPARE(xy.value(1).toString(), f3(-5.0 * i));
            // The taught points stay as taught.
            QCOMPARE(m_teach.robotPoints[size_t(i)].X, 100.0 + 10 * i);
        }
        QCOMPARE(int(sim::conveyor::exchanges(1557).size()), 0);

        // Without the offset the taught points come back unchanged.
        const QVariantList plain = m_offset->setOffset(false, teach).toMap().value("robotPoints").toList();
        QCOMPARE(plain.size(), 9);
        // Point 3 as taught, 100 + 10 * 3: the offset was worked out from the taught points and
        // not written into them.
        QCOMPARE(plain[3].toList().value(0).toString(), QStringLiteral("130.000"));
        QVERIFY(!m_teach.offsetApplied);
    }

    // On a disc belt the controller turns the points by the negated travel in degrees; the
    // request carries the work object's user frame.
    void discOffset()
    {
        const std::array<double, 6> frame{{650.0, -120.0, 80.0, 30.0, 0.0, 0.0}};
        sim::update([&](sim::State& s) { s.conveyor.userFrame = frame; });
        m_store->setBeltType(1);
        m_store->setWobjCoorId(7);
        m_store->setEncoderResolutionRatio(2.0);
        m_store->setBeltPosForVision(1000);
        for (int i = 0; i < 9; ++i)
            m_teach.robotPoints[size_t(i)] = {200.0 * std::cos(i * 0.7), 200.0 * std::sin(i * 0.7)};

        // Travel (1090 - 1000) / 2 = 45, in degrees on a disc belt, so the controller is sent -45.
        const QVariantList points = m_offset->setOffset(true, 1090).toMap().value("robotPoints").toList();
        QCOMPARE(m_offsetValues.value(0), qMakePair(QStringLiteral("45.000"), QStringLiteral("°")));
        QCOMPARE(points.size(), 9);
        for (int i = 0; i < 9; ++i) {
            const PointXY want = turned(m_teach.robotPoints[size_t(i)], -45.0);
            QCOMPARE(points[i].toList().value(0).toString(), f3(want.X));
            QCOMPARE(points[i].toList().value(1).toString(), f3(want.Y));
        }
        QCOMPARE(m_offsetChanged, QList<bool>{true});
        QCOMPARE(sim::callCount("Technology::Wobj_GetParam"), 1);
        const auto sent = sim::conveyor::exchanges(1557);
        QCOMPARE(int(sent.size()), 1);
        // The block starts with an int of 1, then the angle at 8, the number of points at 16, the
        // six frame values from 24 and the points from 72, 16 bytes each. Point 4 is thus at 72 +
        // 64 = 136.
        QCOMPARE(blockInt(sent[0].request, 0), 1);
        QCOMPARE(blockDouble(sent[0].request, 8), -45.0);
        QCOMPARE(blockInt(sent[0].request, 16), 9);
        for (int k = 0; k < 6; ++k)
            QCOMPARE(blockDouble(sent[0].request, 24 + 8 * k), frame[size_t(k)]);
        QCOMPARE(blockDouble(sent[0].request, 72 + 16 * 4), m_teach.robotPoints[4].X);
        QCOMPARE(blockDouble(sent[0].request, 72 + 16 * 4 + 8), m_teach.robotPoints[4].Y);
    }

    void discOffsetRefused_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("sent");
        // The frame is read before the offset command is sent, so its failure leaves nothing sent;
        // in the next row the command went out and failed.
        QTest::newRow("work object") << "Technology::Wobj_GetParam" << "获取工件坐标系参数失败" << 0;
        QTest::newRow("offset command") << "Technology::BulkRead.1557" << "点位偏移计算失败" << 1;
    }

    void discOffsetRefused()
    {
        QFETCH(QString, script);
        QFETCH(QString, message);
        QFETCH(int, sent);
        m_store->setBeltType(1);
        m_store->setEncoderResolutionRatio(2.0);
        m_store->setBeltPosForVision(1000);
        // Set directly because offsetRbtPoints is called here without setOffset, which would
        // otherwise store the teach count. The travel is 45, so neither the zero resolution nor
        // the negative travel check ends the call first.
        m_teach.beltPosForTeach = 1090;
        sim::script(script.toStdString()).failNext(1, -9);
        QVariantMap out;
        QVERIFY(!m_offset->offsetRbtPoints(out));
        QVERIFY(!out.contains("robotPoints"));
        QVERIFY2(waitSaid(message), qPrintable(m_messages.join('|')));
        QCOMPARE(m_offsetChanged, QList<bool>{false});
        QVERIFY(!m_teach.offsetApplied);
        QCOMPARE(int(sim::conveyor::exchanges(1557).size()), sent);
    }

    // The request block's layout, byte by byte.
    void offsetRequestLayout()
    {
        std::array<PointXY, 9> pts{};
        pts[0] = {1.5, -2.5};
        pts[8] = {9.0, 10.0};
        const auto b = TeachPointOffset::request(1, -12.25, 9, {{1, 2, 3, 4, 5, 6}}, pts.data());
        // 72 bytes of header, nine points of 16 bytes up to 216, and as much again, 144 bytes,
        // which is zero in a request.
        QCOMPARE(sizeof b, size_t(360));
        const auto* bytes = reinterpret_cast<const uint8_t*>(b.data());
        auto dbl = [bytes](int at) { double v; std::memcpy(&v, bytes + at, 8); return v; };
        auto i32 = [bytes](int at) { int32_t v; std::memcpy(&v, bytes + at, 4); return v; };
        QCOMPARE(i32(0), 1);
        // The gaps after the two 32-bit values keep the doubles on multiples of 8; they are sent
        // as zero.
        QCOMPARE(i32(4), 0);
        QCOMPARE(dbl(8), -12.25);
        QCOMPARE(i32(16), 9);
        QCOMPARE(i32(20), 0);
        QCOMPARE(dbl(24), 1.0);
        QCOMPARE(dbl(64), 6.0);
        QCOMPARE(dbl(72), 1.5);
        QCOMPARE(dbl(80), -2.5);
        QCOMPARE(dbl(72 + 128), 9.0);
        QCOMPARE(dbl(72 + 136), 10.0);
        for (int at = 216; at < 360; at += 8)
            QCOMPARE(dbl(at), 0.0);
        // With a count of 1 the other eight entries stay zero, from 72 + 16 = 88 for 128 bytes,
        // although pts[8] holds 9 and 10.
        const auto one = TeachPointOffset::request(1, 3.0, 1, {}, pts.data());
        QCOMPARE(std::memcmp(reinterpret_cast<const uint8_t*>(one.data()) + 88,
                             std::array<uint8_t, 128>{}.data(), 128), 0);
    }
};

// Creates an application object without a GUI, which waitSaid needs to process events.
QTEST_GUILESS_MAIN(TestFollowCalibration)
#include "tst_FollowCalibration.moc"
