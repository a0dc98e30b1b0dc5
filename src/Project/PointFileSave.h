#pragma once

// What the point editors tell the operator after saving a point file and downloading it, and
// when the controller library refuses a point the edit panel changed.

#include <QString>

namespace PointFileSave {

// The outcome of a save and download: the edits stay marked as unsaved on either failure.
enum Result { Done = 0, SaveFailed = 1, DownloadFailed = 2 };

// Shows the failure, or `done` on success; true only for Done.
bool report(int result, const QString &done);

// A point write from the edit panel: a refusal (a remark over the controller's byte limit, a
// value out of range) is said, so the operator knows the point kept its old values.  True
// only for 0.
bool reportWrite(int result);

} // namespace PointFileSave
