// Hot modification of one point of a running program and batch offsets of many points.
// Both change what a running program drives to, so both need the pendant to hold control
// and both keep every change within +-5 (mm / degrees) here, whatever the page allowed.

#include "CRobotPointEditor.h"

#include "ControllerText.h"
#include "FileImport.h"
#include "OperationKeys.h"
#include "PointFileLedger.h"
#include "PointRules.h"

#include <LogHelper.h>
#include <RunAndWait.h>
#include <TarvixBusiness/IConnection.h>
#include <TarvixBusiness/IControlAuthority.h>
#include <TarvixBusiness/IDebuger.h>
#include <TarvixBusiness/IProject.h>

#include <cmath>
#include <cstring>

using namespace TarvixBusiness;
using ControllerText::toController;

namespace {
constexpr int kNameBytes = 32;   // PointBatchModifyRequest::fileName

enum BatchRefusal {
    Batch_NotReady = -1,
    Batch_NoAuthority = -2,
    Batch_OutOfRange = -3,
    Batch_BadRequest = -4,
    Batch_UnsavedEdits = -5,
    Batch_NotDone = -99,
};

// The values of a row from position 3 on (x..c, arm parameters, e1..e6) as numbers.
bool rowValues(const QVariantList &row, std::vector<double> &out)
{
    out.clear();
    for (int i = 3; i < row.size(); ++i) {
        bool ok = false;
        const double v = row.at(i).toDouble(&ok);
        if (!ok || !std::isfinite(v))
            return false;
        out.push_back(v);
    }
    return true;
}

// A hot modification moves x..c and e1..e6 by at most the limit and keeps the arm
// parameters (a changed configuration is another way through the workspace).
bool withinHotLimits(const RobotPointRecord &from, const RobotPointRecord &to)
{
    for (int i = 0; i < 4; ++i) {
        if (from.cfg[i] != to.cfg[i])
            return false;
    }
    const double delta[12] = {to.x - from.x, to.y - from.y, to.z - from.z, to.a - from.a, to.b - from.b,
                              to.c - from.c, to.e[0] - from.e[0], to.e[1] - from.e[1], to.e[2] - from.e[2],
                              to.e[3] - from.e[3], to.e[4] - from.e[4], to.e[5] - from.e[5]};
    return PointRules::offsetsInRange(delta, 12);
}

// Six numbers from a list of exactly six, else six zeros; false when one is not a number.
bool sixOffsets(const QVariantList &list, double *out)
{
    std::fill(out, out + 6, 0.0);
    if (list.size() != 6)
        return true;
    for (int i = 0; i < 6; ++i) {
        bool ok = false;
        out[i] = list.at(i).toDouble(&ok);
        if (!ok)
            return false;
    }
    return true;
}
} // namespace

bool CRobotPointEditor::pendantHoldsControl() const
{
    return m_authority && PointRules::authorityAllowsPointChange(m_authority->currentAuthority());
}

MessageKey CRobotPointEditor::hotModifyAllowedKey() const
{
    return OperationKeys::hotModifyAllowed(m_project ? m_project->activeProjectName() : std::string());
}

bool CRobotPointEditor::checkHotModifyMode(bool bPrint)
{
    if (!connected()) {
        popWarningMessage(hotModifyAllowedKey(), 5, ProjectPage::tr("控制器未连接"));
        return false;
    }
    // A hot modification changes the running program's point: a run must be active and the
    // pendant, not a remote master, must hold control.
    if (m_debugger && m_debugger->debugActive() != 0 && pendantHoldsControl())
        return true;
    if (bPrint)
        popWarningMessage(hotModifyAllowedKey(), 5, ProjectPage::tr("当前模式不允许使用该功能"));
    return false;
}

bool CRobotPointEditor::checkHotModifyMode()
{
    return checkHotModifyMode(false);
}

