// The model library on the simulated controller: its events follow the state and run on
// their own thread, unsubscribing waits for a running callback, and the controller side of
// the records validates what it receives.

#include <SimTestSupport.h>
#include <Simulator/Conveyor/Conveyor.h>
#include <Simulator/FtpStore.h>
#include <Techora/Technology.h>
#include <Datrel/DataSrv.h>

#include <QScopeGuard>
#include <QtTest>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

// Collects the events of one name with their int payload and the thread they ran on.  It
// unsubscribes when it goes, however its case ends: no later event reaches it.
struct Recorder {
    // Guards values and threads, which the event thread fills while the test thread may be
    // counting.
    std::mutex mutex;
    std::vector<int> values;
    std::vector<std::thread::id> threads;
    std::string name;

    // The callback holds a pointer to this object, so it has to be unsubscribed before the members
    // go. The mutex must not be held here: unsubscribing waits for a running callback, and that
    // callback may be waiting for the same mutex.
    ~Recorder()
    {
        if (!name.empty())
            Technology::Event_Unsubscribe(name);
    }
    void subscribe(const std::string& event)
    {
        // The name is kept for the destructor, which can release just one subscription. Use one
        // Recorder for one event.
        name = event;
        Technology::Event_Subscribe(name, [this](void* payload) {
            std::lock_guard<std::mutex> lock(mutex);
            // The value -999 marks an event that came without a payload, and the data rows expect
            // it for such events. Where there is a payload, it must hold at least the bytes of an
            // int.
            int v = -999;
            if (payload)
                std::memcpy(&v, payload, sizeof v);
            values.push_back(v);
            threads.push_back(std::this_thread::get_id());
        }, nullptr);
    }
    int count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return int(values.size());
    }
};

// A page-like subscriber: subscribes when made, unsubscribes when destroyed, and uses its
// own members from the callback.  It tells its own thread by a queued call, one at a time:
// the event thread fires without pause, and a page has only to know that something changed.
class Page : public QObject
{
    Q_OBJECT
public:
    // The subscription comes last, in the body, when all members exist: the event thread may call
    // back before the constructor returns. The counter belongs to the caller and must outlive the
    // page.
    explicit Page(std::atomic<int>* seen) : m_seen(seen), m_buffer(64, 'p')
    {
        Technology::Event_Subscribe("userChanged", [this](void*) {
            // At 64 characters the string exceeds the usual in-object storage and lives on the
            // heap, so a write after destruction hits freed memory. The index wraps from 63 to 0.
            m_buffer[size_t(m_hits++ % 64)] = 'q';
            m_seen->fetch_add(1);
            // The exchange returns the old flag, so only the first event since the last takeChange
            // queues a call. Without this, calls would pile up faster than the page's thread runs
            // them.
            if (!m_told.exchange(true))
                QMetaObject::invokeMethod(this, "takeChange", Qt::QueuedConnection);
        }, nullptr);
    }
    // Runs before the members are destroyed, and waits for a callback still in progress. A
    // takeChange call still queued is discarded by the QObject destructor.
    ~Page() override { Technology::Event_Unsubscribe("userChanged"); }
signals:
    void changed();
private:
    Q_INVOKABLE void takeChange()
    {
        // Cleared before the signal, so that an event arriving while the slots run queues a new
        // call and is not lost.
        m_told = false;
        emit changed();
    }

    std::atomic<int>* m_seen;
    std::string m_buffer;
    int m_hits = 0;
    std::atomic<bool> m_told{false};
};

// Zeroing the whole record matters: the controller refuses a request whose reserved bytes are not
// zero, as recordValidation shows.
tagUnRealCmdInfo command(uint16_t id, uint8_t dir)
{
    tagUnRealCmdInfo r;
    std::memset(&r, 0, sizeof r);
    r.CmdId = id;
    r.Dir = dir;
    return r;
}

// The header has to be filled like this for a request to be accepted: recordValidation gets
// BadRequest for a Length of 100 and for a Head1 of 0.
tagExtraDataIo bulk(uint16_t id)
{
    tagExtraDataIo r;
    std::memset(&r, 0, sizeof r);
    r.CmdId = id;
    r.Head1 = 1;
    r.Head2 = 1;
    r.Length = 864;
    r.Payload[0] = 1;
    return r;
}

} // namespace

