/*
 * Drives a Qt Quick window as an operator would, with mouse events sent to the window at the place
 * where an item lies. The taps share one path: the item settles, its visibility and its point are
 * checked, then the event goes out. Picking from a list and choosing an option build on that tap
 * and wait until the control shows the effect. Searches by object name and pictures of the window
 * complete it. The waits run the event loop, so items may be deleted during a call.
 */
#include "OperatorTap.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QList>
#include <QPointer>
#include <QSignalSpy>
#include <QtQuickTest/quicktest.h>
#include <QtTest>

#include <functional>
#include <memory>

namespace Operator {

namespace {

// The ancestors are asked too, because a parent's pending polish may still move or resize the
// item.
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
    // Not null here: settle() refuses an item without a window.
    QQuickWindow *w = i->window();
    const QPoint point = i->mapToScene(at(i)).toPoint();
    // In a window 800 wide, x may be 0 to 799; a centre scrolled out of view is refused.
    if (!QRect(QPoint(0, 0), w->size()).contains(point)) {
        qWarning("%s: %d,%d lies outside the window", qPrintable(describe(i)), point.x(), point.y());
        return false;
    }
    // The window delivers the event to whatever lies at the point. True therefore means that the
    // event was sent, not that this item took it.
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

// In the window's coordinates, so that a move of an ancestor changes it as well.
QRectF sceneRect(QQuickItem *item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }

bool waitForFrame(QQuickWindow *w, int timeoutMs)
{
    if (!w)
        return false;
    // Under a threaded render loop the frame is swapped on the render thread: counted here,
    // on this one, even when the count arrives after the wait.
    const auto frames = std::make_shared<int>(0);
    const QMetaObject::Connection counting = QObject::connect(
        w, &QQuickWindow::frameSwapped, w, [frames] { ++*frames; }, Qt::QueuedConnection);
    // Asks for a frame; a window with nothing to redraw would otherwise swap none and the wait
    // would run out.
    w->update();
    const bool drawn = QTest::qWaitFor([&] { return *frames > 0; }, timeoutMs);
    // The connection's context is the window, so without this each call would leave a counter
    // behind for the window's lifetime.
    QObject::disconnect(counting);
    return drawn;
}

// Settled means that a frame was drawn, no polish is pending and the rectangle is the same as
// before that frame. An item at rest needs one frame; one that goes from x 0 to 40 in the first
// frame and stays there needs two.
bool settle(QObject *object, int timeoutMs)
{
    auto *i = qobject_cast<QQuickItem *>(object);
    if (!i || !i->window()) {
        qWarning("%s is no item in a window", qPrintable(describe(object)));
        return false;
    }
    // The wait runs the event loop: a view that rebuilds its delegates meanwhile deletes the item.
    const QPointer<QQuickItem> alive(i);
    // Taken now, since the item can no longer be asked once it is gone.
    const QString name = describe(object);
    QElapsedTimer clock;
    clock.start();
    QRectF before = sceneRect(i);
    while (clock.elapsed() < timeoutMs) {
        // The frame runs every polish pending in the window, then draws.
        const bool drawn = waitForFrame(i->window(), int(qMax<qint64>(1, timeoutMs - clock.elapsed())));
        // Comes before any further use of the item, also when no frame was drawn.
        if (!alive) {
            qWarning("%s went away while it settled", qPrintable(name));
            return false;
        }
        if (!drawn)
            break;
        const QRectF after = sceneRect(i);
        if (!polishPending(i) && after == before)
            return true;
        before = after;
    }
    qWarning("%s did not settle within %d ms (polish pending: %d, at %g,%g %gx%g)", qPrintable(name),
             timeoutMs, int(polishPending(i)), before.x(), before.y(), before.width(), before.height());
    return false;
}

bool tap(QObject *item)
{
    return actOn(item, centre, [](QQuickWindow *w, const QPoint &p) {
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, p);
    });
}

// `at` is in the item's own coordinates and is mapped to the window only after the settling.
bool tapAt(QObject *item, const QPointF &at)
{
    return actOn(item, [at](QQuickItem *) { return at; }, [](QQuickWindow *w, const QPoint &p) {
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, p);
    });
}

