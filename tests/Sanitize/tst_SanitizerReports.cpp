// The suppression files hold only Qt's own frames: each fault the program makes on purpose
// is still reported, and a run without a fault is clean.

#include <QtCore/QProcess>
#include <QtTest/QtTest>

class TestSanitizerReports : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void faultIsReported_data();
    void faultIsReported();
};

// Each fault must be reported through the tree's suppressions, not for want of them.
void TestSanitizerReports::initTestCase()
{
#if defined(PENDARA_CHECK_LEAKS)
    QVERIFY2(qEnvironmentVariable("LSAN_OPTIONS").contains(QStringLiteral("suppressions=")),
             "the leak checker runs without the tree's suppressions");
#elif defined(PENDARA_CHECK_RACES)
    QVERIFY2(qEnvironmentVariable("TSAN_OPTIONS").contains(QStringLiteral("suppressions=")),
             "the race checker runs without the tree's suppressions");
#endif
}

void TestSanitizerReports::faultIsReported_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("report");  // empty: the run must be clean
    QTest::addColumn<QString>("frame");

    QTest::newRow("no fault") << "none" << QString() << QString();
#if defined(PENDARA_CHECK_LEAKS)
    const QString leak = QStringLiteral("ERROR: LeakSanitizer");
    QTest::newRow("leak in a timer slot") << "leak-in-timer-slot" << leak << "leakInTimerSlot";
    // Blocks that Qt's own code allocates, but for the caller, who then owns them.
    QTest::newRow("leak of what QMetaType::create made")
        << "leak-from-metatype-create" << leak << "QMetaType::create(";
    QTest::newRow("leak of what QRunnable::create made")
        << "leak-from-runnable-create" << leak << "QRunnable::create(";
    // Qt allocates a QObject's private part, which points back at the object: both are lost,
    // and the object is reported where the program made it.
    QTest::newRow("lost QObject") << "leak-lost-object" << leak << "leakLostObject";
    QTest::newRow("lost object of a QObject subclass")
        << "leak-lost-object-of-a-subclass" << leak << "leakLostObjectOfASubclass";
#if defined(PENDARA_CHECK_LEAKS_BY_FRAMES)
    // Hidden by the library lines of lsan.supp; reported with Qt's blocks named by frames.
    // The parent's list of children and the child's pointer back make a loop of lost blocks.
    QTest::newRow("lost QObject with a child")
        << "leak-lost-object-with-a-child" << leak << "leakLostObjectWithAChild";
    // Objects of the program's classes on Qt Quick, its controls, the QML library and Qt's GUI
    // library, whose private parts those libraries allocate (and which point back at them).
    QTest::newRow("lost item of a program class") << "leak-lost-item" << leak << "leakLostItem";
    QTest::newRow("lost control of the program, with the part it made")
        << "leak-lost-control" << leak << "GScrollBar::GScrollBar";
    QTest::newRow("lost QML plug-in object of a program class")
        << "leak-lost-qml-plugin" << leak << "leakLostQmlPlugin";
    QTest::newRow("lost validator of the program") << "leak-lost-validator" << leak << "leakLostValidator";
#endif
#endif
#if defined(PENDARA_CHECK_HEAP)
    // The stack where the block was freed reaches past the function that freed it.
    QTest::newRow("use after free, with the whole stack of the free")
        << "use-after-free" << "ERROR: AddressSanitizer: heap-use-after-free" << "releaseBlock";
    // The local lives in a frame of its own (detect_stack_use_after_return), which the report
    // names.
    QTest::newRow("use of a local after its function returned")
        << "use-of-a-local-after-return" << "ERROR: AddressSanitizer: stack-use-after-return" << "queueReadOfALocal";
    // Inside the string object, where the address checker sees nothing: the standard
    // library's own check aborts, and the abort comes with its stack.
    QTest::newRow("read past the end of a short string")
        << "read-past-the-end-of-a-short-string" << "Assertion '!empty()' failed" << "lastCharacterOf";
