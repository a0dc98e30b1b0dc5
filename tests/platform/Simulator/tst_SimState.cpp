// State changes and the signals they send; derived values; data shapes of the queries.

#include "SimTestSupport.h"

#include <TarvixBusiness/IControlAuthority.h>
#include <TarvixBusiness/IControlService.h>
#include <TarvixBusiness/IController.h>
#include <TarvixBusiness/IHardwareService.h>
#include <TarvixBusiness/IMechUnitService.h>
#include <TarvixBusiness/IMonitor.h>
#include <TarvixBusiness/IRobotControllerEvents.h>
#include <TarvixBusiness/ITool.h>
#include <TarvixBusiness/IWarnInfo.h>
#include <TarvixBusiness/StatusChecks.h>

#include <QueuedSignalSpy.h>
#include <QtTest>

#include <cstring>
#include <thread>

using namespace TarvixBusiness;

// Changes the simulator's state through sim::update and helpers such as raiseAlarm, then checks
// what clients see of it: signals sent, values derived from several fields, and the contents of
// records and lists. initTestCase fetches the monitor interface once, init resets the simulator
// before each function and data row, and tests that need another service look it up themselves.
// Expected values such as speed 30 or device state 5 rest on that reset. The declaration here lets
// a std::function be stored in a QVariant, so a data row can carry the state change it tests.
Q_DECLARE_METATYPE(std::function<void(sim::State&)>)

class tst_SimState : public QObject
{
    Q_OBJECT

    IController* m_controller = nullptr;
    IMonitor* m_monitor = nullptr;

    // Counts the emissions of one signal caused by act. The spy is attached before act runs, and
    // flush comes before processEvents so that deliveries queued for this thread are handled
    // before the count is read. There is no timed wait, so rows that expect 0 end as quickly as
    // the others.
    int spyCount(const char* signal, const std::function<void()>& act)
    {
        QueuedSignalSpy spy(m_monitor, signal);
        act();
        sim::flush();
        QCoreApplication::processEvents();
        return spy.count();
    }

private slots:
    void initTestCase()
    {
        m_controller = simtest::start();
        QVERIFY(m_controller);
        m_monitor = business<IMonitor>(m_controller, Service_Monitor);
        QVERIFY(m_monitor);
        // Signal arguments given by a SIGNAL() string are looked up by type name, and
        // cooperateChanged carries a std::string, so the name must be known before a spy records
        // it.
        qRegisterMetaType<std::string>("std::string");
    }

    void init() { simtest::resetConnected(); }

