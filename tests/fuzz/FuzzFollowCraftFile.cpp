// Fuzz entry of the belt configuration file reader: any text must read without a crash, and
// whatever reads must write and read again alike.

#include <FollowCraftFile.h>

#include <TarvixUtil/Crc32.h>

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace FollowCraft;
    std::string text(reinterpret_cast<const char*>(data), size);
    // A bare JSON text gets a header with its right CRC, so that changes reach the JSON
    // reader instead of stopping at the CRC.
    if (!text.empty() && text[0] == '{') {
        TarvixUtil::tagFileInfo h;
        h.FileName = "FollowCraftFile";
        h.MajorVersion = 1;
        h.MinorVersion = 2;
        h.Crc = TarvixUtil::Crc32().FromString(text, 0xFFFFFFFFu);
        text = TarvixUtil::StrSerFileInfo::ToStr(h) + text;
    }
    std::vector<FollowCoorCfg> records(BeltCount);
    TarvixUtil::tagFileInfo info;
    if (FollowCraftFile::ReadText(text, records, info) != 0)
        return 0;
    const int32_t version[3] = {4, 24, 6};
    const std::string again = FollowCraftFile::BuildText(records, info.RobotName, info.SoftwareTag, info, version);
    std::vector<FollowCoorCfg> back(BeltCount);
    TarvixUtil::tagFileInfo info2;
    if (FollowCraftFile::ReadText(again, back, info2) != 0)
        std::abort();   // what was read must be writable and readable
    return 0;
}
