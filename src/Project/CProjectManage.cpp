/*
 * Backs the project management page: it lists the controller's projects, checks names, and runs
 * create, delete, rename, copy, paste, import and export. QML reaches the object as
 * m_projectManage, and the work itself goes to the project, connection and parse services fetched
 * in the constructor. readProjectList fills m_projectInfos, which the name, index and existence
 * lookups then answer from. The operations that change projects leave that list as it was, so it
 * has to be read again before the lookups reflect a change. Failures of those operations are shown
 * under a message key, and a later success under the same key takes the message away.
 */
#include "CProjectManage.h"
#include "CProjectDetails.h"
#include "ControllerText.h"
#include "FileExport.h"
#include "FileImport.h"
#include "OperationKeys.h"
#include "ProjectNames.h"
#include "ProjectPage.h"

#include <Ambrel/GlobalContext.h>
#include <LogHelper.h>
#include <RunAndWait.h>
#include <TarvixBusiness/IConnection.h>
#include <TarvixBusiness/IController.h>
#include <TarvixBusiness/IParseService.h>
#include <TarvixBusiness/IProject.h>
#include <TarvixBusiness/ProjectHelper.h>
#include <TarvixUtil/FileSystem.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QQmlEngine>

#include <algorithm>

using namespace TarvixBusiness;

CProjectManage::CProjectManage(QObject *parent)
    : GProxyBase(parent)
{
    m_title = ProjectPage::tr("工程管理");
    m_titleName = m_title;
    m_area = QStringLiteral("CoreArea");
    m_qml = QStringLiteral("qrc:/ProjectManage.qml");
    context()->RegisterUI(m_area, m_qml, m_titleName, QString(), nullptr);
    if (QQmlEngine *qmlEngine = engine())
        qmlEngine->rootContext()->setContextProperty(QStringLiteral("m_projectManage"), this);

    // Parented to this object, so Qt deletes it along with the page; getSubQmlList relies on it
    // being there and does not test for null.
    m_details = new CProjectDetails(this);

    IController *controller = g_pContext->GetController();
    m_connection = business<IConnection>(controller, Service_Connection);
    m_project = business<IProject>(controller, Service_Project);
    m_parseService = business<IParseService>(controller, Service_Parse);
    // Without a project service the page is still built; the methods below test m_project
    // themselves and answer with an empty, false or -1 result.
    if (m_project)
        connect(m_project, &IProject::sigProjectSwitched, this, &CProjectManage::onSigProjectSwitched,
                Qt::AutoConnection);
    m_projectInfos.clear();
}

CProjectManage::~CProjectManage() = default;

// A missing connection service counts as not connected. Callers that get true may therefore use
// m_connection without a null test of their own.
bool CProjectManage::IsConnected() const
{
    return m_connection && m_connection->connectionStatus() == ConnStatus_Connected;
}

// Gives two parallel lists, names first and times second, where the same position belongs to the
// same project: projects A and B with times t1 and t2 become {[A, B], [t1, t2]}. With no projects
// the outer list itself is empty, so a caller must not take element 0 for granted.
QVariantList CProjectManage::convertProjcetFolderInfos(const std::vector<_ProjectFolderInfo> &infos) const
{
    if (infos.empty())
        return {};
    QStringList names, times;
    for (const _ProjectFolderInfo &info : infos) {
        names << ControllerText::fromController(info.name);
        times << ControllerText::fromController(info.time);
    }
    return {names, times};
}

QStringList CProjectManage::getData()
{
    return {};
}

QStringList CProjectManage::getSubQmlList()
{
    return {m_details->getQml()};
}

