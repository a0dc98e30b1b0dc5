#pragma once

// The one line of hold-to-run commands of the program: jog keys, back to zero, align, the
// program's start and step keys, the point editors' move to a point and the vision
// calibration's move all press and release through it.
//
// Every controller call of a press and of its stop runs on the line's own worker thread, in
// the order the operator gave them: a release returns at once and its stop goes out after
// the press it ends, never before it, so the panel's thread never waits for the controller.
//
// - What a press sent is kept whatever the controller answered (a press answered false may
//   have moved all the same): its release always sends the stop.
// - A refused stop is reported in words and sent again every kRetryMs until the controller
//   takes it; while the link is down nothing is sent, and the stop goes out at once when the
//   link returns.  A lost link ends every held press.
// - Stops refused for kEscalateMs raise stopsRefusedTooLong() (the program ends the
//   enabling and tells the operator to press the emergency stop); the resending goes on.
// - Presses that share a key (an axis code, a kind of move) never overlap: a press whose key
//   is held is refused, and a press whose key has a stop still to be taken first sends that
//   stop; refused again, the press is refused with its reason.
//
// The line is one per process and lives on the GUI thread; its owner-facing calls are made
// there.

#include "ZondrelGlobal.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class ZONDREL_EXPORT HoldToRunLine : public QObject
{
    Q_OBJECT

public:
    // A controller call on the worker; true when the controller took it.
    using Call = std::function<bool()>;

    struct Press {
        QString key;                       // presses of one key never overlap
        QString what;                      // the motion's name in messages ("点动", "回零")
        Call start;
        Call stop;
        // On the GUI thread when the start was answered, while `owner` lives.
        std::function<void(bool answered)> answered;
        QPointer<QObject> owner;
    };

    static HoldToRunLine *instance();
    ~HoldToRunLine() override;

    // Returns the press's token for its release, or 0 when refused at once (its key is held
    // by another press; the operator is told).  Returns without waiting for the controller.
    int press(Press press);
    // Ends the press: its stop is queued after it.  A token already ended does nothing.
    void release(int token);
    // A stop that belongs to no press (the stop key): sent in turn, resent until taken.
    void stopNow(const QString &key, const QString &what, Call stop);
    bool isHeld(int token) const;
    int heldCount() const;
    // Down: every held press ends (its stop waits for the link) and the number ended is
    // returned; up: every stop that waits goes out at once.
    int setLinkUp(bool up);
    // Stops queued, under way or refused that the controller has still to take.
    int pendingStops() const;
    // Nothing queued or under way and no stop left to take.
    bool idle() const;
    // Waits (on the calling thread, without an event loop) until the queue is worked off, up
    // to `ms`; for the owners' destructors, whose stops must leave before the program ends.
    bool drain(int ms);

    // Runs `onGui` on the GUI thread in turn; for a call on the worker with something to say
    // to the operator.
    void post(std::function<void()> onGui);

    static constexpr int kRetryMs = 100;
    static constexpr int kEscalateMs = 1000;
    // How long an owner's destructor lets its last stops take (drain()).
    static constexpr int kStopsAtExitMs = 3000;

signals:
    // A stop refused for kEscalateMs; once per stop.  `what` names the motion.
    void stopsRefusedTooLong(const QString &what);

private:
    HoldToRunLine();
    struct Shared;
    void work();
    Q_INVOKABLE void takeFromOutbox();

    std::shared_ptr<Shared> m_shared;
};
