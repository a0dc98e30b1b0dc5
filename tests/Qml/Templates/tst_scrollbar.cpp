/*
 * Drives a GScrollBar inside a shown window and checks its value ranges, layout, arrows, dragging,
 * wheel and hover. The bar is rebuilt before each test and data row, so every run starts at
 * position 0 with the same size and content. Tests take points from the areas the bar reports, and
 * press, move and release turn them into window events for mouse or touch. The expected numbers
 * rest on the geometry set in init: a 300 pixel view over 1200 pixels of content leaves 900 to
 * scroll.
 */
#include <GScrollBar.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QScopedPointer>
#include <QtGui/QTouchDevice>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

// The scroll bar in a real window, driven by mouse, touch and wheel at the places its
// parts occupy.
class TestScrollBar : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void clamping_data();
    void clamping();
    void handleSizeFromContent_data();
    void handleSizeFromContent();
    void steps_data();
    void steps();
    void partsLayout();
    void arrowsFollowPosition();
    void clickArrow_data();
    void clickArrow();
    void disabledArrowDoesNothing_data();
    void disabledArrowDoesNothing();
    void holdArrowRepeats_data();
    void holdArrowRepeats();
    void leavingArrowStopsRepeat();
    void dragHandle_data();
    void dragHandle();
    void dragEndingOverArrowDoesNotStep_data();
    void dragEndingOverArrowDoesNotStep();
    void cancelledTouchStepsNothing();
    void wheel_data();
    void wheel();
    void hover();

public:
    // Public because the metatype declaration below the class has to name it.
    enum Input { Mouse, Touch };

private:
    void press(Input input, const QPointF &point);
    void move(Input input, const QPointF &point);
    void release(Input input, const QPointF &point);
    // Points in the tests are in the bar's own coordinates, but events go to the window. With the
    // bar at (10, 20), the centre of the up arrow at (20, 12) becomes (30, 32).
    QPoint toWindow(const QPointF &point) const { return m_bar->mapToScene(point).toPoint(); }

    // Created once and shared by the tests, unlike the engine, window and bar, which init
    // replaces.
    QTouchDevice *m_touch = nullptr;
    QScopedPointer<QQmlEngine> m_engine;
    QScopedPointer<QQuickWindow> m_window;
    // Held as a plain pointer and deleted by cleanup, since neither the engine nor the window is
    // given ownership of it.
    GScrollBar *m_bar = nullptr;
};

// Lets Input be stored in a QVariant, which the test data columns need.
Q_DECLARE_METATYPE(TestScrollBar::Input)

void TestScrollBar::initTestCase()
{
    m_touch = QTest::createTouchDevice();
}

void TestScrollBar::init()
{
    m_engine.reset(new QQmlEngine);
    QQmlComponent component(m_engine.data());
    component.setData(QByteArrayLiteral(
        "import QtQuick 2.14\nimport TPTemplates 2.14\n"
        "GScrollBar {\n"
        "  x: 10; y: 20; width: 40; height: 300; contentSize: 1200\n"
        "  handle.background: Rectangle { objectName: 'handleLook'; anchors.fill: parent }\n"
        "  up.background: Rectangle { objectName: 'upLook'; anchors.fill: parent }\n"
        "  down.background: Rectangle { objectName: 'downLook'; anchors.fill: parent }\n"
        "}"), QUrl(QStringLiteral("file:///bar.qml")));
    // The cast gives null both when the document fails to load and when its root is another type,
    // so the check below covers the two cases.
    m_bar = qobject_cast<GScrollBar *>(component.create());
    QVERIFY2(m_bar, qPrintable(component.errorString()));
    m_window.reset(new QQuickWindow);
    m_window->resize(100, 400);
    // Sets the visual parent only. The window shows the bar and sends it events but does not
    // delete it.
    m_bar->setParentItem(m_window->contentItem());
    m_window->show();
    // Events sent before the window is exposed could miss the bar, so the tests start after that.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.data()));
}

// The order matters: the bar goes first, while the engine that created it and the window that
// shows it are still alive.
void TestScrollBar::cleanup()
{
    delete m_bar;
    m_bar = nullptr;
    m_window.reset();
    m_engine.reset();
}

