/*
 * Carries out the project side of the simulated controller, from listing projects to editing,
 * saving and downloading the parts of an open one. Calls pass through core() first, which may
 * refuse or answer them before their body runs. The bodies share one OpenProject, guarded by the
 * recursive mutex of Project and reached from the file, label and warning classes through m_p.
 * Point edits change a working copy, saving moves them to a saved copy and marks a dirty part, and
 * a download or storeProject writes to the store. Editing needs a project opened first.
 */
#include "ServicesProject_p.h"

#include "../ServiceCall_p.h"
#include "../Services_p.h"

#include <TarvixBusiness/ProjectHelper.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace sim {

using namespace TarvixBusiness;

namespace {

constexpr int kService = Service_Project;
// These two codes are returned through the same int results as the store:: codes and Refused, so
// their numbers must stay distinct from those.
constexpr int kMainFileFixed = 14;
constexpr int kActiveProject = 15;
// 8388608 bytes. The test in readLocalFile is "greater than", so a file of exactly this size is
// still read.
constexpr qint64 kLocalFileLimit = 8 * 1024 * 1024;
const char kProgramExt[] = ".pro";
const char kPointExt[] = ".pts";
const char kGlobalPointFile[] = "P.pts";
const char kJointPointFile[] = "JP.pts";
const char kMainProgram[] = "main.pro";

// One recorded call of the project side; a failure answers `fail` (int results: the code).
template<class T, class F>
T call(const char* name, const std::string& args, bool needsLink, T fail, F&& body)
{
    // The call is announced to core() before anything else happens. A failed outcome ends here,
    // and for int results the code in the outcome is returned, so `fail` has no effect for them.
    const Outcome o = core().enter(name, args, kService, needsLink);
    if (o.fail) {
        if constexpr (std::is_same_v<T, int>)
            return o.code;
        else
            return fail;
    }
    // A result already held by the outcome replaces the body for int, bool and string calls, so
    // the project is neither read nor changed then. Other result types go on to the body.
    if constexpr (std::is_same_v<T, int> || std::is_same_v<T, bool> || std::is_same_v<T, std::string>) {
        if (o.hasResult)
            return fromVariant<T>(o.result);
    }
    return body();
}

// There is no result to carry a failure: the body is skipped, and reference arguments keep what
// the caller had put in them.
template<class F>
void callVoid(const char* name, const std::string& args, bool needsLink, F&& body)
{
    if (!core().enter(name, args, kService, needsLink).fail)
        body();
}

// True while the link that the current call started on still holds.
std::function<bool()> linkHolds()
{
    // The generation is captured now, so linkHolds belongs inside the body of the call it guards.
    // A link that dropped and came back has another generation, and the predicate then stays false
    // although the state is connected again.
    const int generation = core().callGeneration();
    return [generation] {
        return core().linkGeneration() == generation && core().read([](const State& s) { return s.link == 2; });
    };
}

// Names are kept as UTF-8 in the working copy and converted on the way out. Look up files and
// projects with the unconverted name, since the two forms can differ outside ASCII.
std::string toLocal(const std::string& utf8)
{
    return core().read([&](const State& s) { return localText(s, utf8); });
}

// The size test comes first because the subtraction would wrap round for a name shorter than the
// tail.
bool endsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}
// Lets callers pass "pick" or "pick.pro" for the same file. The comparison is case sensitive, so
// "pick.PRO" becomes "pick.PRO.pro".
std::string withExt(const std::string& name, const char* ext)
{
    return endsWith(name, ext) ? name : name + ext;
}
std::string withoutExt(const std::string& name, const char* ext)
{
    // Project names have no extension, and their callers pass null here to get the name back
    // unchanged.
    if (!ext)
        return name;
    return endsWith(name, ext) ? name.substr(0, name.size() - std::strlen(ext)) : name;
}

// "Demo_" -> "Demo_1", "Demo_2", ...; "" -> "<fallback>1".
std::string freeName(const std::vector<std::string>& taken, std::string base, const std::string& fallback,
                     int limit, const char* ext)
{
    // Reduces the wish to a plain base before numbers are tried. "a.pro_" does not end in ".pro",
    // so the next step finds the dot at 1 and the underscore at 5 and cuts between them, leaving
    // "a_" and the first candidate "a_1".
    base = withoutExt(base, ext);
    // A base copied from a file name may carry the extension before the suffix ("a.pro_").
    if (const std::size_t dot = base.find('.'); dot != std::string::npos)
        base.erase(dot, base.find('_', dot) == std::string::npos ? std::string::npos : base.find('_', dot) - dot);
    // The base is tested with a digit behind it, because that is the shape of the names that will
    // be handed out. A base that cannot pass even so is replaced by the fallback.
    if (base.empty() || !store::checkName(base + "1", limit, nullptr))
        base = fallback;
    for (int n = 1; n < 100000; ++n) {
        std::string candidate = base + std::to_string(n);
        QString q = QString::fromStdString(candidate);
        // The base gives way so that the number stays whole. With a limit of 8, "Longnam" and n =
        // 10 make nine characters, so the base is cut to six and the candidate is "Longna10".
        // Counting in QString units avoids cutting inside a UTF-8 sequence.
        if (q.size() > limit) {
            const QString suffix = QString::number(n);
            q = QString::fromStdString(base).left(limit - suffix.size()) + suffix;
            candidate = q.toStdString();
        }
        // The list of taken names may hold files with or without their extension, so both forms
        // must be free.
        const std::string full = ext ? candidate + ext : candidate;
        if (std::find(taken.begin(), taken.end(), full) == taken.end()
            && std::find(taken.begin(), taken.end(), candidate) == taken.end())
            return candidate;
    }
    return base;
}

bool readLocalFile(const std::string& path, QByteArray& out)
{
    QFile f(QString::fromStdString(path));
    // The size is checked before readAll, so an oversized file is refused without being loaded.
    // Callers see one false for a missing, unreadable or too large file.
    if (!f.open(QIODevice::ReadOnly) || f.size() > kLocalFileLimit)
        return false;
    out = f.readAll();
    return true;
}

// The bytes go to a neighbouring ".new" file first, so a short write or a full disk leaves the
// existing target as it was. The temporary file is removed on the failure paths.
bool writeLocalFile(const QString& path, const QByteArray& bytes)
{
    const QString tmp = path + ".new";
    QFile f(tmp);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush()) {
        f.close();
        QFile::remove(tmp);
        return false;
    }
    f.close();
    // QFile::rename does not overwrite an existing file, so the old target has to go before the
    // new one can take its name.
    QFile::remove(path);
    if (!QFile::rename(tmp, path)) {
        QFile::remove(tmp);
        return false;
    }
    return true;
}


std::string pointFileBase(const std::string& file) { return withoutExt(file, kPointExt); }

} // namespace

// --- the project list --------------------------------------------------------------------

Project::Project()
{
    // The deleter captures nothing and reaches its data through core() and store::, so it does not
    // depend on the lifetime of the Project that installed it.
    ProjectHelper::setControllerFileDeleter([](const std::string& address, const std::string& path) {
        return core().run<int>("ProjectHelper::DelFileInController", joinArgs({arg(address), arg(path)}), kService,
                               true, Refused, [&] { return store::deleteRelative(path); });
    });
}

Project::~Project() = default;

int Project::startProject(int value)
{
    // The controller's start opens its active project, as a fresh pendant finds it: the
    // project pages show that project's files without a refresh first.
    return core().run<int>("IProject::startProject", arg(value), kService, true, Refused, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        // Having no active project is a success with nothing to open. If the active project is
        // already open, it is left alone, so its unsaved edits survive another start.
        const std::string active = core().read([](const State& s) { return s.activeProject; });
        if (active.empty() || (m_open.open && m_open.data.name == active))
            return 0;
        // openFromStore takes m_mutex again while it is held here; the mutex has to be recursive
        // for this and for the many bodies that call other public methods.
        return openFromStore(active);
    });
}

int Project::parseReadiness()
{
    return query<int>("IProject::parseReadiness", kService, Refused,
                      [](const State& s) { return s.parseReadiness; });
}

std::string Project::activeProjectName()
{
    return query<std::string>("IProject::activeProjectName", kService, {},
                              [](const State& s) { return localText(s, s.activeProject); });
}

std::string Project::loadedRPFileName()
{
    return query<std::string>("IProject::loadedRPFileName", kService, {},
                              [](const State& s) { return localText(s, s.loadedPointFile); });
}

int Project::countProjects(std::string address)
{
    return call<int>("IProject::countProjects", arg(address), true, Refused,
                     [] { return int(store::listProjects().size()); });
}

// The list is built aside and moved into infos at the end, so a refused call leaves the caller's
// entries as they were.
int Project::loadProjectFolders(std::vector<_ProjectFolderInfo>& infos, std::string address)
{
    return call<int>("IProject::loadProjectFolders", arg(address), true, Refused, [&] {
        std::vector<_ProjectFolderInfo> list;
        for (const std::string& name : store::listProjects()) {
            const qint64 ms = store::changedMs(name);
            _ProjectFolderInfo info;
            info.name = toLocal(name);
            // The fixed-width form with milliseconds lets sortProjectsByTime compare the strings
            // directly. finishProjectList parses exactly this format, so the two must change
            // together.
            info.time = QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString();
            // Holds whole seconds at this stage; finishProjectList later overwrites the field with
            // the active mark.
            info.value = int32_t(ms / 1000);
            list.push_back(info);
        }
        infos = std::move(list);
        return 0;
    });
}

// Newest first. Comparing text works because the year leads and the fields have fixed widths. Sort
// before finishProjectList, which cuts the milliseconds off, after which projects changed in the
// same second fall back to name order.
void Project::sortProjectsByTime(std::vector<_ProjectFolderInfo>& infos)
{
    callVoid("IProject::sortProjectsByTime", {}, false, [&] {
        std::stable_sort(infos.begin(), infos.end(), [](const auto& a, const auto& b) {
            return a.time != b.time ? a.time > b.time : a.name < b.name;
        });
    });
}

// Ignores case first, then compares the bytes, so "demo" and "Demo" still get a definite order.
// The names arrive in the local encoding from loadProjectFolders and are decoded as such.
void Project::sortProjectsByName(std::vector<_ProjectFolderInfo>& infos)
{
    callVoid("IProject::sortProjectsByName", {}, false, [&] {
        std::stable_sort(infos.begin(), infos.end(), [](const auto& a, const auto& b) {
            const QString x = QString::fromLocal8Bit(a.name.c_str()), y = QString::fromLocal8Bit(b.name.c_str());
            const int c = x.compare(y, Qt::CaseInsensitive);
            return c != 0 ? c < 0 : a.name < b.name;
        });
    });
}

// Last step after loading and sorting: turns the entries into what is displayed. A time that is
// already in display form does not parse and stays as it is, so a second run only refreshes the
// active marks.
void Project::finishProjectList(std::vector<_ProjectFolderInfo>& infos)
{
    callVoid("IProject::finishProjectList", {}, false, [&] {
        const std::string active = core().read([](const State& s) { return localText(s, s.activeProject); });
        for (_ProjectFolderInfo& info : infos) {
            // Shown to the minute's second; the stored form keeps milliseconds for sorting.
            const QDateTime t = QDateTime::fromString(QString::fromStdString(info.time), QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
            if (t.isValid())
                info.time = t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
            // From here on, value is 1 for the active project and 0 for the others. The active
            // name was converted with localText because info.name is in that form too.
            info.value = info.name == active ? 1 : 0;
        }
    });
}

// Joins the projects in the store with the caller's list, so a list that is out of date does not
// lead to a name already in use. With "Demo_" and an existing "Demo_1" the answer is "Demo_2".
std::string Project::makeDefaultProjectName(const std::vector<_ProjectFolderInfo>& infos, std::string baseName)
{
    return call<std::string>("IProject::makeDefaultProjectName", arg(baseName), false, {}, [&] {
        std::vector<std::string> taken = store::listProjects();
        for (const auto& i : infos)
            taken.push_back(i.name);
        return toLocal(freeName(taken, baseName, "Project", store::kProjectNameLimit, nullptr));
    });
}

// Looks only in the list the caller passes; the store is not asked.
bool Project::hasProject(std::string name, const std::vector<_ProjectFolderInfo>& infos)
{
    return call<bool>("IProject::hasProject", arg(name), false, false, [&] {
        return std::any_of(infos.begin(), infos.end(), [&](const auto& i) { return i.name == name; });
    });
}

// True means the name is usable. error is written only on refusal, so the caller must not read it
// after a success.
bool Project::checkProjectName(std::string& error, std::string name)
{
    return call<bool>("IProject::checkProjectName", arg(name), false, false, [&] {
        std::string why;
        const bool ok = store::checkName(name, store::kProjectNameLimit, &why);
        if (!ok)
            error = why;
        return ok;
    });
}

// Creates the project in the store only. It does not become the open project; that takes
// loadProject. flag is recorded with the call and has no other effect.
int Project::newProject(std::string name, int flag)
{
    return call<int>("IProject::newProject", joinArgs({arg(name), arg(flag)}), true, Refused, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        return store::create(name);
    });
}

