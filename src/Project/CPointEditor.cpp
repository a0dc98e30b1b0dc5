/*
 * Reads and edits the points of a robot point file and of the main joint point file for the pages.
 * A page hands over a map, which is laid over a record, checked and written to the library, so
 * keys the page left out keep the record's value. Service pointers are fetched once in the
 * constructor, and calls on point data run inside runAndWait(). Refused changes go through
 * refuse(), which leaves the reason in m_lastError. Robot point edits stay in the working copy
 * until saveRobotFile() downloads them, while batchOffset() and hotModify() first need the control
 * authority.
 */
#include "CPointEditor.h"

#include "ControllerText.h"
#include "PointRules.h"

#include <Ambrel/GlobalContext.h>
#include <LogHelper.h>
#include <RunAndWait.h>
#include <TarvixBusiness/IConnection.h>
#include <TarvixBusiness/IControlAuthority.h>
#include <TarvixBusiness/IController.h>
#include <TarvixBusiness/IDebuger.h>
#include <TarvixBusiness/IProject.h>

#include <cstring>

using namespace TarvixBusiness;
using ControllerText::fromController;
using ControllerText::toController;

namespace {
// Longest converted file name, in bytes, that batchOffset() copies into the request's fixed name
// field.
constexpr int kNameBytes = 32;   // PointBatchModifyRequest::fileName

QVariantList listOf(const double *values, int count)
{
    QVariantList out;
    for (int i = 0; i < count; ++i)
        out << values[i];
    return out;
}

// Copies what the list gives into `values`; the rest stays as it was.
bool readList(const QVariant &v, double *values, int count)
{
    // A missing key is no error: QVariantMap::value() gives an invalid QVariant for it, and the
    // array keeps its contents.
    if (!v.isValid())
        return true;
    const QVariantList list = v.toList();
    // Tested before the first write, since a longer list would run past the end of the caller's
    // array. A shorter one fills the front: six joints for a count of 8 replace values[0] to
    // values[5] and leave the last two alone.
    if (list.size() > count)
        return false;
    for (int i = 0; i < list.size(); ++i) {
        bool ok = false;
        // The element is written before ok is tested, so a failed read can leave the array half
        // changed. Callers give up the whole record or array when this returns false.
        values[i] = list.at(i).toDouble(&ok);
        if (!ok)
            return false;
    }
    return true;
}
} // namespace

CPointEditor::CPointEditor(QObject *parent)
    : GProxyBase(parent)
{
    m_title = ProjectPage::tr("位置点文件数据");
    m_titleName = ProjectPage::tr("位置点文件数据");
    ProjectPage::publish(this, QStringLiteral("m_pointEditor"));

    IController *controller = g_pContext->GetController();
    m_connection = business<IConnection>(controller, Service_Connection);
    m_project = business<IProject>(controller, Service_Project);
    m_authority = business<IControlAuthority>(controller, Service_ControlAuthority);
    m_debugger = business<IDebuger>(controller, Service_Debuger);
    // Without a project both file collections stay null. ready() then gives false, so methods that
    // test it first can use m_robot and m_joint without a check of their own.
    if (m_project) {
        m_robot = m_project->robotPointFiles();
        m_joint = m_project->jointPointFiles();
    }
}

CPointEditor::~CPointEditor() = default;

int CPointEditor::pointNumber(const QString &text)
{
    return PointRules::pointNumberFromText(text);
}

// Asks the connection for its status on each call, as the link can drop after construction.
// m_authority and m_debugger are not covered; the methods that need them test them separately.
bool CPointEditor::ready() const
{
    return m_connection && m_connection->connectionStatus() == ConnStatus_Connected && m_project && m_robot && m_joint;
}

// The result is false in every case, so a bool method can end with it directly, and others use the
// comma form to give -1 or an empty list. A later success does not clear the text, so m_lastError
// means something only right after a failure.
bool CPointEditor::refuse(const QString &why)
{
    m_lastError = why;
    writeLog<spdlog::level::warn>("point editor: {}", why.toStdString());
    return false;
}

// Reads the authority at the time of the call and does not keep the answer, so each change has to
// ask again. A missing service counts as a refusal.
bool CPointEditor::mayChangeRunningPoints()
{
    if (!m_authority)
        return refuse(QStringLiteral("no control authority service"));
    IControlAuthority *authority = m_authority;
    const int current = runAndWait([authority] { return int(authority->currentAuthority()); }, "");
    if (!PointRules::authorityAllowsPointChange(current))
        return refuse(ProjectPage::tr("示教器没有控制权"));
    return true;
}

