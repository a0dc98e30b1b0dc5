// The pendant device on the simulator: one instance or none, signals connected by signature
// and emitted on the device thread, the key switch, and pendant commands that are answered
// and recorded but never run.

#include <Hardel/Device.h>
#include <Simulator/Sim.h>

#include <QThread>
#include <QtTest>

#include <mutex>

// Connects a recording panel and a lambda to the one Device, then lets the simulator turn the key
// switch, press keys and move the wheel. The panel lives on the test thread, so its slots run when
// that thread's event loop delivers the queued signals, while the lambda runs directly on the
// emitting thread. The remaining tests read the key switch and the init flag and send commands,
// whose results come from a script or from the simulator's defaults. The simulator is reset before
// each test and each data row.
class Panel : public QObject
{
    Q_OBJECT
public:
    QStringList events;
    QStringList emitThreads;
    // Starts at a value other than the expected 3, so a slot that never ran cannot pass the check.
    int kswSeenAtSignal = -1;
public slots:
    void onPressRunMode(int mode)
    {
        events << QStringLiteral("mode %1").arg(mode);
        // Asks the device from inside the slot, which is how the test can tell that the new
        // position is already readable when the signal arrives.
        kswSeenAtSignal = Device::getInstance()->getKswMode();
    }
    void onKeyMechUnit() { events << "unit"; }
    void onCalibrate() { events << "calibrate"; }
    void onWheel(int delta) { events << QStringLiteral("wheel %1").arg(delta); }
};

