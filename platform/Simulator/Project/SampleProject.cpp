/*
 * Builds one ProjectData value in memory and returns it; nothing is written to the store here.
 * Coordinates come from the loop index, so two calls with the same name differ only in changedMs.
 * The entries refer to each other by name: the task's program file is one of the programs listed
 * above it, and "P.pts" is the name under which the project services look up the global points.
 */
#include "ProjectStore_p.h"

#include <QDateTime>

#include <cmath>

namespace sim {
namespace store {

// The project a fresh store starts with: two programs, a global point file of 240 points on
// a pallet grid, a tray file, joint points, a few labels and user warnings, one task.
ProjectData sample(const std::string& name)
{
    ProjectData d;
    d.name = name;
    d.changedMs = QDateTime::currentMSecsSinceEpoch();
    d.programs.push_back({"main.pro", 1,
        "PROC main()\n"
        "    MovJ JP[0001]\n"
        "    CALL pick()\n"
        "    MovL P[0002], Tool 1, Wobj 1\n"
        "ENDPROC\n"});
    d.programs.push_back({"pick.pro", 0,
        "PROC pick()\n"
        "    MovJ P[0010], Tool 1, Wobj 0\n"
        "    MovL P[0011], Tool 1, Wobj 0\n"
        "    SetDO DO[0], ON\n"
        "    MovL P[0012], Tool 2, Wobj 1\n"
        "ENDPROC\n"});

    std::vector<TarvixBusiness::RobotPointRecord> global;
    for (int i = 1; i <= 240; ++i) {
        TarvixBusiness::RobotPointRecord p;
        p.number = i;
        // Rows hold 16 points. Number 17 gives row 1 and col 0, so x 350 and y -130; number 240
        // gives row 14 and col 15, so x 537.5 and y 130.
        const int row = (i - 1) / 16, col = (i - 1) % 16;
        p.x = 350.0 + col * 12.5;
        p.y = -150.0 + row * 20.0;
        p.z = 220.0 - (i % 3) * 15.0;
        p.a = 180.0;
        p.b = 0.0;
        // Folds the angle into -180 up to, but not including, 180: point 1 gets -172.5 and point
        // 48 wraps round to -180.
        p.c = std::fmod(i * 7.5, 360.0) - 180.0;
        p.cfg[0] = 0; p.cfg[1] = 0; p.cfg[2] = i % 2; p.cfg[3] = 0;
        if (i <= 12)
            p.label = "pick_" + std::to_string(i);
        if (i == 1)
            p.description = "原点上方";
        else if (i == 10)
            p.description = "取料点";
        global.push_back(p);
    }
    d.robotFiles.push_back({"P.pts", global});

    std::vector<TarvixBusiness::RobotPointRecord> tray;
    for (int i = 1; i <= 60; ++i) {
        TarvixBusiness::RobotPointRecord p;
        p.number = i;
        p.x = 500.0 + (i % 10) * 30.0;
        p.y = 100.0 + (i / 10) * 30.0;
        p.z = 80.0;
        p.a = 180.0;
        p.description = i == 1 ? "托盘首点" : "";
        tray.push_back(p);
    }
    d.robotFiles.push_back({"tray.pts", tray});

    for (int i = 1; i <= 20; ++i) {
        TarvixBusiness::JointPointRecord j;
        j.number = i;
        // Joint 0 runs from -54 at point 1 to 60 at point 20.
        j.joints[0] = -60.0 + i * 6.0;
        j.joints[1] = -20.0;
        j.joints[2] = 30.0;
        j.joints[4] = 80.0;
        if (i == 1) {
            j.label = "home";
            j.description = "安全位置";
        }
        d.jointPoints.push_back(j);
    }

    d.labels[{TarvixBusiness::Label_InputBit, 0}] = {"start_btn", "启动按钮"};
    d.labels[{TarvixBusiness::Label_InputBit, 1}] = {"door_closed", "安全门关闭"};
    d.labels[{TarvixBusiness::Label_OutputBit, 0}] = {"gripper", "夹爪"};
    d.labels[{TarvixBusiness::Label_B, 0}] = {"count", "计数"};
    // Index 64 is the first channel of the second analog block; labelIndexValid refuses 16 to 63.
    d.labels[{TarvixBusiness::Label_AD, 64}] = {"pressure", "气压"};

    d.warnings[0] = "料盘已空，请补料";
    d.warnings[1] = "夹爪未到位";
    d.warnings[2] = "Vacuum lost";

    d.tasks.push_back({1, 1, "pick.pro", true});
    return d;
}

} // namespace store
} // namespace sim
