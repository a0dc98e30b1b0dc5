#pragma once

// The joint point editor, published as "m_jointPointEditor": the points of the project's
// joint point file ("JP.pts") as table rows (15 values: name, label, description, J1..J6,
// E1..E6), their edits and saving, and the hold-to-run move to a point (MovAbsJ only).

#include "PointMove.h"
#include "ProjectPage.h"

#include <TarvixBusiness/ProjectRecords.h>

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <set>
#include <string>

namespace TarvixBusiness {
class IConnection;
class ICoordinateService;
class IJogService;
class IJointPointFiles;
class IMonitor;
class IProject;
}

class CJointPointEditor : public GProxyBase, public CPluginBase<CJointPointEditor>
{
    Q_OBJECT
public:
    explicit CJointPointEditor(QObject *parent = nullptr);
    ~CJointPointEditor() override;

    QString pluginName() const override { return QStringLiteral("JointPointEditor"); }
    QString getQml() const override { return m_ownQml; }
    Q_INVOKABLE QStringList getData() { return {}; }

    // "JP[0012]" -> 12; -1 when the text names no point.
    Q_INVOKABLE static int pointNumber(const QString &text);

    Q_INVOKABLE QVariantList readPoints(const QString &name);
    Q_INVOKABLE QVariantList getPoint(int pointNo);
    Q_INVOKABLE QVariantList getSelectedPoint();
    Q_INVOKABLE void setSelectedPointFile(const QString &name);
    Q_INVOKABLE void setSelectedPoint(int index);
    Q_INVOKABLE int getSelectedPointIndex();
    Q_INVOKABLE int findPoint(int index);
    Q_INVOKABLE int getAvailablePointNo();

    Q_INVOKABLE int addPoint(int pointNo, const QString &label);   // 0 added, -1 refused
    Q_INVOKABLE bool replacePointCoordValue();
    // 15 values; J7 and J8 of the stored point are kept.
    Q_INVOKABLE bool changePoint(const QVariantList &values);
    Q_INVOKABLE void copyPoint();
    Q_INVOKABLE int pastePoint();
    Q_INVOKABLE bool renamePoint(int newIndex);
    Q_INVOKABLE bool delPoint();

    Q_INVOKABLE bool isModified();
    Q_INVOKABLE void setModifyState(bool state);
    Q_INVOKABLE void delViewPoints(const QString &name);
    Q_INVOKABLE bool savePoints();
    Q_INVOKABLE bool saveAllPoints();
    // As the robot editor's: a failed save keeps the edits and the flag and gives false.
    Q_INVOKABLE bool closePointFile(const QString &name, bool save);

    // Method 0 (MovAbsJ) only; refused while a program runs.  Hold-to-run: stopMove() on
    // every end of the press.
    Q_INVOKABLE bool moveToPoint(int moveMothod);
    Q_INVOKABLE void stopMove();
    Q_INVOKABLE bool isMoving() const;

    Q_INVOKABLE int getRobotAxisNumber();
    Q_INVOKABLE int getPointValuesNumber() const { return m_valuesPerPoint; }
    Q_INVOKABLE bool isLabelExisted(const QString &label);
    Q_INVOKABLE void showLabelExisted();

signals:
    // The unsaved-edits flag may have changed (an edit, a save, a discard).
    void modifiedChanged();

private:
    bool ready() const;
    QVariantList rowOf(const TarvixBusiness::JointPointRecord &point) const;
    // Saves and downloads the joint point file and tells the operator how it went (`done` on
    // success); true on success.
    bool save(bool all, const QString &done);
    // As the robot editor's: a discard over the project's ledger, told when it could not
    // read the controller; and no edit on a copy that holds dropped edits.
    bool dropView(const std::string &file);
    bool editable();

    QString m_ownQml;
    TarvixBusiness::IConnection *m_connection = nullptr;       // not owned
    TarvixBusiness::IProject *m_project = nullptr;             // not owned
    TarvixBusiness::IJointPointFiles *m_points = nullptr;      // not owned
    TarvixBusiness::IJogService *m_motion = nullptr;           // not owned
    TarvixBusiness::IMonitor *m_monitor = nullptr;             // not owned
    TarvixBusiness::ICoordinateService *m_position = nullptr;  // not owned
    const int m_valuesPerPoint = 15;
    std::string m_fileName;
    int m_selectedNo = -1;
    PointMove::Hold m_move;   // the last press of the move panel's button
};