bool CRobotPointEditor::checkModifyRange(const QVariantList &pos1, const QVariantList &pos2)
{
    if (!m_debugger || pos1.size() != m_valuesPerPoint || pos2.size() != pos1.size())
        return false;
    RobotPointRecord from, to;
    if (!PointRules::robotRecordFromRow(pos1, from) || !PointRules::robotRecordFromRow(pos2, to))
        return false;
    std::vector<double> oldValues, newValues;
    if (!rowValues(pos1, oldValues) || !rowValues(pos2, newValues))
        return false;
    if (withinHotLimits(from, to) && m_debugger->checkHotModifyRange(oldValues, newValues))
        return true;
    // The panel stays open with the values typed: the operator is told why.
    popWarningMessage(OperationKeys::hotModify(m_project ? m_project->activeProjectName() : std::string(), m_fileName,
                                               from.number),
                      5, ProjectPage::tr("修改范围超出限制"));
    return false;
}

bool CRobotPointEditor::changePointRT(const QVariantList &values)
{
    RobotPointRecord p;
    if (!ready() || !PointRules::robotRecordFromRow(values, p))
        return false;
    const RobotPointRecord stored = m_points->getFilePoint(m_fileName, p.number);
    if (stored.number < 0)
        return false;
    p.label = stored.label;   // a hot modification changes the position only
    p.description = stored.description;
    if (PointRules::samePoint(p, stored))
        return false;
    const MessageKey said = OperationKeys::hotModify(m_project ? m_project->activeProjectName() : std::string(),
                                                     m_fileName, p.number);
    if (!checkHotModifyMode(true))
        return false;
    if (!withinHotLimits(stored, p)) {
        popWarningMessage(said, 5, ProjectPage::tr("修改范围超出限制"));
        return false;
    }
    // The controller takes the point with the whole file's working copy: the file's other
    // edits, not saved yet, would go down with it.
    if (m_points->isFileModified(m_fileName)) {
        popWarningMessage(said, 5, ProjectPage::tr("热修改未执行：{}有未保存的修改，请先保存或放弃这些修改").toStdString(),
                          ControllerText::fromController(m_fileName).toStdString());
        return false;
    }
    // The controller takes the point with a download of every robot point file's copy.
    if (!PointFileLedger::inStep(m_points, nullptr, said))
        return false;
    m_hotPoint = p;
    IDebuger *debugger = m_debugger;
    const std::string file = m_fileName;
    const RobotPointRecord point = m_hotPoint;
    const int rc = runAndWait([debugger, file, point] {
        std::vector<std::string> messages;
        return debugger->hotModifyPoint(file, point, 1, messages);
    }, "");
    writeLog<spdlog::level::info>("hot modification of point {} of {}: {}", p.number, file, rc);
    if (rc == 0) {
        withdrawMessages(said);   // the row shows the point the controller took
        withdrawMessages(hotModifyAllowedKey());
        return true;
    }
    // The library may hold the point though the controller did not take it: its copy goes
    // back to the controller's (the file had no unsaved edits), or stays remembered.
    IRobotPointFiles *points = m_points;
    if (!runAndWait([points, file] { return PointFileSync::fromController(points, file, false); }, ""))
        PointFileLedger::robotFiles()[PointFileSync::fileKey(file)] = PointFileSync::Copy::Dropped;
    popErrorMessage(said, 5, "{}", (ProjectPage::tr("热修改失败：") + FileImport::reason(rc, ControllerText::fromController(file))).toStdString());
    return false;
}

