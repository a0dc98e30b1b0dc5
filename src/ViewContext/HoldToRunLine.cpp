#include "HoldToRunLine.h"

#include <LogHelper.h>
#include <PendaraTr.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

// What the operator is told about the presses of one key (a refusal, an unconfirmed start)
// stands until a start of that key is taken; a stop's refusal until the stop is.
MessageKey pressSaid(const QString &key) { return MessageKey("press") / key.toStdString(); }
MessageKey stopSaid(const QString &key) { return MessageKey("stop") / key.toStdString(); }

using Clock = std::chrono::steady_clock;

// The end's deadline in steady-clock ticks; 0 while the program is not ending.
std::atomic<Clock::rep> g_endBy{0};

bool endBegun()
{
    return g_endBy.load() != 0;
}

} // namespace

struct HoldToRunLine::Shared {
    struct Task {
        bool isStop = false;
        int token = 0;                     // 0: a stop of no press
        QString key;
        QString what;
        Ask ask;                           // a press: its questions, before its call
        Call call;
        std::function<void(bool)> answered;
        std::function<void()> notSent;
        QPointer<QObject> owner;
        Clock::time_point due;             // a stop: when it was due
    };
    struct Held {
        QString key;
        QString what;
        Call stop;
        bool started = false;              // its motion command has gone out
    };
    struct Pending {
        QString what;
        Call stop;
        bool refused = false;              // false: under way, or waiting for the link
    };
    // The stops of a key that were due and are not taken yet: the escalation's clock.
    struct Owed {
        QString what;
        std::deque<Clock::time_point> dues;
        bool escalated = false;
    };

    mutable std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable drained;
    std::deque<Task> queue;
    std::map<int, Held> held;              // token -> held press
    std::map<QString, Pending> pending;    // key -> stop the controller has still to take
    std::map<QString, Owed> owed;          // key -> stops due and not taken
    std::set<int> cancelled;               // released presses refused on the worker: nothing to stop
    int queuedStops = 0;
    bool busy = false;
    bool linkUp = true;
    bool quit = false;
    bool workerDone = false;
    // Set when the line went without waiting for the worker: a call that returns after that
    // is the last thing it runs; the calls queued meanwhile would reach objects gone by then.
    bool abandoned = false;
    int nextToken = 1;
    Clock::time_point nextRetry;
    // The link's last return: the escalation's clock of every stop due before it starts
    // there.  The stops keep their own due times, by which a stop taken settles them.
    Clock::time_point linkBackAt;
    std::deque<std::function<void()>> outbox;   // for the GUI thread
    QObject *receiver = nullptr;                // the line, while it lives
    std::thread worker;

    void postLocked(std::function<void()> onGui)
    {
        if (!receiver)
            return;
        outbox.push_back(std::move(onGui));
        // Qt's queue carries only the call that takes the next piece from the outbox, by
        // name: a functor's slot object would be let go of on whichever thread drops it last.
        QMetaObject::invokeMethod(receiver, "takeFromOutbox", Qt::QueuedConnection);
    }

    // A press refused on the worker sent nothing: still held, its release finds nothing to
    // stop; released already, its queued stop is dropped when its turn comes.
    void refuse(int token)
    {
        if (!held.erase(token))
            cancelled.insert(token);
    }

    void owe(const QString &key, const QString &what, Clock::time_point due)
    {
        Owed &o = owed[key];
        o.what = what;
        o.dues.push_back(due);
    }
    // A stop of `key` due at `due` was taken: it and every earlier one of the key are settled.
    // True when the key owed nothing more and had escalated.
    bool settle(const QString &key, Clock::time_point due)
    {
        const auto it = owed.find(key);
        if (it == owed.end())
            return false;
        auto &dues = it->second.dues;
        dues.erase(std::remove_if(dues.begin(), dues.end(), [due](Clock::time_point d) { return d <= due; }),
                   dues.end());
        if (!dues.empty())
            return false;
        const bool escalated = it->second.escalated;
        owed.erase(it);
        return escalated;
    }
    // A stop dropped unsent (its press was refused): it is owed no more.
    void forget(const QString &key, Clock::time_point due)
    {
        const auto it = owed.find(key);
        if (it == owed.end())
            return;
        auto &dues = it->second.dues;
        const auto d = std::find(dues.begin(), dues.end(), due);
        if (d != dues.end())
            dues.erase(d);
        if (dues.empty())
            owed.erase(it);
    }

