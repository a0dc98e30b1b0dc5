// The camera link through the simulated controller and its scripted camera: connect and
// disconnect, the communication test and the acquisition of a camera point, triggered by
// text and by an output pulse, with a camera that answers, answers late or stays silent, and
// acquisitions stopped while they wait.

#include <CVisionCalibrationFunc.h>

#include <SimTestSupport.h>
#include <Simulator/Conveyor/Conveyor.h>
#include <Simulator/Vision/Vision.h>
#include <Simulator/Vision/VisionCamera.h>
#include <TarvixLog/Knobs.h>
#include <TarvixLog/PrintInfo.h>
#include <Techora/Technology.h>

#include <QtTest>

#include <atomic>
#include <cmath>
#include <cstring>
#include <future>
#include <memory>
#include <thread>

using namespace VisionCalibration;
using TarvixLog::PrintInfo;

namespace {

// The four words of every 961 write, in order.
std::vector<std::array<uint64_t, 4>> forcedWrites()
{
    std::vector<std::array<uint64_t, 4>> out;
    for (const auto& e : sim::conveyor::exchanges(961)) {
        if (e.request[2] != 2 || e.result != 0)
            continue;
        std::array<uint64_t, 4> w{};
        for (size_t i = 0; i < 4; ++i)
            std::memcpy(&w[i], e.request.data() + 6 + 8 * i, 8);
        out.push_back(w);
    }
    return out;
}

CameraInfo textCamera()
{
    CameraInfo c;
    c.Name = "\xcf\xe0\xbb\xfa";
    c.Ip = "10.0.0.7";
    c.Port = 2000;
    c.TriggerType = 1;
    c.TcpTrigger = "T1";
    c.TcpHead = "A";
    c.TcpSeparator = ",";
    c.TcpTerminator = ";";
    return c;
}

} // namespace

using Words = std::array<uint64_t, 4>;
Q_DECLARE_METATYPE(std::vector<Words>)

class TestCameraLinkSim : public QObject
{
    Q_OBJECT

    QStringList m_messages;

    bool said(const QString& text) const
    {
        for (const QString& m : m_messages)
            if (m.contains(text))
                return true;
        return false;
    }
    bool waitSaid(const QString& text) { return simtest::waitUntil([&] { return said(text); }, 10000); }

    // Short limits so that a silent camera ends the waits quickly; the pauses stay as built.
    static void shortLimits(CVisionCalibrationFunc& f, int limitMs = 1500)
    {
        CameraTiming t;
        t.acquireLimitMs = limitMs;
        t.testLimitMs = limitMs;
        f.setCameraTiming(t);
    }

    // Runs a worker on its own thread while this thread keeps its events going.
    template<class F>
    static auto onWorker(F work) -> decltype(work())
    {
        auto future = std::async(std::launch::async, work);
        simtest::waitUntil([&] { return future.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; },
                           120000);
        return future.get();
    }

    void connectCamera(CVisionCalibrationFunc& f)
    {
        QCOMPARE(onWorker([&] { return f.connectCameraTask(); }), 0);
        QVERIFY(sim::state().visionCamera.connected);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(simtest::start());
        TarvixLog::knobs::registerAllMetaTypes();
        PrintInfo::getInstance()->setDelivery(PrintInfo::Delivery::Single);
        connect(PrintInfo::getInstance(), &PrintInfo::printInfoSignal, this,
                [this](PrintInfo::InfoType, std::string text) { m_messages << QString::fromStdString(text); });
    }

    void init()
    {
        simtest::resetConnected();
        sim::conveyor::clearExchanges();
        m_messages.clear();
    }

    // --- connect --------------------------------------------------------------------

    void connectOutcome_data()
    {
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("text");
        QTest::newRow("connected") << true << 0 << "相机连接成功";
        QTest::newRow("refused") << false << 0 << "相机连接失败";
        QTest::newRow("refused, controller is the server") << false << 1 << "相机连接失败，请确保机器人当前为客户端";
    }

