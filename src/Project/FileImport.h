#pragma once

// What the project pages tell the operator after importing a project or a file from a USB
// stick or a folder: an import that says nothing leaves the operator guessing whether the
// controller now holds the file, and a bare number leaves the operator guessing why not.

#include <LogHelper.h>

#include <QString>

namespace FileImport {

// Refusals of the pendant itself, before or after the controller library saw the file.  They
// lie far outside the library's own codes (small positive numbers and -1001 to -1004).
enum Refusal {
    BadName = -91001,        // the file's name cannot name a file (or project) here
    ProjectFull = -91002,    // the project holds as many files of the kind as it may
};

// Where an import that failed left the file.
enum Left {
    NotInProject,      // the project is as it was before the import
    InProjectOnly,     // in the project's working copy; the controller did not confirm it
};

// The reason of a failed import (or of another change the controller refused) in the
// operator's words: one of the refusals above or the
// controller library's code; `fileName` where the reason names the file.
QString reason(int result, const QString &fileName = QString());

// Shows "导入成功" for a result of 0, else "导入失败" with the reason and, for InProjectOnly,
// that the file is in the project but not on the controller, as the word on the import `key`
// (OperationKeys.h); true only for 0.
bool report(int result, const QString &fileName = QString(), Left left = NotInProject,
            const MessageKey &key = MessageKey());

} // namespace FileImport