// The touch sequence is a temporary that sends its event when it is destroyed, at the end of the
// statement. Press, move and release use the same touch id 0, so the bar sees them as one finger.
void TestScrollBar::press(Input input, const QPointF &point)
{
    if (input == Mouse)
        QTest::mousePress(m_window.data(), Qt::LeftButton, Qt::NoModifier, toWindow(point));
    else
        QTest::touchEvent(m_window.data(), m_touch).press(0, toWindow(point), m_window.data());
}

void TestScrollBar::move(Input input, const QPointF &point)
{
    if (input == Mouse) {
        // QTest's mouse move carries no button; the bar needs a real drag event.
        QMouseEvent event(QEvent::MouseMove, toWindow(point), m_window->mapToGlobal(toWindow(point)),
                          Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        // Delivered before the call returns, so a test can read the new position on its next line.
        QCoreApplication::sendEvent(m_window.data(), &event);
    } else {
        QTest::touchEvent(m_window.data(), m_touch).move(0, toWindow(point), m_window.data());
    }
}

void TestScrollBar::release(Input input, const QPointF &point)
{
    if (input == Mouse)
        QTest::mouseRelease(m_window.data(), Qt::LeftButton, Qt::NoModifier, toWindow(point));
    else
        QTest::touchEvent(m_window.data(), m_touch).release(0, toWindow(point), m_window.data());
}

// The rows span the accepted ranges: handle size 0.15 to 0.8, step size 0.0001 to 0.5 and position
// 0 to 1. A position very close to an end also snaps onto it, so 0.99995 is stored as 1 and
// 0.00005 as 0. The snap has to be exact, because QCOMPARE has no tolerance around zero.
void TestScrollBar::clamping_data()
{
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<double>("written");
    QTest::addColumn<double>("stored");

    QTest::newRow("handle too long") << QByteArray("handleSize") << 0.9 << 0.8;
    QTest::newRow("handle too short") << QByteArray("handleSize") << 0.1 << 0.15;
    QTest::newRow("step too large") << QByteArray("stepSize") << 0.7 << 0.5;
    QTest::newRow("step zero") << QByteArray("stepSize") << 0.0 << 0.0001;
    QTest::newRow("position past the end") << QByteArray("position") << 1.00005 << 1.0;
    QTest::newRow("position before the start") << QByteArray("position") << -0.2 << 0.0;
    QTest::newRow("position just short of the end") << QByteArray("position") << 0.99995 << 1.0;
    QTest::newRow("position just after the start") << QByteArray("position") << 0.00005 << 0.0;
    QTest::newRow("position inside") << QByteArray("position") << 0.5 << 0.5;
}

void TestScrollBar::clamping()
{
    QFETCH(QByteArray, property);
    QFETCH(double, written);
    QFETCH(double, stored);

    m_bar->setContentSize(0);  // keep the handle size where it is written
    // Writes by property name, the way QML does, and a misspelt name in a row makes setProperty
    // return false.
    QVERIFY(m_bar->setProperty(property.constData(), written));
    QCOMPARE(m_bar->property(property.constData()).toDouble(), stored);
}

// The content is measured in views of 300 pixels. 1500 is five views and gives 0.8 - 0.133 =
// 0.667; 9000 is thirty views and gives 0.4 - 0.167 = 0.233. The first and last rows hold the
// limits: two views still give the largest handle, 0.8, and forty give the smallest, 0.15.
void TestScrollBar::handleSizeFromContent_data()
{
    QTest::addColumn<double>("content");
    QTest::addColumn<double>("handleSize");

    QTest::newRow("twice the view") << 600.0 << 0.8;
    QTest::newRow("five views") << 1500.0 << 0.8 - 5.0 / 15 * 0.4;
    QTest::newRow("thirty views") << 9000.0 << 0.4 - 30.0 / 18 * 0.1;
    QTest::newRow("forty views") << 12000.0 << 0.15;
}

void TestScrollBar::handleSizeFromContent()
{
    QFETCH(double, content);
    QFETCH(double, handleSize);

    m_bar->setContentSize(content);
    // The track is 300 minus two arrows of 24, so 252 pixels; a handle size of 0.8 makes the
    // handle 201.6 long.
    QCOMPARE(m_bar->handleSize(), handleSize);
    // The handle item follows: its length is the track times the handle size.
    QCOMPARE(m_bar->handle()->height(), (300.0 - 48) * handleSize);

    // Turned on its side the bar measures the content against its width.
    m_bar->setOrientation(Qt::Horizontal);
    // The width now equals the former height, so the same number of views, and with it the same
    // handle size, must come out.
    m_bar->setSize(QSizeF(300, 40));
    QCOMPARE(m_bar->handleSize(), handleSize);
    QCOMPARE(m_bar->handle()->width(), (300.0 - 48) * handleSize);
}

// With flip on, a step moves by one view: 300 of the 900 hidden pixels, or 1/3. With flip off it
// moves by the default step size of 0.1. A wheel step ignores flip: it moves wheelSize pixels,
// here 120 / 900, and falls back to the step size when wheelSize is 0.
void TestScrollBar::steps_data()
{
    QTest::addColumn<bool>("flip");
    QTest::addColumn<double>("wheelSize");
    QTest::addColumn<bool>("wheelStep");
    QTest::addColumn<double>("expected");

    QTest::newRow("flip pages") << true << 0.0 << false << 1.0 / 3;
    QTest::newRow("no flip steps") << false << 0.0 << false << 0.1;
    QTest::newRow("wheel by pixels") << true << 120.0 << true << 120.0 / 900;
    QTest::newRow("wheel without size") << true << 0.0 << true << 0.1;
}

void TestScrollBar::steps()
{
    QFETCH(bool, flip);
    QFETCH(double, wheelSize);
    QFETCH(bool, wheelStep);
    QFETCH(double, expected);

    m_bar->setFlip(flip);
    m_bar->setWheelSize(wheelSize);
    // Expects two changes, on and off again, so the bar reports activity during a programmatic
    // step and is idle afterwards.
    QSignalSpy active(m_bar, &GScrollBar::activeChanged);
    if (wheelStep)
        m_bar->wheelIncrease();
    else
        m_bar->increase();
    QCOMPARE(m_bar->position(), expected);
    QCOMPARE(active.count(), 2);  // active for the step only
    QVERIFY(!m_bar->isActive());
    if (wheelStep)
        m_bar->wheelDecrease();
    else
        m_bar->decrease();
    // The step back must land on the start itself, as no rounding remainder is tolerated next to
    // zero.
    QCOMPARE(m_bar->position(), 0.0);
}

// Padding 2 leaves a track of 300 - 4 - 48 = 248 pixels that starts at 2 + 24 = 26. At position
// 0.5 the handle is preceded by half of the free track: a handle size of 0.5, for example, would
// put it at 26 + 62 = 88.
void TestScrollBar::partsLayout()
{
    m_bar->setPadding(2);
    m_bar->setPosition(0.5);
    const qreal length = 300 - 4 - 48;
    const qreal handleSize = m_bar->handleSize();
    QCOMPARE(m_bar->upArea(), QRectF(2, 2, 36, 24));
    QCOMPARE(m_bar->downArea(), QRectF(2, 300 - 2 - 24, 36, 24));
    QCOMPARE(m_bar->handleArea(), QRectF(2, 2 + 24 + (1 - handleSize) * 0.5 * length, 36, length * handleSize));
    // The handle item is narrower than the area that reacts to it. It covers 18 to 34 across the
    // bar, while handleArea takes the full padded width from 2 to 38.
    QCOMPARE(m_bar->handle()->position(), QPointF(40 - 2 - 20, 2 + 24 + (1 - handleSize) * 0.5 * length));
    QCOMPARE(m_bar->handle()->width(), 16.0);
    QCOMPARE(m_bar->up()->position(), QPointF(2, 2));
    QCOMPARE(m_bar->down()->position(), QPointF(2, 274));

    m_bar->setOrientation(Qt::Horizontal);
    QVERIFY(m_bar->isHorizontal());
    // Turning the bar does not swap its sides, so the test resizes it before checking the mirrored
    // layout.
    m_bar->setSize(QSizeF(300, 40));
    QCOMPARE(m_bar->upArea(), QRectF(2, 2, 24, 36));
    QCOMPARE(m_bar->downArea(), QRectF(300 - 2 - 24, 2, 24, 36));
    QCOMPARE(m_bar->handle()->y(), 40.0 - 2 - 20);
    QCOMPARE(m_bar->handle()->height(), 16.0);

    // The looks came from QML through the deferred backgrounds.
    QVERIFY(m_bar->handle()->background());
    QCOMPARE(m_bar->handle()->background()->objectName(), QStringLiteral("handleLook"));
    QCOMPARE(m_bar->handle()->background()->parentItem(), m_bar->handle());
    QCOMPARE(m_bar->property("handleWheel").toBool(), true);
}

// An arrow is enabled only while there is room to move its way. The new bar stands at 0, so up
// starts disabled.
void TestScrollBar::arrowsFollowPosition()
{
    QVERIFY(!m_bar->up()->isEnabled());
    QVERIFY(m_bar->down()->isEnabled());
    m_bar->setPosition(1);
    QVERIFY(m_bar->up()->isEnabled());
    QVERIFY(!m_bar->down()->isEnabled());
    m_bar->setPosition(0.3);
    QVERIFY(m_bar->up()->isEnabled());
    QVERIFY(m_bar->down()->isEnabled());
}

// These two rows also serve the hold and drag tests, whose data functions call this one.
void TestScrollBar::clickArrow_data()
{
    QTest::addColumn<Input>("input");
    QTest::newRow("mouse") << Mouse;
    QTest::newRow("touch") << Touch;
}

void TestScrollBar::clickArrow()
{
    QFETCH(Input, input);
    // Without this a click would move a whole view, 1/3, and not the step of 0.1 expected below.
    m_bar->setFlip(false);
    const QPointF down = m_bar->downArea().center();
    press(input, down);
    QVERIFY(m_bar->down()->isPressed());
    QVERIFY(m_bar->isPressed());
    QCOMPARE(m_bar->position(), 0.0);  // a click steps on release
    // Stays well under the 300 ms hold delay, so the release still counts as a click.
    QTest::qWait(100);
    release(input, down);
    QVERIFY(!m_bar->down()->isPressed());
    QVERIFY(!m_bar->isPressed());
    QCOMPARE(m_bar->position(), 0.1);

    // The first click left the bar at 0.1, which is what enables the up arrow for this one.
    const QPointF up = m_bar->upArea().center();
    press(input, up);
    release(input, up);
    QCOMPARE(m_bar->position(), 0.0);
}

void TestScrollBar::disabledArrowDoesNothing_data()
{
    QTest::addColumn<Input>("input");
    QTest::addColumn<double>("position");
    QTest::newRow("mouse up at the start") << Mouse << 0.0;
    QTest::newRow("touch up at the start") << Touch << 0.0;
    QTest::newRow("mouse down at the end") << Mouse << 1.0;
    QTest::newRow("touch down at the end") << Touch << 1.0;
}

void TestScrollBar::disabledArrowDoesNothing()
{
    QFETCH(Input, input);
    QFETCH(double, position);
    m_bar->setPosition(position);
    // Picks the arrow that is disabled at this end: up at 0, down at 1.
    const QPointF point = position == 0 ? m_bar->upArea().center() : m_bar->downArea().center();
    press(input, point);
    QVERIFY(!m_bar->up()->isPressed());
    QVERIFY(!m_bar->down()->isPressed());
    // Longer than the hold delay plus one repeat interval, so a repeat started by the press would
    // have moved the bar by now.
    QTest::qWait(500);
    release(input, point);
    QCOMPARE(m_bar->position(), position);
}

void TestScrollBar::holdArrowRepeats_data()
{
    clickArrow_data();
}

// Held for a second: nothing before 300 ms, then one step every 100 ms, none on release.
void TestScrollBar::holdArrowRepeats()
{
    QFETCH(Input, input);
    m_bar->setFlip(false);
    // Small steps keep the bar far from its end: seven of them reach just 0.07, and the position
    // divided by 0.01 gives the step count.
    m_bar->setStepSize(0.01);
    const QPointF down = m_bar->downArea().center();
    QElapsedTimer clock;
    press(input, down);
    clock.start();
    QTest::qWait(250);
    // A slow machine may sleep past the 300 ms delay, in which case a position of 0 can no longer
    // be demanded.
    if (clock.elapsed() < 300)
        QCOMPARE(m_bar->position(), 0.0);
    QTRY_VERIFY_WITH_TIMEOUT(m_bar->position() > 0, 2000);
    // The first step is due at 400 ms, after the delay and one interval. The clock starts slightly
    // later than the press, which is why 390 is accepted.
    QVERIFY2(clock.elapsed() >= 390, qPrintable(QString::number(clock.elapsed())));
    while (clock.elapsed() < 1000)
        QTest::qWait(10);
    const qreal held = m_bar->position();
    // Added steps of 0.01 may miss the exact decimal by a rounding error, so the quotient is
    // rounded to a whole count.
    const int steps = qRound(held / 0.01);
    // 400, 500 ... 1000 ms: at most seven steps, fewer only when the machine lags.
    QVERIFY2(steps >= 3 && steps <= 7, qPrintable(QString::number(steps)));
    release(input, down);
    // A release after repeating must not add the step that a short click makes on release.
    QCOMPARE(m_bar->position(), held);
    QTest::qWait(250);
    QCOMPARE(m_bar->position(), held);  // timers stopped
}

// Sliding off a held arrow pauses the repeat, and sliding back resumes it, with the button down
// the whole time.
void TestScrollBar::leavingArrowStopsRepeat()
{
    m_bar->setFlip(false);
    m_bar->setStepSize(0.01);
    const QPointF down = m_bar->downArea().center();
    const QPointF away = QPointF(down.x(), 150);
    press(Mouse, down);
    // Waits until the repeat is really running; otherwise the pause checked below could be just
    // the initial delay.
    QTRY_VERIFY_WITH_TIMEOUT(m_bar->position() > 0, 2000);
    move(Mouse, away);
    QVERIFY(!m_bar->down()->isPressed());
    const qreal off = m_bar->position();
    // Covers the full 300 ms delay as well as the 100 ms interval, so a timer left running in
    // either phase would show.
    QTest::qWait(350);
    QCOMPARE(m_bar->position(), off);
    move(Mouse, down);
    QVERIFY(m_bar->down()->isPressed());
    QTRY_VERIFY_WITH_TIMEOUT(m_bar->position() > off, 2000);
    release(Mouse, down);
}

void TestScrollBar::dragHandle_data()
{
    clickArrow_data();
}

// The handle can travel (1 - handleSize) * 252 pixels, and a drag changes the position by its
// share of that. With a handle size of 0.5, for example, 30 of 126 pixels would give 0.238. The
// bar starts at 0, so the share is the position itself.
void TestScrollBar::dragHandle()
{
    QFETCH(Input, input);
    const qreal length = 300 - 48;
    const qreal handleSize = m_bar->handleSize();
    const QPointF start = m_bar->handleArea().center();
    press(input, start);
    QVERIFY(m_bar->handle()->isPressed());
    // The offset is a whole number of pixels, so rounding to window points shifts both ends alike
    // and the distance stays exactly 30.
    move(input, start + QPointF(0, 30));
    QCOMPARE(m_bar->position(), 30 / ((1 - handleSize) * length));
    // Released 20 pixels beyond the last move, so the release point itself has to be applied to
    // the position.
    release(input, start + QPointF(0, 50));
    QVERIFY(!m_bar->handle()->isPressed());
    QCOMPARE(m_bar->position(), 50 / ((1 - handleSize) * length));
}

void TestScrollBar::dragEndingOverArrowDoesNotStep_data()
{
    clickArrow_data();
}

void TestScrollBar::dragEndingOverArrowDoesNotStep()
{
    QFETCH(Input, input);
    m_bar->setPosition(0.5);
    const QPointF start = m_bar->handleArea().center();
    const QPointF down = m_bar->downArea().center();
    press(input, start);
    // From the handle's centre at 150 to the arrow's centre at 288 is 138 pixels. Half of the free
    // travel is at most 0.85 * 126 = 107, so the bar reaches its end whatever the handle size.
    move(input, down);
    QCOMPARE(m_bar->position(), 1.0);  // dragged to the end
    // Moves the bar off its end in the middle of the drag, so that the up arrow is enabled and
    // would be able to react.
    m_bar->setPosition(0.5);
    const QPointF up = m_bar->upArea().center();
    move(input, up);
    QVERIFY(!m_bar->up()->isPressed());
    // Read after the move and not computed, because the test is only about the release adding no
    // step.
    const qreal dragged = m_bar->position();
    release(input, up);
    QCOMPARE(m_bar->position(), dragged);
}

void TestScrollBar::cancelledTouchStepsNothing()
{
    m_bar->setFlip(false);
    const QPointF down = m_bar->downArea().center();
    press(Touch, down);
    QVERIFY(m_bar->down()->isPressed());
    // Built by hand, as the touch sequence of QTest offers press, move and release but no cancel.
    QTouchEvent cancel(QEvent::TouchCancel, m_touch);
    QCoreApplication::sendEvent(m_window.data(), &cancel);
    QVERIFY(!m_bar->down()->isPressed());
    QVERIFY(!m_bar->isPressed());
    // Waits past the hold delay to show that the cancelled press left no repeat timer behind.
    QTest::qWait(500);
    QCOMPARE(m_bar->position(), 0.0);
}

// One notch moves 120 of the 900 hidden pixels, so 0.6 becomes 0.733 or 0.467. A negative delta
// moves towards the end. The horizontal delta is used when the vertical one is 0, and if both are
// 0 the bar moves back.
void TestScrollBar::wheel_data()
{
    QTest::addColumn<QPoint>("delta");
    QTest::addColumn<double>("expected");

    QTest::newRow("towards the operator") << QPoint(0, -120) << 0.6 + 120.0 / 900;
    QTest::newRow("away from the operator") << QPoint(0, 120) << 0.6 - 120.0 / 900;
    QTest::newRow("horizontal only, towards") << QPoint(-120, 0) << 0.6 + 120.0 / 900;
    QTest::newRow("no delta counts as away") << QPoint(0, 0) << 0.6 - 120.0 / 900;
}

void TestScrollBar::wheel()
{
    QFETCH(QPoint, delta);
    QFETCH(double, expected);
    m_bar->setWheelSize(120);
    m_bar->setPosition(0.6);
    const QPoint at = toWindow(QPointF(20, 150));
    // The delta is passed as the angle delta, and the pixel delta stays empty.
    QWheelEvent event(QPointF(at), QPointF(m_window->mapToGlobal(at)), QPoint(), delta, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(m_window.data(), &event);
    QCOMPARE(m_bar->position(), expected);
}

void TestScrollBar::hover()
{
    // In the middle both arrows are enabled, so the hover checks do not depend on an arrow being
    // switched off.
    m_bar->setPosition(0.5);
    const QPointF up = m_bar->upArea().center();
    QHoverEvent enter(QEvent::HoverEnter, up, QPointF());
    // Hover events go straight to the bar and not through the window, so their points stay in the
    // bar's coordinates.
    QCoreApplication::sendEvent(m_bar, &enter);
    QVERIFY(m_bar->up()->isHovered());
    QVERIFY(!m_bar->down()->isHovered());
    QHoverEvent moveEvent(QEvent::HoverMove, m_bar->handleArea().center(), up);
    QCoreApplication::sendEvent(m_bar, &moveEvent);
    QVERIFY(!m_bar->up()->isHovered());
    QVERIFY(m_bar->handle()->isHovered());
    // Leaving has to clear the hover of the part that had it last, here the handle.
    QHoverEvent leave(QEvent::HoverLeave, QPointF(), QPointF());
    QCoreApplication::sendEvent(m_bar, &leave);
    QVERIFY(!m_bar->handle()->isHovered());
}

QTEST_MAIN(TestScrollBar)
#include "tst_scrollbar.moc"
