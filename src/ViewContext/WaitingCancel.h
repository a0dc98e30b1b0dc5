#pragma once

// A wait the operator may end: while one is offered, the waiting indicator shows its cancel
// key, and a tap calls what was offered.  The offer comes from the code that starts the wait
// (on the GUI thread, before it waits) and is withdrawn when the wait is over; what it calls
// only asks the work to end (sets a flag), never waits for it.

#include "ZondrelGlobal.h"

#include <QtCore/QObject>

#include <functional>

class ZONDREL_EXPORT WaitingCancel : public QObject
{
    Q_OBJECT

public:
    // One per process, never null; GUI thread only.
    static WaitingCancel *getInstance();

    // Replaces any earlier offer; returns its number, for withdraw().
    int offer(std::function<void()> cancel);
    // Withdraws offer `id` if it is still the one offered (a nested wait may have replaced it).
    void withdraw(int id);
    bool offered() const { return bool(m_cancel); }
    // The cancel key: calls the offer once and withdraws it.
    void cancel();

signals:
    void offeredChanged(bool offered);

private:
    WaitingCancel() = default;

    std::function<void()> m_cancel;
    int m_id = 0;
};
