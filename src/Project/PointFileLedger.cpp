/*
 * Keeps two program-wide maps, one for robot and one for joint point files, of library copies that
 * may differ from the controller's, and brings those copies back before a download or an export.
 * The reading runs on a worker over a copy of the map, and the caller stores the result
 * afterwards.
 */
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
bool bringBackOnWorker(Files *files, PointFileSync::Names &names, const MessageKey &key)
{
    if (!files || names.empty())
        return true;
    struct Back {
        std::string left;
        PointFileSync::Names names;
    };
    // The capture copies the map although `names` is a reference, so the worker never touches the
    // ledger itself.
    const Back back = runAndWait([files, names]() mutable {
        Back out;
        out.left = PointFileSync::bringBack(files, names);
        out.names = std::move(names);
        return out;
    }, "");
    // Stored on failure too: files read back before the one that failed are in step and need no
    // second reading.
    names = back.names;
    if (back.left.empty())
        return true;
    PointFileSave::reportBlocked(QString::fromStdString(back.left), key);
    return false;
}

template<class Files>
bool oneBackOnWorker(Files *files, PointFileSync::Names &names, const std::string &file)
{
    const auto it = names.find(PointFileSync::fileKey(file));
    if (it == names.end())
        return true;
    // A remembered file without a collection counts as behind, whereas inStep() passes over a null
    // collection.
    if (!files)
        return false;
    PointFileSync::Names one{*it};
    if (!runAndWait([files, one]() mutable { return PointFileSync::bringBack(files, one).empty(); }, ""))
        return false;
    names.erase(PointFileSync::fileKey(file));
    return true;
}
} // namespace

bool inStep(TarvixBusiness::IRobotPointFiles *robot, TarvixBusiness::IJointPointFiles *joint, const MessageKey &key)
{
    // Joint files are not tried once a robot file stays behind, so the operator gets one message.
    return bringBackOnWorker(robot, robotFiles(), key) && bringBackOnWorker(joint, jointFiles(), key);
}

bool fileInStep(TarvixBusiness::IRobotPointFiles *files, const std::string &file)
{
    return oneBackOnWorker(files, robotFiles(), file);
}

bool fileInStep(TarvixBusiness::IJointPointFiles *files, const std::string &file)
{
    return oneBackOnWorker(files, jointFiles(), file);
}

} // namespace PointFileLedger
