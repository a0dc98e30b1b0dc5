/*
 * Builds the three loggers and keeps them, with the sinks they share, in one State guarded by a
 * mutex. Each create function goes through create(), which puts the sinks together, configures the
 * logger and files it in a slot by type, where logger() finds it. A line given to the network or
 * operation logger goes to its own file and also to the default file, standard error and the tap.
 * shutdownLog() empties the slots, after which a new create call fills them again. The knobs act
 * on the same State, apart from the echo flag, which is an atomic of its own.
 */
#include <TarvixLog/Knobs.h>
#include <TarvixLog/PrintInfo.h>
#include <TarvixLog/TarvixLog.h>

#include "Loggers_p.h"
#include "RecreatingFileSink_p.h"

#include <spdlog/sinks/stdout_color_sinks.h>

#include <array>
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace TarvixLog {

namespace {

// The rotating sink keeps the current file and up to kFileCount older ones, so a logger's folder
// holds at most six files of about 1 MiB each.
constexpr std::size_t kFileSize = 1024 * 1024;
constexpr std::size_t kFileCount = 5;
constexpr int kTypeCount = 3;

// Indexed by LogType, so the order must follow that enum. The name serves as logger name, folder
// name and file name: type 1 writes to "network/network.log" below the log folder.
const std::array<const char *, kTypeCount> kNames = {"default", "network", "operation"};

struct State {
    std::mutex mutex;
    std::string folder = "./log/";
    std::array<std::shared_ptr<spdlog::logger>, kTypeCount> loggers;
    std::array<std::string, kTypeCount> paths;
    std::array<knobs::CreateFailure, kTypeCount> failures{};
    std::shared_ptr<spdlog::sinks::sink> defaultFile;
    std::string defaultFileFolder;
    std::shared_ptr<spdlog::sinks::sink> console;
    // Made with the State and not reset by shutdownLog(), so a sink added to it also sees the
    // loggers created later.
    std::shared_ptr<spdlog::sinks::dist_sink_mt> tap = std::make_shared<spdlog::sinks::dist_sink_mt>();
};

// A local static is built on first use, under the language's own lock, so loggers may be requested
// during static initialization too.
State &state()
{
    static State s;
    return s;
}

std::atomic<bool> g_printLog{false};

// Must hold before a type is used as an index into the arrays of State.
bool validType(int type) { return type >= 0 && type < kTypeCount; }

// Gives a path ending in "/": "./log" and type 1 give "./log/network/". An empty root adds no
// slash, which leaves the relative "network/" instead of "/network/".
std::string folderOf(const std::string &root, int type)
{
    std::string folder = root;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder + kNames[type] + "/";
}

std::shared_ptr<spdlog::sinks::sink> makeFileSink(const std::string &folder, int type)
{
    return std::make_shared<detail::RecreatingFileSink>(folder, std::string(kNames[type]) + ".log",
                                                        kFileSize, kFileCount);
}

// Holds the mutex throughout, so creations run one after another; nothing called from here may
// lock the State again. The new logger is stored only at the end, so a throw on the way leaves the
// previous logger of that type in its slot.
std::shared_ptr<spdlog::logger> create(int type)
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);

    // Taken and cleared before it is acted on, so a requested failure hits one creation and the
    // next try succeeds.
    const knobs::CreateFailure failure = s.failures[type];
    s.failures[type] = knobs::CreateFailure::None;
    if (failure == knobs::CreateFailure::SpdlogException)
        throw spdlog::spdlog_ex(std::string("cannot create logger ") + kNames[type]);
    if (failure == knobs::CreateFailure::StdException)
        throw std::runtime_error(std::string("cannot create logger ") + kNames[type]);

    // Sink 0 is the default logger's file; the other loggers copy their lines into it, so it
    // exists as soon as any logger does.
    const std::string defaultFolder = folderOf(s.folder, LOG_DEFAULT);
    // The file is shared as long as the log folder stays the same. After a change of folder a new
    // sink is made, while loggers created earlier keep the one they were built with.
    if (!s.defaultFile || s.defaultFileFolder != defaultFolder) {
        s.defaultFile = makeFileSink(defaultFolder, LOG_DEFAULT);
        s.defaultFileFolder = defaultFolder;
    }
    if (!s.console)
        s.console = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();

    const std::string folder = folderOf(s.folder, type);
    std::vector<spdlog::sink_ptr> sinks;
    if (type == LOG_DEFAULT)
        sinks = {s.defaultFile, s.console, s.tap};
    else
        sinks = {makeFileSink(folder, type), s.defaultFile, s.console, s.tap};

    auto created = std::make_shared<spdlog::logger>(kNames[type], sinks.begin(), sinks.end());
    // The logger hands the pattern on to its sinks, so the shared ones get it again with each
    // creation.
    created->set_pattern("[%Y-%m-%d %H:%M:%S.%e] [%n] [%l] [%t] %v");
    created->set_level(spdlog::level::info);
    // Every line reaches the file at once: a crash or a power cut must not eat the last lines.
    created->flush_on(spdlog::level::trace);

    // Flushes the logger about to be replaced; a caller that still holds it can go on writing
    // through it.
    if (s.loggers[type])
        s.loggers[type]->flush();
    s.loggers[type] = created;
    s.paths[type] = folder;
    return created;
}

} // namespace