class TestTechora : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(simtest::start());
        // PENDARA_SANDBOX has to be set by now. An unset variable reads as empty and would make
        // the store root "/store".
        sim::ftp::setStoreRoot(QString::fromLocal8Bit(qgetenv("PENDARA_SANDBOX")) + "/store");
    }

    // The order counts. The reset may itself fire events, the flush delivers them before a case
    // subscribes, and the log of exchanges is emptied last so that a case finds only its own.
    void init()
    {
        simtest::resetConnected();
        QVERIFY(sim::conveyor::flushEvents());
        sim::conveyor::clearExchanges();
    }

    // The change column picks the switch branch in the test. The payload column is the first int
    // of the event's data, or the Recorder's -999 where the event carries none.
    void eventsFollowTheState_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("change");
        QTest::addColumn<int>("payload");
        QTest::newRow("user") << "userChanged" << 0 << 3;
        QTest::newRow("device mode") << "deviceModeChanged" << 1 << 2;
        QTest::newRow("enable") << "enableChanged" << 2 << 1;
        QTest::newRow("debug mode") << "debugModeChanged" << 3 << 1;
        QTest::newRow("disconnect") << "disconnect" << 4 << 0;
        QTest::newRow("master link") << "Events_MasterConnectChanged" << 5 << 1;
        QTest::newRow("slave link") << "Events_SlaveConnectChanged" << 6 << -999;
        QTest::newRow("remote device") << "Events_MonitorDeviceStateChanged" << 7 << -999;
    }

    void eventsFollowTheState()
    {
        QFETCH(QString, name);
        QFETCH(int, change);
        QFETCH(int, payload);
        Recorder rec;
        rec.subscribe(name.toStdString());
        sim::update([change](sim::State& s) {
            switch (change) {
            case 0: s.userMode = 3; break;
            case 1: s.deviceMode = 2; break;
            case 2: s.enabled = true; break;
            case 3: s.debugMode = 1; break;
            case 4: break;
            case 5: s.conveyor.oneToMore.masterSlaveState = 1; break;
            case 6: s.conveyor.oneToMore.slaves[2].state = 1; break;
            case 7: s.conveyor.oneToMore.remoteDevices[0].state = 1; break;
            }
        });
        // The loss of the link is not set through a state field, so its switch branch is empty and
        // the drop follows the update.
        if (change == 4)
            sim::link::drop();
        // Events are delivered on another thread. The flush waits for them, so the count below
        // needs no polling.
        QVERIFY(sim::conveyor::flushEvents());
        // Comparing the count first also protects the next lines: a mismatch ends the case before
        // values[0] is read from an empty vector.
        QCOMPARE(rec.count(), 1);
        QCOMPARE(rec.values[0], payload);
        QVERIFY(rec.threads[0] != std::this_thread::get_id());
        // The same value again fires nothing.
        sim::update([](sim::State&) {});
        QVERIFY(sim::conveyor::flushEvents());
        QCOMPARE(rec.count(), 1);
    }

    void loginFiresUserChanged()
    {
        Recorder rec;
        rec.subscribe("userChanged");
        // The password has to be in the state before the login that is checked against it. Index 2
        // belongs to the mode 2 used below, which is also the payload expected from the event.
        sim::update([](sim::State& s) { s.passwords[2] = "pw"; });
        int mode = 2;
        QCOMPARE(sim::user()->login(mode, "pw"), 0);
        QVERIFY(sim::conveyor::flushEvents());
        QCOMPARE(rec.count(), 1);
        QCOMPARE(rec.values[0], 2);
        QCOMPARE(Technology::User_GetCurrentMode(), 2);
    }

    // Unsubscribing while the callback runs returns only after it has finished.
    void unsubscribeWaitsForRunningCallback()
    {
        // The callback sets running on entry, spins until release, and sets finished as its last
        // act. So finished is true after the unsubscribe only if that call really waited.
        std::atomic<bool> running{false}, finished{false}, release{false};
        Technology::Event_Subscribe("Events_MonitorMasterDataChanged", [&](void*) {
            running = true;
            while (!release)
                std::this_thread::yield();
            finished = true;
        }, nullptr);
        sim::conveyor::fireEvent("Events_MonitorMasterDataChanged", {1, 2, 3});
        // Without this wait the unsubscribe could remove the callback before it ever started, and
        // the case would prove nothing.
        QTRY_VERIFY_WITH_TIMEOUT(running.load(), 10000);
        // The release needs a thread of its own, because the test thread is blocked in
        // Event_Unsubscribe until the callback ends.
        std::thread releaser([&] {
            // The callback is held until the unsubscribe below has begun to wait.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            release = true;
        });
        QCOMPARE(Technology::Event_Unsubscribe("Events_MonitorMasterDataChanged"), 0);
        QVERIFY(finished.load());
        releaser.join();
        // The subscription is already gone, so a second call finds nothing under this name and
        // returns -1.
        QCOMPARE(Technology::Event_Unsubscribe("Events_MonitorMasterDataChanged"), -1);
    }

    void callbackMayUnsubscribeItself()
    {
        // Declared before the guard, so it is destroyed after it: the event is unsubscribed while
        // the counter still exists.
        std::atomic<int> calls{0};
        // Gone however the case ends (the callback counts into this frame).
        const auto gone = qScopeGuard([] { Technology::Event_Unsubscribe("Events_SlaveConnectChanged"); });
        Technology::Event_Subscribe("Events_SlaveConnectChanged", [&](void*) {
            ++calls;
            // This call comes from inside the callback. If it waited for the running callback as a
            // call from another thread does, it would wait for itself for ever.
            Technology::Event_Unsubscribe("Events_SlaveConnectChanged");
        }, nullptr);
        sim::conveyor::fireEvent("Events_SlaveConnectChanged");
        // The second event has no subscriber left, so the count stays at 1. That the flush returns
        // also shows that the event thread is not stuck.
        sim::conveyor::fireEvent("Events_SlaveConnectChanged");
        QVERIFY(sim::conveyor::flushEvents());
        QCOMPARE(calls.load(), 1);
    }

    // Pages made and destroyed while the event thread delivers their event without pause:
    // no callback may reach a destroyed page (the sanitizer build sees it if one does).
    void eventsWhilePagesAreDestroyed()
    {
        std::atomic<bool> stop{false};
        std::atomic<int> seen{0};
        std::thread firing([&] {
            while (!stop) {
                sim::conveyor::fireEvent("userChanged", {1, 0, 0, 0});
                // Each event is delivered before the next is fired, so the queue cannot grow
                // without limit.
                sim::conveyor::flushEvents();
            }
        });
        QElapsedTimer t;
        t.start();
        // The loop makes at least 300 pages and goes on until 50 callbacks were seen, but starts
        // no new page after 30 seconds. With 300 pages and 20 callbacks, for example, it
        // continues.
        for (int i = 0; (i < 300 || seen.load() < 50) && t.elapsed() < 30000; ++i) {
            auto* page = new Page(&seen);
            // Every third page gets the chance to run its queued takeChange while it lives. The
            // others may be deleted with that call still pending, so both ways of ending are
            // exercised.
            if (i % 3 == 0)
                QCoreApplication::processEvents();
            std::this_thread::yield();
            delete page;
        }
        // The firing thread uses stop by reference, so it is joined before this frame ends. The
        // flush after it then meets no new events.
        stop = true;
        firing.join();
        QVERIFY(sim::conveyor::flushEvents(30000));
        QCoreApplication::processEvents();
        // Without a single callback the loop would have passed while testing nothing.
        QVERIFY(seen.load() > 0);
    }

    void monitorDataPushed()
    {
        std::mutex m;
        QByteArray got;
        // Gone however the case ends (the callback writes into this frame).
        const auto gone = qScopeGuard([] { Technology::Event_Unsubscribe("Events_MonitorSlaveDataChanged"); });
        Technology::Event_Subscribe("Events_MonitorSlaveDataChanged", [&](void* p) {
            std::lock_guard<std::mutex> lock(m);
            // The payload comes with no length, so the 4 is known from the data set below: two
            // items of two bytes, joined without a gap to "abcd".
            got = QByteArray(static_cast<const char*>(p), 4);
        }, nullptr);
        // New data fire their event; pushing the same data again fires it once more.
        sim::update([](sim::State& s) { s.conveyor.oneToMore.slaveItems = {{'a', 'b'}, {'c', 'd'}}; });
        QVERIFY(sim::conveyor::flushEvents());
        QCOMPARE(got, QByteArray("abcd"));
        // Emptied so that the second comparison can succeed only through a new event, not through
        // the bytes left from the first.
        got.clear();
        // The argument false selects the slave data, as the event received here shows.
        sim::conveyor::pushMonitorData(false);
        QVERIFY(sim::conveyor::flushEvents());
        QCOMPARE(got, QByteArray("abcd"));
    }

    // The kind column selects the one defect that recordValidation puts into an otherwise valid
    // request.
    void recordValidation_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("expected");
        QTest::newRow("1572 as a read") << 0 << int(sim::conveyor::BadRequest);
        QTest::newRow("bytes 4..5 not zero") << 1 << int(sim::conveyor::BadRequest);
        QTest::newRow("unknown id") << 2 << int(sim::conveyor::UnknownId);
        QTest::newRow("belt 16") << 3 << int(sim::conveyor::BadBelt);
        QTest::newRow("bulk length 100") << 4 << int(sim::conveyor::BadRequest);
        QTest::newRow("bulk first word 0 outside 1575") << 5 << int(sim::conveyor::BadRequest);
        QTest::newRow("1553 without a file") << 6 << int(sim::conveyor::FileMissing);
        QTest::newRow("1553 with a damaged file") << 7 << int(sim::conveyor::FileDamaged);
        QTest::newRow("offline") << 8 << int(sim::NotConnected);
        QTest::newRow("1553 group 8") << 9 << int(sim::conveyor::BadRequest);
    }

    void recordValidation()
    {
        QFETCH(int, kind);
        QFETCH(int, expected);
        const QString storeFile = sim::ftp::storeRoot() + "/TecParameter/FollowCraftCaliCfg.dat";
        // Removed for every row, so that the row for a missing file does not depend on what an
        // earlier row or run left in the store.
        QFile::remove(storeFile);
        tagUnRealCmdInfo c = command(1572, 2);
        tagExtraDataIo b = bulk(1555);
        int rt = 0;
        switch (kind) {
        case 0: c.Dir = 1; rt = Technology::Communication_UnRealCmdInfo(&c, -1); break;
        case 1: c.Zero[1] = 1; rt = Technology::Communication_UnRealCmdInfo(&c, -1); break;
        case 2: c.CmdId = 1234; rt = Technology::Communication_UnRealCmdInfo(&c, -1); break;
        case 3: c.Data[0] = 16; rt = Technology::Communication_UnRealCmdInfo(&c, -1); break;
        case 4: b.Length = 100; rt = Technology::Communication_Read_ExtraDataIo(&b, -1); break;
        case 5: b.Head1 = 0; rt = Technology::Communication_Read_ExtraDataIo(&b, -1); break;
        case 6: c = command(1553, 2); rt = Technology::Communication_UnRealCmdInfo(&c, -1); break;
        case 7: {
            QVERIFY(QDir().mkpath(QFileInfo(storeFile).path()));
            QFile f(storeFile);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("FileName=FollowCraftFile\r\nMajorVersion=1\r\nCrc=00000000\r\nEndFileInfo\r\n{}");
            // Closed before the request, so that the written bytes are on disk when the controller
            // side reads them.
            f.close();
            c = command(1553, 2);
            rt = Technology::Communication_UnRealCmdInfo(&c, -1);
            break;
        }
        // The request itself stays valid here, so the refusal can come only from the dropped link.
        case 8: sim::link::drop(); rt = Technology::Communication_UnRealCmdInfo(&c, -1); break;
        case 9: c = command(1553, 2); c.Data[2] = 8; rt = Technology::Communication_UnRealCmdInfo(&c, -1); break;
        }
        QCOMPARE(rt, expected);
        const auto log = sim::conveyor::exchanges();
        // Refused requests are logged too, even when offline. The init slot has emptied the log,
        // so exactly one entry belongs to this row.
        QCOMPARE(int(log.size()), 1);
        QCOMPARE(log[0].result, expected);
        // The log holds the record in full size, whatever its Length field says: the bulk request
        // with Length 100 still counts 880 bytes, 16 more than the regular 864. The short command
        // record has 134.
        QCOMPARE(int(log[0].request.size()), kind == 4 || kind == 5 ? 880 : 134);
    }

    void stateFileKeys()
    {
        // The keys are applied to a local copy of the defaults, so the running controller and the
        // other cases are not affected.
        sim::Config c = sim::defaultConfig();
        QString error;
        QVERIFY2(sim::applyConfigJson(R"({"conveyor": {"dataServiceReady": false, "robotName": "R-7",
            "belts": [{"speed": 250, "encoder": 1000}], "oneToMore": {"masters": [{"address": "10.0.0.5", "port": 7001}],
            "config": [0, 1, 1, 2, 0]}, "checks": {"0x4000": false}}})", c, &error), qPrintable(error));
        const sim::ConveyorState& cv = c.state.conveyor;
        QVERIFY(!cv.dataServiceReady);
        QCOMPARE(QString::fromStdString(cv.robotName), QStringLiteral("R-7"));
        QCOMPARE(cv.belts[0].speed, 250.0);
        QCOMPARE(cv.belts[0].encoderBase, int64_t(1000));
        QCOMPARE(QString::fromStdString(cv.oneToMore.masterAddresses[0]), QStringLiteral("10.0.0.5"));
        QCOMPARE(cv.oneToMore.masterPorts[0], 7001u);
        QCOMPARE(int(cv.oneToMore.config[3]), 2);
        // The key is written in JSON as the string "0x4000" and must arrive as that number.
        // Reading with at() does not create an entry, so a key parsed wrongly cannot pass as
        // false.
        QCOMPARE(cv.checks.at(0x4000), false);

        QFile example(PENDARA_SIM_EXAMPLE);
        QVERIFY(example.open(QIODevice::ReadOnly));
        // Starts again from the defaults, so that values of the JSON above cannot stand in for
        // keys the example lacks.
        sim::Config e = sim::defaultConfig();
        QVERIFY2(sim::applyConfigJson(example.readAll(), e, &error), qPrintable(error));
        QCOMPARE(e.state.conveyor.belts[1].speed, -500.0);
    }

    void identityAndChecks()
    {
        QVERIFY(Technology::Device_IsOnline());
        QCOMPARE(QString::fromStdString(Technology::Device_GetIp()), QStringLiteral("127.0.0.1"));
        char name[128];
        // The buffer is filled with x so that the call has to write the terminating zero itself.
        // Otherwise the comparison below would read the x's as part of the name.
        std::memset(name, 'x', sizeof name);
        QCOMPARE(Technology::System_GetRobotName(name), 0);
        QCOMPARE(QByteArray(name), QByteArray("VR6-900-01"));
        int a = 0, b = 0, c = 0;
        QCOMPARE(Technology::Monitor_GetRcVersionNum(a, b, c), 0);
        QCOMPARE(QString("%1.%2.%3").arg(a).arg(b).arg(c), QStringLiteral("4.24.6"));
        QCOMPARE(QString::fromStdString(Technology::Monitor_GetRCVersionName()), QStringLiteral("4.24.6"));
        // With an untouched state the first check passes and the one below fails, so the result
        // depends on the code asked for even before the test sets an entry.
        QVERIFY(Technology::StatusCheck(0x10002, false));
        QVERIFY(!Technology::StatusCheck(0x100000, false));
        sim::update([](sim::State& s) { s.conveyor.checks[0x10] = false; });
        // A check passed with true as its second argument leaves a message for the user when it
        // fails, which the list of tips then shows.
        QVERIFY(!Technology::StatusCheck(0x10, true));
        QVERIFY(!sim::tips().empty());
        QVERIFY(gs_DataSrv.GetDataSrv()->IsReady());
        sim::update([](sim::State& s) { s.conveyor.dataServiceReady = false; });
        QVERIFY(!gs_DataSrv.GetDataSrv()->IsReady());

        // Zeroed first, so that the 30.0 expected below can come only from the call.
        tagJPos j{};
        QCOMPARE(Technology::GetCurJPos(j), 0);
        QCOMPARE(j.Joint[2], 30.0);
        _WobjData_ w{};
        sim::update([](sim::State& s) { s.conveyor.userFrame = {{1, 2, 3, 4, 5, 6}}; });
        QCOMPARE(Technology::Wobj_GetParam(3, w), 0);
        QCOMPARE(double(w.UFrame[5]), 6.0); // a packed record: compare a copy
        QCOMPARE(Technology::RobotArm_AxisCount(), 6);
        double lim[8] = {};
        QVERIFY(Technology::Monitor_GetAxisPositiveLimit(lim));
        QCOMPARE(lim[0], 170.0);
        Technology::Motion_SetIsVisionCalibrating(true);
        QVERIFY(Technology::Motion_GetIsVisionCalibrating());
        // Switched back, so that no later case starts with the flag set.
        Technology::Motion_SetIsVisionCalibrating(false);

        // The link is dropped last, because the checks above need the controller online. After it
        // the position is refused with a negative result, where success would be 0.
        sim::link::drop();
        QVERIFY(!Technology::Device_IsOnline());
        tagRobPos pos{};
        int status = 0;
        QVERIFY(Technology::GetCurPos(0, 0, status, pos, false) < 0);
    }
};

// The QCoreApplication made here is also what processEvents and the queued calls of Page rely on.
QTEST_GUILESS_MAIN(TestTechora)
#include "tst_Techora.moc"
