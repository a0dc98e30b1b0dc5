#pragma once

// Records of the controller's project side: project list entries, tasks, points, labels,
// batch point offsets.  Texts are 8-bit (UTF-8 unless the controller says otherwise).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace TarvixBusiness {

// One project folder on the controller.
struct _ProjectFolderInfo {
    std::string name;       // project name
    std::string time;       // last change, "yyyy-MM-dd hh:mm:ss"
    int32_t value = 0;      // 1 for the active project after finishProjectList, else 0
};
using ProjectFolderInfo = _ProjectFolderInfo;

// One task of the project's task configuration.
struct TaskConfig {
    int32_t id = 0;
    int32_t type = 1;               // 0 none, 1 static, 2 dynamic
    std::string programFileName;    // "xxx.pro"
    bool flag = false;              // true for a task the operator added
};

// What the project holds, as the point pages need it.
struct ProjectRecord {
    std::string name;
    std::vector<std::string> programNames;   // program file names, in project order
};

// On a 32-bit build the point records are packed on 4-byte boundaries (164 bytes); on a
// 64-bit build std::string needs 8-byte alignment, so they keep their natural layout there.
#if UINTPTR_MAX == 0xffffffffu
#pragma pack(push, 4)
#endif

// One robot point: 164 bytes on a 32-bit build (the doubles on 4-byte boundaries).
struct RobotPointRecord {
    int32_t number = 0;     // negative in a result: no such point
    double x = 0, y = 0, z = 0;
    double a = 0, b = 0, c = 0;
    int32_t cfg[4] = {0, 0, 0, 0};
    double e[6] = {0, 0, 0, 0, 0, 0};
    std::string label;
    std::string description;
};

// One joint point: 164 bytes on a 32-bit build.
struct JointPointRecord {
    int32_t number = 0;     // negative in a result: no such point
    double joints[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    double ext[6] = {0, 0, 0, 0, 0, 0};
    std::string label;
    std::string description;
};

// One entry of the label collection.
struct LabelItem {
    int32_t type = 0;       // the label type of the entry
    int32_t index = 0;      // absolute position in its type
    std::string label;
    std::string description;
    std::string name;       // signal or variable name ("DI[3]", "B[0]")
};

#if UINTPTR_MAX == 0xffffffffu
#pragma pack(pop)
#endif

#pragma pack(push, 1)

// A batch offset of robot points (132 bytes).
struct PointBatchModifyRequest {
    uint16_t count = 0;
    char fileName[32] = {};     // zero-padded, no terminator at 32 bytes
    uint16_t coord = 0;         // 0 tool, 1 work object
    double robotOffset[6] = {0, 0, 0, 0, 0, 0};
    double extOffset[6] = {0, 0, 0, 0, 0, 0};
};

// The offsets applied so far to one point (98 bytes).
struct PointOffsetRecord {
    uint16_t used = 0;          // 1 once an offset was applied
    double offset[12] = {};     // dX dY dZ dA dB dC dE1..dE6
};

#pragma pack(pop)

#if UINTPTR_MAX == 0xffffffffu
static_assert(offsetof(RobotPointRecord, x) == 4 && offsetof(RobotPointRecord, a) == 28
                  && offsetof(RobotPointRecord, cfg) == 52 && offsetof(RobotPointRecord, e) == 68
                  && offsetof(RobotPointRecord, label) == 116
                  && offsetof(RobotPointRecord, description) == 140 && sizeof(RobotPointRecord) == 164,
              "robot point record layout");
static_assert(offsetof(JointPointRecord, joints) == 4 && offsetof(JointPointRecord, ext) == 68
                  && offsetof(JointPointRecord, label) == 116,
              "joint point record layout");
#endif
static_assert(sizeof(PointBatchModifyRequest) == 132 && offsetof(PointBatchModifyRequest, robotOffset) == 36
                  && offsetof(PointBatchModifyRequest, extOffset) == 84,
              "batch offset request layout");
static_assert(sizeof(PointOffsetRecord) == 98, "point offset record layout");

// Download categories of downloadCategory().
enum DownloadCategory : int {
    Download_Programs = 1,
    Download_RobotPoints = 2,
    Download_JointPoints = 3,
    Download_Labels = 4,
    Download_Warnings = 5,
};

// Label types of the label collection.
enum LabelType : int {
    Label_InputBit = 0, Label_OutputBit = 1,
    Label_InputByte = 2, Label_OutputByte = 3,
    Label_InputWord = 4, Label_OutputWord = 5,
    Label_DA = 6, Label_AD = 7,
    Label_B = 8, Label_R = 9, Label_D = 10,
};

} // namespace TarvixBusiness
