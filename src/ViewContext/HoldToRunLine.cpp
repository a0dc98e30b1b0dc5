#include "HoldToRunLine.h"

#include <LogHelper.h>
#include <PendaraTr.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

} // namespace

struct HoldToRunLine::Shared {
    struct Task {
        bool isStop = false;
        int token = 0;                     // 0: a stop of no press
        QString key;
        QString what;
        Call call;
        std::function<void(bool)> answered;
        QPointer<QObject> owner;
    };
    struct Held {
        QString key;
        QString what;
        Call stop;
    };
    struct Pending {
        QString what;
        Call stop;
        bool refused = false;              // false: it only waited for the link
        Clock::time_point refusedSince;
        bool escalated = false;
    };

    mutable std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable drained;
    std::deque<Task> queue;
    std::map<int, Held> held;              // token -> held press
    std::map<QString, Pending> pending;    // key -> stop the controller has still to take
    std::set<int> cancelled;               // released presses refused on the worker: nothing to stop
    int queuedStops = 0;
    bool busy = false;
    bool linkUp = true;
    bool quit = false;
    int nextToken = 1;
    Clock::time_point nextRetry;
    std::deque<std::function<void()>> outbox;   // for the GUI thread
    std::thread worker;

    // A press refused on the worker sent nothing: still held, its release finds nothing to
    // stop; released already, its queued stop is dropped when its turn comes.
    void refuse(int token)
    {
        if (!held.erase(token))
            cancelled.insert(token);
    }
};

HoldToRunLine *HoldToRunLine::instance()
{
    static QPointer<HoldToRunLine> line;
    if (!line) {
        line = new HoldToRunLine;
        // Goes with the application, after the pages whose presses it carried.
        if (QCoreApplication *app = QCoreApplication::instance()) {
            line->moveToThread(app->thread());
            line->setParent(app);
        }
    }
    return line;
}

HoldToRunLine::HoldToRunLine()
    : m_shared(std::make_shared<Shared>())
{
    m_shared->worker = std::thread([this] { work(); });
}

HoldToRunLine::~HoldToRunLine()
{
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->quit = true;
    }
    m_shared->wake.notify_all();
    // The stops still queued leave before the line goes.
    if (m_shared->worker.joinable())
        m_shared->worker.join();
}

void HoldToRunLine::post(std::function<void()> onGui)
{
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->outbox.push_back(std::move(onGui));
    }
    // Qt's queue carries only the call that takes the next piece from the outbox, by name:
    // a functor's slot object would be let go of on whichever thread drops it last.
    QMetaObject::invokeMethod(this, "takeFromOutbox", Qt::QueuedConnection);
}

void HoldToRunLine::takeFromOutbox()
{
    std::function<void()> next;
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        if (m_shared->outbox.empty())
            return;
        next = std::move(m_shared->outbox.front());
        m_shared->outbox.pop_front();
    }
    next();
}

int HoldToRunLine::press(Press p)
{
    Shared &s = *m_shared;
    std::unique_lock<std::mutex> lock(s.mutex);
    for (const auto &h : s.held) {
        if (h.second.key == p.key) {
            lock.unlock();
            // Its stop would end the other press's motion: refused, and said why.
            popWarningMessage(ToPrintInfo | ToTip, pendaraTr("{}未执行: 另一个按键正在驱动同一个轴或运动，请先松开它"),
                              p.what);
            return 0;
        }
    }
    const int token = s.nextToken++;
    s.held[token] = Shared::Held{p.key, p.what, p.stop};
    Shared::Task task;
    task.token = token;
    task.key = p.key;
    task.what = p.what;
    task.call = std::move(p.start);
    task.answered = std::move(p.answered);
    task.owner = p.owner;
    s.queue.push_back(std::move(task));
    lock.unlock();
    s.wake.notify_all();
    return token;
}

void HoldToRunLine::release(int token)
{
    Shared &s = *m_shared;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        const auto held = s.held.find(token);
        if (held == s.held.end())
            return;
        Shared::Task task;
        task.isStop = true;
        task.token = token;
        task.key = held->second.key;
        task.what = held->second.what;
        task.call = std::move(held->second.stop);
        s.held.erase(held);
        s.queue.push_back(std::move(task));
        ++s.queuedStops;
    }
    s.wake.notify_all();
}

void HoldToRunLine::stopNow(const QString &key, const QString &what, Call stop)
{
    Shared &s = *m_shared;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        Shared::Task task;
        task.isStop = true;
        task.key = key;
        task.what = what;
        task.call = std::move(stop);
        s.queue.push_back(std::move(task));
        ++s.queuedStops;
    }
    s.wake.notify_all();
}

bool HoldToRunLine::isHeld(int token) const
{
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    return m_shared->held.count(token) != 0;
}

int HoldToRunLine::heldCount() const
{
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    return int(m_shared->held.size());
}

int HoldToRunLine::setLinkUp(bool up)
{
    Shared &s = *m_shared;
    std::vector<int> ended;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.linkUp == up)
            return 0;
        s.linkUp = up;
        s.nextRetry = Clock::now();
        if (!up)
            for (const auto &h : s.held)
                ended.push_back(h.first);
    }
    // The controller's watchdog stops the motion; the presses end here too, and their stops
    // wait for the link.
    for (int token : ended)
        release(token);
    if (!ended.empty())
        popWarningMessage(ToPrintInfo | ToLog | ToTip, pendaraTr("与控制器的连接已断开，按下的按键已结束，请重新按下"));
    s.wake.notify_all();
    return int(ended.size());
}

int HoldToRunLine::pendingStops() const
{
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    return m_shared->queuedStops + int(m_shared->pending.size());
}

