/*
 * Backs the project details page: it creates the six sub-pages and carries out project and file
 * operations for them. setCurSubIndex() selects the category that most file operations work on, so
 * it has to be set before them. Changes run inside runAndWait(), first on the library's files,
 * then on the project's records and configuration, and last as a download to the controller.
 * PointFileLedger remembers point files whose copy may differ from the controller's, and it is
 * asked before project saves, robot point file changes and point file exports. Failure messages
 * carry a key, so a later success can withdraw them.
 */
#include "CProjectDetails.h"

#include "CDefineWarningList.h"
#include "CJointPointList.h"
#include "CLabelList.h"
#include "CProgramList.h"
#include "CRobotPointList.h"
#include "CTaskManage.h"
#include "ControllerText.h"
#include "FileExport.h"
#include "FileImport.h"
#include "OperationKeys.h"
#include "PointFileLedger.h"
#include "PointFileSync.h"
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

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

using namespace TarvixBusiness;

namespace {

// The values are compared with m_curSubIndex and match the page order in getData() and
// getSubQmlList(). A page moved in one place has to move in all three, or an operation would act
// on another category's files.
enum Category { Programs = 0, RobotPoints = 1, JointPoints = 2, Labels = 3, Warnings = 4, Tasks = 5 };

// The result of an operation in a category it does not handle: a refusal, never success.
constexpr int kUnhandledCategory = -2;

// The file collection behind a category that has files to copy, paste, rename and delete.
IFileCollection *fileCollection(IProject *project, int category)
{
    if (category == Programs)
        return project->programFiles();
    if (category == RobotPoints)
        return project->robotPointFiles();
    // Joint points, labels, warnings and tasks end here. Callers must test for null: doCopy()
    // turns it into false, and paste, rename and delete into kUnhandledCategory.
    return nullptr;
}


QStringList toList(const std::vector<std::string> &names)
{
    QStringList out;
    for (const std::string &n : names)
        out << ControllerText::fromController(n);
    return out;
}


} // namespace

// Fetches the services once and creates the sub-pages. getData() and getSubQmlList() use the page
// pointers without a null test, so all six have to exist when the constructor ends.
CProjectDetails::CProjectDetails(QObject *parent)
    : GProxyBase(parent)
{
    m_title = ProjectPage::tr("工程详情");
    m_titleName = m_title;
    m_ownQml = QStringLiteral("qrc:/ProjectDetails.qml");
    m_qml = m_ownQml;
    ProjectPage::publish(this, QStringLiteral("m_projectDetails"));

    IController *controller = g_pContext->GetController();
    m_connection = business<IConnection>(controller, Service_Connection);
    m_project = business<IProject>(controller, Service_Project);
    m_parseService = business<IParseService>(controller, Service_Parse);

    m_defineWarningList = new CDefineWarningList(this);
    m_jointPointList = new CJointPointList(this);
    m_labelList = new CLabelList(this);
    m_programList = new CProgramList(this);
    m_robotPointList = new CRobotPointList(this);
    m_taskManage = new CTaskManage(this);

    m_subViewType = 0;
    m_curSubIndex = 0;
    m_newProgramType = 0;
    m_rposViews.clear();
}

CProjectDetails::~CProjectDetails()
{
    // Loops over the addresses of the members, not their values, so that each pointer can be set
    // to null after its page is deleted.
    for (IPlugin **page : {&m_defineWarningList, &m_jointPointList, &m_labelList, &m_programList,
                           &m_robotPointList, &m_taskManage}) {
        delete *page;
        *page = nullptr;
    }
}

// A missing connection service counts as not connected.
bool CProjectDetails::isConnected() const
{
    return m_connection && m_connection->connectionStatus() == ConnStatus_Connected;
}

// A true result also proves that m_project is set, so methods that pass this test use it without
// another check.
bool CProjectDetails::hasCollections() const
{
    return m_project && m_project->programFiles();
}

// The position of a title is the index the page is selected by, so the order must stay that of
// Category.
QStringList CProjectDetails::getData()
{
    QStringList out;
    for (IPlugin *page : {m_programList, m_robotPointList, m_jointPointList, m_labelList, m_defineWarningList,
                          m_taskManage})
        out << page->titleName();
    return out;
}

// Same order as getData(): entry 2 of both lists belongs to the joint point page.
QStringList CProjectDetails::getSubQmlList()
{
    QStringList out;
    for (IPlugin *page : {m_programList, m_robotPointList, m_jointPointList, m_labelList, m_defineWarningList,
                          m_taskManage})
        out << page->getQml();
    return out;
}

int CProjectDetails::subViewType() { return m_subViewType; }
void CProjectDetails::setCurSubIndex(int index) { m_curSubIndex = index; }

