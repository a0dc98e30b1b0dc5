/*
 * Runs a simulated controller inside the process: one State and the scripts under m_mutex, a call
 * log under m_logMutex, and a controller thread that starts with the first usable call of
 * services. An operation passes through enter, which records it, applies its script and tests the
 * link. State changes made through update are compared before and after, and the difference stops
 * motion or sends signals; post picks the thread on which a signal is emitted. m_linkGeneration
 * joins these paths, as a changed number tells a waiting call that its link was lost.
 */
#include "Core_p.h"
#include "Services_p.h"
#include "FtpStore.h"

#include <TarvixBusiness/StatusChecks.h>
#include <TarvixLog/GlobalTip.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QTextCodec>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <future>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace sim {

namespace {
// Stops motion before the event loop is told to quit. The wait is cut off at 2 s so that a stuck
// controller call cannot hold up process exit.
void stopControllerThread()
{
    Core::get().stopAllMotion("process exit");
    if (QThread* t = Core::get().controllerThread()) {
        t->quit();
        t->wait(2000);
    }
}
} // namespace

std::string threadName()
{
    QThread* t = QThread::currentThread();
    if (QCoreApplication* app = QCoreApplication::instance(); app && t == app->thread())
        return "gui";
    const QString name = t ? t->objectName() : QString();
    if (!name.isEmpty())
        return name.toStdString();
    std::ostringstream s;
    s << "thread-" << std::this_thread::get_id();
    return s.str();
}

std::string joinArgs(std::initializer_list<std::string> parts)
{
    std::string out;
    for (const std::string& p : parts) {
        if (!out.empty())
            out += ", ";
        out += p;
    }
    return out;
}

Core& Core::get()
{
    // Never destroyed: service objects outlive every caller, and the controller thread is
    // stopped by the application's post routine.
    static Core* core = new Core;
    return *core;
}

Core::Core()
{
    m_clock.start();
    m_motion = createMotion();
    m_config = defaultConfig();
    m_state = m_config.state;
    // The lambda must not run before the constructor has returned, since Core::get() would then
    // enter the initialisation of its own static again.
    TarvixBusiness::StatusChecks::getInstance().setEvaluator(
        [](unsigned long long mask, bool showTip) { return Core::get().check(mask, showTip); });
}

// Replaces state and settings without going through update, so no change signals go out. Setting
// m_configured makes initContext keep this configuration instead of reading files.
void Core::configure(const Config& config)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_config = config;
        m_configured = true;
        m_state = config.state;
        m_timeScale = config.timeScale;
        m_keepLogs = config.keepLogs;
    }
}

Config Core::config()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_config;
}

// Settles the configuration once, then answers as cfg.init says. Values build up in layers, each
// over the last: defaults, ./PendaraSim.json, then the file named by PENDARA_SIM_CONFIG.
bool Core::initContext()
{
    Config cfg;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_configured) {
            Config loaded = defaultConfig();
            QString error;
            if (!loadConfigFile(QStringLiteral("./PendaraSim.json"), loaded, &error)
                && !error.isEmpty())
                qWarning("simulated controller: %s", qPrintable(error));
            const QByteArray env = qgetenv("PENDARA_SIM_CONFIG");
            if (!env.isEmpty() && !loadConfigFile(QString::fromLocal8Bit(env), loaded, &error))
                qWarning("simulated controller: %s", qPrintable(error));
            m_config = loaded;
            m_state = loaded.state;
            m_timeScale = loaded.timeScale;
            m_keepLogs = loaded.keepLogs;
            m_configured = true;
        }
        cfg = m_config;
    }
    // The controller's file store holds what the controller offers over FTP.
    if (!ftp::seed())
        qWarning("simulated controller: cannot make the file store %s", qPrintable(ftp::storeRoot()));
    record("InitContext", {}, false);
    switch (cfg.init) {
    case InitResult::Ready:
        return true;
    case InitResult::Fail:
        return false;
    case InitResult::Throw:
        // Set before the throw, because contextUsable reads it later to decide whether services
        // may still be handed out.
        m_initThrew = true;
        throw std::runtime_error("simulated controller context failed to start");
    }
    return true;
}

bool Core::contextUsable()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return !(m_initThrew && !m_config.workAfterThrow);
}