// Sends no release: the button stays down until the caller sends one.
bool pressOn(QObject *item)
{
    return actOn(item, centre, [](QQuickWindow *w, const QPoint &p) {
        QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, p);
    });
}

// Opens the list, brings the entry into view, taps it and waits for the list to close. The combo's
// current index is not read, so a caller that needs the choice itself confirmed must check it.
bool pick(QObject *combo, int index)
{
    if (!tap(combo))
        return false;
    QObject *popup = combo->property("popup").value<QObject *>();
    // "opened" turns true only when the popup's enter transition is over, so the entries no longer
    // move with it.
    if (!popup || !QTest::qWaitFor([popup] { return popup->property("opened").toBool(); }, kWaitMs)) {
        qWarning("%s: the list did not open", qPrintable(describe(combo)));
        return false;
    }
    auto *list = qobject_cast<QQuickItem *>(popup->property("contentItem").value<QObject *>());
    QQuickItem *entry = nullptr;
    // The order matters: a list view keeps delegates only around its visible part, so itemAtIndex
    // may find none before the positioning. An index out of range leaves `entry` null.
    if (!list || !QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, index), Q_ARG(int, 4 /* Contain */))
        || !QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, entry), Q_ARG(int, index))
        || !entry) {
        qWarning("%s: no entry %d in its list", qPrintable(describe(combo)), index);
        return false;
    }
    if (!tap(entry))
        return false;
    if (!QTest::qWaitFor([popup] { return !popup->property("visible").toBool(); }, kWaitMs)) {
        qWarning("%s: the list stayed open after the tap on entry %d", qPrintable(describe(combo)), index);
        return false;
    }
    return true;
}

bool choose(QObject *radio, int index)
{
    auto *row = qobject_cast<QQuickItem *>(radio);
    if (!row) {
        qWarning("no radio buttons to choose from (%s)", qPrintable(describe(radio)));
        return false;
    }
    // The options are the repeater's delegates, in the row's child items in their order.
    QList<QQuickItem *> options;
    // The repeater is itself a child item of the row; counted as an option, it would shift the
    // indexes.
    for (QQuickItem *child : row->childItems())
        if (!child->inherits("QQuickRepeater"))
            options << child;
    if (index < 0 || index >= options.size()) {
        qWarning("%s: no option %d", qPrintable(describe(radio)), index);
        return false;
    }
    // Refused because the wait below would succeed at once, even if the tap had no effect.
    if (radio->property("selectedIndex").toInt() == index) {
        qWarning("%s: option %d is already chosen", qPrintable(describe(radio)), index);
        return false;
    }
    if (!tap(options.at(index)))
        return false;
    if (!QTest::qWaitFor([radio, index] { return radio->property("selectedIndex").toInt() == index; }, kWaitMs)) {
        qWarning("%s: the tap on option %d did not choose it", qPrintable(describe(radio)), index);
        return false;
    }
    return true;
}

// ---- item search ----------------------------------------------------------------------------

