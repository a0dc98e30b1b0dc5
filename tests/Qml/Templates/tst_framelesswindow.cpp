/*
 * Shows a FramelessWindow built from a small QML page, sends it mouse, touch, key and wheel
 * events, and compares geometry, focus and key counters with the values in the data tables. init
 * builds a new engine and window, showWindow places and exposes the window, and the events follow
 * once it is on screen. An environment variable picks the PC or pendant rule, so a test that wants
 * the pendant sets it between init and showWindow. The on-screen keyboard is a test input context
 * reached through a static pointer; it outlives the single tests, so init hides it and empties its
 * rectangle.
 */
#include "TestKeyboardContext.h"

#include <FramelessWindow.h>
#include <GCodeEditorMouseArea.h>

#include <QtCore/QScopedPointer>
#include <QtGui/QGuiApplication>
#include <QtGui/QInputMethod>
#include <QtGui/QTouchDevice>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

// Registers the statically linked plugin with Qt, so that the input context named by QT_IM_MODULE
// can be found at run time.
Q_IMPORT_PLUGIN(TestKeyboardPlugin)

TestKeyboardContext *TestKeyboardContext::instance = nullptr;

// The main window in a real (offscreen) window system: drag regions, the size rule of
// the PC and the pendant, keys and releases while the on-screen keyboard is shown.
class TestFramelessWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    // Qt Test runs init and cleanup around each data row, not once per test function, so a row
    // does not see the window, focus or key counters of the row before.
    void init();
    void cleanup();
    void regions_data();
    void regions();
    void sizeRule_data();
    void sizeRule();
    void drag_data();
    void drag();
    void touchDragOnlyFromTitle();
    void resize_data();
    void resize();
    void keysWhileKeyboardShown_data();
    void keysWhileKeyboardShown();
    void releaseOutsideKeyboard_data();
    void releaseOutsideKeyboard();
    void codeEditorWheel_data();
    void codeEditorWheel();

private:
    // The variable belongs to the whole process and stays set until the next call or until cleanup
    // removes it.
    void setPendant(bool pendant) { qputenv("PENDARA_IS_PENDANT", pendant ? "1" : "0"); }
    bool showWindow(const QSize &size);
    void mouseDrag(const QPoint &from, const QPoint &to);
    // Looks the item up by objectName in the window's QObject tree; the result is null when no
    // child has that name.
    QQuickItem *item(const char *name) const
    {
        return m_window->findChild<QQuickItem *>(QString::fromLatin1(name));
    }

    // Registered with Qt by QTest::createTouchDevice, which also deletes it together with the
    // application, so it is created once and not freed here.
    QTouchDevice *m_touch = nullptr;
    // Declared before m_window so that the window is destroyed first: its QML objects still use
    // the engine while they are torn down.
    QScopedPointer<QQmlEngine> m_engine;
    QScopedPointer<FramelessWindow> m_window;
};

void TestFramelessWindow::initTestCase()
{
    m_touch = QTest::createTouchDevice();
    QVERIFY2(TestKeyboardContext::instance, "QT_IM_MODULE must select the test keyboard");
}

void TestFramelessWindow::init()
{
    setPendant(false);
    m_engine.reset(new QQmlEngine);
    QQmlComponent component(m_engine.data());
    // The tests aim at fixed points in this layout: the field covers x 10 to 210 and y 50 to 80,
    // the SoftKeyboard item y 300 to 480. The field counts a Return once, on the press, while the
    // keyboard item counts press and release separately.
    component.setData(QByteArrayLiteral(
        "import QtQuick 2.14\nimport TPTemplates 1.0\n"
        "FramelessWindow {\n"
        "  property int fieldKeys: 0\n"
        "  property int keyboardKeys: 0\n"
        "  TextInput { objectName: 'field'; x: 10; y: 50; width: 200; height: 30; text: 'abc'\n"
        "    Keys.onReturnPressed: fieldKeys++ }\n"
        "  Item { objectName: 'SoftKeyboard'; y: 300; width: 800; height: 180\n"
        "    Keys.onPressed: keyboardKeys++; Keys.onReleased: keyboardKeys++ }\n"
        "}"), QUrl(QStringLiteral("file:///window.qml")));
    // The created object belongs to the caller, so m_window takes it over and it outlives the
    // local component.
    m_window.reset(qobject_cast<FramelessWindow *>(component.create()));
    QVERIFY2(m_window, qPrintable(component.errorString()));
    TestKeyboardContext::instance->hideInputPanel();
    TestKeyboardContext::instance->setRect(QRectF());
}

