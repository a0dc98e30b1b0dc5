#pragma once

#include <QString>

namespace Pendara {

// Results of the single-instance check.
enum SingleInstanceResult : int {
    InstanceIsOnly = 0,       // this copy holds the lock now
    InstanceAlreadyRuns = -1, // another copy started from the same program file runs
    InstanceLockFailed = -2   // the lock could not be created
};

struct SingleInstanceOptions {
    QString programPath;  // the lock is named after this path
    QString lockFolder;   // where the lock lives
    QString waitFlagPath; // marker of a restart: wait for the previous copy instead of refusing
    int pollMs = 500;
};

// Why the lock could not be taken: the folder or file and what is wrong with it.
struct SingleInstanceFailure {
    QString place;
    QString reason;
};

// The options of the running program: its own file, "./wait.flag" and the lock folder (the
// sandbox's run folder when PENDARA_SANDBOX is set, else $XDG_RUNTIME_DIR, else
// "~/.cache/Pendara" in the user's home: never a shared folder whose name another user could
// take first). The lock folder must be private to the user and the lock file a plain file of
// the user (no link); anything else is InstanceLockFailed.
SingleInstanceOptions defaultSingleInstanceOptions();

// Name of the lock for a program path: the path with every separator replaced by '#'.
QString singleInstanceLockName(const QString& programPath);

// Takes the system-wide lock named after the program path. The lock is kept for the rest of
// the process (the kernel drops it when the process ends, however it ends). On
// InstanceLockFailed the failure (when given) says where and why; it is logged as well.
int acquireSingleInstance(const SingleInstanceOptions& options, SingleInstanceFailure* failure = nullptr);

} // namespace Pendara

// The start-up's check with the running program's options.
int checkMultiOpen(Pendara::SingleInstanceFailure* failure = nullptr);
