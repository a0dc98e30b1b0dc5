/*
 * Turns mouse, touch, wheel and timer input into one position from 0 to 1 and lays out two arrows
 * and a handle to match. Mouse and touch handlers share the same pressed, moved and released path.
 * Arrow and wheel steps go through step() and handle movements through drag(), and both end in
 * setPosition(), which clamps, lays out and notifies. An arrow press starts a delay timer that
 * hands over to a repeat timer, and release or cancellation stops both. Changes of content,
 * orientation or geometry recompute the handle length before the handle is placed.
 */
#include "GScrollBar.h"

#include <QtGui/QTouchEvent>
#include <QtGui/QWheelEvent>
#include <QtQml/QQmlEngine>

#include <cmath>

GScrollBarButton::GScrollBarButton(QQuickItem *parent) : QQuickItem(parent) {}

GScrollBarButton::~GScrollBarButton() = default;

void GScrollBarButton::setPressed(bool pressed)
{
    if (m_pressed == pressed)
        return;
    m_pressed = pressed;
    Q_EMIT pressedChanged();
}

void GScrollBarButton::setHovered(bool hovered)
{
    if (m_hovered == hovered)
        return;
    m_hovered = hovered;
    Q_EMIT hoveredChanged();
}

void GScrollBarButton::setBackground(QQuickItem *background)
{
    if (m_background == background)
        return;
    // The part deletes the background it replaces, so a background handed over must not be deleted
    // through a plain pointer elsewhere. Null leaves the part without one.
    delete m_background.data();
    m_background = background;
    // An item that already has a visual parent keeps it.
    if (background && !background->parentItem())
        background->setParentItem(this);
    Q_EMIT backgroundChanged();
}

GScrollBar::GScrollBar(QQuickItem *parent)
    : QQuickControl(parent),
      m_handle(new GScrollBarButton(this)),
      m_up(new GScrollBarButton(this)),
      m_down(new GScrollBarButton(this))
{
    // The bar decides for its parts; the parts take no pointer events of their own.
    for (GScrollBarButton *part : {m_handle, m_up, m_down})
        part->setAcceptedMouseButtons(Qt::NoButton);
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptTouchEvents(true);
    setProperty("handleWheel", true);
    // Matches the starting position 0, where only downward movement is possible; layoutHandle()
    // keeps this up to date later.
    m_up->setEnabled(false);
    m_down->setEnabled(true);
}

GScrollBar::~GScrollBar()
{
    stopTimers();
}

void GScrollBar::setHandleSize(qreal size)
{
    // The upper limit also keeps 1 - m_handleSize at 0.2 or more, and drag() divides by that.
    size = qBound<qreal>(0.15, size, 0.8);
    if (m_handleSize == size)
        return;
    m_handleSize = size;
    layoutHandle();
    Q_EMIT handleSizeChanged();
    // The handle's offset is derived from its size, so it moves even though the position stays the
    // same.
    Q_EMIT handlePositionChanged();
}

void GScrollBar::setStepSize(qreal size)
{
    // A lower limit above zero keeps every plain arrow step moving.
    size = qBound<qreal>(0.0001, size, 0.5);
    if (m_stepSize == size)
        return;
    m_stepSize = size;
    Q_EMIT stepSizeChanged();
}

void GScrollBar::setPosition(qreal position)
{
    position = qBound<qreal>(0, position, 1);
    // Values within 0.0001 of an end snap to it, so 0.99995 becomes 1. Without this, rounding left
    // over from repeated steps could keep an arrow enabled at the end, as layoutHandle() compares
    // with exactly 0 and 1.
    if (1 - position < 0.0001)
        position = 1;
    else if (position < 0.0001)
        position = 0;
    if (m_position == position)
        return;
    m_position = position;
    // The parts are placed before the signals, so listeners find them already at the new position.
    layoutHandle();
    Q_EMIT positionChanged();
    Q_EMIT handlePositionChanged();
}