void TestFramelessWindow::cleanup()
{
    // Same order as in the destructor: the window has to go while its engine still exists.
    m_window.reset();
    m_engine.reset();
    qunsetenv("PENDARA_IS_PENDANT");
}

bool TestFramelessWindow::showWindow(const QSize &size)
{
    // Geometry is set before show, so the window's size rule starts from the size the test asked
    // for. On the PC branch the window does not keep 800x480 but ends up at 1022x530, see
    // sizeRule.
    m_window->setGeometry(QRect(QPoint(50, 40), size));
    m_window->show();
    return QTest::qWaitForWindowExposed(m_window.data());
}

// A drag with the left button held, global positions taken from where the window started.
void TestFramelessWindow::mouseDrag(const QPoint &from, const QPoint &to)
{
    // Read once, before the press. When the move has shifted the window by (50, 30), mapping the
    // release point through the window again would add that shift a second time; with the fixed
    // origin, move and release carry the same global position.
    const QPoint origin = m_window->position();
    QTest::mousePress(m_window.data(), Qt::LeftButton, Qt::NoModifier, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(to), QPointF(origin + to), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_window.data(), &move);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(to), QPointF(to), QPointF(origin + to),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_window.data(), &release);
}

void TestFramelessWindow::regions_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<int>("region");

    // The numbers follow a three by three grid read row by row: 1 and 3 are the upper corners, 4
    // and 6 the sides, 7 to 9 the bottom. The middle of the top edge reports 5, the same as the
    // title, and 10 stands for the body and the title buttons.
    QTest::newRow("top-left corner") << QPoint(4, 4) << 1;
    QTest::newRow("top-right corner") << QPoint(1018, 4) << 3;
    QTest::newRow("left edge") << QPoint(4, 200) << 4;
    QTest::newRow("top edge is title") << QPoint(500, 4) << 5;
    QTest::newRow("title") << QPoint(100, 20) << 5;
    // x = 950 lies right of the title area, which is 938 wide in a 1022 wide window; the remaining
    // 84 pixels hold the buttons and must not start a drag.
    QTest::newRow("title buttons") << QPoint(950, 10) << 10;
    QTest::newRow("right edge") << QPoint(1018, 200) << 6;
    QTest::newRow("body") << QPoint(500, 200) << 10;
    QTest::newRow("bottom edge") << QPoint(500, 526) << 8;
    QTest::newRow("bottom-left corner") << QPoint(4, 526) << 7;
    QTest::newRow("bottom-right corner") << QPoint(1018, 526) << 9;
}

void TestFramelessWindow::regions()
{
    QFETCH(QPoint, point);
    QFETCH(int, region);
    QVERIFY(showWindow(QSize(1022, 530)));
    QCOMPARE(m_window->titleArea(), QRect(0, 0, 938, 35));
    QCOMPARE(m_window->regionAt(point), region);
    QVERIFY(m_window->flags() & Qt::FramelessWindowHint);
}

void TestFramelessWindow::sizeRule_data()
{
    QTest::addColumn<bool>("pendant");
    QTest::addColumn<QSize>("shown");
    QTest::addColumn<QSize>("size");

    QTest::newRow("PC forced to its size") << false << QSize(800, 480) << QSize(1022, 530);
    QTest::newRow("PC already at its size") << false << QSize(1022, 530) << QSize(1022, 530);
    QTest::newRow("pendant keeps its screen") << true << QSize(800, 480) << QSize(800, 480);
}

void TestFramelessWindow::sizeRule()
{
    QFETCH(bool, pendant);
    QFETCH(QSize, shown);
    QFETCH(QSize, size);
    setPendant(pendant);
    QVERIFY(showWindow(shown));
    QTRY_COMPARE(m_window->size(), size);
    // A minimum size appears only where the rule had to enlarge the window. The PC window shown at
    // 1022x530 keeps a minimum of (0, 0), yet the resize below is still undone, so the rule does
    // not rest on the minimum alone.
    QCOMPARE(m_window->minimumSize(), pendant || shown == size ? QSize(0, 0) : size);
    if (!pendant) {
        m_window->resize(900, 600);
        QTRY_COMPARE(m_window->size(), size);
    }
}

void TestFramelessWindow::drag_data()
{
    QTest::addColumn<bool>("movable");
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("moved");

    QTest::newRow("from the title") << true << QPoint(100, 10) << QPoint(50, 30);
    QTest::newRow("from the title buttons") << true << QPoint(950, 10) << QPoint(0, 0);
    QTest::newRow("from the body") << true << QPoint(500, 200) << QPoint(0, 0);
    QTest::newRow("not movable") << false << QPoint(100, 10) << QPoint(0, 0);
}