QString CProjectDetails::getProjectName()
{
    return m_project ? ControllerText::fromController(m_project->activeProjectName()) : QString();
}

// Loads the named project and makes it the active one if it is not yet. False covers a missing
// connection or project service, a failed load and a failed switch.
bool CProjectDetails::readProject(QString name, bool isReadSamePrj)
{
    if (!isConnected() || !m_project)
        return false;
    std::string address = "192.168.1.10";   // replaced by the connection's address
    address = m_connection->controllerAddress();
    IProject *project = m_project;
    const std::string n = name.toStdString();
    struct Read {
        bool ok = false;
        bool afresh = false;   // the library read the project from the controller
    };
    const Read read = runAndWait([project, address, n, isReadSamePrj] {
        Read out;
        // Read before the load and the switch, since both tests below compare the wanted name with
        // the project that was active until now.
        const std::string active = project->activeProjectName();
        if (project->loadProject(address, n, isReadSamePrj) != 0)
            return out;
        // Set before the switch is tried, so a failed switch still reports the fresh read and the
        // ledger is cleared. With "A" active, asking for "B" sets it; asking for "A" sets it just
        // when isReadSamePrj is true.
        out.afresh = isReadSamePrj || n != active;
        // Skipped when the project is already active; a reload of the same project needs no
        // switch.
        if (n != active && project->switchActiveProject(n) != 0)
            return out;
        out.ok = true;
        return out;
    }, "");
    if (read.afresh)
        PointFileLedger::clear();   // every point file's copy is the controller's again
    return read.ok;
}

bool CProjectDetails::isModified() { return m_project && m_project->isProjectModified(); }
bool CProjectDetails::isStaticTaskModified() { return m_project && m_project->staticTaskModified(); }

void CProjectDetails::setStaticTaskAllSaved(bool isSave)
{
    if (m_project)
        m_project->markStaticTasksSaved(isSave);
}

void CProjectDetails::setStaticTaskAllParsed(bool isParse)
{
    if (m_project)
        m_project->markStaticTasksParsed(isParse);
}

bool CProjectDetails::isStaticProgramModified(int taskId)
{
    return m_project && m_project->staticProgramModified(taskId);
}

// The result is 0 on success, -1 without a project, kCopyBehind when a point file's copy held the
// save back, and otherwise the code from storeProject(). The caller has to test it before going
// on.
int CProjectDetails::saveProject()
{
    // Without the project side nothing was saved, and the caller must not go on as if it were.
    if (!m_project)
        return -1;
    if (!pointFilesInStep())
        return PointFileLedger::kCopyBehind;
    IProject *project = m_project;
    // The file lists are refreshed after a successful store only; a failed one returns its code at
    // once.
    const int result = runAndWait([project] {
        const int r = project->storeProject();
        if (r != 0)
            return r;
        project->refreshProjectFiles();
        return 0;
    }, "");
    reportProjectSave(result);
    return result;
}

// Built from the active project's name, so a failure message and its later withdrawal meet under
// one key as long as that project stays active.
MessageKey CProjectDetails::projectSaveKey() const
{
    return OperationKeys::projectSave(m_project ? m_project->activeProjectName() : std::string());
}

void CProjectDetails::reportProjectSave(int result)
{
    // A save held back for a point file's copy has said why already, under the same key.
    if (result == PointFileLedger::kCopyBehind)
        return;
    if (result != 0)
        popErrorMessage(projectSaveKey(), 5, "{}", (ProjectPage::tr("保存失败：") + FileImport::reason(result)).toStdString());
    else
        withdrawMessages(projectSaveKey());
}

// Covers both robot and joint point files, unlike pointCopiesInStep(), which passes null for the
// joint side. Without a project the answer is false, which holds the save back.
bool CProjectDetails::pointFilesInStep()
{
    // The project goes down with every point file's working copy.
    return m_project && PointFileLedger::inStep(m_project->robotPointFiles(), m_project->jointPointFiles(),
                                                projectSaveKey());
}

// Lists the robot point files in project order and then the main joint point file. Only that one
// joint file is looked at. A collection that is missing adds nothing.
QStringList CProjectDetails::unsavedPointFiles()
{
    QStringList out;
    if (!m_project)
        return out;
    if (IRobotPointFiles *robot = m_project->robotPointFiles())
        for (const std::string &name : m_project->robotPointFileNames())
            if (robot->isFileModified(name))
                out << ControllerText::fromController(name);
    if (IJointPointFiles *joint = m_project->jointPointFiles())
        if (joint->isFileModified(joint->mainFileName()))
            out << ControllerText::fromController(joint->mainFileName());
    return out;
}

