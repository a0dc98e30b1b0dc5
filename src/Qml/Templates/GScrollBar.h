/*
 * Declares a scroll bar control and the passive item that serves as its handle and both arrows.
 * The bar owns all interaction state: it receives the pointer, tests the point against the areas
 * of its parts and sets their pressed and hovered flags, which QML backgrounds can bind to.
 * Outside code reads and writes the position as a fraction, while content size and wheel size are
 * lengths in the same unit as the bar. Handle size and position together give the handle's place
 * on the track.
 */
#pragma once

#include "quorbelglobal.h"

#include <QtCore/QPointer>
#include <QtQuickTemplates2/private/qquickcontrol_p.h>

// One part of GScrollBar (handle, up arrow, down arrow).  The bar decides its pressed and
// hovered states; its look is the background item given in QML.
class QUORBEL_EXPORT GScrollBarButton : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(bool pressed READ isPressed WRITE setPressed NOTIFY pressedChanged)
    Q_PROPERTY(bool hovered READ isHovered WRITE setHovered NOTIFY hoveredChanged)
    Q_PROPERTY(QQuickItem *background READ background WRITE setBackground NOTIFY backgroundChanged)
    Q_CLASSINFO("DeferredPropertyNames", "background")

public:
    explicit GScrollBarButton(QQuickItem *parent = nullptr);
    ~GScrollBarButton() override;

    bool isPressed() const { return m_pressed; }
    void setPressed(bool pressed);
    bool isHovered() const { return m_hovered; }
    void setHovered(bool hovered);
    QQuickItem *background() const { return m_background; }
    // Deletes the previous background and adopts the new one visually if it has no parent item.
    void setBackground(QQuickItem *background);

Q_SIGNALS:
    void pressedChanged();
    void hoveredChanged();
    void backgroundChanged();

private:
    bool m_pressed = false;
    bool m_hovered = false;
    // Becomes null by itself when the item is destroyed elsewhere, so replacing it later does not
    // delete it twice.
    QPointer<QQuickItem> m_background;
};