// Once the store has removed the project, the open copy and the copy mark that point at it are
// dropped as well. If the store refuses, both stay.
int Project::removeProject(std::string name, int flag)
{
    return call<int>("IProject::removeProject", joinArgs({arg(name), arg(flag)}), true, Refused, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        // The active project is refused before the store is touched, so the controller state does
        // not end up naming a project that has been deleted.
        if (core().read([](const State& s) { return s.activeProject; }) == name)
            return kActiveProject;
        const int r = store::remove(name);
        if (r == 0 && m_open.open && m_open.data.name == name)
            closeProject();
        if (r == 0 && m_copiedProject == name)
            m_copiedProject.clear();
        return r;
    });
}

// The store renames first, and the names held in memory follow only on success. A failure
// therefore leaves store and memory agreeing on the old name.
int Project::renameProjectFolder(std::string oldName, std::string newName)
{
    return call<int>("IProject::renameProjectFolder", joinArgs({arg(oldName), arg(newName)}), true, Refused, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        const int r = store::rename(oldName, newName);
        if (r != 0)
            return r;
        // The open copy is written back under m_open.data.name, so without this the next
        // storeProject would still use the old name. Unsaved edits are kept.
        if (m_open.open && m_open.data.name == oldName)
            m_open.data.name = newName;
        if (m_copiedProject == oldName)
            m_copiedProject = newName;
        bool wasActive = false;
        // Tests and changes activeProject within one update, so no other state change can come
        // between. wasActive carries the answer out to start the parse afterwards.
        core().update([&](State& s) {
            if (s.activeProject == oldName) {
                s.activeProject = newName;
                s.parseNeeded = 1;
                wasActive = true;
            }
        });
        // The controller parses its renamed active project again.
        if (wasActive)
            parse::startInBackground();
        return 0;
    });
}

// Remembers a name, not the contents. An unknown project clears the mark, and pasteCopiedProject
// then answers NoCopySource.
void Project::markProjectCopied(std::string name)
{
    callVoid("IProject::markProjectCopied", arg(name), true, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        m_copiedProject = store::exists(name) ? name : std::string();
    });
}

std::string Project::copiedProjectName()
{
    return call<std::string>("IProject::copiedProjectName", {}, false, {}, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        return toLocal(m_copiedProject);
    });
}

// The store copies from its own files by name, so edits that exist only in the open working copy
// are not part of the pasted project. The mark stays, which allows pasting several times.
int Project::pasteCopiedProject(std::string newName)
{
    return call<int>("IProject::pasteCopiedProject", arg(newName), true, Refused, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (m_copiedProject.empty())
            return int(store::NoCopySource);
        return store::copy(m_copiedProject, newName);
    });
}

// Checks the file name before touching the disk, uploads the file, has the store unpack it, then
// brings memory in line. The project is named after the file: "Demo.prj" imports as "Demo". The
// suffix test is case sensitive.
int Project::importProjectFile(std::string address, std::string path)
{
    return call<int>("IProject::importProjectFile", joinArgs({arg(address), arg(path)}), true, Refused, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        const QFileInfo local(QString::fromStdString(path));
        if (local.suffix() != QLatin1String("prj"))
            return int(store::BadFile);
        const std::string name = local.completeBaseName().toStdString();
        if (!store::checkName(name, store::kProjectNameLimit, nullptr))
            return int(store::BadName);
        if (!local.isFile())
            return int(store::NoSuchFile);
        // Upload first; the controller unpacks its own copy.
        const QString upload = store::root() + QStringLiteral("/Import/") + local.fileName();
        QDir().mkpath(QFileInfo(upload).absolutePath());
        QByteArray bytes;
        if (!readLocalFile(path, bytes) || !writeLocalFile(upload, bytes))
            return int(store::IoFailed);
        // The link is tested after the upload and again handed to importBundle, so the unpacking
        // can be tied to the link this call began on.
        const auto linked = linkHolds();
        if (!linked())
            return int(NotConnected);
        const int r = store::importBundle(upload, name, linked);
        if (r != 0)
            return r;   // the uploaded file stays for the caller to remove
        QFile::remove(upload);
        // The open copy of that name now differs from what the store holds. Closing it keeps a
        // later storeProject from writing the earlier contents over the import; its unsaved edits
        // are lost.
        if (m_open.open && m_open.data.name == name)
            closeProject();
        bool active = false;
        // An import over the active project changes what the controller runs, so it needs a parse
        // just as after a switch or a rename.
        core().update([&](State& s) {
            if (s.activeProject == name) {
                s.parseNeeded = 1;
                active = true;
            }
        });
        if (active)
            parse::startInBackground();
        return 0;
    });
}

// The name is checked first because it becomes part of the target path. The folder must already
// exist. The bundle is made from the store by name, so unsaved edits of the open project are not
// passed to it.
int Project::exportProjectFolder(std::string address, std::string name, std::string folder)
{
    return call<int>("IProject::exportProjectFolder", joinArgs({arg(address), arg(name), arg(folder)}), true,
                     Refused, [&] {
        if (!store::checkName(name, store::kProjectNameLimit, nullptr))
            return int(store::BadName);
        const QString dir = QString::fromStdString(folder);
        if (dir.isEmpty() || !QFileInfo(dir).isDir())
            return int(store::NoSuchFile);
        return store::exportBundle(name, dir + "/" + QString::fromStdString(name) + ".prj");
    });
}

// A running program takes the authority away even when the flag is set, and a failed query also
// answers false.
bool Project::checkEditAuthority()
{
    return query<bool>("IProject::checkEditAuthority", kService, false,
                       [](const State& s) { return s.projectSide.editAuthority && !s.programRunning; });
}

// --- the open project --------------------------------------------------------------------

void Project::closeProject()
{
    // Replacing the whole value drops the working copy, the saved copies and the change marks
    // together, without asking about unsaved edits. Pointers obtained earlier from working() or
    // saved() are invalid afterwards.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_open = OpenProject{};
}

// With isReadSamePrj false, asking for the project that is already open returns 0 and keeps its
// edits. With true, or for another name, the store is read and the working copy replaced.
int Project::loadProject(std::string address, std::string name, bool isReadSamePrj)
{
    return call<int>("IProject::loadProject", joinArgs({arg(address), arg(name), arg(int(isReadSamePrj))}), true,
                     Refused, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (m_open.open && m_open.data.name == name && !isReadSamePrj)
            return 0;
        return openFromStore(name);
    });
}

// The new state is assembled in a local and moved into m_open last, so a failed read or a lost
// link leaves the previously open project and its edits in place.
int Project::openFromStore(const std::string& name)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    store::ProjectData d;
    if (const int r = store::read(name, d); r != 0)
        return r;
    // Asked after the read, since the link may have dropped while the files were being loaded.
    if (!linkHolds()())
        return int(NotConnected);
    OpenProject o;
    o.open = true;
    o.data = std::move(d);
    // Working and saved copies start out equal. dropFileCache returns to these saved copies, and
    // writeSaved sends them down in place of unsaved edits.
    for (const auto& f : o.data.robotFiles)
        o.savedRobot[f.first] = f.second;
    o.savedJoint = o.data.jointPoints;
    m_open = std::move(o);
    return 0;
}

// Replaces single parts of the open project with what the store holds, discarding local edits to
// them. Only labels, warnings and joint points are handled; robot point files have their own path
// in RobotPointFiles::reread.
int Project::rereadPart(unsigned part)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_open.open)
        return store::NoProjectOpen;
    store::ProjectData d;
    if (const int r = store::read(m_open.data.name, d); r != 0)
        return r;
    if (part & store::Part_Labels)
        m_open.data.labels = d.labels;
    if (part & store::Part_Warnings)
        m_open.data.warnings = d.warnings;
    if (part & store::Part_JointPoints) {
        // Both copies are replaced together with the mark; otherwise the file would count as
        // unmodified while its working and saved points differ.
        m_open.data.jointPoints = d.jointPoints;
        m_open.savedJoint = d.jointPoints;
        m_open.jointModified = false;
    }
    // Clears the dirty bits of the parts asked for, because memory and store now agree on them. Do
    // not pass a part that is not reloaded above, as its pending changes would then no longer be
    // reported.
    m_open.dirty &= ~part;
    return 0;
}

// Changes which project the controller runs. The open working copy is not touched, so the open
// project and the active one can differ after this.
int Project::switchActiveProject(std::string name)
{
    return call<int>("IProject::switchActiveProject", arg(name), true, Refused, [&] {
        if (!store::exists(name))
            return int(store::NoSuchProject);
        core().update([&](State& s) {
            s.activeProject = name;
            // Set in the same update as the name and before the background parse starts, so nobody
            // sees the new name without the request to parse it.
            s.parseNeeded = 1;
        });
        parse::startInBackground();
        return 0;
    });
}

bool Project::isProjectModified()
{
    return call<bool>("IProject::isProjectModified", {}, false, false, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        // Three kinds of pending change count: dirty holds parts changed since they were last
        // written to the store, while robotModified and jointModified mark point edits not yet
        // moved to the saved copies.
        return m_open.open && (m_open.dirty != 0 || !m_open.robotModified.empty() || m_open.jointModified);
    });
}

// Writes the working copy of all parts, unsaved point edits included; downloadCategory in contrast
// sends points as last saved. On failure the marks stay set, so the call can be repeated.
int Project::storeProject()
{
    return call<int>("IProject::storeProject", {}, true, Refused, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (!m_open.open)
            return int(store::NoProjectOpen);
        store::ProjectData d = m_open.data;
        const int r = store::write(d, store::Part_All, linkHolds());
        if (r != 0)
            return r;
        // The store now holds the working points, so they become the saved ones too. tasksModified
        // and programsTouched are left alone; they have their own calls to reset them.
        for (const auto& f : m_open.data.robotFiles)
            m_open.savedRobot[f.first] = f.second;
        m_open.savedJoint = m_open.data.jointPoints;
        m_open.robotModified.clear();
        m_open.jointModified = false;
        m_open.dirty = 0;
        return 0;
    });
}

void Project::refreshProjectFiles()
{
    callVoid("IProject::refreshProjectFiles", {}, false, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        // Point files whose working copy was dropped from the project come back from the store.
        if (!m_open.open)
            return;
        for (auto it = m_open.savedRobot.begin(); it != m_open.savedRobot.end();) {
            const bool listed = std::any_of(m_open.data.robotFiles.begin(), m_open.data.robotFiles.end(),
                                            [&](const auto& f) { return f.first == it->first; });
            it = listed ? std::next(it) : m_open.savedRobot.erase(it);
        }
    });
}

// Checks the working copy in memory, so unsaved changes are included and no link is needed. The
// check covers PROC balance and the programs named by tasks; other statements are not looked at.
int Project::compileProject()
{
    return call<int>("IProject::compileProject", {}, false, Refused, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (!m_open.open)
            return int(store::NoProjectOpen);
        // Every PROC has its ENDPROC, and every task runs a program of the project.
        for (const store::Program& p : m_open.data.programs) {
            int depth = 0;
            for (const QString& line : QString::fromStdString(p.text).split('\n')) {
                const QString t = line.trimmed();
                // Lines are trimmed, so indentation does not matter. The counter goes down only on
                // a line that is exactly ENDPROC, and an ENDPROC before its PROC brings it to -1
                // and fails at once. A text without any PROC ends at 0 and passes.
                if (t.startsWith(QLatin1String("PROC ")))
                    ++depth;
                else if (t == QLatin1String("ENDPROC") && --depth < 0)
                    return int(store::CompileFailed);
            }
            if (depth != 0)
                return int(store::CompileFailed);
        }
        // The task's file name must equal the program's stored name, extension included:
        // "pick.pro" is found, "pick" is not.
        for (const TaskConfig& t : m_open.data.tasks)
            if (!std::any_of(m_open.data.programs.begin(), m_open.data.programs.end(),
                             [&](const store::Program& p) { return p.file == t.programFileName; }))
                return int(store::CompileFailed);
        return 0;
    });
}