// Builds up to three lines: the notice, the unsaved files on one line, and the closing text. With
// A.pts and B.pts unsaved the second line is "A.pts、B.pts". With nothing unsaved and no closing
// text the result is empty.
QString CProjectDetails::saveQuestionDetail(const QString &closing)
{
    QStringList lines;
    const QStringList unsaved = unsavedPointFiles();
    if (!unsaved.isEmpty())
        lines << ProjectPage::tr("以下点位文件有未保存的修改，保存工程将一并下发到控制器：")
              << unsaved.join(QStringLiteral("、"));
    if (!closing.isEmpty())
        lines << closing;
    return lines.join(QLatin1Char('\n'));
}

// Compiles the project in the library; false stands for a missing project as well as for a failed
// compile.
bool CProjectDetails::parseLocalProject()
{
    if (!m_project)
        return false;
    IProject *project = m_project;
    return runAndWait([project] { return project->compileProject() == 0; }, "");
}

// Writes the configuration first and triggers the controller's parse after that, so a failed write
// ends the work before any parse is asked for.
bool CProjectDetails::saveProjectConfig()
{
    if (!m_project)
        return false;
    if (!isConnected()) {
        popErrorMessage(projectSaveKey(), 5, "{}", (ProjectPage::tr("保存失败：") + ProjectPage::tr("未连接控制器")).toStdString());
        return false;
    }
    if (!m_parseService) {
        popErrorMessage(projectSaveKey(), 5, ProjectPage::tr("触发控制器译码失败"));
        return false;
    }
    IProject *project = m_project;
    // Taken before the task starts and captured by value, so the messages inside the task use the
    // same key throughout.
    const MessageKey said = projectSaveKey();
    const bool ok = runAndWait([project, said] {
        IParseService *parse = business<IParseService>(g_pContext->GetController(), Service_Parse);
        if (!parse)
            return false;
        // The if statement keeps r in scope for the message, which gives the reason for exactly
        // this code.
        if (const int r = project->writeProjectConfig(0, 1); r != 0) {
            popErrorMessage(said, 5, "{}", (ProjectPage::tr("保存失败：") + FileImport::reason(r)).toStdString());
            return false;
        }
        const std::string folder = ProjectHelper::ControllerActiveProjectFolder(project->activeProjectName());
        ParseRequest request;
        // Clears the whole request, so the bytes not set below go out as 0.
        std::memset(&request, 0, sizeof request);
        request.bytes[0] = 1;
        request.bytes[15] = 2;
        if (parse->triggerProjectParse(folder, &request) != 0) {
            popErrorMessage(said, 5, ProjectPage::tr("触发控制器译码失败"));
            return false;
        }
        return true;
    }, ProjectPage::tr("正在保存工程配置").toStdString());
    // Runs after success and failure alike, because the result is held in ok and returned
    // afterwards.
    showWaitingMessage("");
    return ok;
}

void CProjectDetails::showSaveSucceedTip()
{
    popSuccessMessage(5, ProjectPage::tr("保存成功"));
}

// Falls back to the name as given when there is no collection to ask.
QString CProjectDetails::getNameWithoutExtension(QString name)
{
    if (!hasCollections())
        return name;
    return ControllerText::fromController(m_project->programFiles()->nameWithoutExtension(name.toStdString()));
}

// Gives the rows of the selected category, so setCurSubIndex() must have been called for the page
// that asks. File categories give plain names and tasks give one list per row.
QVariantList CProjectDetails::readContent()
{
    if (!m_project)
        return {};
    QVariantList out;
    switch (m_curSubIndex) {
    case Programs:
        for (const QString &n : toList(m_project->programFileNames()))
            out << n;
        break;
    case RobotPoints: {
        const QStringList files = toList(m_project->robotPointFileNames());
        // P.pts goes first when the project has it, and the loop below then leaves it out so that
        // it is not listed twice. A.pts, P.pts, B.pts becomes P.pts, A.pts, B.pts.
        if (files.contains(QStringLiteral("P.pts")))
            out << QStringLiteral("P.pts");
        for (const QString &f : files)
            if (f != QLatin1String("P.pts"))
                out << f;
        break;
    }
    case JointPoints:
        for (const QString &n : toList(m_project->jointPointFileNames()))
            out << n;
        break;
    case Labels:
        for (const QString &n : toList(m_project->labelListNames()))
            out << n;
        break;
    case Warnings:
        for (const QString &n : toList(m_project->warningListNames()))
            out << n;
        break;
    case Tasks:
        // The explicit QVariant keeps the four values together as one row. Streaming the bare list
        // would append its elements one by one and lose the row borders.
        for (const TaskConfig &t : m_project->taskConfigs())
            out << QVariant(QVariantList{t.id, t.type, ControllerText::fromController(t.programFileName), t.flag});
        break;
    default:
        break;
    }
    return out;
}

