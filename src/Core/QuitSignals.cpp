#include "QuitSignals.h"

#include <QObject>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

#include <utility>

namespace {

int s_pipe[2] = {-1, -1};
std::atomic<bool> s_requested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler sets the flag");

// Only async-signal-safe work here: the flag, and one byte into the pipe for the event loop.
void onSignal(int)
{
    const int savedErrno = errno;
    s_requested.store(true);
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(s_pipe[0], &byte, 1);
    errno = savedErrno;
}

} // namespace

void catchTerminationSignals()
{
    if (s_pipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, s_pipe) != 0)
        return;
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // A request the starter held back until now arrives here, and is noted like any other.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_UNBLOCK, &stopSignals, nullptr);
}

bool terminationRequested()
{
    return s_requested.load();
}

void quitOnTerminationSignals(QObject* context, std::function<void()> quit)
{
    static bool attached = false;
    catchTerminationSignals();
    if (attached || s_pipe[1] < 0)
        return;
    attached = true;
    // A byte written before the notifier exists is still in the pipe: it fires at once.
    auto* notifier = new QSocketNotifier(s_pipe[1], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context,
                     [notifier, quit = std::move(quit)] {
                         char byte;
                         [[maybe_unused]] const ssize_t got = ::read(s_pipe[1], &byte, 1);
                         notifier->setEnabled(false); // once: a second signal changes nothing
                         quit();
                     });
}
