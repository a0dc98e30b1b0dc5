// A stateful property test of the panel's hold-to-run controls and safety keys: the real
// virtual panel proxy (jog keys, start and stop keys, enabling key, emergency key), the real
// mechanical-unit page (back to zero), a real point move, and the real main window
// controller's end of the program, against the simulated controller, whose calls are slowed,
// refused or hung call by call through its scripts (a hang lasts until the road changes that
// call again or ends).  Random roads of presses, releases, taps, second fingers, stop-key
// taps, enabling and emergency taps, the link lost and back, and the program's end; each road
// is checked on the controller's own record of every call (when it came, when it was
// answered, whether it was taken):
// - no motion command reaches the controller after its press was let go (or the link lost,
//   or the end begun);
// - every stop is taken, or its escalation comes no earlier than 1 s after the stop was due
//   (the release, the stop key, the link's return) and no later than kLateMs (500 ms) after
//   that; none comes without a stop overdue.  A due stop is taken by the first stop command
//   of its motion that the record holds after the due and the controller took;
// - no motion command goes out between a stop's due time and the stop (a start whose
//   questions were under way then included): no stop waits behind a start;
// - the pendant engages the emergency stop by itself only as the last safe step (a motion
//   stop overdue and the enabling's end not taken), and one tap of the emergency key does not
//   release it while a stop is still overdue; the emergency key releases nothing the
//   operator did not wish;
// - the enabling and the emergency stop end as the operator's last wish, in both directions;
// - no key's handler waits for the controller, and the end keeps its deadline.
// Seeded and bounded in CI (RC_PARAMS, several seeds); scripts/safety-soak.sh runs fresh
// seeds for longer.  RapidCheck prints the seed and a reproduction string on failure; a
// fault found becomes a plain row below.

// GoogleTest before RapidCheck's glue, which uses its macros.
#include <gtest/gtest.h>

#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include "CMainWindow.h"
#include "Proxy/ControlPanel/CMechUnit.h"
#include "Proxy/ControlPanel/VirtualPanelProxy.h"

#include <HoldToRunLine.h>
#include <PointMove.h>
#include <ShellTestKit.h>

#include <Ambrel/GlobalContext.h>
#include <Simulator/Sim.h>
#include <TarvixBusiness/IController.h>
#include <TarvixBusiness/IJogService.h>
#include <TarvixBusiness/IMonitor.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <vector>

namespace {

using Ms = qint64;
constexpr Ms kNever = std::numeric_limits<Ms>::max() / 4;

// A call the line's worker committed to just before the operator's step may reach the
// controller just after it (a thread switch); far below any scripted delay.
constexpr Ms kCommitSlackMs = 100;
// The escalation's lateness accepted on a loaded machine (the stated slack).
constexpr Ms kLateMs = 500;
// How long a key's handler may take on a loaded machine: it asks the controller nothing.
constexpr Ms kHandlerMs = 150;
// How much later than its deadline the end may return on a loaded machine.
constexpr Ms kEndSlackMs = 700;

// --- the operator's controls and the controller's calls --------------------------------

enum Control { XPlus, XMinus, APlus, StartKey, BackZero, PointTo, ControlCount };

const char *controlName(int c)
{
    static const char *names[] = {"X+", "X-", "A+", "start", "back to zero", "point"};
    return names[c];
}

// The line's key each control presses with (presses of one key never overlap).
QString lineKeyOf(int control)
{
    switch (control) {
    case XPlus:
    case XMinus: return HoldToRunKey::jogAxis(1);
    case APlus: return HoldToRunKey::jogAxis(4);
    case StartKey: return HoldToRunKey::programRun();
    case BackZero: return HoldToRunKey::backToZero();
    default: return HoldToRunKey::moveToPoint();
    }
}

// The motion a stopOverdue() names, by key.
bool namesKey(const QString &what, const QString &key)
{
    if (key.startsWith(QLatin1String("jog axis")))
        return what == QStringLiteral("点动");
    if (key == HoldToRunKey::programRun())
        return what == QStringLiteral("程序运行") || what == QStringLiteral("单步运行") || what == QStringLiteral("程序");
    if (key == HoldToRunKey::backToZero())
        return what == QStringLiteral("回零");
    return what == QStringLiteral("运动到点");
}

// The control whose motion command this call is; -1 for any other call.
int motionOf(const sim::Call &c)
{
    if (c.name == "IJogService::jog") {
        if (c.args == "1, 0, 1")
            return XPlus;
        if (c.args == "1, 1, 1")
            return XMinus;
        if (c.args == "4, 0, 1" || c.args == "6, 0, 1")
            return APlus;
        return -1;
    }
    if (c.name == "IDebuger::startDebugRun" || c.name == "IDebuger::startAutoRun" || c.name == "IDebuger::step")
        return StartKey;
    if (c.name == "IJogService::backToZeroStart")
        return BackZero;
    if (c.name == "IJogService::moveAbsJToPoint")
        return PointTo;
    return -1;
}

// The line's key whose stop command this call is; empty for any other call.
QString stopOf(const sim::Call &c)
{
    if (c.name == "IJogService::jog") {
        if (c.args == "1, 0, 0" || c.args == "1, 1, 0")
            return HoldToRunKey::jogAxis(1);
        if (c.args == "4, 0, 0" || c.args == "6, 0, 0")
            return HoldToRunKey::jogAxis(4);
        return QString();
    }
    if (c.name == "IDebuger::stopDebugRun" || c.name == "IDebuger::stopAutoRun")
        return HoldToRunKey::programRun();
    if (c.name == "IJogService::backToZeroStop")
        return HoldToRunKey::backToZero();
    if (c.name == "IJogService::stopMotion")
        return HoldToRunKey::moveToPoint();
    return QString();
}

bool onLine(const sim::Call &c) { return c.thread == "hold-to-run"; }

// The calls a road's step can script, in groups.
const std::vector<std::vector<std::string>> &targets()
{
    static const std::vector<std::vector<std::string>> t{
        {"IMonitor::robotType", "IMonitor::jogCoordinate"},                                   // 0 the jog's questions
        {"IJogService::jog(1, 0, 1)", "IJogService::jog(1, 1, 1)", "IJogService::jog(4, 0, 1)"},   // 1 jog starts
        {"IJogService::jog(1, 0, 0)", "IJogService::jog(1, 1, 0)", "IJogService::jog(4, 0, 0)"},   // 2 jog stops
        {"IDebuger::debugMode"},                                                               // 3 the run's question
        {"IDebuger::startDebugRun"},                                                           // 4
        {"IDebuger::stopDebugRun"},                                                            // 5
        {"IZeroPointService::zeroPointState"},                                                 // 6 back to zero's question
        {"IJogService::backToZeroStart"},                                                      // 7
        {"IJogService::backToZeroStop"},                                                       // 8
        {"IMonitor::isProgramRunning"},                                                        // 9 the point move's question
        {"IJogService::moveAbsJToPoint"},                                                      // 10
        {"IJogService::stopMotion(1)"},                                                        // 11
        {"IControlService::setEnable(0)"},                                                     // 12
        {"IControlService::setEnable(1)"},                                                     // 13
        {"IControlService::setEmergencyStop(1)"},                                              // 14
        {"IControlService::setEmergencyStop(0)"},                                              // 15
        {"IMonitor::isEmergencyStop"},                                                         // 16 never hangs: see below
        {"IConnection::closeConnection(1)"},                                                   // 17 the end's close
        {"IDebuger::startReleaseMode"},                                                        // 18 the run's stop's question
    };
    return t;
}
constexpr int kGuiQueryTarget = 16;
// The run's question answers a refusal with "programming", whose stop key sends nothing: slowed
// or hung only.
constexpr int kRunQuestionTarget = 3;

// --- the road's steps ----------------------------------------------------------------------

enum class Act { Press, Release, Tap, SecondFinger, StopKey, EnableDown, EnableUp, EmergencyTap, LinkDrop, LinkBack, Wait,
                 Behave, Quit, LinkBlip };
enum class Kind { Answers, Refuses, Slow, Hangs, RefusesOnce };

struct Step {
    Act act = Act::Wait;
    int control = 0;
    int ms = 0;
    int target = 0;
    Kind kind = Kind::Answers;
};

const char *actName(Act a)
{
    static const char *names[] = {"press", "release", "tap", "second finger", "stop key", "enabling down", "enabling up",
                                  "emergency tap", "link drop", "link back", "wait", "behave", "quit", "link blip"};
    return names[int(a)];
}

void showValue(const Step &s, std::ostream &os)
{
    static const char *kinds[] = {"answers", "refuses", "slow", "hangs", "refuses once"};
    os << actName(s.act);
    switch (s.act) {
    case Act::Press:
    case Act::Release:
    case Act::SecondFinger: os << " " << controlName(s.control); break;
    case Act::Tap: os << " " << controlName(s.control) << " " << s.ms % 300 << " ms"; break;
    case Act::Wait: os << " " << s.ms << " ms"; break;
    case Act::LinkBlip: os << " " << s.ms % 600 << " ms"; break;
    case Act::StopKey:
        if (s.ms > 350)
            os << ", again after " << s.ms << " ms";
        break;
    case Act::Behave: os << " " << targets()[std::size_t(s.target)].front() << " " << kinds[int(s.kind)] << " " << s.ms << " ms"; break;
    default: break;
    }
}

} // namespace