// Writes the keys that fromMap() reads; a key changed on one side only would be skipped there as
// missing. The number is the exception: fromMap() ignores it and its callers handle it.
QVariantMap CPointEditor::toMap(const RobotPointRecord &p)
{
    const double pose[6] = {p.x, p.y, p.z, p.a, p.b, p.c};
    QVariantList cfg;
    for (int v : p.cfg)
        cfg << v;
    return {{QStringLiteral("number"), p.number},
            {QStringLiteral("x"), pose[0]}, {QStringLiteral("y"), pose[1]}, {QStringLiteral("z"), pose[2]},
            {QStringLiteral("a"), pose[3]}, {QStringLiteral("b"), pose[4]}, {QStringLiteral("c"), pose[5]},
            {QStringLiteral("cfg"), cfg}, {QStringLiteral("e"), listOf(p.e, 6)},
            {QStringLiteral("label"), fromController(p.label)},
            {QStringLiteral("description"), fromController(p.description)}};
}

// Fills `p` from what the map gives; keys it lacks keep their value.
bool CPointEditor::fromMap(const QVariantMap &m, RobotPointRecord &p)
{
    // The two arrays run in parallel: names[i] must be the key of the field that fields[i] points
    // to.
    double *fields[6] = {&p.x, &p.y, &p.z, &p.a, &p.b, &p.c};
    const char *names[6] = {"x", "y", "z", "a", "b", "c"};
    for (int i = 0; i < 6; ++i) {
        const QVariant v = m.value(QLatin1String(names[i]));
        if (!v.isValid())
            continue;
        bool ok = false;
        *fields[i] = v.toDouble(&ok);
        if (!ok)
            return false;
    }
    if (m.contains(QStringLiteral("cfg"))) {
        const QVariantList cfg = m.value(QStringLiteral("cfg")).toList();
        // The record has four cfg entries, so a longer list is refused before the loop could write
        // beyond them.
        if (cfg.size() > 4)
            return false;
        for (int i = 0; i < cfg.size(); ++i)
            p.cfg[i] = cfg.at(i).toInt();
    }
    if (!readList(m.value(QStringLiteral("e")), p.e, 6))
        return false;
    // contains() tells a missing key, which keeps the label, from an empty text, which clears it.
    if (m.contains(QStringLiteral("label")))
        p.label = toController(m.value(QStringLiteral("label")).toString());
    if (m.contains(QStringLiteral("description")))
        p.description = toController(m.value(QStringLiteral("description")).toString());
    return true;
}

QVariantMap CPointEditor::toMap(const JointPointRecord &p)
{
    return {{QStringLiteral("number"), p.number}, {QStringLiteral("joints"), listOf(p.joints, 8)},
            {QStringLiteral("ext"), listOf(p.ext, 6)}, {QStringLiteral("label"), fromController(p.label)},
            {QStringLiteral("description"), fromController(p.description)}};
}

// An empty result can mean a file without points or an editor that is not ready; neither sets
// m_lastError.
QVariantList CPointEditor::robotPoints(const QString &file)
{
    QVariantList out;
    if (!ready())
        return out;
    IRobotPointFiles *robot = m_robot;
    const std::string name = toController(file);
    const std::vector<RobotPointRecord> points = runAndWait([robot, name] { return robot->listFilePoints(name); }, "");
    out.reserve(int(points.size()));
    for (const RobotPointRecord &p : points)
        out << toMap(p);
    return out;
}

QVariantMap CPointEditor::robotPoint(const QString &file, int number)
{
    if (!ready())
        return {};
    IRobotPointFiles *robot = m_robot;
    const std::string name = toController(file);
    const RobotPointRecord p = runAndWait([robot, name, number] { return robot->getFilePoint(name, number); }, "");
    // A negative number in the record means that no such point was found. Number 0 counts as a
    // point.
    return p.number < 0 ? QVariantMap() : toMap(p);
}

