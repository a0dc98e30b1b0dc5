/*
 * Compares the running Qt's version string with the build's, exactly, so 5.15.2 against 5.15.8
 * counts as a mismatch.
 */
#include "QtInternals.h"

#include <atomic>
#include <cstring>

namespace Pendara {

namespace {
std::atomic<const char *> g_runningForTests{nullptr};
std::atomic<bool> g_told{false};
} // namespace

bool runningQtIsBuiltAgainst()
{
    const char *running = g_runningForTests.load();
    if (!running)
        running = qVersion();
    if (std::strcmp(running, QT_VERSION_STR) == 0)
        return true;
    // exchange() returns the old value, so when several threads meet a mismatch one alone logs it.
    if (!g_told.exchange(true))
        qWarning("Qt %s runs, the program was built against Qt %s: the glyph caches' programs and "
                 "the pixmap cache are not given back",
                 running, QT_VERSION_STR);
    return false;
}

void setRunningQtVersionForTests(const char *version)
{
    // Only the pointer is kept: the string must outlive every later check.
    g_runningForTests = version;
    g_told = false;
}

} // namespace Pendara
