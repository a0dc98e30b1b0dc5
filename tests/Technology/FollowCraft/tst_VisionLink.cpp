// The controller's camera link driven from the conveyor pages, against the simulated
// controller whose camera client talks TCP to a camera the test runs on loopback (Qt's
// QTcpServer): connect, send and answer, an answer matched to the send that asked for it,
// a silent camera and one that closes, the trigger pulse through a forced output, the
// strict camera address, and the operator's rights.

#include "CameraPeer.h"
#include "ControllerFixture.h"

#include <CFollowFunc.h>
#include <CameraAddress.h>
#include <FollowCraftFile.h>
#include <VisionAnswer.h>
#include <VisionLink.h>

#include <Simulator/Camera/CameraLink.h>
#include <Simulator/Conveyor/Conveyor.h>

#include <QtTest>

#include <atomic>
#include <cstring>
#include <memory>

using namespace FollowCraft;
namespace {

// Supplies all six keys that connect() requires. Head T, separator "," and terminator ";" match
// the answers the camera gives in the vision point tests, and Data is the text sent to the camera.
QVariantMap linkParams(const QString& ip, const QString& port, const QString& data = "T1")
{
    return {{"IPAddr", ip}, {"PortNum", port}, {"Data", data}, {"HeadTcp", "T"},
            {"Separator", ","}, {"Terminator", ";"}};
}

// The controller's transport with the nth forced-I/O write (command 961, direction 2)
// answered with a controller error instead.
RecordTransport failingForcedWrite(int nth)
{
    // The original command is copied into inner before t.command is replaced; calling t.command
    // from inside the new function would call itself without end.
    RecordTransport t = RecordTransport::controller();
    auto inner = t.command;
    // The counter is shared, so copies of the transport, and of the function in it, go on counting
    // the same sequence of writes.
    auto count = std::make_shared<std::atomic<int>>(0);
    t.command = [inner, nth, count](tagUnRealCmdInfo& r) {
        // The counter moves only for forced-I/O writes, since && stops at the first false
        // condition. With nth = 2 the first write passes, the second gets 0x77 and the third
        // passes again. The failed write never reaches the controller, so it is missing from
        // forcedWrites().
        if (r.CmdId == 961 && r.Dir == 2 && ++*count == nth)
            return 0x77;
        return inner(r);
    };
    return t;
}

// The outputs forced on and forced off, one bit per output number: on = 0x28 has bits 3 and 5 set,
// so outputs 3 and 5. The comparison lets QCOMPARE check whole lists of writes.
struct ForcedWrite {
    uint64_t on = 0, off = 0;
    bool operator==(const ForcedWrite& o) const { return on == o.on && off == o.off; }
};

// The forced-output writes the controller received, oldest first.
QList<ForcedWrite> forcedWrites()
{
    QList<ForcedWrite> out;
    for (const auto& e : sim::conveyor::exchanges(961)) {
        // The third byte of the request holds the direction. Reads of the same command are
        // skipped, so the list holds writes alone.
        if (e.request[2] != 2)
            continue;
        ForcedWrite w;
        // The data starts after six bytes and holds four 64-bit words. The third and fourth, at
        // offsets 16 and 24, are the outputs forced on and off. Copying by memcpy avoids reading a
        // word at an unaligned address.
        std::memcpy(&w.on, e.request.data() + 6 + 16, 8);
        std::memcpy(&w.off, e.request.data() + 6 + 24, 8);
        out << w;
    }
    return out;
}
} // namespace

// Lets the list be used as a test data column with addColumn() and QFETCH. The macro specialises a
// Qt template, so it has to stand outside any namespace.
Q_DECLARE_METATYPE(QList<ForcedWrite>)

// The belt store as the conveyor page has it once shown: the controller's configuration
// read (nothing is saved to the controller before that).
struct ShownStore : CFollowFunc {
    // The transport is handed to the base before the read, so a replaced transport also carries
    // this first read. The result of the read isn't checked here.
    explicit ShownStore(RecordTransport transport = RecordTransport::controller()) : CFollowFunc(std::move(transport))
    {
        readFollowCraftCfg();
    }
};

class TestVisionLink : public QObject
{
    Q_OBJECT

    ControllerFixture m_fx;
    // Made anew for each test and data row, so the port, the connection counts and the received
    // texts start from nothing.
    std::unique_ptr<CameraPeer> m_camera;

