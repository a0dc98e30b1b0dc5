/*
 * Carries a two-valued wish from the GUI thread to two sender threads and brings the answers back.
 * want() records the wish, sendNext() decides whether it may go out, and dispatch() puts it in a
 * lane's job slot; the lane's thread calls `send`, queues the answer and posts takeAnswers(),
 * where answered() settles the wish or sends again. The wish's flags and timers belong to the GUI
 * thread and need no lock; what crosses threads lies in Shared under its mutex. drain() does the
 * same work without an event loop.
 */
#include "LatestWish.h"

#include <QMetaObject>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

// The two threads of one wish, nobody else's: a busy pool elsewhere never delays a request.
struct LatestWish::Shared {
    struct Job {
        bool has = false;
        bool value = false;
    };
    struct Answer {
        int lane;
        bool value;
        int code;
    };
    Send send;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable answeredCv;
    Job jobs[2];
    bool quit = false;
    int running = 2;
    std::deque<Answer> answers;
    QObject *receiver = nullptr;
    std::thread threads[2];

    static void run(const std::shared_ptr<Shared> &shared, int lane)
    {
        Shared &s = *shared;
        std::unique_lock<std::mutex> lock(s.mutex);
        for (;;) {
            // Both lanes wait on the same condition variable, so a wake may be meant for the other
            // one; the predicate sorts that out. At quit a job still in its slot is dropped
            // unsent.
            s.wake.wait(lock, [&s, lane] { return s.quit || s.jobs[lane].has; });
            if (s.quit)
                break;
            const bool value = s.jobs[lane].value;
            s.jobs[lane].has = false;
            // The lock is released for the call, so a controller that hangs blocks neither want()
            // on the GUI thread nor the other lane.
            lock.unlock();
            const int code = s.send(value);
            lock.lock();
            s.answers.push_back(Answer{lane, value, code});
            s.answeredCv.notify_all();
            // Posted with the mutex held: the destructor clears the receiver under the same mutex,
            // so the object cannot vanish between the test and the post. The condition variable
            // above serves drain(), which processes no events.
            if (s.receiver)
                QMetaObject::invokeMethod(s.receiver, "takeAnswers", Qt::QueuedConnection);
        }
        --s.running;
        s.answeredCv.notify_all();
    }
};

LatestWish::LatestWish(Send send, bool safeValue, QObject *parent)
    : QObject(parent)
    , m_shared(std::make_shared<Shared>())
    , m_safe(safeValue)
    , m_wanted(false)
{
    m_shared->send = std::move(send);
    m_shared->receiver = this;
    for (int lane : {SafeLane, OtherLane}) {
        // Each thread owns a share of the state and never touches the LatestWish itself, so a
        // detached thread can still finish after the object is gone.
        std::shared_ptr<Shared> shared = m_shared;
        m_shared->threads[lane] = std::thread([shared, lane] { Shared::run(shared, lane); });
    }
    m_retry.setSingleShot(true);
    m_retry.setInterval(kRetryMs);
    connect(&m_retry, &QTimer::timeout, this, &LatestWish::sendNext);
    m_overdue.setSingleShot(true);
    m_overdue.setTimerType(Qt::PreciseTimer);
    m_overdue.setInterval(kEscalateMs);
    connect(&m_overdue, &QTimer::timeout, this, &LatestWish::onOverdue);
}

LatestWish::~LatestWish()
{
    Shared &s = *m_shared;
    bool ended = false;
    {
        std::unique_lock<std::mutex> lock(s.mutex);
        s.quit = true;
        s.receiver = nullptr;
        s.wake.notify_all();
        // A request the controller never answers does not keep the program from ending.
        // Within the end's deadline; a detached thread whose call returns later sends
        // nothing more (it sees `quit`).
        ended = s.answeredCv.wait_for(lock, std::chrono::milliseconds(HoldToRunLine::endMsLeft(HoldToRunLine::kStopsAtExitMs)),
                                      [&s] { return s.running == 0; });
    }
    // If even one thread is still in its call, both are detached, since a join could hang. One of
    // the two must happen: destroying a joinable std::thread terminates the program.
    for (std::thread &t : s.threads) {
        if (ended)
            t.join();
        else
            t.detach();
    }
}

bool LatestWish::pending() const
{
    // The last term covers the pause between a refused safe value and its resend, when neither
    // lane is busy.
    return m_inFlight[SafeLane] || m_inFlight[OtherLane] || (m_wanted == m_safe && !m_safeTaken);
}

void LatestWish::want(bool value)
{
    if (value == m_safe) {
        // A wish of the safe value already not taken keeps its clock.
        if (m_wanted != m_safe || m_safeTaken) {
            m_refusalShown = false;
            m_escalated = false;
            m_overdue.start();
        }
        // Cleared even if the safe value was taken before, so every safe wish asks for a new
        // sending; while a safe request is under way, sendNext() adds no second one.
        m_safeTaken = false;
    } else {
        m_overdue.stop();
        m_retry.stop();
        m_refusalShown = false;
        m_escalated = false;
    }
    m_wanted = value;
    sendNext();
}