// Writes two parts and clears just their dirty bits; changes to points, labels or warnings remain
// pending. a is recorded only.
int Project::writeProjectConfig(int a, int b)
{
    return call<int>("IProject::writeProjectConfig", joinArgs({arg(a), arg(b)}), true, Refused, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (!m_open.open)
            return int(store::NoProjectOpen);
        // The configuration names the programs, so they travel with it.
        const int r = store::write(m_open.data, store::Part_Config | store::Part_Programs, linkHolds());
        if (r != 0)
            return r;
        m_open.dirty &= ~unsigned(store::Part_Config | store::Part_Programs);
        // Only b == 1 also settles the task mark, so after other values staticTaskModified still
        // reports the change.
        if (b == 1)
            m_open.tasksModified = false;
        return 0;
    });
}

std::string Project::programFileExtension()
{
    return call<std::string>("IProject::programFileExtension", {}, false, {}, [] { return std::string(kProgramExt); });
}

// Names come in the order of the working copy and include programs that have not been stored yet.
std::vector<std::string> Project::programFileNames()
{
    return call<std::vector<std::string>>("IProject::programFileNames", {}, false, {}, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        std::vector<std::string> out;
        for (const auto& p : m_open.data.programs)
            out.push_back(toLocal(p.file));
        return out;
    });
}

std::vector<std::string> Project::robotPointFileNames()
{
    return call<std::vector<std::string>>("IProject::robotPointFileNames", {}, false, {}, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        std::vector<std::string> out;
        for (const auto& f : m_open.data.robotFiles)
            out.push_back(toLocal(f.first));
        return out;
    });
}

// The joint points live in one fixed file, so the answer depends only on whether a project is
// open.
std::vector<std::string> Project::jointPointFileNames()
{
    return call<std::vector<std::string>>("IProject::jointPointFileNames", {}, false, {}, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        return m_open.open ? std::vector<std::string>{kJointPointFile} : std::vector<std::string>{};
    });
}

std::vector<std::string> Project::labelListNames()
{
    return call<std::vector<std::string>>("IProject::labelListNames", {}, false, {}, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        return m_open.open ? std::vector<std::string>{"IN", "OUT", "AD", "DA", "B", "R", "D"}
                           : std::vector<std::string>{};
    });
}

std::vector<std::string> Project::warningListNames()
{
    return call<std::vector<std::string>>("IProject::warningListNames", {}, false, {}, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        return m_open.open ? std::vector<std::string>{"UserDefineWarning"} : std::vector<std::string>{};
    });
}

// Returns a sorted copy with converted names; changing it has no effect on the project. Edits go
// through addTask, changeTask and removeTask, which also set the change marks.
std::vector<TaskConfig> Project::taskConfigs()
{
    return call<std::vector<TaskConfig>>("IProject::taskConfigs", {}, false, {}, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        std::vector<TaskConfig> out = m_open.data.tasks;
        for (TaskConfig& t : out)
            t.programFileName = toLocal(t.programFileName);
        std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
        return out;
    });
}

bool Project::hasTask(int id)
{
    return call<bool>("IProject::hasTask", arg(id), false, false, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        return std::any_of(m_open.data.tasks.begin(), m_open.data.tasks.end(), [&](const auto& t) { return t.id == id; });
    });
}

// Changes only the working copy and marks the configuration as pending. The task reaches the store
// with writeProjectConfig, storeProject or a download.
int Project::addTask(TaskConfig task)
{
    return call<int>("IProject::addTask", joinArgs({arg(task.id), arg(task.type), arg(task.programFileName)}), false,
                     Refused, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (!m_open.open)
            return int(store::NoProjectOpen);
        // Ids run from 1 to 14 and types from 1 to 2, and an id may be used once. hasTask is a
        // public call of its own, so it passes through core() again and takes the mutex a second
        // time.
        if (task.id < 1 || task.id > 14 || task.type < 1 || task.type > 2 || hasTask(task.id))
            return int(store::BadIndex);
        if (!hasProgram(task.programFileName))
            return int(store::NoSuchFile);
        m_open.data.tasks.push_back(task);
        m_open.tasksModified = true;
        m_open.dirty |= store::Part_Config;
        return 0;
    });
}

// The new type and program are checked before the task is looked up, so a wrong program is
// reported as NoSuchFile even when the id does not exist either.
int Project::changeTask(int id, int type, std::string programFileName)
{
    return call<int>("IProject::changeTask", joinArgs({arg(id), arg(type), arg(programFileName)}), false, Refused, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (type < 1 || type > 2)
            return int(store::BadIndex);
        if (!hasProgram(programFileName))
            return int(store::NoSuchFile);
        for (TaskConfig& t : m_open.data.tasks)
            if (t.id == id) {
                // Setting the values a task already has succeeds without marking anything, so the
                // project does not appear modified.
                if (t.type != type || t.programFileName != programFileName) {
                    t.type = type;
                    t.programFileName = programFileName;
                    m_open.tasksModified = true;
                    m_open.dirty |= store::Part_Config;
                }
                return 0;
            }
        return int(store::BadIndex);
    });
}

int Project::removeTask(int id)
{
    return call<int>("IProject::removeTask", arg(id), false, Refused, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (!m_open.open)
            return int(store::NoProjectOpen);
        auto& tasks = m_open.data.tasks;
        // remove_if only moves the remaining tasks forward; the erase below cuts off the tail.
        // When nothing matched, no mark is set.
        const auto it = std::remove_if(tasks.begin(), tasks.end(), [&](const auto& t) { return t.id == id; });
        if (it != tasks.end()) {
            tasks.erase(it, tasks.end());
            m_open.tasksModified = true;
            m_open.dirty |= store::Part_Config;
        }
        return 0;   // removing a task that is not there leaves what was asked for
    });
}

// Accepts the name with or without ".pro" and looks in the working copy, so a program that was
// just added is found before it is stored.
bool Project::hasProgram(std::string name)
{
    return call<bool>("IProject::hasProgram", arg(name), false, false, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        const std::string file = withExt(name, kProgramExt);
        return std::any_of(m_open.data.programs.begin(), m_open.data.programs.end(),
                           [&](const auto& p) { return p.file == file; });
    });
}

bool Project::hasRobotPointFile(std::string name)
{
    return call<bool>("IProject::hasRobotPointFile", arg(name), false, false, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        const std::string file = withExt(name, kPointExt);
        return std::any_of(m_open.data.robotFiles.begin(), m_open.data.robotFiles.end(),
                           [&](const auto& f) { return f.first == file; });
    });
}

// A true answer blocks adding. The failure value is true as well, so a refused call or a closed
// project does not invite the caller to add a program. The limit is read afresh from the state for
// each call.
bool Project::cannotAddProgram()
{
    return call<bool>("IProject::cannotAddProgram", {}, false, true, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        const int limit = core().read([](const State& s) { return s.projectSide.maxPrograms; });
        return !m_open.open || int(m_open.data.programs.size()) >= limit;
    });
}

// Counts robot point files only; the joint point file has no share in this limit.
bool Project::cannotAddPointFile()
{
    return call<bool>("IProject::cannotAddPointFile", {}, false, true, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        const int limit = core().read([](const State& s) { return s.projectSide.maxRobotPointFiles; });
        return !m_open.open || int(m_open.data.robotFiles.size()) >= limit;
    });
}

// True means the name is taken, with the reason in error. Extensions are stripped on both sides,
// so "pick.pts" conflicts with an existing "pick.pro".
bool Project::findNameConflict(std::string& error, std::string name)
{
    return call<bool>("IProject::findNameConflict", arg(name), false, false, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        const std::string base = withoutExt(withoutExt(name, kProgramExt), kPointExt);
        // Programs and point files share the routine names of the program language.
        for (const auto& p : m_open.data.programs)
            if (withoutExt(p.file, kProgramExt) == base) {
                error = "已存在同名程序文件";
                return true;
            }
        for (const auto& f : m_open.data.robotFiles)
            if (withoutExt(f.first, kPointExt) == base) {
                error = "已存在同名点位文件";
                return true;
            }
        // The reserved words are compared without regard to case, so "movj" is refused too. They
        // come after the file checks, so "main" is reported as an existing program while main.pro
        // is in the project.
        static const char* const reserved[] = {"P", "JP", "PROC", "ENDPROC", "CALL", "MovJ", "MovL", "main"};
        for (const char* r : reserved)
            if (QString::fromStdString(base).compare(QLatin1String(r), Qt::CaseInsensitive) == 0) {
                error = "名称为系统保留字";
                return true;
            }
        return false;
    });
}

bool Project::staticTaskModified()
{
    return call<bool>("IProject::staticTaskModified", {}, false, false, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        return m_open.tasksModified;
    });
}

// Goes from the task to its program and asks whether that file was touched since the last parse
// mark. An unknown task id answers false.
bool Project::staticProgramModified(int taskId)
{
    return call<bool>("IProject::staticProgramModified", arg(taskId), false, false, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        for (const TaskConfig& t : m_open.data.tasks)
            if (t.id == taskId)
                return m_open.programsTouched.count(t.programFileName) > 0;
        return false;
    });
}

// Lets the caller set the task mark in either direction: saved = false reports the tasks as
// modified. The dirty bits for the store are not affected.
void Project::markStaticTasksSaved(bool saved)
{
    callVoid("IProject::markStaticTasksSaved", arg(int(saved)), false, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        m_open.tasksModified = !saved;
    });
}

void Project::markStaticTasksParsed(bool parsed)
{
    callVoid("IProject::markStaticTasksParsed", arg(int(parsed)), false, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        // Either way the programs the tasks run count as seen by the controller's parse.
        m_open.programsTouched.clear();
    });
}

// Call after the program is in the working copy, for example after ProgramFiles::newFile or
// pasteFile; before that the answer is NoSuchFile. Those methods mark only the program part, and
// this adds the configuration and the touched mark.
int Project::noteProgramAdded(std::string name)
{
    return call<int>("IProject::noteProgramAdded", arg(name), false, Refused, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (!hasProgram(name))
            return int(store::NoSuchFile);
        m_open.programsTouched.insert(withExt(name, kProgramExt));
        m_open.dirty |= store::Part_Config | store::Part_Programs;
        return 0;
    });
}

// Call after ProgramFiles::renameFile, because newName must already exist. The file rename leaves
// the tasks alone; here the ones that ran the old file are pointed at the new one.
int Project::noteProgramRenamed(std::string oldName, std::string newName)
{
    return call<int>("IProject::noteProgramRenamed", joinArgs({arg(oldName), arg(newName)}), false, Refused, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (!hasProgram(newName))
            return int(store::NoSuchFile);
        const std::string from = withExt(oldName, kProgramExt), to = withExt(newName, kProgramExt);
        for (TaskConfig& t : m_open.data.tasks)
            if (t.programFileName == from)
                t.programFileName = to;
        m_open.programsTouched.insert(to);
        m_open.dirty |= store::Part_Config | store::Part_Programs;
        return 0;
    });
}

// Tasks that ran the program are removed with it, since compileProject fails on a task whose
// program is not in the project.
int Project::noteProgramRemoved(std::string name)
{
    return call<int>("IProject::noteProgramRemoved", arg(name), false, Refused, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        const std::string file = withExt(name, kProgramExt);
        auto& tasks = m_open.data.tasks;
        tasks.erase(std::remove_if(tasks.begin(), tasks.end(), [&](const auto& t) { return t.programFileName == file; }),
                    tasks.end());
        m_open.programsTouched.erase(file);
        m_open.dirty |= store::Part_Config | store::Part_Programs;
        return 0;
    });
}

// The file must already be in the working copy, so this follows RobotPointFiles::newFile or
// pasteFile and adds the configuration to the pending parts.
int Project::notePointFileAdded(std::string name)
{
    return call<int>("IProject::notePointFileAdded", arg(name), false, Refused, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (!hasRobotPointFile(name))
            return int(store::NoSuchFile);
        m_open.dirty |= store::Part_Config | store::Part_RobotPoints;
        return 0;
    });
}

// RobotPointFiles::deleteFile leaves the saved copy behind; it is dropped here together with the
// modified mark. Names that are not there are simply ignored.
int Project::notePointFileRemoved(std::string name)
{
    return call<int>("IProject::notePointFileRemoved", arg(name), false, Refused, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        m_open.savedRobot.erase(withExt(name, kPointExt));
        m_open.robotModified.erase(withExt(name, kPointExt));
        m_open.dirty |= store::Part_Config | store::Part_RobotPoints;
        return 0;
    });
}