void GScrollBar::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    Q_EMIT activeChanged();
}

void GScrollBar::setPressed(bool pressed)
{
    if (m_pressed == pressed)
        return;
    m_pressed = pressed;
    Q_EMIT pressedChanged();
}

void GScrollBar::setContentSize(qreal size)
{
    if (m_contentSize == size)
        return;
    m_contentSize = size;
    updateHandleSize();
    Q_EMIT contentSizeChanged();
}

void GScrollBar::setFlip(bool flip)
{
    if (m_flip == flip)
        return;
    // Needs no layout: flipping only chooses the step length in increase() and decrease().
    m_flip = flip;
    Q_EMIT flipChanged();
}

void GScrollBar::setWheelSize(qreal size)
{
    if (m_wheelSize == size)
        return;
    m_wheelSize = size;
    Q_EMIT wheelSizeChanged();
}

void GScrollBar::setOrientation(Qt::Orientation orientation)
{
    if (m_orientation == orientation)
        return;
    m_orientation = orientation;
    // The arrows move to the ends of the new axis, and the content is then measured against the
    // other dimension.
    layoutButtons();
    updateHandleSize();
    layoutHandle();
    Q_EMIT orientationChanged();
}

// Length between the two arrows. With 40 available it is 40 - 48 = -8; layoutHandle() clamps such
// a result and drag() gives up on it.
qreal GScrollBar::trackLength() const
{
    return (isVertical() ? availableHeight() : availableWidth()) - 2 * ButtonLength;
}

// Padding is not taken off here, unlike in trackLength().
qreal GScrollBar::viewLength() const
{
    return isVertical() ? height() : width();
}

QRectF GScrollBar::upArea() const
{
    if (isVertical())
        return QRectF(leftPadding(), topPadding(), availableWidth(), ButtonLength);
    return QRectF(leftPadding(), topPadding(), ButtonLength, availableHeight());
}

QRectF GScrollBar::downArea() const
{
    if (isVertical())
        return QRectF(leftPadding(), height() - bottomPadding() - ButtonLength, availableWidth(),
                      ButtonLength);
    return QRectF(width() - rightPadding() - ButtonLength, topPadding(), ButtonLength,
                  availableHeight());
}

QRectF GScrollBar::handleArea() const
{
    const qreal length = trackLength();
    // On a track of 200 with handle size 0.35 and position 1, the offset is 24 + 0.65 * 200 = 154
    // and the length 70, so the handle ends at 224, where the down arrow begins.
    const qreal offset = ButtonLength + handlePosition() * length;
    if (isVertical())
        return QRectF(leftPadding(), topPadding() + offset, availableWidth(), length * m_handleSize);
    return QRectF(leftPadding() + offset, topPadding(), length * m_handleSize, availableHeight());
}

void GScrollBar::layoutHandle()
{
    const qreal length = trackLength();
    const qreal along = ButtonLength + handlePosition() * length;
    const qreal handleLength = qMax<qreal>(0, length * m_handleSize);
    if (isVertical()) {
        // 20 from the inner edge with a thickness of 16 leaves a gap of 4 beside the handle.
        m_handle->setPosition(QPointF(width() - rightPadding() - 20, topPadding() + along));
        m_handle->setSize(QSizeF(HandleThickness, handleLength));
    } else {
        m_handle->setPosition(QPointF(leftPadding() + along, height() - bottomPadding() - 20));
        m_handle->setSize(QSizeF(handleLength, HandleThickness));
    }
    // At an end the arrow that leads further is disabled, and the pointer code then no longer
    // presses or hovers it.
    m_up->setEnabled(m_position > 0);
    m_down->setEnabled(m_position < 1);
}

void GScrollBar::layoutButtons()
{
    // The arrows are placed on the same rectangles that pointer presses are tested against, so
    // picture and touch area agree.
    const QRectF upRect = upArea();
    const QRectF downRect = downArea();
    m_up->setPosition(upRect.topLeft());
    m_up->setSize(upRect.size());
    m_down->setPosition(downRect.topLeft());
    m_down->setSize(downRect.size());
}

