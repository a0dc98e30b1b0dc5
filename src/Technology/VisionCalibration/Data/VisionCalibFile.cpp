/*
 * Converts the calibration configuration to and from its JSON document and moves that document to
 * and from disk. Writing builds the tree top down, root to coordinate system to camera, and gives
 * up with null as soon as one node cannot be made. Reading walks the same levels but is tolerant:
 * an unusable list or point is skipped and the target keeps what it had. The robot and base point
 * lists overlap their neighbours in the file, so their reading order matters. Failures are
 * reported by readFile and writeFile, not by the converters.
 */
#include "VisionCalibFile.h"

#include <LogHelper.h>
#include <PendaraTr.h>
#include <TarvixUtil/FileSystem.h>
#include <TarvixUtil/JsonObjOp.h>
#include <TarvixUtil/JsonSerializers.h>

#include <cjson/cJSON.h>

#include <algorithm>
#include <exception>
#include <memory>

namespace VisionCalibration {

using TarvixUtil::JsonObjOp;

namespace {

// Six joints plus the two numbers repeated from the next position. It also sizes the buffer in
// readNumbers, so no caller may ask that function for more than this.
constexpr int kStoredPointSize = 8;
constexpr int MsgBarLogAndTip = ToPrintInfo | ToLog | ToTip;

// Frees a half-built or fully read tree on every way out, exceptions included; release() hands a
// finished tree to the caller.
struct TreeDeleter
{
    void operator()(cJSON* tree) const { JsonObjOp::JsonDelete(tree); }
};
using Tree = std::unique_ptr<cJSON, TreeDeleter>;

// The values after each stored point, in file order: robot points, base points, the grid
// spacing, then the centre point's first value.  Position `index` counts the twelve points;
// the two slots after the last point are the spacing and the centre's first joint.
double* slotAfter(VisionCoorCfg& c, int index, int which)
{
    // Index 3 leads to robot point index 4. Index 8, the last robot point, gives next = 9 and so
    // base point index 0; index 11, the last base point, gives next = 12 and falls through to the
    // spacing (which 0) or the centre's first joint (which 1).
    const int next = index + 1;
    if (next < kCalibPointCount)
        return &c.ListRobotPoint[next][which];
    if (next < kCalibPointCount + kBasePointCount)
        return &c.ListBasePoint[next - kCalibPointCount][which];
    return which == 0 ? &c.CentrlDistance : &c.CentrlPoint.Joint[0];
}

double valueAfter(const VisionCoorCfg& c, int index, int which)
{
    // The cast only lets reader and writer share one mapping; the value is read through the
    // pointer and c is not changed.
    return *slotAfter(const_cast<VisionCoorCfg&>(c), index, which);
}

bool addNumberArray(cJSON* parent, const char* key, const double* values, int count)
{
    // The array belongs to parent as soon as it is added, so a failure further down needs no
    // cleanup here: the caller's tree frees it.
    cJSON* array = cJSON_AddArrayToObject(parent, key);
    if (!array)
        return false;
    for (int i = 0; i < count; ++i)
        if (!cJSON_AddItemToArray(array, cJSON_CreateNumber(values[i])))
            return false;
    return true;
}

// Reads an array item of exactly `count` numbers; false leaves `out` untouched.
bool readNumbers(const cJSON* item, double* out, int count)
{
    if (!cJSON_IsArray(item) || cJSON_GetArraySize(item) != count)
        return false;
    // Collected here first, so that a bad element in the middle cannot leave out half overwritten.
    double values[kStoredPointSize];
    for (int i = 0; i < count; ++i)
        if (JsonObjOp::GetDouble(cJSON_GetArrayItem(item, i), values[i]) != 0)
            return false;
    for (int i = 0; i < count; ++i)
        out[i] = values[i];
    return true;
}

// The bytes go through as a C string, so a text ends at its first zero byte. No character
// conversion takes place.
bool addString(cJSON* parent, const char* key, const std::string& bytes)
{
    return cJSON_AddStringToObject(parent, key, bytes.c_str()) != nullptr;
}

} // namespace

// Returns a tree the caller owns, or null if any field could not be added; the partial object is
// then freed by obj.
cJSON* VisionCalibFile::cameraInfoToJson(const CameraInfo& info)
{
    Tree obj(cJSON_CreateObject());
    if (!obj)
        return nullptr;
    cJSON* o = obj.get();
    const bool ok = addString(o, "Name", info.Name) && addString(o, "Ip", info.Ip)
        && cJSON_AddNumberToObject(o, "Port", info.Port)
        && cJSON_AddNumberToObject(o, "TriggerType", info.TriggerType)
        && addString(o, "TcpTrigger", info.TcpTrigger)
        && cJSON_AddNumberToObject(o, "TriggerIoId", info.TriggerIoId)
        && cJSON_AddNumberToObject(o, "TriggerIoEdge", info.TriggerIoEdge)
        && addString(o, "TcpHead", info.TcpHead) && addString(o, "TcpSeparator", info.TcpSeparator)
        && addString(o, "TcpTerminator", info.TcpTerminator);
    return ok ? obj.release() : nullptr;
}

// Builds one entry of CoorCfgList. Children made by other functions are owned by nobody until they
// are attached, so each of those steps deletes its child by hand when attaching fails; everything
// already attached goes with obj.
cJSON* VisionCalibFile::coorCfgToJson(const VisionCoorCfg& c)
{
    Tree obj(cJSON_CreateObject());
    if (!obj)
        return nullptr;
    cJSON* o = obj.get();
    if (!cJSON_AddNumberToObject(o, "CoorId", c.CoorId))
        return nullptr;
    cJSON* camera = cameraInfoToJson(c.Camera);
    if (!camera || !cJSON_AddItemToObject(o, "CameraInfo", camera)) {
        JsonObjOp::JsonDelete(camera);
        return nullptr;
    }
    if (!cJSON_AddNumberToObject(o, "CameraStyle", c.CameraStyle)
        || !cJSON_AddNumberToObject(o, "VisionKind", c.VisionKind)
        || !cJSON_AddNumberToObject(o, "WobjNo", c.WobjNo)
        || !cJSON_AddNumberToObject(o, "BasePointKind", c.BasePointKind))
        return nullptr;

    cJSON* vision = cJSON_AddArrayToObject(o, "ListVisionPoint");
    if (!vision)
        return nullptr;
    for (const CameraPoint& p : c.ListVisionPoint)
        if (!cJSON_AddItemToArray(vision, cJSON_CreateDoubleArray(p.data(), kCameraPointSize)))
            return nullptr;

    // Writes one point list in the eight-number form. The argument first is the position of the
    // list's first point in the common count of twelve: 0 for robot points, 9 for base points.
    // That lets slotAfter run across the border between the two lists.
    auto addPoints = [&](const char* key, const JointPoint* points, int count, int first) {
        cJSON* array = cJSON_AddArrayToObject(o, key);
        if (!array)
            return false;
        for (int i = 0; i < count; ++i) {
            double stored[kStoredPointSize];
            for (int j = 0; j < kJointCount; ++j)
                stored[j] = points[i][j];
            // For robot point index 8 these are the first two joints of base point index 0; for
            // base point index 2 they are the spacing and the centre's first joint.
            stored[6] = valueAfter(c, first + i, 0);
            stored[7] = valueAfter(c, first + i, 1);
            if (!cJSON_AddItemToArray(array, cJSON_CreateDoubleArray(stored, kStoredPointSize)))
                return false;
        }
        return true;
    };
    if (!addPoints("ListRobotPoint", c.ListRobotPoint.data(), kCalibPointCount, 0)
        || !addPoints("ListBasePoint", c.ListBasePoint.data(), kBasePointCount, kCalibPointCount))
        return nullptr;

    // The spacing and the centre point are also stored under keys of their own, and on reading
    // these come last and win over the copies in the last base point item.
    if (!cJSON_AddNumberToObject(o, "CentrlDistance", c.CentrlDistance))
        return nullptr;
    cJSON* centre = TarvixUtil::JsonSerJPos::ToJson(c.CentrlPoint);
    if (!centre || !cJSON_AddItemToObject(o, "CentrlPoint", centre)) {
        JsonObjOp::JsonDelete(centre);
        return nullptr;
    }
    if (!addNumberArray(o, "CaliMatrix", c.CaliMatrix.data(), 9)
        || !addNumberArray(o, "CaliError", c.CaliError.data(), 9))
        return nullptr;
    cJSON* wobj = TarvixUtil::JsonSerWobjData::ToJson(c.WobjParameter);
    if (!wobj || !cJSON_AddItemToObject(o, "WobjParameter", wobj)) {
        JsonObjOp::JsonDelete(wobj);
        return nullptr;
    }
    return obj.release();
}

// Puts the two names and all entries under one root. Entries are written in array order and carry
// no index besides their CoorId, so their position in the list is what identifies them on reading.
cJSON* VisionCalibFile::calibCfgToJson(const VisionCalibConfig& cfg)
{
    Tree root(cJSON_CreateObject());
    if (!root || !addString(root.get(), "ControllerSoftVersion", cfg.ControllerSoftVersion)
        || !addString(root.get(), "RobotName", cfg.RobotName))
        return nullptr;
    cJSON* list = cJSON_AddArrayToObject(root.get(), "CoorCfgList");
    if (!list)
        return nullptr;
    for (const VisionCoorCfg& c : cfg.entries) {
        cJSON* item = coorCfgToJson(c);
        if (!item || !cJSON_AddItemToArray(list, item)) {
            JsonObjOp::JsonDelete(item);
            return nullptr;
        }
    }
    return root.release();
}

void VisionCalibFile::cameraInfoFromJson(const cJSON* item, CameraInfo& info)
{
    JsonObjOp::GetChildByString(item, "Name", info.Name);
    JsonObjOp::GetChildByString(item, "Ip", info.Ip);
    JsonObjOp::GetChildByInt32(item, "Port", info.Port);
    // The local starts at 0 and is assigned in any case, so neither the earlier value nor the
    // default of 1 in CameraInfo survives. TriggerIoEdge below is handled the same way.
    int triggerType = 0;
    JsonObjOp::GetChildByInt32(item, "TriggerType", triggerType);
    info.TriggerType = triggerType;
    JsonObjOp::GetChildByString(item, "TcpTrigger", info.TcpTrigger);
    JsonObjOp::GetChildByInt32(item, "TriggerIoId", info.TriggerIoId);
    int edge = 0;
    JsonObjOp::GetChildByInt32(item, "TriggerIoEdge", edge);
    info.TriggerIoEdge = edge;
    JsonObjOp::GetChildByString(item, "TcpHead", info.TcpHead);
    JsonObjOp::GetChildByString(item, "TcpSeparator", info.TcpSeparator);
    JsonObjOp::GetChildByString(item, "TcpTerminator", info.TcpTerminator);
}

// Fills one entry from its JSON object. It does not reset the entry first, so the caller decides
// what stands in for missing lists: readFile resets the whole configuration beforehand.
void VisionCalibFile::coorCfgFromJson(const cJSON* item, VisionCoorCfg& c)
{
    JsonObjOp::GetChildByInt32(item, "CoorId", c.CoorId);
    if (const cJSON* camera = cJSON_GetObjectItemCaseSensitive(item, "CameraInfo"); cJSON_IsObject(camera))
        cameraInfoFromJson(camera, c.Camera);
    // As with the trigger type, the value present in c, 1 after a reset, is replaced whatever the
    // key holds.
    int style = 0;
    JsonObjOp::GetChildByInt32(item, "CameraStyle", style);
    c.CameraStyle = style;
    int kind = 0;
    JsonObjOp::GetChildByInt32(item, "VisionKind", kind);
    c.VisionKind = kind;
    JsonObjOp::GetChildByInt32(item, "WobjNo", c.WobjNo);
    JsonObjOp::GetChildByInt32(item, "BasePointKind", c.BasePointKind);

    const cJSON* vision = cJSON_GetObjectItemCaseSensitive(item, "ListVisionPoint");
    // A list of another length is ignored as a whole, while in a list of nine a malformed point is
    // skipped alone and keeps its previous values.
    if (cJSON_IsArray(vision) && cJSON_GetArraySize(vision) == kCalibPointCount)
        for (int i = 0; i < kCalibPointCount; ++i)
            readNumbers(cJSON_GetArrayItem(vision, i), c.ListVisionPoint[i].data(), kCameraPointSize);

    // Each stored item's last two numbers go to the position after it first; that position's
    // own well-formed item (or key) then overwrites them.
    auto readPoints = [&](const char* key, JointPoint* points, int count, int first) {
        const cJSON* array = cJSON_GetObjectItemCaseSensitive(item, key);
        if (!cJSON_IsArray(array) || cJSON_GetArraySize(array) != count)
            return;
        for (int i = 0; i < count; ++i) {
            double stored[kStoredPointSize];
            // A malformed item is passed over, but its point may already hold two joints from the
            // item before. If robot item index 3 is bad, joints 0 and 1 of that point come from
            // the last two numbers of item index 2 and the other four stay as they were.
            if (!readNumbers(cJSON_GetArrayItem(array, i), stored, kStoredPointSize))
                continue;
            for (int j = 0; j < kJointCount; ++j)
                points[i][j] = stored[j];
            *slotAfter(c, first + i, 0) = stored[6];
            *slotAfter(c, first + i, 1) = stored[7];
        }
    };
    // Robot points must be read before base points: the last robot item writes into the first base
    // point, and that point's own item has to come afterwards to replace it. For the same reason
    // CentrlDistance and CentrlPoint are read after both lists.
    readPoints("ListRobotPoint", c.ListRobotPoint.data(), kCalibPointCount, 0);
    readPoints("ListBasePoint", c.ListBasePoint.data(), kBasePointCount, kCalibPointCount);

    JsonObjOp::GetChildByDouble(item, "CentrlDistance", c.CentrlDistance);
    if (const cJSON* centre = cJSON_GetObjectItemCaseSensitive(item, "CentrlPoint"))
        TarvixUtil::JsonSerJPos::FromJson(centre, c.CentrlPoint);
    // Unlike the point lists, the two nine-number arrays may be shorter or longer: a short one
    // fills only the leading elements and numbers past the ninth are ignored.
    auto readPrefix = [&](const char* key, std::array<double, 9>& out) {
        const cJSON* array = cJSON_GetObjectItemCaseSensitive(item, key);
        if (!cJSON_IsArray(array))
            return;
        const int n = std::min(cJSON_GetArraySize(array), 9);
        for (int i = 0; i < n; ++i)
            JsonObjOp::GetDouble(cJSON_GetArrayItem(array, i), out[i]);
    };
    readPrefix("CaliMatrix", c.CaliMatrix);
    readPrefix("CaliError", c.CaliError);
    if (const cJSON* wobj = cJSON_GetObjectItemCaseSensitive(item, "WobjParameter"))
        TarvixUtil::JsonSerWobjData::FromJson(wobj, c.WobjParameter);
}

bool VisionCalibFile::calibCfgFromJson(const cJSON* root, VisionCalibConfig& cfg)
{
    if (!cJSON_IsObject(root))
        return false;
    JsonObjOp::GetChildByString(root, "ControllerSoftVersion", cfg.ControllerSoftVersion);
    JsonObjOp::GetChildByString(root, "RobotName", cfg.RobotName);
    const cJSON* list = cJSON_GetObjectItemCaseSensitive(root, "CoorCfgList");
    if (cJSON_IsArray(list)) {
        // Items are matched to entries by position, not by CoorId. Items beyond the sixteenth are
        // dropped, and entries without an item, or whose item is not an object, keep their
        // contents.
        const int n = std::min(cJSON_GetArraySize(list), kCoorCount);
        for (int i = 0; i < n; ++i) {
            const cJSON* item = cJSON_GetArrayItem(list, i);
            if (cJSON_IsObject(item))
                coorCfgFromJson(item, cfg.entries[i]);
        }
    }
    return true;
}

// Loads and checks the document before touching cfg, then resets and fills it. Each failure is
// reported here under the read key, so a caller need only look at the result.
int VisionCalibFile::readFile(const std::string& path, VisionCalibConfig& cfg)
{
    Tree tree(JsonObjOp::FileToObj(path));
    if (!tree) {
        popErrorMessage(VisionCalibMessages::read(), MsgBarLogAndTip, pendaraTr("读取视觉标定配置文件失败"));
        return Unreadable;
    }
    // A document that is not an object (a list, a bare number) is no calibration file:
    // refused before anything is reset.
    if (!cJSON_IsObject(tree.get())) {
        popErrorMessage(VisionCalibMessages::read(), MsgBarLogAndTip, pendaraTr("解析视觉标定配置文件失败"));
        return ParseFailed;
    }
    try {
        // From here on the old contents are gone. If an exception follows, cfg is left reset and
        // possibly partly filled, so a caller that needs the old values must keep a copy.
        cfg.reset();
        if (!calibCfgFromJson(tree.get(), cfg)) {
            popErrorMessage(VisionCalibMessages::read(), MsgBarLogAndTip, pendaraTr("解析视觉标定配置文件失败"));
            return ParseFailed;
        }
    } catch (const std::exception& e) {
        popErrorMessage(VisionCalibMessages::read(), MsgBarLogAndTip, pendaraTr("解析视觉标定配置文件发生异常"));
        // The exception's own text goes to the log only, while the operator sees the general
        // message above.
        popErrorMessage(ToLog, "{}", e.what());
        return Exception;
    }
    return Ok;
}

// Serialises the whole configuration in memory before the folder or file is touched, so a failure
// there leaves the disk alone. The negative results share numbers with those of readFile: -1 means
// NotSerialised here and Unreadable there, so a code has to be read together with the function
// that gave it.
int VisionCalibFile::writeFile(const std::string& path, const VisionCalibConfig& cfg)
{
    try {
        Tree tree(calibCfgToJson(cfg));
        if (!tree) {
            popErrorMessage(VisionCalibMessages::save(), MsgBarLogAndTip, pendaraTr("序列化视觉标定参数失败"));
            return NotSerialised;
        }
        if (!TarvixUtil::MakeParentFolder(path) || JsonObjOp::ObjToFile(tree.get(), path) < 0) {
            popErrorMessage(VisionCalibMessages::save(), MsgBarLogAndTip, pendaraTr("写入视觉标定参数到文件失败"));
            return WriteFailed;
        }
    } catch (const std::exception& e) {
        popErrorMessage(VisionCalibMessages::save(), MsgBarLogAndTip, pendaraTr("写入数据到视觉标定配置文件发生异常"));
        popErrorMessage(ToLog, "{}", e.what());
        return Exception;
    }
    return Ok;
}

} // namespace VisionCalibration
