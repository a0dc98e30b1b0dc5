// The program's one line of hold-to-run commands against a fake controller call that
// answers, refuses, answers slowly or hangs: every road a press can take (press, release
// before its start went out, release during its questions or its start, a stop refused, slow
// or hanging, the stop key repeated, the link lost and back, the end of the program), each
// row stating
// what reached the controller, in which order, and when the escalation came after the
// release.  In every row no start reaches the controller after its press was let go, and
// the escalation comes from the release, not from the worker blocked inside a call.

#include <FakeControllerCalls.h>
#include <HoldToRunLine.h>

#include <TarvixLog/Knobs.h>
#include <TarvixLog/PrintInfo.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

using fakecalls::Behaviour;
using FakeController = fakecalls::Controller;

// One row's operator: presses and releases keys A and B, the stop key, the link.
struct Road {
    HoldToRunLine *line = HoldToRunLine::instance();
    QElapsedTimer clock;
    FakeController controller{clock};
    std::map<QString, int> tokens;
    std::map<QString, qint64> releasedAt;   // key -> when its last press or stop was due
    std::vector<std::pair<QString, qint64>> escalations;
    // Per press, in order: when it was let go and when its start reached the controller.
    std::mutex mutex;
    std::vector<qint64> pressReleased;
    std::map<std::size_t, qint64> pressStarted;

    // The keys whose presses ask the controller first ("A.ask": answered, the motion may go;
    // refused, the press is turned down with the words "A refused").
    std::set<QString> asking;
    QStringList bar;   // the message bar's entries, as the operator reads them
    // The row's connections end with it, and so do their calls still queued: a message the
    // line posted during this row reaches no later row's stack.
    QObject receiver;

    Road()
    {
        clock.start();
        QObject::connect(line, &HoldToRunLine::stopOverdue, &receiver, [this](const QString &what, bool) {
            escalations.emplace_back(what, clock.elapsed());
        });
        TarvixLog::knobs::registerAllMetaTypes();
        TarvixLog::PrintInfo *channel = TarvixLog::PrintInfo::getInstance();
        channel->setDelivery(TarvixLog::PrintInfo::Delivery::Single);
        QObject::connect(channel, &TarvixLog::PrintInfo::printInfoSignal, &receiver,
                                   [this](TarvixLog::PrintInfo::InfoType, std::string text) {
                                       bar << QString::fromStdString(text);
                                   });
    }
    // Whatever the row did, the line is left empty for the next one: every call answers.
    ~Road()
    {
        line->releaseAll();
        controller.answerAll();
        if (!QTest::qWaitFor([this] { return line->idle() && line->pendingStops() == 0; }, 30000))
            qWarning("the line did not empty after the row");
    }

    int press(const QString &key)
    {
        std::size_t n = 0;
        {
            std::lock_guard<std::mutex> lock(mutex);
            n = pressReleased.size();
            pressReleased.push_back(-1);
        }
        HoldToRunLine::Press p;
        p.key = key;
        p.what = key;
        HoldToRunLine::Call start = controller.call(key + ".start");
        p.start = [this, n, start] {
            {
                std::lock_guard<std::mutex> lock(mutex);
                pressStarted[n] = clock.elapsed();
            }
            return start();
        };
        if (asking.count(key))
            p.ask = [key, ask = controller.call(key + ".ask")] { return ask() ? QString() : key + " refused"; };
        p.stop = controller.call(key + ".stop");
        p.owner = &owner;
        p.answered = [this, key](bool ok) { said << key + (ok ? " answered" : " answered false"); };
        p.notSent = [this, key] { said << key + " not sent"; };
        const int token = line->press(std::move(p));
        tokens[key] = token;
        presses[key] = n;
        return token;
    }
    std::map<QString, std::size_t> presses;
    QStringList said;   // the presses' answers, in order, as their owners heard them
    QObject owner;      // the presses' owner: a later row hears nothing of this one's
    void release(const QString &key)
    {
        releasedAt[key] = clock.elapsed();
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (pressReleased[presses[key]] < 0)
                pressReleased[presses[key]] = clock.elapsed();
        }
        line->release(tokens[key]);
    }
    void stopKey(const QString &key)
    {
        releasedAt[key] = clock.elapsed();
        line->stopNow(key, key, controller.call(key + ".stop"));
    }
    bool reach(const QString &name, int count = 1, int ms = 10000)
    {
        return QTest::qWaitFor([&] { return controller.reached().count(name) >= count; }, ms);
    }
    // `name` reached the controller and was answered `count` times.
    bool answered(const QString &name, int count = 1, int ms = 10000)
    {
        return QTest::qWaitFor([&] {
            int n = 0;
            for (const auto &e : controller.entries())
                n += e.op == name && e.end >= 0 ? 1 : 0;
            return n >= count;
        }, ms);
    }
    bool escalated(int ms = 10000)
    {
        return QTest::qWaitFor([&] { return !escalations.empty(); }, ms);
    }
};

