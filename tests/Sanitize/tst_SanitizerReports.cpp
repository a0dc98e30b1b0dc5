// The suppression files hold only Qt's own frames: each fault the program makes on purpose
// is still reported, and a run without a fault is clean.

#include <QtCore/QProcess>
#include <QtTest/QtTest>

class TestSanitizerReports : public QObject
{
    Q_OBJECT

private slots:
    void faultIsReported_data();
    void faultIsReported();
};

void TestSanitizerReports::faultIsReported_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("report");  // empty: the run must be clean
    QTest::addColumn<QString>("frame");

    QTest::newRow("no fault") << "none" << QString() << QString();
#if defined(PENDARA_CHECK_LEAKS)
    QTest::newRow("leak in a timer slot")
        << "leak-in-timer-slot" << "ERROR: LeakSanitizer" << "leakInTimerSlot";
#endif
#if defined(PENDARA_CHECK_RACES)
    QTest::newRow("race in work run and waited for")
        << "race-in-runandwait" << "WARNING: ThreadSanitizer: data race" << "raceInRunAndWait";
    QTest::newRow("race in a queued lambda slot")
        << "race-in-lambda-slot" << "WARNING: ThreadSanitizer: data race" << "raceInLambdaSlot";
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
