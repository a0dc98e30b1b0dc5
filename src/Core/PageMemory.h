#pragma once

class QQmlEngine;

namespace Pendara {

// Whether a page may be let go now: not while the GUI thread waits in a local event loop
// (runAndWait, a plug-in's own wait, a dialog's exec), where a handler of that very page may
// still be running below the wait.
bool mayReleasePagesNow();

// Gives back what pages let go of held: the script garbage, the component types no page uses
// any more, the heap's free pages and the compiled-in fonts' resident pages (those of the
// glyphs still drawn come back when drawn). Call once the released items have been deleted.
// The pixmaps stay on a Qt other than the one built against (QtInternals.h).
void giveBackPageMemory(QQmlEngine *engine);

// Gives the heap's free pages back to the system, those of every thread's heap (about a
// millisecond of the calling thread). For memory freed after a give-back, such as that of work
// done on the render thread.
void trimHeap();

} // namespace Pendara
