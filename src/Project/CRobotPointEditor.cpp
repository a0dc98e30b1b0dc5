/*
 * Shows and edits the points of the controller's position files, saves them, and drives a held
 * move to a stored point. setSelectedPointFile picks the file and setSelectedPoint then turns a
 * row into a point number; the edits, lookups and moves work on that pair. Edits change the
 * library's copy and emit modifiedChanged, and a save carries them to the controller on a worker
 * while the caller waits. Loading, editing and saving share one ledger of files whose copy is out
 * of step with the controller: a load tries to drop such a copy, an edit asks it for permission,
 * and a save replaces it with its outcome.
 */
#include "CRobotPointEditor.h"

#include "ControllerText.h"
#include "OperationKeys.h"
#include "PointFileLedger.h"
#include "PointFileSave.h"
#include "PointFileSync.h"
#include "PointMove.h"
#include "PointRules.h"
#include "RobotPointTable.h"

#include <Ambrel/GlobalContext.h>
#include <LogHelper.h>
#include <RunAndWait.h>
#include <TarvixBusiness/IConnection.h>
#include <TarvixBusiness/IControlAuthority.h>
#include <TarvixBusiness/IController.h>
#include <TarvixBusiness/ICoordinateService.h>
#include <TarvixBusiness/IDebuger.h>
#include <TarvixBusiness/IJogService.h>
#include <TarvixBusiness/IMonitor.h>
#include <TarvixBusiness/IProject.h>
#include <TarvixBusiness/ITool.h>
#include <TarvixBusiness/IWobj.h>
#include <TarvixBusiness/StatusChecks.h>

#include <unordered_map>
#include <utility>

using namespace TarvixBusiness;
using ControllerText::toController;

namespace {
const char kGlobalFile[] = "P.pts";

QString pointName(int number) { return PointRules::pointName(QStringLiteral("P"), number); }

// The global file is accepted with or without its extension. The comparison is exact, so "p.pts"
// counts as an ordinary file and gets its labels from the controller.
bool isGlobalFile(const std::string &name)
{
    return name == kGlobalFile || name == "P";
}
} // namespace

// The services are looked up once, here, and a pointer may stay null, so the methods test what
// they use. m_points comes from m_project and is therefore null whenever the project service is.
CRobotPointEditor::CRobotPointEditor(QObject *parent)
    : GProxyBase(parent)
{
    m_title = ProjectPage::tr("位置点文件数据列表");
    m_titleName = ProjectPage::tr("位置点文件数据");
    m_ownQml = QStringLiteral("qrc:/RobotPoint/RobotPointEditor.qml");
    m_qml = m_ownQml;
    m_table = new RobotPointTable(this);
    ProjectPage::publish(this, QStringLiteral("m_robotPointEditor"));

    IController *controller = g_pContext->GetController();
    m_connection = business<IConnection>(controller, Service_Connection);
    PointMove::followLink(this, m_connection);
    m_project = business<IProject>(controller, Service_Project);
    if (m_project)
        m_points = m_project->robotPointFiles();
    m_motion = business<IJogService>(controller, Service_Jog);
    m_monitor = business<IMonitor>(controller, Service_Monitor);
    m_debugger = business<IDebuger>(controller, Service_Debuger);
    m_authority = business<IControlAuthority>(controller, Service_ControlAuthority);
    m_wobj = business<IWobj>(controller, Service_Wobj);
    m_tool = business<ITool>(controller, Service_Tool);
    m_position = business<ICoordinateService>(controller, Service_Coordinate);
    // Both signals end in the same slot, because a held move depends on the pair of tool and work
    // object and either one can change alone.
    if (m_tool)
        connect(m_tool, &ITool::currentIdChanged, this, &CRobotPointEditor::onToolOrWobjChanged);
    if (m_wobj)
        connect(m_wobj, &IWobj::currentIdChanged, this, &CRobotPointEditor::onToolOrWobjChanged);
}

CRobotPointEditor::~CRobotPointEditor() = default;   // m_move stops a held move

int CRobotPointEditor::pointNumber(const QString &text)
{
    return PointRules::pointNumberFromText(text);
}