void TestFramelessWindow::drag()
{
    QFETCH(bool, movable);
    QFETCH(QPoint, from);
    QFETCH(QPoint, moved);
    QVERIFY(showWindow(QSize(1022, 530)));
    m_window->setMovable(movable);
    const QPoint start = m_window->position();
    // The pointer travels the same (50, 30) in each row; the table's moved column says how much of
    // it the window follows, which is all or nothing.
    mouseDrag(from, from + QPoint(50, 30));
    QTRY_COMPARE(m_window->position(), start + moved);
}

// A finger gives no hover moves: the region of an earlier mouse pointer must not decide.
void TestFramelessWindow::touchDragOnlyFromTitle()
{
    QVERIFY(showWindow(QSize(1022, 530)));
    QTest::mouseMove(m_window.data(), QPoint(100, 10));  // leaves the title region behind
    const QPoint start = m_window->position();
    // The temporary returned by touchEvent sends its points when it is destroyed at the end of the
    // statement. Press, move and release therefore need a statement each to arrive as separate
    // events.
    QTest::touchEvent(m_window.data(), m_touch).press(0, QPoint(500, 200), m_window.data());
    QTest::touchEvent(m_window.data(), m_touch).move(0, QPoint(560, 240), m_window.data());
    QTest::touchEvent(m_window.data(), m_touch).release(0, QPoint(560, 240), m_window.data());
    // An unchanged position cannot be polled for, as it would match at once, so a late move gets
    // 50 ms to show up before the comparison.
    QTest::qWait(50);
    QCOMPARE(m_window->position(), start);

    // The first finger left the window at start, so the same reference serves again: (130, 30)
    // minus (100, 10) gives the expected (30, 20).
    QTest::touchEvent(m_window.data(), m_touch).press(1, QPoint(100, 10), m_window.data());
    QTest::touchEvent(m_window.data(), m_touch).move(1, QPoint(130, 30), m_window.data());
    QTest::touchEvent(m_window.data(), m_touch).release(1, QPoint(130, 30), m_window.data());
    QTRY_COMPARE(m_window->position(), start + QPoint(30, 20));
}

void TestFramelessWindow::resize_data()
{
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("delta");
    QTest::addColumn<QRect>("geometry");  // relative to the start position

    // Sizes start from 800x480. Dragging a left or top edge keeps the opposite edge in place, so
    // moving the left edge by -30 gives x = -30 and width 830.
    QTest::newRow("bottom-right grows") << QPoint(796, 476) << QPoint(20, 10) << QRect(0, 0, 820, 490);
    QTest::newRow("left edge grows leftwards") << QPoint(4, 200) << QPoint(-30, 0) << QRect(-30, 0, 830, 480);
    QTest::newRow("bottom edge shrinks") << QPoint(400, 476) << QPoint(0, -80) << QRect(0, 0, 800, 400);
    QTest::newRow("top-left corner") << QPoint(4, 4) << QPoint(10, 20) << QRect(10, 20, 790, 460);
    // The minimum width of 400 set in resize limits the move: the right edge stays at 800, so the
    // left edge stops at 400 although the pointer goes 600.
    QTest::newRow("left edge stops at the minimum") << QPoint(4, 200) << QPoint(600, 0)
                                                    << QRect(400, 0, 400, 480);
    QTest::newRow("title does not resize") << QPoint(100, 20) << QPoint(20, 20) << QRect(20, 20, 800, 480);
}

// On the pendant branch, so that the PC size rule does not undo the resize.
void TestFramelessWindow::resize()
{
    QFETCH(QPoint, from);
    QFETCH(QPoint, delta);
    QFETCH(QRect, geometry);
    setPendant(true);
    m_window->setMinimumSize(QSize(400, 300));
    m_window->setResizable(true);
    QVERIFY(showWindow(QSize(800, 480)));
    const QPoint start = m_window->position();
    // A mouse pointer hovers over an edge before it presses there, so the drag is preceded by a
    // move to the same point.
    QTest::mouseMove(m_window.data(), from);
    mouseDrag(from, from + delta);
    QTRY_COMPARE(m_window->geometry(), geometry.translated(start));
}

void TestFramelessWindow::keysWhileKeyboardShown_data()
{
    QTest::addColumn<bool>("shown");
    QTest::addColumn<int>("fieldKeys");
    QTest::addColumn<int>("keyboardKeys");

    QTest::newRow("keyboard shown") << true << 0 << 1;
    QTest::newRow("keyboard hidden") << false << 1 << 0;
}