// Returns only when the new thread is serving. The objects are made without a parent, as Qt does
// not move an object that has one.
void Core::startThread()
{
    TarvixBusiness::registerMetaTypes();
    auto* thread = new QThread;
    thread->setObjectName(QStringLiteral("controller"));
    auto* dispatcher = new Dispatcher;
    dispatcher->moveToThread(thread);
    auto* services = new Services;
    services->moveAllToThread(thread);
    // The dispatcher serves the thread before anyone can queue to it, so that no other
    // thread posts an event to the controller thread (see Dispatcher).
    std::promise<void> serving;
    // started is emitted in the new thread and the connection is direct, so the lambda runs there,
    // where the QTimer must be started. It holds the local promise by reference, so this function
    // must not return before the promise is set.
    const QMetaObject::Connection started = QObject::connect(
        thread, &QThread::started, dispatcher,
        [this, dispatcher, &serving] {
            dispatcher->serveHere();
            m_ticker = new QTimer(dispatcher);
            m_ticker->setInterval(100);
            QObject::connect(m_ticker, &QTimer::timeout, dispatcher, [this] { tick(); });
            m_ticker->start();
            serving.set_value();
        },
        Qt::DirectConnection);
    thread->start();
    serving.get_future().wait();
    QObject::disconnect(started);
    m_thread = thread;
    m_services = services;
    // Stored after the thread and the services: flush and onController take a non-null
    // m_dispatcher as the sign that the thread is up, and flush then relies on m_thread.
    m_dispatcher = dispatcher;
    qAddPostRoutine(stopControllerThread);
}

// The first call starts the thread, and concurrent first callers wait in call_once. If initContext
// threw and workAfterThrow is off, the answer is null and no thread is started.
Services* Core::services()
{
    if (!contextUsable())
        return nullptr;
    std::call_once(m_startOnce, [this] { startThread(); });
    return m_services;
}

// Queues a marker and waits until it has run; false means the timeout came first. On the
// controller thread the marker could not run during the wait, so the call returns true at once.
// Work posted with a delay may still be on its timer afterwards.
bool Core::flush(int timeoutMs)
{
    if (!m_dispatcher.load() || QThread::currentThread() == m_thread.load())
        return true;
    // Shared with the marker, which may still run after a timeout has ended this call.
    auto done = std::make_shared<std::atomic<bool>>(false);
    onController([done] { *done = true; });
    QElapsedTimer t;
    t.start();
    const bool gui = QCoreApplication::instance()
        && QThread::currentThread() == QCoreApplication::instance()->thread();
    while (!*done && t.elapsed() < timeoutMs) {
        if (gui)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (gui)
        QCoreApplication::processEvents();
    return *done;
}

// Goes back to the configured state without restarting the thread. Motion and queued work are
// dealt with first, or they could write into the fresh state. update is bypassed, so no change
// signals come from the swap.
void Core::reset()
{
    stopAllMotion("reset");
    flush(2000);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_state = m_config.state;
        for (auto& [name, s] : m_scripts)
            s.block = false;
        m_scriptCv.notify_all();
        m_scripts.clear();
        std::fill(m_unavailable.begin(), m_unavailable.end(), false);
    }
    // Ends the delays of calls still under way, since sleepScaled watches this number; enter then
    // answers NotConnected for those that need the link.
    ++m_linkGeneration;
    if (m_services.load())
        resetProjectSide();
    std::lock_guard<std::mutex> lock(m_logMutex);
    // Call numbers go on counting across a clear. After 5 calls m_firstCall becomes 5, so a
    // running call that finishes with number 3 finds no entry and cannot close a newer one.
    m_firstCall += m_calls.size();
    m_calls.clear();
    m_os.clear();
    m_violations.clear();
    m_tips.clear();
    m_checks.clear();
}

State Core::snapshot()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_state;
}

// change runs with m_mutex held, so it must not call snapshot, update or anything else that locks
// it. What follows from the difference works on the two copies, with the lock released.
void Core::update(const std::function<void(State&)>& change)
{
    State before, after;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        before = m_state;
        change(m_state);
        after = m_state;
    }
    if (before.link == 2 && after.link != 2)
        ++m_linkGeneration;
    if (!motionAllowed(after) && motionAllowed(before))
        stopAllMotion("motion no longer allowed");
    emitDiff(before, after);
    if (before.link == 2 && after.link != 2)
        endHeldRunOnLinkLoss();
}

