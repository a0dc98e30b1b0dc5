#pragma once

// The one simulated controller of the process: state, scripts, call log and the controller
// thread from which every service signal comes.  Private to PendaraSim.

#include <Simulator/Context.h>
#include <Simulator/Dispatcher_p.h>
#include <Simulator/Sim.h>

#include <QElapsedTimer>
#include <QObject>
#include <QVariant>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

class QThread;
class QTimer;

namespace sim {

class Services;

struct ScriptData {
    bool hasResult = false;
    QVariant result;
    int failNext = 0;
    bool failAlways = false;
    int failCode = Refused;
    int delayMs = 0;
    bool delayRefusals = false;  // a scripted failure takes the delay as well
    bool block = false;
    int releases = 0;            // calls let through while blocked
    bool blockAcrossDrops = false;  // a link drop does not end the block
    bool writeOut = false;
    EmitThread thread = EmitThread::Controller;
    bool threadSet = false;
    bool twice = false;
};

// What the wrapper decided for one call.
struct Outcome {
    bool fail = false;
    int code = 0;
    bool hasResult = false;
    QVariant result;
    bool writeOut = false;
    std::uint64_t call = 0;      // its record, for finish()
};

template<class T>
T fromVariant(const QVariant& v)
{
    if constexpr (std::is_same_v<T, std::string>)
        return v.toString().toStdString();
    else if constexpr (std::is_same_v<T, bool>)
        return v.toBool();
    else if constexpr (std::is_enum_v<T>)
        return static_cast<T>(v.toLongLong());
    else
        return static_cast<T>(v.toLongLong());
}

struct Motion;
Motion* createMotion();

class Core
{
public:
    static Core& get();

    // Configuration and start.
    void configure(const Config& config);
    Config config();
    bool initContext();
    bool contextUsable();
    Services* services();          // creates them and starts the thread on first call
    void reset();
    bool flush(int timeoutMs);

    // State.
    State snapshot();
    template<class F>
    auto read(F&& f)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return f(static_cast<const State&>(m_state));
    }
    void update(const std::function<void(State&)>& change);
    int linkGeneration() const { return m_linkGeneration.load(); }
    // The link generation seen when the calling thread's current call began: a blocking
    // operation compares against it, so that a drop at any moment of the call is seen.
    int callGeneration() const;
    void dropLink();

    // Calls.
    Outcome enter(const char* name, const std::string& args, int service, bool needsLink);
    template<class T, class F>
    T run(const char* name, const std::string& args, int service, bool needsLink,
          T failValue, F&& body)
    {
        const Outcome o = enter(name, args, service, needsLink);
        T result = failValue;
        if (o.fail) {
            if (o.writeOut)
                (void)body();
            if constexpr (std::is_same_v<T, int>)
                result = o.code;
        } else if (o.hasResult) {
            if (o.writeOut)
                (void)body();
            result = fromVariant<T>(o.result);
        } else {
            result = body();
        }
        if constexpr (std::is_same_v<T, int>)
            finish(o.call, result == 0);
        else if constexpr (std::is_same_v<T, bool>)
            finish(o.call, result);
        else
            finish(o.call, !o.fail);
        return result;
    }
    // The record's number; kNoCall while the logs are not kept.
    static constexpr std::uint64_t kNoCall = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t record(const std::string& name, const std::string& args, bool signal);
    // The call of that record returned.
    void finish(std::uint64_t call, bool taken);
    qint64 now() const { return m_clock.elapsed(); }

    // Signals: runs `emitter` on the scripted thread (the controller thread by default).
    void post(const char* signal, std::function<void()> emitter, int delayMs = 0,
              EmitThread defaultThread = EmitThread::Controller);
    // Runs `f` on the controller thread, after `delayMs` (scaled).
    void onController(std::function<void()> f, int delayMs = 0);
    int scaled(int ms) const;
    void setTimeScale(double scale) { m_timeScale = scale < 0 ? 0 : scale; }
    // Sleeps, ending early when the link drops after `generation` (default: the call's).
    void sleepScaled(int ms, int generation = -1);

    // Scripts.
    void editScript(const std::string& name, const std::function<void(ScriptData&)>& edit);
    void releaseScript(const std::string& name);