void TestFramelessWindow::keysWhileKeyboardShown()
{
    QFETCH(bool, shown);
    QFETCH(int, fieldKeys);
    QFETCH(int, keyboardKeys);
    QVERIFY(showWindow(QSize(800, 480)));
    // The field holds the focus in both rows, so the counters show whether the window redirects
    // the key to the keyboard item or leaves it with the field.
    item("field")->forceActiveFocus();
    QVERIFY(item("field")->hasActiveFocus());
    if (shown)
        QGuiApplication::inputMethod()->show();
    else
        QGuiApplication::inputMethod()->hide();
    QCOMPARE(QGuiApplication::inputMethod()->isVisible(), shown);
    QTest::keyClick(m_window.data(), Qt::Key_Return);
    QCOMPARE(m_window->property("fieldKeys").toInt(), fieldKeys);
    QCOMPARE(m_window->property("keyboardKeys").toInt(), keyboardKeys * 2);  // press and release
}

void TestFramelessWindow::releaseOutsideKeyboard_data()
{
    QTest::addColumn<bool>("touch");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<bool>("keepsKeyboard");

    for (const bool touch : {false, true}) {
        const char *by = touch ? "tap" : "click";
        // addRow formats the name from its arguments, giving six distinct rows such as "tap on the
        // field".
        QTest::addRow("%s on the field", by) << touch << QPoint(50, 60) << true;
        QTest::addRow("%s on an empty part of the page", by) << touch << QPoint(400, 150) << false;
        QTest::addRow("%s on the keyboard", by) << touch << QPoint(400, 400) << true;
    }
}

void TestFramelessWindow::releaseOutsideKeyboard()
{
    QFETCH(bool, touch);
    QFETCH(QPoint, point);
    QFETCH(bool, keepsKeyboard);
    QVERIFY(showWindow(QSize(800, 480)));
    QQuickItem *field = item("field");
    QVERIFY(field);
    field->forceActiveFocus();
    QGuiApplication::inputMethod()->show();
    // Matches the place of the SoftKeyboard item, so that (400, 400) lies inside the keyboard and
    // (400, 150) outside both keyboard and field.
    TestKeyboardContext::instance->setRect(QRectF(0, 300, 800, 180));
    if (touch) {
        QTest::touchEvent(m_window.data(), m_touch).press(0, point, m_window.data());
        QTest::touchEvent(m_window.data(), m_touch).release(0, point, m_window.data());
    } else {
        QTest::mouseClick(m_window.data(), Qt::LeftButton, Qt::NoModifier, point);
    }
    QCOMPARE(QGuiApplication::inputMethod()->isVisible(), keepsKeyboard);
    QCOMPARE(field->hasActiveFocus(), keepsKeyboard);
}

void TestFramelessWindow::codeEditorWheel_data()
{
    QTest::addColumn<QPoint>("delta");
    QTest::addColumn<bool>("isUp");

    QTest::newRow("away from the operator") << QPoint(0, 120) << true;
    QTest::newRow("towards the operator") << QPoint(0, -120) << false;
    // With no vertical part the delta's y is 0, and that counts as up.
    QTest::newRow("horizontal only") << QPoint(-120, 0) << true;
}

void TestFramelessWindow::codeEditorWheel()
{
    QFETCH(QPoint, delta);
    QFETCH(bool, isUp);
    QVERIFY(showWindow(QSize(800, 480)));
    // Lives on the stack and leaves the window's item tree at the end of the test, before cleanup
    // destroys the window.
    GCodeEditorMouseArea area(m_window->contentItem());
    area.setSize(QSizeF(800, 480));
    QCOMPARE(area.property("handleWheel").toBool(), true);
    QSignalSpy wheel(&area, &GCodeEditorMouseArea::wheelSignal);
    const QPointF at(400, 200);
    // The event goes to the window, which passes it on by position; (400, 200) lies inside the
    // area. The pixel delta is empty, so the direction has to come from the angle delta, where 120
    // is one notch of a common wheel.
    QWheelEvent event(at, QPointF(m_window->mapToGlobal(at.toPoint())), QPoint(), delta, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(m_window.data(), &event);
    QCOMPARE(wheel.count(), 1);
    QCOMPARE(wheel.first().first().toBool(), isUp);
}

QTEST_MAIN(TestFramelessWindow)
#include "tst_framelesswindow.moc"
