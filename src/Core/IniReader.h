#pragma once

#include <string>

namespace Pendara {

// Reads one value from an INI file with the matching rules the pendant's version file has
// always been read with (prefix matches of section and key, no trimming, first match wins).
// Values are cut to 255 bytes; only the first 16383 bytes of the file are looked at.
std::string readIniValue(const std::string& section, const std::string& key,
                         const std::string& defaultValue, const std::string& path);

// The same rules applied to text already in memory (the file reader's core).
std::string findIniValue(const std::string& text, const std::string& section,
                         const std::string& key, const std::string& defaultValue);

} // namespace Pendara
