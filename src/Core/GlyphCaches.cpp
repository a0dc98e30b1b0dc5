// Reaches into Qt's scene graph and glyph caches (QtInternals.h). On a Qt update, check that
// - QSGRenderContext::m_fontEnginesToClean still holds every font engine the context made
//   glyph caches for (the engines hold the caches until the context goes);
// - QFontEngine::glyphCache(context, format, transform) still finds a text mask material's
//   cache by the OpenGL context, its format and the window's scale, and the caches are still
//   QOpenGLTextureGlyphCache, made on the render thread;
// - QOpenGLTextureGlyphCache::m_blitProgram is still the copy program alone, linked anew when
//   null as the texture grows and deleted with the cache (never kept elsewhere);
// - QTextureGlyphCache::coords still holds one entry per glyph of the cache;
// - QQuickWindowPrivate::context is still the window's render context;
// then run tst_GlyphCaches_xvfb and tst_ShellGlyphCaches_xvfb.

#include "GlyphCaches.h"

#include "PageMemory.h"
#include "QtInternals.h"

#include <QCoreApplication>
#include <QHash>
#include <QOpenGLContext>
#include <QOpenGLShaderProgram>
#include <QQuickWindow>
#include <QRunnable>
#include <QSet>
#include <QtGui/private/qfontengine_p.h>
#include <QtGui/private/qfontengineglyphcache_p.h>
#include <QtGui/private/qopengltextureglyphcache_p.h>
#include <QtQuick/private/qquickwindow_p.h>
#include <QtQuick/private/qsgdefaultrendercontext_p.h>

#include <functional>
#include <memory>