void GScrollBar::updateHandleSize()
{
    // The content is measured against the view along the bar's own axis (the width for a
    // horizontal bar), so that a horizontal bar's handle is not always the shortest.
    const qreal view = viewLength();
    // Without a length there is nothing to divide by; geometryChanged() calls again once the bar
    // has one.
    if (view <= 0)
        return;
    // With no content size known, the handle keeps its current size and is only placed.
    if (m_contentSize <= 0) {
        layoutHandle();
        return;
    }
    // The longer the content, the shorter the handle, within 0.15 .. 0.8 of the track.
    const qreal r = m_contentSize / view;
    // Content 6 times the view gives 0.8 - 6 / 15 * 0.4 = 0.64, and 27 times gives 0.4 - 27 / 18 *
    // 0.1 = 0.25.
    qreal size;
    if (r < 3)
        size = 0.8;
    else if (r < 18)
        size = 0.8 - (r / 15) * 0.4;
    else if (r < 36)
        size = 0.4 - (r / 18) * 0.1;
    else
        size = 0.15;
    setHandleSize(size);
    // setHandleSize() returns early when the size is unchanged, yet the track may have a new
    // length, so the handle is placed again here.
    layoutHandle();
}

void GScrollBar::step(qreal pageStep, bool forward)
{
    // The bar is active while the position changes, so listeners can tell a step from a position
    // set from outside. The former state is restored, so a step does not end an activity already
    // under way.
    const bool wasActive = m_active;
    setActive(true);
    setPosition(m_position + (forward ? pageStep : -pageStep));
    setActive(wasActive);
}

void GScrollBar::increase()
{
    const qreal view = viewLength();
    // The position spans the content minus the view. A view of 300 on content of 1500 gives 300 /
    // 1200 = 0.25, one page. The comparison keeps the divisor positive; content that fits uses the
    // plain step.
    step(m_flip && view < m_contentSize ? view / (m_contentSize - view) : m_stepSize, true);
}

void GScrollBar::decrease()
{
    const qreal view = viewLength();
    step(m_flip && view < m_contentSize ? view / (m_contentSize - view) : m_stepSize, false);
}

void GScrollBar::wheelIncrease()
{
    const qreal view = viewLength();
    // The wheel size is in content units: 60 on content of 1500 in a view of 300 moves by 60 /
    // 1200 = 0.05. Zero selects the plain step.
    step(m_wheelSize != 0 && view < m_contentSize ? m_wheelSize / (m_contentSize - view) : m_stepSize,
         true);
}

void GScrollBar::wheelDecrease()
{
    const qreal view = viewLength();
    step(m_wheelSize != 0 && view < m_contentSize ? m_wheelSize / (m_contentSize - view) : m_stepSize,
         false);
}

void GScrollBar::classBegin()
{
    QQuickControl::classBegin();
    // The parts are created in C++ and have no QML context of their own; they get the bar's.
    QQmlContext *context = qmlContext(this);
    for (GScrollBarButton *part : {m_handle, m_up, m_down})
        QQmlEngine::setContextForObject(part, context);
}

void GScrollBar::componentComplete()
{
    // The background of a part is a deferred property, so it is created only by this call.
    for (GScrollBarButton *part : {m_handle, m_up, m_down})
        qmlExecuteDeferred(part);
    QQuickControl::componentComplete();
    layoutButtons();
    updateHandleSize();
    layoutHandle();
}

void GScrollBar::stopTimers()
{
    if (m_delayTimer)
        killTimer(m_delayTimer);
    if (m_repeatTimer)
        killTimer(m_repeatTimer);
    // Zero stands for no timer, which pointerReleased() reads to learn whether repeating had
    // begun.
    m_delayTimer = 0;
    m_repeatTimer = 0;
}

