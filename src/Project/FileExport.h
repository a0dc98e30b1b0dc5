#pragma once

// What the project pages tell the operator after exporting a project or a file to a USB
// stick or a folder: a failure that looked like success would let the operator pull the
// stick believing the work is on it.

#include <LogHelper.h>

#include <QString>

namespace FileExport {

// The pendant's own refusal: the library's copy of `fileName` may not be what the controller
// holds, and the controller's file could not be read back.  Far outside the library's codes.
constexpr int CopyBehind = -91201;

// Shows "导出成功" for a result of 0, else "导出失败" with the reason (no folder chosen, a copy
// that could not be read back, or the controller library's code), as the word on the export
// `key` (OperationKeys.h); true only for 0.
bool report(int result, const QString &folder, const QString &fileName = QString(), const MessageKey &key = MessageKey());

} // namespace FileExport
