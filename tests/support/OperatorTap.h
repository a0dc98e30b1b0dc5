#pragma once

// Taps where the operator sees the item.  An operator only ever taps what has been drawn: a
// tap made before the next layout pass lands where the item will no longer be (a column
// whose buttons move when one of them hides, a dialog still opening, a drawer sliding in).
//
// settle() waits (up to 30 s) until the item and every ancestor have no layout pending (no
// polish scheduled: rows, columns, layouts and views place their children at the next
// polish), a frame has been drawn after that, and the item has stood in the same place over
// a whole frame.  tap() settles the item, then presses and releases at its centre.  An item
// that is missing, hidden, outside its window or never settles is not tapped: tap() returns
// false and says why in a warning, so a case writes QVERIFY(Operator::tap(button)).
//
// What it cannot see: a movement that has not begun.  A drawer or pop-up whose slide starts
// with the next animation tick stands still over the first frame after open(); a case waits
// for its end place (or the pop-up's `opened`) before it taps inside it.
//
// Beside the tap: a combo box's entry picked as the operator does (pick), the one search of
// a window's items by object name, and the one picture of a window for a person to look at
// (saved in the sandbox under xvfb-run; a picture that cannot be saved is a failure).
//
// Link PendaraOperatorTap; any QQuickWindow will do (a page's own view or the whole shell,
// whose kit, ShellTestKit.h, offers the same functions in namespace ShellTest).

#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

class QObject;
class QQuickItem;
class QQuickWindow;

namespace Operator {

constexpr int kWaitMs = 30000;

// The item's rectangle in window coordinates.
QRectF sceneRect(QQuickItem *item);
// The object's name for a warning (its class when it has none).
QString describe(QObject *object);

// One frame drawn in the window after this call (the polish of every item comes before it).
bool waitForFrame(QQuickWindow *window, int timeoutMs = kWaitMs);
// No polish pending on the item and its ancestors, a frame drawn after that, and the item in
// the same place over that frame.  False (with a warning) when it is not so within the time.
bool settle(QObject *item, int timeoutMs = kWaitMs);
// Settles the item, then a press and release at its centre.
[[nodiscard]] bool tap(QObject *item);
// The same at a point in the item's own coordinates.
[[nodiscard]] bool tapAt(QObject *item, const QPointF &at);
// Settles the item, then only the press at its centre (a hold-to-run control); the case
// releases with QTest::mouseRelease.
[[nodiscard]] bool pressOn(QObject *item);
// As the operator picks entry `index` of a combo box: a tap on the box, the list scrolled to
// the entry once it has opened, a tap on the entry, and the list closed again (which is how a
// tap that did not reach the entry shows).  False, with a warning, on the first step that fails.
[[nodiscard]] bool pick(QObject *combo, int index);
// As the operator chooses option `index` of a row of radio buttons (GRadio): a tap on that
// option where it is drawn, which must make it the chosen one.  False, with a warning, when
// the option is missing, was already chosen (the tap could not show) or is not chosen after.
[[nodiscard]] bool choose(QObject *radio, int index);

// ---- item search --------------------------------------------------------------------------
// By object name, in the object tree and in the item tree (what a Repeater, a view or a
// Loader makes hangs in the item tree only): Qt's own findChild first, then the walk of both
// trees.  Null when nothing has the name.

QObject *findInWindow(QQuickWindow *window, const QString &name);     // in the whole window
QQuickItem *itemInWindow(QQuickWindow *window, const QString &name);  // the first item of that name
QObject *findIn(QObject *root, const QString &name);                  // below root (root included)
QQuickItem *itemIn(QObject *root, const QString &name);               // the first item below root
// Every item of that name below root, in the item tree only, in tree order.
QList<QQuickItem *> itemsIn(QObject *root, const QString &name);
// Whether the object is an item shown on screen (itself and every ancestor).
bool shown(QObject *object);

// ---- pictures, for a person to look at --------------------------------------------------

// The folder the suite may fill (PENDARA_SANDBOX).
QString sandbox();
// Whether pictures are taken: on a real X server (xvfb-run), not on the offscreen platform.
bool picturesTaken();
// The window's picture once it stands still: frames until two pictures in a row are the same
// (at most 3 s: a blinking cursor never stands still).
QImage settledPicture(QQuickWindow *window);
// settledPicture() saved as the sandbox's `relativePath` (folders made); false, with a
// warning, when it cannot be saved.  True when pictures are not taken.
[[nodiscard]] bool picture(QQuickWindow *window, const QString &relativePath);

} // namespace Operator