namespace {

// The item tree's own branches: the object tree and, for items, the child items that hang
// elsewhere in the object tree (a child item whose object parent is this one is met as an
// object).
QObject *walk(QObject *root, const QString &name, bool itemsOnly)
{
    if (root->objectName() == name && (!itemsOnly || qobject_cast<QQuickItem *>(root)))
        return root;
    // Depth first: of several objects with the same name, the first one met is returned.
    for (QObject *child : root->children())
        if (QObject *found = walk(child, name, itemsOnly))
            return found;
    if (auto *i = qobject_cast<QQuickItem *>(root)) {
        for (QQuickItem *child : i->childItems())
            if (child->parent() != root)
                if (QObject *found = walk(child, name, itemsOnly))
                    return found;
    }
    return nullptr;
}

// Qt's own search of the object tree first (what findChild finds, it finds), then the walk.
QObject *search(QObject *root, const QString &name, bool itemsOnly)
{
    if (!root)
        return nullptr;
    // findChild looks at descendants only, so the root's own name is compared here.
    if (root->objectName() == name && (!itemsOnly || qobject_cast<QQuickItem *>(root)))
        return root;
    if (QObject *found = itemsOnly ? root->findChild<QQuickItem *>(name) : root->findChild<QObject *>(name))
        return found;
    return walk(root, name, itemsOnly);
}

QObject *searchWindow(QQuickWindow *w, const QString &name, bool itemsOnly)
{
    if (!w)
        return nullptr;
    if (QObject *found = itemsOnly ? w->findChild<QQuickItem *>(name) : w->findChild<QObject *>(name))
        return found;
    // The content item is the top of the visual tree, from which the walk reaches items whose
    // object parents lie outside the window's object tree.
    return walk(w->contentItem(), name, itemsOnly);
}

// Goes by child items alone, each parent before its children. A match is searched as well, so
// matches nested in one another are all found; the starting item itself is not compared.
void collect(QQuickItem *item, const QString &name, QList<QQuickItem *> *found)
{
    for (QQuickItem *child : item->childItems()) {
        if (child->objectName() == name)
            found->append(child);
        collect(child, name, found);
    }
}

} // namespace

QObject *findInWindow(QQuickWindow *window, const QString &name) { return searchWindow(window, name, false); }
QQuickItem *itemInWindow(QQuickWindow *window, const QString &name)
{
    return qobject_cast<QQuickItem *>(searchWindow(window, name, true));
}
QObject *findIn(QObject *root, const QString &name) { return search(root, name, false); }
QQuickItem *itemIn(QObject *root, const QString &name) { return qobject_cast<QQuickItem *>(search(root, name, true)); }

QList<QQuickItem *> itemsIn(QObject *root, const QString &name)
{
    QList<QQuickItem *> found;
    if (auto *i = qobject_cast<QQuickItem *>(root))
        collect(i, name, &found);
    return found;
}

// isVisible() is the effective state: an item in a hidden parent is not shown. Null or an object
// that is no item gives false.
bool shown(QObject *object)
{
    auto *i = qobject_cast<QQuickItem *>(object);
    return i && i->isVisible();
}

QString sandbox() { return QString::fromLocal8Bit(qgetenv("PENDARA_SANDBOX")); }

bool picturesTaken() { return QGuiApplication::platformName() != QLatin1String("offscreen"); }

// Grabs until two pictures in a row are equal, so at least two unless the time runs out first. A
// window that never rests gives its last picture once 3000 ms have passed; the time is checked
// after each round, so the call may take longer.
QImage settledPicture(QQuickWindow *w)
{
    if (!w)
        return QImage();
    // Tips that slide in, dialogs that fade, pages that fill their rows come to rest.
    QImage last;
    QElapsedTimer clock;
    clock.start();
    do {
        waitForFrame(w, 5000);
        const QImage now = w->grabWindow();
        if (!last.isNull() && now == last)
            break;
        last = now;
    } while (clock.elapsed() < 3000);
    return last;
}

bool picture(QQuickWindow *w, const QString &relativePath)
{
    // True without a file, so that a suite does not fail on a platform where no pictures are
    // taken.
    if (!picturesTaken())
        return true;
    const QString path = sandbox() + QLatin1Char('/') + relativePath;
    // QImage::save() creates no folders, so the path's folder is made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QImage shot = settledPicture(w);
    // A null window ends here too, as its picture is null.
    if (shot.isNull() || !shot.save(path)) {
        qWarning("cannot save %s", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace Operator