    void changesSendTheirSignal_data()
    {
        using Change = std::function<void(sim::State&)>;
        QTest::addColumn<QByteArray>("signal");
        QTest::addColumn<Change>("change");
        QTest::addColumn<int>("count");
        // SIGNAL() signatures are matched as text, so the argument types must be spelled as in the
        // signal's declaration, namespace included.
        QTest::newRow("speed") << QByteArray(SIGNAL(speedChanged(unsigned short))) << Change([](sim::State& s) { s.jogSpeed = 55; }) << 1;
        // 30 is the speed after the reset, so writing it again is no change and must send nothing.
        QTest::newRow("same speed") << QByteArray(SIGNAL(speedChanged(unsigned short))) << Change([](sim::State& s) { s.jogSpeed = 30; }) << 0;
        QTest::newRow("tool") << QByteArray(SIGNAL(toolIdChanged(unsigned short))) << Change([](sim::State& s) { s.toolId = 3; }) << 1;
        QTest::newRow("jog mode") << QByteArray(SIGNAL(moveStepGradeChanged(TarvixBusiness::MoveStepGrade))) << Change([](sim::State& s) { s.jogMode = 2; }) << 1;
        QTest::newRow("coordinate") << QByteArray(SIGNAL(currentCoordTypeChanged(TarvixBusiness::CoordType))) << Change([](sim::State& s) { s.jogCoordinate = Coord_World; }) << 1;
        QTest::newRow("format") << QByteArray(SIGNAL(posFormatChanged(TarvixBusiness::PosFormat))) << Change([](sim::State& s) { s.posFormat = PosFormat_World; }) << 1;
        QTest::newRow("joints") << QByteArray(SIGNAL(currentPositionChanged(bool))) << Change([](sim::State& s) { s.joints[2] += 1; }) << 1;
        QTest::newRow("cooperation") << QByteArray(SIGNAL(cooperateChanged(std::string))) << Change([](sim::State& s) { s.cooperation = "ROB1+STN1"; }) << 1;
        QTest::newRow("test mode") << QByteArray(SIGNAL(sigTestMode(int))) << Change([](sim::State& s) { s.testMode = 1; }) << 1;
        // The signal follows the run mode and not the device mode: moving to device mode 2 stays
        // within manual and sends nothing, while 3 in the next row leaves manual and sends once.
        QTest::newRow("manual low to high") << QByteArray(SIGNAL(runModeChanged(TarvixBusiness::RunMode))) << Change([](sim::State& s) { s.deviceMode = 2; }) << 0;
        QTest::newRow("manual to automatic") << QByteArray(SIGNAL(runModeChanged(TarvixBusiness::RunMode))) << Change([](sim::State& s) { s.deviceMode = 3; }) << 1;
        QTest::newRow("emergency stop") << QByteArray(SIGNAL(emergencyChanged(bool))) << Change([](sim::State& s) { s.emergencyStop = true; }) << 1;
        // The list and the active index change in a single update, which must give one signal and
        // not one for each field.
        QTest::newRow("unit list") << QByteArray(SIGNAL(mechUnitStatusChanged(bool))) << Change([](sim::State& s) {
            MechUnitRecord a{}, b{};
            std::strcpy(a.name, "ROB1"); a.active = 0;
            std::strcpy(b.name, "STN1"); b.type = 1; b.active = 1;
            s.units = {a, b};
            s.activeUnit = 1;
        }) << 1;
    }
    void changesSendTheirSignal()
    {
        using Change = std::function<void(sim::State&)>;
        QFETCH(QByteArray, signal);
        QFETCH(Change, change);
        QFETCH(int, count);
        // The whole change runs inside one update call, so the count belongs to that update alone.
        QCOMPARE(spyCount(signal.constData(), [&] { sim::update(change); }), count);
    }

    void deviceStateIsDerived_data()
    {
        QTest::addColumn<int>("link");
        QTest::addColumn<bool>("estop");
        QTest::addColumn<bool>("alarm");
        QTest::addColumn<bool>("warning");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("expected");
        QTest::newRow("offline") << 0 << false << false << false << true << 0;
        // The rows leave lower-ranking flags set to prove the order: link, emergency stop, alarm,
        // warning, enabled, standby. Here all four flags are true and the emergency stop's 2 wins;
        // in the offline row, link 0 wins over enabled.
        QTest::newRow("emergency first") << 2 << true << true << true << true << 2;
        QTest::newRow("alarm") << 2 << false << true << true << true << 3;
        QTest::newRow("warning") << 2 << false << false << true << true << 4;
        QTest::newRow("enabled") << 2 << false << false << false << true << 1;
        QTest::newRow("standby") << 2 << false << false << false << false << 5;
    }
    void deviceStateIsDerived()
    {
        QFETCH(int, link);
        QFETCH(bool, estop);
        QFETCH(bool, alarm);
        QFETCH(bool, warning);
        QFETCH(bool, enabled);
        QFETCH(int, expected);
        // Set in one update, so no half-made combination of flags is ever the current state.
        sim::update([&](sim::State& s) {
            s.link = link; s.emergencyStop = estop; s.alarmActive = alarm;
            s.warningActive = warning; s.enabled = enabled;
        });
        QCOMPARE(m_monitor->deviceState(), expected);
    }

