#pragma once

// A two-state controller setting driven by a key that the operator presses and lets go (the
// enabling key, the emergency stop): the request goes to a thread of the wish's own at once
// and the caller returns, so the key's release is always seen.  While a request is under way
// only the latest wish is kept.
//
// The safe value never waits behind a request for the other value: it has a thread of its
// own and goes out at once, and when the other request is answered afterwards (the controller
// may have carried it out last) the safe value is sent once more.  The other value waits for
// every request under way, so it never overtakes a safe one.  A refused safe value is
// reported and sent again until the controller takes it; not taken kEscalateMs after it was
// wished (refused, slow or hanging; the clock runs on the GUI thread), it is reported once as
// overdue, so that the program can take the next safe step.
//
// Beside the hold-to-run line and not on it: a wish is two-valued and only its latest value
// counts, while the line carries every press and stop in the operator's order; and the safe
// value must not wait behind a hanging call of the other, so it has a thread of its own.
// What is the same is shared: the resend period, the escalation and the end's deadline.

#include <HoldToRunLine.h>

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

class LatestWish : public QObject
{
    Q_OBJECT

public:
    // `send` runs on one of the wish's threads and answers 0 when the controller took the value.
    using Send = std::function<int(bool)>;
    LatestWish(Send send, bool safeValue, QObject *parent = nullptr);
    ~LatestWish() override;

    void want(bool value);
    bool wanted() const { return m_wanted; }
    // A request under way or the safe wish not yet taken.
    bool pending() const;
    // The safe wish is wished, not taken, and overdue() was raised for it.
    bool overdueNow() const { return m_wanted == m_safe && !m_safeTaken && m_escalated; }
    // The safe wish is not taken and the controller refused it.
    bool refusedNow() const { return m_wanted == m_safe && !m_safeTaken && m_refusalShown; }
    // The safe wish is not taken yet and its clock starts again (the link came back).
    void restartClock();
    // Waits on the calling GUI thread, without an event loop, up to `ms` until the safe wish
    // was taken (or, wishing the other value, until no request is under way); for the end of
    // the program.
    bool drain(int ms);

    static constexpr int kRetryMs = HoldToRunLine::kRetryMs;
    static constexpr int kEscalateMs = HoldToRunLine::kEscalateMs;

signals:
    // The controller refused `value` (a safe value is sent again; reported once per wish).
    void refused(bool value, int code);
    // A safe value the controller had refused is taken now.
    void takenAfterRefusal(bool value);
    // The safe value not taken kEscalateMs after it was wished (once per wish); it is still
    // sent again.  `refused`: the controller answered no (else it has not answered).
    void overdue(bool value, bool refused);

private:
    struct Shared;
    enum Lane { SafeLane = 0, OtherLane = 1 };
    void sendNext();
    void dispatch(Lane lane, bool value);
    Q_INVOKABLE void takeAnswers();
    void answered(Lane lane, bool value, int code);
    void onOverdue();

    std::shared_ptr<Shared> m_shared;
    bool m_safe;
    bool m_wanted;                 // false at the start: the enabling off, the emergency stop released
    bool m_inFlight[2] = {false, false};
    // A safe request must go out once more: the other request was under way when it left.
    bool m_safeAgain = false;
    bool m_safeTaken = true;
    bool m_refusalShown = false;
    bool m_escalated = false;
    QTimer m_retry;
    QTimer m_overdue;
};

// The pendant requests the emergency stop by itself only as the last safe step: a motion
// stop overdue and the enabling's end not taken for as long either.
inline bool lastSafeStepDue(const HoldToRunLine &line, const LatestWish &enabling)
{
    return !line.overdueStops().isEmpty() && enabling.overdueNow();
}
