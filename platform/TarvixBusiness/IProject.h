#pragma once

#include <TarvixBusiness/IProjectCollections.h>
#include <TarvixBusiness/ProjectRecords.h>
#include <TarvixBusiness/Types.h>

#include <QObject>

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace TarvixBusiness {

// The project side of the controller (also service 31): the controller's project list, and
// the one open project that the library keeps as a working copy until its categories are
// downloaded to the controller.  Texts are 8-bit; int results are 0 on success.
class IProject : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~IProject() override = default;

    // Starts the project side after the boot connection.
    virtual int startProject(int value) = 0;
    virtual int parseReadiness() = 0;              // 0 = the parse may go on
    virtual std::string activeProjectName() = 0;   // "" when none
    // The global robot-point file the controller has loaded; "" when none.  Its changes
    // come as loadRPFileNameChanged.
    virtual std::string loadedRPFileName() = 0;

    // --- the project list -------------------------------------------------------------
    virtual int countProjects(std::string address) = 0;                 // negative on failure
    virtual int loadProjectFolders(std::vector<_ProjectFolderInfo>& infos, std::string address) = 0;
    virtual void sortProjectsByTime(std::vector<_ProjectFolderInfo>& infos) = 0;   // newest first
    virtual void sortProjectsByName(std::vector<_ProjectFolderInfo>& infos) = 0;
    virtual void finishProjectList(std::vector<_ProjectFolderInfo>& infos) = 0;
    virtual std::string makeDefaultProjectName(const std::vector<_ProjectFolderInfo>& infos,
                                               std::string baseName) = 0;
    virtual bool hasProject(std::string name, const std::vector<_ProjectFolderInfo>& infos) = 0;
    virtual bool checkProjectName(std::string& error, std::string name) = 0;   // true = acceptable
    virtual int newProject(std::string name, int flag) = 0;
    virtual int removeProject(std::string name, int flag) = 0;
    virtual int renameProjectFolder(std::string oldName, std::string newName) = 0;
    virtual void markProjectCopied(std::string name) = 0;
    virtual std::string copiedProjectName() = 0;
    virtual int pasteCopiedProject(std::string newName) = 0;
    // A project file (".prj", named like the project) from a local path; replaces a
    // project of the same name.
    virtual int importProjectFile(std::string address, std::string path) = 0;
    // Writes "<folder>/<name>.prj".
    virtual int exportProjectFolder(std::string address, std::string name, std::string folder) = 0;
    virtual bool checkEditAuthority() = 0;

    // --- the open project -------------------------------------------------------------
    // Reads a project from the controller into the working copy; `isReadSamePrj` rereads
    // the one already open (dropping unsaved changes).
    virtual int loadProject(std::string address, std::string name, bool isReadSamePrj) = 0;
    virtual int switchActiveProject(std::string name) = 0;
    virtual bool isProjectModified() = 0;
    virtual int storeProject() = 0;               // every category to the controller
    virtual void refreshProjectFiles() = 0;       // rereads the file lists
    virtual int compileProject() = 0;             // checks the working copy's programs
    virtual int writeProjectConfig(int a, int b) = 0;
    virtual std::string programFileExtension() = 0;
    virtual std::vector<std::string> programFileNames() = 0;
    virtual std::vector<std::string> robotPointFileNames() = 0;
    virtual std::vector<std::string> jointPointFileNames() = 0;
    virtual std::vector<std::string> labelListNames() = 0;
    virtual std::vector<std::string> warningListNames() = 0;
    virtual std::vector<TaskConfig> taskConfigs() = 0;
    virtual bool hasTask(int id) = 0;
    virtual int addTask(TaskConfig task) = 0;
    virtual int changeTask(int id, int type, std::string programFileName) = 0;
    virtual int removeTask(int id) = 0;
    virtual bool hasProgram(std::string name) = 0;
    virtual bool hasRobotPointFile(std::string name) = 0;
    virtual bool cannotAddProgram() = 0;
    virtual bool cannotAddPointFile() = 0;
    // True when `name` collides with a name the project already uses; `error` tells how.
    virtual bool findNameConflict(std::string& error, std::string name) = 0;
    virtual bool staticTaskModified() = 0;
    virtual bool staticProgramModified(int taskId) = 0;
    virtual void markStaticTasksSaved(bool saved) = 0;
    virtual void markStaticTasksParsed(bool parsed) = 0;
    virtual int noteProgramAdded(std::string name) = 0;
    virtual int noteProgramRenamed(std::string oldName, std::string newName) = 0;
    virtual int noteProgramRemoved(std::string name) = 0;
    virtual int notePointFileAdded(std::string name) = 0;
    virtual int notePointFileRemoved(std::string name) = 0;
    // Sends one category (DownloadCategory) of the working copy to the controller.
    virtual int downloadCategory(int category, int flag) = 0;

    virtual IProgramFiles* programFiles() = 0;
    virtual IRobotPointFiles* robotPointFiles() = 0;
    virtual IJointPointFiles* jointPointFiles() = 0;
    virtual ILabelCollection* labelCollection() = 0;
    virtual IWarningCollection* warningCollection() = 0;

    // --- points and labels across the project --------------------------------------------
    virtual bool labelExists(std::string label) = 0;
    virtual bool checkPointLabel(std::string& error, std::string label) = 0;   // true refuses
    virtual void projectRecord(ProjectRecord& record) = 0;
    // Point number -> (tool, work object) as the program uses them; -1 for none.
    virtual int programPointTools(std::unordered_map<int, std::pair<int, int>>& tools,
                                  std::string program, int flag) = 0;

signals:
    void loadRPFileNameChanged(std::string name);
    void sigProjectSwitched(std::string name);
};

} // namespace TarvixBusiness