// Maps one category to one store part and sends that part as last saved. Unknown categories are
// refused before anything is written. flag is recorded only.
int Project::downloadCategory(int category, int flag)
{
    return call<int>("IProject::downloadCategory", joinArgs({arg(category), arg(flag)}), true, Refused, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (!m_open.open)
            return int(store::NoProjectOpen);
        unsigned part = 0;
        switch (category) {
        case Download_Programs: part = store::Part_Programs; break;
        case Download_RobotPoints: part = store::Part_RobotPoints; break;
        case Download_JointPoints: part = store::Part_JointPoints; break;
        case Download_Labels: part = store::Part_Labels; break;
        case Download_Warnings: part = store::Part_Warnings; break;
        default: return int(store::BadIndex);
        }
        return writeSaved(part);
    });
}

// Sends the given part together with the configuration. Callers make sure a project is open. The
// work is done on a copy, so swapping in the saved points does not disturb unsaved edits in
// m_open.
int Project::writeSaved(unsigned part)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Point files go down as last saved; unsaved edits stay in the working copy.
    store::ProjectData d = m_open.data;
    // A file without a saved entry goes down with its working points. Programs, labels and
    // warnings have no second copy, so their current state is what gets written.
    for (auto& f : d.robotFiles)
        if (const auto it = m_open.savedRobot.find(f.first); it != m_open.savedRobot.end())
            f.second = it->second;
    d.jointPoints = m_open.savedJoint;
    // The dirty bits are cleared only after a successful write. Point files with unsaved edits
    // keep their own modified marks, so isProjectModified still reports them.
    const int r = store::write(d, part | store::Part_Config, linkHolds());
    if (r == 0)
        m_open.dirty &= ~(part | store::Part_Config);
    return r;
}

// --- points and labels across the project ----------------------------------------------------

bool Project::labelExists(std::string label)
{
    return call<bool>("IProject::labelExists", arg(label), false, false, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        // An empty label is the absence of a label and so does not count as existing.
        if (label.empty() || !m_open.open)
            return false;
        // Among the robot point files only the global one is searched, so a label used in a file
        // such as "tray.pts" is not found. Joint points and item labels are searched in full.
        for (const auto& f : m_open.data.robotFiles)
            if (f.first == kGlobalPointFile)
                for (const auto& p : f.second)
                    if (p.label == label)
                        return true;
        for (const auto& p : m_open.data.jointPoints)
            if (p.label == label)
                return true;
        for (const auto& l : m_open.data.labels)
            if (l.second.label == label)
                return true;
        return false;
    });
}

// Here true means the label is bad, the opposite of checkProjectName, and the failure value is
// true to match. An empty label is accepted.
bool Project::checkPointLabel(std::string& error, std::string label)
{
    return call<bool>("IProject::checkPointLabel", arg(label), false, true, [&] {
        if (label.empty())
            return false;   // an empty label removes it
        std::string why;
        if (!store::checkName(label, store::kLabelLimit, &why)) {
            error = why;
            return true;
        }
        return false;
    });
}

// Fills a record owned by the caller. Earlier program names in it are cleared first, so the same
// record can be used again.
void Project::projectRecord(ProjectRecord& record)
{
    callVoid("IProject::projectRecord", {}, false, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        record.name = toLocal(m_open.data.name);
        record.programNames.clear();
        for (const auto& p : m_open.data.programs)
            record.programNames.push_back(toLocal(p.file));
    });
}

// Collects the tool and work-object numbers written next to each point of one program. The map is
// added to and not cleared, so a caller can gather several programs; if a point appears again, the
// later line wins.
int Project::programPointTools(std::unordered_map<int, std::pair<int, int>>& tools, std::string program, int flag)
{
    return call<int>("IProject::programPointTools", joinArgs({arg(program), arg(flag)}), false, Refused, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        const std::string file = withExt(program, kProgramExt);
        for (const auto& p : m_open.data.programs) {
            if (p.file != file)
                continue;
            // The word boundary keeps "JP[0001]" from matching, since J and P are both word
            // characters. The patterns are static, so they are compiled once.
            static const QRegularExpression point(QStringLiteral("\\bP\\[(\\d+)\\]"));
            static const QRegularExpression tool(QStringLiteral("\\bTool\\s+(\\d+)"));
            static const QRegularExpression wobj(QStringLiteral("\\bWobj\\s+(\\d+)"));
            for (const QString& line : QString::fromStdString(p.text).split('\n')) {
                // match finds the first P[...] on the line, so further points on the same line are
                // not recorded.
                const auto m = point.match(line);
                if (!m.hasMatch())
                    continue;
                const auto t = tool.match(line), w = wobj.match(line);
                // "MovL P[0012], Tool 2, Wobj 1" stores {2, 1} under 12, leading zeros being
                // dropped by toInt. -1 stands for a number the line does not give.
                tools[m.captured(1).toInt()] = {t.hasMatch() ? t.captured(1).toInt() : -1,
                                                w.hasMatch() ? w.captured(1).toInt() : -1};
            }
            return 0;
        }
        return int(store::NoSuchFile);
    });
}

// --- program files ---------------------------------------------------------------------------

namespace {
const char* programTypeName(int type)
{
    return type == 1 ? "entry" : type == 2 ? "interrupt" : "general";
}
}

// The numbering continues from the names the caller lists; the open project is not consulted. The
// result comes without ".pro", which newFile adds.
std::string ProgramFiles::defaultFileName(std::vector<std::string> existing, std::string baseName)
{
    return call<std::string>("IProgramFiles::defaultFileName", arg(baseName), false, {}, [&] {
        return toLocal(freeName(existing, baseName, "program", store::kFileNameLimit, kProgramExt));
    });
}

std::string ProgramFiles::nameWithoutExtension(std::string name)
{
    return call<std::string>("IProgramFiles::nameWithoutExtension", arg(name), false, {},
                             [&] { return withoutExt(name, kProgramExt); });
}

// The length limit applies to the name without its extension, so "pick" and "pick.pro" get the
// same verdict. error is written only on refusal.
bool ProgramFiles::checkFileName(std::string& error, std::string name)
{
    return call<bool>("IProgramFiles::checkFileName", arg(name), false, false, [&] {
        std::string why;
        if (!store::checkName(withoutExt(name, kProgramExt), store::kFileNameLimit, &why)) {
            error = why;
            return false;
        }
        return true;
    });
}

// Adds the program to the working copy and marks the program part. noteProgramAdded is the
// separate step that marks the configuration and the touched program.
int ProgramFiles::newFile(std::string name, int& type)
{
    return call<int>("IProgramFiles::newFile", joinArgs({arg(name), arg(type)}), false, Refused, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_p->mutex());
        OpenProject& o = m_p->open();
        const std::string base = withoutExt(name, kProgramExt);
        if (!o.open)
            return int(store::NoProjectOpen);
        if (!store::validFileBase(base))
            return int(store::BadName);
        // type is a reference, so the caller learns that a value outside 0 to 2 was replaced by 0.
        if (type < 0 || type > 2)
            type = 0;
        const std::string file = base + kProgramExt;
        for (const auto& p : o.data.programs)
            if (p.file == file)
                return int(store::AlreadyExists);
        // The new text is already balanced for compileProject. For "pick2" of type 2 it reads "#
        // interrupt", "PROC pick2()", "ENDPROC".
        o.data.programs.push_back({file, type, "# " + std::string(programTypeName(type)) + "\nPROC " + base
                                                   + "()\nENDPROC\n"});
        o.dirty |= store::Part_Programs;
        return 0;
    });
}

// Only the file name is remembered. The text is read when pasteFile runs, so edits made in between
// are included.
int ProgramFiles::copyFile(std::string name)
{
    return call<int>("IProgramFiles::copyFile", arg(name), false, Refused, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_p->mutex());
        if (!m_p->hasProgram(name))
            return int(store::NoSuchFile);
        m_copied = withExt(name, kProgramExt);
        return 0;
    });
}

std::string ProgramFiles::copiedFileName()
{
    return call<std::string>("IProgramFiles::copiedFileName", {}, false, {}, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_p->mutex());
        return toLocal(m_copied);
    });
}

// The source is named explicitly and need not be the file remembered by copyFile. The text is
// taken over unchanged, including the name on its PROC line.
int ProgramFiles::pasteFile(std::string source, std::string name)
{
    return call<int>("IProgramFiles::pasteFile", joinArgs({arg(source), arg(name)}), false, Refused, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_p->mutex());
        OpenProject& o = m_p->open();
        const std::string from = withExt(source, kProgramExt);
        const std::string base = withoutExt(name, kProgramExt);
        if (!store::validFileBase(base))
            return int(store::BadName);
        if (m_p->hasProgram(base))
            return int(store::AlreadyExists);
        for (const auto& p : o.data.programs)
            if (p.file == from) {
                // The copy must exist before push_back, which may move the vector's elements and
                // leave p dangling. For the same reason the loop is left right after the
                // insertion.
                store::Program copy = p;
                copy.file = base + kProgramExt;
                if (copy.type == 1)
                    copy.type = 0;   // one entry program per project
                o.data.programs.push_back(copy);
                o.dirty |= store::Part_Programs;
                return 0;
            }
        return int(store::NoCopySource);
    });
}

// main.pro keeps its name because mainFileName always answers with it. Tasks that run the renamed
// file are updated by noteProgramRenamed, not here.
int ProgramFiles::renameFile(std::string oldName, std::string newName)
{
    return call<int>("IProgramFiles::renameFile", joinArgs({arg(oldName), arg(newName)}), false, Refused, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_p->mutex());
        OpenProject& o = m_p->open();
        const std::string from = withExt(oldName, kProgramExt);
        const std::string base = withoutExt(newName, kProgramExt);
        if (from == kMainProgram)
            return kMainFileFixed;
        if (!store::validFileBase(base))
            return int(store::BadName);
        if (m_p->hasProgram(base))
            return int(store::AlreadyExists);
        for (auto& p : o.data.programs)
            if (p.file == from) {
                p.file = base + kProgramExt;
                o.dirty |= store::Part_Programs;
                // The remembered copy source follows the rename; otherwise copiedFileName would
                // name a file that is gone.
                if (m_copied == from)
                    m_copied = p.file;
                return 0;
            }
        return int(store::NoSuchFile);
    });
}

// Removes the program from the working copy only; the store changes with the next write. Tasks
// that run it are dropped by noteProgramRemoved.
int ProgramFiles::deleteFile(std::string name)
{
    return call<int>("IProgramFiles::deleteFile", arg(name), false, Refused, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_p->mutex());
        OpenProject& o = m_p->open();
        const std::string file = withExt(name, kProgramExt);
        if (file == kMainProgram)
            return kMainFileFixed;
        auto& list = o.data.programs;
        const auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.file == file; });
        if (it == list.end())
            return int(store::NoSuchFile);
        list.erase(it);
        if (m_copied == file)
            m_copied.clear();
        o.dirty |= store::Part_Programs;
        return 0;
    });
}

int ProgramFiles::importFile(std::vector<std::string> paths, std::vector<std::string>& importedNames)
{
    // The paths are joined with semicolons only to describe the call to core(); the import works
    // on the list itself.
    std::string all;
    for (const auto& p : paths)
        all += (all.empty() ? "" : ";") + p;
    return call<int>("IProgramFiles::importFile", arg(all), false, Refused, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_p->mutex());
        OpenProject& o = m_p->open();
        if (!o.open)
            return int(store::NoProjectOpen);
        // All files are checked before any is taken in.
        std::vector<store::Program> incoming;
        for (const std::string& path : paths) {
            const QFileInfo info(QString::fromStdString(path));
            const std::string base = info.completeBaseName().toStdString();
            if (info.suffix() != QLatin1String("pro") || !store::validFileBase(base))
                return int(store::BadName);
            QByteArray bytes;
            if (!readLocalFile(path, bytes))
                return int(store::NoSuchFile);
            // Imported programs begin as type 0; if a program of that name exists, only its text
            // is used and the existing type stays.
            incoming.push_back({base + kProgramExt, 0, bytes.toStdString()});
        }
        for (store::Program& in : incoming) {
            auto it = std::find_if(o.data.programs.begin(), o.data.programs.end(),
                                   [&](const auto& p) { return p.file == in.file; });
            if (it != o.data.programs.end()) {
                it->text = in.text;   // replaces the program of that name, keeping its type
            } else {
                o.data.programs.push_back(in);
            }
            // Marks the file as changed since the last parse, so staticProgramModified reports a
            // task that runs it. Imported names are appended to the caller's list, which is not
            // cleared.
            o.programsTouched.insert(in.file);
            importedNames.push_back(toLocal(in.file));
        }
        o.dirty |= store::Part_Programs;
        return 0;
    });
}