int CPointEditor::addRobotPoint(const QString &file, const QVariantMap &point)
{
    if (!ready())
        return refuse(QStringLiteral("not connected")), -1;
    RobotPointRecord p;
    if (!fromMap(point, p))
        return refuse(ProjectPage::tr("数据格式错误")), -1;
    IRobotPointFiles *robot = m_robot;
    const std::string name = toController(file);
    // A missing number reads as 0 and so asks for a free one. A numberText that is present wins:
    // number 3 with numberText "P[0007]" asks for 7.
    int wanted = point.value(QStringLiteral("number")).toInt();
    const QVariant text = point.value(QStringLiteral("numberText"));
    if (text.isValid())
        wanted = PointRules::pointNumberFromText(text.toString());
    // Choosing the number, testing that it is free and inserting the point form one task. p is
    // captured by reference because the number chosen inside is the method's result; the task has
    // ended before p is read again.
    const int rc = runAndWait([robot, name, wanted, &p] {
        p.number = wanted > 0 ? wanted : robot->nextFreePointNo(name, 1);
        if (p.number <= 0)
            return -1;
        if (robot->getFilePoint(name, p.number).number >= 0)
            return -2;   // the number is taken
        return robot->insertPoint(name, p);
    }, "");
    if (rc != 0)
        return refuse(QStringLiteral("insertPoint gave %1").arg(rc)), -1;
    return p.number;
}

bool CPointEditor::changeRobotPoint(const QString &file, const QVariantMap &point)
{
    if (!ready())
        return refuse(QStringLiteral("not connected"));
    const int number = point.value(QStringLiteral("number")).toInt();
    IRobotPointFiles *robot = m_robot;
    const std::string name = toController(file);
    // Starts from the stored record, so {number: 7, x: 10} changes x and writes the other pose
    // values, cfg and texts back as they were.
    RobotPointRecord p = runAndWait([robot, name, number] { return robot->getFilePoint(name, number); }, "");
    if (p.number < 0)
        return refuse(QStringLiteral("no point %1").arg(number));
    if (!fromMap(point, p))
        return refuse(ProjectPage::tr("数据格式错误"));
    const int rc = runAndWait([robot, name, p] { return robot->writePoint(name, p, 0); }, "");
    return rc == 0 || refuse(QStringLiteral("writePoint gave %1").arg(rc));
}

bool CPointEditor::deleteRobotPoint(const QString &file, int number)
{
    if (!ready())
        return refuse(QStringLiteral("not connected"));
    IRobotPointFiles *robot = m_robot;
    const std::string name = toController(file);
    const int rc = runAndWait([robot, name, number] { return robot->removePoint(name, number); }, "");
    if (rc != 0)
        return refuse(QStringLiteral("removePoint gave %1").arg(rc));
    // Dropped once the library has removed the point; if it stayed, a new point with this number
    // would show the old tool and work object.
    m_toolCells.remove(qMakePair(file, number));
    return true;
}

bool CPointEditor::renumberRobotPoint(const QString &file, int number, const QString &newNumber)
{
    if (!ready())
        return refuse(QStringLiteral("not connected"));
    const int to = PointRules::pointNumberFromText(newNumber);
    // Unreadable text gives -1. Number 0 passes this test.
    if (to < 0)
        return refuse(ProjectPage::tr("数据格式错误"));
    IRobotPointFiles *robot = m_robot;
    const std::string name = toController(file);
    const int rc = runAndWait([robot, name, number, to] {
        // Renumbering an existing point to its own number also ends as -2, since the lookup finds
        // the point itself.
        if (robot->getFilePoint(name, to).number >= 0)
            return -2;   // the number is taken
        return robot->renumberPoint(name, number, to);
    }, "");
    if (rc != 0)
        return refuse(QStringLiteral("renumberPoint gave %1").arg(rc));
    // take() removes the old entry and gives two empty strings when there was none, which are not
    // stored again. When point 3 becomes 9, the cell under (file, 3) moves to (file, 9).
    const auto cell = m_toolCells.take(qMakePair(file, number));
    if (!cell.first.isEmpty() || !cell.second.isEmpty())
        m_toolCells.insert(qMakePair(file, to), cell);
    return true;
}

QVariantList CPointEditor::copyPasteRobotPoints(const QString &file, const QVariantList &numbers, const QString &target)
{
    QVariantList out;
    if (!ready())
        return refuse(QStringLiteral("not connected")), out;
    std::vector<int> list;
    for (const QVariant &n : numbers)
        list.push_back(n.toInt());
    IRobotPointFiles *robot = m_robot;
    const std::string from = toController(file);
    const std::string to = toController(target);
    std::vector<int> pasted;
    // Copy and paste share one task, because pastePoints() is given no source and relies on the
    // copyPoints() call just before it. The new numbers come back through pasted.
    const int rc = runAndWait([robot, from, to, list, &pasted] {
        robot->copyPoints(from, list);
        return robot->pastePoints(pasted, to);
    }, "");
    if (rc != 0)
        return refuse(QStringLiteral("pastePoints gave %1").arg(rc)), out;
    for (int n : pasted)
        out << n;
    return out;
}

