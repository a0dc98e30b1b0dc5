#include "PointFileLedger.h"

#include <RunAndWait.h>
#include <TarvixBusiness/IProjectCollections.h>

#include <QString>

namespace PointFileLedger {

PointFileSync::Names &robotFiles()
{
    static PointFileSync::Names names;
    return names;
}

PointFileSync::Names &jointFiles()
{
    static PointFileSync::Names names;
    return names;
}

void clear()
{
    robotFiles().clear();
    jointFiles().clear();
}

namespace {
template<class Files>
bool bringBackOnWorker(Files *files, PointFileSync::Names &names)
{
    if (!files || names.empty())
        return true;
    struct Back {
        std::string left;
        PointFileSync::Names names;
    };
    const Back back = runAndWait([files, names]() mutable {
        Back out;
        out.left = PointFileSync::bringBack(files, names);
        out.names = std::move(names);
        return out;
    }, "");
    names = back.names;
    if (back.left.empty())
        return true;
    PointFileSave::reportBlocked(QString::fromStdString(back.left));
    return false;
}
} // namespace

bool inStep(TarvixBusiness::IRobotPointFiles *robot, TarvixBusiness::IJointPointFiles *joint)
{
    return bringBackOnWorker(robot, robotFiles()) && bringBackOnWorker(joint, jointFiles());
}

} // namespace PointFileLedger
