#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWindow>

class QQuickWindow;

namespace Pendara {

// Keeps a window from drawing while a page is switched to. A page made on its first show
// reads what it shows from its proxy, and a read that waits for the controller runs a local
// event loop (runAndWait): without a hold, every such wait draws a frame of the page half
// made, or of the page it replaces unchanged, and each frame costs a whole redraw before the
// one that shows the page. While held, the window's update requests are put off; the hold
// ends with the switch, which draws once, or after kLongestMs, so that a slow controller's
// waiting indicator still shows. Holds nest; the last release ends it.
class FrameHold : public QObject
{
    Q_OBJECT

public:
    static constexpr int kLongestMs = 200;

    explicit FrameHold(QObject *parent = nullptr);
    ~FrameHold() override;

    void hold(QQuickWindow *window);
    void release();

    // The longest a hold lasts (kLongestMs unless changed; tests lengthen it on a loaded machine).
    int longestMs() const { return m_longest.interval(); }
    void setLongestMs(int ms) { m_longest.setInterval(ms); }

    bool isHolding() const { return m_window != nullptr; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void end();

    // As a window: events still come while a Qt Quick window is taken down to a plain one.
    QPointer<QWindow> m_window;
    int m_depth = 0;
    bool m_putOff = false;   // an update request came while held
    QTimer m_longest;
};

} // namespace Pendara