// An editor that is not ready also answers false, so false alone does not prove that there are no
// edits.
bool CPointEditor::isModified(const QString &file)
{
    if (!ready())
        return false;
    IRobotPointFiles *robot = m_robot;
    const std::string name = toController(file);
    return runAndWait([robot, name] { return robot->isFileModified(name); }, "");
}

bool CPointEditor::saveRobotFile(const QString &file)
{
    if (!ready())
        return refuse(QStringLiteral("not connected"));
    IRobotPointFiles *robot = m_robot;
    IProject *project = m_project;
    const std::string name = toController(file);
    // Saves, then downloads, and stops at the first code other than 0. Either failure sets the
    // modified flag, so closeRobotFile() with save finds the file modified and tries again.
    const int rc = runAndWait([robot, project, name] {
        const int saved = robot->saveFile(name, 1);
        if (saved != 0) {
            robot->setFileModified(name, true);   // the edits are still only in the working copy
            return saved;
        }
        project->refreshProjectFiles();
        const int sent = project->downloadCategory(Download_RobotPoints, 0);
        if (sent != 0)
            robot->setFileModified(name, true);   // saved here but not on the controller
        return sent;
    });
    return rc == 0 || refuse(QStringLiteral("saving %1 gave %2").arg(file).arg(rc));
}

bool CPointEditor::closeRobotFile(const QString &file, bool save)
{
    if (!ready())
        return refuse(QStringLiteral("not connected"));
    if (save) {
        // An unmodified file skips both save and download. The cached copy stays in place on this
        // path.
        if (isModified(file) && !saveRobotFile(file))
            return false;
        return true;
    }
    IRobotPointFiles *robot = m_robot;
    const std::string name = toController(file);
    runAndWait([robot, name] { robot->dropFileCache(name); return 0; }, "");
    return true;
}

bool CPointEditor::batchOffset(const QString &file, const QVariantList &numbers, const QVariantList &offset, int coord)
{
    if (!ready())
        return refuse(QStringLiteral("not connected"));
    if (coord != 0 && coord != 1)
        return refuse(QStringLiteral("no such frame %1").arg(coord));
    double values[12] = {};
    // Six values are the least and twelve the most. With six given, values[6] to values[11] stay 0
    // and the external axes get no offset.
    if (offset.size() < 6 || !readList(offset, values, 12))
        return refuse(ProjectPage::tr("数据格式错误"));
    if (!PointRules::offsetsInRange(values, 12))
        return refuse(ProjectPage::tr("偏移量超出范围"));
    const std::string name = toController(file);
    // Measured in bytes after conversion, because the name is copied into a fixed field below. A
    // name of exactly 32 bytes passes and is copied without a terminating zero.
    if (name.empty() || name.size() > size_t(kNameBytes))
        return refuse(QStringLiteral("bad file name"));
    std::vector<uint16_t> list;
    list.reserve(size_t(numbers.size()));
    for (const QVariant &n : numbers) {
        bool ok = false;
        const int number = n.toInt(&ok);
        // Numbers travel as 16 bits, so the range is tested before the cast; 70000 would otherwise
        // become 4464.
        if (!ok || number < 0 || number > 0xffff)
            return refuse(QStringLiteral("bad point number"));
        list.push_back(uint16_t(number));
    }
    // The count is 16 bits too: 65536 points would be announced as 0.
    if (list.empty() || list.size() > 0xffff)
        return refuse(QStringLiteral("no points"));
    if (!mayChangeRunningPoints())
        return false;
    PointBatchModifyRequest request;
    request.count = uint16_t(list.size());
    std::memcpy(request.fileName, name.data(), name.size());
    request.coord = uint16_t(coord);
    std::memcpy(request.robotOffset, values, sizeof request.robotOffset);
    // values holds the robot part at 0 to 5 and the external axes at 6 to 11, hence the start at
    // values + 6.
    std::memcpy(request.extOffset, values + 6, sizeof request.extOffset);
    IRobotPointFiles *robot = m_robot;
    int status = 0;
    const int rc = runAndWait([robot, &status, list, &request] { return robot->applyPointOffsets(status, list, &request); });
    // A return code of 0 is not enough: the change counts as done when status is 2 as well.
    if (rc != 0 || status != 2)
        return refuse(QStringLiteral("applyPointOffsets gave %1 (status %2)").arg(rc).arg(status));
    return true;
}

