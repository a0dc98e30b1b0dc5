#pragma once

// The one line of hold-to-run commands of the program: jog keys, back to zero, align, the
// program's start and step keys, the point editors' move to a point and the vision
// calibration's move all press and release through it.
//
// Every controller call of a press and of its stop runs on the line's own worker thread, in
// the order the operator gave them: a press and a release return at once and a stop goes
// out after the press it ends, never before it, so the panel's thread never waits for the
// controller.
//
// - A press asks its questions first (the robot type, the run mode, the zero-point state:
//   `ask`), then sends its motion command (`start`).  Right before the motion command goes
//   out, under the line's lock, the line makes sure the press is still held and the end has
//   not begun: a press let go before that (behind another call, its key's earlier stop or
//   during its own questions) sends no motion command and no stop, and the operator reads
//   that nothing was sent; while it waits behind another call the operator is told so.  A
//   press counts as started only when its motion command goes out held.
// - A stop is due at the release: queued stops, and refused stops due again, go out before
//   any queued start of any key.  A key has at most
//   one press in the line (a press whose key is held is refused).
// - What a press sent is kept whatever the controller answered (a press answered false may
//   have moved all the same): its release always sends the stop.
// - A refused stop is reported in words and sent again every kRetryMs until the controller
//   takes it; while the link is down nothing is sent, and the stop goes out at once when the
//   link returns.  A lost link ends every held press.
// - A stop not taken kEscalateMs after it was due (the release, the stop key, the link's
//   return) raises stopOverdue(): refused, slow or hanging, the clock runs on the GUI
//   thread and never waits for the worker.  A key's earliest stop not yet taken keeps its
//   clock; a later stop of the key does not restart it.  The resending goes on.  A stop
//   taken settles every stop of its key that was due before it went out.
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
#include <QStringList>

#include <functional>
#include <memory>

// The keys of the presses that must never overlap.
namespace HoldToRunKey {
inline QString programRun() { return QStringLiteral("program run"); }
inline QString backToZero() { return QStringLiteral("back to zero"); }
inline QString align() { return QStringLiteral("align"); }
inline QString moveToPoint() { return QStringLiteral("move to point"); }
// Jog keys that send the same axis code share one key: the stop of one ends the other's motion.
inline QString jogAxis(int axis) { return QStringLiteral("jog axis %1").arg(axis); }
} // namespace HoldToRunKey

class ZONDREL_EXPORT HoldToRunLine : public QObject
{
    Q_OBJECT

public:
    // A controller call on the worker; true when the controller took it.
    using Call = std::function<bool()>;
    // A press's questions, on the worker without the line's lock: an empty text when its
    // motion command may go out, else why not, in the operator's words.
    using Ask = std::function<QString()>;

    struct Press {
        QString key;                       // presses of one key never overlap (HoldToRunKey)
        QString what;                      // the motion's name in messages ("点动", "回零")
        // What the motion command needs to know from the controller, asked before it; nothing
        // it sends moves the robot.  What it learns the press keeps for its start and stop.
        // Optional.  A refusal sends nothing, the operator reads it and `notSent` is called.
        Ask ask;
        // The motion command alone: it goes out only while its press is held.
        Call start;
        Call stop;
        // On the GUI thread when the start was answered, while `owner` lives; not called for
        // a press let go before its start went out.
        std::function<void(bool answered)> answered;
        // On the GUI thread, while `owner` lives, when the press was refused in its turn (its
        // key's stop still not taken, the link lost, its questions' refusal): no start went
        // out and its release sends nothing.  The operator has been told why.
        std::function<void()> notSent;
        QPointer<QObject> owner;
    };

    static HoldToRunLine *instance();
    ~HoldToRunLine() override;

