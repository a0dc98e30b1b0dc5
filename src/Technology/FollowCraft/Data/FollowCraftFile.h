#pragma once

// The belt configuration file "FollowCraftCaliCfg.dat": a file-information header ending with
// the line "EndFileInfo\r\n", directly followed by one JSON document with the sixteen belt
// records.  The header carries the format version and the CRC-32 of the JSON text.  The
// controller reads the same file, so every rule here binds what is written for it.

#include "FollowCoorCfg.h"

#include <TarvixUtil/Serializers.h>

#include <cstddef>
#include <string>
#include <vector>

namespace FollowCraft {

class FollowCraftFile
{
public:
    // Results of the operations.
    enum Result {
        Ok = 0,
        NoList = 1,          // record list or header record missing
        Unreadable = 2,      // file unreadable, or no "EndFileInfo\r\n" line
        WriteFailed = 3,
        NoJson = 5,          // JSON text not parsable
        NotFilled = 6,       // records not filled
        NoTree = 7,          // JSON tree not built
        CrcMismatch = 8,
        BadVersion = 12,     // header version not 1.0, 1.1 or 1.2
    };

    // The largest file read or downloaded: sixteen records take some tens of KiB, so a larger
    // file is damaged and is refused before it can take the memory.
    static constexpr std::size_t MaxFileBytes = 1024 * 1024;

    virtual ~FollowCraftFile() = default;

    // Reads the file into the records and its header into `info`.  On a failure the records
    // may be half filled: read into a scratch list.
    int GetIoObjFromFile(const std::string& path, std::vector<FollowCoorCfg>* records,
                         TarvixUtil::tagFileInfo* info);
    // Both refuse a file larger than MaxFileBytes as unreadable (2).
    // Parses only the header; 0, or 2 when the file cannot be read.
    int GetFileInfoFromFile(const std::string& path, TarvixUtil::tagFileInfo& info);
    // Writes the whole file (replacing it atomically: the old file survives a failed write).
    int SetIoObjToFile(const std::string& path, const std::vector<FollowCoorCfg>* records,
                       const std::string& robotName, const std::string& softwareTag,
                       const TarvixUtil::tagFileInfo& previous, const int32_t controllerVersion[3]);

    // The same on a file's text, for callers that hold it already.
    static int ReadText(const std::string& text, std::vector<FollowCoorCfg>& records,
                        TarvixUtil::tagFileInfo& info);
    // The file's text, or "" when no tree could be built.
    static std::string BuildText(const std::vector<FollowCoorCfg>& records,
                                 const std::string& robotName, const std::string& softwareTag,
                                 const TarvixUtil::tagFileInfo& previous,
                                 const int32_t controllerVersion[3]);
    // The minor version a new file gets (see the header's rule).
    static uint16_t MinorVersionFor(const TarvixUtil::tagFileInfo& previous,
                                    const int32_t controllerVersion[3]);
};

} // namespace FollowCraft