bool CRobotPointEditor::connected() const
{
    return m_connection && m_connection->connectionStatus() == ConnStatus_Connected;
}

// Common gate for reading and editing points. The monitor and the coordinate service are not part
// of it, so a method that needs one of those still has to test it after ready() has passed.
bool CRobotPointEditor::ready() const
{
    return connected() && m_project && m_points && m_motion && m_debugger;
}

// Builds the display row of one point of the selected file. cfgAsInt picks how the arm parameters
// are written: getPoint asks for integers, while the full reads pass false to robotRow and get
// decimals.
QVariantList CRobotPointEditor::rowOf(const RobotPointRecord &p, bool cfgAsInt) const
{
    // Only the global file keeps labels of its own; the others show the controller's label.
    const QString label = PointRules::fromController(isGlobalFile(m_fileName) ? p.label : m_points->labelOfPoint(p.number));
    QVariantList out;
    for (const QString &s : PointRules::robotRow(p, label, cfgAsInt))
        out << s;
    return out;
}

// Shared reader behind readPoints and loadPointTable. On success points and labels have the same
// length and belong together by index; on each failure path both are left as the caller passed
// them.
bool CRobotPointEditor::loadFile(const QString &name, bool isAlwaysFromFile, std::vector<RobotPointRecord> &points,
                                 std::vector<QString> &labels)
{
    if (!ready())
        return false;
    m_offsetTableValid = false;   // a reload after a batch change reads the offsets afresh too
    IRobotPointFiles *files = m_points;
    const std::string file = toController(name);
    // A copy a failed download or a discard left behind shows what the controller holds once
    // it can be read; until then a dropped copy is not shown as the controller's.
    PointFileSync::Names &behind = PointFileLedger::robotFiles();
    // A file with unsaved edits is left out even when the ledger names it, since dropping its copy
    // would lose those edits.
    if (behind.count(PointFileSync::fileKey(file)) && !files->isFileModified(file)) {
        // Asked before dropView runs, because dropView is handed the same ledger and may change
        // the answer. If the drop fails for a copy that was not yet marked dropped, the load
        // carries on with that copy.
        const bool wasDropped = PointFileSync::dropped(behind, file);
        if (!dropView(file) && wasDropped) {
            PointFileSave::reportStillUnread(name);
            return false;
        }
    }
    const bool global = isGlobalFile(file);
    // The worker only reads; the rows are built from what it hands back.
    struct Loaded {
        bool ok = false;
        std::vector<RobotPointRecord> points;
        std::vector<std::string> labels;
    };
    // The lambda captures copies and the library pointer, not this, so the worker touches no
    // member of the editor. A nonzero result from loadPointFile returns early with ok still false.
    Loaded loaded = runAndWait([files, file, isAlwaysFromFile, global] {
        Loaded out;
        std::vector<RobotPointRecord> list;
        if (files->loadPointFile(list, file, isAlwaysFromFile) != 0)
            return out;
        files->getFilePoints(file, out.points);
        // Labels of an ordinary file are looked up here because the lookup belongs with the other
        // library reads on the worker. For the global file the list stays empty, and the loop
        // below takes each label from the point itself.
        if (!global) {
            out.labels.reserve(out.points.size());
            for (const RobotPointRecord &p : out.points)
                out.labels.push_back(files->labelOfPoint(p.number));
        }
        out.ok = true;
        return out;
    }, "");
    // Emitted ahead of the test of loaded.ok, so listeners ask for the modified state again after
    // a failed forced read too.
    if (isAlwaysFromFile)
        emit modifiedChanged();   // read afresh: no unsaved edits
    if (!loaded.ok)
        return false;
    PointFileSave::reportRead(name);
    labels.clear();
    labels.reserve(loaded.points.size());
    for (size_t i = 0; i < loaded.points.size(); ++i)
        labels.push_back(PointRules::fromController(global ? loaded.points[i].label : loaded.labels[i]));
    // Has to come after the label loop, which still reads loaded.points; moved earlier, the loop
    // would find no points and labels would come out empty.
    points = std::move(loaded.points);
    return true;
}

