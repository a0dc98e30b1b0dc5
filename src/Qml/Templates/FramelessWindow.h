#pragma once

#include "quorbelglobal.h"

#include <QtCore/QPointer>
#include <QtQuick/QQuickWindow>

// The program's top-level window: no system frame, dragged by its own title area, kept at
// the PC size on the PC, and handing keys to the on-screen keyboard while that is shown.
class QUORBEL_EXPORT FramelessWindow : public QQuickWindow
{
    Q_OBJECT
    Q_PROPERTY(bool movable READ movable WRITE setMovable NOTIFY movableChanged)
    Q_PROPERTY(bool resizable READ resizable WRITE setResizable NOTIFY resizableChanged)

public:
    // Where a window-local point lies: a 3 x 3 grid of border and title, or elsewhere.
    enum Region {
        TopLeft = 1, Top = 2, TopRight = 3, Left = 4, Title = 5, Right = 6,
        BottomLeft = 7, Bottom = 8, BottomRight = 9, Elsewhere = 10
    };
    Q_ENUM(Region)

    static constexpr int Border = 8;
    static constexpr int TitleHeight = 35;
    static const QSize PcSize;

    explicit FramelessWindow(QWindow *parent = nullptr);
    ~FramelessWindow() override;

    bool movable() const { return m_movable; }
    void setMovable(bool movable);
    bool resizable() const { return m_resizable; }
    void setResizable(bool resizable);

    QRect titleArea() const { return m_titleArea; }
    Q_INVOKABLE int regionAt(const QPointF &point) const;
    // The item that holds the press lets go of it.  A button whose handler starts a wait
    // (which runs the event loop inside the handler) would otherwise keep the pointer: the
    // operator's next tap would reach that button again, not what the wait shows on top.
    Q_INVOKABLE void releasePointerGrab();

Q_SIGNALS:
    void movableChanged();
    void resizableChanged();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool forwardToKeyboard(QKeyEvent *event);
    void pointerPressed(const QPointF &local, const QPoint &global);
    void pointerDragged(const QPoint &global);
    void pointerReleased();
    void hideKeyboardOutside(const QPointF &windowPos);
    void resizeByRegion(const QPoint &global);
    void updateCursor();

    bool m_movable = true;
    bool m_resizable = false;
    int m_region = Title;
    QPoint m_pressPoint;
    QPoint m_startPosition;
    QSize m_startSize;
    QRect m_titleArea;
    QPointer<QQuickItem> m_keyboard;
    bool m_cursorSet = false;
    int m_touchId = -1;
};