    bool said(const QString& text) const { return m_fx.said(text); }
    bool waitSaid(const QString& text) { return m_fx.waitSaid(text); }
    QString messages() const { return m_fx.messages.join('|'); }

    // Connects the link to the loopback camera.
    void connectCamera(VisionLink& link)
    {
        // A failed check inside this helper returns from the helper only; the test that called it
        // carries on.
        QCOMPARE(link.connect(linkParams("127.0.0.1", QString::number(m_camera->port()))), 0);
        // connect() may return before the camera's side has noticed the new connection, so the
        // count is polled rather than read once.
        QTRY_COMPARE_WITH_TIMEOUT(m_camera->connections(), 1, 10000);
    }

    // Reads the parameters, changes the output and the edge and writes them back, so the other
    // camera settings are kept. The exchange log is cleared last, leaving only what the test does
    // afterwards.
    static void setTrigger(CFollowFunc& store, int16_t output, int16_t edge)
    {
        CameraBasicPara p;
        store.getCameraBasicPara(p);
        p.TriggerDoId = output;
        p.TriggerEdge = edge;
        QCOMPARE(store.setCameraBasicPara(p), 0);
        sim::conveyor::clearExchanges();
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_fx.start(&error), qPrintable(error));
    }

    void init()
    {
        // The simulated controller's camera client is shared by all tests, so a link left open by
        // the previous one has to be closed before the state is reset.
        sim::camera::controllerCamera().close();
        simtest::resetConnected();
        sim::update([](sim::State& s) { s.userMode = 3; });
        sim::conveyor::clearExchanges();
        QVERIFY(m_fx.clearMessages());
        QVERIFY(m_fx.seed(std::vector<FollowCoorCfg>(16)));
        // The camera listens before the test body runs, because the tests put its port into the
        // connect parameters.
        m_camera = std::make_unique<CameraPeer>();
        QVERIFY(m_camera->listen());
    }

    // Qt Test also runs this after a failed test. The controller's client is closed first, then
    // the camera it was talking to is destroyed.
    void cleanup()
    {
        sim::camera::controllerCamera().close();
        m_camera.reset();
    }

    // --- addresses and parameters ---------------------------------------------------------

    void addressIsStrictAndNormalised_data()
    {
        // An empty stored text means that the address was refused.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored");
        QTest::newRow("plain") << "192.168.1.10" << "192.168.1.10";
        QTest::newRow("leading zeros") << "192.168.001.010" << "192.168.1.10";
        QTest::newRow("limits") << "255.255.255.255" << "255.255.255.255";
        QTest::newRow("one zero part") << "10.0.0.1" << "10.0.0.1";
        // Well formed, yet refused: an address of all zeros names no camera.
        QTest::newRow("unspecified") << "0.0.0.0" << "";
        QTest::newRow("part above 255") << "192.168.1.256" << "";
        QTest::newRow("four empty parts") << "..." << "";
        QTest::newRow("one empty part") << "192..1.10" << "";
        QTest::newRow("three parts") << "192.168.1" << "";
        QTest::newRow("five parts") << "192.168.1.10.5" << "";
        QTest::newRow("shorthand") << "10.1" << "";
        QTest::newRow("whole number") << "3232235786" << "";
        QTest::newRow("hex part") << "0x7f.0.0.1" << "";
        // Leading zeros are accepted only within three digits: 001 passes, 0192 does not, although
        // its value is in range.
        QTest::newRow("four digits") << "0192.168.1.10" << "";
        QTest::newRow("space") << "192.168.1.10 " << "";
        QTest::newRow("sign") << "+192.168.1.10" << "";
        QTest::newRow("IPv6") << "::1" << "";
        QTest::newRow("host name") << "camera.local" << "";
        // These count as digits in Unicode, so a digit test that isn't limited to ASCII would let
        // them through.
        QTest::newRow("full-width digits") << QString::fromUtf8("１９２.168.1.10") << "";
        QTest::newRow("empty") << "" << "";
    }

    void addressIsStrictAndNormalised()
    {
        QFETCH(QString, text);
        QFETCH(QString, stored);
        QCOMPARE(CameraAddress::normalised(text), stored);
    }

    void connectChecksParameters_data()
    {
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("message");
        // The port is a bad one as well. Getting -1 and not -2 shows that the keys are checked
        // before the port.
        QVariantMap noTerminator = linkParams("127.0.0.1", "1024");
        noTerminator.remove("Terminator");
        QTest::newRow("missing key before any check") << noTerminator << -1 << "连接参数错误";
        // 1024 is refused, so the accepted ports lie above it, up to 65535.
        QTest::newRow("port 1024") << linkParams("127.0.0.1", "1024") << -2 << "端口号非法，请输入有效的端口号";
        QTest::newRow("port 65536") << linkParams("127.0.0.1", "65536") << -2 << "端口号非法，请输入有效的端口号";
        QTest::newRow("port not a number") << linkParams("127.0.0.1", "abc") << -2 << "端口号非法，请输入有效的端口号";
        // The highest port is paired with a bad address: the result -3 shows that the port passed
        // and that the address is checked after it, without a connection being tried.
        QTest::newRow("port 65535 passes, IP checked") << linkParams("1.2.3", "65535") << -3 << "IP错误";
        QTest::newRow("empty IP parts") << linkParams("...", "3000") << -3 << "IP错误";
        QTest::newRow("IP part above 255") << linkParams("192.168.1.300", "3000") << -3 << "IP错误";
        QTest::newRow("IPv6 refused") << linkParams("::1", "3000") << -3 << "IP错误";
    }

    void connectChecksParameters()
    {
        QFETCH(QVariantMap, params);
        QFETCH(int, result);
        QFETCH(QString, message);
        ShownStore store;
        VisionLink link(store);
        QCOMPARE(link.connect(params), result);
        QVERIFY2(waitSaid(message), qPrintable(messages()));
        // A refused set of parameters is neither sent to the controller nor stored, so the
        // previously stored address, here an empty one, remains.
        QVERIFY(sim::conveyor::exchanges(1559).empty());
        VisionConnectPara stored;
        store.getVisionConnectPara(stored);
        QCOMPARE(stored.IPAddr[0], '\0');
    }

    // --- the link against the camera --------------------------------------------------------

    void connectSendAnswer()
    {
        ShownStore store;
        VisionLink link(store);
        QCOMPARE(link.connectStatus(), 0);
        // The padded address is used on purpose: the link must connect with it and store it as
        // 127.0.0.1.
        QCOMPARE(link.connect(linkParams("127.000.000.001", QString::number(m_camera->port()), "PING")), 0);
        QVERIFY(waitSaid("连接成功"));
        QTRY_COMPARE_WITH_TIMEOUT(m_camera->connections(), 1, 10000);
        VisionConnectPara stored;
        store.getVisionConnectPara(stored);
        QCOMPARE(QByteArray(stored.IPAddr), QByteArray("127.0.0.1"));    // normalised
        QCOMPARE(stored.PortNum, int(m_camera->port()));
        QCOMPARE(link.connectStatus(), 1);

        // test() sends the stored Data text and returns what the camera answers. Without
        // setReply() the camera returns the text with "ok:" in front.
        const QVariant answer = link.test();
        QCOMPARE(answer.toString(), QStringLiteral("ok:PING"));
        QCOMPARE(m_camera->texts(), QList<QByteArray>{"PING"});

        QCOMPARE(link.disconnect(), 0);
        // The closing of the connection travels over TCP, so the camera may see it only after
        // disconnect() has returned.
        QTRY_COMPARE_WITH_TIMEOUT(m_camera->closedByClient(), 1, 10000);
        QCOMPARE(link.connectStatus(), 0);
    }

    // The camera takes its time: the answer is waited for, and each send gets its own.
    void answerMatchedToItsSend()
    {
        ShownStore store;
        VisionLink link(store);
        connectCamera(link);
        m_camera->setDelayMs(400);
        int n = 0;
        // The number goes up with each answer. If the second test() took the first answer again,
        // it would return answer1 and fail.
        m_camera->setReply([&n](const QByteArray& text) { return "answer" + QByteArray::number(++n) + ":" + text; });
        QCOMPARE(link.test().toString(), QStringLiteral("answer1:T1"));
        QCOMPARE(link.test().toString(), QStringLiteral("answer2:T1"));
    }

    // An answer that comes after the wait has given up belongs to that send, not the next.
    void lateAnswerIsNotTakenForTheNextSend()
    {
        ShownStore store;
        VisionLink link(store);
        // The first limit is the time to wait for an answer in milliseconds. With 300 here and a
        // camera that takes 1500, the link has given up long before the answer comes.
        link.setLimits({300, 20, 100});
        connectCamera(link);
        m_camera->setDelayMs(1500);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!link.test().isValid());
        QVERIFY(clock.elapsed() >= 300);
        // The late answer reaches the controller...
        QTRY_VERIFY_WITH_TIMEOUT(!sim::camera::controllerCamera().answer().text.empty(), 10000);
        // ...and the next send asks afresh.
        m_camera->setDelayMs(0);
        // The new prefix tells the two answers apart: the late one begins with "ok:", so a link
        // that took it for the second send would not return "fresh:T1".
        m_camera->setReply([](const QByteArray& text) { return "fresh:" + text; });
        // The wait is made long again, so that the second send can't end by running out of time.
        link.setLimits({5000, 20, 100});
        QCOMPARE(link.test().toString(), QStringLiteral("fresh:T1"));
    }

    void silentCameraEndsAtTheLimit()
    {
        ShownStore store;
        VisionLink link(store);
        // The clock below must show at least these 500 ms, so the link has to wait the full time
        // and not return early without an answer.
        link.setLimits({500, 20, 100});
        connectCamera(link);
        m_camera->setMode(CameraPeer::Mode::Silent);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!link.test().isValid());
        QVERIFY(clock.elapsed() >= 500);
        QVERIFY(!link.visionPoints().isValid());
        // Both texts did reach the camera, so the two invalid results come from its silence and
        // not from a send that failed.
        QTRY_COMPARE_WITH_TIMEOUT(m_camera->texts().size(), 2, 10000);
    }

    void cameraThatClosesIsSeen()
    {
        ShownStore store;
        VisionLink link(store);
        connectCamera(link);
        // The mode is changed once the link is up, so the connection is lost during the send and
        // not while connecting.
        m_camera->setMode(CameraPeer::Mode::Close);
        QVERIFY(!link.test().isValid());
        QTRY_COMPARE_WITH_TIMEOUT(link.connectStatus(), 0, 10000);
        // Nothing to send to: the controller refuses the send.
        QVERIFY(!link.test().isValid());
        // Checked first because back() on an empty list is undefined. The last exchange then shows
        // that the send did go to the controller and that the controller itself answered "not
        // connected".
        QVERIFY(!sim::conveyor::exchanges(1559).empty());
        QCOMPARE(sim::conveyor::exchanges(1559).back().result, int(sim::conveyor::CameraNotConnected));
    }

    void connectWithoutCameraFails()
    {
        quint16 port = 0;
        {
            // Port 0 lets the system pick a free port. The server closes at the end of this block,
            // which leaves a valid port number on which nothing is listening.
            QTcpServer gone;
            QVERIFY(gone.listen(QHostAddress::LocalHost, 0));
            port = gone.serverPort();
        }
        ShownStore store;
        VisionLink link(store);
        QCOMPARE(link.connect(linkParams("127.0.0.1", QString::number(port))), -5);
        QVERIFY(!said("连接成功"));
        QCOMPARE(link.connectStatus(), 0);
    }

    // --- vision points -------------------------------------------------------------------------

    void visionPointsFromTheCamera()
    {
        ShownStore store;
        VisionLink link(store);
        connectCamera(link);
        m_camera->setReply([](const QByteArray&) {
            // The head is followed by nine x,y pairs, each ended by ";". After "T," is taken off,
            // the first pair is 1.5,2 and is returned as the texts "1.500" and "2.000".
            return QByteArray("T,1.5,2;3,4;5,6;7,8;9,10;11,12;13,14;15,16;17,18;");
        });
        const QVariantList points = link.visionPoints().toList();
        QCOMPARE(points.size(), 9);
        QCOMPARE(points[0].toList(), (QVariantList{"1.500", "2.000"}));
        QCOMPARE(points[8].toList(), (QVariantList{"17.000", "18.000"}));
        QCOMPARE(m_camera->texts(), QList<QByteArray>{"T1"});
    }

    void visionPointsMalformed_data()
    {
        // A wrong head or a wrong number of points gives an invalid result. A wrong pair among
        // nine gives an empty list.
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("kind");       // 0 invalid, 1 empty list
        QTest::addColumn<QString>("message");
        // The answer is complete apart from the lower-case t, so the head is compared with regard
        // to case.
        QTest::newRow("head in other case") << QByteArray("t,1,2;3,4;5,6;7,8;9,10;11,12;13,14;15,16;17,18;")
                                            << 0 << "视觉数据格式不正确，帧头不匹配";
        // The number at the end of the message is the count of points found, here 2 instead of 9.
        QTest::newRow("two points") << QByteArray("T,1,2;3,4;") << 0 << "视觉数据格式不正确，分隔符';'数量错误 2";
        // This row and the next still have nine parts, so they pass the count and fail on the
        // second pair alone: "34" has no separator, "3,4,5" has two.
        QTest::newRow("pair without separator") << QByteArray("T,1,2;34;5,6;7,8;9,10;11,12;13,14;15,16;17,18;")
                                                << 1 << "视觉数据格式不正确";
        QTest::newRow("pair with two separators") << QByteArray("T,1,2;3,4,5;5,6;7,8;9,10;11,12;13,14;15,16;17,18;")
                                                  << 1 << "视觉数据格式不正确";
    }

    void visionPointsMalformed()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, kind);
        QFETCH(QString, message);
        ShownStore store;
        VisionLink link(store);
        link.setLimits({800, 20, 100});
        connectCamera(link);
        // The answer is captured by value, so the camera keeps its own copy however late it
        // replies.
        m_camera->setReply([answer](const QByteArray&) { return answer; });
        const QVariant result = link.visionPoints();
        if (kind == 0)
            QVERIFY(!result.isValid());
        else
            QCOMPARE(result.toStringList(), QStringList());
        QVERIFY2(waitSaid(message), qPrintable(messages()));
    }

    // Outcome 0 is a usable answer, 1 an empty one and 2 a wrong number of points. The number of
    // parts is reported for outcome 2 as well, so ten points give 10.
    void answerParsing_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<int>("parts");
        QTest::addColumn<QString>("firstX");
        QTest::newRow("nine points") << "T,1.5,2;3,4;5,6;7,8;9,10;11,12;13,14;15,16;17,18;" << 0 << 9 << "1.500";
        // The last terminator is optional, and empty parts between or after terminators don't
        // count: both this row and the next give nine points.
        QTest::newRow("no last terminator") << "T,1,2;3,4;5,6;7,8;9,10;11,12;13,14;15,16;17,18" << 0 << 9 << "1.000";
        QTest::newRow("empty parts dropped") << "T,1,2;;3,4;5,6;7,8;9,10;11,12;13,14;15,16;17,18;;" << 0 << 9 << "1.000";
        QTest::newRow("empty answer") << "" << 1 << 0 << "";
        QTest::newRow("head only") << "T" << 2 << 0 << "";
        QTest::newRow("ten points") << "T,1,2;3,4;5,6;7,8;9,10;11,12;13,14;15,16;17,18;19,20;" << 2 << 10 << "";
        // A value that isn't a number doesn't refuse the answer; it reads as 0.000. Values are
        // rounded to three decimals, so -1.23456 becomes -1.235.
        QTest::newRow("not a number reads 0") << "T,x,2;3,4;5,6;7,8;9,10;11,12;13,14;15,16;17,18;" << 0 << 9 << "0.000";
        QTest::newRow("negative, many decimals") << "T,-1.23456,2;3,4;5,6;7,8;9,10;11,12;13,14;15,16;17,18;" << 0 << 9 << "-1.235";
    }

    void answerParsing()
    {
        QFETCH(QString, answer);
        QFETCH(int, outcome);
        QFETCH(int, parts);
        QFETCH(QString, firstX);
        const auto p = VisionAnswer::parse(answer, "T", ",", ";");
        QCOMPARE(int(p.outcome), outcome);
        QCOMPARE(p.parts, parts);
        // The pairs are looked at only for a usable answer; the other rows have no first pair to
        // compare.
        if (p.outcome == VisionAnswer::Outcome::Ok)
            QCOMPARE(p.pairs[0].first, firstX);
    }

    // --- trigger ------------------------------------------------------------------------------

    // Output 3 pulsed with the operator's own forced outputs 5 (on) and 7 (off) in place.
    void triggerPulsesOnlyItsOutput_data()
    {
        QTest::addColumn<int>("edge");
        QTest::addColumn<bool>("outputOn");
        QTest::addColumn<QList<ForcedWrite>>("writes");
        // Output 3 is bit 0x08, the operator's outputs 5 and 7 are 0x20 and 0x80. Forcing on gives
        // 0x20 + 0x08 = 0x28, forcing off 0x80 + 0x08 = 0x88, and the restore has neither, so the
        // operator's own bits are in every write.
        const ForcedWrite forceOn{0x28, 0x80}, forceOff{0x20, 0x88}, restore{0x20, 0x80};
        // A rising edge needs the output to be off first. If it is on, it is forced off, then on;
        // if it is already off, forcing it on is enough. The falling edge is the mirror image, and
        // each sequence ends with the restore.
        QTest::newRow("rising, output on") << 0 << true << QList<ForcedWrite>{forceOff, forceOn, restore};
        QTest::newRow("rising, output off") << 0 << false << QList<ForcedWrite>{forceOn, restore};
        QTest::newRow("falling, output on") << 1 << true << QList<ForcedWrite>{forceOff, restore};
        QTest::newRow("falling, output off") << 1 << false << QList<ForcedWrite>{forceOn, forceOff, restore};
    }

    void triggerPulsesOnlyItsOutput()
    {
        QFETCH(int, edge);
        QFETCH(bool, outputOn);
        QFETCH(QList<ForcedWrite>, writes);
        // Words 2 and 3 are the operator's forced outputs, and bit 3 of ioWords[1] is the present
        // level of output 3. Words 0 and 1 get values of their own, so that any change to them
        // shows.
        sim::update([&](sim::State& s) {
            s.conveyor.forcedIo[0] = 0x11;
            s.conveyor.forcedIo[1] = 0x22;
            s.conveyor.forcedIo[2] = 0x20;
            s.conveyor.forcedIo[3] = 0x80;
            s.conveyor.ioWords[1] = outputOn ? 0x8 : 0;
        });
        ShownStore store;
        setTrigger(store, 3, int16_t(edge));
        VisionLink link(store);
        QCOMPARE(link.trigger(), 0);
        QCOMPARE(forcedWrites(), writes);
        // A write carries all four words at once, so the trigger has to send back the first two as
        // it read them; otherwise pulsing an output would also change those.
        for (const auto& e : sim::conveyor::exchanges(961))
            if (e.request[2] == 2) {
                uint64_t w0 = 0, w1 = 0;
                std::memcpy(&w0, e.request.data() + 6, 8);
                std::memcpy(&w1, e.request.data() + 14, 8);
                QCOMPARE(w0, uint64_t(0x11));
                QCOMPARE(w1, uint64_t(0x22));
            }
        QVERIFY(waitSaid("触发成功"));
    }

    void triggerRefusesWhatItCannotDrive_data()
    {
        QTest::addColumn<int>("output");
        QTest::addColumn<int>("edge");
        QTest::newRow("no output") << -1 << 0;
        // The outputs are bits of a 64-bit word, so 63 is the highest and 64 the first that
        // doesn't fit. Each row has just one bad value, so an output and an edge are each refused
        // on their own.
        QTest::newRow("output 64") << 64 << 0;
        QTest::newRow("output 200") << 200 << 1;
        QTest::newRow("edge 2") << 3 << 2;
        QTest::newRow("negative edge") << 3 << -1;
    }

    void triggerRefusesWhatItCannotDrive()
    {
        QFETCH(int, output);
        QFETCH(int, edge);
        ShownStore store;
        setTrigger(store, int16_t(output), int16_t(edge));
        VisionLink link(store);
        QCOMPARE(link.trigger(), -1);
        // The values are checked before the first write, so a refused trigger leaves the outputs
        // untouched.
        QVERIFY(forcedWrites().isEmpty());
        QVERIFY(waitSaid("相机触发输出口或触发沿无效"));
        QVERIFY(!said("触发成功"));
    }

    // A refused write leaves the forced sets as they were read.
    void triggerRestoresOnFailure_data()
    {
        // Each failing step has its own result. Rising with the output on writes off, on, restore:
        // a refusal of write 1 gives -3, of write 2 gives -4. Falling with the output off writes
        // on, off, restore and gives -5 and -6.
        QTest::addColumn<int>("edge");
        QTest::addColumn<bool>("outputOn");
        QTest::addColumn<int>("failingWrite");
        QTest::addColumn<int>("result");
        QTest::newRow("rising: forcing off refused") << 0 << true << 1 << -3;
        QTest::newRow("rising: forcing on refused") << 0 << true << 2 << -4;
        QTest::newRow("falling: forcing on refused") << 1 << false << 1 << -5;
        QTest::newRow("falling: forcing off refused") << 1 << false << 2 << -6;
    }

    void triggerRestoresOnFailure()
    {
        QFETCH(int, edge);
        QFETCH(bool, outputOn);
        QFETCH(int, failingWrite);
        QFETCH(int, result);
        sim::update([&](sim::State& s) {
            s.conveyor.forcedIo[2] = 0x20;
            s.conveyor.forcedIo[3] = 0x80;
            s.conveyor.ioWords[1] = outputOn ? 0x8 : 0;
        });
        ShownStore store(failingForcedWrite(failingWrite));
        setTrigger(store, 3, int16_t(edge));
        VisionLink link(store);
        QCOMPARE(link.trigger(), result);
        // The refused write is answered by the transport and never gets here. With failingWrite 1
        // the list would be empty if trigger() returned at once, so the check for an entry shows
        // that the restore is sent even then.
        const auto w = forcedWrites();
        QVERIFY(!w.isEmpty());
        QCOMPARE(w.back(), (ForcedWrite{0x20, 0x80}));
        const sim::State s = sim::state();
        QCOMPARE(s.conveyor.forcedIo[2], uint64_t(0x20));
        QCOMPARE(s.conveyor.forcedIo[3], uint64_t(0x80));
        QVERIFY(waitSaid("相机触发失败"));
        QVERIFY(!said("触发成功"));
    }

    // The pulse itself works and only the last write fails. That is still reported as an error,
    // -7, and not as success, because the output may have stayed forced.
    void triggerReportsAFailedRestore()
    {
        sim::update([](sim::State& s) { s.conveyor.ioWords[1] = 0; });
        ShownStore store(failingForcedWrite(2));   // edge 0, output off: on, then restore
        setTrigger(store, 3, 0);
        VisionLink link(store);
        QCOMPARE(link.trigger(), -7);
        QVERIFY(!said("触发成功"));
    }

    // --- rights -----------------------------------------------------------------------------------

    void rightsRefused_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("user mode 2") << 0 << "当前用户不包含此操作权限";
        QTest::newRow("no control granted") << 1 << "当前用户不包含此操作权限";
        QTest::newRow("control taken elsewhere") << 2 << "当前用户不包含此操作权限";
        QTest::newRow("controller offline") << 3 << "控制器未连接";
    }

    // Runs all five operations of the link under one fault and checks that none sends a command or
    // opens a connection to the camera.
    void rightsRefused()
    {
        QFETCH(int, fault);
        QFETCH(QString, message);
        ShownStore store;
        // Done before the fault is set, with a valid output and edge. trigger() also returns -1
        // for invalid values, so with a bad setting the result would not show that the rights were
        // checked.
        setTrigger(store, 3, 0);
        sim::update([fault](sim::State& s) {
            if (fault == 0)
                s.userMode = 2;
            if (fault == 1)
                s.conveyor.checks[0x10002] = false;
            if (fault == 2)
                s.conveyor.checks[0x100000] = true;
            if (fault == 3)
                s.onlineOverride = 0;
        });
        VisionLink link(store);
        // The parameters are good and the camera is listening, so this call would succeed without
        // the fault.
        QCOMPARE(link.connect(linkParams("127.0.0.1", QString::number(m_camera->port()))), -1);
        QCOMPARE(link.disconnect(), -1);
        QCOMPARE(link.trigger(), -1);
        QVERIFY(!link.test().isValid());
        QVERIFY(!link.visionPoints().isValid());
        QVERIFY2(waitSaid(message), qPrintable(messages()));
        QVERIFY(sim::conveyor::exchanges(1559).empty());
        QVERIFY(sim::conveyor::exchanges(961).empty());
        // Looks at it from the camera's side as well: no connection was opened at any point.
        QCOMPARE(m_camera->connections(), 0);
    }
};

// Creates the QCoreApplication that Qt's sockets and the QTRY_ waits rely on, without needing a
// display.
QTEST_GUILESS_MAIN(TestVisionLink)
#include "tst_VisionLink.moc"
