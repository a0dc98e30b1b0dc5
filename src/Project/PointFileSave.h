#pragma once

// What the point editors and the project details tell the operator after saving a point file
// and downloading it, when a discard or a reopening could not read the controller's file,
// and when the controller library refuses a point the edit panel changed.

#include <LogHelper.h>

#include <QString>

namespace PointFileSave {

// The outcome of a save and download: the edits stay marked as unsaved on either failure.
// Blocked: nothing was sent, a file's copy could not be read back from the controller first.
enum Result { Done = 0, SaveFailed = 1, DownloadFailed = 2, Blocked = 3 };

// Shows the failure, or `done` on success, as the word on the save `key`
// (OperationKeys.h); true only for Done.  `blockedBy` names the file of a Blocked result.
bool report(int result, const QString &done, const QString &blockedBy = QString(), const MessageKey &key = MessageKey());

// A download that did not go because `file` could not be read back from the controller:
// why, and what to do; the word on the operation `key` that wanted the download.
void reportBlocked(const QString &file, const MessageKey &key = MessageKey());

// A discard of `file` that could not read the controller's file: the dropped edits are off
// the screen and will not go down, and the file shows again once the controller answers.
void reportDropNotReached(const QString &file);

// A reopening of a dropped `file` that still cannot read the controller's file: the table
// stays empty rather than show the dropped edits as the controller's.
void reportStillUnread(const QString &file);
// `file` was read from the controller after all: the two words above leave the message bar
// and the tips.
void reportRead(const QString &file);

// A point write from the edit panel: a refusal (a remark over the controller's byte limit, a
// value out of range) is said, so the operator knows the point kept its old values, until
// an edit of the same file (`file`, as the operator reads it) goes in.  True only for 0.
bool reportWrite(int result, const QString &file);
// The key of the edits of `file`'s points from the edit panel (the page's own refusals too).
MessageKey pointEditKey(const QString &file);

} // namespace PointFileSave
