// Preloaded into pure-ftpd when a plain user runs it in a user namespace of its own: there
// the kernel refuses every setgroups() call, and the server, as it drops to the login's
// account, sets the groups to that account's one group, which the namespace's process has
// already.  That call is answered as done; any other goes to the kernel.
#include <grp.h>
#include <sys/syscall.h>
#include <unistd.h>

extern "C" int setgroups(size_t count, const gid_t *list)
{
    if (count == 1 && list && list[0] == getegid() && list[0] == getgid())
        return 0;
    return static_cast<int>(syscall(SYS_setgroups, count, list));
}
