// SIGTERM with J1+ held and its stop hanging, in a program of its own: the shell (the real
// main window controller, QML, proxies and simulated controller) runs in a second copy of
// this suite, which holds J1+ where the operator sees it, makes the controller leave the
// jog's stop unanswered (also once the link is closed, with a close that never comes, or
// with a close call that never returns), and then ends as the program's entry point does
// after its event loop.  The suite sends the signal and asserts that the stop reached the
// controller within the end's wait for the stops, before the link's close, that the end's
// waits kept its one deadline, and that the log tells what the controller did not take.
// One more road: J1+ touched while its start still asks the controller (the robot type
// answered slowly) as the signal comes: no jog reaches the controller at all.
//
// The end is timed from the moment the program handles the signal, and its deadline is held
// against the time the GUI thread spent blocked (neither on a CPU nor waiting for one, as the
// kernel counts it): a loaded machine or a sanitizer slows the work of the end and the
// hand-over of the signal, not its waits, while a wait past the deadline shows as blocked
// time whatever the load.

#include "PanelWindow.h"

#include "EndDeadline.h"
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
#include <memory>
#include <thread>

#include <csignal>
#include <sys/types.h>

using namespace paneltest;

namespace {

const char kProgramArgument[] = "--held-jog-program";
const char kJog[] = "IJogService::jog";
// What the GUI thread may spend blocked in the end beside the end's waits: joining the
// program's other threads as they finish.
const int kBlockedBesideWaitsMs = 500;

// Steady milliseconds that both processes read alike (CLOCK_MONOTONIC).
qint64 now()
{
    QElapsedTimer clock;
    clock.start();
    return clock.msecsSinceReference();
}

// The calling thread's time so far, in ms: steady, on a CPU, and runnable but waiting for one
// (the kernel's schedstat).  What is neither, the thread spent blocked.
QByteArray threadTimes()
{
    QFile file(QStringLiteral("/proc/thread-self/schedstat"));
    qint64 onCpu = -1, queued = -1;
    if (file.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> fields = file.readAll().simplified().split(' ');
        if (fields.size() >= 2) {
            onCpu = fields[0].toLongLong() / 1000000;
            queued = fields[1].toLongLong() / 1000000;
        }
    }
    return QByteArray::number(now()) + ' ' + QByteArray::number(onCpu) + ' ' + QByteArray::number(queued);
}

void say(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// The second copy: the shell with J1+ held and its stop hanging, ended by the signal.
// `road`: "never", the controller never closes the link either; "hangs", the close call
// never returns; "closes", the stop hangs on after the link's close; "asking", J1+ is touched
// while the robot type takes 1.5 s and the signal comes during that question.
int runHeldJogProgram(int argc, char **argv, const QByteArray &road)
{
    catchTerminationSignals();
    // Released before the end is timed, as the entry point's application goes with its
    // return: the line of held presses goes with it, and its last wait counts.
    auto app = std::make_unique<QApplication>(argc, argv);
    ShellTest::Shell shell;
    if (!startWindow(shell, [road](sim::Config &config) { config.state.closeNever = road == "never"; })) {
        say("failed: the shell did not start: " + shell.error().toUtf8());
        return 3;
    }
    // As the entry point: the deadline counts from the signal, and past it the process goes.
    quitOnTerminationSignals(app.get(), [&shell] {
        say("handled " + threadTimes());
        Pendara::exitPastEndDeadline(0);
        shell.mainWindow()->requestQuit();
    });
    if (road == "hangs")
        sim::script("IConnection::closeConnection").block().blockAcrossDrops();
    item("virtualPanel")->setVisible(true);
    rootWindow()->requestActivate();
    QQuickItem *key = item("jogHold_moveXPostive");
    if (!QTest::qWaitFor([] { return rootWindow()->isActive(); }, 30000) || !key) {
        say("failed: no J1+ key in sight");
        return 3;
    }
    const int jogs = sim::callCount(kJog);
    std::atomic<bool> ended{false};
    std::thread watch;
    if (road == "asking") {
        const int types = sim::callCount("IMonitor::robotType");
        sim::script("IMonitor::robotType").delay(1500);
        if (!Operator::pressOn(key) || !sim::waitForCall("IMonitor::robotType", 30000, types + 1)) {
            say("failed: J1+ did not ask the robot type");
            return 3;
        }
    } else {
        if (!Operator::pressOn(key) || !QTest::qWaitFor([] { return moving() == 1; }, 30000)) {
            say("failed: J1+ did not move the robot");
            return 3;
        }
        // The stop, and every jog call after it, never answers.
        sim::script(kJog).block().blockAcrossDrops();
        watch = std::thread([jogs, &ended] {
            while (!ended && !sim::waitForCall(kJog, 100, jogs + 2)) {
            }
            if (!ended)
                say("stop " + QByteArray::number(now()) + " " + argsOf(kJog).value(jogs + 1).toUtf8());
        });
    }
    say("held");
    const int result = app->exec();
    Pendara::exitPastEndDeadline(result);
    ended = true;
    if (watch.joinable())
        watch.join();
    say("jogs " + QByteArray::number(sim::callCount(kJog) - jogs));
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
    app.reset();
    say("ended " + threadTimes());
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
        QTest::newRow("the link's close call never returns") << QStringLiteral("hangs");
        QTest::newRow("J1+ touched, its start still asking") << QStringLiteral("asking");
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
        // Only a hang is caught here (a hanging call of the simulator ends after 60 s); the
        // deadline is checked on the program's own times.
        const bool finished = program.waitForFinished(40000);
        const qint64 gone = now() - signalled;
        seen += program.readAllStandardOutput();
        const QByteArray errors = program.readAllStandardError();
        QVERIFY2(finished, qPrintable(QStringLiteral("still running %1 ms after the signal").arg(gone)));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QVERIFY2(program.exitCode() == 0, errors.constData());

        // "handled|ended <steady> <on a CPU> <waiting for one>", the GUI thread's, in ms.
        const auto times = [&](const QByteArray &what) {
            const QList<QByteArray> fields = lineStarting(program, seen, what + ' ', 0).split(' ');
            QList<qint64> values;
            for (int i = 1; i < fields.size(); ++i)
                values << fields[i].toLongLong();
            return values;
        };
        const QList<qint64> handled = times("handled"), ended = times("ended");
        QVERIFY2(handled.size() == 3 && ended.size() == 3 && handled[1] >= 0, seen.constData());
        qInfo("gone %lld ms after the signal, handled after %lld ms", gone, handled[0] - signalled);
        // The end's own times: a watchdog's exit leaves no "ended".
        const auto keptItsDeadline = [&] {
            const qint64 wall = ended[0] - handled[0], onCpu = ended[1] - handled[1], queued = ended[2] - handled[2];
            const qint64 blocked = wall - onCpu - queued;
            qInfo("ended %lld ms after the signal's handling: %lld on a CPU, %lld waiting for one, %lld blocked",
                  wall, onCpu, queued, blocked);
            return blocked < HoldToRunLine::kEndMs + kBlockedBesideWaitsMs;
        };

        if (close == "asking") {
            // Let go by the end during its question: no jog went out, neither start nor stop.
            QCOMPARE(lineStarting(program, seen, "jogs ", 0), QByteArray("jogs 0"));
            QCOMPARE(lineStarting(program, seen, "closes ", 0), QByteArray("closes -1 1"));
            QVERIFY(keptItsDeadline());
            return;
        }

        // The stop reached the controller within the end's wait for the stops (the link's
        // close comes after that wait), and before the close was asked for.
        const QList<QByteArray> stop = lineStarting(program, seen, "stop ", 0).split(' ');
        QVERIFY2(stop.size() == 5 && stop.mid(2).join(' ') == "1, 0, 0", seen.constData());
        const qint64 stopAfter = stop[1].toLongLong() - handled[0];
        qInfo("stop %lld ms after the signal's handling", stopAfter);
        QVERIFY2(stopAfter < HoldToRunLine::kStopsAtQuitMs, qPrintable(QString::number(stopAfter)));
        // "closes <before the stop> <in all>": the close was asked for, after the stop.
        QCOMPARE(lineStarting(program, seen, "closes ", 0), QByteArray("closes 0 1"));

        // The program's own end, up to its application's release (the log closed by then):
        // its waits kept the deadline.  The time it was blocked beyond them is the joins of
        // threads that were not blocked on the controller, a few ms; a wait that ignores the
        // deadline adds its whole length.
        QVERIFY(keptItsDeadline());
        QCOMPARE(lineStarting(program, seen, "jogs ", 0), QByteArray("jogs 2"));   // the start and its stop
        QFile log(box.filePath(QStringLiteral("log/default/default.log")));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray text = log.readAll();
        QVERIFY2(text.contains("stop not taken by the controller"), text.right(3000).constData());
    }
};

int main(int argc, char **argv)
{
    if (argc > 2 && qstrcmp(argv[1], kProgramArgument) == 0)
        return runHeldJogProgram(argc, argv, QByteArray(argv[2]));
    QApplication app(argc, argv);
    TestQuitWithHangingStop test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_QuitWithHangingStop.moc"
