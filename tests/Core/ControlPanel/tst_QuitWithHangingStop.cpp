// SIGTERM with J1+ held and its stop hanging, in a program of its own: the shell (the real
// main window controller, QML, proxies and simulated controller) runs in a second copy of
// this suite, which holds J1+ where the operator sees it, makes the controller leave the
// jog's stop unanswered (also once the link is closed, or with a close that never comes),
// and then ends as the program's entry point does after its event loop.  The suite sends the signal and asserts that the stop
// reached the controller at once, before the link's close, and that the process is gone
// within the end's one deadline (generously bounded: a loaded machine), its log telling what
// the controller did not take.

#include "PanelWindow.h"

#include "QuitSignals.h"

#include <CZondrel.h>
#include <HoldToRunLine.h>
#include <TarvixLog/TarvixLog.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <thread>

#include <csignal>
#include <sys/types.h>

using namespace paneltest;

namespace {

const char kProgramArgument[] = "--held-jog-program";
const char kJog[] = "IJogService::jog";

// Steady milliseconds that both processes read alike (CLOCK_MONOTONIC).
qint64 now()
{
    QElapsedTimer clock;
    clock.start();
    return clock.msecsSinceReference();
}

void say(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// The second copy: the shell with J1+ held and its stop hanging, ended by the signal.
// `closeNever`: the controller never closes the link either; else the stop hangs on after
// the link's close.
int runHeldJogProgram(int argc, char **argv, bool closeNever)
{
    catchTerminationSignals();
    QApplication app(argc, argv);
    ShellTest::Shell shell;
    if (!startWindow(shell, [closeNever](sim::Config &config) { config.state.closeNever = closeNever; })) {
        say("failed: the shell did not start: " + shell.error().toUtf8());
        return 3;
    }
    quitOnTerminationSignals(&app, [&shell] { shell.mainWindow()->requestQuit(); });
    item("virtualPanel")->setVisible(true);
    rootWindow()->requestActivate();
    QQuickItem *key = item("jogHold_moveXPostive");
    if (!QTest::qWaitFor([] { return rootWindow()->isActive(); }, 30000) || !key || !Operator::pressOn(key)
        || !QTest::qWaitFor([] { return moving() == 1; }, 30000)) {
        say("failed: J1+ did not move the robot");
        return 3;
    }
    // The stop, and every jog call after it, never answers.
    const int jogs = sim::callCount(kJog);
    sim::script(kJog).block().blockAcrossDrops();
    std::atomic<bool> ended{false};
    std::thread watch([jogs, &ended] {
        while (!ended && !sim::waitForCall(kJog, 100, jogs + 1)) {
        }
        if (!ended)
            say("stop " + QByteArray::number(now()) + " " + argsOf(kJog).value(jogs).toUtf8());
    });
    say("held");
    const int result = app.exec();
    ended = true;
    watch.join();
    int closes = 0, closesBeforeStop = -1;
    for (const sim::Call &c : sim::calls()) {
        if (c.name == kJog && c.args == "1, 0, 0" && closesBeforeStop < 0)
            closesBeforeStop = closes;
        if (c.name == "IConnection::closeConnection")
            ++closes;
    }
    say("closes " + QByteArray::number(closesBeforeStop) + " " + QByteArray::number(closes));
    // As the program's entry point ends: the window controller with its proxies, the engine,
    // the message handler, the log last.
    shell.stop();
    CZondrel::Instance()->releaseEngine();
    qInstallMessageHandler(nullptr);
    TarvixLog::shutdownLog();
    say("ended " + QByteArray::number(now()));
    return result;
}

} // namespace

class TestQuitWithHangingStop : public QObject
{
    Q_OBJECT