#endif
#if defined(PENDARA_CHECK_RACES)
    const QString race = QStringLiteral("WARNING: ThreadSanitizer: data race");
    QTest::newRow("race in work run and waited for") << "race-in-runandwait" << race << "raceInRunAndWait";
    QTest::newRow("race in a queued lambda slot") << "race-in-lambda-slot" << race << "raceInLambdaSlot";
    // The program's own code with Qt, or the C++ library, right below it.
    QTest::newRow("race in a call_once body") << "race-in-call-once" << race << "bumpInCallOnceBody";
    QTest::newRow("race in pool work the waiting thread runs")
        << "race-in-work-run-by-the-waiter" << race << "bumpInWorkTheWaiterRuns";
    QTest::newRow("race in a copy a future's result store makes")
        << "race-in-result-store-copy" << race << "CopiedResult";
    QTest::newRow("race in a copy QVariant makes")
        << "race-in-variant-copy" << race << "CopiedArgument";
    // A trivially copyable type: QMetaType's helper copies it, no code of the type runs, so
    // the helper is the copying side's top frame.
    QTest::newRow("race in a copy QVariant makes of a plain struct")
        << "race-in-variant-copy-of-a-plain-struct" << race << "qmetatype.h";
    // A member emitted by value through a queued connection outside the lock that guards it:
    // Qt's copy of the argument on the emitting thread races with the thread that changes it.
    QTest::newRow("race in Qt's copy of a queued argument")
        << "race-in-queued-copy" << race << "QMetaType::create(";
    QTest::newRow("race in the destructor of what a queued lambda captured")
        << "race-in-queued-lambda-capture-destructor" << race << "~CapturedState";
    // One container two threads change without a lock: Qt's library allocates its storage,
    // the program's inline code of the container writes into it.
    QTest::newRow("race in an unlocked QList") << "race-in-unlocked-list" << race << "raceInUnlockedList";
    QTest::newRow("race in an unlocked QVector") << "race-in-unlocked-vector" << race << "raceInUnlockedVector";
    QTest::newRow("race in an unlocked QHash") << "race-in-unlocked-hash" << race << "raceInUnlockedHash";
    QTest::newRow("race in an unlocked QMap") << "race-in-unlocked-map" << race << "raceInUnlockedMap";
    // What a connected lambda captured, destroyed as its connection goes, on each road.
    QTest::newRow("race in a capture destroyed with the sender")
        << "race-in-capture-gone-with-the-sender" << race << "~TornDownCapture";
    QTest::newRow("race in a capture destroyed with the receiver")
        << "race-in-capture-gone-with-the-receiver" << race << "~TornDownCapture";
    QTest::newRow("race in a capture destroyed by disconnect()")
        << "race-in-capture-gone-on-disconnect" << race << "~TornDownCapture";
    // A member emitted on a direct connection to a slot that takes it by value, read by the
    // slot while another thread writes it.  (The copy into the parameter, made in Qt's
    // calling templates or moc's code, is not checked: see tsan.supp.)
    QTest::newRow("race in the copy for a by-value lambda slot")
        << "race-in-by-value-lambda-slot" << race << "publishToAByValueSlot";
    QTest::newRow("race in the copy for a by-value slot connected by name")
        << "race-in-by-value-slot-connected-by-name" << race << "publishToAByValueSlot";
#endif
}

void TestSanitizerReports::faultIsReported()
{
    QFETCH(QString, fault);
    QFETCH(QString, report);
    QFETCH(QString, frame);

    QProcess run;
    run.setProcessChannelMode(QProcess::MergedChannels);
    // The suite's environment carries the suppression files of the tree.
    run.start(QCoreApplication::applicationDirPath() + QStringLiteral("/sanitizer_faults"), {fault});
    QVERIFY2(run.waitForFinished(120000), qPrintable(run.errorString()));
    const QString output = QString::fromLocal8Bit(run.readAll());
    if (report.isEmpty()) {
        QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0, qPrintable(output));
        return;
    }
    QVERIFY2(run.exitCode() != 0, qPrintable(output));
    QVERIFY2(output.contains(report), qPrintable(output));
    QVERIFY2(output.contains(frame), qPrintable(output));
}

QTEST_GUILESS_MAIN(TestSanitizerReports)
#include "tst_SanitizerReports.moc"
