// The glyph caches of the window's text (drawn natively, as the program draws it) give back
// the programs that copy them when they grow, and keep working: text drawn before still shows
// as it did, text drawn after grows the cache again. Caches that grew after a mark keep a
// program, one for them all. On an X server with the OpenGL scene graph, where the caches and their programs
// are (the suite runs there only).

#include "GlyphCaches.h"
#include "QtInternals.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <functional>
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
    property alias messages: messages.text
    Text { id: messages; x: 4; y: 460; width: 392; wrapMode: Text.WrapAnywhere
           font.pixelSize: 23; color: "black"; renderType: Text.NativeRendering }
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

// Whether the picture holds a dark pixel: text drawn black on white.
bool hasInk(const QImage &picture)
{
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (qGray(picture.pixel(x, y)) < 128)
                return true;
    return false;
}

struct GlyphCacheCount
{
    int caches = 0;
    int programs = 0;
    QSet<const void *> programObjects;
};

} // namespace

class tst_GlyphCaches : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void programsGoAndTextStillDraws();
    void cachesGrowingAfterTheMarkKeepTheirs();
    void cachesKeepingTheirsShareOne();
    void anotherRunningQtLeavesThemAlone();

private:
    bool frameAfter(const std::function<void()> &ask);
    bool frame();
    bool release();
    GlyphCacheCount count(double pixelSize = 0);
    QImage grab(const char *name);

    QQuickView *m_view = nullptr;
    std::atomic<int> m_frames{0};   // counted on the thread that draws
};

void tst_GlyphCaches::init()
{
    m_view = new QQuickView;
    m_frames = 0;
    connect(m_view, &QQuickWindow::frameSwapped, m_view, [this] { ++m_frames; }, Qt::DirectConnection);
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

// A frame drawn after `ask` (which asks for one); false when none came. The jobs the window
// runs at a frame run in order: a count after it sees what `ask` scheduled.
bool tst_GlyphCaches::frameAfter(const std::function<void()> &ask)
{
    const int before = m_frames;
    ask();
    return QTest::qWaitFor([&] { return m_frames > before; }, 10000);
}

bool tst_GlyphCaches::frame()
{
    return frameAfter([this] { m_view->update(); });
}

// The caches, and the programs among them, of the font engines of that pixel size (0: all).
GlyphCacheCount tst_GlyphCaches::count(double pixelSize)
{
    std::future<std::vector<GlyphCacheState>> read = glyphCacheStates(m_view);
    const bool ready = QTest::qWaitFor([&] {
        return read.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }, 10000);
    if (!ready)
        return {-1, -1, {}};
    GlyphCacheCount count;
    for (const GlyphCacheState &state : read.get()) {
        if (pixelSize > 0 && state.pixelSize != pixelSize)
            continue;
        count.caches += 1;
        count.programs += state.program ? 1 : 0;
        if (state.programObject)
            count.programObjects.insert(state.programObject);
    }
    return count;
}

bool tst_GlyphCaches::release()
{
    return frameAfter([this] { releaseGlyphCachePrograms(m_view); });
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

    QVERIFY(release());
    const GlyphCacheCount released = count();
    QCOMPARE(released.caches, grown.caches);
    QCOMPARE(released.programs, 0);

    // The same cache grows again with more glyphs: it links anew, the glyphs it had stay.
    root->setProperty("second", glyphs(0x180, 200));
    QVERIFY(frame());
    const int relinked = count().programs;
    QVERIFY(relinked >= 1);
    QCOMPARE(grab("first"), before);
    QVERIFY2(hasInk(grab("second")), "the new text shows");
}

// As after the warm-up: the messages' cache grew after the mark and keeps its program, at
// that release and at every later one; the others' go.
void tst_GlyphCaches::cachesGrowingAfterTheMarkKeepTheirs()
{
    QVERIFY2(m_view->openglContext(), "no OpenGL scene graph: the suite runs on an X server with it");
    QQuickItem *root = m_view->rootObject();
    for (const char *text : {"first", "messages"}) {
        root->setProperty(text, glyphs(u'A', 58) + glyphs(0xc0, 60));
        QVERIFY(frame());
        root->setProperty(text, root->property(text).toString() + glyphs(0x410, 64));
        QVERIFY(frame());
    }
    QVERIFY2(count(17).programs >= 1 && count(23).programs >= 1, "both sizes' caches grew");

    QVERIFY(frameAfter([this] { markGlyphCaches(m_view); }));
    root->setProperty("messages", root->property("messages").toString() + glyphs(0x100, 120));
    QVERIFY(frame());
    QVERIFY(release());
    QCOMPARE(count(17).programs, 0);
    const GlyphCacheCount messages = count(23);
    QVERIFY(messages.programs >= 1);

    // Without a mark: the first text's cache grows and links again, and gives it back again.
    root->setProperty("second", glyphs(0x180, 200));
    QVERIFY(frame());
    QVERIFY(count(17).programs >= 1);
    QVERIFY(release());
    QCOMPARE(count(17).programs, 0);
    QCOMPARE(count(23).programs, messages.programs);
}

// The caches of both sizes grew after the mark: they keep one program between them, and grow
// with it without linking another, their texts drawn as before; once the window has hidden
// (where the scene graph stops), each links its own again and they share anew. The window's
// end deletes the program once (the address sanitizer's run of the suite sees it).
void tst_GlyphCaches::cachesKeepingTheirsShareOne()
{
    QVERIFY2(m_view->openglContext(), "no OpenGL scene graph: the suite runs on an X server with it");
    QQuickItem *root = m_view->rootObject();
    for (const char *text : {"first", "messages"})
        root->setProperty(text, glyphs(u'A', 58));
    QVERIFY(frame());
    QVERIFY(frameAfter([this] { markGlyphCaches(m_view); }));
    for (const char *text : {"first", "messages"}) {
        root->setProperty(text, root->property(text).toString() + glyphs(0xc0, 60));
        QVERIFY(frame());
        root->setProperty(text, root->property(text).toString() + glyphs(0x410, 64));
        QVERIFY(frame());
    }
    const GlyphCacheCount grown = count();
    QVERIFY2(count(17).programs >= 1 && count(23).programs >= 1, "both sizes' caches grew");
    QVERIFY2(grown.programObjects.size() >= 2, "each cache linked its own");

    QVERIFY(release());
    const GlyphCacheCount shared = count();
    QCOMPARE(shared.programs, grown.programs);
    QCOMPARE(shared.programObjects.size(), 1);
    const QImage first = grab("first");
    const QImage messages = grab("messages");

    root->setProperty("second", glyphs(0x180, 200));
    root->setProperty("messages", root->property("messages").toString() + glyphs(0x100, 120));
    QVERIFY(frame());
    QCOMPARE(count().programObjects, shared.programObjects);
    QCOMPARE(grab("first"), first);
    QCOMPARE(grab("messages").copy(0, 0, messages.width(), messages.height() / 2),
             messages.copy(0, 0, messages.width(), messages.height() / 2));
    QVERIFY2(hasInk(grab("second")), "the new text shows");

    m_view->hide();
    QVERIFY(QTest::qWaitFor([this] { return !m_view->isExposed(); }, 10000));
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view));
    QVERIFY(frame());
    root->setProperty("first", root->property("first").toString() + glyphs(0x4e00, 300));
    root->setProperty("messages", root->property("messages").toString() + glyphs(0x4f00, 300));
    QVERIFY(frame());
    QVERIFY(release());
    const GlyphCacheCount again = count();
    QVERIFY(again.programs >= 1);
    QCOMPARE(again.programObjects.size(), 1);
}

