// The boot proxy against the simulated controller: the start-up checks, the connection run
// with shortened limits, the progress, and the language restart with real processes.

#include "ProxyTestSupport.h"
#include "Proxy/CBootProxy.h"
#include "RestartProgram.h"
#include "SingleInstance.h"

#include <Ambrel/GlobalContext.h>
#include <Simulator/Sim.h>
#include <TarvixBusiness/IConnection.h>
#include <TarvixBusiness/IController.h>
#include <TarvixLog/CaptureSink.h>
#include <TarvixLog/Knobs.h>
#include <TarvixLog/TarvixLog.h>

#include <QDateTime>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QueuedSignalSpy.h>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QTranslator>
#include <QtTest>

#include <memory>
#include <mutex>

namespace {

// Used by initTestCase and by the child copies of the restart test, so both talk to a simulated
// controller set up the same way. The log is started first, before the context is built.
void startLogAndController()
{
    startTestLog();
    sim::Config config = sim::defaultConfig();
    // The controller begins disconnected, so a connection run has something to do.
    config.state.link = 0;
    config.state.attemptTimeMs = 10;
    sim::configure(config);
    g_pContext->InitContext();
}

// Looks the service up through the context on each call, so it can be used only after
// startLogAndController has run InitContext.
TarvixBusiness::IConnection *connection()
{
    return TarvixBusiness::business<TarvixBusiness::IConnection>(g_pContext->GetController(), 0);
}

// Opens and closes the file for each line, because two processes write to the same record one
// after the other. A line whose file cannot be opened is dropped, and the parent then never counts
// its four lines.
void appendLine(const QString &path, const QString &line)
{
    QFile file(path);
    if (file.open(QIODevice::Append | QIODevice::Text))
        file.write((line + QLatin1Char('\n')).toUtf8());
}

// A copy of the program in the restart test. The first copy applies a language, which
// restarts it; the second finds the wait flag and waits for the first to end.
int runLanguageChild()
{
    startLogAndController();
    const QString record = QStringLiteral("./record.txt");
    // Read before the lock is asked for: taking the lock also takes the flag away, as the parent's
    // last check shows, so afterwards both copies would look like the first.
    const bool second = QFile::exists(QStringLiteral("./wait.flag"));
    Pendara::SingleInstanceOptions options;
    options.programPath = QCoreApplication::applicationFilePath();
    // Both copies must name the same folder here, or they would not contend for one lock. The
    // parent points the variable into its temporary folder.
    options.lockFolder = QString::fromLocal8Bit(qgetenv("PENDARA_SANDBOX")) + QStringLiteral("/run");
    options.waitFlagPath = QStringLiteral("./wait.flag");
    options.pollMs = 50;
    // Code 2 in the first copy fails the parent's exit code check. In the second copy it shows as
    // a missing fourth line in the record.
    if (Pendara::acquireSingleInstance(options) != Pendara::InstanceIsOnly)
        return 2;
    // Taken once the lock is held, so for the second copy this is the moment its waiting ended.
    // The parent compares it with the first copy's "end" time.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (second) {
        appendLine(record, QStringLiteral("second %1").arg(now));
        return 0;
    }
    appendLine(record, QStringLiteral("first %1").arg(now));
    CBootProxy boot;
    // Queued so that it runs inside exec(): a quit requested before the event loop starts would be
    // lost, and exec() would then not return.
    QTimer::singleShot(0, &boot, [&boot]() { boot.confirmationLanguage(QStringLiteral("English")); });
    QCoreApplication::exec();
    // The bool is written as a number, so an existing flag gives "flag 1", the text the parent
    // compares with.
    appendLine(record, QStringLiteral("flag %1").arg(QFile::exists(QStringLiteral("./wait.flag"))));
    // Still holding the lock for a while: the second copy must wait for this.
    QThread::msleep(700);
    appendLine(record, QStringLiteral("end %1").arg(QDateTime::currentMSecsSinceEpoch()));
    return 0;
}

} // namespace