    // The second copy's lines on its standard output, as they come.
    static QByteArray lineStarting(QProcess &program, QByteArray &seen, const QByteArray &start, int ms)
    {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            for (const QByteArray &line : seen.split('\n'))
                if (line.startsWith(start) || line.startsWith("failed"))
                    return line;
            if (clock.elapsed() > ms || program.state() == QProcess::NotRunning)
                return {};
            program.waitForReadyRead(100);
            seen += program.readAllStandardOutput();
        }
    }

private slots:
    void theEndKeepsItsDeadline_data()
    {
        QTest::addColumn<QString>("close");
        QTest::newRow("the link closes, the stop hangs on") << QStringLiteral("closes");
        QTest::newRow("the link's close never comes") << QStringLiteral("never");
    }
    void theEndKeepsItsDeadline()
    {
        QFETCH(QString, close);
        QTemporaryDir box(qEnvironmentVariable("PENDARA_SANDBOX") + QStringLiteral("/runXXXXXX"));
        QVERIFY(box.isValid());
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PENDARA_SANDBOX"), box.path());
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::SeparateChannels);
        program.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kProgramArgument), close});
        QVERIFY(program.waitForStarted(30000));
        auto killLeft = qScopeGuard([&program] {
            if (program.state() != QProcess::NotRunning) {
                program.kill();
                program.waitForFinished(30000);
            }
        });
        QByteArray seen;
        QCOMPARE(lineStarting(program, seen, "held", 120000), QByteArray("held"));

        const qint64 signalled = now();
        QVERIFY(::kill(pid_t(program.processId()), SIGTERM) == 0);
        // The process is gone within the end's deadline; generous for a loaded machine, yet
        // shorter than the four waits on the blocked worker (10 s) it replaced.
        const bool finished = program.waitForFinished(HoldToRunLine::kEndMs + 5000);
        const qint64 gone = now() - signalled;
        seen += program.readAllStandardOutput();
        const QByteArray errors = program.readAllStandardError();
        QVERIFY2(finished, qPrintable(QStringLiteral("still running %1 ms after the signal").arg(gone)));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QVERIFY2(program.exitCode() == 0, errors.constData());
        qInfo("gone %lld ms after the signal", gone);

        // The stop reached the controller at once, before the link's close was asked for.
        const QList<QByteArray> stop = lineStarting(program, seen, "stop ", 0).split(' ');
        QVERIFY2(stop.size() == 5 && stop.mid(2).join(' ') == "1, 0, 0", seen.constData());
        const qint64 stopAfter = stop[1].toLongLong() - signalled;
        qInfo("stop %lld ms after the signal", stopAfter);
        // At once: within the end's first wait, with a second more for a loaded machine to
        // run the signal's handler; and before the close.
        QVERIFY2(stopAfter < HoldToRunLine::kStopsAtQuitMs + 1000, qPrintable(QString::number(stopAfter)));
        // "closes <before the stop> <in all>": the close was asked for, after the stop.
        QCOMPARE(lineStarting(program, seen, "closes ", 0), QByteArray("closes 0 1"));

        // The program's own end: its waits kept the deadline (the log closed by then).
        const QByteArray ended = lineStarting(program, seen, "ended ", 0);
        QVERIFY2(!ended.isEmpty(), seen.constData());
        const qint64 endedAfter = ended.mid(6).toLongLong() - signalled;
        qInfo("ended %lld ms after the signal", endedAfter);
        QVERIFY2(endedAfter < HoldToRunLine::kEndMs + 5000, qPrintable(QString::number(endedAfter)));
        QFile log(box.filePath(QStringLiteral("log/default/default.log")));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray text = log.readAll();
        QVERIFY2(text.contains("stop not taken by the controller"), text.right(3000).constData());
    }
};

int main(int argc, char **argv)
{
    if (argc > 2 && qstrcmp(argv[1], kProgramArgument) == 0)
        return runHeldJogProgram(argc, argv, qstrcmp(argv[2], "never") == 0);
    QApplication app(argc, argv);
    TestQuitWithHangingStop test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_QuitWithHangingStop.moc"