// Run on another Qt than the one built against, the caches' programs are left as they are:
// that Qt may lay out its members otherwise.
void tst_GlyphCaches::anotherRunningQtLeavesThemAlone()
{
    QVERIFY2(m_view->openglContext(), "no OpenGL scene graph: the suite runs on an X server with it");
    QQuickItem *root = m_view->rootObject();
    root->setProperty("first", glyphs(u'A', 58) + glyphs(0xc0, 60));
    QVERIFY(frame());
    root->setProperty("first", root->property("first").toString() + glyphs(0x410, 64));
    QVERIFY(frame());
    const GlyphCacheCount grown = count();
    QVERIFY2(grown.programs >= 1, "the cache grew and links its copy program");

    setRunningQtVersionForTests(QT_VERSION_STR ".1");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Qt \\S+ runs, the program was built against Qt ")));
    const bool drawn = frameAfter([this] {
        markGlyphCaches(m_view);
        releaseGlyphCachePrograms(m_view);
        m_view->update();
    });
    const std::future_status read = glyphCacheStates(m_view).wait_for(std::chrono::seconds(0));
    setRunningQtVersionForTests(nullptr);
    QVERIFY(drawn);
    QVERIFY2(read == std::future_status::ready, "the states were read on the other Qt");
    QCOMPARE(count().programs, grown.programs);
    // On the Qt built against, they go.
    QVERIFY(release());
    QCOMPARE(count().programs, 0);
}

QTEST_MAIN(tst_GlyphCaches)
#include "tst_GlyphCaches.moc"