int CRobotPointEditor::modifyPts(const QString &fileName, const QVariantList &ptNoArr, int coord,
                                 const QVariantList &robotOffset, const QVariantList &eOffset)
{
    if (!m_points || !connected())
        return Batch_NotReady;
    const std::string file = toController(fileName);
    const MessageKey said = OperationKeys::batchOffset(m_project ? m_project->activeProjectName() : std::string(), file);
    if (!pendantHoldsControl()) {
        popWarningMessage(said, 5, ProjectPage::tr("当前模式不允许使用该功能"));
        return Batch_NoAuthority;
    }
    double offsets[12];
    if (!sixOffsets(robotOffset, offsets) || !sixOffsets(eOffset, offsets + 6)
        || !PointRules::offsetsInRange(offsets, 12)) {
        popWarningMessage(said, 5, ProjectPage::tr("单次偏移量范围") + QStringLiteral("[-5~5]"));
        return Batch_OutOfRange;
    }
    // The request carries the name in a fixed field; a longer name would name another file.
    if (file.empty() || file.size() > size_t(kNameBytes) || (coord != 0 && coord != 1))
        return Batch_BadRequest;
    std::vector<uint16_t> numbers;
    numbers.reserve(size_t(ptNoArr.size()));
    for (const QVariant &v : ptNoArr) {
        bool ok = false;
        const int n = v.toInt(&ok);
        if (!ok || n < 0 || n > 9999)
            return Batch_BadRequest;
        numbers.push_back(uint16_t(n));
    }
    if (numbers.empty() || numbers.size() > 0xffff)
        return Batch_BadRequest;
    if (m_points->isFileModified(file)) {
        // The offsets go to the stored file; unsaved edits would fight them.
        popWarningMessage(said, 5, ProjectPage::tr("批量修改未执行：{}有未保存的修改，请先保存或放弃这些修改").toStdString(),
                          fileName.toStdString());
        return Batch_UnsavedEdits;
    }
    if (!PointFileLedger::inStep(m_points, nullptr, said))
        return Batch_UnsavedEdits;   // the change goes down with every file's copy (told)

    PointBatchModifyRequest request;
    request.count = uint16_t(numbers.size());
    std::memcpy(request.fileName, file.data(), file.size());
    request.coord = uint16_t(coord);
    for (int i = 0; i < 6; ++i) {
        request.robotOffset[i] = offsets[i];
        request.extOffset[i] = offsets[6 + i];
    }
    IRobotPointFiles *points = m_points;
    m_offsetTableValid = false;
    struct Result {
        int rc;
        int status;
    };
    const Result result = runAndWait([points, numbers, request] {
        int status = 1;
        const int rc = points->applyPointOffsets(status, numbers, &request);
        return Result{rc, status};
    }, "");
    writeLog<spdlog::level::info>("batch offset of {} points of {}: {} (status {})", numbers.size(), file, result.rc,
                                  result.status);
    // A refusal is said: the points keep their old values, and the bar's last line is this.
    // So is the success, in its place: a refusal left standing would have the offset applied
    // twice.
    if (result.rc != 0) {
        popErrorMessage(said, 5, "{}", (ProjectPage::tr("批量修改未执行：") + FileImport::reason(result.rc, fileName)).toStdString());
        return result.rc;
    }
    if (result.status != 2) {
        popErrorMessage(said, 5, ProjectPage::tr("批量修改未执行：控制器未完成修改，状态{}").toStdString(), result.status);
        return Batch_NotDone;
    }
    popSuccessMessage(said, 5, ProjectPage::tr("批量修改成功"));
    return 0;
}

QString CRobotPointEditor::getOffsetMsg(int pointNo)
{
    if (!m_points || pointNo < 0)
        return {};
    if (!m_offsetTableValid) {
        m_offsetTable = m_points->pointOffsetTable();
        m_offsetTableValid = true;
    }
    const std::vector<PointOffsetRecord> &table = m_offsetTable;
    if (size_t(pointNo) >= table.size())
        return {};
    double offsets[12];
    for (int i = 0; i < 12; ++i)
        offsets[i] = table[size_t(pointNo)].offset[i];   // out of the packed record
    return PointRules::offsetText(offsets);
}

void CRobotPointEditor::clearOffsets()
{
    m_offsetTableValid = false;
    if (m_points)
        m_points->clearPointOffsets();
}