void GScrollBar::pointerPressed(const QPointF &point)
{
    const auto hit = [&point](GScrollBarButton *part, const QRectF &area) {
        // Each part is tested on every press, so a pressed state left from before is cleared as
        // well.
        const bool pressed = part->isEnabled() && area.contains(point);
        part->setPressed(pressed);
        return pressed;
    };
    m_pressedPart = Part::None;
    if (hit(m_up, upArea()))
        m_pressedPart = Part::Up;
    if (hit(m_down, downArea()))
        m_pressedPart = Part::Down;
    // The hit test stands first so that it always runs and updates the handle's pressed state,
    // even when an arrow was hit.
    if (hit(m_handle, handleArea()) && m_pressedPart == Part::None)
        m_pressedPart = Part::Handle;
    m_lastPoint = point;
    // A press on the bare track also counts for the bar, although no part is pressed and nothing
    // moves.
    setPressed(true);
    if (m_up->isPressed() || m_down->isPressed()) {
        // Timers of an earlier press are stopped first; overwriting their ids would leave them
        // running.
        stopTimers();
        m_delayTimer = startTimer(DelayInterval);
    }
}

void GScrollBar::pointerMoved(const QPointF &point)
{
    // An arrow counts as pressed only while the pointer is over it, and only for the press
    // that began on it: a handle drag passing over an arrow presses nothing.
    const auto follow = [&point](GScrollBarButton *part, const QRectF &area, bool ownPress) {
        const bool over = part->isEnabled() && area.contains(point);
        part->setHovered(over);
        part->setPressed(over && ownPress);
    };
    follow(m_up, upArea(), m_pressedPart == Part::Up);
    follow(m_down, downArea(), m_pressedPart == Part::Down);
    // Runs before m_lastPoint is updated, because drag() measures the movement from it.
    if (m_handle->isPressed())
        drag(point);
    m_lastPoint = point;
}

void GScrollBar::pointerReleased(const QPointF &point)
{
    // Read before stopTimers() resets it: once the repeat timer runs, the release adds no step of
    // its own.
    const bool repeatStarted = m_repeatTimer != 0;
    stopTimers();
    if (m_up->isPressed()) {
        m_up->setPressed(false);
        if (!repeatStarted && upArea().contains(point))
            decrease();
    } else if (m_down->isPressed()) {
        m_down->setPressed(false);
        if (!repeatStarted && downArea().contains(point))
            increase();
    }
    if (m_handle->isPressed()) {
        m_handle->setPressed(false);
        // Takes in any movement since the last move event.
        drag(point);
    }
    m_lastPoint = point;
    m_pressedPart = Part::None;
    setPressed(false);
}

// The press was taken away (cancelled touch, lost grab): let go of everything, step nothing.
void GScrollBar::pointerCancelled()
{
    stopTimers();
    for (GScrollBarButton *part : {m_handle, m_up, m_down})
        part->setPressed(false);
    m_pressedPart = Part::None;
    m_touchId = -1;
    setPressed(false);
}

void GScrollBar::drag(const QPointF &point)
{
    const qreal length = trackLength();
    if (length <= 0)
        return;
    const qreal delta = isVertical() ? point.y() - m_lastPoint.y() : point.x() - m_lastPoint.x();
    // The handle can travel only the track minus its own length. On a track of 200 with size 0.35
    // that is 130, so moving 13 changes the position by 0.1 and the handle keeps up with the
    // pointer.
    setPosition(m_position + delta / ((1 - m_handleSize) * length));
}

void GScrollBar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        // Ignored events go on to the items below the bar.
        event->ignore();
        return;
    }
    event->accept();
    pointerPressed(event->localPos());
}

void GScrollBar::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton)) {
        event->ignore();
        return;
    }
    event->accept();
    pointerMoved(event->localPos());
}

void GScrollBar::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    pointerReleased(event->localPos());
}

void GScrollBar::mouseUngrabEvent()
{
    QQuickControl::mouseUngrabEvent();
    // After a normal release m_pressed is already false and nothing happens. A press driven by a
    // finger is left to touchUngrabEvent().
    if (m_pressed && m_touchId == -1)
        pointerCancelled();
}