    // A stop is due at once: it goes out before every queued start, of any key, behind the
    // stops queued before it.
    void queueStop(Task task)
    {
        owe(task.key, task.what, task.due);
        const auto firstStart = std::find_if(queue.begin(), queue.end(), [](const Task &t) { return !t.isStop; });
        queue.insert(firstStart, std::move(task));
        ++queuedStops;
    }

    static void work(const std::shared_ptr<Shared> &shared);
    void runPress(std::unique_lock<std::mutex> &lock, Task task);
    void sendStop(std::unique_lock<std::mutex> &lock, const QString &key);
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
    m_shared->receiver = this;
    std::shared_ptr<Shared> shared = m_shared;
    m_shared->worker = std::thread([shared] { Shared::work(shared); });
}

HoldToRunLine::~HoldToRunLine()
{
    Shared &s = *m_shared;
    bool done = false;
    {
        std::unique_lock<std::mutex> lock(s.mutex);
        s.quit = true;
        s.receiver = nullptr;
        s.wake.notify_all();
        // The stops still queued leave before the line goes; a call the controller never
        // answers does not keep the program from ending (the worker keeps the shared state).
        done = s.drained.wait_for(lock, std::chrono::milliseconds(endMsLeft(kStopsAtExitMs)),
                                  [&s] { return s.workerDone; });
        // The controller's objects go after the line: the hanging call is the last one.
        if (!done)
            s.abandoned = true;
    }
    if (done)
        s.worker.join();
    else
        s.worker.detach();
}

void HoldToRunLine::beginEnd(int ms)
{
    Clock::rep expected = 0;
    g_endBy.compare_exchange_strong(expected, (Clock::now() + std::chrono::milliseconds(ms)).time_since_epoch().count());
}

void HoldToRunLine::endOver()
{
    g_endBy.store(0);
}

int HoldToRunLine::endMsLeft(int ms)
{
    const Clock::rep endBy = g_endBy.load();
    if (!endBy)
        return ms;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          Clock::time_point(Clock::duration(endBy)) - Clock::now()).count();
    return int(std::max<long long>(0, std::min<long long>(ms, left)));
}

void HoldToRunLine::post(std::function<void()> onGui)
{
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    m_shared->postLocked(std::move(onGui));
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

void HoldToRunLine::sayStartNotConfirmed(const QString &key, const QString &what)
{
    popWarningMessage(pressSaid(key), ToPrintInfo | ToLog | ToTip, pendaraTr("控制器未确认{}的启动；松开按键时仍会发送停止"),
                      what);
}

void HoldToRunLine::sayStartRefused(const QString &key, const QString &text)
{
    popWarningMessage(pressSaid(key), ToPrintInfo | ToTip, "{}", text);
}

int HoldToRunLine::press(Press p)
{
    Shared &s = *m_shared;
    std::unique_lock<std::mutex> lock(s.mutex);
    for (const auto &h : s.held) {
        if (h.second.key == p.key) {
            lock.unlock();
            // Its stop would end the other press's motion: refused, and said why.
            popWarningMessage(pressSaid(p.key), ToPrintInfo | ToTip,
                              pendaraTr("{}未执行: 另一个按键正在驱动同一个轴或运动，请先松开它"), p.what);
            return 0;
        }
    }
    const int token = s.nextToken++;
    s.held[token] = Shared::Held{p.key, p.what, p.stop, false};
    // Behind a call under way, other calls, or a stop of its own key still to be taken.
    const bool waits = s.busy || !s.queue.empty() || s.pending.count(p.key) != 0;
    Shared::Task task;
    task.token = token;
    task.key = p.key;
    task.what = p.what;
    task.ask = std::move(p.ask);
    task.call = std::move(p.start);
    task.answered = std::move(p.answered);
    task.notSent = std::move(p.notSent);
    task.owner = p.owner;
    s.queue.push_back(std::move(task));
    lock.unlock();
    s.wake.notify_all();
    if (waits)
        popInfoMessage(ToPrintInfo | ToTip, pendaraTr("{}等待发送: 控制器仍在处理上一条命令；此前松开按键则不发送"), p.what);
    return token;
}

void HoldToRunLine::release(int token)
{
    Shared &s = *m_shared;
    QString droppedWhat;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        const auto held = s.held.find(token);
        if (held == s.held.end())
            return;
        if (!held->second.started) {
            // Let go before its start went out: nothing was sent, nothing is.
            droppedWhat = held->second.what;
            s.queue.erase(std::remove_if(s.queue.begin(), s.queue.end(),
                                         [token](const Shared::Task &t) { return !t.isStop && t.token == token; }),
                          s.queue.end());
            s.held.erase(held);
        } else {
            Shared::Task task;
            task.isStop = true;
            task.token = token;
            task.key = held->second.key;
            task.what = held->second.what;
            task.call = std::move(held->second.stop);
            task.due = Clock::now();
            s.held.erase(held);
            s.queueStop(std::move(task));
        }
    }
    if (!droppedWhat.isEmpty()) {
        s.drained.notify_all();
        popInfoMessage(ToPrintInfo, pendaraTr("{}已松开，未发送"), droppedWhat);
        return;
    }
    s.wake.notify_all();
    scheduleCheck(kEscalateMs);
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
        task.due = Clock::now();
        s.queueStop(std::move(task));
    }
    s.wake.notify_all();
    scheduleCheck(kEscalateMs);
}

