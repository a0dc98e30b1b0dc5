// A window held while a page is switched to draws nothing, even in a local event loop that
// delivers its update requests, and draws once when the hold ends; holds nest; a hold that
// lasts too long lets the window draw anyway (a slow controller's waiting indicator must show);
// a window gone during a hold is no fault. Offscreen with the software scene graph, and on an
// X server with the OpenGL one, each with its own render loop.

#include "FrameHold.h"

#include <QEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QtTest>

#include <memory>

using namespace Pendara;

namespace {

// Counts the update requests that reach the window, before any hold sees them (a filter
// installed later is asked first).
class UpdateRequests : public QObject
{
public:
    int seen = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::UpdateRequest)
            ++seen;
        return false;
    }
};

} // namespace

class tst_FrameHold : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void heldWindowDrawsOnlyAtRelease_data();
    void heldWindowDrawsOnlyAtRelease();
    void longHoldDrawsAnyway();
    void windowGoneDuringHold();

private:
    // Changes the scene and waits until its update request has reached the window; true when
    // no frame has been drawn meanwhile.
    bool changedWithoutFrame();

    std::unique_ptr<QQuickView> m_view;
    UpdateRequests m_requests;
    int m_frames = 0;
};

void tst_FrameHold::init()
{
    m_view = std::make_unique<QQuickView>();
    m_view->setResizeMode(QQuickView::SizeRootObjectToView);
    m_view->resize(200, 100);
    m_view->setSource(QUrl(QStringLiteral("data:text/plain,import QtQuick 2.14; Rectangle { color: \"white\" }")));
    QVERIFY(m_view->rootObject());
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get(), 10000));
    QSignalSpy first(m_view.get(), &QQuickWindow::frameSwapped);
    m_view->update();
    QVERIFY(first.wait(10000));
    m_frames = 0;
    connect(m_view.get(), &QQuickWindow::frameSwapped, this, [this] { ++m_frames; });
}

void tst_FrameHold::cleanup() { m_view.reset(); }

bool tst_FrameHold::changedWithoutFrame()
{
    m_view->installEventFilter(&m_requests);
    const int before = m_requests.seen;
    static int step = 0;
    m_view->rootObject()->setProperty("color", ++step % 2 ? QColor(Qt::red) : QColor(Qt::blue));
    // An item already waiting for the next frame asks for none again: the request is asked
    // for here, as a waiting indicator's animation or a later change elsewhere would.
    m_view->update();
    const bool delivered = QTest::qWaitFor([&] { return m_requests.seen > before; }, 10000);
    // Whatever the request would have drawn has been handed over by now (the render loops
    // sync on the request itself), and the queued signals delivered.
    QCoreApplication::processEvents();
    m_view->removeEventFilter(&m_requests);
    return delivered && m_frames == 0;
}

void tst_FrameHold::heldWindowDrawsOnlyAtRelease_data()
{
    QTest::addColumn<int>("holds");
    QTest::newRow("one hold") << 1;
    QTest::newRow("nested holds") << 3;
}

void tst_FrameHold::heldWindowDrawsOnlyAtRelease()
{
    QFETCH(int, holds);
    FrameHold hold;
    for (int i = 0; i < holds; ++i)
        hold.hold(m_view.get());
    QVERIFY(hold.isHolding());
    for (int i = 1; i < holds; ++i) {
        QVERIFY(changedWithoutFrame());
        hold.release();
        QVERIFY2(hold.isHolding(), "an inner release ended the hold");
    }
    QVERIFY(changedWithoutFrame());
    QVERIFY(changedWithoutFrame());
    QSignalSpy drawn(m_view.get(), &QQuickWindow::frameSwapped);
    hold.release();
    QVERIFY(!hold.isHolding());
    QVERIFY2(drawn.count() > 0 || drawn.wait(10000), "the release drew nothing");
    // A release too many changes nothing; the next hold holds again.
    hold.release();
    hold.hold(m_view.get());
    m_frames = 0;
    QVERIFY(changedWithoutFrame());
    hold.release();
}

void tst_FrameHold::longHoldDrawsAnyway()
{
    FrameHold hold;
    hold.hold(m_view.get());
    QVERIFY(changedWithoutFrame());
    QSignalSpy drawn(m_view.get(), &QQuickWindow::frameSwapped);
    QVERIFY2(drawn.wait(10000), "a hold never released kept the window from drawing");
    QVERIFY(!hold.isHolding());
    // Its late release ends nothing the next hold starts.
    hold.release();
    hold.hold(m_view.get());
    QVERIFY(hold.isHolding());
    m_frames = 0;
    QVERIFY(changedWithoutFrame());
    hold.release();
    QVERIFY(!hold.isHolding());
}

void tst_FrameHold::windowGoneDuringHold()
{
    FrameHold hold;
    hold.hold(m_view.get());
    m_view.reset();
    QVERIFY(!hold.isHolding());
    hold.release();
    QVERIFY(!hold.isHolding());
}

QTEST_MAIN(tst_FrameHold)
#include "tst_FrameHold.moc"