// The existing program names are passed along with the base name, so the collection can choose a
// default against them.
QString CProjectDetails::getDefaultName(QString baseName)
{
    if (!hasCollections())
        return {};
    return ControllerText::fromController(m_project->programFiles()->defaultFileName(m_project->programFileNames(), baseName.toStdString()));
}

QString CProjectDetails::getDefaultRPFileName(QString baseName)
{
    if (!m_project || !m_project->robotPointFiles())
        return {};
    return ControllerText::fromController(
        m_project->robotPointFiles()->defaultFileName(m_project->robotPointFileNames(), baseName.toStdString()));
}

// Takes the name without its extension and adds the project's own before comparing, so a name that
// already has it is not found. The match is exact, and -1 means no such program.
int CProjectDetails::programIndex(QString name)
{
    if (!m_project)
        return -1;
    const std::string wanted = name.toStdString() + m_project->programFileExtension();
    const std::vector<std::string> names = m_project->programFileNames();
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == wanted)
            return int(i);
    return -1;
}

// Looks an index up in the same list that programIndex() searches, but the name returned includes
// the extension. An index is good only until the list changes; one out of range gives an empty
// text.
QString CProjectDetails::programName(int index)
{
    if (!m_project)
        return {};
    const std::vector<std::string> names = m_project->programFileNames();
    return index >= 0 && index < int(names.size()) ? ControllerText::fromController(names[std::size_t(index)]) : QString();
}

QString CProjectDetails::findRPFile(int index)
{
    if (!m_project)
        return {};
    const std::vector<std::string> names = m_project->robotPointFileNames();
    return index >= 0 && index < int(names.size()) ? ControllerText::fromController(names[std::size_t(index)]) : QString();
}

// Without a project or collection the result is a message text, not a file name, so an empty test
// does not detect that case.
QString CProjectDetails::robotPointFileName()
{
    if (!m_project || !m_project->robotPointFiles())
        return ProjectPage::tr("工程对象为空");
    return ControllerText::fromController(m_project->robotPointFiles()->mainFileName());
}

QString CProjectDetails::jointPointFileName()
{
    if (!m_project || !m_project->jointPointFiles())
        return ProjectPage::tr("工程对象为空");
    return ControllerText::fromController(m_project->jointPointFiles()->mainFileName());
}

bool CProjectDetails::isProgramExisted(QString name)
{
    return m_project && m_project->hasProgram(name.toStdString());
}

// An empty result means the name may be used; otherwise it is the reason to show. The collection's
// own rules come first, then the search for a conflict within the project.
QString CProjectDetails::nameCheck(int category, const QString &name)
{
    if (!hasCollections())
        return ProjectPage::tr("工程对象为空");
    std::string error;
    // The two branches have different pointer types, so both are cast to the common base. Every
    // category other than Programs is checked by the robot point rules.
    IFileCollection *files = category == Programs ? static_cast<IFileCollection *>(m_project->programFiles())
                                                  : static_cast<IFileCollection *>(m_project->robotPointFiles());
    // A refusal without a text still needs a non-empty answer, or the caller would take the name
    // as valid.
    if (!files || !files->checkFileName(error, name.toStdString()))
        return error.empty() ? ProjectPage::tr("名称不合法") : ControllerText::fromController(error);
    // The string is used again for the conflict search, so text from the first check must not
    // remain in it.
    error.clear();
    if (!m_project->findNameConflict(error, name.toStdString()))
        return {};
    return ControllerText::fromController(error);
}

QString CProjectDetails::isProgramNameValid(QString name) { return nameCheck(Programs, name); }

bool CProjectDetails::isRPFileExisted(QString name)
{
    return m_project && m_project->hasRobotPointFile(name.toStdString());
}

QString CProjectDetails::isRPFileNameValid(QString name) { return nameCheck(RobotPoints, name); }

void CProjectDetails::openRPosView(QString name) { emit sigOpenRPosView(QVariant(name)); }
void CProjectDetails::openJPosView(QString name) { emit sigOpenJPosView(QVariant(name)); }
// Replaces the whole list. isOpenedRPosView() and getRPosViewNumber() answer from it, so they are
// only as current as the last call here.
void CProjectDetails::setRPosViewList(QVariantList views) { m_rposViews = views; }
bool CProjectDetails::isOpenedRPosView(QString name) { return m_rposViews.contains(QVariant(name)); }
int CProjectDetails::getRPosViewNumber() { return m_rposViews.size(); }

// Other categories pass without a look at the ledger. m_project is used untested, so
// hasCollections() has to come first, as it does in each caller's condition.
bool CProjectDetails::pointCopiesInStep(int category)
{
    // A change of robot point files downloads every robot point file's copy.
    return category != RobotPoints
           || PointFileLedger::inStep(m_project->robotPointFiles(), nullptr, fileChangeKey(category));
}

