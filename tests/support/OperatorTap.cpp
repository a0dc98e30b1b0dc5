#include "OperatorTap.h"

#include <QElapsedTimer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtQuickTest/quicktest.h>
#include <QtTest>

#include <functional>

namespace Operator {

namespace {

bool polishPending(QQuickItem *item)
{
    for (QQuickItem *p = item; p; p = p->parentItem())
        if (QQuickTest::qIsPolishScheduled(p))
            return true;
    return false;
}

// Settles the item, checks what the operator would see, then hands the point (taken after
// the settling: the place and the size may be the layout's) to `act`.
bool actOn(QObject *object, const std::function<QPointF(QQuickItem *)> &at,
           const std::function<void(QQuickWindow *, const QPoint &)> &act)
{
    auto *i = qobject_cast<QQuickItem *>(object);
    if (!i) {
        qWarning("nothing to tap (%s)", qPrintable(describe(object)));
        return false;
    }
    if (!settle(i))
        return false;
    if (!i->isVisible()) {
        qWarning("%s is not shown: not tapped", qPrintable(describe(i)));
        return false;
    }
    QQuickWindow *w = i->window();
    const QPoint point = i->mapToScene(at(i)).toPoint();
    if (!QRect(QPoint(0, 0), w->size()).contains(point)) {
        qWarning("%s: %d,%d lies outside the window", qPrintable(describe(i)), point.x(), point.y());
        return false;
    }
    act(w, point);
    return true;
}

QPointF centre(QQuickItem *i) { return QPointF(i->width() / 2, i->height() / 2); }

} // namespace

QString describe(QObject *object)
{
    if (!object)
        return QStringLiteral("(nothing)");
    const QString name = object->objectName();
    return name.isEmpty() ? QString::fromLatin1(object->metaObject()->className()) : name;
}

QRectF sceneRect(QQuickItem *item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }

bool waitForFrame(QQuickWindow *w, int timeoutMs)
{
    if (!w)
        return false;
    QSignalSpy frames(w, &QQuickWindow::frameSwapped);
    w->update();
    return frames.wait(timeoutMs);
}

bool settle(QObject *object, int timeoutMs)
{
    auto *i = qobject_cast<QQuickItem *>(object);
    if (!i || !i->window()) {
        qWarning("%s is no item in a window", qPrintable(describe(object)));
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    QRectF before = sceneRect(i);
    while (clock.elapsed() < timeoutMs) {
        // The frame runs every polish pending in the window, then draws.
        if (!waitForFrame(i->window(), int(qMax<qint64>(1, timeoutMs - clock.elapsed()))))
            break;
        const QRectF after = sceneRect(i);
        if (!polishPending(i) && after == before)
            return true;
        before = after;
    }
    qWarning("%s did not settle within %d ms (polish pending: %d, at %g,%g %gx%g)", qPrintable(describe(object)),
             timeoutMs, int(polishPending(i)), before.x(), before.y(), before.width(), before.height());
    return false;
}

bool tap(QObject *item)
{
    return actOn(item, centre, [](QQuickWindow *w, const QPoint &p) {
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, p);
    });
}

bool tapAt(QObject *item, const QPointF &at)
{
    return actOn(item, [at](QQuickItem *) { return at; }, [](QQuickWindow *w, const QPoint &p) {
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, p);
    });
}

bool pressOn(QObject *item)
{
    return actOn(item, centre, [](QQuickWindow *w, const QPoint &p) {
        QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, p);
    });
}

} // namespace Operator