namespace rc {
template <>
struct Arbitrary<Step> {
    static Gen<Step> arbitrary()
    {
        return gen::apply(
            [](int act, int control, int ms, int target, int kind) {
                Step s;
                s.act = Act(act);
                s.control = control;
                s.ms = ms;
                s.target = target;
                s.kind = Kind(kind);
                if (s.act == Act::Behave && (s.kind == Kind::Slow || s.kind == Kind::RefusesOnce))
                    s.ms = 150 + s.ms;   // slow enough to be let go of during it
                return s;
            },
            gen::weightedOneOf<int>({{6, gen::just(int(Act::Press))}, {6, gen::just(int(Act::Release))},
                                     {3, gen::just(int(Act::Tap))}, {1, gen::just(int(Act::SecondFinger))},
                                     {4, gen::just(int(Act::StopKey))}, {3, gen::just(int(Act::EnableDown))},
                                     {2, gen::just(int(Act::EnableUp))}, {2, gen::just(int(Act::EmergencyTap))},
                                     {1, gen::just(int(Act::LinkDrop))}, {1, gen::just(int(Act::LinkBack))},
                                     {3, gen::just(int(Act::LinkBlip))},
                                     {5, gen::just(int(Act::Wait))}, {7, gen::just(int(Act::Behave))}}),
            // The jog keys mostly: X+ and X- share a key, so that presses meet their key's stops.
            gen::weightedOneOf<int>({{3, gen::just(int(XPlus))}, {1, gen::just(int(XMinus))}, {2, gen::just(int(APlus))},
                                     {2, gen::just(int(StartKey))}, {1, gen::just(int(BackZero))},
                                     {1, gen::just(int(PointTo))}}),
            gen::inRange(0, 700),
            // The stops and the enabling's end most.
            gen::weightedOneOf<int>({{3, gen::just(0)}, {1, gen::just(1)}, {4, gen::just(2)}, {1, gen::just(3)},
                                     {1, gen::just(4)}, {4, gen::just(5)}, {1, gen::just(6)}, {1, gen::just(7)},
                                     {2, gen::just(8)}, {1, gen::just(9)}, {1, gen::just(10)}, {2, gen::just(11)},
                                     {4, gen::just(12)}, {1, gen::just(13)}, {2, gen::just(14)}, {1, gen::just(15)},
                                     {1, gen::just(16)}, {1, gen::just(17)}, {1, gen::just(18)}}),
            gen::weightedOneOf<int>({{1, gen::just(int(Kind::Answers))}, {2, gen::just(int(Kind::Refuses))},
                                     {3, gen::just(int(Kind::Slow))}, {3, gen::just(int(Kind::Hangs))},
                                     {2, gen::just(int(Kind::RefusesOnce))}}));
    }
};
} // namespace rc