    void alarmRaisedAndResetThroughTheServices()
    {
        auto* warn = business<IWarnInfo>(m_controller, Service_WarnInfo);
        auto* control = business<IControlService>(m_controller, Service_Control);
        QueuedSignalSpy added(warn, &IWarnInfo::sigAddWarning);
        QueuedSignalSpy state(m_monitor, &IMonitor::sigDeviceStateChanged);
        // The angle brackets here and the {0} in the next text look like markup and a placeholder;
        // this text is compared below and must arrive unchanged.
        sim::raiseAlarm("E1001", "伺服<报警>");
        sim::raiseAlarm("E2002", "第二条 {0}");
        QTRY_COMPARE(added.count(), 2);
        QCOMPARE(added.at(0).at(1).toString(), QStringLiteral("E1001"));   // time, code, text
        QCOMPARE(added.at(0).at(2).toString(), QStringLiteral("伺服<报警>"));
        QCOMPARE(m_monitor->deviceState(), 3);
        std::vector<WarnRecord> copy;
        // Reads the list from a thread other than the GUI's. The join comes first, so copy is
        // complete and no longer shared when it is checked.
        std::thread([&] { copy = warn->readWarnings(0, 1000); }).join();
        QCOMPARE(copy.size(), size_t(2));
        QCOMPARE(copy[0].errorCode, std::string("E2002"));   // newest first
        // The first argument is a position in the newest-first list and the second a count:
        // position 1 skips E2002 and gives E1001.
        QCOMPARE(warn->readWarnings(1, 1).at(0).errorCode, std::string("E1001"));
        QCOMPARE(control->resetAlarm(1), 0);
        QCOMPARE(control->resetAlarm(0), 0);
        // With the alarms reset and nothing else set, the derived state goes from 3 back to 5,
        // standby.
        QCOMPARE(m_monitor->deviceState(), 5);
        // At least two changes are expected, one into the alarm state and one out of it; more are
        // allowed.
        QTRY_VERIFY(state.count() >= 2);
        QCOMPARE(warn->clearAll(), 0);
        QVERIFY(warn->readWarnings(0, 1000).empty());
    }

    void versionListHasTheChosenLength_data()
    {
        QTest::addColumn<int>("length");
        for (int n : {0, 5, 6, 8, 10, 12})
            QTest::newRow(qPrintable(QString::number(n))) << n;
    }
    void versionListHasTheChosenLength()
    {
        QFETCH(int, length);
        // Length 6, for example, gives v0 to v5, and the query must return six entries. Length 0
        // leaves the list empty and takes the default path checked below.
        sim::update([&](sim::State& s) {
            s.versionList.clear();
            for (int i = 0; i < length; ++i)
                s.versionList.push_back("v" + std::to_string(i));
        });
        std::vector<std::string> out;
        QCOMPARE(m_monitor->versionList(out), 0);
        // Zero means "the default list", which holds eight with element 4 the pendant version.
        QCOMPARE(int(out.size()), length ? length : 8);
        if (!length)
            QCOMPARE(out[4], m_monitor->pendantVersion());
    }

    void robotModelNeverWritesPastItsBuffer_data()
    {
        QTest::addColumn<int>("length");
        // The lengths lie well below the limit, exactly on it and far beyond it: 127 characters
        // and the terminator fill 128 bytes.
        QTest::newRow("short") << 7;
        QTest::newRow("127") << 127;
        QTest::newRow("300") << 300;
    }
    void robotModelNeverWritesPastItsBuffer()
    {
        QFETCH(int, length);
        sim::update([&](sim::State& s) { s.robotModel = std::string(length, 'M'); });
        char buf[160];
        // The first 128 bytes are the buffer the call may use, and the 32 after it keep the
        // pattern 0x55 as a guard. For a name of 300 characters, 127 are kept and bytes 128 to 159
        // must still read 0x55.
        std::memset(buf, 0x55, sizeof buf);
        std::memset(buf, 0, 128);
        QVERIFY(m_monitor->robotModel(buf));
        QCOMPARE(int(std::strlen(buf)), std::min(length, 127));
        for (int i = 128; i < 160; ++i)
            QCOMPARE(uchar(buf[i]), uchar(0x55));
    }

