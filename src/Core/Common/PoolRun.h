#pragma once

// Work run once on Qt's global thread pool, whose start and end the two threads see in an
// order the thread sanitizer follows too.  Qt's pool hands the work to a thread it already
// runs, and its future tells the waiter that the work has ended, under Qt's own locks; Qt is
// not built with the sanitizer, which therefore takes what the caller made before the start
// and the work reads (a flag shared with it), or what the work did and the waiter does next,
// for a race.  The caller marks the start and the work takes that mark up first; the work
// marks its end, and the waiter takes that mark up (seen()) once Qt says the work is done.
// Outside a sanitized build the marks are nothing.

#include <QtCore/QFuture>
#include <QtCore/QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>
#include <type_traits>
#include <utility>

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void *addr);
extern "C" void __tsan_release(void *addr);
#endif

namespace pendara {

template <typename R>
class PoolRun
{
public:
    // No work: finished at once.
    PoolRun() = default;

    template <typename F>
    explicit PoolRun(F work)
        : m_mark(std::make_shared<char>(0))
    {
        release(m_mark.get());
        m_future = QtConcurrent::run(QThreadPool::globalInstance(),
                                     [mark = m_mark, work = std::move(work)]() mutable -> R {
                                         acquire(mark.get());
                                         if constexpr (std::is_void_v<R>) {
                                             work();
                                             release(mark.get());
                                         } else {
                                             R result = work();
                                             release(mark.get());
                                             return result;
                                         }
                                     });
    }

    QFuture<R> future() const { return m_future; }
    bool isFinished() const { return m_future.isFinished() && seen(); }
    void waitForFinished()
    {
        m_future.waitForFinished();
        seen();
    }
    // Waits for the end when it has not come yet.
    R result()
    {
        waitForFinished();
        if constexpr (!std::is_void_v<R>)
            return m_future.result();
    }

private:
    static void release(char *mark)
    {
#if defined(__SANITIZE_THREAD__)
        __tsan_release(mark);
#else
        (void)mark;
#endif
    }
    static void acquire(char *mark)
    {
#if defined(__SANITIZE_THREAD__)
        __tsan_acquire(mark);
#else
        (void)mark;
#endif
    }
    bool seen() const
    {
        if (m_mark)
            acquire(m_mark.get());
        return true;
    }

    std::shared_ptr<char> m_mark;
    QFuture<R> m_future;
};

template <typename F>
PoolRun<std::invoke_result_t<F &>> runOnPool(F work)
{
    return PoolRun<std::invoke_result_t<F &>>(std::move(work));
}

} // namespace pendara