namespace {

void showSteps(const std::vector<Step> &steps, std::ostream &os)
{
    for (const Step &s : steps) {
        showValue(s, os);
        os << "\n";
    }
}

// The objects the roads drive, made once for the process (main()).
struct Panel {
    CMainWindow *window = nullptr;
    VirtualPanelProxy *panel = nullptr;
    CMechUnit *mechUnit = nullptr;
    TarvixBusiness::IJogService *jog = nullptr;
    TarvixBusiness::IMonitor *monitor = nullptr;
    HoldToRunLine *line = nullptr;
};
Panel g;

void script(int target, Kind kind, int ms)
{
    for (const std::string &name : targets()[std::size_t(target)]) {
        sim::Script s = sim::script(name);
        s.clear();
        // The panel's thread reads this one elsewhere: slowed, never hung.
        if (target == kGuiQueryTarget && kind == Kind::Hangs)
            kind = Kind::Slow;
        if (target == kRunQuestionTarget && (kind == Kind::Refuses || kind == Kind::RefusesOnce))
            kind = Kind::Slow;
        switch (kind) {
        case Kind::Answers: break;
        case Kind::Refuses: s.failAlways(); break;
        case Kind::Slow: s.delay(ms); break;
        case Kind::Hangs: s.block(); break;
        case Kind::RefusesOnce: s.failNext(1).delay(ms).delayRefusals(); break;
        }
    }
}

void answerAll()
{
    for (std::size_t t = 0; t < targets().size(); ++t)
        for (const std::string &name : targets()[t])
            sim::script(name).clear();
}

bool linkUpNow() { return sim::state().link == 2; }

// One road: the operator's steps on the real panel, and its checks on the controller's record.
class Road
{
public:
    Road()
    {
        m_start = sim::now();
        m_firstCall = sim::calls().size();
        m_connections << QObject::connect(g.line, &HoldToRunLine::stopOverdue, g.line,
                                          [this](const QString &what, bool) {
            m_escalations.push_back({what, sim::now()});
            wishEnable(false, sim::now());   // the panel ends the enabling
        });
        m_connections << QObject::connect(g.line, &HoldToRunLine::linkChanged, g.line, [this](bool up, int) {
            const Ms now = sim::now();
            m_linkChanges.push_back({now, up});
            if (!up) {
                // Every held press ends with the link, and the enabling is let go.
                for (auto &h : m_held)
                    endPress(h.second, now);
                m_held.clear();
                if (m_enableWish)
                    wishEnable(false, now);
            }
        });
        m_connections << QObject::connect(g.panel, &VirtualPanelProxy::sigEmergencyChanged, g.panel,
                                          [this](bool on) { m_emergencyShown = on, m_tapAfterReport = false; });
    }
    ~Road()
    {
        for (const auto &c : m_connections)
            QObject::disconnect(c);
    }

    void run(const Step &s)
    {
        switch (s.act) {
        case Act::Press: press(s.control); break;
        case Act::SecondFinger:
            // Another key while this one is held; X- meets X+'s key.
            press(s.control);
            press(s.control == XPlus ? XMinus : (s.control + 1) % ControlCount);
            break;
        case Act::Release: release(s.control); break;
        case Act::Tap:
            press(s.control);
            QTest::qWait(s.ms % 300);
            release(s.control);
            break;
        case Act::StopKey:
            stopKey();
            // Nothing seems to stop: the operator taps it again.
            if (s.ms > 350) {
                QTest::qWait(s.ms);
                stopKey();
            }
            break;
        case Act::EnableDown: {
            const Ms at = sim::now();
            bool taken = false;
            timed("enabling key", [&taken] { taken = g.panel->setEnable(true); });
            if (taken)
                wishEnable(true, at);
            break;
        }
        case Act::EnableUp: {
            const Ms at = sim::now();
            timed("enabling key", [] { g.panel->setEnable(false); });
            wishEnable(false, at);
            break;
        }
        case Act::EmergencyTap: emergencyTap(); break;
        case Act::LinkDrop:
            if (linkUpNow())
                sim::link::drop();
            break;
        case Act::LinkBack:
            if (!linkUpNow())
                sim::link::restore();
            break;
        case Act::LinkBlip:
            // The link drops and is back a moment later.
            if (linkUpNow()) {
                sim::link::drop();
                QTest::qWait(s.ms % 600);
                sim::link::restore();
            }
            break;
        case Act::Wait: QTest::qWait(s.ms); break;
        case Act::Behave: script(s.target, s.kind, s.ms); break;
        case Act::Quit: quit(); break;
        }
        QCoreApplication::processEvents();
        if (m_quitAt)
            return;
    }

    // The operator lets go of everything and the controller answers again; then every
    // check of the road.  Empty when all hold.
    std::string finish()
    {
        if (!m_quitAt) {
            for (int c = 0; c < ControlCount; ++c)
                release(c);
            // The controller goes on as it was past the escalation: a hang outlasts it.
            QTest::qWait(int(HoldToRunLine::kEscalateMs + kLateMs) + 200);
            // The alarm box tells the operator to press the emergency stop: after the
            // pendant's own last safe step had its time, they tap the key once.
            if (!m_escalations.empty()) {
                QTest::qWait(int(HoldToRunLine::kEscalateMs) + 200);
                emergencyTap();
                QTest::qWait(300);
            }
        }
        answerAll();
        if (m_quitAt) {
            // A close that hung past the end goes through now and takes the link down a
            // moment later: the link comes back after it.
            if (!QTest::qWaitFor([] {
                    for (const sim::Call &c : sim::calls())
                        if (c.name == "IConnection::closeConnection" && c.endMsecs < 0)
                            return false;
                    return true;
                }, 10000))
                fail("the link's close was still under way 10 s after the end");
            QTest::qWait(HoldToRunLine::kRetryMs * 3);
            if (!linkUpNow())
                sim::link::connectNow();
        } else if (!linkUpNow()) {
            sim::link::restore();
        }
        // Settled: nothing queued or owed, no safety request under way.
        const bool settled = QTest::qWaitFor([] {
            return linkUpNow() && g.line->linkUp() && g.line->idle() && g.line->pendingStops() == 0
                && !g.panel->safetyRequestPending();
        }, 30000);
        // Late signals of the controller, and a late escalation, have their time.
        QTest::qWait(int(kLateMs) + 100);
        m_end = sim::now();
        if (!settled)
            fail("the road did not settle: the line or a safety request stayed busy");
        check();
        // The controller's record of a failed road, for its reader (all of it with
        // PENDARA_SAFETY_DUMP set).
        if (!m_failures.str().empty())
            for (const sim::Call &c : sim::calls())
                if (c.msecs >= m_start && !c.signal && (qEnvironmentVariableIsSet("PENDARA_SAFETY_DUMP") || told(c)))
                    m_failures << "  " << c.msecs - m_start << "-" << (c.endMsecs < 0 ? -1 : c.endMsecs - m_start) << " "
                               << c.thread << " " << c.name << "(" << c.args << ")" << (c.taken ? " taken" : "") << "\n";
        return m_failures.str();
    }

