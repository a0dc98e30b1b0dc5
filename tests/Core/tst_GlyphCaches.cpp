// The glyph caches of the window's text (drawn natively, as the program draws it) give back
// the programs that copy them when they grow, and keep working: text drawn before still shows
// as it did, text drawn after grows the cache again.  On an X server with the OpenGL scene
// graph, where the caches and their programs are (the suite runs there only).

#include "GlyphCaches.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QtTest>

#include <chrono>
#include <future>

using namespace Pendara;

namespace {

constexpr const char *kScene = R"(
import QtQuick 2.14
Rectangle {
    width: 400; height: 600
    color: "white"
    property alias first: first.text
    property alias second: second.text
    Text { id: first; objectName: "first"; x: 4; y: 4; width: 392; wrapMode: Text.WrapAnywhere
           font.pixelSize: 17; color: "black"; renderType: Text.NativeRendering }
    Text { id: second; objectName: "second"; x: 4; y: 320; width: 392; wrapMode: Text.WrapAnywhere
           font.pixelSize: 17; color: "black"; renderType: Text.NativeRendering }
}
)";

// Many distinct glyphs: enough to make a fresh cache grow more than once.
QString glyphs(char16_t from, int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QChar(from + i);
    return text;
}

} // namespace

class tst_GlyphCaches : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void programsGoAndTextStillDraws();

private:
    bool frame();
    GlyphCacheCount count();
    QImage grab(const char *name);

    QQuickView *m_view = nullptr;
};

void tst_GlyphCaches::init()
{
    m_view = new QQuickView;
    QQmlComponent component(m_view->engine());
    component.setData(kScene, QUrl());
    auto *root = qobject_cast<QQuickItem *>(component.create());
    QVERIFY2(root, qPrintable(component.errorString()));
    m_view->setContent(QUrl(), nullptr, root);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view));
    QVERIFY(frame());
}

void tst_GlyphCaches::cleanup()
{
    delete m_view;
    m_view = nullptr;
}

// The next frame drawn; false when none came.
bool tst_GlyphCaches::frame()
{
    QSignalSpy swapped(m_view, &QQuickWindow::frameSwapped);
    m_view->update();
    return swapped.wait(10000);
}

GlyphCacheCount tst_GlyphCaches::count()
{
    std::future<GlyphCacheCount> counted = countGlyphCaches(m_view);
    const bool ready = QTest::qWaitFor([&] {
        return counted.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }, 10000);
    return ready ? counted.get() : GlyphCacheCount{-1, -1};
}

QImage tst_GlyphCaches::grab(const char *name)
{
    auto *item = m_view->rootObject()->findChild<QQuickItem *>(QLatin1String(name));
    const QImage window = m_view->grabWindow();
    return item ? window.copy(item->mapRectToScene(item->boundingRect()).toAlignedRect()) : QImage();
}

void tst_GlyphCaches::programsGoAndTextStillDraws()
{
    QVERIFY2(m_view->openglContext(), "no OpenGL scene graph: the suite runs on an X server with it");
    QQuickItem *root = m_view->rootObject();
    root->setProperty("first", glyphs(u'A', 58) + glyphs(0xc0, 60));
    QVERIFY(frame());
    root->setProperty("first", root->property("first").toString() + glyphs(0x410, 64) + glyphs(0x100, 120));
    QVERIFY(frame());
    const GlyphCacheCount grown = count();
    QVERIFY(grown.caches >= 1);
    QVERIFY2(grown.programs >= 1, "the cache grew and links its copy program");
    const QImage before = grab("first");

    QSignalSpy swapped(m_view, &QQuickWindow::frameSwapped);
    releaseGlyphCachePrograms(m_view);
    QVERIFY(swapped.wait(10000));
    const GlyphCacheCount released = count();
    QCOMPARE(released.caches, grown.caches);
    QCOMPARE(released.programs, 0);

    // The same cache grows again with more glyphs: it links anew, the glyphs it had stay.
    root->setProperty("second", glyphs(0x180, 200));
    QVERIFY(frame());
    const int relinked = count().programs;
    QVERIFY(relinked >= 1);
    QCOMPARE(grab("first"), before);
    const QImage second = grab("second");
    bool drawn = false;
    for (int y = 0; y < second.height() && !drawn; ++y)
        for (int x = 0; x < second.width() && !drawn; ++x)
            drawn = qGray(second.pixel(x, y)) < 128;
    QVERIFY2(drawn, "the new text shows");

}

QTEST_MAIN(tst_GlyphCaches)
#include "tst_GlyphCaches.moc"
