#include "FramelessWindow.h"
#include "GPendant.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QInputMethod>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QTouchEvent>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatforminputcontext.h>
#include <QtGui/qpa/qplatformintegration.h>
#include <QtQuick/QQuickItem>

const QSize FramelessWindow::PcSize(1022, 530);

namespace {

// Space left at the right end of the title bar for the window's own buttons.
const int TitleButtonsWidth = 84;

// The keyboard's rectangle as the keyboard itself reports it, in window coordinates.
QRectF keyboardRect()
{
    QPlatformIntegration *integration = QGuiApplicationPrivate::platformIntegration();
    QPlatformInputContext *context = integration ? integration->inputContext() : nullptr;
    return context ? context->keyboardRect() : QRectF();
}

bool keyboardShown()
{
    return QGuiApplication::inputMethod()->isVisible();
}

} // namespace

FramelessWindow::FramelessWindow(QWindow *parent)
    : QQuickWindow(parent), m_titleArea(0, 0, width() - 16, TitleHeight)
{
    setFlags(flags() | Qt::Window | Qt::FramelessWindowHint);
    connect(this, &QWindow::widthChanged, this, [this](int width) {
        m_titleArea = QRect(0, 0, width - TitleButtonsWidth, TitleHeight);
    });
}

FramelessWindow::~FramelessWindow() = default;

void FramelessWindow::setMovable(bool movable)
{
    if (m_movable == movable)
        return;
    m_movable = movable;
    Q_EMIT movableChanged();
}

void FramelessWindow::setResizable(bool resizable)
{
    if (m_resizable == resizable)
        return;
    m_resizable = resizable;
    Q_EMIT resizableChanged();
}

int FramelessWindow::regionAt(const QPointF &point) const
{
    const qreal x = point.x();
    const qreal y = point.y();
    const qreal w = width();
    const qreal h = height();
    const bool left = 0 <= x && x <= Border;
    const bool right = w - Border <= x && x <= w;
    const bool top = 0 <= y && y <= Border;
    const bool bottom = h - Border <= y && y <= h;
    const bool middleY = Border < y && y < h - Border;
    if (left && top)
        return TopLeft;
    if (right && top)
        return TopRight;
    if (left && middleY)
        return Left;
    if (right && middleY)
        return Right;
    if (Border < x && x < w - Border && bottom)
        return Bottom;
    if (left && bottom)
        return BottomLeft;
    if (right && bottom)
        return BottomRight;
    // The top edge between the corners is title (or nothing), never a resize border.
    return m_titleArea.contains(point.toPoint()) ? Title : Elsewhere;
}

bool FramelessWindow::forwardToKeyboard(QKeyEvent *event)
{
    if (!keyboardShown())
        return false;
    if (!m_keyboard && contentItem()) {
        const QList<QQuickItem *> children = contentItem()->childItems();
        for (QQuickItem *child : children) {
            if (child->objectName() == QLatin1String("SoftKeyboard")) {
                m_keyboard = child;
                break;
            }
        }
    }
    if (!m_keyboard)
        return false;
    QCoreApplication::sendEvent(m_keyboard, event);
    return true;
}

void FramelessWindow::keyPressEvent(QKeyEvent *event)
{
    if (!forwardToKeyboard(event))
        QQuickWindow::keyPressEvent(event);
}

void FramelessWindow::keyReleaseEvent(QKeyEvent *event)
{
    if (!forwardToKeyboard(event))
        QQuickWindow::keyReleaseEvent(event);
}

// The region is taken where the press lands: a finger gives no hover moves before it, so a
// region remembered from an earlier pointer would let any press drag the window.
void FramelessWindow::pointerPressed(const QPointF &local, const QPoint &global)
{
    m_pressPoint = global;
    m_startPosition = position();
    m_startSize = size();
    m_region = regionAt(local);
}

void FramelessWindow::pointerDragged(const QPoint &global)
{
    if (m_movable && m_region == Title)
        setPosition(m_startPosition + (global - m_pressPoint));
    else if (m_resizable)
        resizeByRegion(global);
}

void FramelessWindow::pointerReleased()
{
    m_startPosition = position();
}

void FramelessWindow::mousePressEvent(QMouseEvent *event)
{
    if (m_touchId == -1)
        pointerPressed(event->windowPos(), event->globalPos());
    QQuickWindow::mousePressEvent(event);
}

void FramelessWindow::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton)) {
        m_region = regionAt(event->windowPos());
        if (m_resizable)
            updateCursor();
    } else if (m_touchId == -1) {
        pointerDragged(event->globalPos());
    }
    QQuickWindow::mouseMoveEvent(event);
}

void FramelessWindow::mouseReleaseEvent(QMouseEvent *event)
{
    pointerReleased();
    QQuickWindow::mouseReleaseEvent(event);
    hideKeyboardOutside(event->windowPos());
}

