/*
 * Connects the editor page and its instruction object to the controller's debugger, monitor and
 * project services. The constructor fetches the services, follows their mode signals and publishes
 * both objects to QML; the link to the project pages waits for the event loop. Saving and
 * compiling go through runAndWait and return the project's result code, or -1 when there is no
 * project.
 */
#include "QuillanPages.h"

#include <Ambrel/GlobalContext.h>
#include <LogHelper.h>
#include <RunAndWait.h>
#include <TarvixBusiness/IController.h>
#include <TarvixBusiness/IDebuger.h>
#include <TarvixBusiness/IMonitor.h>
#include <TarvixBusiness/IProject.h>

#include <QCoreApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTimer>

using namespace TarvixBusiness;

CEditorProxy::CEditorProxy(QObject *parent)
    : PageKit::PlaceholderPage<CEditorProxy>("CEditorProxy", "Quillan", parent)
{
    IController *controller = g_pContext->GetController();
    m_debuger = business<IDebuger>(controller, Service_Debuger);
    m_monitor = business<IMonitor>(controller, Service_Monitor);
    m_project = business<IProject>(controller, Service_Project);
    // The run mode follows both the debugger's mode and the key switch's automatic mode.
    auto report = [this] {
        // Both services report here, and the two signals may lead to the same combined mode;
        // comparing with the last one emits only real changes.
        const int mode = getRunMode();
        if (mode != m_lastMode) {
            m_lastMode = mode;
            emit sigRunModeChanged(mode);
        }
    };
    if (m_debuger)
        connect(m_debuger, &IDebuger::debugModeChanged, this, report);
    if (m_monitor)
        connect(m_monitor, &IMonitor::runModeChanged, this, report);
    // Records the starting mode without a signal, so the first signal means a change from it.
    m_lastMode = getRunMode();
    publish("_editor");

    m_instruction = new CInstructionProxy(m_project, this);
    if (QQmlEngine *e = engine())
        e->rootContext()->setContextProperty(QStringLiteral("_instruction"), m_instruction);
    connect(this, &CEditorProxy::sigProgramDel, this, [this](const QString &name) { m_deletedProgram = name; });
    // The project pages are built after the editor: their object is looked up once the
    // event loop runs.
    QTimer::singleShot(0, this, &CEditorProxy::connectToProjectDetails);
}

CEditorProxy::~CEditorProxy() = default;

void CEditorProxy::connectToProjectDetails()
{
    QQmlEngine *e = engine();
    QObject *details = e ? e->rootContext()->contextProperty(QStringLiteral("m_projectDetails")).value<QObject *>()
                         : nullptr;
    // The object is known only as a QObject, so signal and slot are matched by their text at run
    // time; renaming either breaks the link without a compile error. UniqueConnection keeps a
    // repeated call from opening a program twice.
    if (details)
        connect(details, SIGNAL(sigOpenProgramEdit(QString, QString)), this, SLOT(openProgram(QString, QString)),
                Qt::UniqueConnection);
}

int CEditorProxy::getRunMode()
{
    if (!m_debuger)
        return -1;
    // Automatic mode wins over the debugger: with debug mode 1 and the monitor in RunMode_Auto the
    // result is 2. Without a debugger the answer is already -1, whatever the monitor says.
    if (m_monitor && m_monitor->runMode() == RunMode_Auto)
        return 2;
    return int(m_debuger->debugMode());
}

int CEditorProxy::saveProject()
{
    if (!m_project)
        return -1;
    IProject *project = m_project;
    return runAndWait([project] {
        // The file list is refreshed only after a successful store, and the caller gets the
        // store's result.
        const int r = project->storeProject();
        if (r == 0)
            project->refreshProjectFiles();
        return r;
    }, "");
}

void CEditorProxy::showAllSaveSucceedTip()
{
    popSuccessMessage(5, QCoreApplication::translate("Pendara", "全部保存成功"));
}

bool CEditorProxy::rcVersionIsNewerThanV4R24C5()
{
    return m_monitor && m_monitor->isNewerThanV4R24C5();
}

QVariantList CEditorProxy::getPoints(QString fileName)
{
    QVariantList rows;
    IRobotPointFiles *points = m_project ? m_project->robotPointFiles() : nullptr;
    if (!points)
        return rows;
    auto fixed = [](double v) { return QString::number(v, 'f', 3); };
    for (const RobotPointRecord &p : points->listFilePoints(fileName.toStdString())) {
        QStringList row;
        // The number is padded to four digits, so point 7 becomes "P[0007]".
        row << QStringLiteral("P[%1]").arg(p.number, 4, 10, QLatin1Char('0'))
            << QString::fromLocal8Bit(p.label.c_str()) << QString::fromLocal8Bit(p.description.c_str())
            << fixed(p.x) << fixed(p.y) << fixed(p.z) << fixed(p.a) << fixed(p.b) << fixed(p.c);
        for (int c : p.cfg)
            row << fixed(c);
        for (double e : p.e)
            row << fixed(e);
        // The explicit QVariant keeps the row as one nested element of the list.
        rows << QVariant(row);
    }
    return rows;
}

void CEditorProxy::openProgram(QString projectName, QString programName)
{
    m_openedProgram = projectName + QLatin1Char('/') + programName;
}

CInstructionProxy::CInstructionProxy(IProject *project, QObject *parent)
    : QObject(parent), m_project(project)
{
}

// Without a project it returns -1 and shows nothing, even when report is true.
int CInstructionProxy::praseProgram(bool report)
{
    if (!m_project)
        return -1;
    IProject *project = m_project;
    const int r = runAndWait([project] { return project->compileProject(); }, "");
    if (r != 0 && report)
        popErrorMessage(5, QCoreApplication::translate("Pendara", "程序编译失败，返回值{}"), r);
    return r;
}