// Raises the number even when the link is already down, so that waiting calls end. With the link
// up update raises it again, which does no harm: waiters only compare for inequality, so 7 to 9
// works like 7 to 8.
void Core::dropLink()
{
    ++m_linkGeneration;
    update([](State& s) { s.link = 0; });
    // The number was raised without m_mutex, while waiters test it under that lock. Taking it here
    // keeps the wake-up from falling between a waiter's test and its sleep.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_scriptCv.notify_all();
}

namespace {
// Generation at the start of this thread's latest call, so that a sleep inside the call notices a
// drop since it began; -1 before the first call.
thread_local int t_callGeneration = -1;
}

int Core::callGeneration() const
{
    return t_callGeneration >= 0 ? t_callGeneration : m_linkGeneration.load();
}

// Availability, script, link, delay and then the link once more decide the Outcome, in this order.
// An unavailable service returns before the script is looked up, so it uses up neither a release
// nor a failNext.
Outcome Core::enter(const char* name, const std::string& args, int service, bool needsLink)
{
    // Taken before the call is recorded: a test that waits for the record and then drops
    // the link must find the call already watching for the drop.
    const int generation = m_linkGeneration.load();
    t_callGeneration = generation;
    Outcome o;
    o.call = record(name, args, false);
    int delay = 0;
    bool slowRefusal = false;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (service >= 0 && service < Service_Count && m_unavailable[service]) {
            o.fail = true;
            o.code = Refused;
            return o;
        }
        // A script of these arguments comes before the operation's own.
        std::string key = args.empty() ? std::string(name) : std::string(name) + "(" + args + ")";
        if (!m_scripts.count(key))
            key = name;
        auto it = m_scripts.find(key);
        if (it != m_scripts.end()) {
            ScriptData& s = it->second;
            o.writeOut = s.writeOut;
            if (s.block) {
                // Wait until the test releases this call, the link drops (unless the script
                // says the call hangs on) or the script is cleared; bounded so that a
                // forgotten release cannot hang a test run.
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
                m_scriptCv.wait_until(lock, deadline, [&] {
                    auto i = m_scripts.find(key);
                    return i == m_scripts.end() || !i->second.block || i->second.releases > 0
                        || (!i->second.blockAcrossDrops && m_linkGeneration.load() != generation);
                });
                auto i = m_scripts.find(key);
                if (i != m_scripts.end() && i->second.releases > 0)
                    --i->second.releases;
                // Looked up again because reset may have cleared the map during the wait; without
                // an entry the call goes on unscripted.
                it = m_scripts.find(key);
            }
            if (it != m_scripts.end()) {
                ScriptData& s2 = it->second;
                // A scripted failure comes before a scripted result. With failNext at 2 and
                // failAlways off, two calls fail and the third falls through to the result, if
                // there is one.
                if (s2.failAlways || s2.failNext > 0) {
                    if (s2.failNext > 0)
                        --s2.failNext;
                    o.fail = true;
                    o.code = s2.failCode;
                } else if (s2.hasResult) {
                    o.hasResult = true;
                    o.result = s2.result;
                }
                delay = s2.delayMs;
                slowRefusal = o.fail && s2.delayRefusals;
            }
        }
        // A scripted failure keeps its own code, even when the link is down as well.
        if (!o.fail && needsLink && m_state.link != 2) {
            o.fail = true;
            o.code = NotConnected;
        }
    }
    // Slept without the lock, so that the state can change meanwhile. A scripted failure waits
    // only with delayRefusals set, and a call refused for the missing link skips the delay.
    if (delay > 0 && (!o.fail || slowRefusal))
        sleepScaled(delay, generation);
    // Compares generations, not the link itself: after a drop and a reconnect, say from 4 to 6,
    // the call that began at 4 still fails.
    if (!o.fail && m_linkGeneration.load() != generation && needsLink) {
        o.fail = true;
        o.code = NotConnected;
        o.hasResult = false;
    }
    return o;
}

