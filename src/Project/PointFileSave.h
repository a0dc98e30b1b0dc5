#pragma once

// What the point editors tell the operator after saving a point file and downloading it.

#include <QString>

namespace PointFileSave {

// The outcome of a save and download: the edits stay marked as unsaved on either failure.
enum Result { Done = 0, SaveFailed = 1, DownloadFailed = 2 };

// Shows the failure, or `done` on success; true only for Done.
bool report(int result, const QString &done);

} // namespace PointFileSave
