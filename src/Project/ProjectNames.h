#pragma once

// Names of projects and files that come from the operator or a USB stick are checked here
// before they reach a path: no separator, no "..", nothing that is not a letter, digit or
// "_", and a length limit.

#include <QString>

namespace ProjectNames {

constexpr int kProjectNameLimit = 18;
constexpr int kFileNameLimit = 26;

// True when `name` (without extension) is safe to become one path component.
bool isSafeName(const QString &name, int limit);
// The file name of a path without folder and extension, or "" when it is not safe.
QString safeBaseName(const QString &path, int limit);
// The last component of a local path ("/media/usb/a/tray.pts" -> "tray.pts"): what a message
// names, so that the stick's folders do not crowd out the file.
QString fileNameOf(const QString &path);

} // namespace ProjectNames