bool HoldToRunLine::isHeld(int token) const
{
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    return m_shared->held.count(token) != 0;
}

bool HoldToRunLine::isWaiting(int token) const
{
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    const auto it = m_shared->held.find(token);
    return it != m_shared->held.end() && !it->second.started;
}

int HoldToRunLine::heldCount() const
{
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    return int(m_shared->held.size());
}

int HoldToRunLine::releaseAll()
{
    std::vector<int> tokens;
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        for (const auto &h : m_shared->held)
            tokens.push_back(h.first);
    }
    for (int token : tokens)
        release(token);
    return int(tokens.size());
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
        if (up) {
            // The stops that waited for the link are due from now.
            s.linkBackAt = Clock::now();
        } else {
            for (const auto &h : s.held)
                ended.push_back(h.first);
        }
    }
    // The controller's watchdog stops the motion; the presses end here too, and their stops
    // wait for the link.
    for (int token : ended)
        release(token);
    if (!ended.empty())
        popWarningMessage(ToPrintInfo | ToLog | ToTip, pendaraTr("与控制器的连接已断开，按下的按键已结束，请重新按下"));
    s.wake.notify_all();
    if (up)
        scheduleCheck(kEscalateMs);
    emit linkChanged(up, int(ended.size()));
    return int(ended.size());
}

bool HoldToRunLine::linkUp() const
{
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    return m_shared->linkUp;
}

int HoldToRunLine::pendingStops() const
{
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    return m_shared->queuedStops + int(m_shared->pending.size());
}

QStringList HoldToRunLine::overdueStops() const
{
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    QStringList out;
    for (const auto &o : m_shared->owed)
        if (o.second.escalated)
            out << o.second.what;
    return out;
}

QStringList HoldToRunLine::untakenStops() const
{
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    QStringList out;
    for (const auto &o : m_shared->owed)
        out << o.second.what;
    return out;
}

bool HoldToRunLine::idle() const
{
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    return m_shared->queue.empty() && !m_shared->busy && m_shared->pending.empty();
}

bool HoldToRunLine::drain(int ms, bool stopsTaken)
{
    Shared &s = *m_shared;
    std::unique_lock<std::mutex> lock(s.mutex);
    return s.drained.wait_for(lock, std::chrono::milliseconds(endMsLeft(ms)), [&s, stopsTaken] {
        return s.queue.empty() && !s.busy && (!stopsTaken || s.pending.empty());
    });
}

// --- the escalation's clock, on the GUI thread ------------------------------------------

void HoldToRunLine::scheduleCheck(int ms)
{
    QTimer::singleShot(std::max(1, ms), Qt::PreciseTimer, this, &HoldToRunLine::checkOverdue);
}