    void connectOutcome()
    {
        QFETCH(bool, reachable);
        QFETCH(int, mode);
        QFETCH(QString, text);
        sim::vision::setCameraReachable(reachable);
        sim::update([mode](sim::State& s) { s.visionCamera.communicationMode = mode; });
        CVisionCalibrationFunc f;
        QVERIFY(f.setCurCoordNo(2));
        f.setCameraInfo(textCamera());
        // Always 0: the outcome is only shown.
        QCOMPARE(onWorker([&] { return f.connectCameraTask(); }), 0);
        QVERIFY(waitSaid(text));
        const sim::VisionCameraState c = sim::state().visionCamera;
        QCOMPARE(c.connected, reachable);
        QCOMPARE(f.cameraConnected(), reachable);
        // The settings reached the controller in order: names, link, trigger, connect.
        QCOMPARE(c.names[2], std::string("\xcf\xe0\xbb\xfa"));
        QCOMPARE(c.ip, std::string("10.0.0.7"));
        QCOMPARE(c.port, 2000u);
        QCOMPARE(c.head, std::string("A"));
        QCOMPARE(c.triggerType, 1);
        std::vector<uint16_t> ids;
        for (const auto& e : sim::conveyor::exchanges())
            if (e.request[2] == 2 || e.kind == sim::conveyor::RecordKind::BulkWrite)
                ids.push_back(e.id);
        QCOMPARE(ids, (std::vector<uint16_t>{1148, 1136, 1137, 1138}));
    }

    void connectWriteFails()
    {
        sim::script("Technology::Command.1136").failNext(1, 0x55);
        CVisionCalibrationFunc f;
        QCOMPARE(onWorker([&] { return f.connectCameraTask(); }), 0x55);
        QVERIFY(waitSaid(QStringLiteral("相机TCP相关参数写入控制器失败，返回值85")));
        QVERIFY(!sim::state().visionCamera.connected);
        sim::script("Technology::Command.1136").clear();
    }

    void disconnect()
    {
        CVisionCalibrationFunc f;
        connectCamera(f);
        QCOMPARE(onWorker([&] { return f.disconnectCameraTask(); }), 0);
        QVERIFY(waitSaid(QStringLiteral("相机已断开连接")));
        QVERIFY(!f.cameraConnected());
    }

    // --- the communication test -------------------------------------------------------