QVariantList CProjectManage::readProjectList(int sortType)
{
    // Cleared before the connection test, so that a read without a controller leaves no names of
    // an earlier one behind for the lookups.
    m_projectInfos.clear();
    if (!IsConnected() || !m_project)
        return {};
    IProject *project = m_project;
    const std::string address = m_connection->controllerAddress();
    std::vector<_ProjectFolderInfo> &infos = m_projectInfos;
    // The lambda fills the member through a reference. That works because runAndWait hands back
    // the lambda's result, so the list is complete before the result is tested.
    const int result = runAndWait([project, address, &infos] { return project->loadProjectFolders(infos, address); });
    if (result != 0) {
        // A failed read may have added some entries already; they are dropped so that the lookups
        // don't answer from a partial list.
        m_projectInfos.clear();
        return {};
    }
    // Only 1 selects the order by name; every other value falls to the order by time.
    return sortType == 1 ? ascendingProjectByWord() : dascendingProjectByTime();
}

int CProjectManage::getProjectCount()
{
    // -1 keeps "could not ask" apart from a controller that has 0 projects.
    if (!IsConnected() || !m_project)
        return -1;
    IProject *project = m_project;
    const std::string address = m_connection->controllerAddress();
    return runAndWait([project, address] { return project->countProjects(address); }, ProjectPage::tr("等待中").toStdString());
}

QString CProjectManage::getDefaultName(QString baseName)
{
    if (!m_project)
        return {};
    // The proposal is worked out against the last list read, so a project added since then is not
    // taken into account.
    return ControllerText::fromController(m_project->makeDefaultProjectName(m_projectInfos, baseName.toStdString()));
}

// The page knows names only as converted text, while the service compares the controller's own
// bytes. This finds the entry whose converted name matches and returns its raw bytes; the first
// match wins. A name not in the list falls back to its UTF-8 form.
std::string CProjectManage::cachedName(const QString &name) const
{
    for (const _ProjectFolderInfo &info : m_projectInfos)
        if (ControllerText::fromController(info.name) == name)
            return info.name;
    return name.toStdString();
}

bool CProjectManage::isProjectExisted(QString name)
{
    return m_project && m_project->hasProject(cachedName(name), m_projectInfos);
}

// An empty result means the name is valid; otherwise the text is the reason to show.
QString CProjectManage::isProjectNameValid(QString name)
{
    if (!m_project)
        return ProjectPage::tr("工程对象为空");
    std::string error;
    if (m_project->checkProjectName(error, name.toStdString()))
        return {};
    // A refusal that comes without a reason gets a general text, since an empty string would read
    // as approval.
    return error.empty() ? ProjectPage::tr("名称不合法") : ControllerText::fromController(error);
}

// The position is that in m_projectInfos, which each sort reorders, so an index should not be kept
// across a call to readProjectList.
int CProjectManage::projectIndex(QString name)
{
    for (std::size_t i = 0; i < m_projectInfos.size(); ++i)
        if (ControllerText::fromController(m_projectInfos[i].name) == name)
            return int(i);
    return -1;
}

QString CProjectManage::projectName(int index)
{
    // Also catches the -1 of projectIndex, and does so before the cast to an unsigned index.
    if (index < 0 || index >= int(m_projectInfos.size()))
        return {};
    return ControllerText::fromController(m_projectInfos[std::size_t(index)].name);
}

namespace {
// A change of the controller's projects says why it failed, under its key, until the same
// change goes through.  A name the dialogs let through is always safe: another is refused
// without a word.
bool answered(const MessageKey &said, const char *failed, int result)
{
    if (result == 0) {
        withdrawMessages(said);
        return true;
    }
    // The text goes in as an argument to "{}" and not as the format itself, so braces in a reason
    // are shown as they are.
    popErrorMessage(said, 5, "{}", (ProjectPage::tr(failed) + FileImport::reason(result)).toStdString());
    return false;
}
// Uses the caller's key, so the message goes once the same operation later succeeds through
// answered.
bool notConnected(const MessageKey &said, const char *failed)
{
    popErrorMessage(said, 5, "{}", (ProjectPage::tr(failed) + ProjectPage::tr("未连接控制器")).toStdString());
    return false;
}
} // namespace