bool CPointEditor::hotModify(const QString &file, const QVariantMap &point)
{
    if (!ready() || !m_debugger)
        return refuse(QStringLiteral("not connected"));
    const int number = point.value(QStringLiteral("number")).toInt();
    IRobotPointFiles *robot = m_robot;
    const std::string name = toController(file);
    const RobotPointRecord old = runAndWait([robot, name, number] { return robot->getFilePoint(name, number); }, "");
    if (old.number < 0)
        return refuse(QStringLiteral("no point %1").arg(number));
    RobotPointRecord changed = old;
    if (!fromMap(point, changed))
        return refuse(ProjectPage::tr("数据格式错误"));
    // The cfg entries must equal the stored ones. A map without cfg passes, since changed began as
    // a copy of old.
    for (int i = 0; i < 4; ++i) {
        if (changed.cfg[i] != old.cfg[i])
            return refuse(ProjectPage::tr("修改范围超出限制"));
    }
    // The limit applies to the difference, not to the new value: x going from 100 to 104 gives 4
    // and is within 5, while 106 gives 6 and is refused.
    const double delta[12] = {changed.x - old.x, changed.y - old.y, changed.z - old.z,
                              changed.a - old.a, changed.b - old.b, changed.c - old.c,
                              changed.e[0] - old.e[0], changed.e[1] - old.e[1], changed.e[2] - old.e[2],
                              changed.e[3] - old.e[3], changed.e[4] - old.e[4], changed.e[5] - old.e[5]};
    if (!PointRules::offsetsInRange(delta, 12))
        return refuse(ProjectPage::tr("修改范围超出限制"));
    if (!mayChangeRunningPoints())
        return false;
    IDebuger *debugger = m_debugger;
    std::vector<std::string> messages;
    const int rc = runAndWait([debugger, name, changed, &messages] {
        return debugger->hotModifyPoint(name, changed, 1, messages);
    });
    return rc == 0 || refuse(QStringLiteral("hotModifyPoint gave %1").arg(rc));
}

void CPointEditor::setToolCell(const QString &file, int number, const QString &tool, const QString &workObject)
{
    m_toolCells.insert(qMakePair(file, number), qMakePair(tool, workObject));
}

QString CPointEditor::toolOf(const QString &file, int number) const
{
    // A point without an entry gives an empty text; value() adds nothing to the hash.
    return m_toolCells.value(qMakePair(file, number)).first;
}

QString CPointEditor::workObjectOf(const QString &file, int number) const
{
    return m_toolCells.value(qMakePair(file, number)).second;
}

QVariantMap CPointEditor::jointPoint(int number)
{
    if (!ready())
        return {};
    IJointPointFiles *joint = m_joint;
    const std::string name = joint->mainFileName();
    const JointPointRecord p = runAndWait([joint, name, number] { return joint->getFilePoint(name, number); }, "");
    return p.number < 0 ? QVariantMap() : toMap(p);
}

bool CPointEditor::changeJointPoint(const QVariantMap &point)
{
    if (!ready())
        return refuse(QStringLiteral("not connected"));
    const int number = point.value(QStringLiteral("number")).toInt();
    IJointPointFiles *joint = m_joint;
    // ready() has shown that m_joint is not null, so the file name can be asked for here.
    const std::string name = joint->mainFileName();
    JointPointRecord p = runAndWait([joint, name, number] { return joint->getFilePoint(name, number); }, "");
    if (p.number < 0)
        return refuse(QStringLiteral("no joint point %1").arg(number));
    if (!readList(point.value(QStringLiteral("joints")), p.joints, 8)
        || !readList(point.value(QStringLiteral("ext")), p.ext, 6))
        return refuse(ProjectPage::tr("数据格式错误"));
    if (point.contains(QStringLiteral("label")))
        p.label = toController(point.value(QStringLiteral("label")).toString());
    if (point.contains(QStringLiteral("description")))
        p.description = toController(point.value(QStringLiteral("description")).toString());
    const int rc = runAndWait([joint, name, p] { return joint->writePoint(name, p, 0); }, "");
    return rc == 0 || refuse(QStringLiteral("writePoint gave %1").arg(rc));
}