bool HoldToRunLine::idle() const
{
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    return m_shared->queue.empty() && !m_shared->busy && m_shared->pending.empty();
}

bool HoldToRunLine::drain(int ms)
{
    std::unique_lock<std::mutex> lock(m_shared->mutex);
    return m_shared->drained.wait_for(lock, std::chrono::milliseconds(ms),
                                      [this] { return m_shared->queue.empty() && !m_shared->busy; });
}

// --- the worker ---------------------------------------------------------------------------

void HoldToRunLine::work()
{
    // Named for the logs and for the checks that no press runs on the panel's thread.
    QThread::currentThread()->setObjectName(QStringLiteral("hold-to-run"));
    Shared &s = *m_shared;
    std::unique_lock<std::mutex> lock(s.mutex);
    for (;;) {
        const bool retrying = s.linkUp && !s.pending.empty() && !s.quit;
        if (s.queue.empty()) {
            s.drained.notify_all();
            if (s.quit)
                return;
            if (retrying)
                s.wake.wait_until(lock, s.nextRetry);
            else
                s.wake.wait(lock);
        }
        if (!s.queue.empty()) {
            Shared::Task task = std::move(s.queue.front());
            s.queue.pop_front();
            s.busy = true;
            if (task.isStop) {
                --s.queuedStops;
                if (task.token && s.cancelled.erase(task.token)) {
                    s.busy = false;
                    continue;   // its press was refused: nothing went out to stop
                }
                if (!s.linkUp) {
                    s.pending[task.key] = Shared::Pending{task.what, task.call, false, {}, false};
                    s.busy = false;
                    continue;
                }
                // In the pending list while under way, so that it counts as not yet taken.
                s.pending[task.key] = Shared::Pending{task.what, task.call, false, {}, false};
                lock.unlock();
                const bool taken = task.call();
                lock.lock();
                if (taken) {
                    s.pending.erase(task.key);
                } else {
                    Shared::Pending &p = s.pending[task.key];
                    p.refused = true;
                    p.refusedSince = Clock::now();
                    s.nextRetry = p.refusedSince + std::chrono::milliseconds(kRetryMs);
                    const QString what = task.what;
                    lock.unlock();
                    // The motion may go on: the operator must know, and the stop goes out again.
                    post([what] {
                        popErrorMessage(ToPrintInfo | ToLog | ToTip,
                                        pendaraTr("{}停止未被控制器接受，机器人可能仍在运动，正在重新发送停止"), what);
                    });
                    lock.lock();
                }
                s.busy = false;
                continue;
            }
            // A press.  None starts once the line is going: only stops leave then.
            if (s.quit) {
                s.refuse(task.token);
                s.busy = false;
                continue;
            }
            // A stop of its key still to be taken goes first.
            const auto earlier = s.pending.find(task.key);
            if (earlier != s.pending.end()) {
                bool taken = false;
                if (s.linkUp) {
                    Call stop = earlier->second.stop;
                    lock.unlock();
                    taken = stop();
                    lock.lock();
                }
                if (taken) {
                    s.pending.erase(task.key);
                } else {
                    s.refuse(task.token);
                    s.busy = false;
                    const QString what = task.what;
                    const QString reason = s.linkUp ? pendaraTr("控制器仍未接受上一次的停止")
                                                    : pendaraTr("与控制器的连接已断开");
                    auto answered = std::move(task.answered);
                    QPointer<QObject> owner = task.owner;
                    lock.unlock();
                    post([what, reason, answered, owner] {
                        popWarningMessage(ToPrintInfo | ToTip, pendaraTr("{}未执行: {}"), what, reason);
                        if (answered && owner)
                            answered(false);
                    });
                    lock.lock();
                    continue;
                }
            }
            lock.unlock();
            const bool ok = task.call ? task.call() : false;
            {
                auto answered = std::move(task.answered);
                QPointer<QObject> owner = task.owner;
                if (answered)
                    post([answered, owner, ok] {
                        if (owner)
                            answered(ok);
                    });
            }
            lock.lock();
            s.busy = false;
            continue;
        }
        if (!retrying || Clock::now() < s.nextRetry)
            continue;
        // Every stop that waits is sent again.
        std::vector<QString> keys;
        for (const auto &p : s.pending)
            keys.push_back(p.first);
        for (const QString &key : keys) {
            const auto it = s.pending.find(key);
            if (it == s.pending.end() || !s.linkUp)
                continue;
            Call stop = it->second.stop;
            s.busy = true;
            lock.unlock();
            const bool taken = stop();
            lock.lock();
            s.busy = false;
            const auto now = s.pending.find(key);
            if (now == s.pending.end())
                continue;
            Shared::Pending &p = now->second;
            const QString what = p.what;
            if (taken) {
                const bool wasRefused = p.refused;
                s.pending.erase(now);
                if (wasRefused) {
                    lock.unlock();
                    post([what] { popInfoMessage(ToPrintInfo | ToLog, pendaraTr("{}已停止"), what); });
                    lock.lock();
                }
                continue;
            }
            const auto at = Clock::now();
            if (!p.refused) {
                p.refused = true;
                p.refusedSince = at;
                lock.unlock();
                post([what] {
                    popErrorMessage(ToPrintInfo | ToLog | ToTip,
                                    pendaraTr("{}停止未被控制器接受，机器人可能仍在运动，正在重新发送停止"), what);
                });
                lock.lock();
            } else if (!p.escalated && at - p.refusedSince >= std::chrono::milliseconds(kEscalateMs)) {
                p.escalated = true;
                lock.unlock();
                post([this, what] { emit stopsRefusedTooLong(what); });
                lock.lock();
            }
        }
        s.nextRetry = Clock::now() + std::chrono::milliseconds(kRetryMs);
    }
}
