#include "Dispatcher_p.h"

#include <QSocketNotifier>
#include <QThread>

#include <cerrno>
#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

namespace sim {

Dispatcher::Dispatcher()
    : m_counter(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    if (m_counter < 0)
        qWarning("simulated controller: no event counter (%s); work is posted as Qt events",
                 qPrintable(qt_error_string(errno)));
}

Dispatcher::~Dispatcher()
{
    if (m_counter >= 0)
        ::close(m_counter);
}

void Dispatcher::queue(std::function<void()> work)
{
    bool served;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_work.push_back(std::move(work));
        served = m_served;
    }
    if (served && QThread::currentThread() != thread()) {
        const std::uint64_t one = 1;
        ssize_t n;
        do
            n = ::write(m_counter, &one, sizeof one);
        while (n < 0 && errno == EINTR);
        if (n == sizeof one)
            return;
        // The counter cannot fill up (2^64 - 2 pieces); should the write fail anyway, the
        // piece is posted rather than left waiting.
    }
    QMetaObject::invokeMethod(this, "runNext", Qt::QueuedConnection);
}

void Dispatcher::serveHere()
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (m_counter < 0 || m_watch)
        return;
    m_watch = new QSocketNotifier(m_counter, QSocketNotifier::Read, this);
    connect(m_watch, &QSocketNotifier::activated, this, &Dispatcher::counted);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_served = true;
}

void Dispatcher::counted()
{
    std::uint64_t pieces = 0;
    if (::read(m_counter, &pieces, sizeof pieces) != sizeof pieces)
        return;   // nothing counted since the last read (EAGAIN), or interrupted: still readable
    // One call each, posted by this thread to itself, so that each piece stays one event.
    for (std::uint64_t i = 0; i < pieces; ++i)
        QMetaObject::invokeMethod(this, "runNext", Qt::QueuedConnection);
}

void Dispatcher::runNext()
{
    std::function<void()> work;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_work.empty())
            return;
        work = std::move(m_work.front());
        m_work.pop_front();
    }
    work();
}

} // namespace sim