void HoldToRunLine::checkOverdue()
{
    Shared &s = *m_shared;
    std::vector<std::pair<QString, bool>> raise;
    int nextMs = -1;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        // Without a link no stop can go out and the controller's watchdog stops the motion;
        // the clock starts again when the link returns.
        if (!s.linkUp)
            return;
        const Clock::time_point now = Clock::now();
        for (auto &o : s.owed) {
            if (o.second.escalated || o.second.dues.empty())
                continue;
            const Clock::time_point due = std::max(o.second.dues.front(), s.linkBackAt);
            const auto age = std::chrono::duration_cast<std::chrono::milliseconds>(now - due).count();
            if (age >= kEscalateMs) {
                o.second.escalated = true;
                const auto p = s.pending.find(o.first);
                raise.emplace_back(o.second.what, p != s.pending.end() && p->second.refused);
            } else {
                const int left = int(kEscalateMs - age);
                nextMs = nextMs < 0 ? left : std::min(nextMs, left);
            }
        }
    }
    if (nextMs >= 0)
        scheduleCheck(nextMs);
    for (const auto &r : raise) {
        writeLog<spdlog::level::err>("hold-to-run: {} stop not taken {} ms after it was due ({})", r.first.toStdString(),
                                     kEscalateMs, r.second ? "refused" : "not answered");
        emit stopOverdue(r.first, r.second);
    }
}

// --- the worker ---------------------------------------------------------------------------

// Sends the pending stop of `key` once; with the lock held on entry and on return.
void HoldToRunLine::Shared::sendStop(std::unique_lock<std::mutex> &lock, const QString &key)
{
    const auto it = pending.find(key);
    if (it == pending.end() || !linkUp)
        return;
    Call stop = it->second.stop;
    // Taken, it stops what every stop of the key due before it went out was for: those are
    // settled with it, a later one still queued among them.
    const Clock::time_point sentAt = Clock::now();
    busy = true;
    lock.unlock();
    const bool taken = stop();
    lock.lock();
    busy = false;
    if (abandoned)
        return;
    const auto now = pending.find(key);
    if (now == pending.end())
        return;
    Pending &p = now->second;
    const QString what = p.what;
    if (taken) {
        const bool wasRefused = p.refused;
        pending.erase(now);
        const bool escalated = settle(key, sentAt);
        if (wasRefused || escalated)
            postLocked([key, what] { popInfoMessage(stopSaid(key), ToPrintInfo | ToLog, pendaraTr("{}已停止"), what); });
        return;
    }
    if (!p.refused) {
        p.refused = true;
        // The motion may go on: the operator must know, and the stop goes out again.
        postLocked([key, what] {
            popErrorMessage(stopSaid(key), ToPrintInfo | ToLog | ToTip,
                            pendaraTr("{}停止未被控制器接受，机器人可能仍在运动，正在重新发送停止"), what);
        });
    }
    nextRetry = Clock::now() + std::chrono::milliseconds(kRetryMs);
}