// Writes the working text, unsaved changes included, under the program's own file name. The folder
// must exist. Work stops at the first name that cannot be exported, and files written before it
// stay.
int ProgramFiles::exportFiles(std::vector<std::string> names, std::string folder)
{
    return call<int>("IProgramFiles::exportFiles", joinArgs({arg(names.empty() ? "" : names.front()), arg(folder)}),
                     false, Refused, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_p->mutex());
        const QString dir = QString::fromStdString(folder);
        if (dir.isEmpty() || !QFileInfo(dir).isDir())
            return int(store::NoSuchFile);
        for (const std::string& name : names) {
            const std::string file = withExt(name, kProgramExt);
            const auto& list = m_p->open().data.programs;
            const auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.file == file; });
            if (it == list.end())
                return int(store::NoSuchFile);
            if (!writeLocalFile(dir + "/" + QString::fromStdString(file), QByteArray::fromStdString(it->text)))
                return int(store::IoFailed);
        }
        return 0;
    });
}

std::string ProgramFiles::mainFileName()
{
    return call<std::string>("IProgramFiles::mainFileName", {}, false, {}, [] { return std::string(kMainProgram); });
}

// --- point files, shared -----------------------------------------------------------------------

template<class I, class R>
std::string PointFilesBase<I, R>::defaultFileName(std::vector<std::string> existing, std::string baseName)
{
    // op() returns a temporary string. It lives until the end of the whole return statement, so
    // the pointer from c_str() stays valid while call runs. The other methods of this template
    // rely on the same rule.
    return call<std::string>(op("defaultFileName").c_str(), arg(baseName), false, {}, [&] {
        return toLocal(freeName(existing, baseName, "P", store::kFileNameLimit, kPointExt));
    });
}

template<class I, class R>
std::string PointFilesBase<I, R>::nameWithoutExtension(std::string name)
{
    return call<std::string>(op("nameWithoutExtension").c_str(), arg(name), false, {},
                             [&] { return pointFileBase(name); });
}

// Checks the form of the name only; whether a file of that name exists is tested when the file is
// created.
template<class I, class R>
bool PointFilesBase<I, R>::checkFileName(std::string& error, std::string name)
{
    return call<bool>(op("checkFileName").c_str(), arg(name), false, false, [&] {
        std::string why;
        if (!store::checkName(pointFileBase(name), store::kFileNameLimit, &why)) {
            error = why;
            return false;
        }
        return true;
    });
}

// Remembers the full file name after checking that the file is in the working copy, so later
// comparisons with names that carry the extension work.
template<class I, class R>
int PointFilesBase<I, R>::copyFile(std::string name)
{
    return call<int>(op("copyFile").c_str(), arg(name), false, Refused, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_p->mutex());
        const std::string file = withExt(name, kPointExt);
        if (!working(m_p->open(), file))
            return int(store::NoSuchFile);
        m_copiedFile = file;
        return 0;
    });
}

template<class I, class R>
std::string PointFilesBase<I, R>::copiedFileName()
{
    return call<std::string>(op("copiedFileName").c_str(), {}, false, {}, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_p->mutex());
        return toLocal(m_copiedFile);
    });
}

// Exports the points as last saved, so edits still waiting for saveFile are not in the exported
// file. Program export differs here, as it writes the working text.
template<class I, class R>
int PointFilesBase<I, R>::exportFiles(std::vector<std::string> names, std::string folder)
{
    return call<int>(op("exportFiles").c_str(), joinArgs({arg(names.empty() ? "" : names.front()), arg(folder)}),
                     false, Refused, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_p->mutex());
        const QString dir = QString::fromStdString(folder);
        if (dir.isEmpty() || !QFileInfo(dir).isDir())
            return int(store::NoSuchFile);
        for (const std::string& name : names) {
            const std::string file = withExt(name, kPointExt);
            std::vector<R>* points = saved(m_p->open(), file);
            if (!points)
                return int(store::NoSuchFile);
            QByteArray bytes;
            // Decided at compile time: only the branch that fits the record type is built, since
            // each JSON writer is handed its own vector type.
            if constexpr (std::is_same_v<R, RobotPointRecord>)
                bytes = store::robotPointsJson(*points);
            else
                bytes = store::jointPointsJson(*points);
            if (!writeLocalFile(dir + "/" + QString::fromStdString(file), bytes))
                return int(store::IoFailed);
        }
        return 0;
    });
}

// With alwaysFromFile the store's version replaces the working copy first and unsaved edits are
// lost. Otherwise the working points are returned as they are, and points is left alone on
// failure.
template<class I, class R>
int PointFilesBase<I, R>::loadPointFile(std::vector<R>& points, std::string file, bool alwaysFromFile)
{
    return call<int>(op("loadPointFile").c_str(), joinArgs({arg(file), arg(int(alwaysFromFile))}), false, Refused, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_p->mutex());
        OpenProject& o = m_p->open();
        if (!o.open)
            return int(store::NoProjectOpen);
        if (alwaysFromFile)
            if (const int r = reread(o, file); r != 0)
                return r;
        std::vector<R>* w = working(o, file);
        if (!w)
            return int(store::NoSuchFile);
        points = *w;
        return 0;
    });
}

// For display: labels and descriptions are converted to the local encoding, so these records are
// not meant to be written back as they are. An unknown file empties points.
template<class I, class R>
void PointFilesBase<I, R>::getFilePoints(std::string file, std::vector<R>& points)
{
    callVoid(op("getFilePoints").c_str(), arg(file), false, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_p->mutex());
        std::vector<R>* w = working(m_p->open(), file);
        points = w ? *w : std::vector<R>{};
        for (R& p : points) {
            p.label = toLocal(p.label);
            p.description = toLocal(p.description);
        }
    });
}

// Returns the records in their stored encoding, unlike getFilePoints and getFilePoint. An unknown
// file gives an empty list.
template<class I, class R>
std::vector<R> PointFilesBase<I, R>::listFilePoints(std::string file)
{
    return call<std::vector<R>>(op("listFilePoints").c_str(), arg(file), false, {}, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_p->mutex());
        std::vector<R>* w = working(m_p->open(), file);
        return w ? *w : std::vector<R>{};
    });
}

template<class I, class R>
R PointFilesBase<I, R>::getFilePoint(std::string file, int number)
{
    // A record with number -1 stands for "not found", both for a missing file or point and for a
    // refused call. Valid numbers start at 0, so it cannot be taken for a real point.
    R absent;
    absent.number = -1;
    return call<R>(op("getFilePoint").c_str(), joinArgs({arg(file), arg(number)}), false, absent, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_p->mutex());
        if (std::vector<R>* w = working(m_p->open(), file))
            for (const R& p : *w)
                if (p.number == number) {
                    R out = p;
                    out.label = toLocal(out.label);
                    out.description = toLocal(out.description);
                    return out;
                }
        return absent;
    });
}

// Searches upwards from the given number, with negative starts raised to 0. For a file holding 1
// to 240, starting at 1 gives 241 and starting at 0 gives 0. -1 means no free number up to 9999,
// or no such file.
template<class I, class R>
int PointFilesBase<I, R>::nextFreePointNo(std::string file, int from)
{
    return call<int>(op("nextFreePointNo").c_str(), joinArgs({arg(file), arg(from)}), false, -1, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_p->mutex());
        std::vector<R>* w = working(m_p->open(), file);
        if (!w)
            return -1;
        for (int n = std::max(from, 0); n < 10000; ++n)
            if (std::none_of(w->begin(), w->end(), [&](const R& p) { return p.number == n; }))
                return n;
        return -1;
    });
}

// The row is the position in the working list. Inserting, pasting, renumbering or removing points
// can shift it, so ask again after such a change.
template<class I, class R>
int PointFilesBase<I, R>::rowOfPoint(std::string file, int number)
{
    return call<int>(op("rowOfPoint").c_str(), joinArgs({arg(file), arg(number)}), false, -1, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_p->mutex());
        std::vector<R>* w = working(m_p->open(), file);
        if (!w)
            return -1;
        for (std::size_t i = 0; i < w->size(); ++i)
            if ((*w)[i].number == number)
                return int(i);
        return -1;
    });
}

namespace {
// Rules shared by insertPoint and writePoint: the number lies in 0 to 9999, a label is either
// empty or a proper name, and the description is bounded.
template<class R>
int checkPoint(const R& p)
{
    if (p.number < 0 || p.number > 9999)
        return store::BadIndex;
    if (!p.label.empty() && !store::checkName(p.label, store::kLabelLimit, nullptr))
        return store::BadName;
    // size() counts bytes, not characters: 34 Chinese characters of three UTF-8 bytes each make
    // 102 and are refused.
    if (p.description.size() > 100)
        return store::BadName;
    return 0;
}
template<class R>
void sortByNumber(std::vector<R>& v)
{
    std::stable_sort(v.begin(), v.end(), [](const R& a, const R& b) { return a.number < b.number; });
}
}

// Needs an unused number, while writePoint needs an existing one. The checks come before the list
// is touched, so a refused point leaves the file unchanged and unmarked.
template<class I, class R>
int PointFilesBase<I, R>::insertPoint(std::string file, const R& point)
{
    return call<int>(op("insertPoint").c_str(), joinArgs({arg(file), arg(point.number)}), false, Refused, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_p->mutex());
        OpenProject& o = m_p->open();
        std::vector<R>* w = working(o, file);
        if (!w)
            return int(store::NoSuchFile);
        if (const int r = checkPoint(point); r != 0)
            return r;
        if (std::any_of(w->begin(), w->end(), [&](const R& p) { return p.number == point.number; }))
            return int(store::AlreadyExists);
        w->push_back(point);
        // Appending and sorting keeps the list ascending by number, which fixes the row order that
        // rowOfPoint reports.
        sortByNumber(*w);
        setModified(o, file, true);
        return 0;
    });
}

// Replaces the whole record, label and description included. The number stays the same, so the
// list needs no sorting. flag is recorded only.
template<class I, class R>
int PointFilesBase<I, R>::writePoint(std::string file, const R& point, int flag)
{
    return call<int>(op("writePoint").c_str(), joinArgs({arg(file), arg(point.number), arg(flag)}), false, Refused, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_p->mutex());
        OpenProject& o = m_p->open();
        std::vector<R>* w = working(o, file);
        if (!w)
            return int(store::NoSuchFile);
        if (const int r = checkPoint(point); r != 0)
            return r;
        for (R& p : *w)
            if (p.number == point.number) {
                p = point;
                setModified(o, file, true);
                return 0;
            }
        return int(store::NoSuchPoint);
    });
}

// Keeps full copies of the records, so later edits or deletions in the file do not affect a paste.
// The order is that of the requested numbers, and numbers that are not found are left out.
template<class I, class R>
void PointFilesBase<I, R>::copyPoints(std::string file, std::vector<int> numbers)
{
    callVoid(op("copyPoints").c_str(), arg(file), false, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_p->mutex());
        m_copiedPoints.clear();
        if (std::vector<R>* w = working(m_p->open(), file))
            for (int n : numbers)
                for (const R& p : *w)
                    if (p.number == n)
                        m_copiedPoints.push_back(p);
    });
}

// Numbers the pasted points itself and returns the new numbers in the order of the copied points.
// The copied points are kept, so they can be pasted again or into another file.
template<class I, class R>
int PointFilesBase<I, R>::pastePoints(std::vector<int>& numbers, std::string file)
{
    return call<int>(op("pastePoints").c_str(), arg(file), false, Refused, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_p->mutex());
        OpenProject& o = m_p->open();
        std::vector<R>* w = working(o, file);
        if (!w)
            return int(store::NoSuchFile);
        if (m_copiedPoints.empty())
            return int(store::NoCopySource);
        numbers.clear();
        for (R p : m_copiedPoints) {
            // Takes the lowest free number from 1 upwards. Points already pasted are in the list
            // by then and count as used: with 1, 2 and 4 present, two pasted points become 3 and
            // 5.
            int n = 1;
            while (std::any_of(w->begin(), w->end(), [&](const R& q) { return q.number == n; }))
                ++n;
            if (n > 9999)
                return int(store::TooMany);
            p.number = n;
            p.label.clear();   // a label names one point only
            w->push_back(p);
            numbers.push_back(n);
        }
        sortByNumber(*w);
        setModified(o, file, true);
        return 0;
    });
}

