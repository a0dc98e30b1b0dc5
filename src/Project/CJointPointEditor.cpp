/*
 * Passes the page's reads, edits, saves and moves on to the controller library's joint point
 * files, and keeps only the selected file, the selected point number and the held move here.
 * setSelectedPointFile and then setSelectedPoint choose what the later calls act on. An edit
 * changes the library's loaded copy and emits modifiedChanged; the controller gets it only with a
 * save. Reading, saving and discarding also go through the ledger in PointFileLedger, which lists
 * the copies that no longer match the controller and can block edits on them.
 */
#include "CJointPointEditor.h"

#include "ControllerText.h"
#include "OperationKeys.h"
#include "PointFileLedger.h"
#include "PointFileSave.h"
#include "PointFileSync.h"
#include "PointMove.h"
#include "PointRules.h"

#include <Ambrel/GlobalContext.h>
#include <LogHelper.h>
#include <RunAndWait.h>
#include <TarvixBusiness/IConnection.h>
#include <TarvixBusiness/IController.h>
#include <TarvixBusiness/ICoordinateService.h>
#include <TarvixBusiness/IJogService.h>
#include <TarvixBusiness/IMonitor.h>
#include <TarvixBusiness/IProject.h>

using namespace TarvixBusiness;
using ControllerText::toController;

namespace {
QString pointName(int number) { return PointRules::pointName(QStringLiteral("JP"), number); }
} // namespace

CJointPointEditor::CJointPointEditor(QObject *parent)
    : GProxyBase(parent)
{
    m_title = ProjectPage::tr("关节点文件数据列表");
    m_titleName = ProjectPage::tr("关节点文件数据");
    m_ownQml = QStringLiteral("qrc:/RobotPoint/JointPointEditor.qml");
    m_qml = m_ownQml;
    ProjectPage::publish(this, QStringLiteral("m_jointPointEditor"));

    IController *controller = g_pContext->GetController();
    m_connection = business<IConnection>(controller, Service_Connection);
    PointMove::followLink(this, m_connection);
    m_project = business<IProject>(controller, Service_Project);
    // Without a project m_points stays null, and ready() then refuses the calls that need it.
    if (m_project)
        m_points = m_project->jointPointFiles();
    m_motion = business<IJogService>(controller, Service_Jog);
    m_monitor = business<IMonitor>(controller, Service_Monitor);
    m_position = business<ICoordinateService>(controller, Service_Coordinate);
}

CJointPointEditor::~CJointPointEditor() = default;   // m_move stops a held move

int CJointPointEditor::pointNumber(const QString &text)
{
    return PointRules::pointNumberFromText(text);
}

// Needs the link up as well as the project and its point files. Callers rely on it as their null
// check for m_project and m_points. Methods that test m_points alone, such as isModified, also
// answer with the link down.
bool CJointPointEditor::ready() const
{
    return m_connection && m_connection->connectionStatus() == ConnStatus_Connected && m_project && m_points;
}

QVariantList CJointPointEditor::rowOf(const JointPointRecord &p) const
{
    QVariantList out;
    for (const QString &s : PointRules::jointRow(p))
        out << s;
    return out;
}

// Gives one row per point, or an empty list when the file could not be read; a file without points
// looks the same to the caller. A copy listed in the ledger is dealt with first, then the file is
// loaded and its points are turned into rows.
QVariantList CJointPointEditor::readPoints(const QString &name)
{
    QVariantList rows;
    if (!ready())
        return rows;
    IJointPointFiles *points = m_points;
    const std::string file = toController(name);
    struct Loaded {
        bool ok = false;
        std::vector<JointPointRecord> points;
    };
    // A copy a failed download or a discard left behind shows what the controller holds once
    // it can be read; until then a dropped copy is not shown as the controller's.
    PointFileSync::Names &behind = PointFileLedger::jointFiles();
    // A copy with unsaved edits is left alone here, since dropping it would lose them.
    if (behind.count(PointFileSync::fileKey(file)) && !points->isFileModified(file)) {
        // Asked before dropView, which works on the same ledger and may change the entry.
        const bool wasDropped = PointFileSync::dropped(behind, file);
        // Only a dropped copy ends the read when the controller cannot be reached. One left behind
        // by a failed download goes on to the load below.
        if (!dropView(file) && wasDropped) {
            PointFileSave::reportStillUnread(name);
            return rows;
        }
    }
    // The work captures the pointer and the name by value and hands its points back in Loaded, so
    // it touches no member of this object. ok stays false unless the load gave 0, which keeps a
    // failed read apart from an empty file.
    const Loaded loaded = runAndWait([points, file] {
        Loaded out;
        std::vector<JointPointRecord> list;
        if (points->loadPointFile(list, file, false) != 0)
            return out;
        points->getFilePoints(file, out.points);
        out.ok = true;
        return out;
    }, "");
    if (!loaded.ok)
        return rows;
    PointFileSave::reportRead(name);
    rows.reserve(int(loaded.points.size()));
    for (const JointPointRecord &p : loaded.points) {
        const QStringList row = PointRules::jointRow(p);
        // The row goes in as one element holding a string list, unlike rowOf, which gives a flat
        // list of single values.
        rows << QVariant(row);
    }
    return rows;
}

