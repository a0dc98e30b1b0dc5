#pragma once

// Qt's private members and functions, which GlyphCaches.cpp and PageMemory.cpp reach into,
// carry no promise from one Qt release to the next, not even from one patch release to
// another: a member moved in another layout is read or written in the wrong place without a
// word. Those files were checked against Qt 5.15 (5.15.8): another minor release does not
// build until they have been checked against it (each file lists what to look at), and a
// program that runs on another Qt than the one it was built against leaves them alone.

#include <QtGlobal>

#if QT_VERSION < QT_VERSION_CHECK(5, 15, 0) || QT_VERSION >= QT_VERSION_CHECK(5, 16, 0)
#error "GlyphCaches.cpp and PageMemory.cpp use Qt's internals as of Qt 5.15: check them against this Qt, then widen the range in QtInternals.h"
#endif

namespace Pendara {

// Whether the running Qt (qVersion()) is the one whose headers the program was built against
// (QT_VERSION_STR); said once in the log when not.
bool runningQtIsBuiltAgainst();

// For tests: the running Qt's version as the check above sees it (nullptr: qVersion()).
void setRunningQtVersionForTests(const char *version);

} // namespace Pendara
