#pragma once

// The point editors of the open project, published as "m_pointEditor": robot points of any
// robot point file (add, change, delete, save, close, batch offsets, hot modification) and the
// joint points of the joint point file.  The points live in the controller library's working
// copy; this object checks what the page asks for before it reaches the controller.

#include "ProjectPage.h"

#include <QHash>
#include <QPair>
#include <QVariantList>
#include <QVariantMap>

namespace TarvixBusiness {
class IConnection;
class IControlAuthority;
class IDebuger;
class IProject;
class IRobotPointFiles;
class IJointPointFiles;
struct RobotPointRecord;
struct JointPointRecord;
}

class CPointEditor : public GProxyBase, public CPluginBase<CPointEditor>
{
    Q_OBJECT
public:
    explicit CPointEditor(QObject *parent = nullptr);
    ~CPointEditor() override;

    QString pluginName() const override { return QStringLiteral("PointEditor"); }
    QString getQml() const override { return {}; }
    Q_INVOKABLE QStringList getData() { return {}; }

    // "P[0007]" -> 7; -1 when the text names no point.
    Q_INVOKABLE static int pointNumber(const QString &text);

    // Robot points.  A point is a map {number, x, y, z, a, b, c, cfg: [4], e: [6], label, description}.
    Q_INVOKABLE QVariantList robotPoints(const QString &file);
    Q_INVOKABLE QVariantMap robotPoint(const QString &file, int number);
    // Adds the point under its number, or under the next free one when it has none (<= 0);
    // the result is the number it got, -1 when refused.
    Q_INVOKABLE int addRobotPoint(const QString &file, const QVariantMap &point);
    Q_INVOKABLE bool changeRobotPoint(const QString &file, const QVariantMap &point);
    Q_INVOKABLE bool deleteRobotPoint(const QString &file, int number);
    // "P[0007]" texts are accepted for the new number; a taken or unreadable number is refused.
    Q_INVOKABLE bool renumberRobotPoint(const QString &file, int number, const QString &newNumber);
    // Copies the listed points and pastes them into `target` under free numbers, which come back.
    Q_INVOKABLE QVariantList copyPasteRobotPoints(const QString &file, const QVariantList &numbers, const QString &target);
    Q_INVOKABLE bool isModified(const QString &file);
    // Saves the file's edits and writes the robot points to the controller.
    Q_INVOKABLE bool saveRobotFile(const QString &file);
    // Closing a tab: with `save`, a failed save keeps the edits and the modified flag and the
    // result is false (the tab stays open); without, the edits are dropped.
    Q_INVOKABLE bool closeRobotFile(const QString &file, bool save);

    // Shifts the listed points of `file` by `offset` (dX dY dZ dA dB dC [dE1..dE6]) in the tool
    // (coord 0) or work object (coord 1) frame.  Refused without the control authority, with
    // any component beyond +-5, or while the file holds unsaved edits.
    Q_INVOKABLE bool batchOffset(const QString &file, const QVariantList &numbers, const QVariantList &offset, int coord);
    // Changes a point of the running program; the new point may differ from the stored one by
    // at most +-5 in each of x, y, z, a, b, c and the external axes, and needs the authority.
    Q_INVOKABLE bool hotModify(const QString &file, const QVariantMap &point);

    // The tool and work object shown for a point, kept per file and point.
    Q_INVOKABLE void setToolCell(const QString &file, int number, const QString &tool, const QString &workObject);
    Q_INVOKABLE QString toolOf(const QString &file, int number) const;
    Q_INVOKABLE QString workObjectOf(const QString &file, int number) const;

    // Joint points: {number, joints: [8], ext: [6], label, description}.  A change that gives
    // fewer than eight joints keeps the remaining ones (J7, J8) of the stored point, and a
    // missing label keeps the point's own label.
    Q_INVOKABLE QVariantMap jointPoint(int number);
    Q_INVOKABLE bool changeJointPoint(const QVariantMap &point);

    QString lastError() const { return m_lastError; }

private:
    bool ready() const;
    bool mayChangeRunningPoints();
    bool refuse(const QString &why);
    static QVariantMap toMap(const TarvixBusiness::RobotPointRecord &p);
    static bool fromMap(const QVariantMap &m, TarvixBusiness::RobotPointRecord &p);
    static QVariantMap toMap(const TarvixBusiness::JointPointRecord &p);

    TarvixBusiness::IConnection *m_connection = nullptr;         // not owned
    TarvixBusiness::IProject *m_project = nullptr;               // not owned
    TarvixBusiness::IControlAuthority *m_authority = nullptr;    // not owned
    TarvixBusiness::IDebuger *m_debugger = nullptr;              // not owned
    TarvixBusiness::IRobotPointFiles *m_robot = nullptr;         // not owned
    TarvixBusiness::IJointPointFiles *m_joint = nullptr;         // not owned
    QHash<QPair<QString, int>, QPair<QString, QString>> m_toolCells;
    QString m_lastError;
};