// Lifting the pointer outside the keyboard and the field being edited closes the keyboard.
// Called once the release has been delivered, so that a tap on another field has moved the
// focus there first.
void FramelessWindow::hideKeyboardOutside(const QPointF &windowPos)
{
    if (!keyboardShown() || keyboardRect().contains(windowPos))
        return;
    auto *item = qobject_cast<QQuickItem *>(focusObject());
    if (!item || !item->isEnabled() || !item->hasActiveFocus())
        return;
    if (item->contains(item->mapFromScene(windowPos)))
        return;
    QGuiApplication::inputMethod()->hide();
    item->setFocus(false);
}

bool FramelessWindow::event(QEvent *event)
{
    // Touch reaches a Qt Quick window as touch, not as mouse: drag the window by the first
    // finger that lands, with the same rule as the mouse; that finger lifting closes the
    // keyboard as a mouse release does (the pendant's screen is touch only).
    bool lifted = false;
    QPointF liftedAt;
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
        const auto *touch = static_cast<QTouchEvent *>(event);
        for (const QTouchEvent::TouchPoint &point : touch->touchPoints()) {
            if (point.state() == Qt::TouchPointPressed && m_touchId == -1) {
                m_touchId = point.id();
                pointerPressed(point.pos(), point.screenPos().toPoint());
            } else if (point.id() == m_touchId && point.state() == Qt::TouchPointMoved) {
                pointerDragged(point.screenPos().toPoint());
            } else if (point.id() == m_touchId && point.state() == Qt::TouchPointReleased) {
                m_touchId = -1;
                pointerReleased();
                lifted = true;
                liftedAt = point.pos();
            }
        }
        break;
    }
    case QEvent::TouchCancel:
        m_touchId = -1;
        break;
    default:
        break;
    }
    const bool handled = QQuickWindow::event(event);
    if (lifted)
        hideKeyboardOutside(liftedAt);
    return handled;
}

void FramelessWindow::releasePointerGrab()
{
    if (QQuickItem *grabber = mouseGrabberItem()) {
        grabber->ungrabMouse();
        grabber->ungrabTouchPoints();
    }
}

void FramelessWindow::updateCursor()
{
    Qt::CursorShape shape = Qt::ArrowCursor;
    switch (m_region) {
    case TopLeft:
    case BottomRight:
        shape = Qt::SizeFDiagCursor;
        break;
    case TopRight:
    case BottomLeft:
        shape = Qt::SizeBDiagCursor;
        break;
    case Top:
    case Bottom:
        shape = Qt::SizeVerCursor;
        break;
    case Left:
    case Right:
        shape = Qt::SizeHorCursor;
        break;
    case Title:
        shape = Qt::ArrowCursor;
        break;
    default:
        if (m_cursorSet) {
            unsetCursor();
            m_cursorSet = false;
        }
        return;
    }
    setCursor(QCursor(shape));
    m_cursorSet = true;
}

void FramelessWindow::resizeByRegion(const QPoint &global)
{
    const QPoint d = global - m_pressPoint;
    if (d.isNull())
        return;
    QRect geometry(m_startPosition, m_startSize);
    const bool leftSide = m_region == Left || m_region == TopLeft || m_region == BottomLeft;
    const bool rightSide = m_region == Right || m_region == TopRight || m_region == BottomRight;
    const bool topSide = m_region == TopLeft || m_region == TopRight;
    const bool bottomSide = m_region == Bottom || m_region == BottomLeft || m_region == BottomRight;

    int x = m_startPosition.x();
    int y = m_startPosition.y();
    int w = m_startSize.width();
    int h = m_startSize.height();
    if (leftSide) {
        x += d.x();
        w -= d.x();
    } else if (rightSide) {
        w += d.x();
    }
    if (topSide) {
        y += d.y();
        h -= d.y();
    } else if (bottomSide) {
        h += d.y();
    }
    // Below the minimum the moving edge stops and the opposite edge stays where it was.
    if (w <= minimumWidth()) {
        w = minimumWidth();
        if (leftSide)
            x = m_startPosition.x() + m_startSize.width() - w;
    }
    if (h <= minimumHeight()) {
        h = minimumHeight();
        if (topSide)
            y = m_startPosition.y() + m_startSize.height() - h;
    }
    geometry = QRect(x, y, w, h);
    setGeometry(geometry);
    update();
}

void FramelessWindow::resizeEvent(QResizeEvent *event)
{
    QQuickWindow::resizeEvent(event);
    // The PC window keeps the PC teach pendant's size; the pendant keeps its fixed screen.
    if (Pendara::isPendant() || size() == PcSize)
        return;
    setMinimumSize(PcSize);
    setGeometry(x(), y(), PcSize.width(), PcSize.height());
}