    void testByText_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("latencyMs");
        QTest::newRow("at once") << "A,123.5,456.25;" << 0;
        QTest::newRow("late") << "A,1,2;" << 1200;
    }

    void testByText()
    {
        QFETCH(QString, reply);
        QFETCH(int, latencyMs);
        CVisionCalibrationFunc f;
        f.setCameraInfo(textCamera());
        connectCamera(f);
        sim::vision::setCameraReply(reply.toStdString(), latencyMs);
        const QString shown = QString::fromStdString(onWorker([&] { return f.testCommunicationTask(); }));
        QVERIFY2(QRegularExpression("^\\[\\d\\d:\\d\\d:\\d\\d\\] ").match(shown).hasMatch(), qPrintable(shown));
        QVERIFY2(shown.endsWith(" " + reply), qPrintable(shown));
        QCOMPARE(sim::state().visionCamera.triggers, 1);
    }

    void testSilentCamera()
    {
        CVisionCalibrationFunc f;
        shortLimits(f);
        f.setCameraInfo(textCamera());
        connectCamera(f);
        sim::vision::setCameraSilent(true);
        QElapsedTimer t;
        t.start();
        QVERIFY(onWorker([&] { return f.testCommunicationTask(); }).empty());
        QVERIFY(waitSaid(QStringLiteral("通知控制器接受相机数据超时")));
        QVERIFY(t.elapsed() < 60000);
    }

    void testOffline()
    {
        CVisionCalibrationFunc f;
        sim::link::drop();
        QVERIFY(f.testCommunicationTask().empty());
        QCOMPARE(f.acquireCameraPoint(0, true), int(CVisionCalibrationFunc::AcquireRefused));
        QVERIFY(sim::conveyor::exchanges().empty());
        sim::link::restore();
    }

    // --- trigger by an output pulse -----------------------------------------------------

    // Forced words before: A 11, B 22, on {8}, off {9}.  Output 5 reads high in "high" rows.
    // Only the trigger output's bit changes in each write; the operator's forced outputs 8
    // and 9 stay forced throughout, and the last write puts back the words as they were read.
    void triggerByIo_data()
    {
        QTest::addColumn<int>("output");
        QTest::addColumn<int>("edge");
        QTest::addColumn<bool>("high");
        QTest::addColumn<int>("failWrite");   // the 961 write that the controller refuses, 0 none
        QTest::addColumn<int>("result");
        QTest::addColumn<std::vector<Words>>("writes");
        QTest::addColumn<int>("triggers");
        const uint64_t on = 1u << 8, off = 1u << 9, bit = 1u << 5;
        const Words restore{11, 22, on, off};
        QTest::newRow("rising, low") << 5 << 0 << false << 0 << 0
            << std::vector<Words>{{11, 22, on | bit, off}, restore} << 1;
        QTest::newRow("rising, high first forced low") << 5 << 0 << true << 0 << 0
            << std::vector<Words>{{11, 22, on, off | bit}, {11, 22, on | bit, off}, restore} << 1;
        QTest::newRow("falling, low first forced high") << 5 << 1 << false << 0 << 0
            << std::vector<Words>{{11, 22, on | bit, off}, {11, 22, on, off | bit}, restore} << 1;
        QTest::newRow("falling, high") << 5 << 1 << true << 0 << 0
            << std::vector<Words>{{11, 22, on, off | bit}, restore} << 1;
        QTest::newRow("output 63") << 63 << 0 << false << 0 << 0
            << std::vector<Words>{{11, 22, on | (uint64_t(1) << 63), off}, restore} << 1;
        // A refused pulse write still puts the forced outputs back.
        QTest::newRow("first write refused") << 5 << 0 << true << 1 << 0x44
            << std::vector<Words>{restore} << 0;
        // (Released from low, the high output rises again: the camera sees that edge.)
        QTest::newRow("second write refused") << 5 << 0 << true << 2 << 0x44
            << std::vector<Words>{{11, 22, on, off | bit}, restore} << 1;
        // Outputs the controller does not have pulse nothing and say so.
        QTest::newRow("output 64 refused") << 64 << 0 << false << 0 << -1 << std::vector<Words>{} << 0;
        QTest::newRow("output 70 refused") << 70 << 0 << false << 0 << -1 << std::vector<Words>{} << 0;
        QTest::newRow("edge 2 refused") << 5 << 2 << false << 0 << -1 << std::vector<Words>{} << 0;
    }

    void triggerByIo()
    {
        QFETCH(int, output);
        QFETCH(int, edge);
        QFETCH(bool, high);
        QFETCH(int, failWrite);
        QFETCH(int, result);
        QFETCH(std::vector<Words>, writes);
        QFETCH(int, triggers);
        sim::update([&](sim::State& s) {
            const uint64_t forced[4] = {11, 22, 1u << 8, 1u << 9};
            std::copy(forced, forced + 4, s.conveyor.forcedIo);
            s.conveyor.ioWords[1] = high ? (1u << 5) : 0;
        });
        // The controller's transport, refusing the chosen write of the forced outputs.
        CameraTransport transport = CameraTransport::controller();
        auto forcedWritesSeen = std::make_shared<int>(0);
        transport.command = [inner = transport.command, failWrite, forcedWritesSeen](tagUnRealCmdInfo& r) {
            if (r.CmdId == 961 && r.Dir == 2 && ++*forcedWritesSeen == failWrite)
                return 0x44;
            return inner(r);
        };
        CVisionCalibrationFunc f(transport);
        CameraInfo c = textCamera();
        c.TriggerType = 0;
        c.TriggerIoId = output;
        c.TriggerIoEdge = edge == 1 ? 1 : 0;   // the controller takes only these two
        f.setCameraInfo(c);
        connectCamera(f);
        sim::conveyor::clearExchanges();
        m_messages.clear();
        c.TriggerIoEdge = edge;
        QCOMPARE(onWorker([&] { return f.triggerCameraByIo(c); }), result);
        QCOMPARE(forcedWrites(), writes);
        QCOMPARE(sim::state().visionCamera.triggers, triggers);
        const uint64_t forcedAfter[4] = {11, 22, 1u << 8, 1u << 9};
        QVERIFY(std::equal(forcedAfter, forcedAfter + 4, sim::state().conveyor.forcedIo));
        if (result == -1)
            QVERIFY(waitSaid(QStringLiteral("相机触发输出口%1或触发沿无效").arg(output)));
        if (failWrite)
            QVERIFY(waitSaid(QStringLiteral("返回值68")));
        if (result == 0 && writes.size() > 1) {
            // The pulse is held for its pauses, not sent in one burst.
            const auto e = sim::conveyor::exchanges(961);
            QVERIFY(e.back().msecs - e.front().msecs >= 150);
        }
    }

    // Another party (the I/O page, a second pendant) changes the forced outputs while the
    // pulse runs: its change stays, and the pulse puts back only its own output's forcing.
    // Forced before: on {8}, off {9}; the pulse on output 5, rising from low.
    void triggerKeepsOthersChanges_data()
    {
        QTest::addColumn<int>("changeAfter");   // the 961 write after which the change comes
        QTest::addColumn<bool>("ownForcedOn");  // output 5 itself forced on by the operator before
        QTest::addColumn<int>("refuse");        // the 961 write the controller refuses, 0 none
        QTest::addColumn<int>("result");
        QTest::newRow("during the pulse") << 1 << false << 0 << 0;
        QTest::newRow("before the first write") << 0 << false << 0 << 0;
        QTest::newRow("output forced on before the pulse") << 1 << true << 0 << 0;
        QTest::newRow("pulse write refused") << 0 << false << 1 << 0x44;
    }

    void triggerKeepsOthersChanges()
    {
        QFETCH(int, changeAfter);
        QFETCH(bool, ownForcedOn);
        QFETCH(int, refuse);
        QFETCH(int, result);
        const uint64_t bit5 = 1u << 5, bit8 = 1u << 8, bit9 = 1u << 9, bit12 = 1u << 12;
        sim::update([&](sim::State& s) {
            const uint64_t forced[4] = {11, 22, bit8 | (ownForcedOn ? bit5 : 0), bit9};
            std::copy(forced, forced + 4, s.conveyor.forcedIo);
            s.conveyor.ioWords[1] = 0;
        });
        // The other party forces output 12 on and releases output 8, right after the chosen
        // write of the pulse (0: after the pulse read the forced sets).
        CameraTransport transport = CameraTransport::controller();
        auto seen = std::make_shared<int>(0);
        auto changed = std::make_shared<bool>(false);
        transport.command = [inner = transport.command, changeAfter, refuse, seen, changed](tagUnRealCmdInfo& r) {
            const bool write = r.CmdId == 961 && r.Dir == 2;
            if (write && ++*seen == refuse)
                return 0x44;
            const int rt = inner(r);
            const bool readDone = r.CmdId == 961 && r.Dir == 1 && changeAfter == 0;
            if (!*changed && ((write && *seen == changeAfter) || readDone)) {
                *changed = true;
                sim::update([](sim::State& s) {
                    s.conveyor.forcedIo[2] = (s.conveyor.forcedIo[2] | (1u << 12)) & ~uint64_t(1u << 8);
                });
            }
            return rt;
        };
        CVisionCalibrationFunc f(transport);
        CameraInfo c = textCamera();
        c.TriggerType = 0;
        c.TriggerIoId = 5;
        c.TriggerIoEdge = 0;
        f.setCameraInfo(c);
        QCOMPARE(onWorker([&] { return f.triggerCameraByIo(c); }), result);
        QVERIFY(*changed);
        const sim::State state = sim::state();   // a copy: the words stay valid below
        const uint64_t* after = state.conveyor.forcedIo;
        QCOMPARE(after[0], uint64_t(11));
        QCOMPARE(after[1], uint64_t(22));
        QCOMPARE(after[2], bit12 | (ownForcedOn ? bit5 : 0));   // 12 kept, 8 stays released
        QCOMPARE(after[3], bit9);
        // Every write of the pulse carried the change once it was made.
        const auto writes = forcedWrites();
        QVERIFY(!writes.empty());
        QVERIFY((writes.back()[2] & bit12) != 0);
    }

    void triggerReadFails()
    {
        sim::script("Technology::Command.977").failNext(1, 0x31);
        CVisionCalibrationFunc f;
        CameraInfo c = textCamera();
        c.TriggerType = 0;
        QCOMPARE(f.triggerCameraByIo(c), 0x31);
        QVERIFY(waitSaid(QStringLiteral("读取I/O状态失败，返回值49")));
        QVERIFY(forcedWrites().empty());
        sim::script("Technology::Command.977").clear();
    }

    // --- acquisition --------------------------------------------------------------------

    void acquire_data()
    {
        QTest::addColumn<int>("triggerType");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("text");
        QTest::newRow("by text") << 1 << "A,123.5,456.25;" << false << 0 << "";
        QTest::newRow("by output") << 0 << "A,7,8;" << false << 0 << "";
        QTest::newRow("silent camera") << 1 << "A,1,2;" << true << int(CVisionCalibrationFunc::AcquireRecvTimeout)
                                       << "通知控制器接受相机数据超时";
        QTest::newRow("empty reply") << 1 << "" << false << int(CVisionCalibrationFunc::AcquireEmptyReply)
                                     << "获取到的相机数据为空";
        QTest::newRow("not numeric") << 1 << "A,-1,2;" << false << int(CVisionCalibrationFunc::AcquireParseFailed)
                                     << "解析出的相机坐标数据不是纯数字";
    }

    void acquire()
    {
        QFETCH(int, triggerType);
        QFETCH(QString, reply);
        QFETCH(bool, silent);
        QFETCH(int, result);
        QFETCH(QString, text);
        CVisionCalibrationFunc f;
        // A camera that answers gets a generous limit; silence and an empty reply run into it.
        shortLimits(f, result == 0 || result == int(CVisionCalibrationFunc::AcquireParseFailed) ? 30000 : 2000);
        CameraInfo c = textCamera();
        c.TriggerType = triggerType;
        c.TriggerIoId = 3;
        f.setCameraInfo(c);
        connectCamera(f);
        sim::vision::setCameraReply(reply.toStdString(), 300);
        sim::vision::setCameraSilent(silent);
        QCOMPARE(onWorker([&] { return f.acquireCameraPoint(4, true); }), result);
        if (!text.isEmpty())
            QVERIFY(waitSaid(text));
        CameraPoint p{};
        QVERIFY(f.getCameraPos(4, p));
        if (result == 0) {
            const CameraPoint want = reply.startsWith("A,1") ? CameraPoint{123.5, 456.25} : CameraPoint{7, 8};
            QCOMPARE(p, want);
        } else {
            QCOMPARE(p, CameraPoint{});
        }
        // A standalone acquisition leaves the flag as it found it.
        QVERIFY(!Technology::Motion_GetIsVisionCalibrating());
    }

    // The running program's camera sees the robot: each trigger reports the camera model's
    // pixels of the flange where the robot stands then, in the format the pendant set.
    void cameraSeesTheRobot()
    {
        CVisionCalibrationFunc f;
        CameraInfo c = textCamera();
        c.TcpHead = "P:";
        f.setCameraInfo(c);
        connectCamera(f);   // the reply's format goes to the controller with the settings
        sim::vision::setCameraSeesRobot(true);
        for (const double j1 : {0.0, 8.5, -6.25}) {
            sim::update([j1](sim::State& s) { s.joints[0] = j1; });
            double u = 0, v = 0;
            QVERIFY(sim::vision::pixelsAt(sim::state().joints, u, v));
            const int rt = onWorker([&] { return f.acquireCameraPoint(2, true); });
            QVERIFY2(rt == 0, sim::state().visionCamera.reply.c_str());
            CameraPoint p{};
            QVERIFY(f.getCameraPos(2, p));
            QVERIFY2(std::abs(p[0] - u) < 1e-5 && std::abs(p[1] - v) < 1e-5,
                     qPrintable(QString("%1,%2 for %3,%4").arg(p[0]).arg(p[1]).arg(u).arg(v)));
        }
        // A scripted reply replaces the view.
        sim::vision::setCameraReply("P:,1.5,2.5;");
        QCOMPARE(onWorker([&] { return f.acquireCameraPoint(2, true); }), 0);
        CameraPoint p{};
        QVERIFY(f.getCameraPos(2, p));
        QCOMPARE(p, (CameraPoint{1.5, 2.5}));
    }

    void acquireRefused()
    {
        CVisionCalibrationFunc f;
        QCOMPARE(f.acquireCameraPoint(9, true), int(CVisionCalibrationFunc::AcquireRefused));
        QCOMPARE(f.acquireCameraPoint(-1, true), int(CVisionCalibrationFunc::AcquireRefused));
    }

    // Stopped while it waits for the reception: by the flag (the run's stop) or by a stop of
    // the wait, standalone and inside a run; a stop that came before the worker started; and
    // the link to the controller lost (as at a shutdown), which ends the wait at once
    // instead of polling the closed link for the minute.
    void acquireStopped_data()
    {
        QTest::addColumn<bool>("standalone");
        QTest::addColumn<QString>("road");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("text");
        const int stopped = CVisionCalibrationFunc::AcquireStopped;
        const int lost = CVisionCalibrationFunc::AcquireRefused;
        for (bool standalone : {true, false}) {
            const char* kind = standalone ? "standalone" : "run";
            const QString stopText = standalone ? "相机坐标获取已终止" : "视觉标定已终止";
            QTest::addRow("%s, flag", kind) << standalone << "flag" << stopped << stopText;
            QTest::addRow("%s, stop", kind) << standalone << "stop" << stopped << stopText;
            QTest::addRow("%s, stop before the worker", kind) << standalone << "early" << stopped << stopText;
            QTest::addRow("%s, link lost", kind) << standalone << "link" << lost
                                                 << "与控制器的连接已断开，相机坐标获取已终止";
        }
    }

    void acquireStopped()
    {
        QFETCH(bool, standalone);
        QFETCH(QString, road);
        QFETCH(int, result);
        QFETCH(QString, text);
        CVisionCalibrationFunc f;   // the default limit of a minute: only the stop ends it
        f.setCameraInfo(textCamera());
        connectCamera(f);
        sim::vision::setCameraSilent(true);
        if (!standalone)
            Technology::Motion_SetIsVisionCalibrating(true);
        sim::conveyor::clearExchanges();
        m_messages.clear();
        const int triggersBefore = sim::state().visionCamera.triggers;
        f.armCameraWait();
        if (road == "early")
            f.stopCameraWait();
        auto future = std::async(std::launch::async, [&] { return f.acquireCameraPoint(0, standalone); });
        QElapsedTimer t;
        if (road != "early") {
            // Stop once it polls the reception.
            QVERIFY(simtest::waitUntil([] { return sim::conveyor::exchanges(1138).size() >= 3; }, 20000));
            t.start();
            if (road == "flag")
                Technology::Motion_SetIsVisionCalibrating(false);
            else if (road == "stop")
                f.stopCameraWait();
            else
                sim::link::drop();
        } else {
            t.start();
        }
        QVERIFY(simtest::waitUntil([&] { return future.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; },
                                   20000));
        QCOMPARE(future.get(), result);
        QVERIFY2(t.elapsed() < 5000, qPrintable(QString::number(t.elapsed())));
        QVERIFY(waitSaid(text));
        if (road == "early")
            QCOMPARE(sim::state().visionCamera.triggers, triggersBefore);   // the camera was never triggered
        if (road == "link") {
            // No error line per poll of the closed link.
            QVERIFY2(m_messages.size() < 5, qPrintable(m_messages.join('|')));
            sim::link::restore();
        }
        if (standalone && road != "link")   // (a flag beyond a lost link cannot be cleared)
            QVERIFY(!Technology::Motion_GetIsVisionCalibrating());
        Technology::Motion_SetIsVisionCalibrating(false);
    }
};

QTEST_GUILESS_MAIN(TestCameraLinkSim)
#include "tst_CameraLinkSim.moc"