void LatestWish::restartClock()
{
    if (m_wanted != m_safe || m_safeTaken)
        return;
    m_escalated = false;
    m_refusalShown = false;
    m_overdue.start();
    sendNext();
}

void LatestWish::sendNext()
{
    if (m_wanted == m_safe) {
        if (m_safeTaken)
            return;
        // This sending replaces the scheduled one; a refusal starts the timer again.
        m_retry.stop();
        if (!m_inFlight[SafeLane])
            dispatch(SafeLane, m_safe);
        return;
    }
    if (!m_inFlight[SafeLane] && !m_inFlight[OtherLane])
        dispatch(OtherLane, m_wanted);
}

void LatestWish::dispatch(Lane lane, bool value)
{
    if (lane == SafeLane)
        m_safeAgain = m_inFlight[OtherLane];
    m_inFlight[lane] = true;
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    // Callers dispatch only to a lane with nothing in flight, so no unsent job is overwritten.
    m_shared->jobs[lane] = Shared::Job{true, value};
    m_shared->wake.notify_all();
}

void LatestWish::takeAnswers()
{
    for (;;) {
        Shared::Answer a{};
        {
            std::lock_guard<std::mutex> lock(m_shared->mutex);
            if (m_shared->answers.empty())
                return;
            a = m_shared->answers.front();
            m_shared->answers.pop_front();
        }
        // Called with the mutex released, because answered() may dispatch, which locks the same
        // non-recursive mutex.
        answered(Lane(a.lane), a.value, a.code);
    }
}

void LatestWish::answered(Lane lane, bool value, int code)
{
    // Cleared first, since the decisions below and in sendNext() read it to see whether the lane
    // is free.
    m_inFlight[lane] = false;
    if (lane == OtherLane) {
        if (m_wanted == m_safe) {
            // The controller may have carried this out after the safe value: once more.
            m_safeTaken = false;
            if (m_inFlight[SafeLane])
                m_safeAgain = true;   // once more when the one under way is answered
            else
                dispatch(SafeLane, m_safe);
            return;
        }
        // A refused value other than the safe one is reported but not sent again; that takes a new
        // want().
        if (code != 0 && !m_refusalShown) {
            m_refusalShown = true;
            emit refused(value, code);
        }
        if (code == 0)
            m_refusalShown = false;
        return;
    }
    // The safe lane.
    if (m_wanted != m_safe) {
        sendNext();   // the operator pressed again meanwhile
        return;
    }
    if (code == 0) {
        // The controller took the value, but a request for the other one overlapped it, so the
        // wish stays open.
        if (m_safeAgain) {
            if (!m_inFlight[OtherLane])
                dispatch(SafeLane, m_safe);
            return;   // else sent again when the other request is answered
        }
        m_safeTaken = true;
        m_overdue.stop();
        m_retry.stop();
        if (m_refusalShown)
            emit takenAfterRefusal(value);
        m_refusalShown = false;
        return;
    }
    if (!m_refusalShown) {
        // Set before the signal, so that a slot asking refusedNow() already sees the refusal.
        m_refusalShown = true;
        emit refused(value, code);
    }
    m_retry.start();
}

void LatestWish::onOverdue()
{
    if (m_wanted != m_safe || m_safeTaken || m_escalated)
        return;
    m_escalated = true;
    emit overdue(m_safe, m_refusalShown);
}

bool LatestWish::drain(int ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(HoldToRunLine::endMsLeft(ms));
    auto done = [this] {
        // The safe wish needs the controller's acceptance; for the other value it is enough that
        // both lanes are idle, whatever was answered.
        return m_wanted == m_safe ? m_safeTaken : !m_inFlight[SafeLane] && !m_inFlight[OtherLane];
    };
    for (;;) {
        takeAnswers();
        if (done())
            return true;
        // The retry timer cannot run here: a refused safe value goes out again in turn.
        if (m_retry.isActive() && !m_inFlight[SafeLane]) {
            m_retry.stop();
            std::unique_lock<std::mutex> lock(m_shared->mutex);
            // Waits without a predicate: an early wake only makes the resend come sooner, and
            // sendNext() stops no deadline.
            m_shared->answeredCv.wait_until(lock, std::min(deadline, std::chrono::steady_clock::now()
                                                                         + std::chrono::milliseconds(kRetryMs)));
            lock.unlock();
            if (std::chrono::steady_clock::now() >= deadline)
                return done();
            sendNext();
            continue;
        }
        std::unique_lock<std::mutex> lock(m_shared->mutex);
        // The predicate also catches an answer queued between takeAnswers() and this lock, whose
        // notification has already passed.
        if (!m_shared->answeredCv.wait_until(lock, deadline, [this] { return !m_shared->answers.empty(); }))
            return done();
    }
}
