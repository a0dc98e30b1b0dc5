/*
 * Holds at most one cancel callback and signals when an offer appears or goes, not when one
 * replaces another.
 */
#include "WaitingCancel.h"

WaitingCancel *WaitingCancel::getInstance()
{
    static WaitingCancel *instance = new WaitingCancel;
    return instance;
}

int WaitingCancel::offer(std::function<void()> cancel)
{
    const bool was = offered();
    m_cancel = std::move(cancel);
    if (was != offered())
        emit offeredChanged(offered());
    return ++m_id;
}

void WaitingCancel::withdraw(int id)
{
    if (id != m_id || !m_cancel)
        return;
    m_cancel = nullptr;
    emit offeredChanged(false);
}

void WaitingCancel::cancel()
{
    if (!m_cancel)
        return;
    // Emptied before the call, so the callback runs once and may itself make a new offer.
    const std::function<void()> cancel = std::move(m_cancel);
    m_cancel = nullptr;
    emit offeredChanged(false);
    cancel();
}
