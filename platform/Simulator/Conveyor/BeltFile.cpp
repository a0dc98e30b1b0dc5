/*
 * Extracts one belt's settings from an uploaded file. The text is split at a marker line, the
 * header's version and CRC are checked against the JSON behind it, and only then is the JSON
 * parsed. After parsing there is a single exit that frees the tree, so an early return added there
 * would leak it.
 */
#include "BeltFile_p.h"

#include "Conveyor.h"

#include <TarvixUtil/Crc32.h>
#include <TarvixUtil/FileSystem.h>
#include <TarvixUtil/JsonObjOp.h>
#include <TarvixUtil/Serializers.h>

#include <cjson/cJSON.h>

namespace sim {
namespace conveyor {

// `belt` counts from 0; an index outside the list gives FileDamaged. Fields are written as they
// are read, so `out` may be partly filled unless the result is 0.
int readUploadedBeltFile(const std::string& path, int belt, BeltTakeOver& out)
{
    using namespace TarvixUtil;
    std::string text;
    if (!ReadAllTextFromFile(path, text))
        return FileMissing;
    static const std::string marker = "EndFileInfo\r\n";
    const size_t at = text.find(marker);
    if (at == std::string::npos)
        return FileDamaged;
    const tagFileInfo info = StrSerFileInfo::FromStr(text);
    const std::string json = text.substr(at + marker.size());
    if (info.MajorVersion != 1 || info.MinorVersion > 2
        || Crc32().FromString(json, 0xFFFFFFFFu) != info.Crc)
        return FileDamaged;
    cJSON* root = StrSerJson::FromStr(json);
    if (!root)
        return FileDamaged;
    int result = FileDamaged;
    const cJSON* list = cJSON_GetObjectItem(root, "CoorCfgList");
    const cJSON* rec = list ? cJSON_GetArrayItem(list, belt) : nullptr;
    if (rec) {
        const cJSON* basic = cJSON_GetObjectItem(rec, "BasicPara");
        const cJSON* enc = cJSON_GetObjectItem(rec, "EncoderPara");
        const cJSON* detect = cJSON_GetObjectItem(rec, "DetectPara");
        const cJSON* vision = detect ? cJSON_GetObjectItem(detect, "VisionPara") : nullptr;
        if (JsonObjOp::GetChildByBool(rec, "IsEnable", out.enabled) == 0 && basic && enc
            && JsonObjOp::GetChildByInt16(basic, "BeltType", out.beltType) == 0
            && JsonObjOp::GetChildByInt16(basic, "WobjCoorId", out.wobjCoorId) == 0
            && JsonObjOp::GetChildByDouble(enc, "EncoderResolutionRatio", out.resolution) == 0) {
            result = 0;
            // The matrix is optional: with it absent or shorter than nine, the remaining elements
            // keep the caller's values.
            const cJSON* mat = vision ? cJSON_GetObjectItem(vision, "CaliMat") : nullptr;
            for (int i = 0; mat && i < 9 && i < cJSON_GetArraySize(mat); ++i)
                JsonObjOp::GetDouble(cJSON_GetArrayItem(mat, i), out.caliMat[size_t(i)]);
        }
    }
    JsonObjOp::JsonDelete(root);
    return result;
}

} // namespace conveyor
} // namespace sim
