#pragma once

// Runs, on the thread it serves and in the order queued, the work that any thread queues.
// Private to PendaraSim.

#include <QObject>

#include <deque>
#include <functional>
#include <mutex>

class QSocketNotifier;

namespace sim {

// The work passes under the dispatcher's own lock; Qt's event queue carries only the call
// that takes the next piece, so what a piece captured is never shared through Qt.
//
// Once the serving thread has called serveHere(), no other thread posts that call: it counts
// the piece on an event counter that the serving thread's event loop watches, and the
// serving thread posts the calls to itself.  Qt guards a thread's list of posted events with
// a lock the thread sanitizer cannot see, so a list that other threads keep growing while
// its own thread takes from it looks like a race in Qt's core library that no suppression
// can name; this way the simulated controller's hand-offs are all ones the sanitizer checks.
class Dispatcher : public QObject
{
    Q_OBJECT
public:
    Dispatcher();
    ~Dispatcher() override;

    // Any thread.  Each piece is one event of the serving thread, as a queued call would be.
    void queue(std::function<void()> work);

    // On the serving thread, once.  What was queued before keeps its place.
    void serveHere();

private:
    void counted();
    Q_INVOKABLE void runNext();

    const int m_counter;                  // an eventfd, or -1 where none could be made
    QSocketNotifier* m_watch = nullptr;   // the serving thread's
    std::mutex m_mutex;
    bool m_served = false;                // serveHere() has run
    std::deque<std::function<void()>> m_work;
};

} // namespace sim
