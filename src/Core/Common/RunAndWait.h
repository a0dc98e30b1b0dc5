#pragma once

// Runs blocking work on Qt's global thread pool while the calling thread waits in a local
// event loop, so timers, signals and QML go on meanwhile.

#include "LogHelper.h"

#include <QtCore/QEventLoop>
#include <QtCore/QMetaObject>
#include <QtCore/QThreadPool>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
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

// What the waiting thread and the pool thread share: the result and the end of the task.
template <typename R>
struct TaskOutcome {
    std::mutex mutex;
    std::condition_variable ended;
    bool finished = false;
    std::optional<R> value;
};

template <>
struct TaskOutcome<void> {
    std::mutex mutex;
    std::condition_variable ended;
    bool finished = false;
};

// Tasks waiting for a pool thread.  The pool is started once per task with a call that holds
// nothing of the task's; that call takes the oldest task from here under this lock.  The pool
// hands its work over inside Qt, where a race checker cannot see it: the lock orders the
// caller's set-up before the work as any checker sees it.
struct PendingTasks {
    std::mutex mutex;
    std::deque<std::function<void()>> tasks;
};

inline PendingTasks &pendingTasks()
{
    static PendingTasks pending;
    return pending;
}

inline void startOnPool(std::function<void()> task)
{
    PendingTasks &pending = pendingTasks();
    {
        std::lock_guard<std::mutex> lock(pending.mutex);
        pending.tasks.push_back(std::move(task));
    }
    QThreadPool::globalInstance()->start([] {
        PendingTasks &queue = pendingTasks();
        std::function<void()> next;
        {
            std::lock_guard<std::mutex> lock(queue.mutex);
            next = std::move(queue.tasks.front());
            queue.tasks.pop_front();
        }
        next();
    });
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

    auto outcome = std::make_shared<pendara::detail::TaskOutcome<R>>();
    QEventLoop loop;
    // The callable is shared, so that a move-only one fits in the queue.
    pendara::detail::startOnPool([outcome, work = std::make_shared<F>(std::move(callable)),
                                  loopPointer = &loop]() mutable {
        std::unique_lock<std::mutex> lock(outcome->mutex);
        try {
            if constexpr (std::is_void_v<R>)
                (*work)();
            else
                outcome->value.emplace((*work)());
        } catch (const std::exception &e) {
            writeLog<spdlog::level::err>("runAndWait, the task threw: {}", e.what());
        } catch (...) {
            writeLog<spdlog::level::err>("runAndWait, the task threw an unknown exception");
        }
        // What the callable captured is released before the caller goes on.
        work.reset();
        // Queued by name, so that the call is made inside Qt; the caller's loop outlives it,
        // since the caller waits for the end below before it leaves.
        QMetaObject::invokeMethod(loopPointer, "quit", Qt::QueuedConnection);
        outcome->finished = true;
        lock.unlock();
        outcome->ended.notify_all();
    });
    loop.exec(QEventLoop::AllEvents);

    // The loop also ends when the application exits all its loops: the task still runs then.
    std::unique_lock<std::mutex> lock(outcome->mutex);
    outcome->ended.wait(lock, [&] { return outcome->finished; });
    lock.unlock();

    if (--pendara::detail::waitDepth() == 0)
        showWaitingMessage("");

    if constexpr (!std::is_void_v<R>)
        return outcome->value ? std::move(*outcome->value) : R{};
}
