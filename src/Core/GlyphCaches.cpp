// Reaches into Qt's scene graph and glyph caches (QtInternals.h). On a Qt update, check that
// - QSGRenderContext::m_fontEnginesToClean still holds every font engine the context made
//   glyph caches for (the engines hold the caches until the context goes);
// - QFontEngine::glyphCache(context, format, transform) still finds a text mask material's
//   cache by the OpenGL context, its format and the window's scale, and the caches are still
//   QOpenGLTextureGlyphCache, made on the render thread;
// - QOpenGLTextureGlyphCache::m_blitProgram is still the copy program alone, linked anew when
//   null as the texture grows and deleted with the cache (never kept elsewhere), its
//   attributes bound to fixed places and its texture unit set before each copy (so that the
//   caches may use one program);
// - QQuickWindow::sceneGraphAboutToStop is still emitted on the render thread before the
//   render context deletes the glyph caches (when the window hides or goes);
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
// caches seen growing after one, which keep a program: one for them all, the program of the
// first of them, which the others point at (`sharing`). Render thread only; a context's entry
// goes with its caches when it is invalidated.
struct Growth
{
    QHash<QOpenGLTextureGlyphCache *, int> marked;
    QSet<QOpenGLTextureGlyphCache *> growing;
    QOpenGLShaderProgram *shared = nullptr;
    QList<QOpenGLTextureGlyphCache *> sharing;
};
QHash<QSGDefaultRenderContext *, Growth> &growthByContext()
{
    static QHash<QSGDefaultRenderContext *, Growth> growth;
    return growth;
}

// Each cache deletes its program with itself: before the scene graph deletes the caches, the
// program goes back to its own cache alone. Render thread; no OpenGL call.
void stopSharing(Growth &growth)
{
    for (QOpenGLTextureGlyphCache *cache : qAsConst(growth.sharing))
        cache->*member(BlitProgram{}) = nullptr;
    growth.sharing.clear();
    growth.shared = nullptr;
}

Growth &growthOf(QQuickWindow *window, QSGDefaultRenderContext *context)
{
    QHash<QSGDefaultRenderContext *, Growth> &growth = growthByContext();
    if (!growth.contains(context)) {
        QObject::connect(context, &QSGRenderContext::invalidated, context,
                         [context] { growthByContext().remove(context); }, Qt::DirectConnection);
        // Emitted on the render thread before the scene graph lets go of its caches (a hidden
        // window, its end).
        QObject::connect(window, &QQuickWindow::sceneGraphAboutToStop, context, [context] {
            auto found = growthByContext().find(context);
            if (found != growthByContext().end())
                stopSharing(*found);
        }, Qt::DirectConnection);
    }
    return growth[context];
}

// The caches that keep a program use one: the copy program is the same for every cache, which
// sets what it uses of it (its texture unit) before each copy.
void shareProgram(Growth &growth, const QList<FoundCache> &caches)
{
    for (const FoundCache &found : caches) {
        QOpenGLTextureGlyphCache *cache = found.cache;
        QOpenGLShaderProgram *&program = cache->*member(BlitProgram{});
        if (!growth.growing.contains(cache) || !program || program == growth.shared)
            continue;
        if (!growth.shared) {
            growth.shared = program;   // stays with this cache, which deletes it
            continue;
        }
        delete program;
        program = growth.shared;
        growth.sharing << cache;
    }
}

void markOnRenderThread(QQuickWindow *window)
{
    QSGDefaultRenderContext *context = glContextOf(window);
    if (!context)
        return;
    Growth &growth = growthOf(window, context);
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
    Growth &growth = growthOf(window, context);
    bool deleted = false;
    const QList<FoundCache> caches = glyphCachesOf(window);
    for (const FoundCache &found : caches) {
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
    const int shared = growth.sharing.size();
    shareProgram(growth, caches);
    return deleted || growth.sharing.size() > shared;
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
        for (const FoundCache &found : glyphCachesOf(window)) {
            QOpenGLShaderProgram *program = found.cache->*member(BlitProgram{});
            states.push_back({found.cache, found.engine->fontDef.pixelSize, int(found.cache->coords.size()),
                              program != nullptr, program});
        }
        read->set_value(std::move(states));
    });
    if (!scheduled)
        read->set_value({});
    return result;
}

} // namespace Pendara