QVariantList CJointPointEditor::getPoint(int pointNo)
{
    if (!ready())
        return {};
    // A negative number in the returned record means that the file has no such point.
    const JointPointRecord p = m_points->getFilePoint(m_fileName, pointNo);
    return p.number < 0 ? QVariantList() : rowOf(p);
}

QVariantList CJointPointEditor::getSelectedPoint()
{
    return getPoint(m_selectedNo);
}

// Stores the name in the controller's text form, as the point file calls expect it. The selected
// number is not touched, so setSelectedPoint has to follow to pick a point of the new file.
void CJointPointEditor::setSelectedPointFile(const QString &name)
{
    m_fileName = toController(name);
}

// Turns a table row into a point number, which is what the other methods work with. With points 3,
// 7 and 12 in the file, row 1 selects 7 and row 3 selects nothing.
void CJointPointEditor::setSelectedPoint(int index)
{
    // Cleared first, so every early return and every row past the end leaves no point selected.
    m_selectedNo = -1;
    if (!ready() || index < 0)
        return;
    const std::vector<JointPointRecord> points = m_points->listFilePoints(m_fileName);
    if (size_t(index) < points.size())
        m_selectedNo = points[size_t(index)].number;
}

// Gives the number of the selected point, not its table row; findPoint is the call that gives a
// row.
int CJointPointEditor::getSelectedPointIndex()
{
    return m_selectedNo;
}

int CJointPointEditor::findPoint(int index)
{
    return ready() ? m_points->rowOfPoint(m_fileName, index) : -1;
}

int CJointPointEditor::getAvailablePointNo()
{
    return m_points ? m_points->nextFreePointNo(m_fileName, 1) : -1;
}

namespace {
// Copies 8 joints and 6 external axes and nothing else, so the number and label of the target
// record survive.
void copyPosition(const JointPosition &from, JointPointRecord &to)
{
    std::copy(from.joint, from.joint + 8, to.joints);
    std::copy(from.ext, from.ext + 6, to.ext);
}
} // namespace

// Stores the robot's present position as a new point. The position is asked for last in the check,
// so it is read only when an edit is possible at all.
int CJointPointEditor::addPoint(int pointNo, const QString &label)
{
    JointPosition position{};
    if (!ready() || pointNo < 0 || !editable() || !m_position || !m_position->currentJointPosition(position))
        return -1;
    if (m_points->getFilePoint(m_fileName, pointNo).number >= 0)
        return -1;   // taken: never overwritten
    JointPointRecord p;
    p.number = pointNo;
    p.label = toController(label);
    copyPosition(position, p);
    // Every failure code becomes -1, because the page only tells added from refused. The signal
    // goes out in both cases.
    const int rc = m_points->insertPoint(m_fileName, p) == 0 ? 0 : -1;
    emit modifiedChanged();
    return rc;
}

bool CJointPointEditor::replacePointCoordValue()
{
    JointPosition position{};
    if (!ready() || !editable() || !m_position || !m_position->currentJointPosition(position))
        return false;
    // Starting from the stored record keeps the point's number and texts; only the position is
    // replaced.
    JointPointRecord p = m_points->getFilePoint(m_fileName, m_selectedNo);
    if (p.number < 0)
        return false;
    copyPosition(position, p);
    if (m_points->writePoint(m_fileName, p, 1) != 0)
        return false;
    emit modifiedChanged();
    popSuccessMessage(4, ProjectPage::tr("替换成功"));
    return true;
}

