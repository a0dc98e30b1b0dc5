#pragma once
// The update package (a deflate zip with "/" separators and folder entries) and the safe
// unpacking of archives into a folder.

#include "HavrekRecords.h"

#include <string>
#include <vector>

namespace havrek {

struct ZipSource
{
    std::string entry;  // name inside the archive; folders end with "/"
    std::string file;   // file on the PC; empty for a folder entry
};

// Packs the sources into path through path + ".part"; the old archive at path is replaced
// only when the new one is complete.  An unreadable source fails the whole package.
bool writeZip(const std::string &path, const std::vector<ZipSource> &sources, int level, std::string &error);

// The entries of the update package for a request, in their order; the product tree walked
// from f/product_image (links skipped).  Lists what a mode needs but lacks in missing.
std::vector<ZipSource> packageSources(const UpdateCfg &req, std::vector<std::string> &missing);

// Checks an entry name: relative, no "..", no empty name.  Backslashes count as separators.
bool safeEntryName(const std::string &name);

// Unpacks every entry (or only the one named) into dest.  The archive is checked first: an
// entry that would leave dest (absolute, "..", a link, or a path through a link inside dest)
// refuses the whole archive before anything is written.  Each file is written through a
// temporary file.  An entry name longer than kMaxEntryName bytes refuses the archive too,
// and an unpack that fails part-way removes the files and folders it had made.  Returns
// the number of entries unpacked, or -1 with error set.
constexpr std::size_t kMaxEntryName = 4095;
int extractZip(const std::string &zipPath, const std::string &dest, std::string &error, const std::string &onlyEntry = {});

} // namespace havrek
