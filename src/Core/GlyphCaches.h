#pragma once

#include <future>

class QQuickWindow;

namespace Pendara {

// Gives back the programs the window's glyph caches linked to copy their textures when they
// grew (one a cache, hundreds of KiB each on the software OpenGL), and then the render thread's
// free heap. A cache that grows again links its program anew; one that has had to do so keeps
// it from then on. Works on the render thread at the window's next frame, which it asks for;
// nothing without an OpenGL scene graph.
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
