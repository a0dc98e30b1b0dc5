/*
 * Holds the complete parameter set of one belt as plain nested structs, with FollowCoorCfg at the
 * top. The defaults matter: the file reader resets a group to them before filling it, so they are
 * what remains for optional entries a file lacks. Array lengths and the member names are tied to
 * the file format and to the controller's records. Nothing here checks ranges; code that fills the
 * structs has to.
 */
#pragma once

// The parameters of one conveyor belt (one conveyor coordinate system), as the belt store
// keeps them and the configuration file carries them.

#include <array>
#include <cstdint>
#include <vector>

namespace FollowCraft {

struct PointXY {
    double X = 0.0;
    double Y = 0.0;
};

struct PointXYA {
    double X = 0.0;
    double Y = 0.0;
    double A = 0.0;
};

struct CapPosCompPara {
    double dX = 0.0, dY = 0.0, dZ = 0.0, dA = 0.0, dB = 0.0, dC = 0.0;
};

struct BasicPara {
    int16_t BeltType = 0;      // 0 straight belt, 1 disc
    int16_t EncoderId = 0;     // encoder channel 0..7, 8 the Ethernet encoder
    int16_t WobjCoorId = 0;    // work-object frame the belt carries
    int16_t DetectType = 0;    // 0 vision, 1 sensor, 2 vision and sensor, 3 command and vision
};

struct EncoderPoint {
    double RobotX = 0.0, RobotY = 0.0, RobotZ = 0.0;
    // A 64-bit count in memory, but written to the file as a JSON number, which a double holds
    // exactly up to 2^53.
    int64_t EncoderPos = 0;
};

struct EncoderPara {
    std::array<EncoderPoint, 2> Points{};
    double EncoderResolutionRatio = 0.0;   // sign = encoder direction
    bool EncoderFilt = true;
};

struct ObjCaliPara {
    // Parentheses are needed: braces would make a list of the two values 16 and 0. The file reader
    // writes by index and relies on the sixteen elements being there.
    std::vector<double> HightList = std::vector<double>(16, 0.0);
};

struct OrdinaryBoundaryPara {
    double WorkUpBoundary = 0.0, WorkDownBoundary = 0.0, PickDownBoundary = 0.0, StopLen = 0.0;
    double WorkUpBoundaryY = 0.0, WorkDownBoundaryY = 0.0;
    int8_t IsYLimit = 0;
};

struct TiltBoundaryPara {
    PointXY WorkUpBoundaryP1, WorkUpBoundaryP2, WorkDownBoundaryP3, WorkDownBoundaryP4;
    double PickDownBoundary = 0.0, StopLen = 0.0;
    int8_t IsYLimit = 0;
};

struct ArcBoundaryPara {
    double WorkUpBoundary = 0.0, WorkDownBoundary = 0.0, PickDownBoundary = 0.0, StopLen = 0.0;
    double Radius = 0.0;
    int8_t IsRLimit = 0;
};

// The three limit groups exist side by side, so changing the type loses none of their values. The
// members carry their types' names, which is why the types are written fully qualified.
struct BoundaryPara {
    int32_t BoundaryType = 0;  // 0 ordinary, 1 tilted (straight belt), 2 arc (disc)
    ::FollowCraft::OrdinaryBoundaryPara OrdinaryBoundaryPara;
    ::FollowCraft::TiltBoundaryPara TiltBoundaryPara;
    ::FollowCraft::ArcBoundaryPara ArcBoundaryPara;
};

struct CameraBasicPara {
    int16_t TriggerDoId = -1;
    double ShotDist = 0.0;
    double DelayDist = 0.0;
    int16_t TriggerEdge = 0;
    int16_t DataType = 0;
    double RepDetectDist = 0.0;
    double IOHoldTime = 20.0;
};

// The camera link block: 77 little-endian 32-bit words in bulk record 1559.
#pragma pack(push, 1)
struct VisionConnectPara {
    // The reader of record 1559 sets the last byte of each text field to zero, which leaves 15
    // usable characters here.
    char IPAddr[16] = {};
    int32_t PortNum = 0;
    char Separator[8] = {};
    char Terminator[8] = {};
    char HeadTcp[8] = {};
    int32_t SendRcvFlag = 0;
    int32_t TcpState = 0;
    char Data[256] = {};
};
#pragma pack(pop)
// 16 + 4 + 3 x 8 + 2 x 4 + 256 = 308 bytes. The block is copied to and from the record as raw
// memory, so padding or a new field would shift what follows.
static_assert(sizeof(VisionConnectPara) == 77 * 4, "the camera link block is 77 words");

struct VisionPara {
    ::FollowCraft::CameraBasicPara CameraBasicPara;
    std::array<PointXY, 9> VisionPoints{};
    ::FollowCraft::VisionConnectPara VisionConnectPara;
    int64_t BeltPosForVision = 0;
    std::array<PointXY, 9> RobotPoints{};
    int64_t BeltPosForTeach = 0;
    bool HasOffsetForTeach = false;
    double BeltPosOffsetDisForTeach = 0.0;
    // Nine matrix values and eight errors, the same split as the 17 results of
    // ControllerLink::calibrateBelt.
    std::array<double, 9> CaliMat{};
    std::array<double, 8> CaliErr{};
};

struct SensorPara {
    int16_t TriggerDiId = 0;
    int16_t TriggerEdge = 0;
    int16_t ObjId = 0;
    double RepRejectDist = 0.0;
    PointXYA TeachPos;
    PointXYA DetectPos;
};

struct DetectPara {
    ::FollowCraft::VisionPara VisionPara;
    ::FollowCraft::SensorPara SensorPara;
};

struct AllocateRates {
    std::array<uint8_t, 5> Rate{};
};

// The file reader keeps the defaults of the three device fields when a stored value lies outside
// the ranges given here.
struct VisionOneToMorePara {
    uint8_t State = 0;
    uint8_t DeviceNum = 2;     // devices sharing the camera, 2..5
    uint8_t DeviceIndex = 1;   // this controller's place, 1..5
    uint8_t DeviceType = 1;    // 1 or 2
    char MasterIP[16] = {};
    uint8_t AllocateState = 0;
    uint8_t WorkPieceType = 0;
    std::array<AllocateRates, 17> AllocateINF{};
};

struct FollowCoorCfg {
    int32_t CoorId = 0;
    bool IsEnable = false;
    bool IsMonitor = false;
    ::FollowCraft::CapPosCompPara CapPosCompPara;
    ::FollowCraft::BasicPara BasicPara;
    ::FollowCraft::EncoderPara EncoderPara;
    ::FollowCraft::ObjCaliPara ObjCaliPara;
    ::FollowCraft::BoundaryPara BoundaryPara;
    ::FollowCraft::DetectPara DetectPara;
    ::FollowCraft::VisionOneToMorePara VisionOneToMorePara;
};

// Also the upper limit for the records taken from a configuration file.
constexpr int BeltCount = 16;

} // namespace FollowCraft