    // Returns the press's token for its release, or 0 when refused at once (its key is held
    // by another press; the operator is told).  Returns without waiting for the controller.
    int press(Press press);
    // Ends the press: its stop is queued after it, or, when its start has not gone out yet,
    // the press is dropped and nothing is sent.  A token already ended does nothing.
    void release(int token);
    // A stop that belongs to no press (the stop key): sent in turn, resent until taken.
    void stopNow(const QString &key, const QString &what, Call stop);
    bool isHeld(int token) const;
    // Held and its start not gone out yet: waiting behind other calls or in its questions.
    bool isWaiting(int token) const;
    int heldCount() const;
    // Ends every held press (whoever pressed it); the number ended.
    int releaseAll();
    // Down: every held press ends (its stop waits for the link) and the number ended is
    // returned; up: every stop that waits goes out at once, due from now.
    int setLinkUp(bool up);
    bool linkUp() const;
    // Stops queued, under way or refused that the controller has still to take.
    int pendingStops() const;
    // The motions whose stop is overdue (stopOverdue() raised) and still not taken.
    QStringList overdueStops() const;
    // The motions whose stop the controller has still to take.
    QStringList untakenStops() const;
    // Nothing queued or under way and no stop left to take.
    bool idle() const;
    // Waits (on the calling thread, without an event loop) up to `ms` until no call is
    // queued or under way; with `stopsTaken`, also until every stop was taken.  For the end
    // of the program, whose stops must leave before the link closes.
    bool drain(int ms, bool stopsTaken = false);

    // The program's end begins: every later wait of the end (drain(), the line's and the
    // safety wishes' destructors) ends by `ms` from now, whatever the controller does.  The
    // first call fixes the deadline.
    static void beginEnd(int ms);
    // `ms`, or what is left of the end's deadline when it is nearer.
    static int endMsLeft(int ms);
    // The end did not end the process (a suite that ends the program more than once): the
    // waits keep their own limits again until the next beginEnd().
    static void endOver();

    // Follows the controller's link: one follower for the whole program, however many
    // owners ask (the first connection given wins).  `Connection` has the signal
    // connectionStatusChanged(status); `up` and `down` are its connected and not connected
    // values.
    template <class Connection, class Status>
    void followLink(Connection *connection, Status up, Status down)
    {
        if (!connection || m_linkSource)
            return;
        m_linkSource = connection;
        connect(connection, &Connection::connectionStatusChanged, this, [this, up, down](Status status) {
            if (status == up || status == down)
                setLinkUp(status == up);
        });
    }

    // Runs `onGui` on the GUI thread in turn; for a call on the worker with something to say
    // to the operator.
    void post(std::function<void()> onGui);

    // The one text for a start the controller did not confirm; its release still stops it.
    // Said about the press of `key`: the next start of that key the controller takes ends it.
    static void sayStartNotConfirmed(const QString &key, const QString &what);
    // A start the controller refused, in the operator's words; ended the same way.
    static void sayStartRefused(const QString &key, const QString &text);

    static constexpr int kRetryMs = 100;
    static constexpr int kEscalateMs = 1000;
    // How long an owner's destructor lets its last stops take (drain()).
    static constexpr int kStopsAtExitMs = 3000;
    // How long the end of the program waits for the stops of the presses held as it ends,
    // before the link closes.
    static constexpr int kStopsAtQuitMs = 1000;
    // The end's one deadline (beginEnd()): the stops at the quit, the link's close and every
    // wait on a blocked worker after it fit in it.
    static constexpr int kEndMs = 2500;

signals:
    // A stop not taken kEscalateMs after it was due; once per key until its stops are
    // taken.  `what` names the motion; `refused`: the controller answered no (else it has
    // not answered, or the stop could not go out yet).
    void stopOverdue(const QString &what, bool refused);
    // The line's view of the link changed; `ended` presses ended with its loss.
    void linkChanged(bool up, int ended);

private:
    HoldToRunLine();
    struct Shared;
    Q_INVOKABLE void takeFromOutbox();
    void checkOverdue();
    void scheduleCheck(int ms);

    std::shared_ptr<Shared> m_shared;
    QPointer<QObject> m_linkSource;
};