// The new number must be free, so giving an existing point its own number again answers
// AlreadyExists. The label and coordinates stay with the point.
template<class I, class R>
int PointFilesBase<I, R>::renumberPoint(std::string file, int oldNumber, int newNumber)
{
    return call<int>(op("renumberPoint").c_str(), joinArgs({arg(file), arg(oldNumber), arg(newNumber)}), false,
                     Refused, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_p->mutex());
        OpenProject& o = m_p->open();
        std::vector<R>* w = working(o, file);
        if (!w)
            return int(store::NoSuchFile);
        if (newNumber < 0 || newNumber > 9999)
            return int(store::BadIndex);
        if (std::any_of(w->begin(), w->end(), [&](const R& p) { return p.number == newNumber; }))
            return int(store::AlreadyExists);
        for (R& p : *w)
            if (p.number == oldNumber) {
                p.number = newNumber;
                // Sorting moves the records, so p no longer refers to the same point afterwards;
                // the method returns without using it or continuing the loop.
                sortByNumber(*w);
                setModified(o, file, true);
                return 0;
            }
        return int(store::NoSuchPoint);
    });
}

// Erasing keeps the remaining points in order, so no sorting is needed. The number becomes free
// for nextFreePointNo and for pasted points.
template<class I, class R>
int PointFilesBase<I, R>::removePoint(std::string file, int number)
{
    return call<int>(op("removePoint").c_str(), joinArgs({arg(file), arg(number)}), false, Refused, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_p->mutex());
        OpenProject& o = m_p->open();
        std::vector<R>* w = working(o, file);
        if (!w)
            return int(store::NoSuchFile);
        const auto it = std::find_if(w->begin(), w->end(), [&](const R& p) { return p.number == number; });
        if (it == w->end())
            return int(store::NoSuchPoint);
        w->erase(it);
        setModified(o, file, true);
        return 0;
    });
}

template<class I, class R>
bool PointFilesBase<I, R>::isFileModified(std::string file)
{
    return call<bool>(op("isFileModified").c_str(), arg(file), false, false, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_p->mutex());
        return modified(m_p->open(), withExt(file, kPointExt));
    });
}

// Covers the files this class handles: files() lists the robot files in one case and the single
// joint file in the other.
template<class I, class R>
bool PointFilesBase<I, R>::isAnyFileModified()
{
    return call<bool>(op("isAnyFileModified").c_str(), {}, false, false, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_p->mutex());
        const OpenProject& o = m_p->open();
        for (const std::string& f : files(o))
            if (modified(o, f))
                return true;
        return false;
    });
}

// Undoes edits back to the last saveFile or commitFile, or to the opening if there was none. It
// works from memory; to take the store's version, use loadPointFile with alwaysFromFile.
template<class I, class R>
void PointFilesBase<I, R>::dropFileCache(std::string file)
{
    callVoid(op("dropFileCache").c_str(), arg(file), false, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_p->mutex());
        OpenProject& o = m_p->open();
        const std::string f = withExt(file, kPointExt);
        std::vector<R>* w = working(o, f);
        std::vector<R>* s = saved(o, f);
        if (w && s)
            *w = *s;
        if (w)
            setModified(o, f, false);
    });
}

// Moves the edits from the working to the saved copy, still in memory. After this the file is no
// longer modified but its part is dirty, and downloadCategory carries it to the store. flag is
// recorded only.
template<class I, class R>
int PointFilesBase<I, R>::saveFile(std::string file, int flag)
{
    return call<int>(op("saveFile").c_str(), joinArgs({arg(file), arg(flag)}), false, Refused, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_p->mutex());
        OpenProject& o = m_p->open();
        const std::string f = withExt(file, kPointExt);
        std::vector<R>* w = working(o, f);
        std::vector<R>* s = saved(o, f);
        if (!w || !s)
            return int(store::NoSuchFile);
        *s = *w;
        setModified(o, f, false);
        o.dirty |= part();
        return 0;
    });
}

// Saves the files one by one in memory. The part is marked dirty even if no file had been edited,
// so a following isProjectModified answers true.
template<class I, class R>
int PointFilesBase<I, R>::saveAllFiles()
{
    return call<int>(op("saveAllFiles").c_str(), {}, false, Refused, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_p->mutex());
        OpenProject& o = m_p->open();
        if (!o.open)
            return int(store::NoProjectOpen);
        for (const std::string& f : files(o)) {
            if (std::vector<R>* w = working(o, f); w && saved(o, f))
                *saved(o, f) = *w;
            setModified(o, f, false);
        }
        o.dirty |= part();
        return 0;
    });
}

// Does what saveFile does and, with flag 1, also writes the part at once through writeSaved. Other
// flags leave the writing to a later download.
template<class I, class R>
int PointFilesBase<I, R>::commitFile(std::string file, int flag)
{
    return call<int>(op("commitFile").c_str(), joinArgs({arg(file), arg(flag)}), false, Refused, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_p->mutex());
        OpenProject& o = m_p->open();
        const std::string f = withExt(file, kPointExt);
        std::vector<R>* w = working(o, f);
        std::vector<R>* s = saved(o, f);
        if (!w || !s)
            return int(store::NoSuchFile);
        // writeSaved sends the saved copies, so the new points must be placed there before the
        // write. The previous ones are kept to be put back if the write fails.
        const std::vector<R> before = *s;
        *s = *w;
        if (flag == 1) {
            // In force: the controller's file is the committed one, or nothing changed.
            if (const int r = m_p->writeSaved(part()); r != 0) {
                *s = before;
                return r;
            }
        } else {
            o.dirty |= part();
        }
        // Reached only on success. After a failed write the working copy still holds the edits and
        // the file stays marked as modified.
        setModified(o, f, false);
        return 0;
    });
}

// The template bodies are defined in a source file, so both uses have to be instantiated here for
// other source files to link against them.
template class PointFilesBase<IRobotPointFiles, RobotPointRecord>;
template class PointFilesBase<IJointPointFiles, JointPointRecord>;

// --- robot point files -----------------------------------------------------------------------

std::vector<RobotPointRecord>* RobotPointFiles::working(OpenProject& o, const std::string& file)
{
    // Returns a pointer into o.data.robotFiles. Adding or removing a file can move the entries, so
    // fetch the pointer again after such a change. Null means the file is not in the open project.
    const std::string f = withExt(file, kPointExt);
    for (auto& rf : o.data.robotFiles)
        if (rf.first == f)
            return &rf.second;
    return nullptr;
}

std::vector<RobotPointRecord>* RobotPointFiles::saved(OpenProject& o, const std::string& file)
{
    const std::string f = withExt(file, kPointExt);
    // Asked first because operator[] below creates a missing entry. Only files of the project may
    // get one; a listed file without a saved copy gets an empty one.
    if (!working(o, f))
        return nullptr;
    return &o.savedRobot[f];
}

// The set holds full names. Adding the extension here lets callers use either form, and setting or
// clearing a mark twice does no harm.
void RobotPointFiles::setModified(OpenProject& o, const std::string& file, bool on)
{
    const std::string f = withExt(file, kPointExt);
    if (on)
        o.robotModified.insert(f);
    else
        o.robotModified.erase(f);
}

// Looks up the name exactly as given, so it must carry the extension; isFileModified adds it and
// files() already supplies it.
bool RobotPointFiles::modified(const OpenProject& o, const std::string& file) const
{
    return o.robotModified.count(file) > 0;
}

std::vector<std::string> RobotPointFiles::files(const OpenProject& o) const
{
    std::vector<std::string> out;
    for (const auto& rf : o.data.robotFiles)
        out.push_back(rf.first);
    return out;
}

int RobotPointFiles::reread(OpenProject& o, const std::string& file)
{
    // The one file from the store: the project's other files (thousands of points each) are
    // not read and parsed for it.
    const std::string f = withExt(file, kPointExt);
    std::vector<RobotPointRecord> stored;
    // The store is read into a local first, so if that fails, the working and saved points remain
    // as they were. The file must also be part of the open project, which is tested next.
    if (const int r = store::readRobotFile(o.data.name, f, stored); r != 0)
        return r;
    std::vector<RobotPointRecord>* w = working(o, f);
    if (!w)
        return store::NoSuchFile;
    *w = stored;
    o.savedRobot[f] = std::move(stored);
    o.robotModified.erase(f);
    return 0;
}

int RobotPointFiles::newFile(std::string name)
{
    return call<int>("IRobotPointFiles::newFile", arg(name), false, Refused, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_p->mutex());
        OpenProject& o = m_p->open();
        if (!o.open)
            return int(store::NoProjectOpen);
        const std::string base = pointFileBase(name);
        // "JP" would give "JP.pts", the name under which the joint points are kept, so robot point
        // files may not use it. Paste, rename and import apply the same rule.
        if (!store::validFileBase(base) || base == "JP")
            return int(store::BadName);
        if (working(o, base))
            return int(store::AlreadyExists);
        o.data.robotFiles.push_back({base + kPointExt, {}});
        // The saved copy is created along with the working one. Both are empty and equal, so the
        // part becomes dirty but the file does not count as modified.
        o.savedRobot[base + kPointExt] = {};
        o.dirty |= store::Part_RobotPoints;
        return 0;
    });
}

// Copies the source as last saved; edits there that were not saved are not carried over. The new
// file starts with equal working and saved points.
int RobotPointFiles::pasteFile(std::string source, std::string name)
{
    return call<int>("IRobotPointFiles::pasteFile", joinArgs({arg(source), arg(name)}), false, Refused, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_p->mutex());
        OpenProject& o = m_p->open();
        const std::string base = pointFileBase(name);
        if (!store::validFileBase(base) || base == "JP")
            return int(store::BadName);
        if (working(o, base))
            return int(store::AlreadyExists);
        std::vector<RobotPointRecord>* from = saved(o, source);
        if (!from)
            return int(store::NoCopySource);
        // Taken by value before the containers grow, so the insertions below do not depend on
        // where the source points are kept.
        const std::vector<RobotPointRecord> copy = *from;
        o.data.robotFiles.push_back({base + kPointExt, copy});
        o.savedRobot[base + kPointExt] = copy;
        o.dirty |= store::Part_RobotPoints;
        return 0;
    });
}

// The saved copy, the modified mark and the remembered copy source are all keyed by file name, so
// they move together with the entry. The global file keeps its name because labelOfPoint and
// labelExists look it up by it.
int RobotPointFiles::renameFile(std::string oldName, std::string newName)
{
    return call<int>("IRobotPointFiles::renameFile", joinArgs({arg(oldName), arg(newName)}), false, Refused, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_p->mutex());
        OpenProject& o = m_p->open();
        const std::string from = withExt(oldName, kPointExt);
        const std::string base = pointFileBase(newName);
        if (from == kGlobalPointFile)
            return kMainFileFixed;
        if (!store::validFileBase(base) || base == "JP")
            return int(store::BadName);
        if (working(o, base))
            return int(store::AlreadyExists);
        for (auto& rf : o.data.robotFiles)
            if (rf.first == from) {
                rf.first = base + kPointExt;
                // The two keys differ here, because an existing name was refused above. Were they
                // equal, the erase below would remove the entry just written.
                o.savedRobot[rf.first] = o.savedRobot[from];
                o.savedRobot.erase(from);
                if (o.robotModified.erase(from))
                    o.robotModified.insert(rf.first);
                if (m_copiedFile == from)
                    m_copiedFile = rf.first;
                o.dirty |= store::Part_RobotPoints;
                return 0;
            }
        return int(store::NoSuchFile);
    });
}

// Removes the working points and the mark. The saved copy stays in savedRobot until
// notePointFileRemoved or refreshProjectFiles drops it. The global file cannot be deleted.
int RobotPointFiles::deleteFile(std::string name)
{
    return call<int>("IRobotPointFiles::deleteFile", arg(name), false, Refused, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_p->mutex());
        OpenProject& o = m_p->open();
        const std::string file = withExt(name, kPointExt);
        if (file == kGlobalPointFile)
            return kMainFileFixed;
        auto& list = o.data.robotFiles;
        const auto it = std::find_if(list.begin(), list.end(), [&](const auto& f) { return f.first == file; });
        if (it == list.end())
            return int(store::NoSuchFile);
        list.erase(it);
        o.robotModified.erase(file);
        if (m_copiedFile == file)
            m_copiedFile.clear();
        o.dirty |= store::Part_RobotPoints;
        return 0;
    });
}