// The simulated controller, the log capture and the restart function are shared by the whole run,
// so init() puts them back before each test and each data row. The tests that need a proxy in this
// process build their own, which keeps the progress and the registered checks of one test out of
// the next.
class TestCBootProxy : public QObject
{
    Q_OBJECT

    std::shared_ptr<TarvixLog::CaptureSink> m_capture;

    // Changes the link and waits until the connection service reports the new state. Any state but
    // 2 drops the link, yet the wait compares with the value passed in, so callers pass 0 or 2.
    static void setLink(int state)
    {
        if (state == 2)
            sim::link::connectNow();
        else
            sim::link::drop();
        // A time-out here marks the test as failed but returns from setLink only; the caller's
        // next lines still run.
        QTRY_COMPARE_WITH_TIMEOUT(connection()->connectionStatus(), state, 3000);
    }

private slots:
    void initTestCase()
    {
        startLogAndController();
        m_capture = TarvixLog::CaptureSink::attach();
    }

    // The order matters: the link is dropped and seen to be down before the calls and the captured
    // log are cleared, so that what this set-up causes is not counted in the test.
    void init()
    {
        sim::reset();
        sim::update([](sim::State &s) { s.link = 0; });
        setLink(0);
        sim::clearCalls();
        m_capture->clear();
        // Drops the function that language() installs. It refers to local variables of that test,
        // which are gone once the test has returned.
        Pendara::setRestartProgramFunction({});
    }

    // "results" holds what each check returns, in the order of registration, and "called" the
    // indexes of the checks that should run. A negative result fails and stops the row: with 0,
    // -5, 0 the checks 0 and 1 run, check 2 does not, and bootInit gives -1 whatever the negative
    // value was. The 1 in "all pass" shows that a positive result passes too.
    void bootChecks_data()
    {
        QTest::addColumn<QList<int>>("results");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QList<int>>("called");
        QTest::newRow("none") << QList<int>{} << 0 << QList<int>{};
        QTest::newRow("all pass") << QList<int>{0, 1, 0} << 0 << QList<int>{0, 1, 2};
        QTest::newRow("first fails") << QList<int>{-1, 0} << -1 << QList<int>{0};
        QTest::newRow("second fails") << QList<int>{0, -5, 0} << -1 << QList<int>{0, 1};
    }

