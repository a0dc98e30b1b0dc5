/*
 * One process-wide flag, never reset, carries peer skips to the exit code.
 */
#include "PeerSkip.h"

#include <atomic>

namespace pendara::test {

namespace {
std::atomic<bool> g_peerSkipped{false};
}

void notePeerSkipped()
{
    g_peerSkipped = true;
}

int suiteExit(int frameworkResult)
{
    // A failing result of 77 becomes 78, lest CTest show it as skipped.
    if (frameworkResult != 0)
        return frameworkResult == kSkippedExit ? frameworkResult + 1 : frameworkResult;
    return g_peerSkipped ? kSkippedExit : 0;
}

} // namespace pendara::test
