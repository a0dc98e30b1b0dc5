#pragma once

// Runs blocking work on Qt's global thread pool while the calling thread waits in a local
// event loop, so timers, signals and QML go on meanwhile.

#include "LogHelper.h"

#include <QtCore/QEventLoop>
#include <QtCore/QMetaObject>
#include <QtCore/QRunnable>
#include <QtCore/QThreadPool>

#include <atomic>
#include <condition_variable>
#include <exception>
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

// The task on the pool.  Everything the two threads share passes under the outcome's lock:
// the pool's own hand-off happens inside Qt, where a race checker cannot see it, and the
// lock orders the caller's set-up before the work and the work before the caller's reads.
template <typename F, typename R>
class WaitedTask : public QRunnable
{
public:
    WaitedTask(F &&callable, std::shared_ptr<TaskOutcome<R>> outcome, QEventLoop *loop)
        : m_outcome(std::move(outcome)), m_loop(loop)
    {
        std::lock_guard<std::mutex> lock(m_outcome->mutex);
        m_callable.emplace(std::move(callable));
    }

    void run() override
    {
        std::unique_lock<std::mutex> lock(m_outcome->mutex);
        try {
            if constexpr (std::is_void_v<R>)
                (*m_callable)();
            else
                m_outcome->value.emplace((*m_callable)());
        } catch (const std::exception &e) {
            writeLog<spdlog::level::err>("runAndWait, the task threw: {}", e.what());
        } catch (...) {
            writeLog<spdlog::level::err>("runAndWait, the task threw an unknown exception");
        }
        // What the callable captured is released before the caller goes on.
        m_callable.reset();
        // Queued by name, so the call is made inside Qt; the caller's loop outlives it, since
        // the caller waits for the end below before it leaves.
        QMetaObject::invokeMethod(m_loop, "quit", Qt::QueuedConnection);
        m_outcome->finished = true;
        lock.unlock();
        m_outcome->ended.notify_all();
    }

private:
    std::optional<F> m_callable;
    std::shared_ptr<TaskOutcome<R>> m_outcome;
    QEventLoop *m_loop;
};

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
    QThreadPool::globalInstance()->start(
        new pendara::detail::WaitedTask<F, R>(std::move(callable), outcome, &loop));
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