    // For the next road: the emergency stop released, the enabling off, the record cleared.
    static void cleanUp()
    {
        answerAll();
        if (sim::state().emergencyStop || g.panel->safetyRequestPending())
            g.panel->setEmergency(false);
        g.panel->setEnable(false);
        if (!QTest::qWaitFor([] {
                const sim::State s = sim::state();
                return !s.emergencyStop && !s.enabled && g.line->idle() && !g.panel->safetyRequestPending();
            }, 30000))
            std::fprintf(stderr, "the panel did not settle for the next road\n");
        sim::update([](sim::State &s) { s.programRunning = false; });
        QTest::qWait(50);
        sim::clearCalls();
    }

private:
    struct PressRec {
        int control;
        Ms at;
        Ms releasedAt = kNever;
        std::size_t releasedCall = 0;
    };
    // A stop due: from `at`, and owed a stop command the controller's record holds after its
    // first `call` calls of the road.  A stop sent before the due, even in the same
    // millisecond, is an earlier one and settles nothing of it.
    struct Due {
        QString key;
        Ms at;
        std::size_t call;
    };
    struct Escalation {
        QString what;
        Ms at;
    };
    struct Wish {
        Ms at;
        bool on;
    };

    template <typename F>
    void timed(const char *what, F f)
    {
        QElapsedTimer t;
        t.start();
        f();
        if (t.elapsed() > kHandlerMs)
            fail(std::string("the ") + what + "'s handler waited " + std::to_string(t.elapsed()) + " ms");
    }

    // The calls of this road the controller's record holds so far.
    std::size_t callsSoFar() const { return sim::calls().size() - m_firstCall; }

    void endPress(int press, Ms at)
    {
        m_presses[std::size_t(press)].releasedAt = at;
        m_presses[std::size_t(press)].releasedCall = callsSoFar();
    }

    void stopKey()
    {
        const Ms at = sim::now();
        const std::size_t call = callsSoFar();
        // The stop key ends a held start too: no start may go out for it after the tap.
        const auto start = m_held.find(StartKey);
        if (start != m_held.end()) {
            endPress(start->second, at);
            m_held.erase(start);
        }
        timed("stop key", [] { g.panel->stopRun(); });
        m_dues.push_back({HoldToRunKey::programRun(), at, call});
    }

    void press(int control)
    {
        if (m_held.count(control) || m_quitAt)
            return;
        const Ms at = sim::now();
        bool pressed = false;
        timed("press", [&] {
            switch (control) {
            case XPlus: pressed = g.panel->moveXPostive(true); break;
            case XMinus: pressed = g.panel->moveXReverse(true); break;
            case APlus: pressed = g.panel->moveAPostive(true); break;
            case StartKey: pressed = g.panel->startRun() == 0; break;
            case BackZero: pressed = g.mechUnit->startBackZero(); break;
            case PointTo: {
                TarvixBusiness::IJogService *motion = g.jog;
                TarvixBusiness::IMonitor *monitor = g.monitor;
                TarvixBusiness::JointPosition target{};
                target.joint[0] = 10;
                auto refusal = [monitor]() -> QString {
                    return monitor->isProgramRunning() != 0 ? QStringLiteral("程序运行中禁止运动到点") : QString();
                };
                pressed = m_pointHold.press(PointMove::press(g.panel, motion, [motion, target] {
                    return motion->moveAbsJToPoint(target);
                }, "P1", std::move(refusal)));
                break;
            }
            }
        });
        if (!pressed)
            return;   // refused at once: nothing may go out for it
        m_held[control] = int(m_presses.size());
        m_presses.push_back({control, at});
    }

    void release(int control)
    {
        const auto h = m_held.find(control);
        if (h == m_held.end())
            return;
        endPress(h->second, sim::now());
        m_held.erase(h);
        timed("release", [control, this] {
            switch (control) {
            case XPlus: g.panel->moveXPostive(false); break;
            case XMinus: g.panel->moveXReverse(false); break;
            case APlus: g.panel->moveAPostive(false); break;
            case StartKey: g.panel->releaseStartKey(false); break;
            case BackZero: g.mechUnit->stopBackZero(); break;
            case PointTo: m_pointHold.release(); break;
            }
        });
    }

    void wishEnable(bool on, Ms at) { m_enableWishes.push_back({at, on}), m_enableWish = on; }

    // The pendant's own emergency stop, seen in the controller's record: an engaging the
    // operator did not wish.
    void notePendantEngage()
    {
        if (m_emergencyWish)
            return;
        // An engaging wished before the operator's release may still arrive just after it.
        const Ms since = m_emergencyWishes.empty() ? m_start : m_emergencyWishes.back().at + kCommitSlackMs;
        for (const sim::Call &c : sim::calls()) {
            if (c.msecs > since && c.name == "IControlService::setEmergencyStop" && c.args == "1") {
                m_pendantEngages.push_back(c.msecs);
                m_emergencyWishes.push_back({c.msecs, true});
                m_emergencyWish = true;
                m_pendantEngaged = true;
                return;
            }
        }
    }

    void emergencyTap()
    {
        if (m_quitAt)
            return;
        notePendantEngage();
        const Ms at = sim::now();
        const bool engaged = g.panel->emergencyRequestPending() ? m_emergencyWish : keyState();
        // The pendant's own emergency stop is not released by one tap while a stop is overdue.
        const bool holds = engaged && m_pendantEngaged && !g.line->overdueStops().isEmpty();
        bool changed = false;
        timed("emergency key", [&changed] { changed = g.panel->toggleEmergency(); });
        if (holds) {
            m_heldTaps.push_back(at);
            if (changed)
                fail("one tap at " + std::to_string(at - m_start)
                     + " ms released the pendant's emergency stop with a stop overdue");
            return;
        }
        if (!changed)
            return;   // refused, and said (a release without the link)
        m_emergencyWish = !engaged;
        m_pendantEngaged = false;
        m_emergencyWishes.push_back({at, m_emergencyWish});
        m_tapAt = at;
        m_tapWish = m_emergencyWish;
        m_tapAfterReport = true;
    }

