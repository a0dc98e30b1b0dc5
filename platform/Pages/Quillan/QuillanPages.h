#pragma once

// Stand-in of the program-editor library: its page, published to QML as "_editor", and its
// instruction object "_instruction".

#include <PageKit/PlaceholderPage.h>

#include <QString>
#include <QVariantList>

namespace TarvixBusiness {
class IDebuger;
class IMonitor;
class IProject;
}

class CInstructionProxy;

class CEditorProxy : public PageKit::PlaceholderPage<CEditorProxy>
{
    Q_OBJECT

public:
    explicit CEditorProxy(QObject *parent = nullptr);
    ~CEditorProxy() override;

    // 0 editing, 1 debugging, 2 automatic; -1 without a controller.
    Q_INVOKABLE int getRunMode();
    // Saves the open project to the controller; 0 = saved.
    Q_INVOKABLE int saveProject();
    Q_INVOKABLE void showAllSaveSucceedTip();
    Q_INVOKABLE bool rcVersionIsNewerThanV4R24C5();
    // The points of a robot point file as the editor holds them: 19-value rows.
    Q_INVOKABLE QVariantList getPoints(QString fileName);
    // The program the project pages asked to open, and the program deleted last.
    Q_INVOKABLE QString openedProgram() const { return m_openedProgram; }
    Q_INVOKABLE QString deletedProgram() const { return m_deletedProgram; }

public slots:
    void openProgram(QString projectName, QString programName);

signals:
    void sigRunModeChanged(int mode);
    void sigProgramDel(QString name);

private:
    void connectToProjectDetails();

    TarvixBusiness::IDebuger *m_debuger = nullptr;  // not owned
    TarvixBusiness::IMonitor *m_monitor = nullptr;  // not owned
    TarvixBusiness::IProject *m_project = nullptr;  // not owned
    CInstructionProxy *m_instruction = nullptr;     // child
    QString m_openedProgram;
    QString m_deletedProgram;
    int m_lastMode = -2;
};

// "_instruction": the editor's parse of the open project's programs.
class CInstructionProxy : public QObject
{
    Q_OBJECT

public:
    CInstructionProxy(TarvixBusiness::IProject *project, QObject *parent);

    // Compiles the open project; 0 = no error. `report` shows a failure to the operator.
    Q_INVOKABLE int praseProgram(bool report);

private:
    TarvixBusiness::IProject *m_project = nullptr;  // not owned
};