std::uint64_t Core::record(const std::string& name, const std::string& args, bool signal)
{
    if (!m_keepLogs.load())
        return kNoCall;   // finish() finds nothing to close
    Call c;
    c.name = name;
    c.args = args;
    c.thread = threadName();
    c.signal = signal;
    c.msecs = m_clock.elapsed();
    std::lock_guard<std::mutex> lock(m_logMutex);
    m_calls.push_back(std::move(c));
    m_logCv.notify_all();
    return m_firstCall + m_calls.size() - 1;
}

// Turns the running number from record into a place in the log: number 7 with m_firstCall at 5 is
// entry 2.
void Core::finish(std::uint64_t call, bool taken)
{
    const qint64 at = m_clock.elapsed();
    std::lock_guard<std::mutex> lock(m_logMutex);
    if (call < m_firstCall || call - m_firstCall >= m_calls.size())
        return;   // cleared meanwhile
    Call& c = m_calls[std::size_t(call - m_firstCall)];
    c.endMsecs = at;
    c.taken = taken;
}

// Rounds to whole milliseconds, never below 0: at scale 0.25, 100 ms become 25 and 1 ms becomes 0,
// which onController treats as no delay.
int Core::scaled(int ms) const
{
    const double scale = m_timeScale.load();
    return std::max(0, static_cast<int>(std::lround(ms * scale)));
}

void Core::sleepScaled(int ms, int generation)
{
    const int total = scaled(ms);
    if (generation < 0)
        generation = callGeneration();
    // In small steps, so that a lost link ends the wait.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < total && m_linkGeneration.load() == generation)
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<qint64>(5, total - t.elapsed())));
}

// Before the thread is up there is no dispatcher, and f is dropped without being run.
void Core::onController(std::function<void()> f, int delayMs)
{
    Dispatcher* dispatcher = m_dispatcher.load();
    if (!dispatcher)
        return;
    const int d = scaled(delayMs);
    if (d <= 0) {
        dispatcher->queue(std::move(f));
        return;
    }
    // The timer is started from the controller thread's own queue, so the delay counts from when
    // the queue gets there, not from this call.
    dispatcher->queue([dispatcher, d, f = std::move(f)] { QTimer::singleShot(d, dispatcher, f); });
}

// The script's delay adds to the caller's: 20 and 30 give 50 ms before scaling. emitter may run
// after post has returned, so it must not refer to the caller's locals.
void Core::post(const char* signal, std::function<void()> emitter, int delayMs,
                EmitThread defaultThread)
{
    ScriptData script;
    script.thread = defaultThread;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_scripts.find(signal);
        if (it != m_scripts.end()) {
            const ScriptData& found = it->second;
            script.failAlways = found.failAlways;
            script.twice = found.twice;
            script.delayMs = found.delayMs;
            if (found.threadSet)
                script.thread = found.thread;
        }
    }
    if (script.failAlways)
        return;   // a signal scripted to fail is not emitted
    const std::string name = signal;
    auto run = [this, name, emitter, twice = script.twice] {
        record(name, {}, true);
        emitter();
        if (twice) {
            record(name, {}, true);
            emitter();
        }
    };
    const int delay = delayMs + script.delayMs;
    switch (script.thread) {
    case EmitThread::Caller:
        // Holds up the caller. A lost link cuts the wait short, but the signal is still emitted.
        if (delay > 0)
            sleepScaled(delay, m_linkGeneration.load());
        run();
        break;
    case EmitThread::Gui:
        // Without an application object the signal is neither emitted nor recorded.
        if (QCoreApplication* app = QCoreApplication::instance()) {
            std::call_once(m_guiOnce, [this, app] {
                m_guiDispatcher = new Dispatcher;
                m_guiDispatcher->moveToThread(app->thread());
            });
            const int d = scaled(delay);
            Dispatcher* gui = m_guiDispatcher;
            gui->queue([gui, d, run] {
                if (d > 0)
                    QTimer::singleShot(d, gui, run);
                else
                    run();
            });
        }
        break;
    case EmitThread::Controller:
        onController(run, delay);
        break;
    }
}

// Makes the script if the name has none. edit runs under m_mutex; the notify lets calls waiting in
// enter see a changed block or releases.
void Core::editScript(const std::string& name, const std::function<void(ScriptData&)>& edit)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    edit(m_scripts[name]);
    m_scriptCv.notify_all();
}