int RobotPointFiles::importFile(std::vector<std::string> paths, std::vector<std::string>& importedNames)
{
    std::string all;
    for (const auto& p : paths)
        all += (all.empty() ? "" : ";") + p;
    return call<int>("IRobotPointFiles::importFile", arg(all), false, Refused, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_p->mutex());
        OpenProject& o = m_p->open();
        if (!o.open)
            return int(store::NoProjectOpen);
        // The files are checked and parsed in full before the project is changed, so one bad file
        // among several leaves the project as it was.
        std::vector<store::RobotFile> incoming;
        for (const std::string& path : paths) {
            const QFileInfo info(QString::fromStdString(path));
            const std::string base = info.completeBaseName().toStdString();
            if (info.suffix() != QLatin1String("pts") || !store::validFileBase(base) || base == "JP")
                return int(store::BadName);
            QByteArray bytes;
            if (!readLocalFile(path, bytes))
                return int(store::NoSuchFile);
            store::RobotFile rf{base + kPointExt, {}};
            if (!store::parseRobotPoints(bytes, rf.second))
                return int(store::BadFile);
            incoming.push_back(std::move(rf));
        }
        for (store::RobotFile& in : incoming) {
            if (std::vector<RobotPointRecord>* w = working(o, in.first))
                *w = in.second;
            else
                o.data.robotFiles.push_back(in);
            // Imported points count as saved at once, which replaces unsaved edits in a file of
            // that name. They still have to be downloaded, hence the dirty part below. The joint
            // point import works differently and leaves the file modified.
            o.savedRobot[in.first] = in.second;
            o.robotModified.erase(in.first);
            importedNames.push_back(toLocal(in.first));
        }
        o.dirty |= store::Part_RobotPoints;
        return 0;
    });
}

std::string RobotPointFiles::mainFileName()
{
    return call<std::string>("IRobotPointFiles::mainFileName", {}, false, {}, [] { return std::string(kGlobalPointFile); });
}

// Searches only the global file. An empty answer can mean an unlabelled point, a missing point or
// a closed project.
std::string RobotPointFiles::labelOfPoint(int number)
{
    return call<std::string>("IRobotPointFiles::labelOfPoint", arg(number), false, {}, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_p->mutex());
        if (std::vector<RobotPointRecord>* w = working(m_p->open(), kGlobalPointFile))
            for (const auto& p : *w)
                if (p.number == number)
                    return toLocal(p.label);
        return std::string();
    });
}

// The file is looked up first, so the set of modified names does not gain one that is not in the
// project.
void RobotPointFiles::setFileModified(std::string file, bool on)
{
    callVoid("IRobotPointFiles::setFileModified", joinArgs({arg(file), arg(int(on))}), false, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_p->mutex());
        if (working(m_p->open(), file))
            setModified(m_p->open(), file, on);
    });
}

// Shifts the listed points of one file and writes that file to the store in the same call. The
// order is: check everything, shift the working copy, write, then accept the result or restore it.
int RobotPointFiles::applyPointOffsets(int& status, std::vector<uint16_t> numbers, const PointBatchModifyRequest* request)
{
    return call<int>("IRobotPointFiles::applyPointOffsets", arg(int(numbers.size())), true, Refused, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_p->mutex());
        OpenProject& o = m_p->open();
        // The request states its own count, which must match the list of numbers; a null request
        // or an unknown coord value is refused here too, before any field is used further.
        if (!request || request->count != numbers.size() || request->coord > 1)
            return int(Malformed);
        // The name sits in a fixed-size array that may be filled to its end without a terminator,
        // so the length is limited to the array.
        const std::string file(request->fileName, strnlen(request->fileName, sizeof request->fileName));
        std::vector<RobotPointRecord>* w = working(o, file);
        std::vector<RobotPointRecord>* s = saved(o, file);
        if (!w || !s)
            return int(store::NoSuchFile);
        if (o.robotModified.count(withExt(file, kPointExt)))
            return int(Refused);   // unsaved edits would be mixed with the shift
        // One index of the file's points makes the batch linear in points + numbers.
        std::vector<int> rowOf(10000, -1);
        // Maps a point number to its row, with -1 for unused numbers. If the file holds points 3
        // and 7, rowOf[3] is 0 and rowOf[7] is 1.
        for (size_t i = 0; i < w->size(); ++i)
            if ((*w)[i].number >= 0 && (*w)[i].number < 10000)
                rowOf[size_t((*w)[i].number)] = int(i);
        // The numbers are all checked before the first shift, so an unknown one leaves the file
        // untouched. A uint16_t can reach 65535, so the size is tested before indexing.
        for (uint16_t n : numbers)
            if (n >= rowOf.size() || rowOf[n] < 0)
                return int(store::NoSuchPoint);
        // The offsets are applied in the base frame here whatever `coord` says: the simulated
        // robot has no tool or work-object frames to rotate them by.
        for (uint16_t n : numbers) {
            // A number listed twice is shifted twice, and the offset table below adds it twice as
            // well, so the two stay in step.
            RobotPointRecord& p = (*w)[size_t(rowOf[n])];
            p.x += request->robotOffset[0]; p.y += request->robotOffset[1]; p.z += request->robotOffset[2];
            p.a += request->robotOffset[3]; p.b += request->robotOffset[4]; p.c += request->robotOffset[5];
            for (int i = 0; i < 6; ++i)
                p.e[i] += request->extOffset[i];
        }
        // The project handed to the store has the other files as last saved, so their unsaved
        // edits are not part of it, while the shifted file keeps its new points.
        store::ProjectData d = o.data;
        for (auto& f : d.robotFiles)
            if (f.first != withExt(file, kPointExt))
                if (const auto it = o.savedRobot.find(f.first); it != o.savedRobot.end())
                    f.second = it->second;
        // Only the shifted file changes on the controller: the others are not written again
        // (a project's other files of thousands of points cost as much as the shift itself).
        const int r = store::write(d, store::Part_RobotPoints, linkHolds(), withExt(file, kPointExt));
        // The file had no unsaved edits on entry, so the saved copy is its state before the shift,
        // and copying it back undoes the whole batch.
        if (r != 0) {
            *w = *s;
            return r;
        }
        *s = *w;
        // The offset table counts only shifts the controller's file took.
        for (uint16_t n : numbers) {
            // The table is indexed by point number and grows on demand: a first shift of point 5
            // gives it six entries, of which only entry 5 is marked as used.
            if (m_offsets.size() <= n)
                m_offsets.resize(n + 1u);
            PointOffsetRecord& rec = m_offsets[n];
            rec.used = 1;
            for (int i = 0; i < 6; ++i) {
                // The table adds up successive shifts: two shifts of 2.5 along x leave 5.0 in
                // offset[0]. Places 0 to 5 hold the robot offsets and 6 to 11 the external ones.
                rec.offset[i] += request->robotOffset[i];
                rec.offset[6 + i] += request->extOffset[i];
            }
        }
        status = 2;
        return 0;
    });
}

// Resets the running totals only; the points keep the shifts they have received.
void RobotPointFiles::clearPointOffsets()
{
    callVoid("IRobotPointFiles::clearPointOffsets", {}, false, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_p->mutex());
        m_offsets.clear();
    });
}

std::vector<PointOffsetRecord> RobotPointFiles::pointOffsetTable()
{
    return call<std::vector<PointOffsetRecord>>("IRobotPointFiles::pointOffsetTable", {}, false, {}, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_p->mutex());
        return m_offsets;
    });
}

// --- the joint point file ----------------------------------------------------------------------

std::vector<JointPointRecord>* JointPointFiles::working(OpenProject& o, const std::string& file)
{
    // The joint points are a member of the project data and exist even when no project is open, so
    // open has to be tested here for the pointer to mean anything.
    return o.open && withExt(file, kPointExt) == kJointPointFile ? &o.data.jointPoints : nullptr;
}

std::vector<JointPointRecord>* JointPointFiles::saved(OpenProject& o, const std::string& file)
{
    return working(o, file) ? &o.savedJoint : nullptr;
}

// The file name is ignored because there is one joint point file, and a single flag covers it.
void JointPointFiles::setModified(OpenProject& o, const std::string&, bool on) { o.jointModified = on; }
bool JointPointFiles::modified(const OpenProject& o, const std::string&) const { return o.jointModified; }

std::vector<std::string> JointPointFiles::files(const OpenProject& o) const
{
    return o.open ? std::vector<std::string>{kJointPointFile} : std::vector<std::string>{};
}

// Goes through rereadPart, which also checks that a project is open, resets the saved copy and
// both kinds of change mark.
int JointPointFiles::reread(OpenProject&, const std::string& file)
{
    if (withExt(file, kPointExt) != kJointPointFile)
        return store::NoSuchFile;
    return m_p->rereadPart(store::Part_JointPoints);
}

int JointPointFiles::newFile(std::string name)
{
    return call<int>("IJointPointFiles::newFile", arg(name), false, Refused,
                     [] { return int(store::TooMany); });   // the project has its one joint point file
}

int JointPointFiles::pasteFile(std::string source, std::string name)
{
    return call<int>("IJointPointFiles::pasteFile", joinArgs({arg(source), arg(name)}), false, Refused,
                     [] { return int(store::TooMany); });
}

// The file name is fixed, so renaming and deleting are refused for whatever name is passed.
int JointPointFiles::renameFile(std::string oldName, std::string newName)
{
    return call<int>("IJointPointFiles::renameFile", joinArgs({arg(oldName), arg(newName)}), false, Refused,
                     [] { return kMainFileFixed; });
}

int JointPointFiles::deleteFile(std::string name)
{
    return call<int>("IJointPointFiles::deleteFile", arg(name), false, Refused, [] { return kMainFileFixed; });
}

// Replaces all joint points of the project with those in the file. The file's own base name does
// not matter; the result is reported as "JP.pts".
int JointPointFiles::importFile(std::vector<std::string> paths, std::vector<std::string>& importedNames)
{
    std::string all;
    for (const auto& p : paths)
        all += (all.empty() ? "" : ";") + p;
    return call<int>("IJointPointFiles::importFile", arg(all), false, Refused, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_p->mutex());
        OpenProject& o = m_p->open();
        if (!o.open)
            return int(store::NoProjectOpen);
        // Several files cannot be merged into one, so exactly one path is accepted; an empty list
        // is refused with the same code. This also makes paths.front() valid below.
        if (paths.size() != 1)
            return int(store::TooMany);
        const QFileInfo info(QString::fromStdString(paths.front()));
        if (info.suffix() != QLatin1String("pts"))
            return int(store::BadName);
        QByteArray bytes;
        if (!readLocalFile(paths.front(), bytes))
            return int(store::NoSuchFile);
        std::vector<JointPointRecord> points;
        if (!store::parseJointPoints(bytes, points))
            return int(store::BadFile);
        // Taken into the working copy; commitFile makes it the saved one.
        o.data.jointPoints = points;
        // Leaving the file marked as modified means dropFileCache can still return to the points
        // from before the import.
        o.jointModified = true;
        importedNames.push_back(kJointPointFile);
        return 0;
    });
}

std::string JointPointFiles::mainFileName()
{
    return call<std::string>("IJointPointFiles::mainFileName", {}, false, {}, [] { return std::string(kJointPointFile); });
}

void JointPointFiles::setFileModified(bool on)
{
    callVoid("IJointPointFiles::setFileModified", arg(int(on)), false, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_p->mutex());
        m_p->open().jointModified = on;
    });
}

// --- labels --------------------------------------------------------------------------------------

namespace {

// Bits per I/O group (standard, slave, master, memory); bytes and words follow.
constexpr int kIoGroupBits[4] = {32, 64, 64, 128};
constexpr int kAdDaChannels = 16;
constexpr int kOtherCount = 100;

// Tells how many bits one item spans: 8 for dataType 1, 16 for dataType 2, otherwise 1. ioGroup
// divides the group sizes by it.
int widthDivisor(int dataType) { return dataType == 1 ? 8 : dataType == 2 ? 16 : 1; }

// The groups lie one after another in a single index range. For ioType 2, bits start at 32 + 64 =
// 96 and count 64, giving 96 to 159; as bytes the group covers 12 to 19, as words 6 to 9. start
// and count are left alone when false is returned.
bool ioGroup(int ioType, int dataType, int& start, int& count)
{
    if (ioType < 0 || ioType > 3 || dataType < 0 || dataType > 2)
        return false;
    start = 0;
    for (int g = 0; g < ioType; ++g)
        start += kIoGroupBits[g] / widthDivisor(dataType);
    count = kIoGroupBits[ioType] / widthDivisor(dataType);
    return true;
}

// labelType indexes the prefix table directly, so callers must have limited it to the six input
// and output kinds.
std::string ioName(int labelType, int index)
{
    static const char* const prefix[6] = {"DI", "DO", "DIB", "DOB", "DIW", "DOW"};
    return std::string(prefix[labelType]) + "[" + std::to_string(index) + "]";
}

bool labelIndexValid(int labelType, int index)
{
    if (labelType >= Label_InputBit && labelType <= Label_OutputWord) {
        // The six kinds alternate input and output for bits, bytes and words, so halving the type
        // gives the data width: 0, 1 or 2.
        const int dataType = labelType / 2;
        int start = 0, count = 0;
        // The last group ends the range, so its end is the limit for the kind as a whole. For bits
        // that is 160 + 128 = 288, making 0 to 287 valid.
        ioGroup(3, dataType, start, count);
        return index >= 0 && index < start + count;
    }
    // The analog channels form two blocks of 16, at 0 to 15 and at 64 to 79; the numbers between
    // them are refused.
    if (labelType == Label_DA || labelType == Label_AD)
        return (index >= 0 && index < kAdDaChannels) || (index >= 64 && index < 64 + kAdDaChannels);
    if (labelType >= Label_B && labelType <= Label_D)
        return index >= 0 && index < kOtherCount;
    return false;
}

LabelItem makeItem(int type, int index, const std::string& name)
{
    LabelItem i;
    i.type = type;
    i.index = index;
    i.name = name;
    return i;
}

} // namespace

