#pragma once

#include <future>
#include <vector>

class QQuickWindow;

namespace Pendara {

// Gives back the programs the window's glyph caches linked to copy their textures when they
// grew (one a cache, about 700 KiB each on a software OpenGL). A cache that grows again links
// its program anew, tens of milliseconds of a slow core: the caches that grew between a mark
// and the release after it keep theirs from then on. Works on the render thread at the
// window's next frame, which it asks for; nothing without an OpenGL scene graph. The caches
// that keep a program share one, that of the first of them: the others' go too. The heap is
// not trimmed on the render thread (a trim there slows its next frames, a message flood's
// first ones by some milliseconds): when a program went, the GUI thread trims it once idle.
// These reach into Qt's internals: on a Qt other than the one built against they do nothing
// (QtInternals.h), and the states read are none.
void releaseGlyphCachePrograms(QQuickWindow *window);

// Marks the glyph counts of the window's caches before its next frame, for the next release.
void markGlyphCaches(QQuickWindow *window);

struct GlyphCacheState
{
    const void *cache = nullptr;   // tells the caches apart
    double pixelSize = 0;          // of its font engine
    int glyphs = 0;
    bool program = false;          // holds its copy program
    const void *programObject = nullptr;   // tells the programs apart
};

// The glyph caches the window's scene graph holds, read on the render thread at the next
// frame (for tests).
std::future<std::vector<GlyphCacheState>> glyphCacheStates(QQuickWindow *window);

} // namespace Pendara