    // What a tap acts on when no emergency request is under way: what the key shows (the
    // controller's last report), or the last tap's wish when the controller took it and has
    // not reported since.  A refused wish falls back to the key.
    bool keyState() const
    {
        if (!m_tapAt || !m_tapAfterReport)
            return m_emergencyShown;
        std::optional<bool> taken;
        for (const sim::Call &c : sim::calls())
            if (c.msecs >= *m_tapAt && !c.signal && c.name == "IControlService::setEmergencyStop")
                taken = c.taken;
        return taken && *taken ? m_tapWish : m_emergencyShown;
    }

    void quit()
    {
        m_quitAt = sim::now();
        for (auto &h : m_held)
            endPress(h.second, *m_quitAt);
        m_held.clear();
        QElapsedTimer t;
        t.start();
        QMetaObject::invokeMethod(g.window, "exitProgram", Qt::DirectConnection);
        const Ms took = t.elapsed();
        HoldToRunLine::endOver();
        if (took > HoldToRunLine::kEndMs + kEndSlackMs)
            fail("the end took " + std::to_string(took) + " ms");
        m_enableWish = false;
    }

    void fail(const std::string &what) { m_failures << what << "\n"; }
    // The calls a failure's reader needs: the line's, the safety keys' and the link's.
    static bool told(const sim::Call &c)
    {
        return onLine(c) || c.name.rfind("IControlService::set", 0) == 0 || c.name.rfind("IConnection::", 0) == 0;
    }

    bool linkUpAt(Ms t) const
    {
        bool up = true;
        for (const auto &c : m_linkChanges)
            if (c.first <= t)
                up = c.second;
        return up;
    }
    Ms lastLinkBackBefore(Ms t) const
    {
        Ms back = 0;
        for (const auto &c : m_linkChanges)
            if (c.first <= t && c.second)
                back = c.first;
        return back;
    }
    Ms nextLinkChangeAfter(Ms t) const
    {
        for (const auto &c : m_linkChanges)
            if (c.first > t)
                return c.first;
        return kNever;
    }
    bool linkChangedWithin(Ms from, Ms to) const
    {
        for (const auto &c : m_linkChanges)
            if (c.first >= from && c.first <= to)
                return true;
        return false;
    }

    void check()
    {
        std::vector<sim::Call> calls = sim::calls();
        calls.erase(calls.begin(), calls.begin() + std::ptrdiff_t(std::min(m_firstCall, calls.size())));
        const Ms horizon = m_quitAt ? *m_quitAt : m_end;

        // No motion command after its release; the presses whose motion went out owe a stop.
        std::vector<bool> sent(m_presses.size(), false);
        for (const sim::Call &c : calls) {
            const int control = motionOf(c);
            if (control < 0)
                continue;
            bool inPress = false;
            for (std::size_t i = 0; i < m_presses.size(); ++i) {
                const PressRec &p = m_presses[i];
                if (p.control == control && c.msecs + 5 >= p.at && c.msecs <= p.releasedAt + kCommitSlackMs) {
                    inPress = true;
                    sent[i] = true;
                }
            }
            if (!inPress)
                fail(std::string("motion command ") + c.name + "(" + c.args + ") at " + std::to_string(c.msecs - m_start)
                     + " ms with no press of " + controlName(control) + " held" + describePresses(control));
            if (m_quitAt && c.msecs > *m_quitAt + kCommitSlackMs)
                fail(std::string("motion command ") + c.name + " at " + std::to_string(c.msecs - m_start)
                     + " ms after the end began at " + std::to_string(*m_quitAt - m_start));
        }
        std::vector<Due> dues = m_dues;
        for (std::size_t i = 0; i < m_presses.size(); ++i)
            if (sent[i] && m_presses[i].releasedAt < kNever)
                dues.push_back({lineKeyOf(m_presses[i].control), m_presses[i].releasedAt, m_presses[i].releasedCall});
        std::sort(dues.begin(), dues.end(), [](const Due &a, const Due &b) { return a.at < b.at; });

        // When each due stop was taken: the first stop command of its key taken, sent after it.
        auto takenAt = [&calls](const Due &d) {
            Ms at = kNever;
            for (std::size_t i = d.call; i < calls.size(); ++i)
                if (calls[i].taken && calls[i].endMsecs >= 0 && stopOf(calls[i]) == d.key)
                    at = std::min(at, calls[i].endMsecs);
            return at;
        };
        std::vector<Ms> settled;
        for (const Due &d : dues)
            settled.push_back(takenAt(d));
        if (!m_quitAt)
            for (std::size_t i = 0; i < dues.size(); ++i)
                if (settled[i] == kNever)
                    fail("the stop of " + dues[i].key.toStdString() + " due at " + std::to_string(dues[i].at - m_start)
                         + " ms was never taken");

        checkEscalations(dues, settled, horizon);
        checkStopsBeforeStarts(dues, calls);
        checkEmergency(calls, dues, settled);
        if (!m_quitAt)
            checkLastWishes(calls);
    }

    std::string describePresses(int control) const
    {
        std::string out;
        for (const PressRec &p : m_presses)
            if (p.control == control)
                out += " [" + std::to_string(p.at - m_start) + ", "
                       + (p.releasedAt < kNever ? std::to_string(p.releasedAt - m_start) : std::string("held")) + "]";
        return out;
    }

