#pragma once

#include <future>

class QQuickWindow;

namespace Pendara {

// Gives back the programs the window's glyph caches linked to copy their textures when they
// grew (one a cache, about 700 KiB each on a software OpenGL), and then the render thread's
// free heap. For caches that have their glyphs (after the warm-up): one that grows again links
// its program anew, tens of milliseconds of a slow core. Works on the render thread at the
// window's next frame, which it asks for; nothing without an OpenGL scene graph.
void releaseGlyphCachePrograms(QQuickWindow *window);

struct GlyphCacheCount
{
    int caches = 0;
    int programs = 0;
};

// The glyph caches the window's scene graph holds and the copy programs among them, counted
// on the render thread at the next frame (for tests).
std::future<GlyphCacheCount> countGlyphCaches(QQuickWindow *window);

} // namespace Pendara
