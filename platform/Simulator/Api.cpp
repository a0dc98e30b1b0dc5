// The public entry points of the simulator: the context's accessors and the test API.

#include "ServiceCall_p.h"
#include "Services_p.h"

#include <QDateTime>

namespace sim {

// --- context -----------------------------------------------------------------------------

bool initContext() { return core().initContext(); }

// Returns the services object itself as the controller, or null when the configuration marks the
// controller as absent.
TarvixBusiness::IController* controller()
{
    const Config cfg = core().config();
    if (!cfg.present.controller)
        return nullptr;
    return core().services();
}

// The project is a member of the services object, so the pointer is not owned by the caller and is
// valid only as long as that object. Null means no services or a configuration without a project.
TarvixBusiness::IProject* project()
{
    Services* s = core().services();
    return s && core().config().present.project ? &s->project : nullptr;
}

TarvixBusiness::ILanguage* language()
{
    Services* s = core().services();
    return s && core().config().present.language ? &s->language : nullptr;
}

TarvixBusiness::IUser* user()
{
    Services* s = core().services();
    return s && core().config().present.user ? &s->user : nullptr;
}

void setQmlEngine(QQmlEngine* engine) { core().setQmlEngine(engine); }
QQmlEngine* qmlEngineOverride() { return core().qmlEngine(); }

// --- device ------------------------------------------------------------------------------

bool devicePresent() { return core().config().present.device; }

int keySwitchMode()
{
    return core().read([](const State& s) { return s.keySwitch; });
}

int osCommand(const std::string& command, std::string* output)
{
    // Recorded before an answer is chosen, so unknown commands are recorded too.
    core().recordOs(command);
    const State s = core().snapshot();
    auto it = s.osAnswers.find(command);
    // An answer set in the state wins over the built-in ones below, so a test can make even "sync"
    // fail. The output pointer may be null.
    if (it != s.osAnswers.end()) {
        if (output)
            *output = it->second.output;
        return it->second.result;
    }
    // These succeed without touching the output; "reboot" restarts nothing here.
    if (command == "sync" || command == "reboot")
        return 0;
    // With a bspVersion of "1.2" the output is "bsp_ver=1.2" and a newline.
    if (command == "getenv bsp_ver") {
        if (output)
            *output = "bsp_ver=" + s.bspVersion + "\n";
        return 0;
    }
    // A command nobody prepared leaves a record under this name and fails with -1, so a test can
    // notice it.
    core().record("Device::unexpectedCommand", arg(command), false);
    return -1;
}

void setDeviceListener(DeviceListener* listener) { core().setDeviceListener(listener); }

namespace device {
void turnKeySwitch(int mode)
{
    // The state changes before the listener is told, so a listener that calls keySwitchMode reads
    // the new mode.
    core().update([mode](State& s) { s.keySwitch = mode; });
    if (DeviceListener* l = core().deviceListener())
        l->keySwitchTurned(mode);
}
void pressUnitKey()
{
    if (DeviceListener* l = core().deviceListener())
        l->mechUnitKey();
}
void sendCalibrationNotice()
{
    if (DeviceListener* l = core().deviceListener())
        l->calibrationNotice();
}
void turnWheel(int steps, int deltaPerStep)
{
    DeviceListener* l = core().deviceListener();
    // One call per step, with the sign of steps choosing the direction: turnWheel(-3, 2) calls
    // wheelTurned(-2) three times. Zero steps or no listener makes no call.
    for (int i = 0; l && i < std::abs(steps); ++i)
        l->wheelTurned(steps < 0 ? -deltaPerStep : deltaPerStep);
}
} // namespace device

// --- configuration and state -------------------------------------------------------------

void configure(const Config& config) { core().configure(config); }
Config currentConfig() { return core().config(); }
void reset() { core().reset(); }
bool flush(int timeoutMs) { return core().flush(timeoutMs); }

void setTimeScale(double scale) { core().setTimeScale(scale); }

State state() { return core().snapshot(); }
void update(const std::function<void(State&)>& change) { core().update(change); }
void setServiceAvailable(int number, bool available) { core().setServiceAvailable(number, available); }

namespace link {
void connectNow()
{
    Services* sv = core().services();
    // Returns early when the link is already in the state set below, so afterConnect does not run
    // again for a standing connection.
    if (!sv || core().snapshot().link == 2)
        return;
    // Must come before afterConnect, so that whatever it does already finds the link up.
    core().update([](State& s) { s.link = 2; });
    sv->connection.afterConnect();
}
void drop() { core().dropLink(); }
// The same as connectNow, so it has no effect unless the link has left state 2.
void restore() { connectNow(); }
void runCallbacks()
{
    if (Services* sv = core().services())
        core().onController([sv] { sv->connection.runCallbacks(); });
}
} // namespace link

void raiseAlarm(const std::string& code, const std::string& text)
{
    // Taken once, so the stored record and the signal carry the same time text.
    const std::string time =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toStdString();
    // The newest alarm goes to the front: raising A and then B leaves B, A. The state is changed
    // before the signal is posted, so a slot that reads the alarms finds this one.
    core().update([&](State& s) {
        s.alarms.insert(s.alarms.begin(), TarvixBusiness::WarnRecord{code, time, text});
        s.alarmActive = true;
    });
    if (Services* sv = core().services()) {
        TarvixBusiness::IWarnInfo* w = &sv->warnInfo;
        const QString t = QString::fromStdString(time), c = QString::fromStdString(code),
                      x = QString::fromStdString(text);
        // The lambda holds its own copies of the texts and does not depend on this call's
        // arguments when it runs.
        core().post("IWarnInfo::sigAddWarning", [w, t, c, x] { emit w->sigAddWarning(t, c, x); });
    }
}

void setWarmUp(int state, int speed)
{
    core().update([=](State& s) {
        // The casts narrow the values: a state of 65536 is stored as 0 and one of -1 as 65535, so
        // callers should stay within 16 bits.
        s.warmUp.state = static_cast<uint16_t>(state);
        s.warmUp.speed = static_cast<int16_t>(speed);
    });
}

// --- scripts -----------------------------------------------------------------------------

Script& Script::returns(int v)
{
    // The setters edit the stored script by name and return the same object, so failNext(2,
    // 7).delay(50) leaves both settings in force. hasResult is kept apart from the value, so a
    // result of 0 differs from no result at all.
    core().editScript(m_name, [v](ScriptData& s) { s.hasResult = true; s.result = v; });
    return *this;
}
Script& Script::returns(bool v)
{
    core().editScript(m_name, [v](ScriptData& s) { s.hasResult = true; s.result = v; });
    return *this;
}
Script& Script::returns(const std::string& v)
{
    core().editScript(m_name, [v](ScriptData& s) {
        s.hasResult = true;
        s.result = QString::fromStdString(v);
    });
    return *this;
}
// Shares failCode with failAlways, so the later call sets the code for both: failAlways(5)
// followed by failNext(1, 7) leaves failAlways on with code 7.
Script& Script::failNext(int count, int code)
{
    core().editScript(m_name, [=](ScriptData& s) { s.failNext = count; s.failCode = code; });
    return *this;
}
Script& Script::failAlways(int code)
{
    core().editScript(m_name, [=](ScriptData& s) { s.failAlways = true; s.failCode = code; });
    return *this;
}
Script& Script::delay(int ms)
{
    core().editScript(m_name, [ms](ScriptData& s) { s.delayMs = ms; });
    return *this;
}
Script& Script::delayRefusals(bool on)
{
    core().editScript(m_name, [on](ScriptData& s) { s.delayRefusals = on; });
    return *this;
}
Script& Script::block()
{
    // Sets the release count back to 0, so releases granted before do not count towards the new
    // block.
    core().editScript(m_name, [](ScriptData& s) { s.block = true; s.releases = 0; });
    return *this;
}
Script& Script::blockAcrossDrops(bool on)
{
    core().editScript(m_name, [on](ScriptData& s) { s.blockAcrossDrops = on; });
    return *this;
}
Script& Script::release()
{
    core().releaseScript(m_name);
    return *this;
}
Script& Script::releaseOne()
{
    // Adds to the count, so two calls grant two releases.
    core().editScript(m_name, [](ScriptData& s) { ++s.releases; });
    return *this;
}
Script& Script::writeOutOnFailure(bool on)
{
    core().editScript(m_name, [on](ScriptData& s) { s.writeOut = on; });
    return *this;
}
Script& Script::emitFrom(EmitThread thread)
{
    // threadSet marks the thread as chosen explicitly, whichever value it has.
    core().editScript(m_name, [thread](ScriptData& s) { s.thread = thread; s.threadSet = true; });
    return *this;
}
Script& Script::emitTwice(bool on)
{
    core().editScript(m_name, [on](ScriptData& s) { s.twice = on; });
    return *this;
}
Script& Script::clear()
{
    // Replaces the whole script with defaults, including results, failures, delays and blocks;
    // settings chained after it start from there.
    core().editScript(m_name, [](ScriptData& s) { s = ScriptData(); });
    return *this;
}

// --- observation -------------------------------------------------------------------------

std::vector<Call> calls() { return core().calls(); }
qint64 now() { return core().now(); }

int callCount(const std::string& name)
{
    // Counts on a copy of the call list. Names must match in full, so passing only a class prefix
    // counts nothing.
    const auto all = core().calls();
    return int(std::count_if(all.begin(), all.end(), [&](const Call& c) { return c.name == name; }));
}

bool waitForCall(const std::string& name, int timeoutMs, int count)
{
    return core().waitForCall(name, timeoutMs, count);
}

void clearCalls() { core().clearCalls(); }
std::vector<std::string> osCommands() { return core().osCommands(); }
std::vector<std::string> holdToRunViolations() { return core().violations(); }
std::vector<CheckCall> checkCalls() { return core().checkCalls(); }
std::vector<std::string> tips() { return core().tips(); }

} // namespace sim