    void extendedFunctionsFollowTheControllerVersion_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("newer");
        // The boundary is strict: 4.24.5 itself does not count as newer, 4.24.6 does.
        QTest::newRow("4.24.5") << "4.24.5" << false;
        QTest::newRow("4.24.6") << "4.24.6" << true;
        // Parts are compared as numbers: 3 is less than 24, so 4.3.9 is older, though compared as
        // text it would sort after 4.24.
        QTest::newRow("4.3.9") << "4.3.9" << false;
        QTest::newRow("5.0.0") << "5.0.0" << true;
        // A version that cannot be read counts as not newer, so the extended functions stay off.
        QTest::newRow("garbage") << "x" << false;
    }
    void extendedFunctionsFollowTheControllerVersion()
    {
        QFETCH(QString, version);
        QFETCH(bool, newer);
        sim::update([&](sim::State& s) { s.controllerVersion = version.toStdString(); });
        QCOMPARE(m_monitor->hasExtendedFunctions(), newer);
        QCOMPARE(m_monitor->isNewerThanV4R24C5(), newer);
    }

    void unitActivationByName()
    {
        sim::update([](sim::State& s) {
            // The braces zero both records, so b starts inactive and the copied names stay
            // terminated.
            MechUnitRecord a{}, b{};
            std::strcpy(a.name, "ROB1"); a.active = 1;
            std::strcpy(b.name, "STN1"); b.type = 1;
            s.units = {a, b};
        });
        auto* units = business<IMechUnitService>(m_controller, Service_MechUnit);
        QVERIFY(units->activateUnit("STN1"));
        // An unknown name is refused and must leave STN1 active, which the checks below confirm.
        QVERIFY(!units->activateUnit("NONE"));
        const std::vector<MechUnitRecord> list = m_monitor->mechUnitList();
        QCOMPARE(list.size(), size_t(2));
        // Activating one unit turns the other off, so the flags in the list and the active index
        // agree.
        QCOMPARE(list[0].active, 0);
        QCOMPARE(list[1].active, 1);
        QCOMPARE(m_monitor->activeMechUnitIndex(), 1);
    }

    void authorityRefusedWhileAProgramRuns()
    {
        auto* auth = business<IControlAuthority>(m_controller, Service_ControlAuthority);
        QueuedSignalSpy spy(auth, &IControlAuthority::sigICtrlAuthorityChanged);
        QCOMPARE(auth->setAuthority(RMT_IO, 20), 0);
        // The signal may arrive after setAuthority has returned, so the count is polled.
        QTRY_COMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<CtrlAuthority>(), RMT_IO);
        QCOMPARE(int(auth->currentAuthority()), int(RMT_IO));
        sim::update([](sim::State& s) { s.programRunning = true; });
        QCOMPARE(auth->setAuthority(TEACHPAD, 0), int(sim::Refused));
        // A refused request must leave the holder as it was, not only return an error code.
        QCOMPARE(int(auth->currentAuthority()), int(RMT_IO));
    }

    void warmUpRecordArrivesByValue()
    {
        auto* events = business<IRobotControllerEvents>(m_controller, Service_ControllerEvents);
        QueuedSignalSpy spy(events, &IRobotControllerEvents::warmUpMachineInfoChanged);
        // The negative speed checks that the sign survives the way through the signal.
        sim::setWarmUp(1, -20);
        QTRY_COMPARE(spy.count(), 1);
        const auto info = spy.at(0).at(0).value<_WarmUpMachineInfo_>();
        QCOMPARE(int(info.state), 1);
        QCOMPARE(int(info.speed), -20);
    }

    void toolRecordAndHardwareVersions()
    {
        auto* tool = business<ITool>(m_controller, Service_Tool);
        sim::update([](sim::State& s) { s.toolHeldByRobot[4] = 0; });
        ToolRecord rec{};
        // Starts as the opposite of the 0 set for tool 4, so the 0 read afterwards can only come
        // from the call.
        rec.robotHold = 1;
        QVERIFY(tool->toolRecord(4, &rec));
        QCOMPARE(int(rec.robotHold), 0);
        rec.robotHold = 1;
        // Number 16 is refused. robotHold was set back to 1 just before, so a record written in
        // spite of the refusal would show.
        QVERIFY(!tool->toolRecord(16, &rec));
        QCOMPARE(int(rec.robotHold), 1);

        auto* hw = business<IHardwareService>(m_controller, Service_Hardware);
        IVersionSource* src = hw->versionSource();
        QVERIFY(src);
        HardwareVersionRecord r;
        QVERIFY(src->fillHardwareVersion(&r));
        QCOMPARE(r.fpgaSoftware, std::string("FPGA_SW_3.1.7"));
        // Switches the source itself off: versionSource() then returns null, so callers must test
        // the pointer before each use.
        sim::update([](sim::State& s) { s.versionSourcePresent = false; });
        QVERIFY(!hw->versionSource());
    }

    void localTextsCanComeAsGbk()
    {
        auto* warn = business<IWarnInfo>(m_controller, Service_WarnInfo);
        sim::raiseAlarm("E1", "急停");
        QCOMPARE(warn->readWarnings(0, 10).at(0).content, std::string("急停"));
        // The setting applies when the text is read and not when the alarm is raised: the alarm
        // stored above now comes back as four GBK bytes, two for each character.
        sim::update([](sim::State& s) { s.localTextsInGbk = true; });
        QCOMPARE(warn->readWarnings(0, 10).at(0).content, std::string("\xBC\xB1\xCD\xA3"));
    }

    void outOfRangeValuesPassThrough_data()
    {
        QTest::addColumn<int>("value");
        QTest::newRow("run mode 0") << 0;
        QTest::newRow("run mode 3") << 3;
    }
    void outOfRangeValuesPassThrough()
    {
        QFETCH(int, value);
        QueuedSignalSpy spy(m_monitor, &IMonitor::runModeChanged);
        // The override goes out in the signal as given, without being brought into range; the cast
        // to int compares the bare number.
        sim::update([&](sim::State& s) { s.runModeOverride = value; });
        QTRY_COMPARE(spy.count(), 1);
        QCOMPARE(int(spy.at(0).at(0).value<RunMode>()), value);
        QueuedSignalSpy state(m_monitor, &IMonitor::sigDeviceStateChanged);
        // 6 lies outside the 0 to 5 that the derived states use, and it must reach the signal
        // unchanged too.
        sim::update([](sim::State& s) { s.deviceStateOverride = 6; });
        QTRY_COMPARE(state.count(), 1);
        QCOMPARE(state.at(0).at(0).toInt(), 6);
    }

    void stateChecksAnswerFromTheTableAndTellWhy()
    {
        sim::update([](sim::State& s) { s.checks[0x90] = false; });
        // 0x1210 is not set in the table by this test and passes, so only an entry set to false
        // fails.
        QVERIFY(StatusChecks::getInstance().check(0x1210, true));
        // The second argument chooses whether a failed check leaves a tip. With false it fails
        // silently, so the list is still empty on the next line.
        QVERIFY(!StatusChecks::getInstance().check(0x90, false));
        QVERIFY(sim::tips().empty());
        QVERIFY(!StatusChecks::getInstance().check(0x90, true));
        QCOMPARE(sim::tips().size(), size_t(1));
        QCOMPARE(QString::fromStdString(sim::tips()[0]), QStringLiteral("状态检查未通过(0x90)"));
        // Each check is recorded, whether it passed, failed silently or left a tip.
        QCOMPARE(sim::checkCalls().size(), size_t(3));
    }
};

QTEST_GUILESS_MAIN(tst_SimState)
#include "tst_SimState.moc"