// Lets go every call waiting on this script and later ones too, whereas each count in releases
// lets one call through.
void Core::releaseScript(const std::string& name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_scripts.find(name);
    if (it != m_scripts.end())
        it->second.block = false;
    m_scriptCv.notify_all();
}

std::vector<Call> Core::calls()
{
    std::lock_guard<std::mutex> lock(m_logMutex);
    return m_calls;
}

void Core::clearCalls()
{
    std::lock_guard<std::mutex> lock(m_logMutex);
    m_firstCall += m_calls.size();
    m_calls.clear();
}

// Counts all matching entries in the log, including those from before the wait. A call is recorded
// on entry, so one still held by its script already counts.
bool Core::waitForCall(const std::string& name, int timeoutMs, int count)
{
    QElapsedTimer t;
    t.start();
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_logMutex);
            const auto n = std::count_if(m_calls.begin(), m_calls.end(),
                                         [&](const Call& c) { return c.name == name; });
            if (n >= count)
                return true;
            if (t.elapsed() >= timeoutMs)
                return false;
            m_logCv.wait_for(lock, std::chrono::milliseconds(5));
        }
        // Runs with the log lock released, since handlers called from here may record calls
        // themselves.
        if (QCoreApplication::instance()
            && QThread::currentThread() == QCoreApplication::instance()->thread())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

void Core::recordOs(const std::string& command)
{
    record("Device::osSystem", arg(command), false);
    if (!m_keepLogs.load())
        return;
    std::lock_guard<std::mutex> lock(m_logMutex);
    m_os.push_back(command);
}

std::vector<std::string> Core::osCommands()
{
    std::lock_guard<std::mutex> lock(m_logMutex);
    return m_os;
}

// Kept even when m_keepLogs is off, unlike tips and commands.
void Core::recordViolation(const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_logMutex);
    m_violations.push_back(text);
}

std::vector<std::string> Core::violations()
{
    std::lock_guard<std::mutex> lock(m_logMutex);
    return m_violations;
}

void Core::recordTip(const std::string& text)
{
    if (!m_keepLogs.load())
        return;
    std::lock_guard<std::mutex> lock(m_logMutex);
    m_tips.push_back(text);
}

std::vector<std::string> Core::tips()
{
    std::lock_guard<std::mutex> lock(m_logMutex);
    return m_tips;
}

std::vector<CheckCall> Core::checkCalls()
{
    std::lock_guard<std::mutex> lock(m_logMutex);
    return m_checks;
}

// Numbers out of range are ignored here, reported as unavailable by serviceAvailable and let
// through by enter.
void Core::setServiceAvailable(int number, bool available)
{
    if (number < 0 || number >= Service_Count)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_unavailable[number] = !available;
}

bool Core::serviceAvailable(int number)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return number >= 0 && number < Service_Count && !m_unavailable[number];
}

void Core::setDeviceListener(DeviceListener* listener) { m_device = listener; }
DeviceListener* Core::deviceListener() { return m_device.load(); }

namespace {
// The state-check bit that refuses while a program runs.
constexpr unsigned long long kRobotRunningBit = 0x1000;
} // namespace

// An entry for exactly this mask decides first, so one for 0x1000 does not cover 0x1001. Otherwise
// the running bit refuses while a program runs, and masks without it pass.
bool Core::check(unsigned long long mask, bool showTip)
{
    record("StatusChecks::check", joinArgs({std::to_string(mask), arg(int(showTip))}), false);
    bool answer = true;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_state.checks.find(mask);
        if (it != m_state.checks.end())
            answer = it->second;
        else if (mask & kRobotRunningBit)
            answer = !m_state.programRunning;   // "the robot is not running"
    }
    if (m_keepLogs.load()) {
        std::lock_guard<std::mutex> lock(m_logMutex);
        m_checks.push_back({mask, showTip, answer});
    }
    if (!answer && showTip) {
        // In UTF-8 the longer text with 16 hex digits takes 63 bytes with its end zero; longer
        // wording would be cut.
        char text[64];
        if (mask & kRobotRunningBit)
            std::snprintf(text, sizeof text, "机器人正在运行，不允许该操作(0x%llX)", mask);
        else
            std::snprintf(text, sizeof text, "状态检查未通过(0x%llX)", mask);
        recordTip(text);
        // The checker tells the operator itself, as the controller library does.
        TarvixLog::popWarningTip(text);
    }
    return answer;
}