// A press's turn; with the lock held on entry and on return.
void HoldToRunLine::Shared::runPress(std::unique_lock<std::mutex> &lock, Task task)
{
    // None starts once the line is going or the program ends: only stops leave then.
    if (quit || endBegun()) {
        refuse(task.token);
        return;
    }
    if (!held.count(task.token))
        return;   // let go before its turn: release() dropped it
    // A stop of its key still to be taken goes first.  The press is not started meanwhile:
    // a release during that stop ends it with nothing sent (release() says so).
    if (pending.count(task.key)) {
        sendStop(lock, task.key);
        if (abandoned || !held.count(task.token))
            return;
        if (pending.count(task.key)) {
            refuse(task.token);
            const QString what = task.what;
            const QString reason = linkUp ? pendaraTr("控制器仍未接受上一次的停止") : pendaraTr("与控制器的连接已断开");
            auto notSent = std::move(task.notSent);
            QPointer<QObject> owner = task.owner;
            const QString key = task.key;
            postLocked([key, what, reason, notSent, owner] {
                popWarningMessage(pressSaid(key), ToPrintInfo | ToTip, pendaraTr("{}未执行: {}"), what, reason);
                if (notSent && owner)
                    notSent();
            });
            return;
        }
        // Stops queued during that one go first; the press takes its turn again behind them.
        if (!queue.empty() && queue.front().isStop) {
            const auto firstStart = std::find_if(queue.begin(), queue.end(), [](const Task &t) { return !t.isStop; });
            queue.insert(firstStart, std::move(task));
            return;
        }
    }
    // The press's questions, without the lock: a release meanwhile ends the press with
    // nothing sent (release() says so), and so does the end.
    if (task.ask) {
        const Ask ask = std::move(task.ask);
        task.ask = nullptr;
        busy = true;
        lock.unlock();
        const QString refusal = ask();
        lock.lock();
        busy = false;
        if (abandoned || !held.count(task.token))
            return;
        if (!refusal.isEmpty() && !quit && !endBegun()) {
            refuse(task.token);
            auto notSent = std::move(task.notSent);
            QPointer<QObject> owner = task.owner;
            const QString key = task.key;
            postLocked([key, refusal, notSent, owner] {
                popWarningMessage(pressSaid(key), ToPrintInfo | ToTip, "{}", refusal);
                if (notSent && owner)
                    notSent();
            });
            return;
        }
        // Stops due meanwhile go first; the press, its questions answered, takes its turn
        // again behind them.
        if (!quit && !queue.empty() && queue.front().isStop) {
            const auto firstStart = std::find_if(queue.begin(), queue.end(), [](const Task &t) { return !t.isStop; });
            queue.insert(firstStart, std::move(task));
            return;
        }
    }
    // The last look before the motion command, under the lock: still held, and the end not
    // begun.  Started only here, as its motion command goes out.
    if (!held.count(task.token))
        return;
    if (quit || endBegun()) {
        refuse(task.token);
        return;
    }
    held[task.token].started = true;
    busy = true;
    lock.unlock();
    const bool ok = task.call ? task.call() : false;
    lock.lock();
    busy = false;
    if (abandoned)
        return;
    // Taken: what was said of this key's earlier presses stops being true.
    const QString key = task.key;
    if (ok)
        postLocked([key] { withdrawMessages(pressSaid(key)); });
    if (!task.answered)
        return;
    auto answered = std::move(task.answered);
    QPointer<QObject> owner = task.owner;
    postLocked([answered, owner, ok] {
        if (owner)
            answered(ok);
    });
}

void HoldToRunLine::Shared::work(const std::shared_ptr<Shared> &shared)
{
    // Named for the logs and for the checks that no press runs on the panel's thread.
    if (QThread *thread = QThread::currentThread())
        thread->setObjectName(QStringLiteral("hold-to-run"));
    Shared &s = *shared;
    std::unique_lock<std::mutex> lock(s.mutex);
    while (!s.abandoned) {
        // Once the line is going, refused stops are not resent: the program's end drained
        // them while the link was still there.
        const bool retrying = s.linkUp && !s.pending.empty() && !s.quit;
        // Queued stops first (they stand before every start), then the refused stops due
        // again, then the next start.
        if (!s.queue.empty() && s.queue.front().isStop) {
            Task task = std::move(s.queue.front());
            s.queue.pop_front();
            --s.queuedStops;
            if (task.token && s.cancelled.erase(task.token)) {
                s.forget(task.key, task.due);
                continue;   // its press was refused: nothing went out to stop
            }
            // In the pending list while under way, so that it counts as not yet taken; a
            // later stop of the key replaces an earlier one (it stops the same motion).
            s.pending[task.key] = Pending{task.what, task.call, false};
            s.sendStop(lock, task.key);
            continue;
        }
        if (retrying && Clock::now() >= s.nextRetry) {
            std::vector<QString> keys;
            for (const auto &p : s.pending)
                keys.push_back(p.first);
            for (const QString &key : keys)
                if (!s.abandoned)
                    s.sendStop(lock, key);
            s.nextRetry = Clock::now() + std::chrono::milliseconds(kRetryMs);
            continue;
        }
        if (!s.queue.empty()) {
            Task task = std::move(s.queue.front());
            s.queue.pop_front();
            s.runPress(lock, std::move(task));
            continue;
        }
        s.drained.notify_all();
        if (s.quit) {
            s.workerDone = true;
            s.drained.notify_all();
            return;
        }
        if (retrying)
            s.wake.wait_until(lock, s.nextRetry);
        else
            s.wake.wait(lock);
    }
}
