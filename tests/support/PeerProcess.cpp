#include "PeerProcess.h"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

PeerProcess::PeerProcess()
    : m_test(::getpid())
{
}

// In the child, between fork and exec: the signal is kept across the exec (the servers are
// no set-user-ID programs).  The kernel sends it when the thread that started the server
// ends; the servers are started on the tests' main thread.  A test already gone before the
// signal was asked for is seen by the parent having changed.
void PeerProcess::setupChildProcess()
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != m_test)
        ::_exit(127);
}