struct Row {
    const char *name;
    std::function<void(Road &)> act;
    QStringList reached;   // what reached the controller, in order
    bool escalates;        // the escalation came, kEscalateMs or more after the release
};

// The escalation's lateness the rows accept: generous for a loaded machine, yet a clock
// restarted by each stop-key tap or an escalation three times late is past it.
constexpr qint64 kEscalationLateMs = HoldToRunLine::kEscalateMs;

// A key's stop is refused at once and then takes 400 ms; the key is touched again 30 ms after
// its release and let go 250 ms later: the second press waits behind that stop and sends
// nothing.  `first` begins the road (a jog's press and release, or the stop key).
void touchedAgainDuringItsStop(Road &r, const std::function<void(Road &)> &first)
{
    r.controller.set("A.stop", {Behaviour::Refuses, 0, 1});
    first(r);
    QVERIFY(r.answered("A.stop"));
    r.controller.set("A.stop", {Behaviour::Answers, 400});
    QTest::qWait(30);
    r.press("A");
    QTest::qWait(250);
    r.release("A");
    QVERIFY(r.reach("A.stop", 2));
}

const std::vector<Row> &rows()
{
    static const std::vector<Row> table = {
        {"touched again while its stop is resent: the second press sends nothing",
         [](Road &r) {
             touchedAgainDuringItsStop(r, [](Road &r) {
                 r.press("A");
                 QVERIFY(r.reach("A.start"));
                 r.release("A");
             });
         },
         {"A.start", "A.stop", "A.stop"}, false},
        {"the stop key, then a press while its stop is resent: nothing sent",
         [](Road &r) { touchedAgainDuringItsStop(r, [](Road &r) { r.stopKey("A"); }); },
         {"A.stop", "A.stop"}, false},
        {"ten taps of 120 ms, 80 ms apart, one stop refused once: none starts after its release",
         [](Road &r) {
             r.controller.set("A.stop", {Behaviour::Refuses, 0, 1});
             for (int i = 0; i < 10; ++i) {
                 r.press("A");
                 QTest::qWait(120);
                 r.release("A");
                 QTest::qWait(80);
             }
             QVERIFY(r.controller.reached().count("A.start") >= 1);
         },
         {}, false},
        {"a stop goes before another key's queued start",
         [](Road &r) {
             // Two fingers, the controller taking 500 ms per start: A's stop does not wait
             // for B's start.
             r.controller.set("A.start", {Behaviour::Answers, 500});
             r.controller.set("B.start", {Behaviour::Answers, 500});
             r.press("A");
             QVERIFY(r.reach("A.start"));
             r.press("B");
             r.release("A");
             QVERIFY(r.reach("B.start"));
             r.release("B");
         },
         {"A.start", "A.stop", "B.start", "B.stop"}, false},
        {"a refused stop due again goes before another key's queued start",
         [](Road &r) {
             // A's stop is refused once while B's and C's starts wait; its second sending
             // comes as soon as B's start is answered, before C's start.
             r.controller.set("A.start", {Behaviour::Answers, 300});
             r.controller.set("A.stop", {Behaviour::Refuses, 0, 1});
             r.controller.set("B.start", {Behaviour::Answers, 300});
             r.press("A");
             QVERIFY(r.reach("A.start"));
             r.press("B");
             r.press("C");
             r.release("A");
             QVERIFY(r.reach("C.start"));
             r.release("B");
             r.release("C");
         },
         {"A.start", "A.stop", "B.start", "A.stop", "C.start", "B.stop", "C.stop"}, false},
        {"press and release, prompt controller",
         [](Road &r) {
             r.press("A");
             QVERIFY(r.reach("A.start"));
             r.release("A");
         },
         {"A.start", "A.stop"}, false},
        {"released before its start went out: nothing sent",
         [](Road &r) {
             // A's stop takes 600 ms; B is pressed and let go while it is under way.
             r.controller.set("A.stop", {Behaviour::Answers, 600});
             r.press("A");
             QVERIFY(r.reach("A.start"));
             r.release("A");
             QVERIFY(r.reach("A.stop"));
             r.press("B");
             QVERIFY(r.line->isWaiting(r.tokens["B"]));
             QTest::qWait(100);   // the operator's tap
             r.release("B");
             QVERIFY(!r.line->isHeld(r.tokens["B"]));
         },
         {"A.start", "A.stop"}, false},
        {"ten taps against stops of 300 ms: none sent after its release",
         [](Road &r) {
             r.controller.set("B.stop", {Behaviour::Answers, 300});
             for (int i = 0; i < 10; ++i) {
                 r.press("B");
                 QTest::qWait(100);
                 r.release("B");
                 QTest::qWait(50);
             }
             QVERIFY(r.controller.reached().count("B.start") < 10);
         },
         {}, false},
        {"released during a start of 400 ms: the stop follows it",
         [](Road &r) {
             r.controller.set("A.start", {Behaviour::Answers, 400});
             r.press("A");
             QVERIFY(r.reach("A.start"));
             r.release("A");
         },
         {"A.start", "A.stop"}, false},
        {"released during a start of 1.5 s: escalates from the release",
         [](Road &r) {
             r.controller.set("A.start", {Behaviour::Answers, 1500});
             r.press("A");
             QVERIFY(r.reach("A.start"));
             QTest::qWait(200);
             r.release("A");
             QVERIFY(r.escalated());
             QVERIFY2(r.controller.under("A.start"), "the escalation did not wait for the start's answer");
         },
         {"A.start", "A.stop"}, true},
        {"stop refused three times: resent, no escalation",
         [](Road &r) {
             r.controller.set("A.stop", {Behaviour::Refuses, 0, 3});
             r.press("A");
             QVERIFY(r.reach("A.start"));
             r.release("A");
         },
         {"A.start", "A.stop", "A.stop", "A.stop", "A.stop"}, false},
        {"stop refused until taken: escalates, then taken",
         [](Road &r) {
             r.controller.set("A.stop", {Behaviour::Refuses});
             r.press("A");
             QVERIFY(r.reach("A.start"));
             r.release("A");
             QVERIFY(r.escalated());
             QCOMPARE(r.line->overdueStops(), QStringList{"A"});
             r.controller.set("A.stop", {});
         },
         {}, true},
        {"stop refused in 800 ms each: escalates before the second refusal",
         [](Road &r) {
             r.controller.set("A.stop", {Behaviour::Refuses, 800, 2});
             r.press("A");
             QVERIFY(r.reach("A.start"));
             r.release("A");
             QVERIFY(r.escalated());
             QVERIFY2(r.controller.reached().count("A.stop") <= 2 && r.controller.under("A.stop"),
                      "the escalation waited for a refusal's answer");
         },
         {"A.start", "A.stop", "A.stop", "A.stop"}, true},
        {"stop hangs: escalates while it hangs",
         [](Road &r) {
             r.controller.set("A.stop", {Behaviour::Hangs});
             r.press("A");
             QVERIFY(r.reach("A.start"));
             r.release("A");
             QVERIFY(r.escalated());
             QVERIFY(r.controller.under("A.stop"));
             r.controller.letGo();
         },
         {"A.start", "A.stop"}, true},
        {"a press behind a hanging stop, let go: nothing sent",
         [](Road &r) {
             r.controller.set("A.stop", {Behaviour::Hangs});
             r.press("A");
             QVERIFY(r.reach("A.start"));
             r.release("A");
             QVERIFY(r.reach("A.stop"));
             r.press("B");
             QVERIFY(r.line->isWaiting(r.tokens["B"]));
             QTest::qWait(100);
             r.release("B");
             QVERIFY(r.escalated());
             r.controller.letGo();
         },
         {"A.start", "A.stop"}, true},
        {"stop key tapped every 300 ms: the first tap keeps the clock",
         [](Road &r) {
             r.controller.set("P.stop", {Behaviour::Refuses});
             // Tapped for 2.4 s unless the escalation comes: a clock restarted by each tap
             // would escalate only 1 s after the last one.
             for (int i = 0; i < 8 && r.escalations.empty(); ++i) {
                 if (i == 0)
                     r.stopKey("P");
                 else
                     r.line->stopNow("P", "P", r.controller.call("P.stop"));
                 if (QTest::qWaitFor([&] { return !r.escalations.empty(); }, 300))
                     break;   // tapped every 300 ms until it came
             }
             QVERIFY(r.escalated());
             r.controller.set("P.stop", {});
         },
         {}, true},
        {"stop key tapped twice behind a slow start: the first stop, sent after both, settles both",
         [](Road &r) {
             r.controller.set("A.start", {Behaviour::Answers, 300});
             r.controller.set("P.stop", {Behaviour::Answers, 600});
             r.press("A");
             QVERIFY(r.reach("A.start"));
             r.stopKey("P");
             r.stopKey("P");
             // Taken within a second of both taps; the second tap's own stop is taken later
             // than that, and nothing is overdue.
             QVERIFY(r.answered("P.stop", 2));
             r.release("A");
         },
         {"A.start", "P.stop", "P.stop", "A.stop"}, false},
        {"stop key tapped again after its stop was taken, the line hanging: a second from that tap",
         [](Road &r) {
             r.stopKey("P");
             QVERIFY(r.answered("P.stop"));
             r.controller.set("A.start", {Behaviour::Hangs});
             r.press("A");
             QVERIFY(r.reach("A.start"));
             r.stopKey("P");
             QVERIFY(r.escalated());
             r.controller.letGo();
             r.controller.set("A.start", {});
             r.release("A");
         },
         {"P.stop", "A.start", "P.stop", "A.stop"}, true},
        {"link lost while held, back: the stop goes on return",
         [](Road &r) {
             r.press("A");
             QVERIFY(r.reach("A.start"));
             QCOMPARE(r.line->setLinkUp(false), 1);
             QVERIFY(!r.line->isHeld(r.tokens["A"]));
             r.releasedAt["A"] = r.clock.elapsed();
             QTest::qWait(HoldToRunLine::kEscalateMs + 200);   // down: nothing can go, nothing escalates
             QCOMPARE(r.controller.reached(), QStringList{"A.start"});
             r.release("A");   // the key's own release finds the press ended
             r.line->setLinkUp(true);
         },
         {"A.start", "A.stop"}, false},
        {"link back, stop refused: escalates from the return",
         [](Road &r) {
             r.controller.set("A.stop", {Behaviour::Refuses});
             r.press("A");
             QVERIFY(r.reach("A.start"));
             r.line->setLinkUp(false);
             QTest::qWait(HoldToRunLine::kEscalateMs + 200);
             r.releasedAt["A"] = r.clock.elapsed();
             r.line->setLinkUp(true);
             QVERIFY(r.escalated());
             r.controller.set("A.stop", {});
         },
         {}, true},
        {"a stop under way as the link drops and returns, then taken: settled, nothing overdue",
         [](Road &r) {
             r.controller.set("A.stop", {Behaviour::Answers, 600});
             r.press("A");
             QVERIFY(r.reach("A.start"));
             r.release("A");
             QVERIFY(r.reach("A.stop"));
             r.line->setLinkUp(false);
             r.line->setLinkUp(true);
             QVERIFY(r.answered("A.stop"));
             // Taken after the link's return: the key owes nothing, no escalation is to come.
             QTRY_VERIFY_WITH_TIMEOUT(r.line->untakenStops().isEmpty(), 5000);
         },
         {"A.start", "A.stop"}, false},
        {"released during its questions: nothing sent, the operator reads so",
         [](Road &r) {
             r.asking = {"A"};
             r.controller.set("A.ask", {Behaviour::Answers, 600});
             r.press("A");
             QVERIFY(r.reach("A.ask"));
             QTest::qWait(100);   // the operator's tap
             r.release("A");
             QVERIFY(!r.line->isHeld(r.tokens["A"]));
             QCOMPARE(r.line->pendingStops(), 0);
             QTRY_VERIFY_WITH_TIMEOUT(r.bar.contains("A已松开，未发送"), 5000);
             QVERIFY(r.answered("A.ask"));
             QVERIFY2(r.said.isEmpty(), qPrintable(r.said.join("; ")));
         },
         {"A.ask"}, false},
        {"released during a hanging question: nothing sent, nothing owed, no escalation",
         [](Road &r) {
             r.asking = {"A"};
             r.controller.set("A.ask", {Behaviour::Hangs});
             r.press("A");
             QVERIFY(r.reach("A.ask"));
             r.release("A");
             QTest::qWait(HoldToRunLine::kEscalateMs + 200);   // a stop owed would escalate by now
             QVERIFY(r.line->untakenStops().isEmpty());
             r.controller.letGo();
             QVERIFY(r.answered("A.ask"));
         },
         {"A.ask"}, false},
        {"a stop due during another key's questions goes before that key's motion",
         [](Road &r) {
             r.asking = {"B"};
             r.controller.set("B.ask", {Behaviour::Answers, 400});
             r.press("A");
             QVERIFY(r.reach("A.start"));
             r.press("B");
             QVERIFY(r.reach("B.ask"));
             r.release("A");
             QVERIFY(r.reach("B.start"));
             r.release("B");
         },
         {"A.start", "B.ask", "A.stop", "B.start", "B.stop"}, false},
        {"its questions refused: nothing sent, its release sends nothing",
         [](Road &r) {
             r.asking = {"A"};
             r.controller.set("A.ask", {Behaviour::Refuses});
             r.press("A");
             QTRY_VERIFY_WITH_TIMEOUT(r.said.contains("A not sent"), 10000);
             QVERIFY2(r.said == QStringList{"A not sent"}, qPrintable(r.said.join("; ")));
             QTRY_VERIFY_WITH_TIMEOUT(r.bar.contains("A refused"), 5000);
             QVERIFY(!r.line->isHeld(r.tokens["A"]));
             r.release("A");
         },
         {"A.ask"}, false},
        {"held through its questions: the motion goes out, the release stops it",
         [](Road &r) {
             r.asking = {"A"};
             r.controller.set("A.ask", {Behaviour::Answers, 300});
             r.press("A");
             QVERIFY(r.reach("A.start"));
             r.release("A");
         },
         {"A.ask", "A.start", "A.stop"}, false},
        {"the end of the program: held presses end and their stops are taken",
         [](Road &r) {
             r.controller.set("A.stop", {Behaviour::Refuses, 0, 2});
             r.press("A");
             r.press("B");
             QVERIFY(r.reach("B.start"));
             r.releasedAt["A"] = r.releasedAt["B"] = r.clock.elapsed();
             QCOMPARE(r.line->releaseAll(), 2);
             // Waited for on the calling thread, without an event loop, as the exit does.
             QVERIFY(r.line->drain(HoldToRunLine::kStopsAtQuitMs * 5, true));
             QVERIFY(r.line->untakenStops().isEmpty());
         },
         {"A.start", "B.start", "A.stop", "B.stop", "A.stop", "A.stop"}, false},
    };
    return table;
}

} // namespace