namespace Pendara {

namespace {

// The font engines the scene graph made glyph caches for (it holds them until its context
// goes); the set is protected, its address taken through a class of ours is not.
struct RenderContextAccess : QSGRenderContext
{
    static const QSet<QFontEngine *> &engines(QSGRenderContext *context)
    {
        return context->*(&RenderContextAccess::m_fontEnginesToClean);
    }
};

// A glyph cache's copy program is private to it; an explicit instantiation may name it.
struct BlitProgram
{
    using type = QOpenGLShaderProgram *QOpenGLTextureGlyphCache::*;
    friend type member(BlitProgram);
};
template <typename Tag, typename Tag::type Member>
struct Expose
{
    friend typename Tag::type member(Tag) { return Member; }
};
template struct Expose<BlitProgram, &QOpenGLTextureGlyphCache::m_blitProgram>;

QSGDefaultRenderContext *glContextOf(QQuickWindow *window)
{
    if (!window)
        return nullptr;
    auto *context = qobject_cast<QSGDefaultRenderContext *>(QQuickWindowPrivate::get(window)->context);
    return context && context->openglContext() ? context : nullptr;
}

// Every glyph cache of the window's scene graph, as its text mask materials ask the engines
// for them: by format, scaled to the window. Render thread only.
struct FoundCache
{
    QFontEngine *engine;
    QOpenGLTextureGlyphCache *cache;
};
QList<FoundCache> glyphCachesOf(QQuickWindow *window)
{
    QList<FoundCache> caches;
    QSGDefaultRenderContext *context = glContextOf(window);
    if (!context || QOpenGLContext::currentContext() != context->openglContext())
        return caches;
    const qreal ratio = window->effectiveDevicePixelRatio();
    for (QFontEngine *engine : RenderContextAccess::engines(context)) {
        QTransform transform = QTransform::fromScale(ratio, ratio);
        if (!engine->supportsTransformation(transform))
            transform = QTransform();
        for (QFontEngine::GlyphFormat format : {QFontEngine::Format_A8, QFontEngine::Format_A32, QFontEngine::Format_Mono}) {
            auto *cache = dynamic_cast<QOpenGLTextureGlyphCache *>(engine->glyphCache(context->openglContext(), format, transform));
            if (cache)
                caches << FoundCache{engine, cache};
        }
    }
    return caches;
}

class Job : public QRunnable
{
public:
    explicit Job(std::function<void()> work) : m_work(std::move(work)) {}
    void run() override { m_work(); }

private:
    std::function<void()> m_work;
};

// What the marks found, by render context: the caches' glyph counts at the last mark, and the
// caches seen growing after one, which keep their programs. Render thread only; a context's
// entry goes with its caches when it is invalidated.
struct Growth
{
    QHash<QOpenGLTextureGlyphCache *, int> marked;
    QSet<QOpenGLTextureGlyphCache *> growing;
};
Growth &growthOf(QSGDefaultRenderContext *context)
{
    static QHash<QSGDefaultRenderContext *, Growth> growth;
    if (!growth.contains(context))
        QObject::connect(context, &QSGRenderContext::invalidated, context,
                         [context] { growth.remove(context); }, Qt::DirectConnection);
    return growth[context];
}

void markOnRenderThread(QQuickWindow *window)
{
    QSGDefaultRenderContext *context = glContextOf(window);
    if (!context)
        return;
    Growth &growth = growthOf(context);
    growth.marked.clear();
    for (const FoundCache &found : glyphCachesOf(window))
        growth.marked.insert(found.cache, found.cache->coords.size());
}

// True when it deleted a program.
bool releaseOnRenderThread(QQuickWindow *window)
{
    QSGDefaultRenderContext *context = glContextOf(window);
    if (!context)
        return false;
    Growth &growth = growthOf(context);
    bool deleted = false;
    for (const FoundCache &found : glyphCachesOf(window)) {
        QOpenGLTextureGlyphCache *cache = found.cache;
        if (!growth.marked.isEmpty() && cache->coords.size() > growth.marked.value(cache, 0))
            growth.growing.insert(cache);
        if (growth.growing.contains(cache))
            continue;
        QOpenGLShaderProgram *&program = cache->*member(BlitProgram{});
        deleted = deleted || program;
        delete program;
        program = nullptr;
    }
    growth.marked.clear();
    return deleted;
}

// Runs the work on the render thread at that stage of the window's next frame, which it asks
// for; false without an OpenGL scene graph.
bool atNextFrame(QQuickWindow *window, QQuickWindow::RenderStage stage, std::function<void()> work)
{
    if (!glContextOf(window))
        return false;
    window->scheduleRenderJob(new Job(std::move(work)), stage);
    window->update();
    return true;
}

} // namespace

void markGlyphCaches(QQuickWindow *window)
{
    if (!runningQtIsBuiltAgainst())
        return;
    // Before the sync that lays out what the caller shows next.
    atNextFrame(window, QQuickWindow::BeforeSynchronizingStage, [window] { markOnRenderThread(window); });
}

void releaseGlyphCachePrograms(QQuickWindow *window)
{
    if (!runningQtIsBuiltAgainst())
        return;
    // After the sync: the caches grow only in a sync, on the render thread.
    // The programs' compiled code is freed on the render thread after the page give-back's
    // trim: the GUI thread trims once more, as soon as it is idle (never the render thread,
    // whose next frames would slow down).
    atNextFrame(window, QQuickWindow::AfterSynchronizingStage, [window] {
        if (releaseOnRenderThread(window) && QCoreApplication::instance())
            QMetaObject::invokeMethod(QCoreApplication::instance(), [] { trimHeap(); }, Qt::QueuedConnection);
    });
}

std::future<std::vector<GlyphCacheState>> glyphCacheStates(QQuickWindow *window)
{
    auto read = std::make_shared<std::promise<std::vector<GlyphCacheState>>>();
    std::future<std::vector<GlyphCacheState>> result = read->get_future();
    if (!runningQtIsBuiltAgainst()) {
        read->set_value({});
        return result;
    }
    const bool scheduled = atNextFrame(window, QQuickWindow::AfterSynchronizingStage, [window, read] {
        std::vector<GlyphCacheState> states;
        for (const FoundCache &found : glyphCachesOf(window))
            states.push_back({found.cache, found.engine->fontDef.pixelSize, int(found.cache->coords.size()),
                              found.cache->*member(BlitProgram{}) != nullptr});
        read->set_value(std::move(states));
    });
    if (!scheduled)
        read->set_value({});
    return result;
}

} // namespace Pendara
