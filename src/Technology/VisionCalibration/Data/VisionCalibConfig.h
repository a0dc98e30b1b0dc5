#pragma once

// The calibration state of the vision plug-in: sixteen calibration coordinate systems, each
// with its camera settings, mounting, method, taught points and the controller's result.
// The field names are the keys of the configuration file.

#include <TarvixUtil/MotionRecords.h>

#include <array>
#include <string>

namespace VisionCalibration {

constexpr int kCoorCount = 16;
constexpr int kCalibPointCount = 9;
constexpr int kBasePointCount = 3;
constexpr int kJointCount = 6;
constexpr int kCameraPointSize = 2;
constexpr int kWobjCount = 16;   // work objects Wobj0..Wobj15

// The camera of one calibration coordinate system.  Name holds GB2312 bytes; the controller
// connects to the camera and triggers it by an output or by a text.
struct CameraInfo
{
    std::string Name;
    std::string Ip = "127.0.0.1";
    int Port = 60000;
    int TriggerType = 1;   // 0 by a digital output, 1 by a text sent over the link
    std::string TcpTrigger;
    int TriggerIoId = 0;   // 0..255
    int TriggerIoEdge = 0; // 0 rising, 1 falling
    std::string TcpHead;
    std::string TcpSeparator;
    std::string TcpTerminator;

    bool operator==(const CameraInfo& o) const
    {
        return Name == o.Name && Ip == o.Ip && Port == o.Port && TriggerType == o.TriggerType
            && TcpTrigger == o.TcpTrigger && TriggerIoId == o.TriggerIoId
            && TriggerIoEdge == o.TriggerIoEdge && TcpHead == o.TcpHead
            && TcpSeparator == o.TcpSeparator && TcpTerminator == o.TcpTerminator;
    }
};

using JointPoint = std::array<double, kJointCount>;
using CameraPoint = std::array<double, kCameraPointSize>;

struct VisionCoorCfg
{
    VisionCoorCfg() { reset(); }
    void reset();

    int CoorId;
    CameraInfo Camera;
    int CameraStyle;   // install code 1..6
    int VisionKind;    // 0 manual, 1 semi-automatic, 2 fully automatic
    int WobjNo;
    int BasePointKind; // 0 tool end, 1 centre of the camera's view
    std::array<CameraPoint, kCalibPointCount> ListVisionPoint;
    std::array<JointPoint, kCalibPointCount> ListRobotPoint;
    std::array<JointPoint, kBasePointCount> ListBasePoint;
    double CentrlDistance;
    tagJPos CentrlPoint;
    std::array<double, 9> CaliMatrix;
    std::array<double, 9> CaliError;
    _WobjData_ WobjParameter;
};

struct VisionCalibConfig
{
    void reset();

    std::string ControllerSoftVersion;
    std::string RobotName;
    std::array<VisionCoorCfg, kCoorCount> entries;
};

inline void VisionCoorCfg::reset()
{
    CoorId = 0;
    Camera = CameraInfo();
    CameraStyle = 1;
    VisionKind = 0;
    WobjNo = 0;
    BasePointKind = 0;
    for (auto& p : ListVisionPoint)
        p.fill(0.0);
    for (auto& p : ListRobotPoint)
        p.fill(0.0);
    for (auto& p : ListBasePoint)
        p.fill(0.0);
    CentrlDistance = 0.0;
    CentrlPoint = tagJPos{};
    CaliMatrix.fill(0.0);
    CaliError.fill(0.0);
    WobjParameter = _WobjData_{};
    WobjParameter.UFProg = 1;
}

inline void VisionCalibConfig::reset()
{
    ControllerSoftVersion.clear();
    RobotName.clear();
    for (auto& e : entries)
        e.reset();
}

} // namespace VisionCalibration