// Scroll bar for a touch screen with a hardware wheel: arrow buttons at both ends with
// auto-repeat, a draggable handle sized by the content, page flipping and wheel steps.
class QUORBEL_EXPORT GScrollBar : public QQuickControl
{
    Q_OBJECT
    Q_PROPERTY(qreal handleSize READ handleSize WRITE setHandleSize NOTIFY handleSizeChanged)
    Q_PROPERTY(qreal stepSize READ stepSize WRITE setStepSize NOTIFY stepSizeChanged)
    Q_PROPERTY(qreal position READ position WRITE setPosition NOTIFY positionChanged)
    Q_PROPERTY(qreal handlePosition READ handlePosition NOTIFY handlePositionChanged)
    Q_PROPERTY(bool active READ isActive WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(bool pressed READ isPressed WRITE setPressed NOTIFY pressedChanged)
    Q_PROPERTY(qreal contentSize READ contentSize WRITE setContentSize NOTIFY contentSizeChanged)
    Q_PROPERTY(bool flip READ flip WRITE setFlip NOTIFY flipChanged)
    Q_PROPERTY(qreal wheelSize READ wheelSize WRITE setWheelSize NOTIFY wheelSizeChanged)
    Q_PROPERTY(Qt::Orientation orientation READ orientation WRITE setOrientation NOTIFY orientationChanged)
    Q_PROPERTY(bool horizontal READ isHorizontal NOTIFY orientationChanged)
    Q_PROPERTY(bool vertical READ isVertical NOTIFY orientationChanged)
    Q_PROPERTY(GScrollBarButton *handle READ handle CONSTANT)
    Q_PROPERTY(GScrollBarButton *up READ up CONSTANT)
    Q_PROPERTY(GScrollBarButton *down READ down CONSTANT)

public:
    static constexpr qreal ButtonLength = 24;    // each arrow button along the axis
    static constexpr qreal HandleThickness = 16;
    static constexpr int DelayInterval = 300;    // ms before an arrow held down repeats
    static constexpr int RepeatInterval = 100;   // ms between repeated steps

    explicit GScrollBar(QQuickItem *parent = nullptr);
    ~GScrollBar() override;

    qreal handleSize() const { return m_handleSize; }
    // Clamped to 0.15 .. 0.8 of the track. updateHandleSize() overwrites a value set here as soon
    // as it runs with a content size above zero.
    void setHandleSize(qreal size);
    qreal stepSize() const { return m_stepSize; }
    // Clamped to 0.0001 .. 0.5 of the whole range.
    void setStepSize(qreal size);
    qreal position() const { return m_position; }
    // Accepts any number and clamps it to 0 .. 1, so callers may add a step without checking the
    // ends.
    void setPosition(qreal position);
    // Start of the handle as a fraction of the track: with size 0.35, position 1 gives 0.65, which
    // leaves just enough room for the handle.
    qreal handlePosition() const { return (1 - m_handleSize) * m_position; }
    bool isActive() const { return m_active; }
    void setActive(bool active);
    bool isPressed() const { return m_pressed; }
    void setPressed(bool pressed);
    qreal contentSize() const { return m_contentSize; }
    void setContentSize(qreal size);
    bool flip() const { return m_flip; }
    void setFlip(bool flip);
    qreal wheelSize() const { return m_wheelSize; }
    void setWheelSize(qreal size);
    Qt::Orientation orientation() const { return m_orientation; }
    void setOrientation(Qt::Orientation orientation);
    bool isHorizontal() const { return m_orientation == Qt::Horizontal; }
    bool isVertical() const { return m_orientation == Qt::Vertical; }
    GScrollBarButton *handle() const { return m_handle; }
    GScrollBarButton *up() const { return m_up; }
    GScrollBarButton *down() const { return m_down; }

    // The parts' areas in the bar's coordinates, as pointer presses are tested against them.
    QRectF upArea() const;
    QRectF downArea() const;
    QRectF handleArea() const;

public Q_SLOTS:
    // These two move by a page or by stepSize, depending on flip and on whether the content
    // exceeds the view.
    void increase();
    void decrease();
    void wheelIncrease();
    void wheelDecrease();

Q_SIGNALS:
    void handleSizeChanged();
    void stepSizeChanged();
    void positionChanged();
    void handlePositionChanged();
    void activeChanged();
    void pressedChanged();
    void contentSizeChanged();
    void flipChanged();
    void wheelSizeChanged();
    void orientationChanged();

protected:
    // The QML engine calls this before it sets properties and componentComplete() after them, so
    // contexts are ready before backgrounds are created.
    void classBegin() override;
    void componentComplete() override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseUngrabEvent() override;
    void hoverEnterEvent(QHoverEvent *event) override;
    void hoverMoveEvent(QHoverEvent *event) override;
    void hoverLeaveEvent(QHoverEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void touchEvent(QTouchEvent *event) override;
    void touchUngrabEvent() override;
    void timerEvent(QTimerEvent *event) override;
    // Keeps the parts in place whenever the bar is resized.
    void geometryChanged(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void paddingChange(const QMarginsF &newPadding, const QMarginsF &oldPadding) override;

private:
    // Remembers the part a press began on, so an arrow left and entered again with the same press
    // becomes pressed again.
    enum class Part { None, Up, Down, Handle };

    qreal trackLength() const;
    qreal viewLength() const;
    // Shared by arrow and wheel steps; pageStep is a fraction of the whole range and not a length.
    void step(qreal pageStep, bool forward);
    void updateHandleSize();
    void layoutHandle();
    void layoutButtons();
    void updateHovered(const QPointF &point);
    // Points are in the bar's coordinates. A press is followed by any number of moves and closed
    // by either a release or a cancellation.
    void pointerPressed(const QPointF &point);
    void pointerMoved(const QPointF &point);
    void pointerReleased(const QPointF &point);
    void pointerCancelled();
    void drag(const QPointF &point);
    // May be called with no timer running.
    void stopTimers();

    qreal m_handleSize = 0.35;
    // Used by the arrows when flipping is off or the content fits, and by the wheel when no wheel
    // size is set or the content fits.
    qreal m_stepSize = 0.1;
    // 0 at the start and 1 at the end of the content.
    qreal m_position = 0;
    bool m_active = false;
    bool m_pressed = false;
    // Zero or less means unknown: the handle then keeps its size.
    qreal m_contentSize = 0;
    bool m_flip = true;
    qreal m_wheelSize = 0;
    Qt::Orientation m_orientation = Qt::Vertical;
    // The three parts are created in the constructor as children of the bar and are not replaced
    // afterwards, so they need no null checks.
    GScrollBarButton *m_handle;
    GScrollBarButton *m_up;
    GScrollBarButton *m_down;

    // Updated on each press, move and release; drag() takes its movement relative to it.
    QPointF m_lastPoint;
    Part m_pressedPart = Part::None;  // where the current press began
    // Stays -1 during a mouse press, which is how mouseUngrabEvent() tells the two apart.
    int m_touchId = -1;               // the touch point that drives the bar
    // At most one of the two timers runs at a time, and 0 means not running.
    int m_delayTimer = 0;
    int m_repeatTimer = 0;
};