    // What the line must raise, key by key: the earliest stop not taken, counted from its due
    // time or the link's last return, 1 s on with the link up; once until the key owes
    // nothing more.
    struct Expected {
        QString key;
        Ms at;
        bool optional;   // taken about then: the line may have seen it first
    };
    std::vector<Expected> expectedEscalations(const std::vector<Due> &dues, const std::vector<Ms> &settled, Ms horizon) const
    {
        std::vector<Expected> out;
        std::vector<QString> keys;
        for (const Due &d : dues)
            if (std::find(keys.begin(), keys.end(), d.key) == keys.end())
                keys.push_back(d.key);
        for (const QString &key : keys) {
            std::vector<std::pair<Ms, Ms>> own;   // due, taken
            for (std::size_t i = 0; i < dues.size(); ++i)
                if (dues[i].key == key)
                    own.push_back({dues[i].at, settled[i]});
            bool escalated = false;
            Ms t = own.front().first;
            for (int guard = 0; guard < 1000 && t < horizon; ++guard) {
                Ms earliest = kNever, nextChange = kNever;
                for (const auto &o : own) {
                    if (o.first <= t && o.second > t)
                        earliest = std::min(earliest, o.first);
                    if (o.first <= t && o.second > t)
                        nextChange = std::min(nextChange, o.second);
                    if (o.first > t)
                        nextChange = std::min(nextChange, o.first);
                }
                if (earliest == kNever) {
                    escalated = false;
                    if (nextChange == kNever)
                        break;
                    t = nextChange;
                    continue;
                }
                if (!linkUpAt(t)) {
                    t = nextLinkChangeAfter(t);
                    continue;
                }
                const Ms clockFrom = std::max(earliest, lastLinkBackBefore(t));
                const Ms raise = std::max(t, clockFrom + HoldToRunLine::kEscalateMs);
                Ms settle = kNever;
                for (const auto &o : own)
                    if (o.first == earliest)
                        settle = o.second;
                const Ms change = std::min({nextChange, nextLinkChangeAfter(t)});
                if (!escalated && raise <= change && raise < horizon) {
                    out.push_back({key, raise, settle <= raise + kLateMs || linkChangedWithin(raise - 30, raise + kLateMs)});
                    escalated = true;
                }
                if (change == kNever)
                    break;
                t = change;
            }
        }
        return out;
    }

    void checkEscalations(const std::vector<Due> &dues, const std::vector<Ms> &settled, Ms horizon)
    {
        std::vector<Escalation> raised;
        for (const Escalation &e : m_escalations)
            if (e.at < horizon)
                raised.push_back(e);
        std::vector<bool> matched(raised.size(), false);
        for (const Expected &x : expectedEscalations(dues, settled, horizon)) {
            bool found = false;
            for (std::size_t i = 0; i < raised.size() && !found; ++i) {
                if (!matched[i] && namesKey(raised[i].what, x.key) && raised[i].at + 5 >= x.at
                    && raised[i].at <= x.at + kLateMs) {
                    matched[i] = true;
                    found = true;
                }
            }
            if (!found && !x.optional)
                fail("no escalation for " + x.key.toStdString() + " by " + std::to_string(x.at - m_start) + " ms (+"
                     + std::to_string(kLateMs) + ")" + describeEscalations());
        }
        for (std::size_t i = 0; i < raised.size(); ++i)
            if (!matched[i])
                fail("escalation of " + raised[i].what.toStdString() + " at " + std::to_string(raised[i].at - m_start)
                     + " ms with no stop of it a second overdue" + describeEscalations());
    }

    std::string describeEscalations() const
    {
        std::string out = "; escalations:";
        for (const Escalation &e : m_escalations)
            out += " " + e.what.toStdString() + "@" + std::to_string(e.at - m_start);
        return out;
    }

    // A stop due goes before every start not yet sent then, also one whose questions were
    // under way: no motion command reaches the controller between the due and the stop.
    void checkStopsBeforeStarts(const std::vector<Due> &dues, const std::vector<sim::Call> &calls)
    {
        for (const Due &d : dues) {
            if (!linkUpAt(d.at) || (m_quitAt && d.at >= *m_quitAt))
                continue;
            // In the record's order: calls of one millisecond keep theirs.
            std::size_t stop = calls.size();
            for (std::size_t i = d.call; i < calls.size() && stop == calls.size(); ++i)
                if (onLine(calls[i]) && stopOf(calls[i]) == d.key)
                    stop = i;
            if (stop == calls.size())
                continue;
            const Ms stopAt = calls[stop].msecs;
            if (linkChangedWithin(d.at, stopAt))
                continue;
            int starts = 0;
            for (std::size_t i = 0; i < stop; ++i)
                if (onLine(calls[i]) && motionOf(calls[i]) >= 0 && calls[i].msecs > d.at + kCommitSlackMs)
                    ++starts;
            if (starts)
                fail(std::to_string(starts) + " motion command(s) went out before the stop of " + d.key.toStdString()
                     + " due at " + std::to_string(d.at - m_start) + " ms (sent at " + std::to_string(stopAt - m_start)
                     + " ms)");
        }
    }

    void checkEmergency(const std::vector<sim::Call> &calls, const std::vector<Due> &dues, const std::vector<Ms> &settled)
    {
        notePendantEngage();
        // The pendant's own: a motion stop escalated and not taken, and the enabling's end
        // not taken since that escalation.
        for (Ms t : m_pendantEngages) {
            bool overdue = false;
            for (const Escalation &e : m_escalations) {
                if (e.at > t + 5)
                    continue;
                for (std::size_t i = 0; i < dues.size(); ++i)
                    if (namesKey(e.what, dues[i].key) && dues[i].at <= e.at && settled[i] > t)
                        overdue = true;
            }
            if (!overdue)
                fail("the pendant engaged the emergency stop at " + std::to_string(t - m_start)
                     + " ms with no motion stop overdue" + describeEscalations());
            Ms firstEscalation = kNever;
            for (const Escalation &e : m_escalations)
                if (e.at <= t + 5)
                    firstEscalation = std::min(firstEscalation, e.at);
            for (const sim::Call &c : calls) {
                if (c.name != "IControlService::setEnable" || c.args != "0" || !c.taken || c.endMsecs < 0)
                    continue;
                if (c.endMsecs < firstEscalation || c.endMsecs > t - 20 || m_enableWish)
                    continue;
                bool onUnderWay = false;
                for (const sim::Call &o : calls)
                    if (o.name == "IControlService::setEnable" && o.args == "1" && o.msecs <= c.endMsecs
                        && (o.endMsecs < 0 || o.endMsecs >= c.endMsecs))
                        onUnderWay = true;
                if (!onUnderWay) {
                    fail("the pendant engaged the emergency stop at " + std::to_string(t - m_start)
                         + " ms though the enabling's end was taken at " + std::to_string(c.endMsecs - m_start));
                    break;
                }
            }
        }
        // The emergency key releases only what the operator wished released.
        for (const sim::Call &c : calls) {
            if (c.name != "IControlService::setEmergencyStop" || c.args != "0")
                continue;
            // Released wished then, or just before (the request may arrive after a new tap).
            bool wish = false, releasedJustBefore = false;
            for (const Wish &w : m_emergencyWishes) {
                if (w.at <= c.msecs)
                    wish = w.on;
                if (!w.on && w.at <= c.msecs && w.at + kCommitSlackMs >= c.msecs)
                    releasedJustBefore = true;
            }
            if (wish && !releasedJustBefore)
                fail("the emergency stop was released at " + std::to_string(c.msecs - m_start)
                     + " ms against the last wish" + describeTaps());
        }
    }