// An empty list means either a failed read or a file without points. A caller that must tell them
// apart uses loadPointTable, which answers -1 for the first.
QVariantList CRobotPointEditor::readPoints(const QString &name, bool isAlwaysFromFile)
{
    QVariantList rows;
    std::vector<RobotPointRecord> points;
    std::vector<QString> labels;
    if (!loadFile(name, isAlwaysFromFile, points, labels))
        return rows;
    rows.reserve(int(points.size()));
    for (size_t i = 0; i < points.size(); ++i)   // a full read writes the arm parameters as decimals
        rows << QVariant(PointRules::robotRow(points[i], labels[i], false));
    return rows;
}

// Fills the table model instead of returning rows. A failed read clears the table, so the rows of
// the file shown before do not stay under the new name, and returns -1; otherwise the result is
// the table's row count.
int CRobotPointEditor::loadPointTable(const QString &name, bool isAlwaysFromFile)
{
    std::vector<RobotPointRecord> points;
    std::vector<QString> labels;
    if (!loadFile(name, isAlwaysFromFile, points, labels)) {
        m_table->clear();
        return -1;
    }
    std::vector<RobotPointTable::Row> rows;
    rows.reserve(points.size());
    for (size_t i = 0; i < points.size(); ++i)
        rows.push_back(RobotPointTable::fromValues(PointRules::robotRow(points[i], labels[i], false)));
    m_table->replaceAll(std::move(rows));
    return m_table->count();
}

QObject *CRobotPointEditor::pointTable() const
{
    return m_table;
}

QVariantList CRobotPointEditor::sortRows(const QVariantList &rows, int column, bool ascending)
{
    return PointRules::sortRows(rows, column, ascending);
}

QVariantList CRobotPointEditor::readPoints(const QString &name)
{
    return readPoints(name, false);
}

QVariantList CRobotPointEditor::getPoint(int pointNo)
{
    if (!ready())
        return {};
    const RobotPointRecord p = m_points->getFilePoint(m_fileName, pointNo);
    // A negative number in the returned record is how the library says the file has no such point.
    // The edits and moves in this class use the same test.
    if (p.number < 0)
        return {};
    return rowOf(p, true);
}

QVariantList CRobotPointEditor::getSelectedPoint()
{
    return getPoint(m_selectedNo);
}

// Changes the file alone. m_selectedNo keeps the number chosen in the previous file, so
// setSelectedPoint must follow before an edit or a move.
void CRobotPointEditor::setSelectedPointFile(const QString &name)
{
    m_fileName = toController(name);
}

// Translates a row of the library's own listing into a point number. With points 1, 2 and 5, index
// 2 selects 5, while index 3 is past the end and leaves -1. The selection is cleared first, so a
// failed call never keeps the old point. The index must refer to the library's order, not to a
// view sorted by sortRows.
void CRobotPointEditor::setSelectedPoint(int index)
{
    m_selectedNo = -1;
    if (!ready() || index < 0)
        return;
    const std::vector<RobotPointRecord> points = m_points->listFilePoints(m_fileName);
    if (size_t(index) < points.size())
        m_selectedNo = points[size_t(index)].number;
}

// Returns the selected point's number, not its row: in a file holding 1, 2 and 5, selecting row 2
// makes this return 5. findPoint turns a number back into a row.
int CRobotPointEditor::getSelectedPointIndex()
{
    return m_selectedNo;
}

int CRobotPointEditor::findPoint(int pointNo)
{
    if (!ready())
        return -1;
    return m_points->rowOfPoint(m_fileName, pointNo);
}

// The search starts at 1, so 0 is not proposed, although addPoint accepts it. It needs the point
// files alone and so does not ask for a connection.
int CRobotPointEditor::getAvailablePointNo()
{
    if (!m_points)
        return -1;
    return m_points->nextFreePointNo(m_fileName, 1);
}

bool CRobotPointEditor::readCurrentPosition(RobotPosition &out)
{
    return m_position && m_position->currentPosition(out, 0);
}

