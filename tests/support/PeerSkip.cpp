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
    if (frameworkResult != 0)
        return frameworkResult == kPeerSkippedExit ? frameworkResult + 1 : frameworkResult;
    return g_peerSkipped ? kPeerSkippedExit : 0;
}

} // namespace pendara::test
