// The simulated controller's belts carrying workpieces, as the working-data record 1555 reports
// them: the fields at their offsets, workpieces arriving at the sensor every pitch counts while
// the belt runs, workpieces gone past the boundary, and the belt the vision monitor is told
// to watch (1572, 255 for none).

#include <SimTestSupport.h>
#include <Simulator/Conveyor/Conveyor.h>
#include <Techora/Technology.h>

#include <QtTest>

#include <cstring>

namespace {

struct Report {
    int64_t encoder = 0;
    double speed = 0;
    int16_t detected = 0;
    int32_t beyond = 0;
    int16_t types[10] = {};
    float distances[10] = {};
    float x[10] = {};
};

template<class T>
T at(const uint8_t* p, size_t offset)
{
    T v;
    std::memcpy(&v, p + offset, sizeof v);
    return v;
}

Report report(int belt)
{
    tagExtraDataIo r;
    std::memset(&r, 0, sizeof r);
    r.CmdId = 1555;
    r.Head1 = 1;
    r.Head2 = 1;
    r.Length = 864;
    r.Payload[0] = 1;
    const uint16_t b = uint16_t(belt);
    std::memcpy(r.Payload + 1, &b, 2);
    Report out;
    if (Technology::Communication_Read_ExtraDataIo(&r, -1) != 0)
        return out;
    const uint8_t* w = r.Payload + 3;
    out.encoder = at<int64_t>(w, 0);
    out.speed = at<double>(w, 8);
    out.detected = at<int16_t>(w, 16);
    out.beyond = at<int32_t>(w, 20);
    for (size_t i = 0; i < 10; ++i) {
        out.types[i] = at<int16_t>(w, 44 + 2 * i);
        out.distances[i] = at<float>(w, 64 + 4 * i);
        out.x[i] = at<float>(w, 104 + 12 * i);
    }
    return out;
}

int tellMonitorBelt(uint8_t belt)
{
    tagUnRealCmdInfo c;
    std::memset(&c, 0, sizeof c);
    c.CmdId = 1572;
    c.Dir = 2;
    c.Data[0] = belt;
    return Technology::Communication_UnRealCmdInfo(&c, -1);
}

} // namespace

class TestBeltTraffic : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(simtest::start()); }
    void init() { simtest::resetConnected(); }

    // A standing belt with three workpieces queued by hand, 10 counts per mm, boundary at 50 mm:
    // the one 60 mm on is gone past it, the two others are reported oldest first.
    void standingBelt()
    {
        sim::update([](sim::State& s) {
            auto& b = s.conveyor.belts[4];
            b.encoderBase = 1000;
            b.resolution = 10.0;
            b.queue = {400, 700, 900};
            b.triggerCount = 3;
            b.beyondBoundary = 2;
            s.conveyor.traffic[4].reach = 50.0;
        });
        const Report r = report(4);
        QCOMPARE(r.encoder, int64_t(1000));
        QCOMPARE(r.speed, 0.0);
        QCOMPARE(r.detected, int16_t(3));
        QCOMPARE(r.beyond, 3);
        QCOMPARE(r.distances[0], 30.0f);
        QCOMPARE(r.distances[1], 10.0f);
        QCOMPARE(r.x[0], 30.0f);
        QVERIFY(r.types[0] >= 1 && r.types[0] <= 3);
        QCOMPARE(r.types[2], int16_t(0));
        QCOMPARE(r.distances[2], 0.0f);
    }

    // Running at 20000 counts/s, one workpiece every 1000 counts: between two reports exactly
    // (travel / pitch) arrive, and the newest is the nearest to the sensor.
    void runningBelt_data()
    {
        QTest::addColumn<double>("speed");
        QTest::newRow("forward") << 20000.0;
        QTest::newRow("backward") << -20000.0;
    }

    void runningBelt()
    {
        QFETCH(double, speed);
        sim::update([](sim::State& s) {
            s.conveyor.traffic[5].pitch = 1000;
            s.conveyor.traffic[5].reach = 1e9;
            s.conveyor.belts[5].resolution = 2.0;
        });
        sim::conveyor::setBeltSpeed(5, speed);
        const Report first = report(5);
        QCOMPARE(first.detected, int16_t(0));
        QCOMPARE(first.speed, speed / 2.0);
        Report later;
        QTRY_VERIFY_WITH_TIMEOUT((later = report(5)).detected >= 3, 15000);
        const int64_t travel = std::llabs(later.encoder - first.encoder);
        QCOMPARE(int64_t(later.detected), std::min<int64_t>(travel / 1000, 0x7FFF));
        const int queued = std::min<int>(later.detected, 10);
        // Oldest first; the newest lies (travel mod pitch) counts past the sensor.
        QCOMPARE(double(later.distances[queued - 1]), double(travel % 1000) / 2.0);
        for (int i = 1; i < queued; ++i)
            QCOMPARE(double(later.distances[i - 1] - later.distances[i]), 500.0);
    }

    // Every workpiece beyond the boundary is counted once, and the queue keeps ten at most.
    void pastTheBoundary()
    {
        sim::update([](sim::State& s) {
            s.conveyor.traffic[6].pitch = 100;
            s.conveyor.traffic[6].reach = 450.0;   // counts at one count per mm
        });
        sim::conveyor::setBeltSpeed(6, 20000);
        Report later;
        QCOMPARE(report(6).detected, int16_t(0));
        QTRY_VERIFY_WITH_TIMEOUT((later = report(6)).detected >= 12, 15000);
        int queued = 0;
        for (int16_t type : later.types)
            queued += type != 0 ? 1 : 0;     // queued workpieces have a type of 1 to 3
        QVERIFY(queued >= 1 && queued <= 5);   // 450 mm of belt hold five at 100 mm
        QCOMPARE(later.beyond + queued, int(later.detected));
    }

    void monitorBelt_data()
    {
        QTest::addColumn<int>("belt");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("watched");
        QTest::newRow("belt 3") << 3 << 0 << 3;
        QTest::newRow("none") << 255 << 0 << 255;
        QTest::newRow("belt 16") << 16 << int(sim::conveyor::BadBelt) << 7;
    }

    void monitorBelt()
    {
        QFETCH(int, belt);
        QFETCH(int, result);
        QFETCH(int, watched);
        QCOMPARE(tellMonitorBelt(7), 0);
        QCOMPARE(tellMonitorBelt(uint8_t(belt)), result);
        QCOMPARE(int(sim::state().conveyor.oneToMore.monitorBelt), watched);
        QCOMPARE(sim::state().conveyor.monitorBelt, watched == 255 ? -1 : watched);
    }

    void configKeys()
    {
        sim::Config c = sim::defaultConfig();
        QString error;
        QVERIFY2(sim::applyConfigJson(R"({"conveyor": {"belts": [{"speed": 100, "pitch": 800, "reach": 1200.5}]}})",
                                      c, &error), qPrintable(error));
        QCOMPARE(c.state.conveyor.traffic[0].pitch, int64_t(800));
        QCOMPARE(c.state.conveyor.traffic[0].reach, 1200.5);
        QCOMPARE(c.state.conveyor.traffic[1].pitch, int64_t(0));
    }
};

QTEST_GUILESS_MAIN(TestBeltTraffic)
#include "tst_BeltTraffic.moc"
