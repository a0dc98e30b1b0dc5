#pragma once

// Private to AppFonts.cpp and its test.

#include <QtGlobal>

namespace Pendara {

// Lets go of the whole pages of [data, data + size) that this process holds resident, when
// they all lie in one read-only mapping of a file and none of that mapping's pages is a
// private copy (a modified page of a private mapping, such as relocated data made read-only
// afterwards, would come back as the file's original bytes). True when the pages were let go.
bool releaseCleanFilePages(const void* data, qint64 size);

} // namespace Pendara
