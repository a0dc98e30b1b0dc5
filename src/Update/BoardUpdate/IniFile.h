#pragma once
// Writing one key of an INI file the way the board's update script reads "update.cfg".

#include <string>

namespace havrek {

// Sets key=value in [section] (names compared without case), keeping every other line and the
// file's line ends; a missing file or section is created.  The file is replaced through a
// temporary file, so a failed write leaves the old one whole.  False on failure.
bool writeIniValue(const std::string &path, const std::string &section, const std::string &key, const std::string &value);

// Reads key of [section]; empty when absent.
std::string readIniValue(const std::string &path, const std::string &section, const std::string &key);

// Replaces path with content through a temporary file in the same folder.
bool replaceFileAtomically(const std::string &path, const std::string &content);

} // namespace havrek