void GScrollBar::updateHovered(const QPointF &point)
{
    // Disabled parts never show as hovered.
    m_up->setHovered(m_up->isEnabled() && upArea().contains(point));
    m_down->setHovered(m_down->isEnabled() && downArea().contains(point));
    m_handle->setHovered(m_handle->isEnabled() && handleArea().contains(point));
}

void GScrollBar::hoverEnterEvent(QHoverEvent *event)
{
    QQuickControl::hoverEnterEvent(event);
    updateHovered(event->posF());
}

void GScrollBar::hoverMoveEvent(QHoverEvent *event)
{
    QQuickControl::hoverMoveEvent(event);
    updateHovered(event->posF());
}

void GScrollBar::hoverLeaveEvent(QHoverEvent *event)
{
    QQuickControl::hoverLeaveEvent(event);
    for (GScrollBarButton *part : {m_handle, m_up, m_down})
        part->setHovered(false);
}

void GScrollBar::wheelEvent(QWheelEvent *event)
{
    event->accept();
    qreal delta = event->angleDelta().y();
    // Without vertical movement the horizontal one counts. Only the sign is used, so one event
    // makes one step however far the wheel turned.
    if (std::abs(delta) <= 1e-12)
        delta = event->angleDelta().x();
    if (delta / 120 < 0)
        wheelIncrease();  // turned towards the operator
    else
        wheelDecrease();
}

// One finger drives the bar, from its press (TouchBegin or a new point) to its release.
void GScrollBar::touchEvent(QTouchEvent *event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        break;
    case QEvent::TouchCancel:
        pointerCancelled();
        event->accept();
        return;
    default:
        QQuickControl::touchEvent(event);
        return;
    }
    for (const QTouchEvent::TouchPoint &point : event->touchPoints()) {
        switch (point.state()) {
        case Qt::TouchPointPressed:
            // Further fingers are ignored until the driving one is released or cancelled.
            if (m_touchId == -1) {
                m_touchId = point.id();
                pointerPressed(point.pos());
            }
            break;
        case Qt::TouchPointMoved:
            if (point.id() == m_touchId)
                pointerMoved(point.pos());
            break;
        case Qt::TouchPointReleased:
            if (point.id() == m_touchId) {
                m_touchId = -1;
                pointerReleased(point.pos());
            }
            break;
        default:
            break;
        }
    }
    // Accepting the begin event is what makes Qt deliver the later updates and the end to this
    // item.
    event->accept();
}

void GScrollBar::touchUngrabEvent()
{
    QQuickControl::touchUngrabEvent();
    // An id still set means that the finger was taken away before its release arrived.
    if (m_touchId != -1)
        pointerCancelled();
}

void GScrollBar::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_delayTimer) {
        // The delay runs once and is replaced by the repeat timer, so the first repeated step
        // comes about 400 ms after the press.
        killTimer(m_delayTimer);
        m_delayTimer = 0;
        m_repeatTimer = startTimer(RepeatInterval);
    } else if (event->timerId() == m_repeatTimer) {
        // With the pointer off the arrow neither is pressed, so ticks pass without a step and
        // stepping resumes when it returns.
        if (m_up->isPressed())
            decrease();
        else if (m_down->isPressed())
            increase();
    } else {
        QQuickControl::timerEvent(event);
    }
}

void GScrollBar::geometryChanged(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickControl::geometryChanged(newGeometry, oldGeometry);
    layoutButtons();
    // A new length also changes the ratio of content to view, so the handle size is computed
    // again.
    updateHandleSize();
    layoutHandle();
}

void GScrollBar::paddingChange(const QMarginsF &newPadding, const QMarginsF &oldPadding)
{
    QQuickControl::paddingChange(newPadding, oldPadding);
    // Padding moves the parts but does not enter viewLength(), so the handle size stays valid.
    layoutButtons();
    layoutHandle();
}