namespace detail {

std::shared_ptr<spdlog::sinks::dist_sink_mt> tapSink() { return state().tap; }

} // namespace detail

std::shared_ptr<spdlog::logger> createDefaultLogger() { return create(LOG_DEFAULT); }
std::shared_ptr<spdlog::logger> createNetworkLogger() { return create(LOG_NETWORK); }
std::shared_ptr<spdlog::logger> createOperationLogger() { return create(LOG_OPERATION); }

std::shared_ptr<spdlog::logger> logger(int type)
{
    if (!validType(type))
        return nullptr;
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.loggers[type];
}

std::shared_ptr<spdlog::sinks::sink> getSink(int type)
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    switch (type) {
    case SINK_DEFAULT_FILE: return s.defaultFile;
    case SINK_CONSOLE: return s.console;
    default: return nullptr;
    }
}

std::string getLoggerPath(int type)
{
    if (!validType(type))
        return {};
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The stored path is where the logger was really created, even if the log folder has changed
    // since or the log was shut down. Before the first creation the path is worked out from the
    // current folder.
    return s.paths[type].empty() ? folderOf(s.folder, type) : s.paths[type];
}

bool isPrintLog() { return g_printLog.load(); }

// Queues the line as Information without asking isPrintLog(); that check is up to the caller.
void printInfoToLog(const std::string &line)
{
    PrintInfo::getInstance()->addPendingMessage(PrintInfo::Information, line);
}

void shutdownLog()
{
    std::array<std::shared_ptr<spdlog::logger>, kTypeCount> loggers;
    State &s = state();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        // Moves the loggers out under the lock and flushes them after it is released, so slow file
        // output does not block callers of logger().
        loggers.swap(s.loggers);
        // Dropped here so that the next creation makes new sinks; the old ones live on until the
        // last logger holding them is gone.
        s.defaultFile.reset();
        s.console.reset();
    }
    for (auto &l : loggers) {
        if (!l)
            continue;
        l->flush();
        // A thread that still holds the logger now writes nothing.
        l->set_level(spdlog::level::off);
    }
}

namespace knobs {

void setLogFolder(const std::string &folder)
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.folder = folder;
}

std::string logFolder()
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.folder;
}

void setPrintLog(bool on) { g_printLog.store(on); }

void setCreateFailure(int logType, CreateFailure failure)
{
    if (!validType(logType))
        return;
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.failures[logType] = failure;
}

} // namespace knobs

} // namespace TarvixLog