// Takes the labels from the store again. Label edits that were not written there are lost, along
// with their dirty bit.
int LabelCollection::loadLabels()
{
    return call<int>("ILabelCollection::loadLabels", {}, false, Refused, [&] {
        return m_p->rereadPart(store::Part_Labels);
    });
}

// Label edits already act on the one copy there is, so nothing is moved here. The dirty bit makes
// sure that they count as pending.
int LabelCollection::saveLabels()
{
    return call<int>("ILabelCollection::saveLabels", {}, false, Refused, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_p->mutex());
        if (!m_p->open().open)
            return int(store::NoProjectOpen);
        m_p->open().dirty |= store::Part_Labels;   // saved in the library, downloaded next
        return 0;
    });
}

// Lists the items of one group whether or not they have a label. Input bits of ioType 1 give
// "DI[32]" to "DI[95]". A combination out of range gives an empty list.
std::vector<LabelItem> LabelCollection::getIoItemNames(int labelType, int ioType, int dataType)
{
    return call<std::vector<LabelItem>>("ILabelCollection::getIoItemNames",
                                        joinArgs({arg(labelType), arg(ioType), arg(dataType)}), false, {}, [&] {
        std::vector<LabelItem> out;
        int start = 0, count = 0;
        if (labelType < Label_InputBit || labelType > Label_OutputWord || !ioGroup(ioType, dataType, start, count))
            return out;
        for (int i = start; i < start + count; ++i)
            out.push_back(makeItem(labelType, i, ioName(labelType, i)));
        return out;
    });
}

// addaType selects the block: 0 lists channels 0 to 15 and 1 lists 64 to 79, named for example
// "AD[64]".
std::vector<LabelItem> LabelCollection::getAdDaItemNames(int labelType, int addaType)
{
    return call<std::vector<LabelItem>>("ILabelCollection::getAdDaItemNames", joinArgs({arg(labelType), arg(addaType)}),
                                        false, {}, [&] {
        std::vector<LabelItem> out;
        if ((labelType != Label_DA && labelType != Label_AD) || addaType < 0 || addaType > 1)
            return out;
        const int start = addaType == 1 ? 64 : 0;
        for (int i = 0; i < kAdDaChannels; ++i)
            out.push_back(makeItem(labelType, start + i,
                                   std::string(labelType == Label_DA ? "DA" : "AD") + "[" + std::to_string(start + i) + "]"));
        return out;
    });
}

// The three kinds share one size, so the names run from 0 to 99 with only the prefix changing.
std::vector<LabelItem> LabelCollection::getOtherItemNames(int labelType)
{
    return call<std::vector<LabelItem>>("ILabelCollection::getOtherItemNames", arg(labelType), false, {}, [&] {
        std::vector<LabelItem> out;
        if (labelType < Label_B || labelType > Label_D)
            return out;
        const char* prefix = labelType == Label_B ? "B" : labelType == Label_R ? "R" : "D";
        for (int i = 0; i < kOtherCount; ++i)
            out.push_back(makeItem(labelType, i, std::string(prefix) + "[" + std::to_string(i) + "]"));
        return out;
    });
}

namespace {
// Shared search behind the three label lists. from and to are both included. items is emptied
// first, and the result is its new size, so 0 means no labelled item in the range.
int labelledIn(Project* p, int labelType, int from, int to, const std::vector<LabelItem>& names,
               std::vector<LabelItem>& items)
{
    std::lock_guard<std::recursive_mutex> lock(p->mutex());
    items.clear();
    for (const auto& [key, e] : p->open().data.labels) {
        if (key.first != labelType || key.second < from || key.second > to)
            continue;
        LabelItem i = makeItem(labelType, key.second, {});
        // The names come from a separate public call. If that gave an empty list, the item is
        // still returned, only without a name.
        for (const LabelItem& n : names)
            if (n.index == key.second)
                i.name = n.name;
        i.label = toLocal(e.label);
        i.description = toLocal(e.description);
        items.push_back(i);
    }
    return int(items.size());
}
}

// An invalid group empties items and returns 0, so entries from an earlier call do not remain in
// the caller's list.
int LabelCollection::getIoLabelItems(int labelType, int ioType, int dataType, std::vector<LabelItem>& items)
{
    return call<int>("ILabelCollection::getIoLabelItems", joinArgs({arg(labelType), arg(ioType), arg(dataType)}), false,
                     0, [&] {
        int start = 0, count = 0;
        if (!ioGroup(ioType, dataType, start, count)) {
            items.clear();
            return 0;
        }
        // start + count - 1 is the last index of the group, because labelledIn includes both ends.
        return labelledIn(m_p, labelType, start, start + count - 1, getIoItemNames(labelType, ioType, dataType), items);
    });
}

int LabelCollection::getAdDaLabelItems(int labelType, int addaType, std::vector<LabelItem>& items)
{
    return call<int>("ILabelCollection::getAdDaLabelItems", joinArgs({arg(labelType), arg(addaType)}), false, 0, [&] {
        const int start = addaType == 1 ? 64 : 0;
        return labelledIn(m_p, labelType, start, start + kAdDaChannels - 1, getAdDaItemNames(labelType, addaType), items);
    });
}

int LabelCollection::getOtherLabelItems(int labelType, std::vector<LabelItem>& items)
{
    return call<int>("ILabelCollection::getOtherLabelItems", arg(labelType), false, 0, [&] {
        return labelledIn(m_p, labelType, 0, kOtherCount - 1, getOtherItemNames(labelType), items);
    });
}

int LabelCollection::ioStartIndex(int ioType, int dataType)
{
    return call<int>("ILabelCollection::ioStartIndex", joinArgs({arg(ioType), arg(dataType)}), false, -1, [&] {
        int start = 0, count = 0;
        return ioGroup(ioType, dataType, start, count) ? start : -1;
    });
}

// Returns the last valid index, not the count: for bits of ioType 1 ioStartIndex gives 32 and this
// gives 95. -1 marks an invalid group in both.
int LabelCollection::ioIndexLimit(int ioType, int dataType)
{
    return call<int>("ILabelCollection::ioIndexLimit", joinArgs({arg(ioType), arg(dataType)}), false, -1, [&] {
        int start = 0, count = 0;
        return ioGroup(ioType, dataType, start, count) ? start + count - 1 : -1;
    });
}

// Sets only the label and keeps the description. The checks come before the entry is created, so a
// refused call does not leave an empty entry behind. An empty label is allowed and removes the
// label.
int LabelCollection::setItemLabel(int labelType, int index, std::string label)
{
    return call<int>("ILabelCollection::setItemLabel", joinArgs({arg(labelType), arg(index), arg(label)}), false,
                     Refused, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_p->mutex());
        OpenProject& o = m_p->open();
        if (!o.open)
            return int(store::NoProjectOpen);
        if (!labelIndexValid(labelType, index))
            return int(store::BadIndex);
        if (!label.empty() && !store::checkName(label, store::kLabelLimit, nullptr))
            return int(store::BadName);
        // Creates the entry if it is missing. One whose label and description are both empty is
        // erased again, so the map lists only items that carry something. Clearing the label of an
        // item that still has a description keeps the entry. entry must not be used after the
        // erase.
        auto& entry = o.data.labels[{labelType, index}];
        entry.label = label;
        if (entry.label.empty() && entry.description.empty())
            o.data.labels.erase({labelType, index});
        o.dirty |= store::Part_Labels;
        return 0;
    });
}

// Counterpart of setItemLabel that leaves the label alone. The limit of 100 counts bytes, as for
// point descriptions.
int LabelCollection::setItemDescription(int labelType, int index, std::string description)
{
    return call<int>("ILabelCollection::setItemDescription", joinArgs({arg(labelType), arg(index), arg(description)}),
                     false, Refused, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_p->mutex());
        OpenProject& o = m_p->open();
        if (!o.open)
            return int(store::NoProjectOpen);
        if (!labelIndexValid(labelType, index))
            return int(store::BadIndex);
        if (description.size() > 100)
            return int(store::BadName);
        auto& entry = o.data.labels[{labelType, index}];
        entry.description = description;
        if (entry.label.empty() && entry.description.empty())
            o.data.labels.erase({labelType, index});
        o.dirty |= store::Part_Labels;
        return 0;
    });
}

// --- user-defined warnings -------------------------------------------------------------------------

int WarningCollection::loadWarnings()
{
    // Restores the texts from the store, discarding warning edits that were not written there.
    return call<int>("IWarningCollection::loadWarnings", {}, false, Refused,
                     [&] { return m_p->rereadPart(store::Part_Warnings); });
}

// Only marks the part as pending; the texts reach the store with downloadCategory or storeProject.
int WarningCollection::storeWarnings()
{
    return call<int>("IWarningCollection::storeWarnings", {}, false, Refused, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_p->mutex());
        if (!m_p->open().open)
            return int(store::NoProjectOpen);
        m_p->open().dirty |= store::Part_Warnings;
        return 0;
    });
}

// The position in texts is the warning's index, so empty texts are kept in place. With no project
// open the list comes back empty.
void WarningCollection::getWarningTexts(std::vector<std::string>& texts)
{
    callVoid("IWarningCollection::getWarningTexts", {}, false, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_p->mutex());
        texts.clear();
        if (!m_p->open().open)
            return;
        for (const std::string& t : m_p->open().data.warnings)
            texts.push_back(toLocal(t));
    });
}

int WarningCollection::setWarningText(int index, std::string text)
{
    return call<int>("IWarningCollection::setWarningText", joinArgs({arg(index), arg(text)}), false, Refused, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_p->mutex());
        OpenProject& o = m_p->open();
        if (!o.open)
            return int(store::NoProjectOpen);
        if (index < 0 || index >= store::kWarningCount)
            return int(store::BadIndex);
        // checkWarningText wants a place for its message, but this method reports only the code.
        // Callers that show the reason call the check themselves.
        std::string error;
        if (!checkWarningText(error, text))
            return int(store::BadName);
        o.data.warnings[std::size_t(index)] = text;
        o.dirty |= store::Part_Warnings;
        return 0;
    });
}

// The tests run from encoding to length to characters, and error holds the message of the first
// one that fails. An empty text passes.
bool WarningCollection::checkWarningText(std::string& error, std::string text)
{
    return call<bool>("IWarningCollection::checkWarningText", arg(text), false, false, [&] {
        const QString t = QString::fromUtf8(text.data(), int(text.size()));
        // Invalid bytes are decoded to a replacement character, so encoding the text again gives
        // other bytes than the original. Comparing the two finds broken UTF-8.
        if (t.toUtf8() != QByteArray::fromStdString(text)) {
            error = "报警信息含有无法识别的字符";
            return false;
        }
        // The limit is in bytes, so a Chinese text reaches it with about a third as many
        // characters as an ASCII one.
        if (int(text.size()) > store::kWarningTextLimit) {
            error = "报警信息最多" + std::to_string(store::kWarningTextLimit) + "个字节";
            return false;
        }
        // Line breaks and tabs fall in this category too, so a warning stays on one line.
        for (const QChar c : t)
            if (c.category() == QChar::Other_Control) {
                error = "报警信息不能含有控制字符";
                return false;
            }
        return true;
    });
}

// --- reset ---------------------------------------------------------------------------------------

void resetProjectSide()
{
    // The parse state is reset before the project is closed. The services may not exist yet, hence
    // the null test; when they do, the open project is dropped with its unsaved edits.
    parse::reset();
    if (Services* s = core().services())
        s->project.closeProject();
}

} // namespace sim