    // Observation.
    std::vector<Call> calls();
    void clearCalls();
    bool waitForCall(const std::string& name, int timeoutMs, int count);
    void recordOs(const std::string& command);
    std::vector<std::string> osCommands();
    void recordViolation(const std::string& text);
    std::vector<std::string> violations();
    void recordTip(const std::string& text);
    std::vector<std::string> tips();
    std::vector<CheckCall> checkCalls();

    // Service presence at run time.
    void setServiceAvailable(int number, bool available);
    bool serviceAvailable(int number);

    // Device.
    void setDeviceListener(DeviceListener* listener);
    DeviceListener* deviceListener();

    bool check(unsigned long long mask, bool showTip);

    // Motion (Motion.cpp).
    bool motionAllowed(const State& s) const;
    bool jog(int axis, int dir, bool pressed);
    bool startMove(int kind, const double* targetJoints);
    bool stopMove(int kind);
    int isMoving();
    void stopAllMotion(const char* why);
    // A debug run started in hold-to-run release mode: held until its stop (or, the link to
    // the panel lost, ended by the controller and still waiting for its stop).
    void holdProgramRun();
    void endHeldRunOnLinkLoss();

    QThread* controllerThread() const { return m_thread.load(); }
    void setQmlEngine(QQmlEngine* e) { m_engine = e; }
    QQmlEngine* qmlEngine() const { return m_engine; }

private:
    Core();
    void emitDiff(const State& before, const State& after);
    void startThread();
    void tick();

    std::mutex m_mutex;
    Config m_config;
    bool m_configured = false;
    State m_state;
    std::map<std::string, ScriptData> m_scripts;
    std::condition_variable m_scriptCv;
    std::vector<bool> m_unavailable = std::vector<bool>(Service_Count, false);
    std::atomic<int> m_linkGeneration{0};
    std::atomic<bool> m_initThrew{false};
    std::atomic<double> m_timeScale{1.0};
    std::atomic<bool> m_keepLogs{true};

    std::mutex m_logMutex;
    std::condition_variable m_logCv;
    std::vector<Call> m_calls;
    std::uint64_t m_firstCall = 0;   // the record number of m_calls.front()
    std::vector<std::string> m_os;
    std::vector<std::string> m_violations;
    std::vector<std::string> m_tips;
    std::vector<CheckCall> m_checks;
    QElapsedTimer m_clock;

    std::once_flag m_startOnce;
    // Published once by startThread(), read from any thread.
    std::atomic<QThread*> m_thread{nullptr};
    std::atomic<Dispatcher*> m_dispatcher{nullptr};
    // For signals a script sends from the GUI thread; made on first use, never deleted.
    std::once_flag m_guiOnce;
    Dispatcher* m_guiDispatcher = nullptr;
    QTimer* m_ticker = nullptr;
    std::atomic<Services*> m_services{nullptr};
    std::atomic<DeviceListener*> m_device{nullptr};
    QQmlEngine* m_engine = nullptr;
    Motion* m_motion = nullptr;

public:
    static constexpr int Service_Count = 33;
};

std::string threadName();
std::string joinArgs(std::initializer_list<std::string> parts);
inline std::string arg(int v) { return std::to_string(v); }
inline std::string arg(double v) { return std::to_string(v); }
inline std::string arg(const std::string& v) { return '"' + v + '"'; }

int derivedDeviceState(const State& s);
TarvixBusiness::RunMode derivedRunMode(const State& s);
bool derivedOnline(const State& s);
std::vector<std::string> effectiveVersionList(const State& s);
// A text the callers decode as local 8-bit, in the encoding the state asks for.
std::string localText(const State& s, const std::string& utf8);
std::vector<TarvixBusiness::MechUnitRecord> effectiveUnits(const State& s);
void forwardKinematics(const double* joints, double pose[6]);

// Joints 1..6 that put the flange at the pose, starting from the seed; false when none found.
bool inverseKinematics(const double pose[6], const double* seed, double* out);

// The independent-axis configuration record from the state (IndAxes.cpp).
void fillIndAxisConfig(const State& s, TarvixBusiness::IndAxisConfig* config);

// Set while the user service itself changes the mode: it sends its own signals then.
extern thread_local bool t_userModeByService;

} // namespace sim
