#pragma once

// What the project pages tell the operator after importing a project or a file from a USB
// stick or a folder: an import that says nothing leaves the operator guessing whether the
// controller now holds the file.

#include <QString>

namespace FileImport {

// Refusals of the pendant itself, before the controller library sees the file.
enum Refusal {
    BadName = -1001,        // the file's name cannot name a file (or project) here
    ProjectFull = -1002,    // the project holds as many files of the kind as it may
};

// Shows "导入成功" for a result of 0, else "导入失败" with the reason (a refusal above, with
// the file's name, or the controller library's code); true only for 0.
bool report(int result, const QString &fileName = QString());

} // namespace FileImport
