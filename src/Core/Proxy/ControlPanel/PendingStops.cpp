/*
 * Keeps stop calls that answered false and runs them again from a timer on this object's thread.
 * send() adds to the list, retry() takes out what succeeded and stops the timer once nothing is
 * left, and setLinkUp() halts or resumes the timer.
 */
#include "PendingStops.h"

#include <LogHelper.h>
#include <PendaraTr.h>

#include <algorithm>

PendingStops::PendingStops(QObject *parent)
    : QObject(parent)
{
    m_timer.setInterval(kRetryMs);
    connect(&m_timer, &QTimer::timeout, this, &PendingStops::retry);
}

bool PendingStops::isPending(int key) const
{
    return std::any_of(m_pending.begin(), m_pending.end(), [key](const Stop &s) { return s.key == key; });
}

bool PendingStops::send(int key, const QString &what, std::function<bool()> stop)
{
    // The older stop of this key goes before the new one is tried, so a key has at most one entry.
    m_pending.erase(std::remove_if(m_pending.begin(), m_pending.end(), [key](const Stop &s) { return s.key == key; }),
                    m_pending.end());
    if (stop())
        return true;
    // The motion may go on: the operator must know, and the stop goes out again.
    popErrorMessage(ToPrintInfo | ToLog | ToTip, pendaraTr("{}停止失败，正在重新发送停止"), what.toStdString());
    m_pending.push_back(Stop{key, what, std::move(stop)});
    if (m_linkUp)
        m_timer.start();
    return false;
}

void PendingStops::setLinkUp(bool up)
{
    m_linkUp = up;
    if (!up) {
        m_timer.stop();
        return;
    }
    retryNow();
    if (!m_pending.empty())
        m_timer.start();
}

bool PendingStops::clearForPress(int key)
{
    if (!isPending(key))
        return true;
    // Runs the pending stops of all keys, not just this one.
    retry();
    if (!isPending(key))
        return true;
    popWarningMessage(ToPrintInfo | ToTip, pendaraTr("上一次的停止尚未被控制器接受，本次按下未执行"));
    return false;
}

void PendingStops::retryNow()
{
    if (!m_pending.empty())
        retry();
}

void PendingStops::retry()
{
    // Refused stops are collected in a new list, which keeps their order and avoids erasing from
    // the vector being iterated.
    std::vector<Stop> still;
    for (Stop &s : m_pending) {
        if (s.call())
            popInfoMessage(ToPrintInfo | ToLog, pendaraTr("{}已停止"), s.what.toStdString());
        else
            still.push_back(std::move(s));
    }
    m_pending = std::move(still);
    if (m_pending.empty())
        m_timer.stop();
}
