/*
 * Holds back a window's drawing by swallowing its update requests in an event filter. The
 * outermost hold installs the filter and starts the timer; the last release, the timer or the
 * destructor removes it and asks for one update if any was swallowed.
 */
#include "FrameHold.h"

#include <QEvent>
#include <QQuickWindow>

namespace Pendara {

FrameHold::FrameHold(QObject *parent)
    : QObject(parent)
{
    m_longest.setSingleShot(true);
    m_longest.setInterval(kLongestMs);
    connect(&m_longest, &QTimer::timeout, this, &FrameHold::end);
}

FrameHold::~FrameHold() { end(); }

void FrameHold::hold(QQuickWindow *window)
{
    ++m_depth;
    if (m_depth > 1 || !window)
        return;
    m_window = window;
    m_putOff = false;
    window->installEventFilter(this);
    m_longest.start();
}

void FrameHold::release()
{
    if (m_depth == 0)
        return;
    // After a timeout the depth still counts, so nested holds start nothing new and this last
    // release finds no window.
    if (--m_depth == 0)
        end();
}

void FrameHold::end()
{
    m_longest.stop();
    QWindow *window = m_window;
    m_window = nullptr;
    if (!window)
        return;
    window->removeEventFilter(this);
    // The requests put off come as one: the items stay marked dirty until the next frame.
    if (auto *quick = qobject_cast<QQuickWindow *>(window); quick && m_putOff)
        quick->update();
    m_putOff = false;
}

bool FrameHold::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::UpdateRequest) {
        m_putOff = true;
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace Pendara