namespace {
// Copies the pose, four arm parameters and six extra axis values. Number and label are left alone,
// which lets replacePointCoordValue move a point without changing its identity.
void copyPosition(const RobotPosition &from, RobotPointRecord &to)
{
    to.x = from.x;
    to.y = from.y;
    to.z = from.z;
    to.a = from.a;
    to.b = from.b;
    to.c = from.c;
    std::copy(from.cfg, from.cfg + 4, to.cfg);
    std::copy(from.e, from.e + 6, to.e);
}

RobotPosition positionOf(const RobotPointRecord &p)
{
    RobotPosition out{};
    out.x = p.x;
    out.y = p.y;
    out.z = p.z;
    out.a = p.a;
    out.b = p.b;
    out.c = p.c;
    std::copy(p.cfg, p.cfg + 4, out.cfg);
    std::copy(p.e, p.e + 6, out.e);
    return out;
}
} // namespace

// Stores the robot's current position under a free number; 0 means success and -1 any refusal. The
// checks stop at the first failure, so the position is read only once the file may be edited.
int CRobotPointEditor::addPoint(int pointNo, const QString &label)
{
    RobotPosition position{};
    if (!ready() || pointNo < 0 || !editable() || !readCurrentPosition(position))
        return -1;
    // A taken number is refused, never overwritten.
    if (m_points->getFilePoint(m_fileName, pointNo).number >= 0)
        return -1;
    RobotPointRecord p;
    p.number = pointNo;
    p.label = toController(label);
    copyPosition(position, p);
    const int rc = m_points->insertPoint(m_fileName, p) == 0 ? 0 : -1;
    emit modifiedChanged();
    return rc;
}

bool CRobotPointEditor::replacePointCoordValue()
{
    RobotPosition position{};
    if (!ready() || !editable() || !readCurrentPosition(position))
        return false;
    // Starts from the stored record so that the label and number survive, then overwrites the
    // position. With nothing selected the lookup is made with -1, and a negative number in the
    // answer ends the call.
    RobotPointRecord p = m_points->getFilePoint(m_fileName, m_selectedNo);
    if (p.number < 0)
        return false;
    copyPosition(position, p);
    if (m_points->writePoint(m_fileName, p, 1) != 0)
        return false;
    emit modifiedChanged();
    popSuccessMessage(4, ProjectPage::tr("替换成功"));
    return true;
}

// Writes an edited row back to the point whose number the row carries, independent of the
// selection. False covers a refused or failed edit and also a row that changes nothing, so it does
// not by itself mean an error.
bool CRobotPointEditor::changePoint(const QVariantList &values)
{
    RobotPointRecord p;
    if (!ready() || !PointRules::robotRecordFromRow(values, p) || !editable())
        return false;
    const RobotPointRecord stored = m_points->getFilePoint(m_fileName, p.number);
    if (stored.number < 0)
        return false;   // an edit changes a point, it does not make one
    // Must precede samePoint. If the controller shows "A" for a point whose own label is empty, an
    // untouched row would otherwise differ from the stored point and "A" would be written into the
    // file.
    if (!isGlobalFile(m_fileName))
        p.label = stored.label;   // the row shows the controller's label; the point keeps its own
    if (PointRules::samePoint(p, stored))
        return false;
    std::string error;
    // A true answer from checkPointLabel means the label is refused. An unchanged label is not
    // checked, so other fields can be edited without the label being judged again; for ordinary
    // files the labels are equal by now and the check is skipped.
    if (p.label != stored.label && m_project->checkPointLabel(error, p.label))
        return false;
    const bool written = PointFileSave::reportWrite(m_points->writePoint(m_fileName, p, 1),
                                                      ControllerText::fromController(m_fileName));
    emit modifiedChanged();
    return written;
}

void CRobotPointEditor::copyPoint()
{
    if (ready())
        m_points->copyPoints(m_fileName, {m_selectedNo});
}

// Returns the number to select afterwards: the first pasted one, so {7, 8} gives 7, or the current
// selection when the library reports no numbers. -1 means nothing was pasted.
int CRobotPointEditor::pastePoint()
{
    if (!ready() || !editable())
        return -1;
    std::vector<int> numbers;
    if (m_points->pastePoints(numbers, m_fileName) != 0)
        return -1;
    emit modifiedChanged();
    return numbers.empty() ? m_selectedNo : numbers.front();
}