// --- derived values ---------------------------------------------------------------------

int derivedDeviceState(const State& s)
{
    // Only -1 means no override. The order of the tests below is the precedence: a lost link hides
    // an emergency stop, which in turn hides an alarm.
    if (s.deviceStateOverride >= 0 || s.deviceStateOverride < -1)
        return s.deviceStateOverride;
    if (s.link != 2)
        return TarvixBusiness::DeviceState_Offline;
    if (s.emergencyStop)
        return TarvixBusiness::DeviceState_EmergencyStop;
    if (s.alarmActive)
        return TarvixBusiness::DeviceState_Alarm;
    if (s.warningActive)
        return TarvixBusiness::DeviceState_Warning;
    if (s.enabled)
        return TarvixBusiness::DeviceState_Enabled;
    return TarvixBusiness::DeviceState_Standby;
}

TarvixBusiness::RunMode derivedRunMode(const State& s)
{
    if (s.runModeOverride != -1)
        return static_cast<TarvixBusiness::RunMode>(s.runModeOverride);
    return s.deviceMode == TarvixBusiness::DeviceMode_Auto ? TarvixBusiness::RunMode_Auto
                                                           : TarvixBusiness::RunMode_Manual;
}

// A negative override follows the link, where only 2 counts as online; 0 forces offline and a
// positive value online.
bool derivedOnline(const State& s)
{
    return s.onlineOverride >= 0 ? s.onlineOverride != 0 : s.link == 2;
}

// A list in the state replaces the default as a whole. Element 4 is counted from 0, so an entry
// added before it would move the pendant version.
std::vector<std::string> effectiveVersionList(const State& s)
{
    if (!s.versionList.empty())
        return s.versionList;
    // Element 4 is the pendant version, so the version check stays quiet by default.
    return {"VRC-6", "SYS_" + s.controllerVersion, "Linux 4.19.90-rt35", "UBOOT 2019.07",
            s.pendantVersion, "FW_1.8.2", "MOTION_" + s.controllerVersion, "IO_1.2.0"};
}

// The result may hold GBK bytes, which must not be read as UTF-8 again. Without the codec the text
// stays UTF-8.
std::string localText(const State& s, const std::string& utf8)
{
    if (!s.localTextsInGbk)
        return utf8;
    QTextCodec* gbk = QTextCodec::codecForName("GBK");
    if (!gbk)
        return utf8;
    return gbk->fromUnicode(QString::fromStdString(utf8)).toStdString();
}

std::vector<TarvixBusiness::MechUnitRecord> effectiveUnits(const State& s)
{
    if (!s.units.empty())
        return s.units;
    TarvixBusiness::MechUnitRecord rob{};
    std::snprintf(rob.name, sizeof rob.name, "%s", "ROB1");
    rob.type = 0;
    rob.active = 1;
    return {rob};
}

// j needs at least six angles in degrees. All zero gives a reach of 50 + 515 + 80 = 645, so x 645,
// y 0, z 400 + 560 = 960 and angles 0, 90, 0. With only j[1] at 90, x is 610 and z is -195.
void forwardKinematics(const double* j, double pose[6])
{
    // A plain six-axis arm: base height 400, upper arm 560, forearm 515, flange 80 (mm).
    constexpr double kDeg = M_PI / 180.0;
    const double q1 = j[0] * kDeg, q2 = j[1] * kDeg, q3 = j[2] * kDeg, q5 = j[4] * kDeg;
    const double reach = 50 + 560 * std::sin(q2) + (515 + 80 * std::cos(q5)) * std::cos(q2 + q3);
    pose[0] = reach * std::cos(q1);
    pose[1] = reach * std::sin(q1);
    pose[2] = 400 + 560 * std::cos(q2) - (515 + 80 * std::cos(q5)) * std::sin(q2 + q3);
    pose[3] = j[0] + j[3];
    pose[4] = j[4] + 90 - j[1] - j[2];
    pose[5] = j[5];
}

} // namespace sim
