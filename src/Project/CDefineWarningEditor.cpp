/*
 * Lets a QML page list, edit, check and save the controller's user-defined warning texts. The
 * constructor fetches the connection, project and warning collection once, and the methods work on
 * those pointers. Edits go to the collection one text at a time; saveWarnings() then stores them
 * and downloads them to the controller. Texts pass through toController() and fromController() on
 * their way in and out.
 */
#include "CDefineWarningEditor.h"

#include "ControllerText.h"
#include "OperationKeys.h"

#include <Ambrel/GlobalContext.h>
#include <LogHelper.h>
#include <RunAndWait.h>
#include <TarvixBusiness/IConnection.h>
#include <TarvixBusiness/IController.h>
#include <TarvixBusiness/IProject.h>

using namespace TarvixBusiness;
using ControllerText::fromController;
using ControllerText::toController;
using ProjectPage::tr;

CDefineWarningEditor::CDefineWarningEditor(QObject *parent)
    : GProxyBase(parent)
{
    m_title = tr("用户自定义数据列表");
    m_titleName = tr("用户自定义数据");
    m_ownQml = QStringLiteral("qrc:/RobotPoint/DefineWarningEditor.qml");
    m_qml = m_ownQml;
    ProjectPage::publish(this, QStringLiteral("m_defineWarningEditor"));

    IController *controller = g_pContext->GetController();
    m_connection = business<IConnection>(controller, Service_Connection);
    m_project = business<IProject>(controller, Service_Project);
    // Without a project the collection stays unset, and ready() then refuses every read and write.
    if (m_project)
        m_warnings = m_project->warningCollection();
}

CDefineWarningEditor::~CDefineWarningEditor() = default;

bool CDefineWarningEditor::ready() const
{
    return m_connection && m_connection->connectionStatus() == ConnStatus_Connected && m_project && m_warnings;
}

int CDefineWarningEditor::readWarnings()
{
    if (!ready())
        return -1;
    IWarningCollection *warnings = m_warnings;
    return runAndWait([warnings] { return warnings->loadWarnings(); }, "");
}

QVariantList CDefineWarningEditor::getWarnings()
{
    // An empty list can mean either not ready or no texts.
    if (!ready())
        return {};
    std::vector<std::string> texts;
    m_warnings->getWarningTexts(texts);
    QVariantList out;
    for (const std::string &t : texts)
        out << fromController(t);
    return out;
}

int CDefineWarningEditor::modifyWarning(int index, QString warning)
{
    if (!ready())
        return -1;
    return m_warnings->setWarningText(index, toController(warning));
}

int CDefineWarningEditor::saveWarnings()
{
    if (!ready())
        return -1;
    IWarningCollection *warnings = m_warnings;
    IProject *project = m_project;
    // The lambda writes this through a reference, so it must have finished before runAndWait()
    // returns; the choice of message below reads it.
    int stored = 0;
    const int rc = runAndWait([warnings, project, &stored] {
        stored = warnings->storeWarnings();
        // A failed store skips the download and becomes rc as well. With stored -3, rc is -3 and
        // the save message appears; with stored 0 and a download result of -3, the download
        // message does.
        if (stored != 0)
            return stored;
        return project->downloadCategory(Download_Warnings, 0);
    });
    const MessageKey said = OperationKeys::warningSave(project->activeProjectName());
    if (rc == 0) {
        popSuccessMessage(said, 5, tr("下发成功"));
        return 0;
    }
    writeLog<spdlog::level::err>("saveWarnings failed: {}", rc);
    // A failed download is a failed save too: the controller keeps its earlier texts.
    if (stored != 0)
        popErrorMessage(said, 5, tr("保存失败"));
    else
        popErrorMessage(said, 5, tr("下发失败，控制器中的报警信息未改变"));
    return rc;
}

QString CDefineWarningEditor::isWarningValid(QString warning)
{
    // Asks for the collection alone, not ready(), so a text can be checked while the connection is
    // down.
    if (!m_warnings)
        return tr("未打开工程");
    std::string error;
    if (m_warnings->checkWarningText(error, toController(warning)))
        return {};
    const QString why = fromController(error);
    // An empty result means valid to the caller, so a refusal that comes without a reason needs a
    // general text here.
    return why.isEmpty() ? tr("报警信息不合法") : why;
}