    std::string describeTaps() const
    {
        std::string out = "; emergency wishes:";
        for (const Wish &w : m_emergencyWishes)
            out += std::string(" ") + (w.on ? "on" : "off") + "@" + std::to_string(w.at - m_start);
        for (Ms t : m_heldTaps)
            out += " tap-held@" + std::to_string(t - m_start);
        return out;
    }

    // Both ways: what the operator wished last is what the controller holds, unless the
    // controller refused a wish of the unsafe value (told, not resent) or its own rule ended it.
    void checkLastWishes(const std::vector<sim::Call> &calls)
    {
        const sim::State s = sim::state();
        if (s.emergencyStop != m_emergencyWish) {
            const Ms since = m_emergencyWishes.empty() ? m_start : m_emergencyWishes.back().at;
            bool refused = false;
            for (const sim::Call &c : calls)
                if (c.name == "IControlService::setEmergencyStop" && c.msecs + 2 >= since)
                    refused = !c.taken && c.args == "0";
            if (m_emergencyWish || !refused)
                fail(std::string("the emergency stop ends ") + (s.emergencyStop ? "engaged" : "released")
                     + " against the last wish" + describeTaps());
        }
        if (s.enabled != m_enableWish) {
            const Ms since = m_enableWishes.empty() ? m_start : m_enableWishes.back().at;
            bool refused = false, endedByEmergency = false;
            for (const sim::Call &c : calls) {
                if (c.name == "IControlService::setEnable" && c.msecs + 2 >= since)
                    refused = !c.taken && c.args == "1";
                if (c.name == "IControlService::setEmergencyStop" && c.args == "1" && c.taken && c.endMsecs >= since)
                    endedByEmergency = true;
            }
            if (!m_enableWish || !(refused || endedByEmergency))
                fail(std::string("the enabling ends ") + (s.enabled ? "on" : "off") + " against the last wish");
        }
    }

    Ms m_start = 0;
    std::size_t m_firstCall = 0;   // the record's calls before this road
    Ms m_end = 0;
    std::optional<Ms> m_quitAt;
    std::vector<PressRec> m_presses;
    std::map<int, int> m_held;                  // control -> its press
    std::vector<Due> m_dues;                    // the stop key's
    std::vector<Escalation> m_escalations;
    std::vector<std::pair<Ms, bool>> m_linkChanges;
    std::vector<Wish> m_enableWishes;
    bool m_enableWish = false;
    std::vector<Wish> m_emergencyWishes;
    bool m_emergencyWish = false;
    bool m_emergencyShown = false;   // the key's look: released after the clean-up
    std::optional<Ms> m_tapAt;       // the last emergency tap that sent a wish, and the wish
    bool m_tapWish = false;
    bool m_tapAfterReport = false;   // and no report came after it
    bool m_pendantEngaged = false;
    std::vector<Ms> m_pendantEngages;
    std::vector<Ms> m_heldTaps;
    PointMove::Hold m_pointHold;
    QList<QMetaObject::Connection> m_connections;
    std::ostringstream m_failures;
};

// Runs one road; its failures in words, empty when every check holds.
std::string runRoad(const std::vector<Step> &steps)
{
    std::string failures;
    {
        Road road;
        for (const Step &s : steps) {
            road.run(s);
            if (s.act == Act::Quit)
                break;
        }
        failures = road.finish();
    }
    Road::cleanUp();
    return failures;
}

void expectRoadHolds(const std::vector<Step> &steps)
{
    const std::string failures = runRoad(steps);
    std::ostringstream road;
    showSteps(steps, road);
    EXPECT_TRUE(failures.empty()) << failures << "road:\n" << road.str();
}

} // namespace

RC_GTEST_PROP(SafetyProperties, everyRoadKeepsTheSafetyRules, ())
{
    // The controller's behaviour first, so that the presses meet it; then any steps.
    auto steps = *rc::gen::container<std::vector<Step>>(3, rc::gen::arbitrary<Step>());
    for (Step &s : steps) {
        s.act = Act::Behave;
        if (s.kind == Kind::Slow || s.kind == Kind::RefusesOnce)
            s.ms = std::max(s.ms, 150);
    }
    const auto more = *rc::gen::container<std::vector<Step>>(*rc::gen::inRange(6, 17), rc::gen::arbitrary<Step>());
    steps.insert(steps.end(), more.begin(), more.end());
    // Some roads end with the program's end.
    if (*rc::gen::inRange(0, 6) == 0)
        steps.push_back(Step{Act::Quit});
    const std::string failures = runRoad(steps);
    if (!failures.empty()) {
        std::ostringstream road;
        showSteps(steps, road);
        RC_FAIL(failures + "road:\n" + road.str());
    }
}

// --- faults found before, as plain roads ------------------------------------------------

// The jog's questions slow: let go while the start still asks, nothing may move.
TEST(SafetyProperties, aReleaseDuringTheJogsQuestionsSendsNothing)
{
    expectRoadHolds({Step{Act::Behave, 0, 600, 0, Kind::Slow}, Step{Act::Press, XPlus}, Step{Act::Wait, 0, 200},
                     Step{Act::Release, XPlus}, Step{Act::Wait, 0, 1500}});
}

// Found by the random roads: the link lost while a jog's questions are slow ends the press;
// its motion command must not follow when the questions are answered.
TEST(SafetyProperties, theLinkLostDuringTheJogsQuestionsSendsNothing)
{
    expectRoadHolds({Step{Act::Behave, 0, 500, 0, Kind::Slow}, Step{Act::Press, XMinus}, Step{Act::Wait, 0, 100},
                     Step{Act::LinkBlip, 0, 150}, Step{Act::Wait, 0, 800}});
}

// Found by the random roads: the end begun while a start's questions are slow; its motion
// command must not follow.
TEST(SafetyProperties, noMotionCommandOnceTheEndHasBegun)
{
    expectRoadHolds({Step{Act::Behave, 0, 500, 0, Kind::Slow}, Step{Act::Press, XMinus}, Step{Act::Press, StartKey},
                     Step{Act::Wait, 0, 100}, Step{Act::Quit}});
}