bool CJointPointEditor::changePoint(const QVariantList &values)
{
    if (!ready() || values.size() != m_valuesPerPoint || !editable())
        return false;
    // The point is found by the name in the first cell, not by the selection, so the edit reaches
    // the edited row even when another point is selected.
    const int number = PointRules::pointNumberFromText(values.at(0).toString());
    const JointPointRecord stored = m_points->getFilePoint(m_fileName, number);
    if (stored.number < 0)
        return false;
    JointPointRecord p = stored;   // J7 and J8, which no page shows, stay as stored
    // A row that cannot be turned into a record, or one that changes nothing, ends here without a
    // write, so the file is not marked as edited for it.
    if (!PointRules::jointRecordFromRow(values, p) || PointRules::samePoint(p, stored))
        return false;
    std::string error;
    // The label is checked only when it changed; otherwise an edit of the joints alone could be
    // refused over the label the point already has.
    if (p.label != stored.label && m_project->checkPointLabel(error, p.label))
        return false;
    const bool written = PointFileSave::reportWrite(m_points->writePoint(m_fileName, p, 1),
                                                      ControllerText::fromController(m_fileName));
    emit modifiedChanged();
    return written;
}

void CJointPointEditor::copyPoint()
{
    if (ready())
        m_points->copyPoints(m_fileName, {m_selectedNo});
}

// Returns the first number the pasted points received, so a paste that gave 8 and 9 returns 8.
// When no numbers come back, the present selection is returned.
int CJointPointEditor::pastePoint()
{
    if (!ready() || !editable())
        return -1;
    std::vector<int> numbers;
    if (m_points->pastePoints(numbers, m_fileName) != 0)
        return -1;
    emit modifiedChanged();
    return numbers.empty() ? m_selectedNo : numbers.front();
}

bool CJointPointEditor::renamePoint(int newIndex)
{
    if (!ready() || newIndex < 0 || m_selectedNo < 0 || newIndex == m_selectedNo || !editable())
        return false;
    // A number already in use is refused, so renumbering cannot replace another point.
    if (m_points->getFilePoint(m_fileName, newIndex).number >= 0)
        return false;
    const bool renumbered = m_points->renumberPoint(m_fileName, m_selectedNo, newIndex) == 0;
    emit modifiedChanged();
    return renumbered;
}

bool CJointPointEditor::delPoint()
{
    if (!ready() || m_selectedNo < 0 || !editable())
        return false;
    const bool removed = m_points->removePoint(m_fileName, m_selectedNo) == 0;
    emit modifiedChanged();
    return removed;
}

// Asks about all joint point files, not only the selected one.
bool CJointPointEditor::isModified()
{
    return m_points && m_points->isAnyFileModified();
}

// Sets the flag only; nothing is saved or discarded here.
void CJointPointEditor::setModifyState(bool state)
{
    writeLog<spdlog::level::info>("state:{}({})", state, "setModifyState");
    if (m_points)
        m_points->setFileModified(state);
    emit modifiedChanged();
}

// The shared discard code gets its way of waiting as a function, so the work it does runs through
// runAndWait like the reads and saves here.
bool CJointPointEditor::dropView(const std::string &file)
{
    return PointFileSync::dropViewAndTell(m_points, file, PointFileLedger::jointFiles(),
                                          [](auto work) { return runAndWait(std::move(work), ""); });
}

bool CJointPointEditor::editable()
{
    return PointFileSync::editableOrTell(PointFileLedger::jointFiles(), m_fileName);
}

void CJointPointEditor::delViewPoints(const QString &name)
{
    if (!m_points)
        return;
    dropView(toController(name));
    emit modifiedChanged();
}

