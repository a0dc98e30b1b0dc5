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

// Lives in the channel's thread and delivers there, on a tick of the timer or when woken.
class PrintInfoPump : public QObject
{
    Q_OBJECT
public:
    explicit PrintInfoPump(PrintInfo *owner) : m_owner(owner) {}

    void tick() { m_owner->deliver(true); }
    Q_INVOKABLE void wake() { m_owner->deliver(false); }

private:
    PrintInfo *const m_owner;
};

// The channel's thread, with the timer that drives delivery.  The pump lives in that
// thread, so both signals of the channel are emitted there.  The thread starts only once the
// owner holds the channel: its first tick already reads the queue through the owner.  Calls
// into the thread go by name with plain arguments, so nothing of the caller's passes through
// Qt's queue but the call itself.
class PrintInfoChannel
{
public:
    explicit PrintInfoChannel(PrintInfo *owner)
    {
        thread.setObjectName(QStringLiteral("TarvixLog.PrintInfo"));
        pump = new PrintInfoPump(owner);
        pump->moveToThread(&thread);
        timer = new QTimer;
        timer->setInterval(intervalMs);
        timer->moveToThread(&thread);
        QObject::connect(timer, &QTimer::timeout, pump, &PrintInfoPump::tick);
        QObject::connect(&thread, &QThread::started, timer, qOverload<>(&QTimer::start));
        // Direct, so both go on the channel's thread as it ends, even when no application
        // object is left to run deferred deletions.
        QObject::connect(&thread, &QThread::finished, [this, t = timer, p = pump] {
            delete t;
            delete p;
            ended.store(true, std::memory_order_release);
        });
    }

    void start() { thread.start(); }

    ~PrintInfoChannel()
    {
        thread.quit();
        thread.wait();
        // The thread's end reaches this thread inside Qt; the flag orders everything the
        // thread did before what the owner's destruction does next, as any checker sees it.
        (void)ended.load(std::memory_order_acquire);
    }

    void wake() { QMetaObject::invokeMethod(pump, "wake", Qt::QueuedConnection); }

    // Restarts the timer with the new interval.
    void setInterval(int ms)
    {
        QMetaObject::invokeMethod(timer, "start", Qt::QueuedConnection, Q_ARG(int, ms));
    }

    QThread thread;
    PrintInfoPump *pump = nullptr;
    QTimer *timer = nullptr;
    int intervalMs = 100;
    std::atomic<bool> ended{false};

    // An entry, or the withdrawal of what was said under its key.
    struct Queued {
        PrintInfo::PendingMessage message;
        bool withdrawal = false;
    };

    mutable std::mutex mutex;
    std::deque<Queued> queue;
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
    m_channel->start();
}

PrintInfo::~PrintInfo() = default;

void PrintInfo::addPendingMessage(InfoType type, std::string text)
{
    addPendingMessage(type, std::move(text), std::string());
}

void PrintInfo::addPendingMessage(InfoType type, std::string text, std::string key)
{
    PendingMessage message{QTime::currentTime().toString(QStringLiteral("hh:mm:ss")).toStdString(),
                           type, std::move(text), std::move(key)};
    {
        std::lock_guard<std::mutex> lock(m_channel->mutex);
        m_channel->queue.push_back({std::move(message), false});
    }
    if (m_channel->delivery.load() == Delivery::Single)
        m_channel->wake();
}

void PrintInfo::withdrawMessages(std::string key)
{
    {
        std::lock_guard<std::mutex> lock(m_channel->mutex);
        m_channel->queue.push_back({PendingMessage{std::string(), Information, std::string(), std::move(key)}, true});
    }
    if (m_channel->delivery.load() == Delivery::Single)
        m_channel->wake();
}

void PrintInfo::recordOperation(std::string text)
{
    emit sigRecordOperation(std::move(text));
}

void PrintInfo::setDelivery(Delivery delivery, int intervalMs)
{
    m_channel->delivery.store(delivery);
    m_channel->setInterval(intervalMs > 0 ? intervalMs : 100);
    m_channel->wake();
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

    std::vector<PrintInfoChannel::Queued> taken;
    {
        std::lock_guard<std::mutex> lock(m_channel->mutex);
        taken.assign(std::make_move_iterator(m_channel->queue.begin()),
                     std::make_move_iterator(m_channel->queue.end()));
        m_channel->queue.clear();
    }

    // The entries between two withdrawals leave as one run, each withdrawal in its place.
    std::vector<PendingMessage> run;
    auto deliverRun = [&] {
        if (run.empty())
            return;
        if (mode == Delivery::Batch || (mode == Delivery::Mixed && run.size() > 1))
            emit printInfoBatchSignal(run);
        else
            for (PendingMessage &message : run)
                emit printInfoSignal(message.type, std::move(message.message), std::move(message.key));
        run.clear();
    };
    for (PrintInfoChannel::Queued &queued : taken) {
        if (!queued.withdrawal) {
            run.push_back(std::move(queued.message));
            continue;
        }
        deliverRun();
        emit printInfoWithdrawnSignal(std::move(queued.message.key));
    }
    deliverRun();
}

} // namespace TarvixLog

#include "PrintInfo.moc"