// The jog's stop hanging: escalated a second after the release, the enabling's end hanging
// too: the pendant's emergency stop, which one tap does not release.
TEST(SafetyProperties, aHangingStopEscalatesToTheEmergencyStopThatOneTapKeeps)
{
    expectRoadHolds({Step{Act::EnableDown}, Step{Act::Press, XPlus}, Step{Act::Wait, 0, 200},
                     Step{Act::Behave, 0, 0, 2, Kind::Hangs}, Step{Act::Behave, 0, 0, 12, Kind::Hangs},
                     Step{Act::Release, XPlus}, Step{Act::Wait, 0, 2600}, Step{Act::EmergencyTap},
                     Step{Act::Wait, 0, 300}});
}

// The release refused: the key still shows the emergency stop engaged, and one tap releases.
TEST(SafetyProperties, aRefusedReleaseThenOneTapReleases)
{
    expectRoadHolds({Step{Act::EmergencyTap}, Step{Act::Wait, 0, 300}, Step{Act::Behave, 0, 100, 15, Kind::RefusesOnce},
                     Step{Act::EmergencyTap}, Step{Act::Wait, 0, 600}, Step{Act::EmergencyTap}, Step{Act::Wait, 0, 300}});
}

// A stop due while a slow start runs and another start waits: the stop goes first.
TEST(SafetyProperties, aStopGoesBeforeAQueuedStart)
{
    expectRoadHolds({Step{Act::Behave, 0, 500, 4, Kind::Slow}, Step{Act::Press, XPlus}, Step{Act::Wait, 0, 100},
                     Step{Act::Press, StartKey}, Step{Act::Wait, 0, 50}, Step{Act::Press, APlus},
                     Step{Act::Release, XPlus}, Step{Act::Wait, 0, 1200}});
}

// Found by the random roads: the stop key's first stop is taken at once, then a jog's start
// hangs the line, and the key is tapped again a moment later (and again).  The stop that went
// out before the second tap settles nothing of it: the second tap's stop, stuck behind the
// hanging start, escalates a second after that tap.
TEST(SafetyProperties, aStopSentBeforeTheStopKeysTapSettlesNothingOfIt)
{
    expectRoadHolds({Step{Act::Behave, 0, 0, 1, Kind::Hangs}, Step{Act::Behave, 0, 0, 2, Kind::Hangs},
                     Step{Act::EnableUp}, Step{Act::EmergencyTap}, Step{Act::Press, XPlus}, Step{Act::StopKey},
                     Step{Act::SecondFinger, StartKey}, Step{Act::EnableUp}, Step{Act::StopKey, 0, 540}});
}

// Found by the random roads: the stop key tapped twice while the line is busy with a jog's
// questions, the program's stop slow.  The first stop goes out after both taps: taken within
// the second, it settles both, and nothing escalates though the second tap's own stop is
// taken more than a second after that tap.
TEST(SafetyProperties, aStopSentAfterTwoTapsSettlesBoth)
{
    expectRoadHolds({Step{Act::Behave, 0, 100, 0, Kind::Slow}, Step{Act::Behave, 0, 600, 5, Kind::Slow},
                     Step{Act::Press, XPlus}, Step{Act::Wait, 0, 50}, Step{Act::StopKey}, Step{Act::StopKey},
                     Step{Act::Wait, 0, 1600}});
}

// The end with a jog held, its stop and the link's close hanging: within its deadline.
TEST(SafetyProperties, theEndKeepsItsDeadlineWithEverythingHanging)
{
    expectRoadHolds({Step{Act::Press, XPlus}, Step{Act::Wait, 0, 200}, Step{Act::Behave, 0, 0, 2, Kind::Hangs},
                     Step{Act::Behave, 0, 0, 17, Kind::Hangs}, Step{Act::Quit}});
}

int main(int argc, char **argv)
{
    // A longer run's own seeds (scripts/safety-soak.sh) over the suite's fixed ones.
    if (qEnvironmentVariableIsSet("PENDARA_SAFETY_RC_PARAMS"))
        qputenv("RC_PARAMS", qgetenv("PENDARA_SAFETY_RC_PARAMS"));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ShellTest::Shell shell;
    ShellTest::Options options;
    options.logLevel = 2;
    if (!shell.prepare(options)) {
        std::fprintf(stderr, "%s\n", qPrintable(shell.error()));
        return 1;
    }
    sim::Config config = sim::defaultConfig();
    config.state.link = 2;
    // Every press moves (the invariants are on the calls), a run starts as a debug run held
    // to run, and the controller's watchdog does not end a press the road holds.
    config.state.motionNeedsEnable = false;
    config.state.debugMode = TarvixBusiness::Debug_Debugging;
    config.state.startReleaseMode = 0;
    config.state.holdToRunWatchdogMs = 600000;
    if (!shell.startContext(config)) {
        std::fprintf(stderr, "%s\n", qPrintable(shell.error()));
        return 1;
    }
    // The main window controller and its proxies, without the window: the roads drive the
    // proxies' own slots, the end its own exit.
    auto window = std::make_unique<CMainWindow>();
    g.window = window.get();
    g.panel = qobject_cast<VirtualPanelProxy *>(ShellTest::proxy("m_VPanel"));
    g.mechUnit = qobject_cast<CMechUnit *>(ShellTest::proxy("_mechUnit"));
    g.jog = TarvixBusiness::business<TarvixBusiness::IJogService>(g_pContext->GetController(), TarvixBusiness::Service_Jog);
    g.monitor = TarvixBusiness::business<TarvixBusiness::IMonitor>(g_pContext->GetController(), TarvixBusiness::Service_Monitor);
    g.line = HoldToRunLine::instance();
    if (!g.panel || !g.mechUnit || !g.jog || !g.monitor) {
        std::fprintf(stderr, "the panel's proxies are missing\n");
        return 1;
    }
    PointMove::followLink(g.panel, TarvixBusiness::business<TarvixBusiness::IConnection>(
                                       g_pContext->GetController(), TarvixBusiness::Service_Connection));
    Road::cleanUp();
    const int result = RUN_ALL_TESTS();
    answerAll();
    window.reset();
    return result;
}