// Saves the selected file, or all of them with `all`. Pointers, file name and ledger are copied
// into locals first, so the work depends on no member that could change while it runs.
bool CJointPointEditor::save(bool all, const QString &done)
{
    IProject *project = m_project;
    IJointPointFiles *points = m_points;
    const std::string file = m_fileName;
    // A copy: the work reads this one, and the shared ledger is replaced only after it has
    // finished.
    const PointFileSync::Names unsynced = PointFileLedger::jointFiles();
    const PointFileSync::Outcome out = runAndWait([project, points, file, all, unsynced] {
        // The file whose points this save carries to the controller: the main file when all are
        // saved, otherwise the selected one.
        const std::vector<std::string> carried{all ? points->mainFileName() : file};
        // setFileModified takes no file name, so the name handed in is ignored and the flag is set
        // again for the joint point files as a whole.
        return PointFileSync::saveAndDownload(project, points, Download_JointPoints, file, all, carried, unsynced,
                                              [points](const std::string &) { points->setFileModified(true); });
    }, "");
    // Taken over after a failure too, since the outcome says which copies still differ from the
    // controller.
    PointFileLedger::jointFiles() = out.unsynced;
    emit modifiedChanged();
    const std::string active = project ? project->activeProjectName() : std::string();
    // The message key is built from the project and the file, so a later save of the same file
    // addresses the same message.
    return PointFileSave::report(out.result, done, QString::fromStdString(out.blockedBy),
                                 OperationKeys::jointPointSave(active, all ? points->mainFileName() : file));
}

bool CJointPointEditor::savePoints()
{
    if (!ready())
        return false;
    return save(false, ProjectPage::tr("下发成功"));
}

bool CJointPointEditor::saveAllPoints()
{
    if (!ready())
        return false;
    return save(true, ProjectPage::tr("全部下发成功"));
}

// With `save`, an unmodified state counts as success without a download, and a failed save returns
// false. Without it, the loaded copy is discarded before the flag is cleared, and the result is
// true even if the controller could not be read.
bool CJointPointEditor::closePointFile(const QString &name, bool save)
{
    if (!m_points)
        return false;
    if (save) {
        setSelectedPointFile(name);
        return !isModified() || savePoints();
    }
    delViewPoints(name);
    setModifyState(false);
    return true;
}

// Starts a held move to the selected point. Returns false for a missing point or any method but 0;
// otherwise the result is that of the press, which m_move keeps until stopMove.
bool CJointPointEditor::moveToPoint(int moveMothod)
{
    if (!m_motion || !m_monitor || !m_points)
        return false;
    const JointPointRecord p = m_points->getFilePoint(m_fileName, m_selectedNo);
    if (p.number < 0 || moveMothod != 0)
        return false;
    // The target is copied into the start function by value, so choosing or editing another point
    // during the press does not change where this one goes.
    JointPosition target{};
    std::copy(p.joints, p.joints + 8, target.joint);
    std::copy(p.ext, p.ext + 6, target.ext);
    TarvixBusiness::IJogService *motion = m_motion;
    TarvixBusiness::IMonitor *monitor = m_monitor;
    // Asked on the line's worker, just before the start.
    auto refusal = [monitor]() -> QString {
        // An empty text lets the move start; any other text is the reason for refusing it.
        return monitor->isProgramRunning() != 0 ? ProjectPage::tr("程序运行中禁止运动到点") : QString();
    };
    return m_move.press(PointMove::press(this, motion, [motion, target] { return motion->moveAbsJToPoint(target); },
                                         pointName(p.number).toStdString(), std::move(refusal)));
}

void CJointPointEditor::stopMove()
{
    m_move.release();
}

bool CJointPointEditor::isMoving() const
{
    return m_move.held();
}

// 0 means that the robot type cannot be asked for yet, so callers must not take it as an axis
// count.
int CJointPointEditor::getRobotAxisNumber()
{
    if (!ready() || !m_monitor)
        return 0;
    const int type = m_monitor->robotType();
    // These four types have 4 axes; every other type counts as 6, including any added later.
    return (type == 4 || type == 46 || type == 47 || type == 4110) ? 4 : 6;
}

// Needs the project but not the link.
bool CJointPointEditor::isLabelExisted(const QString &label)
{
    return m_project && m_project->labelExists(toController(label));
}

void CJointPointEditor::showLabelExisted()
{
    // Said about the point's edit: the edit the controller takes next ends it.
    popWarningMessage(PointFileSave::pointEditKey(ControllerText::fromController(m_fileName)), 5,
                      ProjectPage::tr("存在同名标签"));
}
