// A stateful property test of the hold-to-run line and the safety wishes (the enabling, the
// emergency stop), wired as the virtual panel wires them, against a fake controller whose
// calls answer, refuse, are slow or hang, call by call.  Random roads of presses, releases,
// touch cancels, second fingers, stop-key taps, enabling and emergency taps, the link lost and
// back; after every step and at the end of each road:
// - no start reaches the controller after its press was let go;
// - every start's stop is taken, or escalated within a second of the release;
// - no queued stop waits behind a start;
// - the pendant requests the emergency stop only with a motion stop overdue and the
//   enabling's end not taken;
// - the enabling and the emergency stop end as the last wish.
// Seeded and bounded in CI (RC_PARAMS); RapidCheck prints the seed and a reproduction string
// on failure.

// GoogleTest before RapidCheck's glue, which uses its macros.
#include <gtest/gtest.h>

#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include "Proxy/ControlPanel/LatestWish.h"

#include <FakeControllerCalls.h>
#include <HoldToRunLine.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace {

// A property that must hold, named with its line when it does not.
#define HOLDS(condition)                                                                   \
    do {                                                                                   \
        if (!(condition))                                                                  \
            RC_FAIL(std::string("line ") + std::to_string(__LINE__) + ": " #condition);    \
    } while (0)

using Ms = qint64;

// How a start or a stop may come after its moment: the worker may have committed the call just
// before the operator's step and enter it just after (a thread switch); far below any call.
constexpr Ms kCommitSlackMs = 20;
// The escalation's lateness accepted on a loaded machine.
constexpr Ms kLateMs = 600;

// RefusesOnce: the next call is refused at once, the later ones take `ms`.
enum class Kind { Answers, Refuses, Slow, Hangs, RefusesOnce };

using fakecalls::Behaviour;
using fakecalls::Entry;

// What a step's kind tells the controller's calls of one target to do.
Behaviour behaviourOf(Kind kind, int ms)
{
    switch (kind) {
    case Kind::Answers: break;
    case Kind::Refuses: return Behaviour{Behaviour::Refuses};
    case Kind::Slow: return Behaviour{Behaviour::Answers, ms};
    case Kind::Hangs: return Behaviour{Behaviour::Hangs};
    case Kind::RefusesOnce: return Behaviour{Behaviour::Refuses, ms, 1, true};
    }
    return Behaviour{};
}

// The controller's own rules for the safety calls: no enabling under the emergency stop, and
// the emergency stop ends the enabling.
bool safetyRule(const QString &op, int value, std::map<QString, int> &held)
{
    if (op == QLatin1String("enable") && value && held["emergency"])
        return false;
    if (op == QLatin1String("emergency") && value)
        held["enable"] = 0;
    return true;
}

// --- the operator's steps ----------------------------------------------------------------

enum class Act {
    Press, Release, Cancel, SecondFinger, Tap, StopKey, EnableDown, EnableUp, EmergencyTap, LinkDrop, LinkBack, Wait,
    Behave
};

struct Step {
    Act act = Act::Wait;
    int key = 0;        // 0..2: A, B, C
    int ms = 0;
    int target = 0;     // Behave: 0 the starts, 1 the stops, 2 the enabling, 3 the emergency stop
    Kind kind = Kind::Answers;
};

const char *actName(Act a)
{
    switch (a) {
    case Act::Press: return "press";
    case Act::Release: return "release";
    case Act::Cancel: return "touch cancel";
    case Act::SecondFinger: return "second finger";
    case Act::Tap: return "tap";
    case Act::StopKey: return "stop key";
    case Act::EnableDown: return "enabling down";
    case Act::EnableUp: return "enabling up";
    case Act::EmergencyTap: return "emergency tap";
    case Act::LinkDrop: return "link drop";
    case Act::LinkBack: return "link back";
    case Act::Wait: return "wait";
    case Act::Behave: return "behave";
    }
    return "?";
}

void showValue(const Step &s, std::ostream &os)
{
    static const char *kinds[] = {"answers", "refuses", "slow", "hangs", "refuses once"};
    os << actName(s.act) << " key " << s.key << " ms " << s.ms << " target " << s.target << " "
       << kinds[int(s.kind)];
}

} // namespace

