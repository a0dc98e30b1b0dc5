#include "GlyphCaches.h"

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

#if defined(__GLIBC__)
#include <malloc.h>
#endif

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
// for them: by format, scaled to the window. Render thread only, with the GUI thread waiting.
QList<QOpenGLTextureGlyphCache *> glyphCachesOf(QQuickWindow *window)
{
    QList<QOpenGLTextureGlyphCache *> caches;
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
                caches << cache;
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

void releaseOnRenderThread(QQuickWindow *window)
{
    for (QOpenGLTextureGlyphCache *cache : glyphCachesOf(window)) {
        QOpenGLShaderProgram *&program = cache->*member(BlitProgram{});
        delete program;
        program = nullptr;
    }
}

} // namespace

void releaseGlyphCachePrograms(QQuickWindow *window)
{
    if (!glContextOf(window))
        return;
    // After the sync, with the GUI thread waiting: no text is laid out meanwhile.
    window->scheduleRenderJob(new Job([window] { releaseOnRenderThread(window); }),
                              QQuickWindow::AfterSynchronizingStage);
#if defined(__GLIBC__)
    // The programs were the render thread's heap.
    window->scheduleRenderJob(new Job([] { malloc_trim(0); }), QQuickWindow::AfterSwapStage);
#endif
    window->update();
}

std::future<GlyphCacheCount> countGlyphCaches(QQuickWindow *window)
{
    auto counted = std::make_shared<std::promise<GlyphCacheCount>>();
    std::future<GlyphCacheCount> result = counted->get_future();
    if (!glContextOf(window)) {
        counted->set_value({});
        return result;
    }
    window->scheduleRenderJob(new Job([window, counted] {
        GlyphCacheCount count;
        for (QOpenGLTextureGlyphCache *cache : glyphCachesOf(window)) {
            count.caches += 1;
            count.programs += cache->*member(BlitProgram{}) ? 1 : 0;
        }
        counted->set_value(count);
    }), QQuickWindow::AfterSynchronizingStage);
    window->update();
    return result;
}

} // namespace Pendara
