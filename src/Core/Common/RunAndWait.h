#pragma once

// Runs blocking work on Qt's global thread pool while the calling thread waits in a local
// event loop, so timers, signals and QML go on meanwhile.

#include "LogHelper.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QEventLoop>
#include <QtCore/QFutureWatcher>
#include <QtCore/QThreadPool>

#include <atomic>
#include <exception>
#include <type_traits>
#include <utility>

namespace pendara {
namespace detail {

// Waits in progress on any thread. A wait nested in another (a timer or signal during the
// outer wait) must not end the waiting indicator, and with it the input blocker, while the
// outer wait still runs.
inline std::atomic<int> &waitDepth()
{
    static std::atomic<int> depth{0};
    return depth;
}

} // namespace detail
} // namespace pendara

// Shows the waiting text, runs the callable once on the global pool, waits for it with all
// events handled, clears the waiting text and returns the callable's result.  A callable that
// throws is logged at error level and gives the result type's default value.  Nested calls
// (from a timer or a signal during the wait) return innermost first; the waiting text is
// cleared only when the outermost wait ends.
template <typename F>
auto runAndWait(F callable, const pendara::detail::FormatText &waitingText = "Waiting")
    -> std::invoke_result_t<F &>
{
    using R = std::invoke_result_t<F &>;

    ++pendara::detail::waitDepth();
    showWaitingMessage(waitingText.view());

    auto task = [fn = std::move(callable)]() mutable -> R {
        try {
            return fn();
        } catch (const std::exception &e) {
            writeLog<spdlog::level::err>("runAndWait, the task threw: {}", e.what());
        } catch (...) {
            writeLog<spdlog::level::err>("runAndWait, the task threw an unknown exception");
        }
        if constexpr (!std::is_void_v<R>)
            return R{};
    };
    QFuture<R> future = QtConcurrent::run(QThreadPool::globalInstance(), std::move(task));

    QFutureWatcher<R> watcher;
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    // After the connection, so that a task that has already ended still ends the loop.
    watcher.setFuture(future);
    loop.exec(QEventLoop::AllEvents);

    if (--pendara::detail::waitDepth() == 0)
        showWaitingMessage("");

    if constexpr (!std::is_void_v<R>)
        return future.result();
}