namespace rc {
template <>
struct Arbitrary<Step> {
    static Gen<Step> arbitrary()
    {
        return gen::apply(
            [](int act, int key, int ms, int target, int kind) {
                Step s;
                s.act = Act(act);
                s.key = key;
                s.ms = ms;
                s.target = target;
                s.kind = Kind(kind);
                if ((s.kind == Kind::Slow || s.kind == Kind::RefusesOnce) && s.ms < 50)
                    s.ms += 50;
                return s;
            },
            gen::weightedOneOf<int>({{6, gen::just(int(Act::Press))}, {6, gen::just(int(Act::Release))},
                                     {1, gen::just(int(Act::Cancel))}, {2, gen::just(int(Act::SecondFinger))},
                                     {6, gen::just(int(Act::Tap))}, {2, gen::just(int(Act::StopKey))}, {2, gen::just(int(Act::EnableDown))},
                                     {2, gen::just(int(Act::EnableUp))}, {1, gen::just(int(Act::EmergencyTap))},
                                     {1, gen::just(int(Act::LinkDrop))}, {1, gen::just(int(Act::LinkBack))},
                                     {5, gen::just(int(Act::Wait))}, {3, gen::just(int(Act::Behave))}}),
            // One key mostly, so that its presses meet its own stops; the stops' behaviour most.
            gen::weightedOneOf<int>({{4, gen::just(0)}, {1, gen::just(1)}, {1, gen::just(2)}}), gen::inRange(0, 450),
            gen::weightedOneOf<int>({{2, gen::just(0)}, {3, gen::just(1)}, {1, gen::just(2)}, {1, gen::just(3)}}),
            gen::weightedOneOf<int>({{1, gen::just(int(Kind::Answers))}, {1, gen::just(int(Kind::Refuses))},
                                     {2, gen::just(int(Kind::Slow))}, {1, gen::just(int(Kind::Hangs))},
                                     {3, gen::just(int(Kind::RefusesOnce))}}));
    }
};
} // namespace rc

namespace {

void showValue(const std::vector<Step> &steps, std::ostream &os)
{
    for (const Step &s : steps) {
        showValue(s, os);
        os << "\n";
    }
}

QString keyName(int key) { return QString(QChar('A' + key)); }

// One road: the line, the two wishes wired as the virtual panel wires them, the operator.
class Road
{
public:
    Road()
    {
        clock.start();
        controller.setRule(safetyRule);
        line = HoldToRunLine::instance();
        enable = std::make_unique<LatestWish>([this](bool on) { return controller.call("enable", "enable", on) ? 0 : 1; },
                                              false);
        emergency = std::make_unique<LatestWish>(
            [this](bool on) { return controller.call("emergency", "emergency", on) ? 0 : 1; }, true);
        // A motion stop overdue: the enabling is asked off; the emergency stop only as the
        // last safe step.
        overdueConnection = QObject::connect(line, &HoldToRunLine::stopOverdue, line, [this](const QString &what, bool) {
            escalations.emplace_back(what, clock.elapsed());
            enable->want(false);
            markOff();
            if (linkUp && lastSafeStepDue(*line, *enable))
                pendantEngages();
        });
        QObject::connect(enable.get(), &LatestWish::overdue, enable.get(), [this](bool, bool) {
            if (linkUp && lastSafeStepDue(*line, *enable))
                pendantEngages();
        });
    }
    ~Road()
    {
        QObject::disconnect(overdueConnection);
        settle();
    }

