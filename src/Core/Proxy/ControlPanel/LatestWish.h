#pragma once

// A two-state controller setting driven by a key that the operator presses and lets go (the
// enabling key, the emergency stop): the request goes to a worker at once and the caller
// returns, so the key's release is always seen.  Requests go out one after another; while
// one is under way only the latest wish is kept, and it is sent when that one is answered,
// so a release is never overtaken by its own press.  A refused wish in the safe direction
// is reported and sent again until the controller takes it; refused for kEscalateMs, it is
// reported once more as refused too long, so that the program can take the next safe step.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

class LatestWish : public QObject
{
    Q_OBJECT

public:
    // `send` runs on a worker and answers 0 when the controller took the value.
    using Send = std::function<int(bool)>;
    LatestWish(Send send, bool safeValue, QObject *parent = nullptr);
    ~LatestWish() override;

    void want(bool value);
    bool wanted() const { return m_wanted; }
    // A request under way or a safe wish still to be taken.
    bool pending() const { return m_inFlight || m_retry.isActive(); }

    static constexpr int kRetryMs = 200;
    static constexpr int kEscalateMs = 1000;

signals:
    // The controller refused `value` (a safe value is sent again; reported once per wish).
    void refused(bool value, int code);
    // A safe value the controller had refused is taken now.
    void takenAfterRefusal(bool value);
    // The safe value refused for kEscalateMs (once per wish); it is still sent again.
    void refusedTooLong(bool value);

private:
    void sendNext();
    void answered(bool value, int code);

    Send m_send;
    bool m_safe;
    bool m_wanted = false;
    bool m_inFlight = false;
    bool m_refusalShown = false;
    bool m_escalated = false;
    QElapsedTimer m_refusedSince;
    QTimer m_retry;
};