    void bootChecks()
    {
        QFETCH(QList<int>, results);
        QFETCH(int, expected);
        QFETCH(QList<int>, called);
        CBootProxy boot;
        // The checks run on another thread than the one that built these lists.
        std::mutex mutex;
        QList<int> order;
        QList<bool> offGuiThread;
        QThread *gui = QThread::currentThread();
        for (int i = 0; i < results.size(); ++i) {
            const int result = results.at(i);
            // The index and the result are captured by value, because the loop's variables no
            // longer exist when bootInit calls the check.
            QCOMPARE(boot.registerBootFunction([&, i, result](void *user, QString &message) {
                std::lock_guard<std::mutex> lock(mutex);
                order << i;
                // Joins two conditions into one entry, not on the GUI thread and no user pointer,
                // so a single false in the list fails the test.
                offGuiThread << (QThread::currentThread() != gui && user == nullptr);
                if (result < 0)
                    message = QStringLiteral("check %1 failed").arg(i);
                return result;
            }), 0);
        }
        QCOMPARE(boot.registerBootFunction(BootCallback()), 0); // empty: not kept
        QueuedSignalSpy failed(&boot, &CBootProxy::sigBootFailed);
        // Returns once the checks are over, so the lists can be read below without the mutex.
        QCOMPARE(boot.bootInit(), expected);
        QCOMPARE(order, called);
        QVERIFY(!offGuiThread.contains(false));
        QTRY_COMPARE(failed.count(), expected < 0 ? 1 : 0);
        if (expected < 0)
            QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("check %1 failed").arg(called.last()));
    }

    void checksLetTheGuiThreadRun()
    {
        CBootProxy boot;
        // The check sleeps for 300 ms and the timer is due after 50 ms on the GUI thread. The
        // timer can have run by the time bootInit returns only if bootInit handles events while it
        // waits.
        boot.registerBootFunction([](void *, QString &) { QThread::msleep(300); return 0; });
        bool timerRan = false;
        QTimer::singleShot(50, this, [&]() { timerRan = true; });
        QCOMPARE(boot.bootInit(), 0);
        QVERIFY(timerRan);
    }

    // Three refused attempts and the one that succeeds make 4. An existing connection needs none.
    // The -1 stands for "no exact number", since how many attempts fit into the limit depends on
    // the machine; the test then asks for a lower bound.
    void connectionRun_data()
    {
        QTest::addColumn<int>("failAttempts");
        QTest::addColumn<bool>("never");
        QTest::addColumn<bool>("connectedBefore");
        QTest::addColumn<bool>("finished");
        QTest::addColumn<int>("attempts");
        QTest::newRow("answers at once") << 0 << false << false << true << 1;
        QTest::newRow("after some attempts") << 3 << false << false << true << 4;
        QTest::newRow("never") << 0 << true << false << false << -1;
        QTest::newRow("already connected") << 0 << false << true << true << 0;
    }

    void connectionRun()
    {
        QFETCH(int, failAttempts);
        QFETCH(bool, never);
        QFETCH(bool, connectedBefore);
        QFETCH(bool, finished);
        QFETCH(int, attempts);
        sim::update([&](sim::State &s) {
            s.failAttempts = failAttempts;
            s.neverConnect = never;
        });
        if (connectedBefore)
            setLink(2);
        // Leaves out the calls made while the link was being set up, so the counts below belong to
        // the run alone.
        sim::clearCalls();
        CBootProxy boot;
        // Long enough that a loaded machine still connects within it; "never" waits it out.
        boot.setConnectLimits(3000, 50);
        QueuedSignalSpy done(&boot, &CBootProxy::sigBootFinished);
        QueuedSignalSpy timedOut(&boot, &CBootProxy::sigBootTimeOut);
        QueuedSignalSpy texts(&boot, &CBootProxy::sigBootDescription);
        QVERIFY(boot.bootStart());
        QVERIFY(!boot.bootStart()); // one run at a time
        // A run ends with exactly one of the two signals, so their sum must come to 1, whichever
        // it is.
        QTRY_VERIFY_WITH_TIMEOUT(done.count() + timedOut.count() == 1, 20000);
        // Waited for rather than checked at once, as the run need not be over at the moment its
        // signal arrives.
        QTRY_VERIFY(!boot.isRunning());
        QCOMPARE(done.count(), finished ? 1 : 0);
        QCOMPARE(timedOut.count(), finished ? 0 : 1);
        // With a pause of 50 ms and attempts of 10 ms, a limit of 3000 ms has room for about 50
        // attempts. Asking for 5 leaves a wide margin for a slow machine.
        if (attempts >= 0)
            QCOMPARE(sim::callCount("IConnection::tryConnect"), attempts);
        else
            QVERIFY(sim::callCount("IConnection::tryConnect") >= 5);
        // The two outcomes exclude each other: a run that times out closes the connection and
        // starts no project, a run that connects starts the project once and closes nothing.
        QCOMPARE(sim::callCount("IConnection::closeConnection"), finished ? 0 : 1);
        QCOMPARE(sim::callCount("IProject::startProject"), finished ? 1 : 0);
        // 100 is reserved for a finished run; percent() shows that asking repeatedly stops at 98.
        QCOMPARE(boot.getBootSchedulePercent() == 100, finished);
        QCOMPARE(connection()->connectionStatus() == 2, finished);
        if (!finished) {
            QCOMPARE(texts.last().at(0).toString(), QStringLiteral("系统初始化超时！请查看信息并重新上电系统！"));
            // A new run measures its limit afresh.
            QVERIFY(boot.bootStart());
            QTRY_COMPARE_WITH_TIMEOUT(timedOut.count(), 2, 20000);
        } else if (attempts > 0) {
            // Each attempt brings at least one text, and the first of them announces the
            // connecting.
            QVERIFY(texts.count() >= attempts);
            QCOMPARE(texts.at(0).at(0).toString(), QStringLiteral("正在与控制器进行通讯连接......"));
        }
    }

    void textsAreTranslatedInThePendaraContext()
    {
        // Marks only texts asked for in the context "Pendara": a text translated under a
        // class's own context would come out unmarked.
        struct MarkingTranslator : QTranslator
        {
            // A translator with nothing loaded reports itself as empty. This one makes its texts
            // in translate(), so it has to say that it is not.
            bool isEmpty() const override { return false; }
            QString translate(const char *context, const char *source, const char *, int) const override
            {
                // The null string means "no translation here", and Qt then falls back to the
                // source text, which arrives without the mark.
                return qstrcmp(context, "Pendara") == 0 ? QStringLiteral("EN:") + QString::fromUtf8(source)
                                                        : QString();
            }
        } translator;
        QCoreApplication::installTranslator(&translator);
        // One refused attempt before the connection, so that the run has a connecting text to
        // report.
        sim::update([](sim::State &s) { s.failAttempts = 1; s.neverConnect = false; });
        CBootProxy boot;
        boot.setConnectLimits(3000, 50);
        QueuedSignalSpy texts(&boot, &CBootProxy::sigBootDescription);
        QueuedSignalSpy done(&boot, &CBootProxy::sigBootFinished);
        QVERIFY(boot.bootStart());
        QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 20000);
        QCoreApplication::removeTranslator(&translator);
        QVERIFY(!texts.isEmpty());
        QCOMPARE(texts.at(0).at(0).toString(), QStringLiteral("EN:正在与控制器进行通讯连接......"));
    }

    void lostAfterConnecting()
    {
        CBootProxy boot;
        // The limit is shorter than the 2000 ms waited after the drop, so a limit still being
        // counted would run out within the test.
        boot.setConnectLimits(1500, 50);
        QueuedSignalSpy done(&boot, &CBootProxy::sigBootFinished);
        QueuedSignalSpy timedOut(&boot, &CBootProxy::sigBootTimeOut);
        QVERIFY(boot.bootStart());
        QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 20000);
        sim::link::drop();
        QTest::qWait(2000); // past the limit: the ended run does nothing more
        QCOMPARE(timedOut.count(), 0);
        QCOMPARE(sim::callCount("IConnection::closeConnection"), 0);
        // The next run connects again.
        QVERIFY(boot.bootStart());
        // The link is down again at this point, so a second finish proves a real new connection.
        QTRY_COMPARE_WITH_TIMEOUT(done.count(), 2, 20000);
    }

    // A quick run (the controller was already there) ends before the second call: the boot
    // is done and stays done while the connection stands.
    void secondStartAfterAFinishedRunStartsNothing()
    {
        setLink(2);
        sim::clearCalls();
        CBootProxy boot;
        boot.setConnectLimits(800, 50);
        QueuedSignalSpy done(&boot, &CBootProxy::sigBootFinished);
        QVERIFY(boot.bootStart());
        QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 5000);
        // Makes sure that the refusal below comes from the boot being done and not, as in
        // connectionRun, from a run still going on.
        QTRY_VERIFY(!boot.isRunning());
        QVERIFY(!boot.bootStart());
        QVERIFY(!boot.isRunning());
        // Still 1: the refused start did not start the project a second time.
        QCOMPARE(sim::callCount("IProject::startProject"), 1);
        QCOMPARE(done.count(), 1);
    }

    void stopEndsTheRunAtOnce()
    {
        sim::update([](sim::State &s) { s.neverConnect = true; });
        QElapsedTimer clock;
        {
            CBootProxy boot;
            // A stop must not wait out the pause between attempts.
            boot.setConnectLimits(120000, 60000);
            QVERIFY(boot.bootStart());
            // After the first failed attempt the run goes into its pause of 60 s, which is where
            // the stop has to reach it.
            QTRY_VERIFY(sim::callCount("IConnection::tryConnect") >= 1);
            clock.start();
            boot.bootStop();
            QTRY_VERIFY(!boot.isRunning());
        }
        // Measured after the proxy is destroyed, so a destructor that waited out the pause would
        // count too. 20 s is far below the pause and still generous for a loaded machine.
        QVERIFY(clock.elapsed() < 20000);
    }

    void functionalSafetyEntries()
    {
        CBootProxy boot;
        QSignalSpy safe(&boot, &CBootProxy::sigFunctionSafeBoot);
        QSignalSpy newer(&boot, &CBootProxy::sigV4R24C5FuncsVisible);
        // The state is set and the spies are in place before the link comes up, because coming up
        // is what triggers the two signals.
        sim::update([](sim::State &s) { s.functionSafetyEnabled = true; s.funcSafetyState = 0; });
        setLink(2);
        QTRY_COMPARE(safe.count(), 1);
        QCOMPARE(safe.at(0).at(0).toBool(), true);
        // Compared without waiting, so this signal must have arrived by the time the first one is
        // seen.
        QCOMPARE(newer.count(), 1);
    }

    // Each question moves the progress on by one: the first gives 2, the 97th (index 96) gives 98,
    // and the remaining three stay there. The start value is the number before the next answer, so
    // 40 gives 41.
    void percent()
    {
        CBootProxy boot;
        QList<int> seen;
        for (int i = 0; i < 100; ++i)
            seen << boot.getBootSchedulePercent();
        QCOMPARE(seen.first(), 2);
        QCOMPARE(seen.at(96), 98);
        QCOMPARE(seen.last(), 98);
        boot.setBeginPercent(40);
        QCOMPARE(boot.getBootSchedulePercent(), 41);
    }

    // "restarts" is how often the restart function should be called, "quits" whether the
    // application is told to quit. An unknown name and a refused switch must stop before any
    // restart is tried.
    void language_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("switchWorks");
        QTest::addColumn<bool>("restartWorks");
        QTest::addColumn<int>("restarts");
        QTest::addColumn<bool>("quits");
        QTest::newRow("unknown name") << "Klingon" << true << true << 0 << false;
        QTest::newRow("switch refused") << "English" << false << true << 0 << false;
        // No new copy: this one stays, without a flag that would make the next start wait.
        QTest::newRow("restart fails") << "English" << true << false << 1 << false;
        // Last: after the application's quit no further local event loop runs in this process.
        QTest::newRow("applied") << "English" << true << true << 1 << true;
    }

    void language()
    {
        QFETCH(QString, name);
        QFETCH(bool, switchWorks);
        QFETCH(bool, restartWorks);
        QFETCH(int, restarts);
        QFETCH(bool, quits);
        QTemporaryDir work;
        const QString before = QDir::currentPath();
        // The wait flag has a relative path, so the test moves into a folder of its own and cannot
        // meet a flag left by something else.
        QDir::setCurrent(work.path());
        sim::update([&](sim::State &s) { s.languageSwitchSucceeds = switchWorks; });
        int attempts = 0;
        // Takes the place of the real restart: it counts the calls and answers as the row says, so
        // no process is started.
        Pendara::setRestartProgramFunction([&]() { ++attempts; return restartWorks; });
        CBootProxy boot;
        // The choice runs inside an event loop: a quit ends the loop before the marker event
        // queued behind the choice is seen.
        QEventLoop loop;
        bool applied = false;
        QTimer::singleShot(0, &loop, [&]() {
            applied = boot.confirmationLanguage(name);
            QTimer::singleShot(0, &loop, [&]() { loop.exit(1); });
        });
        // A quit ends the loop with 0, the marker with 1. That is how the test tells whether
        // confirmationLanguage asked the application to quit.
        const bool quit = loop.exec() == 0;
        const bool flag = QFile::exists(QStringLiteral("./wait.flag"));
        // Restored before the comparisons, since a failing one returns at once and would leave the
        // process in a folder about to be deleted. The flag is looked up first because its path
        // depends on the current folder.
        QDir::setCurrent(before);
        QCOMPARE(attempts, restarts);
        QCOMPARE(quit, quits);
        QCOMPARE(applied, quits);
        QCOMPARE(flag, quits);
        QVERIFY(m_capture->contains("default", spdlog::level::info,
                                    "name:" + name.toStdString() + "(confirmationLanguage)"));
        // A language that is not applied is reported, not silent.
        QCOMPARE(m_capture->contains("default", spdlog::level::err, "语言切换失败"), restarts == 0);
        QCOMPARE(m_capture->contains("default", spdlog::level::err, "restart failed"), restarts == 1 && !quits);
    }

    // The answer is no only in the middle step, with the language service ready and no language
    // chosen. In the last step the choice is still missing, but the service is not ready, and the
    // answer is yes again.
    void languageChosen()
    {
        CBootProxy boot;
        QVERIFY(boot.isInitLanguage());
        sim::update([](sim::State &s) { s.languageChosen = false; });
        QVERIFY(!boot.isInitLanguage());
        sim::update([](sim::State &s) { s.languageReady = false; });
        QVERIFY(boot.isInitLanguage());
    }

    void restartWaitsForTheOldCopy()
    {
        QTemporaryDir work;
        QProcess first;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The same word that main passes to runTestsOrChild, so the started program runs
        // runLanguageChild instead of the tests.
        env.insert(QStringLiteral("TEST_CHILD"), QStringLiteral("language"));
        env.insert(QStringLiteral("PENDARA_SANDBOX"), work.path() + QStringLiteral("/sandbox"));
        first.setProcessEnvironment(env);
        // Both copies write record.txt and look for wait.flag relative to this folder.
        first.setWorkingDirectory(work.path());
        first.start(QCoreApplication::applicationFilePath(), QStringList());
        // Covers the first copy only. The second is started by the first and not by this process
        // object, so its line is waited for in the file.
        QVERIFY(first.waitForFinished(60000));
        QCOMPARE(first.exitCode(), 0);
        const QString recordPath = work.path() + QStringLiteral("/record.txt");
        // Reads the file anew on each call, so the wait below sees lines as they are added.
        auto lines = [&]() {
            QFile file(recordPath);
            file.open(QIODevice::ReadOnly | QIODevice::Text);
            return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        };
        QTRY_COMPARE_WITH_TIMEOUT(lines().size(), 4, 10000);
        const QStringList record = lines();
        QVERIFY2(record.at(0).startsWith("first "), qPrintable(record.join('|')));
        QCOMPARE(record.at(1), QStringLiteral("flag 1"));
        QVERIFY(record.at(2).startsWith("end "));
        QVERIFY(record.at(3).startsWith("second "));
        const qint64 end = record.at(2).section(' ', 1).toLongLong();
        const qint64 second = record.at(3).section(' ', 1).toLongLong();
        // The first copy keeps the lock for 700 ms after its event loop has ended. A second copy
        // that did not wait would carry an earlier time than "end".
        QVERIFY(second >= end);
        QVERIFY(!QFile::exists(work.path() + QStringLiteral("/wait.flag"))); // taken by the new copy
    }
};

int main(int argc, char **argv)
{
    return runTestsOrChild<TestCBootProxy>(argc, argv, "language", runLanguageChild);
}

#include "tst_CBootProxy.moc"