// One key serves new, paste, rename and delete of a category, so a success in any of them
// withdraws the message of an earlier one. Categories other than Programs share the robot point
// key.
MessageKey CProjectDetails::fileChangeKey(int category) const
{
    return OperationKeys::fileChange(m_project ? m_project->activeProjectName() : std::string(),
                                     category == Programs ? "programs" : "robot points");
}

// A change that went through ends the line of one held back before.
bool CProjectDetails::changeDone(int category, int result)
{
    // A failure leaves earlier messages standing; the code itself is reduced to false for the
    // page.
    if (result == 0)
        withdrawMessages(fileChangeKey(category));
    return result == 0;
}

// Common end of a file change: record it in the project, write the configuration, download the
// category. Each step needs the one before, so the first code other than 0 ends the chain and is
// returned. It is called from inside the runAndWait() tasks, after the library's file has been
// changed.
int CProjectDetails::afterChange(int category, const std::function<int()> &record)
{
    if (const int r = record(); r != 0)
        return r;
    if (const int r = m_project->writeProjectConfig(0, 0); r != 0)
        return r;
    return m_project->downloadCategory(category == Programs ? Download_Programs : Download_RobotPoints, 1);
}

// Creates a program or robot point file of the given name. Categories without an own branch return
// kUnhandledCategory, which changeDone() turns into false.
bool CProjectDetails::doNew(QString name)
{
    if (!hasCollections() || !pointCopiesInStep(m_curSubIndex))
        return false;
    // The category is copied once, so the task, the key and the download all refer to the same one
    // even if the selected page changes.
    const int category = m_curSubIndex;
    const std::string n = name.toStdString();
    IProject *project = m_project;
    int &type = m_newProgramType;
    return changeDone(category, runAndWait([this, project, category, n, &type] {
        if (category == Programs) {
            // The limit is tested before the file is created, so a full project is left without a
            // stray file.
            if (project->cannotAddProgram())
                return -1;
            if (const int r = project->programFiles()->newFile(n, type); r != 0)
                return r;
            return afterChange(Programs, [&] { return project->noteProgramAdded(n); });
        }
        if (category == RobotPoints) {
            if (project->cannotAddPointFile())
                return -1;
            if (const int r = project->robotPointFiles()->newFile(n); r != 0)
                return r;
            return afterChange(RobotPoints, [&] { return project->notePointFileAdded(n); });
        }
        return kUnhandledCategory;
    }));
}

void CProjectDetails::setNewProgramType(int type) { m_newProgramType = type; }

// Only marks the file as copied in its collection; nothing is recorded or downloaded until
// doPaste(). Each category has its own collection, so a copied program cannot be pasted as a point
// file.
bool CProjectDetails::doCopy(QString name)
{
    if (!hasCollections())
        return false;
    IFileCollection *files = fileCollection(m_project, m_curSubIndex);
    return files && files->copyFile(name.toStdString()) == 0;
}

QString CProjectDetails::getCopiedName()
{
    if (!hasCollections())
        return {};
    IFileCollection *files = fileCollection(m_project, m_curSubIndex);
    return files ? ControllerText::fromController(files->copiedFileName()) : QString();
}

// Pastes the file that doCopy() marked in the same category, under the new name.
bool CProjectDetails::doPaste(QString name)
{
    if (!hasCollections() || !pointCopiesInStep(m_curSubIndex))
        return false;
    const int category = m_curSubIndex;
    const std::string n = name.toStdString();
    IProject *project = m_project;
    return changeDone(category, runAndWait([this, project, category, n] {
        IFileCollection *files = fileCollection(project, category);
        if (!files)
            return kUnhandledCategory;
        const bool programs = category == Programs;
        // A paste adds a file, so it is held to the same limit as doNew().
        if (programs ? project->cannotAddProgram() : project->cannotAddPointFile())
            return -1;
        // The source is whatever the collection now reports as copied, not a name kept by this
        // class.
        if (const int r = files->pasteFile(files->copiedFileName(), n); r != 0)
            return r;
        return afterChange(category, [&] {
            // Recorded under the new name; the copied file's own entry stays untouched.
            return programs ? project->noteProgramAdded(n) : project->notePointFileAdded(n);
        });
    }));
}

