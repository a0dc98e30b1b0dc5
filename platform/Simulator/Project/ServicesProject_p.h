/*
 * Holds one open project in memory and offers it through the TarvixBusiness interfaces. Project
 * owns the single OpenProject, the mutex over it and five collection objects, and each collection
 * keeps a pointer back to its Project to reach that shared state. Data enters from the store
 * through openFromStore and rereadPart, edits change the working copy and its modified marks, and
 * writeSaved carries the saved point copies back to the store. The two point collections share a
 * template that reaches their differently stored data through virtual hooks. The free functions in
 * parse cover the controller's parse, which callers start and then wait for.
 */
#pragma once

// The simulated controller's project side: the project list in the store, and the open
// project's working copy with its five collections.  Private to PendaraSim.

#include "ProjectStore_p.h"

#include <TarvixBusiness/IProject.h>

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace sim {

// Declared ahead because of a cycle: the collections store a Project pointer, while Project holds
// the collections by value and so needs their full definitions first.
class Project;

// The working copy, guarded by the project's mutex.
struct OpenProject {
    // Starts false, so a default-constructed slot counts as closed although `data` already exists
    // as an object.
    bool open = false;
    store::ProjectData data;
    // Kept apart from `data` so that edits to the working points leave the last saved ones intact.
    // Robot points are spread over several named files, hence a map with one vector for each name.
    std::map<std::string, std::vector<TarvixBusiness::RobotPointRecord>> savedRobot;
    // One vector and no map: the project has a single joint point list. For the same reason
    // jointModified is one bool where the robot side needs a set of names.
    std::vector<TarvixBusiness::JointPointRecord> savedJoint;
    // Holds the names of modified files, so marking a file twice leaves one entry and an empty set
    // means that no robot file is modified.
    std::set<std::string> robotModified;
    bool jointModified = false;
    // A mask, so several parts can be pending together. Setting a bit again changes nothing, and
    // zero means nothing is left to download.
    unsigned dirty = 0;                     // store::Part bits not yet downloaded
    bool tasksModified = false;
    std::set<std::string> programsTouched;  // since the static tasks were last parsed
};

class ProgramFiles final : public TarvixBusiness::IProgramFiles
{
public:
    // Runs while the owning Project is itself still being constructed, so it may store the pointer
    // but must not call through it.
    explicit ProgramFiles(Project* p) : m_p(p) {}
    std::string defaultFileName(std::vector<std::string> existing, std::string baseName) override;
    std::string nameWithoutExtension(std::string name) override;
    bool checkFileName(std::string& error, std::string name) override;
    int newFile(std::string name, int& type) override;
    int copyFile(std::string name) override;
    std::string copiedFileName() override;
    int pasteFile(std::string source, std::string name) override;
    int renameFile(std::string oldName, std::string newName) override;
    int deleteFile(std::string name) override;
    int importFile(std::vector<std::string> paths, std::vector<std::string>& importedNames) override;
    int exportFiles(std::vector<std::string> names, std::string folder) override;
    std::string mainFileName() override;

private:
    Project* m_p;
    // Room for one name, so a second copy replaces the first. It sits outside OpenProject, so
    // putting another project into the open slot does not by itself clear it.
    std::string m_copied;
};

// The operations both point collections share, over the collection's interface.
template<class Interface, class Record>
class PointFilesBase : public Interface
{
public:
    // Stores the `kind` pointer without copying the text, so the characters must outlive the
    // object. Both derived classes pass string literals, which last for the whole run.
    explicit PointFilesBase(Project* p, const char* kind) : m_p(p), m_kind(kind) {}
    // These template members are declared without bodies, so every Interface and Record pair in
    // use must be instantiated where the bodies are visible, or linking fails.
    std::string defaultFileName(std::vector<std::string> existing, std::string baseName) override;
    std::string nameWithoutExtension(std::string name) override;
    bool checkFileName(std::string& error, std::string name) override;
    int copyFile(std::string name) override;
    std::string copiedFileName() override;
    int exportFiles(std::vector<std::string> names, std::string folder) override;
    int loadPointFile(std::vector<Record>& points, std::string file, bool alwaysFromFile) override;
    // This and listFilePoints give the caller its own vector of records. Changing that vector does
    // not change the project; edits have to go through insertPoint, writePoint and the other
    // editing calls.
    void getFilePoints(std::string file, std::vector<Record>& points) override;
    std::vector<Record> listFilePoints(std::string file) override;
    Record getFilePoint(std::string file, int number) override;
    int nextFreePointNo(std::string file, int from) override;
    // A point's number is not its position. With points 1, 2 and 5 stored in that order, number 5
    // is the third record.
    int rowOfPoint(std::string file, int number) override;
    int insertPoint(std::string file, const Record& point) override;
    int writePoint(std::string file, const Record& point, int flag) override;
    void copyPoints(std::string file, std::vector<int> numbers) override;
    int pastePoints(std::vector<int>& numbers, std::string file) override;
    int renumberPoint(std::string file, int oldNumber, int newNumber) override;
    int removePoint(std::string file, int number) override;
    bool isFileModified(std::string file) override;
    bool isAnyFileModified() override;
    void dropFileCache(std::string file) override;
    int saveFile(std::string file, int flag) override;
    int saveAllFiles() override;
    int commitFile(std::string file, int flag) override;

protected:
    // Puts the concrete interface's name in front, so shared code can name the collection it runs
    // for: on the robot side op("copyPoints") gives "IRobotPointFiles::copyPoints".
    std::string op(const char* name) const { return std::string(m_kind) + "::" + name; }
    // The working and saved points of a file; null when the project has no such file.
    virtual std::vector<Record>* working(OpenProject& o, const std::string& file) = 0;
    // The result points into `o` itself, not to a copy. Use it under the project's mutex, and
    // fetch it again after anything that erases the file or replaces the project.
    virtual std::vector<Record>* saved(OpenProject& o, const std::string& file) = 0;
    // Hides how the mark is stored: a set of names for robot files, a single bool for joint
    // points. Shared code should go through this hook and not touch either field directly.
    virtual void setModified(OpenProject& o, const std::string& file, bool on) = 0;
    virtual bool modified(const OpenProject& o, const std::string& file) const = 0;
    virtual std::vector<std::string> files(const OpenProject& o) const = 0;
    virtual int reread(OpenProject& o, const std::string& file) = 0;
    // The collection's own store::Part bit, in the same form that OpenProject::dirty,
    // Project::rereadPart and Project::writeSaved use, so shared code can address the right part
    // without knowing the record type.
    virtual unsigned part() const = 0;

    Project* m_p;
    const char* m_kind;
    std::string m_copiedFile;
    // Full records and not just numbers, so a later edit of the source points does not alter what
    // was copied. Each collection has its own buffer, and the differing Record types keep robot
    // and joint points from mixing.
    std::vector<Record> m_copiedPoints;
};

class RobotPointFiles final
    : public PointFilesBase<TarvixBusiness::IRobotPointFiles, TarvixBusiness::RobotPointRecord>
{
public:
    explicit RobotPointFiles(Project* p) : PointFilesBase(p, "IRobotPointFiles") {}
    int newFile(std::string name) override;
    int pasteFile(std::string source, std::string name) override;
    int renameFile(std::string oldName, std::string newName) override;
    int deleteFile(std::string name) override;
    int importFile(std::vector<std::string> paths, std::vector<std::string>& importedNames) override;
    std::string mainFileName() override;
    std::string labelOfPoint(int number) override;
    void setFileModified(std::string file, bool modified) override;
    // Point numbers are 16 bits wide here but int in the other calls. A larger number wraps when
    // converted, for example 65537 becomes 1, so check the range before filling the vector.
    int applyPointOffsets(int& status, std::vector<uint16_t> numbers,
                          const TarvixBusiness::PointBatchModifyRequest* request) override;
    void clearPointOffsets() override;
    // Returns a copy, so a table the caller already holds does not follow later calls that apply
    // or clear offsets.
    std::vector<TarvixBusiness::PointOffsetRecord> pointOffsetTable() override;


private:
    std::vector<TarvixBusiness::RobotPointRecord>* working(OpenProject& o, const std::string& file) override;
    std::vector<TarvixBusiness::RobotPointRecord>* saved(OpenProject& o, const std::string& file) override;
    void setModified(OpenProject& o, const std::string& file, bool on) override;
    bool modified(const OpenProject& o, const std::string& file) const override;
    std::vector<std::string> files(const OpenProject& o) const override;
    int reread(OpenProject& o, const std::string& file) override;
    unsigned part() const override { return store::Part_RobotPoints; }

    // Lives in the collection and not in OpenProject, so replacing the open project leaves it as
    // it is; clearPointOffsets is the call for emptying it.
    std::vector<TarvixBusiness::PointOffsetRecord> m_offsets;
};

// The hooks still take a file name because the shared template passes one, but behind them stand
// one saved vector and one modified flag, not a lookup table for each file.
class JointPointFiles final
    : public PointFilesBase<TarvixBusiness::IJointPointFiles, TarvixBusiness::JointPointRecord>
{
public:
    explicit JointPointFiles(Project* p) : PointFilesBase(p, "IJointPointFiles") {}
    int newFile(std::string name) override;
    int pasteFile(std::string source, std::string name) override;
    int renameFile(std::string oldName, std::string newName) override;
    int deleteFile(std::string name) override;
    int importFile(std::vector<std::string> paths, std::vector<std::string>& importedNames) override;
    std::string mainFileName() override;
    // Takes no file name, unlike the robot version, since a single flag covers all joint points.
    void setFileModified(bool modified) override;


private:
    std::vector<TarvixBusiness::JointPointRecord>* working(OpenProject& o, const std::string& file) override;
    std::vector<TarvixBusiness::JointPointRecord>* saved(OpenProject& o, const std::string& file) override;
    void setModified(OpenProject& o, const std::string& file, bool on) override;
    bool modified(const OpenProject& o, const std::string& file) const override;
    std::vector<std::string> files(const OpenProject& o) const override;
    int reread(OpenProject& o, const std::string& file) override;
    unsigned part() const override { return store::Part_JointPoints; }
};

// Has no data besides the Project pointer, so there is nothing in here to reset or refresh when
// another project is opened.
class LabelCollection final : public TarvixBusiness::ILabelCollection
{
public:
    explicit LabelCollection(Project* p) : m_p(p) {}
    int loadLabels() override;
    int saveLabels() override;
    std::vector<TarvixBusiness::LabelItem> getIoItemNames(int labelType, int ioType, int dataType) override;
    std::vector<TarvixBusiness::LabelItem> getAdDaItemNames(int labelType, int addaType) override;
    std::vector<TarvixBusiness::LabelItem> getOtherItemNames(int labelType) override;
    // The three calls that fill `items` return an int as well, which leaves room for a result
    // code; the getters above can hand back nothing but the list.
    int getIoLabelItems(int labelType, int ioType, int dataType, std::vector<TarvixBusiness::LabelItem>& items) override;
    int getAdDaLabelItems(int labelType, int addaType, std::vector<TarvixBusiness::LabelItem>& items) override;
    int getOtherLabelItems(int labelType, std::vector<TarvixBusiness::LabelItem>& items) override;
    int ioStartIndex(int ioType, int dataType) override;
    int ioIndexLimit(int ioType, int dataType) override;
    int setItemLabel(int labelType, int index, std::string label) override;
    int setItemDescription(int labelType, int index, std::string description) override;

private:
    Project* m_p;
};

class WarningCollection final : public TarvixBusiness::IWarningCollection
{
public:
    explicit WarningCollection(Project* p) : m_p(p) {}
    int loadWarnings() override;
    int storeWarnings() override;
    void getWarningTexts(std::vector<std::string>& texts) override;
    int setWarningText(int index, std::string text) override;
    bool checkWarningText(std::string& error, std::string text) override;

private:
    Project* m_p;
};

// Must stay at one address for its whole life: the collections hold `this`, and interface pointers
// to them are given out. The mutex member already makes the class impossible to copy or move.
class Project final : public TarvixBusiness::IProject
{
public:
    Project();
    ~Project() override;

    int startProject(int value) override;
    int parseReadiness() override;
    std::string activeProjectName() override;
    std::string loadedRPFileName() override;

    int countProjects(std::string address) override;
    int loadProjectFolders(std::vector<TarvixBusiness::_ProjectFolderInfo>& infos, std::string address) override;
    void sortProjectsByTime(std::vector<TarvixBusiness::_ProjectFolderInfo>& infos) override;
    void sortProjectsByName(std::vector<TarvixBusiness::_ProjectFolderInfo>& infos) override;
    void finishProjectList(std::vector<TarvixBusiness::_ProjectFolderInfo>& infos) override;
    // Works with a list the caller supplies, as hasProject does, so load the project list again
    // after adding, removing or renaming a project before relying on the answer.
    std::string makeDefaultProjectName(const std::vector<TarvixBusiness::_ProjectFolderInfo>& infos,
                                       std::string baseName) override;
    bool hasProject(std::string name, const std::vector<TarvixBusiness::_ProjectFolderInfo>& infos) override;
    bool checkProjectName(std::string& error, std::string name) override;
    int newProject(std::string name, int flag) override;
    int removeProject(std::string name, int flag) override;
    int renameProjectFolder(std::string oldName, std::string newName) override;
    void markProjectCopied(std::string name) override;
    std::string copiedProjectName() override;
    int pasteCopiedProject(std::string newName) override;
    int importProjectFile(std::string address, std::string path) override;
    int exportProjectFolder(std::string address, std::string name, std::string folder) override;
    bool checkEditAuthority() override;

    int loadProject(std::string address, std::string name, bool isReadSamePrj) override;
    int switchActiveProject(std::string name) override;
    bool isProjectModified() override;
    int storeProject() override;
    void refreshProjectFiles() override;
    int compileProject() override;
    int writeProjectConfig(int a, int b) override;
    std::string programFileExtension() override;
    std::vector<std::string> programFileNames() override;
    std::vector<std::string> robotPointFileNames() override;
    std::vector<std::string> jointPointFileNames() override;
    std::vector<std::string> labelListNames() override;
    std::vector<std::string> warningListNames() override;
    std::vector<TarvixBusiness::TaskConfig> taskConfigs() override;
    bool hasTask(int id) override;
    int addTask(TarvixBusiness::TaskConfig task) override;
    int changeTask(int id, int type, std::string programFileName) override;
    int removeTask(int id) override;
    bool hasProgram(std::string name) override;
    bool hasRobotPointFile(std::string name) override;
    bool cannotAddProgram() override;
    bool cannotAddPointFile() override;
    bool findNameConflict(std::string& error, std::string name) override;
    bool staticTaskModified() override;
    bool staticProgramModified(int taskId) override;
    void markStaticTasksSaved(bool saved) override;
    void markStaticTasksParsed(bool parsed) override;
    int noteProgramAdded(std::string name) override;
    int noteProgramRenamed(std::string oldName, std::string newName) override;
    int noteProgramRemoved(std::string name) override;
    int notePointFileAdded(std::string name) override;
    int notePointFileRemoved(std::string name) override;
    int downloadCategory(int category, int flag) override;
    // This and the four getters below return the address of a member. Project keeps ownership, so
    // callers must not delete the result or use it after the Project is gone. The pointer stays
    // the same when another project is opened.
    TarvixBusiness::IProgramFiles* programFiles() override { return &m_programs; }
    TarvixBusiness::IRobotPointFiles* robotPointFiles() override { return &m_robot; }
    TarvixBusiness::IJointPointFiles* jointPointFiles() override { return &m_joint; }
    TarvixBusiness::ILabelCollection* labelCollection() override { return &m_labels; }
    TarvixBusiness::IWarningCollection* warningCollection() override { return &m_warnings; }

    bool labelExists(std::string label) override;
    bool checkPointLabel(std::string& error, std::string label) override;
    void projectRecord(TarvixBusiness::ProjectRecord& record) override;
    int programPointTools(std::unordered_map<int, std::pair<int, int>>& tools, std::string program,
                          int flag) override;

    // For the collections and the control API.
    std::recursive_mutex& mutex() { return m_mutex; }
    // Gives direct access without locking. Hold mutex() for as long as the reference, or a pointer
    // taken from it, is in use.
    OpenProject& open() { return m_open; }
    void closeProject();
    int openFromStore(const std::string& name);   // reads the named project into the open slot
    // Reads one part of the open project again from the store into the working copy.
    int rereadPart(unsigned part);
    // Writes the saved copies of the point files with `part` (store::Part bits) and the
    // configuration into the store: what a download does.
    int writeSaved(unsigned part);

private:
    // Recursive because collections and Project call each other: a collection method that holds
    // the lock can call a Project method that takes it again on the same thread. A plain mutex
    // would not allow that.
    std::recursive_mutex m_mutex;
    OpenProject m_open;
    // One string, so marking a second project replaces the first. As a member of Project and not
    // of OpenProject, it can outlast a change of the open project.
    std::string m_copiedProject;
    // The collections are declared after the mutex and the open slot on purpose-worthy grounds:
    // members are built in this order and destroyed in reverse, so the state they reach exists for
    // their whole life. Keep the order.
    ProgramFiles m_programs{this};
    RobotPointFiles m_robot{this};
    JointPointFiles m_joint{this};
    LabelCollection m_labels{this};
    WarningCollection m_warnings{this};
};

// The controller's parse of the active project (ProjectParse.cpp).
namespace parse {
// Pair each call with end(), also on error paths; a parse left marked as running keeps wait() from
// returning true.
void begin();                       // a parse runs (blocking trigger)
void end();
// Returns nothing, so a caller that needs the parsed result has to follow it with wait().
void startInBackground();           // the controller parses on its own after a switch
// Both conditions must hold, so false can mean that a parse is still running when the time is up
// or that the project has not been parsed at all.
bool wait(int timeoutMs);           // true when no parse runs and the project is parsed
void reset();
// Tells half of what wait() checks: it is also false before any parse has started, so false does
// not show that the project is parsed.
bool running();
}

void resetProjectSide();

} // namespace sim