bool CProjectManage::createProject(QString name)
{
    if (!m_project || !ProjectNames::isSafeName(name, ProjectNames::kProjectNameLimit))
        return false;
    const std::string n = name.toStdString();
    const MessageKey said = OperationKeys::projectChange("create", n);
    if (!IsConnected())
        return notConnected(said, "新建工程失败：");
    IProject *project = g_pContext->GetProject();
    // The name is captured by value, and a null project becomes -1, which answered reports like
    // any other failure.
    return answered(said, "新建工程失败：",
                    runAndWait([project, n] { return project ? project->newProject(n, 0) : -1; }, ""));
}

bool CProjectManage::delProject(QString name)
{
    if (!m_project || !ProjectNames::isSafeName(name, ProjectNames::kProjectNameLimit))
        return false;
    const MessageKey said = OperationKeys::projectChange("delete", name.toStdString());
    if (!IsConnected())
        return notConnected(said, "删除工程失败：");
    return answered(said, "删除工程失败：", m_project->removeProject(name.toStdString(), 0));
}

bool CProjectManage::renameProject(QString oldName, QString newName)
{
    if (!m_project || !ProjectNames::isSafeName(oldName, ProjectNames::kProjectNameLimit)
        || !ProjectNames::isSafeName(newName, ProjectNames::kProjectNameLimit))
        return false;
    // Keyed by the old name: a second attempt with a different new name still withdraws the
    // failure of the first.
    const MessageKey said = OperationKeys::projectChange("rename", oldName.toStdString());
    if (!IsConnected())
        return notConnected(said, "重命名工程失败：");
    return answered(said, "重命名工程失败：",
                    m_project->renameProjectFolder(oldName.toStdString(), newName.toStdString()));
}

// Only marks the source with the service. pasteProject passes no source, just the new name, so
// this has to come first.
void CProjectManage::copyProject(QString name)
{
    if (IsConnected() && m_project)
        m_project->markProjectCopied(name.toStdString());
}

QString CProjectManage::getCopiedProjectName()
{
    if (!IsConnected() || !m_project)
        return {};
    return ControllerText::fromController(m_project->copiedProjectName());
}

bool CProjectManage::pasteProject(QString name)
{
    if (!m_project || !ProjectNames::isSafeName(name, ProjectNames::kProjectNameLimit))
        return false;
    const MessageKey said = OperationKeys::projectChange("paste", name.toStdString());
    if (!IsConnected())
        return notConnected(said, "粘贴工程失败：");
    return answered(said, "粘贴工程失败：", m_project->pasteCopiedProject(name.toStdString()));
}

bool CProjectManage::importProject(QString path)
{
    const MessageKey said = OperationKeys::projectImport(ProjectNames::fileNameOf(path).toStdString());
    if (!IsConnected() || !m_project)
        return FileImport::report(-1, QString(), FileImport::NotInProject, said);
    // The project takes its name from the file: a name that cannot be a folder goes no further.
    if (ProjectNames::safeBaseName(path, ProjectNames::kProjectNameLimit).isEmpty())
        return FileImport::report(FileImport::BadName, ProjectNames::fileNameOf(path), FileImport::NotInProject, said);
    showWaitingMessage(ProjectPage::tr("正在导入工程").toStdString());
    IProject *project = m_project;
    const std::string address = m_connection->controllerAddress();
    const std::string p = path.toStdString();
    // Carries both results out of the one waiting call, so the import's own code is not
    // overwritten by that of the clean-up.
    struct Outcome {
        int result = 0;
        int leftOverRemoved = 0;   // DelFileInController's result after a failed import
    };
    const Outcome out = runAndWait([project, address, p] {
        Outcome o;
        o.result = project->importProjectFile(address, p);
        // What a failed import leaves lies on the controller, under the controller's own path
        // for the uploaded file; the local path never reaches the controller-side delete.
        if (o.result != 0)
            o.leftOverRemoved = ProjectHelper::DelFileInController(address, ProjectHelper::ControllerImportPath(p));
        return o;
    }, ProjectPage::tr("正在导入工程").toStdString());
    // Stays 0 unless the import failed and the clean-up failed too. If the import gives 7 and the
    // delete gives 0, only the 7 is reported, below.
    if (out.leftOverRemoved != 0)
        popErrorMessage(2, ProjectPage::tr("导入工程失败后，删除控制器中该工程失败，返回值{}").toStdString(),
                        out.leftOverRemoved);
    showWaitingMessage("");
    return FileImport::report(out.result, QString(), FileImport::NotInProject, said);
}