bool CRobotPointEditor::renamePoint(int newIndex)
{
    if (!ready() || newIndex < 0 || m_selectedNo < 0 || !editable())
        return false;
    if (newIndex == m_selectedNo)
        return false;
    if (m_points->getFilePoint(m_fileName, newIndex).number >= 0)
        return false;   // taken: renumbering never overwrites another point
    // m_selectedNo keeps the old number. After renumbering 3 to 8 the caller has to select again,
    // for example with setSelectedPoint(findPoint(8)).
    const bool renumbered = m_points->renumberPoint(m_fileName, m_selectedNo, newIndex) == 0;
    emit modifiedChanged();
    return renumbered;
}

// The selection still holds the removed number afterwards, so a new row must be selected before
// the next edit.
bool CRobotPointEditor::delPoint()
{
    if (!ready() || m_selectedNo < 0 || !editable())
        return false;
    const bool removed = m_points->removePoint(m_fileName, m_selectedNo) == 0;
    emit modifiedChanged();
    return removed;
}

// An empty name asks whether any file has unsaved edits; the overload without arguments relies on
// this.
bool CRobotPointEditor::isModified(const QString &name)
{
    if (!m_points)
        return false;
    return name.isEmpty() ? m_points->isAnyFileModified() : m_points->isFileModified(toController(name));
}

bool CRobotPointEditor::isModified()
{
    return isModified(QString());
}

void CRobotPointEditor::setModifyState(const QString &name, bool state)
{
    writeLog<spdlog::level::info>("name:{} state:{}({})", name.toStdString(), state, "setModifyState");
    if (m_points)
        m_points->setFileModified(toController(name), state);
    emit modifiedChanged();
}

bool CRobotPointEditor::dropView(const std::string &file)
{
    return PointFileSync::dropViewAndTell(m_points, file, PointFileLedger::robotFiles(),
                                          [](auto work) { return runAndWait(std::move(work), ""); });
}

// Asks the ledger about the selected file, not about the connection, which is why the edits test
// ready() as well.
bool CRobotPointEditor::editable()
{
    return PointFileSync::editableOrTell(PointFileLedger::robotFiles(), m_fileName);
}

void CRobotPointEditor::delViewPoints(const QString &name)
{
    if (!m_points)
        return;
    dropView(toController(name));
    emit modifiedChanged();
}

bool CRobotPointEditor::savePoints()
{
    return savePointsByName(QString::fromStdString(m_fileName));
}

namespace {
// The files whose edits a save carries: the one named, or every file with unsaved edits
// (saving all clears every flag in the library first).
std::vector<std::string> carriedFiles(IProject *project, IRobotPointFiles *points, const std::string &file, bool all)
{
    if (!all)
        return {file};
    std::vector<std::string> out;
    for (const std::string &name : project->robotPointFileNames())
        if (points->isFileModified(name))
            out.push_back(name);
    return out;
}
} // namespace

// Runs on the caller's thread around one wait. The worker gets a copy of the ledger and hands back
// a new one, so the shared ledger is written here and not from the worker. Both callers check
// ready() first, as the worker uses project and points without a null test.
bool CRobotPointEditor::save(const std::string &file, bool all, const QString &done)
{
    IProject *project = m_project;
    IRobotPointFiles *points = m_points;
    const PointFileSync::Names unsynced = PointFileLedger::robotFiles();
    const PointFileSync::Outcome out = runAndWait([project, points, file, all, unsynced] {
        // carriedFiles is evaluated as an argument, so the modified flags are collected before
        // saveAndDownload starts and can clear them. The callback lets it mark a file as modified
        // again.
        return PointFileSync::saveAndDownload(project, points, Download_RobotPoints, file, all,
                                              carriedFiles(project, points, file, all), unsynced,
                                              [points](const std::string &name) { points->setFileModified(name, true); });
    }, "");
    PointFileLedger::robotFiles() = out.unsynced;
    emit modifiedChanged();
    const std::string active = project ? project->activeProjectName() : std::string();
    // The key names the project for a full save, and the project and file for a single one, so
    // reports about different files stay apart.
    return PointFileSave::report(out.result, done, QString::fromStdString(out.blockedBy),
                                 all ? OperationKeys::robotPointsSave(active) : OperationKeys::robotPointSave(active, file));
}