    void run(const Step &s)
    {
        const QString key = keyName(s.key);
        switch (s.act) {
        case Act::Press:
        case Act::SecondFinger: {
            // A second finger presses another key while the first is held.
            const QString k = s.act == Act::SecondFinger ? keyName((s.key + 1) % 3) : key;
            if (tokens.count(k))
                break;
            press(k);
            break;
        }
        case Act::Tap:
            // Inching: down for up to 300 ms, then up.
            if (!tokens.count(key))
                press(key);
            QTest::qWait(s.ms % 300);
            release(key);
            break;
        case Act::Release:
        case Act::Cancel:
            // A touch cancelled ends the press as a release does.
            release(key);
            break;
        case Act::StopKey: {
            queuedStops.push_back(clock.elapsed());
            dues.push_back(Due{key, clock.elapsed(), -1});
            line->stopNow(key, key, [this, key] { return controller.call("stop", key + ".stop", 0); });
            break;
        }
        case Act::EnableDown:
            // Refused, as the panel does, while a stop is overdue.
            if (linkUp && line->overdueStops().isEmpty()) {
                enable->want(true);
                offSince.reset();
                lastEnableWish = true;
            }
            break;
        case Act::EnableUp:
            enable->want(false);
            markOff();
            lastEnableWish = false;
            break;
        case Act::EmergencyTap: {
            const bool engage = !(emergency->pending() ? emergency->wanted() : lastEmergencyWish.value_or(false));
            emergency->want(engage);
            lastEmergencyWish = engage;
            break;
        }
        case Act::LinkDrop:
            if (!linkUp)
                break;
            linkUp = false;
            linkChanges.push_back(clock.elapsed());
            controller.setLink(false);
            line->setLinkUp(false);
            for (auto &t : tokens)
                releasedAt[t.second] = clock.elapsed();
            tokens.clear();
            if (enable->wanted()) {
                enable->want(false);
                markOff();
            }
            break;
        case Act::LinkBack:
            if (linkUp)
                break;
            linkUp = true;
            linkChanges.push_back(clock.elapsed());
            controller.setLink(true);
            line->setLinkUp(true);
            if (!enable->wanted() && enable->pending()) {
                enable->restartClock();
                if (offSince)
                    offSince = clock.elapsed();
            }
            if (emergency->wanted() && emergency->pending())
                emergency->restartClock();
            break;
        case Act::Wait: QTest::qWait(s.ms); break;
        case Act::Behave: {
            static const char *targets[] = {"start", "stop", "enable", "emergency"};
            controller.set(targets[s.target], behaviourOf(s.kind, s.ms));
            break;
        }
        }
        QCoreApplication::processEvents();
        check();
    }

    // Everything answers, the link is up, every key let go: waits until all is taken.
    void settle()
    {
        for (auto &t : std::map<QString, int>(tokens))
            release(t.first);
        controller.answerAll();
        if (!linkUp)
            run(Step{Act::LinkBack});
        settled = QTest::qWaitFor([this] {
            return line->idle() && line->pendingStops() == 0 && !enable->pending() && !emergency->pending()
                && !controller.under();
        }, 20000);
    }