class tst_Hardel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { sim::configure(sim::defaultConfig()); }
    void init() { sim::reset(); }

    void noDeviceGivesAnEmptyPointer()
    {
        sim::Config cfg = sim::defaultConfig();
        cfg.present.device = false;
        sim::configure(cfg);
        // With the device configured absent the caller gets an empty pointer, not an exception, so
        // code using getInstance can test it before use.
        QVERIFY(!Device::getInstance());
        sim::configure(sim::defaultConfig());
        QVERIFY(Device::getInstance());
        QCOMPARE(Device::getInstance().get(), Device::getInstance().get());
    }

    // Needs a device thread that nobody has started yet. Qt Test runs the slots in declaration
    // order, so this one must stay ahead of the test that calls createDeviceThread.
    void eventsBeforeTheThreadStartsAreNotDelivered()
    {
        auto d = Device::getInstance();
        QVERIFY(!d->isDeviceThreadRunning());
        Panel p;
        // Signatures given as text are matched at run time; a wrong one still compiles and shows
        // only as a failed connection, hence the check.
        QVERIFY(connect(d.get(), SIGNAL(keyMechUnit()), &p, SLOT(onKeyMechUnit())));
        sim::device::pressUnitKey();
        // There is no event to wait for when nothing should arrive, so the loop runs for a fixed
        // 50 ms.
        QTest::qWait(50);
        QVERIFY(p.events.isEmpty());
    }

    void signalsBySignatureFromTheDeviceThread()
    {
        auto d = Device::getInstance();
        Panel p;
        QVERIFY(connect(d.get(), SIGNAL(pressRunMode(int)), &p, SLOT(onPressRunMode(int))));
        QVERIFY(connect(d.get(), SIGNAL(keyMechUnit()), &p, SLOT(onKeyMechUnit())));
        QVERIFY(connect(d.get(), SIGNAL(completeCalibrateSignal()), &p, SLOT(onCalibrate())));
        QVERIFY(connect(d.get(), SIGNAL(wheelEvent(int)), &p, SLOT(onWheel(int))));
        // Filled on the device thread, read here: the panel's queued events order the two
        // inside Qt, where the thread sanitizer cannot see it, so the list has a lock of its own.
        std::mutex threadsLock;
        QStringList threads;
        QObject probe;
        // The direct connection makes the lambda run on whichever thread emits, which is the thing
        // being measured. The handle is kept because the lambda refers to local variables and has
        // to be disconnected before they go.
        auto c = connect(d.get(), &Device::wheelEvent, d.get(),
                         [&](int) {
                             const QString name = QThread::currentThread()->objectName();
                             std::lock_guard<std::mutex> lock(threadsLock);
                             threads << name;
                         },
                         Qt::DirectConnection);
        d->createDeviceThread();
        d->createDeviceThread();   // a second call does nothing
        QVERIFY(d->isDeviceThreadRunning());

        sim::device::turnKeySwitch(3);
        sim::device::pressUnitKey();
        sim::device::sendCalibrationNotice();
        sim::device::turnWheel(-2);
        // Four actions give five events, since a wheel turn of -2 arrives as two signals of -120.
        // The macro runs the event loop while it waits, which is what delivers the queued slots.
        QTRY_COMPARE(p.events.size(), 5);
        QCOMPARE(p.events, (QStringList{"mode 3", "unit", "calibrate", "wheel -120", "wheel -120"}));
        QCOMPARE(p.kswSeenAtSignal, 3);   // the position is set before the signal
        disconnect(c);
        std::lock_guard<std::mutex> lock(threadsLock);
        // One name for each of the two wheel signals, both from the thread named "device".
        QCOMPARE(threads, (QStringList{"device", "device"}));
    }

    void keySwitchPositions_data()
    {
        QTest::addColumn<int>("position");
        // Positions outside the usual small numbers, such as 9 and -1, must come through
        // unchanged, neither clamped nor refused.
        for (int v : {0, 1, 2, 3, 9, -1})
            QTest::newRow(qPrintable(QString::number(v))) << v;
    }
    void keySwitchPositions()
    {
        QFETCH(int, position);
        sim::device::turnKeySwitch(position);
        QCOMPARE(int(Device::getInstance()->getKswMode()), position);
    }

    void initFlag()
    {
        auto d = Device::getInstance();
        // The flag belongs to the process's one device; set once, it stays.
        d->setInitFinished();
        QVERIFY(d->isInitFinished());
        QVERIFY(Device::getInstance()->isInitFinished());
    }

    // The rows cover default answers, scripted answers and an unknown command. The output text
    // starts as "untouched", so a row expecting that word shows that a failing command leaves the
    // caller's string alone, even when the script holds output such as "junk".
    void commands_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("withOutput");
        QTest::addColumn<int>("scripted");        // -99 = not scripted
        QTest::addColumn<QString>("scriptedOut");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("output");
        QTest::newRow("sync") << "sync" << false << -99 << "" << 0 << "";
        QTest::newRow("reboot") << "reboot" << false << -99 << "" << 0 << "";
        QTest::newRow("bsp") << "getenv bsp_ver" << true << -99 << "" << 0 << "bsp_ver=BSP-2.3.0\n";
        QTest::newRow("sync fails") << "sync" << false << 5 << "" << 5 << "";
        QTest::newRow("bsp with crlf") << "getenv bsp_ver" << true << 0 << "bsp_ver=X\r\n" << 0 << "bsp_ver=X\r\n";
        QTest::newRow("bsp fails") << "getenv bsp_ver" << true << 1 << "junk" << 1 << "untouched";
        // An unknown command gives -1 and no output, yet it still has to appear in the record.
        QTest::newRow("anything else") << "rm -rf /" << true << -99 << "" << -1 << "untouched";
    }
    void commands()
    {
        QFETCH(QString, command);
        QFETCH(bool, withOutput);
        QFETCH(int, scripted);
        QFETCH(QString, scriptedOut);
        QFETCH(int, result);
        QFETCH(QString, output);
        // The script is keyed by the exact command text, so the answer applies to this command and
        // not to others.
        if (scripted != -99)
            sim::update([&](sim::State& s) {
                s.osAnswers[command.toStdString()] = {scripted, scriptedOut.toStdString()};
            });
        std::string out = "untouched";
        // The form with output is static and needs no device object; the other goes through the
        // instance.
        const int r = withOutput ? Device::osSystem(command.toStdString(), out)
                                 : Device::getInstance()->osSystem(command.toStdString());
        QCOMPARE(r, result);
        if (withOutput)
            QCOMPARE(QString::fromStdString(out), output);
        // Compares the whole record, so it also fails if a command was recorded twice or left over
        // from the previous row.
        QCOMPARE(sim::osCommands(), std::vector<std::string>{command.toStdString()});
    }
};

QTEST_GUILESS_MAIN(tst_Hardel)
#include "tst_Hardel.moc"