// Renames the file in the library first and then brings the project's records in line with it.
bool CProjectDetails::doRename(QString oldName, QString newName)
{
    if (!hasCollections() || !pointCopiesInStep(m_curSubIndex))
        return false;
    const int category = m_curSubIndex;
    const std::string o = oldName.toStdString(), n = newName.toStdString();
    IProject *project = m_project;
    return changeDone(category, runAndWait([this, project, category, o, n] {
        IFileCollection *files = fileCollection(project, category);
        if (!files)
            return kUnhandledCategory;
        if (const int r = files->renameFile(o, n); r != 0)
            return r;
        return afterChange(category, [&] {
            if (category == Programs)
                return project->noteProgramRenamed(o, n);
            // Point files have no rename record here, so a rename is noted as a removal followed
            // by an addition. If the removal fails, the addition is not tried and its code is
            // returned.
            const int r = project->notePointFileRemoved(o);
            return r != 0 ? r : project->notePointFileAdded(n);
        });
    }));
}

// The file goes before its entry in the project: when the delete is refused, the project still
// lists the file that is still there.
bool CProjectDetails::doDel(QString name)
{
    if (!hasCollections() || !pointCopiesInStep(m_curSubIndex))
        return false;
    const int category = m_curSubIndex;
    const std::string n = name.toStdString();
    IProject *project = m_project;
    return changeDone(category, runAndWait([this, project, category, n] {
        IFileCollection *files = fileCollection(project, category);
        if (!files)
            return kUnhandledCategory;
        if (const int r = files->deleteFile(n); r != 0)
            return r;
        return afterChange(category, [&] {
            return category == Programs ? project->noteProgramRemoved(n) : project->notePointFileRemoved(n);
        });
    }));
}

