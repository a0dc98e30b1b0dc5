#pragma once

// The robot point editor, published as "m_robotPointEditor": the points of the project's
// robot point files (".pts") as table rows for the point pages, their edits, saving and the
// download to the controller, moves of the robot to a point (hold-to-run), hot modification
// of points of a running program and batch offsets.  The points, their unsaved edits and the
// copied points live in the controller library; one editor serves every open tab, which
// selects its file with setSelectedPointFile() before it works on it.

#include "PointMove.h"
#include "ProjectPage.h"

#include <LogHelper.h>

#include <TarvixBusiness/ProjectRecords.h>
#include <TarvixBusiness/Types.h>

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <set>
#include <string>
#include <vector>

namespace TarvixBusiness {
class IConnection;
class IControlAuthority;
class ICoordinateService;
class IDebuger;
class IJogService;
class IMonitor;
class IProject;
class IRobotPointFiles;
class ITool;
class IWobj;
}

class RobotPointTable;

class CRobotPointEditor : public GProxyBase, public CPluginBase<CRobotPointEditor>
{
    Q_OBJECT
    // The rows the point page shows (RobotPointTable); owned by the editor.
    Q_PROPERTY(QObject *pointTable READ pointTable CONSTANT)
public:
    explicit CRobotPointEditor(QObject *parent = nullptr);
    ~CRobotPointEditor() override;

    QString pluginName() const override { return QStringLiteral("RobotPointEditor"); }
    QString getQml() const override { return m_ownQml; }
    Q_INVOKABLE QStringList getData() { return {}; }

    // "P[0007]" -> 7, "7" -> 7; -1 when the text names no point (never 0).
    Q_INVOKABLE static int pointNumber(const QString &text);

    // --- the points of a file as table rows (19 values: name, label, description, x, y, z,
    // a, b, c, arm parameters 1..4, e1..e6) -------------------------------------------------
    Q_INVOKABLE QVariantList readPoints(const QString &name, bool isAlwaysFromFile);
    Q_INVOKABLE QVariantList readPoints(const QString &name);
    // The file's points straight into the page's table: the rows of a whole file cross once,
    // in C++, rather than as script arrays.  The row count, or -1 when the file could not be
    // read (the table is then empty).
    Q_INVOKABLE int loadPointTable(const QString &name, bool isAlwaysFromFile);
    QObject *pointTable() const;
    Q_INVOKABLE QVariantList getPoint(int pointNo);
    Q_INVOKABLE QVariantList getSelectedPoint();
    Q_INVOKABLE void setSelectedPointFile(const QString &name);
    Q_INVOKABLE void setSelectedPoint(int index);          // a table row
    Q_INVOKABLE int getSelectedPointIndex();               // a point number
    Q_INVOKABLE int findPoint(int pointNo);                // the table row of a point
    Q_INVOKABLE int getAvailablePointNo();
    // The rows ordered by a column (name by number, label and remark as text, values as
    // numbers); stable, for the table's column sort.
    Q_INVOKABLE static QVariantList sortRows(const QVariantList &rows, int column, bool ascending);

    // --- edits of the selected file ----------------------------------------------------------
    Q_INVOKABLE int addPoint(int pointNo, const QString &label);   // 0 added, -1 refused
    Q_INVOKABLE bool replacePointCoordValue();
    Q_INVOKABLE bool changePoint(const QVariantList &values);
    Q_INVOKABLE void copyPoint();
    Q_INVOKABLE int pastePoint();                          // first pasted number, -1
    Q_INVOKABLE bool renamePoint(int newIndex);
    Q_INVOKABLE bool delPoint();

    // --- modified state, closing, saving -----------------------------------------------------
    Q_INVOKABLE bool isModified(const QString &name);      // "" : any robot point file
    Q_INVOKABLE bool isModified();
    Q_INVOKABLE void setModifyState(const QString &name, bool state);
    Q_INVOKABLE void delViewPoints(const QString &name);
    Q_INVOKABLE bool savePoints();
    Q_INVOKABLE bool savePointsByName(const QString &name);
    Q_INVOKABLE bool saveAllPoints();
    // Closing a tab: with `save` the file is saved and downloaded, and when that fails the
    // edits and the modified flag stay and the result is false (the tab must stay open);
    // without `save` the edits are dropped and the flag cleared.
    Q_INVOKABLE bool closePointFile(const QString &name, bool save);

    // --- robot and controller facts ----------------------------------------------------------
    Q_INVOKABLE int getRobotAxisNumber();                  // 4 or 6; 0 when not ready
    Q_INVOKABLE int getPointValuesNumber() const { return m_valuesPerPoint; }
    Q_INVOKABLE int getArmParamsNumber() const { return m_armParamCount; }
    Q_INVOKABLE QVariantList getCurArmParam();
    Q_INVOKABLE bool isLabelExisted(const QString &label);
    Q_INVOKABLE void showLabelExisted();
    Q_INVOKABLE bool checkEditMode();
    Q_INVOKABLE bool rcVersionIsNewerThanV4R24C5();

