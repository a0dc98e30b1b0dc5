#pragma once

// The calibration file "RuvareRezodCaliCfgV22.jsn": one JSON document with the two names and
// the sixteen calibration coordinate systems.  Controllers in the field store it in this
// form, so the writer keeps it: each robot and base point item carries eight numbers, its six
// joints followed by the first two values of the position after it (robot points 1..9, base
// points 1..3, the grid spacing, the first value of the centre point).  Texts pass through as
// bytes (the camera names are GB2312, not UTF-8).

#include "VisionCalibConfig.h"

#include <LogHelper.h>

#include <string>

struct cJSON;

namespace VisionCalibration {

class VisionCalibFile
{
public:
    // Results of readFile / writeFile.
    enum Result { Ok = 0, Unreadable = -1, ParseFailed = -2, Exception = -4 };
    enum WriteResult { NotSerialised = -1, WriteFailed = -2 };

    // Resets `cfg` and reads the file into it.  Unreadable, or a document that is not a
    // JSON object (ParseFailed): no change to `cfg`.
    static int readFile(const std::string& path, VisionCalibConfig& cfg);
    // Writes the whole configuration, making the folder when missing and replacing the file
    // atomically (a failed write leaves the old file).
    static int writeFile(const std::string& path, const VisionCalibConfig& cfg);

    static cJSON* calibCfgToJson(const VisionCalibConfig& cfg);
    static cJSON* coorCfgToJson(const VisionCoorCfg& coor);
    static cJSON* cameraInfoToJson(const CameraInfo& info);
    // False when the root is missing or not an object.
    static bool calibCfgFromJson(const cJSON* root, VisionCalibConfig& cfg);
    static void coorCfgFromJson(const cJSON* item, VisionCoorCfg& coor);
    static void cameraInfoFromJson(const cJSON* item, CameraInfo& info);

};

} // namespace VisionCalibration

// What the calibration page reports under an operation's key (LogHelper.h): a read or a save
// that goes well takes the failure said before of the same operation away.
namespace VisionCalibMessages {
inline MessageKey read() { return MessageKey("visionCalibration/read"); }
inline MessageKey save() { return MessageKey("visionCalibration/save"); }
// The camera of one calibration coordinate system: its link (connect, disconnect), the
// communication test, and the acquisition of each camera point.
inline MessageKey camera(int coord) { return MessageKey("visionCalibration/camera") / std::to_string(coord); }
inline MessageKey cameraLink(int coord) { return camera(coord) / "link"; }
inline MessageKey cameraTest(int coord) { return camera(coord) / "test"; }
inline MessageKey cameraPoints(int coord) { return camera(coord) / "point"; }
inline MessageKey cameraPoint(int coord, int point) { return cameraPoints(coord) / std::to_string(point); }
// The nine-point run of one coordinate system (its checks, its points, its moves) and the
// result computed from it.
inline MessageKey calibrationRun(int coord) { return MessageKey("visionCalibration/run") / std::to_string(coord); }
inline MessageKey calibrationResult(int coord) { return MessageKey("visionCalibration/result") / std::to_string(coord); }
// The store of one of the page's values (a point, the camera's settings, the spacing) into
// the configuration: a value refused stands until that value is stored.
inline MessageKey value(const char* what) { return MessageKey("visionCalibration/value") / what; }
inline MessageKey value(const char* what, int no) { return value(what) / std::to_string(no); }
} // namespace VisionCalibMessages
