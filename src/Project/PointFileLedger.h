#pragma once

// The open project's record of point files whose library copy is not what the controller
// holds (PointFileSync.h): one for the whole project, because every page that downloads point
// files sends every file's copy, whichever editor left it behind.  The GUI thread owns it;
// work on a worker takes a copy and the GUI thread stores what comes back.

#include "PointFileSync.h"

#include <LogHelper.h>

namespace TarvixBusiness {
class IJointPointFiles;
class IRobotPointFiles;
}

namespace PointFileLedger {

// The result of a project save held back by inStep(): the pendant's own, far outside the
// controller library's codes.
constexpr int kCopyBehind = -91101;

PointFileSync::Names &robotFiles();
PointFileSync::Names &jointFiles();

// The project was read afresh from the controller: every copy is the controller's.
void clear();

// Before a download that sends every copy of the given collections (either may be null):
// the remembered copies are brought back to the controller's on a worker.  False, with the
// operator told which file and what to do (the word on the operation `key` that wanted the
// download), when one stays behind; nothing may go down then.  GUI thread.
bool inStep(TarvixBusiness::IRobotPointFiles *robot, TarvixBusiness::IJointPointFiles *joint,
            const MessageKey &key = MessageKey());

// Before a road that takes the library's saved copy of one file for the controller's (an
// export): that file alone is brought back on a worker.  False when it stays behind; the
// caller tells the operator in its own words.  GUI thread.
bool fileInStep(TarvixBusiness::IRobotPointFiles *files, const std::string &file);
bool fileInStep(TarvixBusiness::IJointPointFiles *files, const std::string &file);

} // namespace PointFileLedger