bool CProjectManage::exportWouldReplace(QString name, QString folder)
{
    if (folder.isEmpty() || !ProjectNames::isSafeName(name, ProjectNames::kProjectNameLimit))
        return false;
    // For project "demo" and folder "/data" this looks for "/data/demo.prj". Input that
    // exportProject would refuse has already returned false, so no question about replacing is
    // raised for it.
    return QFileInfo::exists(QDir(folder).filePath(name + QStringLiteral(".prj")));
}

bool CProjectManage::exportProject(QString name, QString folder)
{
    const MessageKey said = OperationKeys::projectExport(name.toStdString());
    // Unlike the create, delete, rename and paste operations, an unsafe name is reported here and
    // not refused silently.
    if (!IsConnected() || !m_project || !ProjectNames::isSafeName(name, ProjectNames::kProjectNameLimit))
        return FileExport::report(-1, folder, QString(), said);
    if (folder.isEmpty())
        return FileExport::report(-1, folder, QString(), said);   // 确定 with no folder chosen
    IProject *project = m_project;
    const std::string address = m_connection->controllerAddress();
    const std::string n = name.toStdString(), f = folder.toStdString();
    const int result = runAndWait([project, address, n, f] { return project->exportProjectFolder(address, n, f); },
                                  ProjectPage::tr("正在导出工程").toStdString());
    showWaitingMessage("");
    return FileExport::report(result, folder, QString(), said);
}

QVariantList CProjectManage::dascendingProjectByTime()
{
    if (m_projectInfos.empty() || !m_project)
        return {};
    // The sort works on the member, so projectIndex and projectName follow this order afterwards.
    // finishProjectList gets a copy, which keeps its changes out of the entries that cachedName
    // matches against.
    m_project->sortProjectsByTime(m_projectInfos);
    std::vector<_ProjectFolderInfo> shown = m_projectInfos;
    m_project->finishProjectList(shown);
    return convertProjcetFolderInfos(shown);
}

QVariantList CProjectManage::ascendingProjectByWord()
{
    if (m_projectInfos.empty() || !m_project)
        return {};
    m_project->sortProjectsByName(m_projectInfos);
    std::vector<_ProjectFolderInfo> shown = m_projectInfos;
    m_project->finishProjectList(shown);
    return convertProjcetFolderInfos(shown);
}

bool CProjectManage::waitControllerParseProjcet()
{
    if (!IsConnected() || !m_parseService)
        return false;
    return runAndWait([] {
        // The service is fetched again inside the waiting call; if it is gone by then, the answer
        // is false.
        IParseService *parse = business<IParseService>(g_pContext->GetController(), Service_Parse);
        return parse && parse->waitProjectParsed(600000, 0);
    }, "");
}

QString CProjectManage::getActiveProjectName()
{
    return m_project ? ControllerText::fromController(m_project->activeProjectName()) : QString();
}

bool CProjectManage::checkAuthority()
{
    return m_project && m_project->checkEditAuthority();
}

// Tells whether a project file's name is already taken: "/usb/demo.prj" is looked up as "demo" in
// the last list read, not on the controller.
bool CProjectManage::checkPathProExisted(QString path)
{
    if (!m_project)
        return false;
    const std::string base = TarvixUtil::GetFileNameWithoutExtension(path.toStdString());
    return m_project->hasProject(cachedName(QString::fromStdString(base)), m_projectInfos);
}

void CProjectManage::onSigProjectSwitched(std::string name)
{
    popInfoMessage(2, ProjectPage::tr("已切换工程为{}").toStdString(), ControllerText::fromController(name).toStdString());
    // Sent on without the name; a listener that needs it can ask getActiveProjectName.
    emit sigProjectSwitched();
}