bool CRobotPointEditor::savePointsByName(const QString &name)
{
    if (!ready())
        return false;
    return save(toController(name), false, ProjectPage::tr("保存成功"));
}

bool CRobotPointEditor::saveAllPoints()
{
    if (!ready())
        return false;
    return save({}, true, ProjectPage::tr("全部下发成功"));
}

// With save set, an unmodified file closes at once without a download. Without it, the local copy
// is dropped and the modified flag cleared, so the edits are given up.
bool CRobotPointEditor::closePointFile(const QString &name, bool save)
{
    if (!m_points)
        return false;
    if (save) {
        if (isModified(name) && !savePointsByName(name))
            return false;   // the edits and the flag stay; the tab stays open
        return true;
    }
    delViewPoints(name);
    setModifyState(name, false);
    return true;
}

// Returns 0 when the type cannot be asked, 4 for the listed types and 6 for the rest: type 46
// gives 4, and a type not listed here falls to 6.
int CRobotPointEditor::getRobotAxisNumber()
{
    if (!ready() || !m_monitor)
        return 0;
    switch (m_monitor->robotType()) {
    case 4:
    case 46:
    case 47:
    case 4110:
        return 4;
    default:
        return 6;
    }
}

QVariantList CRobotPointEditor::getCurArmParam()
{
    RobotPosition position{};
    if (!readCurrentPosition(position))
        return {};
    QVariantList out;
    for (int v : position.cfg)
        out << v;
    return out;
}

// Asked for the global file alone, because ordinary files show the controller's labels and do not
// keep edited ones.
bool CRobotPointEditor::isLabelExisted(const QString &label)
{
    if (!m_project || !isGlobalFile(m_fileName))
        return false;
    return m_project->labelExists(toController(label));
}

void CRobotPointEditor::showLabelExisted()
{
    // Said about the point's edit: the edit the controller takes next ends it.
    popWarningMessage(PointFileSave::pointEditKey(ControllerText::fromController(m_fileName)), 5,
                      ProjectPage::tr("存在同名标签"));
}

bool CRobotPointEditor::checkEditMode()
{
    return StatusChecks::getInstance().check(1, true);
}

bool CRobotPointEditor::rcVersionIsNewerThanV4R24C5()
{
    return m_monitor && m_monitor->isNewerThanV4R24C5();
}

// --- moves to a point ----------------------------------------------------------------------

bool CRobotPointEditor::moveToPoint(int moveMothod, int toolNo, int wobjNo, double lhValue, double mhValue,
                                    double rhValue)
{
    if (!m_motion || !m_monitor || !m_points)
        return false;
    // 0 is a joint move, 1 a linear move, 2 a jump and 3 a linear jump. The three height values
    // reach the controller with methods 2 and 3 and are ignored for 0 and 1.
    if (moveMothod < 0 || moveMothod > 3)
        return false;
    // The point file is the project's own copy: no controller call.
    const RobotPointRecord p = m_points->getFilePoint(m_fileName, m_selectedNo);
    if (p.number < 0)
        return false;
    const RobotPosition target = positionOf(p);
    // Local copies let the lambdas below capture the service pointers by value instead of this, as
    // they run on the worker. target is captured the same way, so later edits to the point do not
    // redirect a move already pressed.
    TarvixBusiness::IJogService *motion = m_motion;
    TarvixBusiness::IMonitor *monitor = m_monitor;
    // The controller's state is asked on the line's worker, just before the start.
    auto refusal = [=]() -> QString {
        if (monitor->isProgramRunning() != 0)
            return ProjectPage::tr("程序运行中禁止运动到点");
        // A move with another tool or work object than the controller's would reach another place.
        if (toolNo != int(uint16_t(monitor->currentToolId())) || wobjNo != int(uint16_t(monitor->currentWobjId())))
            return ProjectPage::tr("使用的工具工件号与系统当前的不一致！");
        // An empty string means no objection; any other text is the reason the move is refused.
        return QString();
    };
    // On the line's worker; the release's stop follows it there.
    auto start = [=] {
        switch (moveMothod) {
        case 0: return motion->moveJToPoint(target, toolNo, wobjNo);
        case 1: return motion->moveLToPoint(target, toolNo, wobjNo);
        case 2: return motion->jumpToPoint(target, toolNo, wobjNo, lhValue, mhValue, rhValue);
        case 3: return motion->jumpLToPoint(target, toolNo, wobjNo, lhValue, mhValue, rhValue);
        }
        return false;
    };
    const std::string what = pointName(p.number).toStdString() + " of " + m_fileName + " by method "
                             + std::to_string(moveMothod);
    // Recorded before the press, so that onToolOrWobjChanged already has the right pair to compare
    // with once the move is held.
    m_moveTool = toolNo;
    m_moveWobj = wobjNo;
    return m_move.press(PointMove::press(this, motion, std::move(start), what, std::move(refusal)));
}