    // The end of a road: the properties that need everything settled.
    void finish()
    {
        settle();
        if (qEnvironmentVariableIsSet("SAFETY_ROAD_DUMP")) {
            for (const Entry &e : controller.entries())
                qInfo("%s %d at %lld end %lld taken %d", qPrintable(e.op), e.value, e.at, e.end, e.taken);
            for (const auto &p : pressOf)
                qInfo("press %d start %lld released %lld", p.first, starts[std::size_t(p.second)],
                      releasedAt.count(p.first) ? releasedAt[p.first] : -1);
        }
        HOLDS(settled);
        HOLDS(line->untakenStops().isEmpty());
        check();
        // The enabling and the emergency stop end as the last wish (the pendant's own
        // request counts as one).
        // (the other values are not sent again when refused: the operator is told).
        if (!lastEnableWish)
            HOLDS(!controller.held("enable"));
        if (lastEmergencyWish.value_or(false))
            HOLDS(controller.held("emergency"));
        // Every start's stop taken, or escalated within a second of the release.
        const std::vector<Entry> all = controller.entries();
        for (const Due &d : dues) {
            if (!upAt(d.at) || linkTouched(d.at, d.at + HoldToRunLine::kEscalateMs + kLateMs))
                continue;   // the controller's watchdog stops without a link
            Ms takenAt = -1;
            for (const Entry &e : all)
                if (e.op == d.key + ".stop" && e.taken && e.at + kCommitSlackMs >= d.at) {
                    takenAt = e.end;
                    break;
                }
            Ms escalatedAt = -1;
            for (const auto &x : escalations)
                if (x.first == d.key && x.second >= d.at) {
                    escalatedAt = x.second;
                    break;
                }
            const Ms bound = d.at + HoldToRunLine::kEscalateMs + kLateMs;
            const bool inTime = (takenAt >= 0 && takenAt <= bound) || (escalatedAt >= 0 && escalatedAt <= bound);
            HOLDS(inTime || d.noStart);
        }
    }

private:
    struct Due {
        QString key;
        Ms at;
        int token;
        bool noStart = false;   // its press sent nothing: nothing to stop
    };

    void press(const QString &key)
    {
        HoldToRunLine::Press p;
        p.key = key;
        p.what = key;
        int n;
        {
            // The line's worker writes an earlier press's entry meanwhile.
            std::lock_guard<std::mutex> lock(mutex);
            n = int(starts.size());
            starts.push_back(-1);
        }
        p.start = [this, key, n] {
            {
                std::lock_guard<std::mutex> lock(mutex);
                starts[std::size_t(n)] = clock.elapsed();
            }
            return controller.call("start", key + ".start", 1);
        };
        p.stop = [this, key] { return controller.call("stop", key + ".stop", 0); };
        const int token = line->press(std::move(p));
        if (!token)
            return;
        tokens[key] = token;
        pressOf[token] = n;
    }
    void release(const QString &key)
    {
        const auto t = tokens.find(key);
        if (t == tokens.end())
            return;
        const int token = t->second;
        tokens.erase(t);
        const Ms now = clock.elapsed();
        releasedAt[token] = now;
        const bool started = line->isHeld(token) && !line->isWaiting(token);
        if (started) {
            queuedStops.push_back(now);
            dues.push_back(Due{key, now, token});
        }
        line->release(token);
    }
    void markOff()
    {
        if (!offSince)
            offSince = clock.elapsed();
    }
    void pendantEngages()
    {
        // Only with a motion stop overdue and the enabling's end not taken for a second,
        // by the controller's own record.
        const Ms now = clock.elapsed();
        const Ms lastLink = linkChanges.empty() ? 0 : linkChanges.back();
        const std::vector<Entry> all = controller.entries();
        bool offTaken = false;
        for (const Entry &e : all)
            offTaken = offTaken || (offSince && e.op == QLatin1String("enable") && !e.value && e.taken
                                    && e.at + kCommitSlackMs >= *offSince);
        if (!offSince || offTaken || now - std::max(*offSince, lastLink) < HoldToRunLine::kEscalateMs - 5)
            violations << QStringLiteral("emergency requested at %1 ms with the enabling's end taken or not late").arg(now);
        bool overdue = false;
        for (const Due &d : dues) {
            if (now - std::max(d.at, lastLink) < HoldToRunLine::kEscalateMs - 5)
                continue;
            bool taken = false;
            for (const Entry &e : all)
                taken = taken || (e.op == d.key + ".stop" && e.taken && e.at + kCommitSlackMs >= d.at);
            overdue = overdue || !taken;
        }
        if (!overdue)
            violations << QStringLiteral("emergency requested at %1 ms with no motion stop overdue").arg(now);
        emergency->want(true);
        lastEmergencyWish = true;
    }
    // Whether the link was up at `t` (it starts up; each change turns it).
    bool upAt(Ms t) const
    {
        bool up = true;
        for (Ms c : linkChanges)
            if (c <= t)
                up = !up;
        return up;
    }
    bool linkTouched(Ms from, Ms to) const
    {
        if (!linkUp && linkChanges.back() <= to)
            return true;
        for (Ms t : linkChanges)
            if (t >= from - kCommitSlackMs && t <= to)
                return true;
        return false;
    }