    // --- move to the selected point (hold-to-run: stopMove() on every end of the press) --------
    // moveMothod 0 MovJ, 1 MovL, 2 Jump, 3 JumpL.  Refused while a program runs, and when
    // toolNo/wobjNo are not the controller's current tool and work object.
    Q_INVOKABLE bool moveToPoint(int moveMothod, int toolNo, int wobjNo, double lhValue, double mhValue,
                                 double rhValue);
    Q_INVOKABLE void stopMove();
    Q_INVOKABLE bool isMoving() const;
    Q_INVOKABLE QVariant getCurSysToolAndWobjNo();         // [tool, wobj]
    Q_INVOKABLE bool checkToolAndWojNo(int toolNo, int wobjNo);
    // Point name -> ["Tool n", "Wobj n"] as the project's programs use the points.  The form
    // with a file name gives only the cells of that file's points: the programs' P[n] address
    // the global file, so any other file gets no cells.
    Q_INVOKABLE QVariant getPtsToolAndWobj();
    Q_INVOKABLE QVariant getPtsToolAndWobj(const QString &fileName);

    // --- hot modification and batch offsets ----------------------------------------------------
    // Allowed only while connected, a program run is active and the pendant holds control.
    Q_INVOKABLE bool checkHotModifyMode(bool bPrint);
    Q_INVOKABLE bool checkHotModifyMode();
    // Both rows of 19 values; every value may change by at most +-5 (mm / degrees), the arm
    // parameters not at all, and the controller's own range check must agree.
    Q_INVOKABLE bool checkModifyRange(const QVariantList &pos1, const QVariantList &pos2);
    Q_INVOKABLE bool changePointRT(const QVariantList &values);
    // 0 applied; the collection's code; -99 applied without the done status; -1 no collection
    // or not connected; -2 the pendant does not hold control; -3 an offset beyond +-5 or not
    // a number; -4 a bad file name or point number; -5 the file has unsaved edits.
    Q_INVOKABLE int modifyPts(const QString &fileName, const QVariantList &ptNoArr, int coord,
                              const QVariantList &robotOffset, const QVariantList &eOffset);
    Q_INVOKABLE QString getOffsetMsg(int pointNo);
    Q_INVOKABLE void clearOffsets();

signals:
    void sigToolAndWobjIdChanged();
    // A file's unsaved-edits flag may have changed (an edit, a save, a discard, a reload).
    void modifiedChanged();
    // A move to a point ended without its release: the tool or work object changed under it.
    void sigMoveStopped();

private:
    bool ready() const;
    bool connected() const;
    MessageKey hotModifyAllowedKey() const;
    bool pendantHoldsControl() const;
    bool readCurrentPosition(TarvixBusiness::RobotPosition &out);
    QVariantList rowOf(const TarvixBusiness::RobotPointRecord &point, bool cfgAsInt) const;
    // Saves `file` (or every file, with `all`) and downloads the robot point files, and tells
    // the operator how it went (`done` on success); true on success.
    bool save(const std::string &file, bool all, const QString &done);
    // Drops the view of `file` (PointFileSync::dropView over the project's ledger), telling
    // the operator when the controller could not be read; false then.
    bool dropView(const std::string &file);
    // False, told, while the selected file's library copy holds dropped edits.
    bool editable();

    // The file's points and, for files other than the global one, the controller's labels of
    // their numbers, read on a worker; false when the file could not be loaded.
    bool loadFile(const QString &name, bool isAlwaysFromFile, std::vector<TarvixBusiness::RobotPointRecord> &points,
                  std::vector<QString> &labels);
    void onToolOrWobjChanged();

    QString m_ownQml;
    RobotPointTable *m_table = nullptr;                         // child
    TarvixBusiness::IConnection *m_connection = nullptr;        // not owned
    TarvixBusiness::IProject *m_project = nullptr;              // not owned
    TarvixBusiness::IRobotPointFiles *m_points = nullptr;       // not owned
    TarvixBusiness::IJogService *m_motion = nullptr;            // not owned
    TarvixBusiness::IMonitor *m_monitor = nullptr;              // not owned
    TarvixBusiness::IDebuger *m_debugger = nullptr;             // not owned
    TarvixBusiness::IControlAuthority *m_authority = nullptr;   // not owned
    TarvixBusiness::IWobj *m_wobj = nullptr;                    // not owned
    TarvixBusiness::ITool *m_tool = nullptr;                    // not owned
    TarvixBusiness::ICoordinateService *m_position = nullptr;   // not owned
    const int m_valuesPerPoint = 19;
    const int m_armParamCount = 4;
    std::string m_fileName;
    int m_selectedNo = -1;
    TarvixBusiness::RobotPointRecord m_hotPoint;
    // The collection's offset table, read once for a page that asks for every chosen point;
    // batch changes and clearing invalidate it.
    std::vector<TarvixBusiness::PointOffsetRecord> m_offsetTable;
    bool m_offsetTableValid = false;
    PointMove::Hold m_move;   // the last press of the move panel's button
    int m_moveTool = -1;
    int m_moveWobj = -1;
};