void CRobotPointEditor::stopMove()
{
    m_move.release();
}

bool CRobotPointEditor::isMoving() const
{
    return m_move.held();
}

QVariant CRobotPointEditor::getCurSysToolAndWobjNo()
{
    if (!m_monitor)
        return QVariantList{0, 0};
    // Tool first, then work object. The ids are compared and returned as unsigned 16-bit values,
    // so -1 appears as 65535; checkToolAndWojNo and the check before a move convert in the same
    // way, which keeps the numbers comparable.
    return QVariantList{int(uint16_t(m_monitor->currentToolId())), int(uint16_t(m_monitor->currentWobjId()))};
}

bool CRobotPointEditor::checkToolAndWojNo(int toolNo, int wobjNo)
{
    if (!m_monitor)
        return false;
    return toolNo == int(uint16_t(m_monitor->currentToolId())) && wobjNo == int(uint16_t(m_monitor->currentWobjId()));
}

void CRobotPointEditor::onToolOrWobjChanged()
{
    // The tool or work object changed under a held move: its target no longer means the
    // place the operator chose, so the move ends here rather than only being flagged.
    if (isMoving() && !checkToolAndWojNo(m_moveTool, m_moveWobj)) {
        writeLog<spdlog::level::warn>("move to a point stopped: tool/work object changed to {}/{}",
                                      m_monitor ? m_monitor->currentToolId() : -1,
                                      m_monitor ? m_monitor->currentWobjId() : -1);
        stopMove();
        popWarningMessage(5, ProjectPage::tr("使用的工具工件号与系统当前的不一致！"));
        emit sigMoveStopped();
    }
    // Sent on each change, with or without a held move, and after the stop, so listeners see the
    // move already released.
    emit sigToolAndWobjIdChanged();
}

namespace {
// Collects, per point, the tool and work object its programs use it with. If one program gives
// point 5 the pair 1/0 and a later one 2/-1, the cells become "Tool 2" and an empty text, since a
// negative id shows nothing. The later pair replaces the earlier one whole, and a program whose
// query fails is skipped.
QVariantMap toolCells(IProject *project)
{
    ProjectRecord record;
    project->projectRecord(record);
    std::unordered_map<int, std::pair<int, int>> all;
    // Programs in list order: a point met again in a later program takes the later cells.
    for (const std::string &program : record.programNames) {
        std::unordered_map<int, std::pair<int, int>> tools;
        if (project->programPointTools(tools, program, 1) != 0)
            continue;
        for (const auto &entry : tools)
            all[entry.first] = entry.second;
    }
    QVariantMap out;
    for (const auto &entry : all) {
        const int tool = entry.second.first, wobj = entry.second.second;
        out.insert(pointName(entry.first),
                   QVariantList{tool < 0 ? QString() : QStringLiteral("Tool %1").arg(tool),
                                wobj < 0 ? QString() : QStringLiteral("Wobj %1").arg(wobj)});
    }
    return out;
}
} // namespace

QVariant CRobotPointEditor::getPtsToolAndWobj()
{
    if (!m_project)
        return QVariantMap();
    IProject *project = m_project;
    // Goes through every program of the project, so it runs on the worker while the caller waits.
    // The lambda captures the project pointer, not this.
    return runAndWait([project] { return toolCells(project); }, "");
}

// Files other than the global one get an empty map without any program being read.
QVariant CRobotPointEditor::getPtsToolAndWobj(const QString &fileName)
{
    if (!isGlobalFile(toController(fileName)))
        return QVariantMap();
    return getPtsToolAndWobj();
}