class TestHoldToRunLine : public QObject
{
    Q_OBJECT

private slots:
    void roads_data()
    {
        QTest::addColumn<int>("row");
        for (std::size_t i = 0; i < rows().size(); ++i)
            QTest::newRow(rows()[i].name) << int(i);
    }
    void roads()
    {
        QFETCH(int, row);
        const Row &spec = rows()[std::size_t(row)];
        Road road;
        spec.act(road);
        if (QTest::currentTestFailed()) {
            road.line->releaseAll();
            road.controller.letGo();
            QTRY_VERIFY_WITH_TIMEOUT(road.line->idle(), 30000);
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(road.line->idle(), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(road.line->pendingStops(), 0, 5000);
        road.controller.letGo();
        QCOMPARE(road.line->heldCount(), 0);
        if (!spec.reached.isEmpty())
            QCOMPARE(road.controller.reached(), spec.reached);

        // No start reached the controller after its press was let go, and every start that
        // went out has its stop.
        {
            std::lock_guard<std::mutex> lock(road.mutex);
            for (const auto &started : road.pressStarted) {
                const qint64 released = road.pressReleased[started.first];
                QVERIFY2(released < 0 || started.second <= released,
                         qPrintable(QStringLiteral("press %1 started %2 ms after its release")
                                        .arg(started.first).arg(started.second - released)));
            }
        }
        const QStringList reached = road.controller.reached();
        for (const QString &key : {QStringLiteral("A"), QStringLiteral("B")})
            QVERIFY2(reached.count(key + ".stop") >= reached.count(key + ".start"), qPrintable(reached.join(' ')));
        // The escalation: from the release, not earlier; once per key.
        if (!spec.escalates) {
            QVERIFY2(road.escalations.empty(), road.escalations.empty() ? "" : qPrintable(road.escalations.front().first));
            return;
        }
        QCOMPARE(int(road.escalations.size()), 1);
        const auto &e = road.escalations.front();
        const qint64 after = e.second - road.releasedAt[e.first];
        qInfo("escalation %lld ms after the release", after);
        QVERIFY2(after >= HoldToRunLine::kEscalateMs - 5, qPrintable(QString::number(after)));
        QVERIFY2(after <= HoldToRunLine::kEscalateMs + kEscalationLateMs, qPrintable(QString::number(after)));
        QVERIFY(road.line->overdueStops().isEmpty());   // taken since
    }

    // A key is in the line once: a second press while the first is held (waiting or moving)
    // is refused at once, and the queue never holds two presses of one key.
    void oneKeyOnePress()
    {
        Road road;
        road.controller.set("A.stop", {Behaviour::Hangs});
        road.press("A");
        QVERIFY(road.reach("A.start"));
        road.release("A");
        QVERIFY(road.reach("A.stop"));
        QVERIFY(road.press("B"));
        HoldToRunLine::Press again;
        again.key = "B";
        again.what = "B";
        again.start = road.controller.call("B.start");
        again.stop = road.controller.call("B.stop");
        QCOMPARE(road.line->press(std::move(again)), 0);
        QCOMPARE(road.line->heldCount(), 1);
        road.release("B");
        road.controller.letGo();
        QTRY_VERIFY_WITH_TIMEOUT(road.line->idle(), 30000);
        QCOMPARE(road.controller.reached(), (QStringList{"A.start", "A.stop"}));
    }

    // A press refused in its turn (its key's stop still refused) sent nothing: its owner
    // hears so, not a start answered false, and its release sends nothing.
    void refusedInItsTurnSendsNothing()
    {
        Road road;
        road.controller.set("A.stop", {Behaviour::Refuses});
        road.press("A");
        QVERIFY(road.reach("A.start"));
        road.release("A");
        QVERIFY(road.answered("A.stop"));
        road.press("A");
        QTRY_VERIFY_WITH_TIMEOUT(road.said.contains("A not sent"), 10000);
        QVERIFY2(road.said == (QStringList{"A answered", "A not sent"}), qPrintable(road.said.join("; ")));
        QVERIFY(!road.line->isHeld(road.tokens["A"]));
        road.release("A");
        road.controller.set("A.stop", {});
        QTRY_VERIFY_WITH_TIMEOUT(road.line->idle(), 30000);
        QCOMPARE(road.controller.reached().count("A.start"), 1);
    }

    // Last, since the line goes: after its end nothing queued runs.  A stop hangs past the
    // end; the stop queued behind it would reach an object gone by the time the hanging call
    // returns (use after free under ASan, a reach here).
    // A press held in its questions as the end begins sends nothing after them.
    void nothingRunsAfterTheEnd()
    {
        QElapsedTimer clock;
        clock.start();
        FakeController controller(clock);
        controller.set("A.stop", {Behaviour::Hangs});
        controller.set("C.ask", {Behaviour::Answers, 400});
        HoldToRunLine *line = HoldToRunLine::instance();
        HoldToRunLine::Press p;
        p.key = "A";
        p.what = "A";
        p.start = controller.call("A.start");
        p.stop = controller.call("A.stop");
        const int token = line->press(std::move(p));
        QTRY_VERIFY_WITH_TIMEOUT(controller.reached().contains("A.start"), 10000);
        HoldToRunLine::Press held;
        held.key = "C";
        held.what = "C";
        held.ask = [ask = controller.call("C.ask")] { return ask() ? QString() : QStringLiteral("C refused"); };
        held.start = controller.call("C.start");
        held.stop = controller.call("C.stop");
        QVERIFY(line->press(std::move(held)));
        QTRY_VERIFY_WITH_TIMEOUT(controller.under("C.ask"), 10000);
        HoldToRunLine::beginEnd(300);
        QTRY_VERIFY_WITH_TIMEOUT(!controller.under("C.ask") && line->idle(), 10000);
        line->release(token);
        QTRY_VERIFY_WITH_TIMEOUT(controller.under("A.stop"), 10000);
        auto *gone = new std::atomic<int>(0);
        line->stopNow("B", "B", [gone, stop = controller.call("B.stop")] { return gone->fetch_add(1) >= 0 && stop(); });
        delete line;   // waits up to the end's deadline, then leaves the hanging worker
        // 300 ms, generously bounded; without the deadline the line would wait its 3 s.
        QVERIFY2(clock.elapsed() < HoldToRunLine::kStopsAtExitMs - 1000, "the end waited past its deadline");
        delete gone;   // the controller's objects go after the line
        controller.letGo();
        QTRY_VERIFY_WITH_TIMEOUT(!controller.under("A.stop"), 10000);
        // No event says the worker ended: a bounded look that B's stop never left.
        QTest::qWait(300);
        QCOMPARE(controller.reached(), (QStringList{"A.start", "C.ask", "A.stop"}));
    }
};

QTEST_GUILESS_MAIN(TestHoldToRunLine)
#include "tst_holdtorunline.moc"