    // After every step.
    void check()
    {
        HOLDS(violations.isEmpty());   // found in the signal handlers, said here
        const std::vector<Entry> all = controller.entries();
        // No start reached the controller after its press was let go.
        {
            std::lock_guard<std::mutex> lock(mutex);
            for (const auto &p : pressOf) {
                const Ms started = starts[std::size_t(p.second)];
                const auto r = releasedAt.find(p.first);
                if (started >= 0 && r != releasedAt.end())
                    HOLDS(started <= r->second + kCommitSlackMs);
            }
        }
        // No queued stop waits behind a start: the first call the controller sees after a
        // stop was queued (the link up) is a stop.
        for (Ms q : queuedStops) {
            if (!upAt(q) || linkTouched(q, q + 1))
                continue;
            for (const Entry &e : all) {
                if (e.at < q || e.op == QLatin1String("enable") || e.op == QLatin1String("emergency"))
                    continue;
                if (e.op.endsWith(QLatin1String(".stop")))
                    break;
                // A start entered just after may have been on its way before the stop came.
                HOLDS(e.at <= q + kCommitSlackMs);
            }
        }
    }

public:
    QElapsedTimer clock;
    // Hanging calls bounded, so that every road ends.
    fakecalls::Controller controller{clock, 1500};
    HoldToRunLine *line = nullptr;
    std::unique_ptr<LatestWish> enable;
    std::unique_ptr<LatestWish> emergency;

private:
    QMetaObject::Connection overdueConnection;
    std::mutex mutex;
    std::vector<Ms> starts;                 // per press: when its start reached the controller
    std::map<int, int> pressOf;             // token -> press
    std::map<int, Ms> releasedAt;           // token -> when it was let go
    std::map<QString, int> tokens;          // key -> held press
    std::vector<Due> dues;
    std::vector<Ms> queuedStops;
    std::vector<std::pair<QString, Ms>> escalations;
    std::vector<Ms> linkChanges;
    bool linkUp = true;
    std::optional<Ms> offSince;             // the enabling's end wished and not yet taken since
    bool lastEnableWish = false;
    std::optional<bool> lastEmergencyWish;
    QStringList violations;
    bool settled = false;
};

} // namespace

RC_GTEST_PROP(SafetyProperties, everyRoadKeepsTheOperatorsWishes, ())
{
    // Roads of 8 to 30 steps, whatever the size RapidCheck is at.
    const auto steps = *rc::gen::container<std::vector<Step>>(*rc::gen::inRange(8, 31), rc::gen::arbitrary<Step>());
    Road road;
    for (const Step &s : steps)
        road.run(s);
    road.finish();
}

// A fault found before, as a plain road: the key's stop refused once and then slow, the key
// touched again and let go during that stop (its start went out after the release).
TEST(SafetyProperties, aPressLetGoDuringItsKeysStopSendsNothing)
{
    const std::vector<Step> steps{
        Step{Act::Press}, Step{Act::Wait, 0, 50}, Step{Act::Behave, 0, 400, 1, Kind::RefusesOnce},
        Step{Act::Release}, Step{Act::Wait, 0, 30}, Step{Act::Press}, Step{Act::Wait, 0, 200}, Step{Act::Release},
        Step{Act::Wait, 0, 400}};
    const auto result = rc::detail::checkTestable([&] {
        Road road;
        for (const Step &s : steps)
            road.run(s);
        road.finish();
    }, rc::detail::TestMetadata{}, [] { rc::detail::TestParams p; p.maxSuccess = 1; return p; }());
    EXPECT_TRUE(result.template is<rc::detail::SuccessResult>());
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
