/*
 * Reads and edits stored projects by name, working on the store directly instead of going through
 * the service calls. Getters load the project and return a copy of the part asked for. Most
 * setters pass an edit to one shared helper that loads the project, changes it in memory and
 * writes it back. No project data is kept here between calls, so each call starts from what the
 * store holds at that moment.
 */
#include "../ServiceCall_p.h"
#include "../Services_p.h"

#include <QDir>

namespace sim {
namespace projects {

namespace {
// Runs edit on a copy in memory and writes all parts only if edit returns true. An edit may
// therefore give up halfway, since its partial changes are dropped with the copy. False can mean a
// failed read, a refused edit or a failed write.
template<class F>
bool change(const std::string& project, F edit)
{
    store::ProjectData d;
    if (store::read(project, d) != store::Ok)
        return false;
    if (!edit(d))
        return false;
    return store::write(d, store::Part_All) == store::Ok;
}

// The read result is dropped, so the getters built on this have no way to report a project that
// cannot be read.
store::ProjectData readOrEmpty(const std::string& project)
{
    store::ProjectData d;
    store::read(project, d);
    return d;
}
}

QString storeRoot() { return store::root(); }
void setStoreRoot(const QString& path) { store::setRoot(path); }
void clear() { store::clearAll(); }

// Removing any project of that name before the write keeps its old content from mixing with the
// sample.
void seedSample(const std::string& name)
{
    QDir().mkpath(store::projectsDir());
    store::ProjectData d = store::sample(name);
    store::remove(name);
    store::write(d, store::Part_All);
}

std::vector<std::string> list() { return store::listProjects(); }
bool exists(const std::string& name) { return store::exists(name); }
QString folder(const std::string& name) { return store::projectDir(name); }

std::vector<Program> programs(const std::string& project)
{
    std::vector<Program> out;
    for (const store::Program& p : readOrEmpty(project).programs)
        out.push_back({p.file, p.type, p.text});
    return out;
}

bool setPrograms(const std::string& project, const std::vector<Program>& list)
{
    return change(project, [&](store::ProjectData& d) {
        d.programs.clear();
        for (const Program& p : list) {
            // The length test has to come first: on a name shorter than four characters the
            // subtraction would wrap around and compare would throw. It also demands a base name,
            // so "a.pro" passes the test and ".pro" does not. One bad name refuses the whole list
            // and leaves the stored programs as they were.
            if (p.file.size() < 5 || p.file.compare(p.file.size() - 4, 4, ".pro") != 0
                || !store::validFileBase(p.file.substr(0, p.file.size() - 4)))
                return false;
            d.programs.push_back({p.file, p.type, p.text});
        }
        return true;
    });
}

std::vector<TarvixBusiness::RobotPointRecord> robotPoints(const std::string& project, const std::string& file)
{
    // The loop may run over a member of the returned temporary because naming the member directly
    // keeps the whole object alive. An accessor function returning a reference would not do that
    // before C++23.
    for (const auto& f : readOrEmpty(project).robotFiles)
        if (f.first == file)
            return f.second;
    return {};
}

// Replaces the points of a file already in the project, or appends a new file at the end. The name
// is checked before the project is loaded.
bool setRobotPoints(const std::string& project, const std::string& file,
                    const std::vector<TarvixBusiness::RobotPointRecord>& points)
{
    if (file.size() < 5 || file.compare(file.size() - 4, 4, ".pts") != 0
        || !store::validFileBase(file.substr(0, file.size() - 4)))
        return false;
    return change(project, [&](store::ProjectData& d) {
        for (auto& f : d.robotFiles)
            if (f.first == file) {
                f.second = points;
                return true;
            }
        d.robotFiles.push_back({file, points});
        return true;
    });
}

std::vector<std::string> robotPointFiles(const std::string& project)
{
    std::vector<std::string> out;
    for (const auto& f : readOrEmpty(project).robotFiles)
        out.push_back(f.first);
    return out;
}

std::vector<TarvixBusiness::JointPointRecord> jointPoints(const std::string& project)
{
    return readOrEmpty(project).jointPoints;
}

bool setJointPoints(const std::string& project, const std::vector<TarvixBusiness::JointPointRecord>& points)
{
    return change(project, [&](store::ProjectData& d) {
        d.jointPoints = points;
        return true;
    });
}

std::map<std::pair<int, int>, std::pair<std::string, std::string>> labels(const std::string& project)
{
    std::map<std::pair<int, int>, std::pair<std::string, std::string>> out;
    for (const auto& [key, e] : readOrEmpty(project).labels)
        out[key] = {e.label, e.description};
    return out;
}

bool setLabel(const std::string& project, int labelType, int index, const std::string& label,
              const std::string& description)
{
    return change(project, [&](store::ProjectData& d) {
        // A label is erased only when both texts are empty; with just one of them empty the entry
        // stays.
        if (label.empty() && description.empty())
            d.labels.erase({labelType, index});
        else
            d.labels[{labelType, index}] = {label, description};
        return true;
    });
}

std::vector<std::string> warnings(const std::string& project)
{
    return readOrEmpty(project).warnings;
}

bool setWarning(const std::string& project, int index, const std::string& text)
{
    return change(project, [&](store::ProjectData& d) {
        // The bound is the fixed warning count, so the access below relies on a loaded project
        // holding that many entries.
        if (index < 0 || index >= store::kWarningCount)
            return false;
        d.warnings[std::size_t(index)] = text;
        return true;
    });
}

std::vector<TarvixBusiness::TaskConfig> tasks(const std::string& project)
{
    return readOrEmpty(project).tasks;
}

bool setTasks(const std::string& project, const std::vector<TarvixBusiness::TaskConfig>& list)
{
    return change(project, [&](store::ProjectData& d) {
        d.tasks = list;
        return true;
    });
}

// Does not use the shared helper, because that writes all parts; here only the time changes and no
// part flag is passed.
bool setChangeTime(const std::string& project, qint64 msecsSinceEpoch)
{
    store::ProjectData d;
    if (store::read(project, d) != store::Ok)
        return false;
    d.changedMs = msecsSinceEpoch;
    return store::write(d, 0) == store::Ok;
}

void closeOpenProject()
{
    // Does nothing when there are no services.
    if (Services* s = core().services())
        s->project.closeProject();
}

bool parseRunning() { return parse::running(); }

} // namespace projects
} // namespace sim