namespace {
// What an import left behind.
struct Imported {
    int result = 0;
    // Says what remains in the project after a failed import. It starts as nothing, and the
    // take-back functions raise it when something could not be undone.
    FileImport::Left left = FileImport::NotInProject;
    PointFileSync::Names robotBehind;   // the ledger's robot point files after the import
};

// An exact comparison, extension and case included.
bool listed(const std::vector<std::string> &names, const std::string &name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// A program import that did not reach the controller leaves the project as it was: a new
// program goes out again.  One that replaced a program of its name cannot give the old text
// back: it stays in the project, and the operator is told so.
FileImport::Left takeBackPrograms(IProject *project, const std::vector<std::string> &before,
                                  const std::vector<std::string> &imported, bool configWritten)
{
    // Starts as fully undone and can only move to InProjectOnly. With A in the project before and
    // A and B imported, B is deleted, A stays, and the result is InProjectOnly.
    FileImport::Left left = FileImport::NotInProject;
    for (const std::string &name : imported) {
        if (listed(before, name)) {
            left = FileImport::InProjectOnly;
            continue;
        }
        // The || stops at the first failure, so the project's entry is not removed when the file
        // could not be deleted.
        if (project->programFiles()->deleteFile(name) != 0 || project->noteProgramRemoved(name) != 0)
            left = FileImport::InProjectOnly;
    }
    // The configuration written before the refusal named the programs: it is written again.
    if (configWritten && project->writeProjectConfig(0, 0) != 0)
        left = FileImport::InProjectOnly;
    return left;
}

// The same for robot point files: a new file goes out again, a replaced one is read back from
// the controller (or, when it cannot be, stays remembered as not the controller's).
FileImport::Left takeBackPointFiles(IProject *project, const std::vector<std::string> &before,
                                    const std::vector<std::string> &imported, bool configWritten,
                                    PointFileSync::Names &behind)
{
    IRobotPointFiles *files = project->robotPointFiles();
    FileImport::Left left = FileImport::NotInProject;
    for (const std::string &name : imported) {
        if (listed(before, name)) {
            // A file read back successfully needs no entry, and either outcome leaves left
            // unchanged: the doubt about a replaced file is carried by behind, not by left.
            if (!PointFileSync::fromController(files, name, false))
                behind[PointFileSync::fileKey(name)] = PointFileSync::Copy::Dropped;
            continue;
        }
        if (files->deleteFile(name) != 0 || project->notePointFileRemoved(name) != 0)
            left = FileImport::InProjectOnly;
    }
    if (configWritten && project->writeProjectConfig(0, 0) != 0)
        left = FileImport::InProjectOnly;
    // Done after the deletions and read-backs, so that the file lists are read from the final
    // state.
    project->refreshProjectFiles();
    return left;
}
} // namespace

// Imports one file into the selected category. Checks that need no library change come first; the
// task then imports, records and downloads, and undoes what it can on failure. The ledger is
// updated after the task has ended, and the outcome is reported under one key per project and file
// name.
bool CProjectDetails::doImport(QString path)
{
    const QString fileName = ProjectNames::fileNameOf(path);
    const MessageKey said = OperationKeys::fileImport(m_project ? m_project->activeProjectName() : std::string(),
                                                      fileName.toStdString());
    if (!hasCollections())
        return FileImport::report(-1, QString(), FileImport::NotInProject, said);
    // The file's name becomes a name in the project: one that cannot be a file name stops here.
    if (ProjectNames::safeBaseName(path, ProjectNames::kFileNameLimit).isEmpty())
        return FileImport::report(FileImport::BadName, fileName, FileImport::NotInProject, said);
    const int category = m_curSubIndex;
    // A robot point import downloads every robot point file's copy.
    if (category == RobotPoints && !PointFileLedger::inStep(m_project->robotPointFiles(), nullptr, said))
        return false;
    const std::string p = path.toStdString();
    IProject *project = m_project;
    // The task works on a copy of the ledger's robot files. Its version comes back in the result
    // and replaces the ledger's below.
    const PointFileSync::Names behind = PointFileLedger::robotFiles();
    const Imported out = runAndWait([project, category, p, behind] {
        Imported out;
        // Set before any return, so a path that leaves the robot files alone hands the ledger back
        // unchanged.
        out.robotBehind = behind;
        std::vector<std::string> imported;
        if (category == Programs) {
            if (project->cannotAddProgram()) {
                out.result = FileImport::ProjectFull;
                return out;
            }
            // Must be read before the import. Afterwards the new names would be in the list as
            // well, and takeBackPrograms() would treat each of them as a replaced program and keep
            // it.
            const std::vector<std::string> before = project->programFileNames();
            // The assignment inside the condition stores the code for the report and tests it at
            // once; the same form is used through the rest of the task.
            if ((out.result = project->programFiles()->importFile({p}, imported)) != 0)
                return out;
            // A name that cannot be recorded ends the loop with its code in out.result, which
            // skips configuration and download and leads to the take-back. That one covers the
            // whole imported list, including names not reached here.
            for (const std::string &name : imported) {
                if ((out.result = project->noteProgramAdded(name)) != 0)
                    break;
                writeLog<spdlog::level::debug>("{}{}", ProjectPage::tr("添加了").toStdString(), name);
            }
            // Becomes true once the configuration is written. The take-back needs it to decide
            // whether the configuration has to be written again without the new names.
            bool configWritten = false;
            if (out.result == 0 && (out.result = project->writeProjectConfig(0, 0)) == 0) {
                configWritten = true;
                out.result = project->downloadCategory(Download_Programs, 1);
            }
            if (out.result != 0)
                out.left = takeBackPrograms(project, before, imported, configWritten);
            return out;
        }
        if (category == RobotPoints) {
            if (project->cannotAddPointFile()) {
                out.result = FileImport::ProjectFull;
                return out;
            }
            // Read before the import for the same reason as with programs: it separates new files
            // from replaced ones.
            const std::vector<std::string> before = project->robotPointFileNames();
            if ((out.result = project->robotPointFiles()->importFile({p}, imported)) != 0) {
                project->refreshProjectFiles();
                return out;
            }
            for (const std::string &name : imported) {
                if ((out.result = project->notePointFileAdded(name)) != 0)
                    break;
                writeLog<spdlog::level::debug>("{}{}", ProjectPage::tr("添加了").toStdString(), name);
            }
            bool configWritten = false;
            if (out.result == 0 && (out.result = project->writeProjectConfig(0, 0)) == 0) {
                configWritten = true;
                out.result = project->downloadCategory(Download_RobotPoints, 1);
                // Refreshes whether or not the download worked; a failed one is refreshed again at
                // the end of the take-back.
                project->refreshProjectFiles();
            }
            if (out.result != 0) {
                out.left = takeBackPointFiles(project, before, imported, configWritten, out.robotBehind);
                return out;
            }
            // Reached only after a successful download. Dropping the entries earlier would lose
            // the note that a copy differs while the controller still holds the old file.
            for (const std::string &name : imported)   // the controller holds what was imported
                out.robotBehind.erase(PointFileSync::fileKey(name));
            return out;
        }
        if (category == JointPoints) {
            // doImport() tests only hasCollections() beforehand, which says nothing about the
            // joint point files, hence the null test.
            IJointPointFiles *joints = project->jointPointFiles();
            if (!joints) {
                out.result = -1;
                return out;
            }
            // A file that did not import is not committed as if it had.
            if ((out.result = joints->importFile({p}, imported)) != 0) {
                project->refreshProjectFiles();
                return out;
            }
            // The commit puts the imported file in force on the controller; one that did not
            // leaves the library's copy as it was.
            if ((out.result = joints->commitFile(joints->mainFileName(), 1)) != 0)
                joints->dropFileCache(joints->mainFileName());
            project->refreshProjectFiles();
            return out;
        }
        out.result = kUnhandledCategory;
        return out;
    });
    // Written back on success and failure alike, since a failed take-back may have added entries
    // that later saves must see.
    PointFileLedger::robotFiles() = out.robotBehind;
    if (category == JointPoints && out.result == 0)
        PointFileLedger::jointFiles().clear();   // the controller's JP.pts is the imported one
    return FileImport::report(out.result, fileName, out.left, said);
}

// Writes one file of the selected category to a folder. The -1 report covers a missing project, an
// empty name and an empty folder.
bool CProjectDetails::doExport(QString name, QString folder)
{
    const MessageKey said = OperationKeys::fileExport(m_project ? m_project->activeProjectName() : std::string(),
                                                      name.toStdString());
    if (!hasCollections() || name.isEmpty() || folder.isEmpty())
        return FileExport::report(-1, folder, QString(), said);
    const std::vector<std::string> names{name.toStdString()};
    const std::string f = folder.toStdString();
    // Stays null for labels, warnings and tasks, which are then reported as kUnhandledCategory.
    IFileCollection *files = nullptr;
    // A point file exports the library's saved copy: one that may not be the controller's is
    // read back first, or nothing is written to the stick.
    bool inStep = true;
    switch (m_curSubIndex) {
    case Programs:
        files = m_project->programFiles();
        break;
    case RobotPoints:
        files = m_project->robotPointFiles();
        // Asks about this one file rather than all robot point files, so another file that is out
        // of step does not hold the export back.
        inStep = PointFileLedger::fileInStep(m_project->robotPointFiles(), names.front());
        break;
    case JointPoints:
        files = m_project->jointPointFiles();
        inStep = PointFileLedger::fileInStep(m_project->jointPointFiles(), names.front());
        break;
    default:
        break;
    }
    // Reported with the point file's name, and before exportFiles() is called.
    if (!inStep)
        return FileExport::report(FileExport::CopyBehind, folder, name, said);
    return FileExport::report(files ? files->exportFiles(names, f) : kUnhandledCategory, folder, QString(), said);
}

// Lets the page ask before overwriting. The path is built from the file name part alone, and a
// folder of that name also counts as existing. An empty name or folder gives false.
bool CProjectDetails::exportWouldReplace(QString name, QString folder)
{
    if (name.isEmpty() || folder.isEmpty())
        return false;
    return QFileInfo::exists(QDir(folder).filePath(ProjectNames::fileNameOf(name)));
}

// A task the library refuses stops the page's save: said as the save's failure.
bool CProjectDetails::taskWritten(int result)
{
    // Uses the save's key, so the next successful saveProject() withdraws this message. Success
    // here withdraws nothing.
    if (result != 0)
        popErrorMessage(projectSaveKey(), 5, "{}", (ProjectPage::tr("保存失败：") + FileImport::reason(result)).toStdString());
    return result == 0;
}

// Changes the task when the id exists and adds it otherwise, so the page needs no separate call
// for new rows.
bool CProjectDetails::modifyTask(int id, int type, QString programFileName)
{
    if (!m_project)
        return false;
    if (m_project->hasTask(id))
        return taskWritten(m_project->changeTask(id, type, programFileName.toStdString()));
    TaskConfig task;
    task.id = id;
    task.type = type;
    task.programFileName = programFileName.toStdString();
    // Set for new tasks only; changeTask() is not given a flag.
    task.flag = true;
    return taskWritten(m_project->addTask(task));
}

// Without a project the answer is false and no message appears, as taskWritten() is not reached.
bool CProjectDetails::delTask(int id)
{
    return m_project && taskWritten(m_project->removeTask(id));
}

void CProjectDetails::showNeedSelectRow()
{
    popWarningMessage(4, ProjectPage::tr("请选中列表中任意一项后，再执行操作"));
}

bool CProjectDetails::checkStatus()
{
    return m_project && m_project->checkEditAuthority();
}

// The length of the result tells the outcome: one empty text when valid, the error text and a
// character count when not.
QVariantList CProjectDetails::isPointDescriptionValid(QString description)
{
    // With a limit of 100 and three bytes a character, a remark of 40 Chinese characters takes 120
    // bytes and is too long; 33 of them fit, at 99 bytes.
    int limit = 100;
    std::string error;
    // Converted before the check, because the validator has to see the bytes that the controller
    // would get.
    const std::string bytes = ControllerText::toController(description);
    if (ProjectHelper::isPointDescriptionValid(error, bytes, limit))
        return {QString()};
    // The controller's limit counts bytes; the field cuts characters.  Hand back how many
    // whole characters fit, so that a Chinese remark (three bytes a character) is cut to
    // what the controller keeps rather than left too long and refused on 确定.
    return {ControllerText::fromController(error), ControllerText::charactersWithin(description, limit)};
}

// Takes the name from the project record, whereas getProjectName() asks for the active project's
// name. The record is filled through the reference, so it has to be a local object here.
QString CProjectDetails::loadedProjectName()
{
    if (!m_project)
        return {};
    ProjectRecord record;
    m_project->projectRecord(record);
    return ControllerText::fromController(record.name);
}
