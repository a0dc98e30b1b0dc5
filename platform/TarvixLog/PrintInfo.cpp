#include <TarvixLog/PrintInfo.h>

#include "Loggers_p.h"

#include <QtCore/QMetaObject>
#include <QtCore/QThread>
#include <QtCore/QTime>
#include <QtCore/QTimer>

#include <atomic>
#include <deque>
#include <mutex>

namespace TarvixLog {

// The channel's thread, with the timer that drives delivery.  The pump lives in that
// thread, so both signals of the channel are emitted there.
class PrintInfoChannel
{
public:
    explicit PrintInfoChannel(PrintInfo *owner)
    {
        thread.setObjectName(QStringLiteral("TarvixLog.PrintInfo"));
        pump = new QObject;
        pump->moveToThread(&thread);
        timer = new QTimer;
        timer->setInterval(intervalMs);
        timer->moveToThread(&thread);
        QObject::connect(timer, &QTimer::timeout, pump, [owner] { owner->deliver(true); });
        QObject::connect(&thread, &QThread::started, timer, qOverload<>(&QTimer::start));
        // Direct, so both go on the channel's thread as it ends, even when no application
        // object is left to run deferred deletions.
        QObject::connect(&thread, &QThread::finished, [t = timer, p = pump] {
            delete t;
            delete p;
        });
        thread.start();
    }

    ~PrintInfoChannel()
    {
        thread.quit();
        thread.wait();
    }

    void wake(PrintInfo *owner)
    {
        QMetaObject::invokeMethod(pump, [owner] { owner->deliver(false); }, Qt::QueuedConnection);
    }

    void setInterval(int ms)
    {
        QMetaObject::invokeMethod(timer, [t = timer, ms] { t->setInterval(ms); },
                                  Qt::QueuedConnection);
    }

    QThread thread;
    QObject *pump = nullptr;
    QTimer *timer = nullptr;
    int intervalMs = 100;

    mutable std::mutex mutex;
    std::deque<PrintInfo::PendingMessage> queue;
    std::atomic<PrintInfo::Delivery> delivery{PrintInfo::Delivery::Mixed};
};

PrintInfo *PrintInfo::getInstance()
{
    static PrintInfo instance;
    return &instance;
}

PrintInfo::PrintInfo()
{
    detail::registerLibraryMetaTypes();
    m_channel = std::make_unique<PrintInfoChannel>(this);
}

PrintInfo::~PrintInfo() = default;

void PrintInfo::addPendingMessage(InfoType type, std::string text)
{
    PendingMessage message{QTime::currentTime().toString(QStringLiteral("hh:mm:ss")).toStdString(),
                           type, std::move(text)};
    {
        std::lock_guard<std::mutex> lock(m_channel->mutex);
        m_channel->queue.push_back(std::move(message));
    }
    if (m_channel->delivery.load() == Delivery::Single)
        m_channel->wake(this);
}

void PrintInfo::recordOperation(std::string text)
{
    emit sigRecordOperation(std::move(text));
}

void PrintInfo::setDelivery(Delivery delivery, int intervalMs)
{
    m_channel->delivery.store(delivery);
    m_channel->setInterval(intervalMs > 0 ? intervalMs : 100);
    m_channel->wake(this);
}

PrintInfo::Delivery PrintInfo::delivery() const
{
    return m_channel->delivery.load();
}

int PrintInfo::pendingCount() const
{
    std::lock_guard<std::mutex> lock(m_channel->mutex);
    return int(m_channel->queue.size());
}

// Runs on the channel's thread only, so entries leave in the order they were queued.
void PrintInfo::deliver(bool timerTick)
{
    const Delivery mode = m_channel->delivery.load();
    if (mode != Delivery::Single && !timerTick)
        return;

    std::vector<PendingMessage> taken;
    {
        std::lock_guard<std::mutex> lock(m_channel->mutex);
        taken.assign(std::make_move_iterator(m_channel->queue.begin()),
                     std::make_move_iterator(m_channel->queue.end()));
        m_channel->queue.clear();
    }
    if (taken.empty())
        return;

    if (mode == Delivery::Batch || (mode == Delivery::Mixed && taken.size() > 1)) {
        emit printInfoBatchSignal(taken);
        return;
    }
    for (PendingMessage &message : taken)
        emit printInfoSignal(message.type, std::move(message.message));
}

} // namespace TarvixLog
