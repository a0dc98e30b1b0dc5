/*
 * Stores robot projects as folders of JSON and program text files, and moves them between disk,
 * ProjectData and single-file bundles. Reading starts from project.json, which lists the programs,
 * robot point files and tasks, and hands over a result only when the whole folder could be read.
 * Saving and importing build a complete folder beside the project, let stage() choose the files
 * for the requested parts, and swap that folder in by renames. Shared state is the root override
 * and the list of roots already recovered, each behind its own mutex. Staging folders are named by
 * project alone, so two saves of one project must not overlap.
 */
#include "ProjectStore_p.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstdio>
#include <mutex>

#include <unistd.h>

namespace sim {
namespace store {

using TarvixBusiness::JointPointRecord;
using TarvixBusiness::RobotPointRecord;
using TarvixBusiness::TaskConfig;

namespace {

// 64 MiB, or 67,108,864 bytes, of bundle file; the contents are base64 inside it, so they come to
// about three quarters of that at most.
constexpr qint64 kBundleLimit = 64 * 1024 * 1024;
// Doubles as the mark of a project: exists() and listProjects() ignore a folder without this file.
const char kConfigFile[] = "project.json";
const char kLabelsFile[] = "labels.json";
const char kWarningsFile[] = "warnings.json";
// Lies in "points/" next to the robot point files and shares their extension, so code that cleans
// that folder has to spare it by name.
const char kJointFile[] = "JP.pts";

// A function-local static is built on first use, so root() and setRoot() also work when called
// from another file's static initialisers.
std::mutex& rootMutex()
{
    static std::mutex m;
    return m;
}
// Empty means no override is set. Hold rootMutex() while touching it.
QString& rootOverride()
{
    static QString r;
    return r;
}

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& q) { return q.toStdString(); }

// JSON has no form for NaN or infinity: Qt writes such a value as null, and readDoubles() brings
// it back as 0.
QJsonArray doubles(const double* v, int n)
{
    QJsonArray a;
    for (int i = 0; i < n; ++i)
        a.append(v[i]);
    return a;
}
// Fills all n places whatever the file holds: [1, 2] read with n = 6 gives 1, 2, 0, 0, 0, 0. Extra
// entries are ignored, and a value that is no array counts as an empty one.
void readDoubles(const QJsonValue& v, double* out, int n)
{
    const QJsonArray a = v.toArray();
    for (int i = 0; i < n; ++i)
        out[i] = i < a.size() ? a.at(i).toDouble() : 0.0;
}

// The change time of a configuration in milliseconds; false for one that no time can be
// (not a number, negative, or past what 64 bits hold: converting such a double is undefined).
bool changedTime(const QJsonObject& cfg, qint64& out)
{
    const QJsonValue v = cfg.value("changed");
    // A configuration without the key is accepted with time 0, which changedMs() also returns for
    // an unknown time.
    if (v.isUndefined()) {
        out = 0;
        return true;
    }
    const double ms = v.toDouble(-1);
    // The bound of 9.0e18 stays a little below the largest qint64, about 9.22e18, so the cast
    // below is defined for whatever passes.
    if (!v.isDouble() || !std::isfinite(ms) || ms < 0 || ms >= 9.0e18)
        return false;
    out = qint64(ms);
    return true;
}

bool parseObject(const QByteArray& bytes, const char* format, QJsonObject& out)
{
    QJsonParseError e{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &e);
    if (e.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    out = doc.object();
    return out.value("format").toString() == QLatin1String(format);
}

} // namespace

// The key names and the order x, y, z, a, b, c inside "pose" are a contract with
// parseRobotPoints(); change both together.
QByteArray robotPointsJson(const std::vector<RobotPointRecord>& points)
{
    QJsonArray list;
    for (const RobotPointRecord& p : points) {
        const double pose[6] = {p.x, p.y, p.z, p.a, p.b, p.c};
        QJsonArray cfg;
        for (int c : p.cfg)
            cfg.append(c);
        list.append(QJsonObject{{"no", p.number}, {"label", q(p.label)}, {"remark", q(p.description)},
                                {"pose", doubles(pose, 6)}, {"cfg", cfg}, {"ext", doubles(p.e, 6)}});
    }
    return QJsonDocument(QJsonObject{{"format", "pendara-robot-points"}, {"version", 1}, {"points", list}})
        .toJson(QJsonDocument::Indented);
}

// Eight joint values and six external ones per point, the same counts parseJointPoints() reads
// back.
QByteArray jointPointsJson(const std::vector<JointPointRecord>& points)
{
    QJsonArray list;
    for (const JointPointRecord& p : points)
        list.append(QJsonObject{{"no", p.number}, {"label", q(p.label)}, {"remark", q(p.description)},
                                {"joints", doubles(p.joints, 8)}, {"ext", doubles(p.ext, 6)}});
    return QJsonDocument(QJsonObject{{"format", "pendara-joint-points"}, {"version", 1}, {"points", list}})
        .toJson(QJsonDocument::Indented);
}

// On false `out` may hold the points read before the bad one, so callers parse into a vector of
// their own and pass it on only after success.
bool parseRobotPoints(const QByteArray& bytes, std::vector<RobotPointRecord>& out)
{
    QJsonObject o;
    if (!parseObject(bytes, "pendara-robot-points", o) || !o.value("points").isArray())
        return false;   // a file without its list of points is damaged, not empty
    out.clear();
    for (const QJsonValue& v : o.value("points").toArray()) {
        const QJsonObject p = v.toObject();
        RobotPointRecord r;
        // A number that is missing, not numeric or not whole becomes -1 and makes the whole file
        // damaged; 0 is accepted. Repeated numbers are not looked for, so both points are kept.
        r.number = p.value("no").toInt(-1);
        if (r.number < 0)
            return false;
        double pose[6];
        readDoubles(p.value("pose"), pose, 6);
        r.x = pose[0]; r.y = pose[1]; r.z = pose[2]; r.a = pose[3]; r.b = pose[4]; r.c = pose[5];
        // A short or missing "cfg" list is filled up with zeros, as readDoubles() does for the
        // pose.
        const QJsonArray cfg = p.value("cfg").toArray();
        for (int i = 0; i < 4; ++i)
            r.cfg[i] = i < cfg.size() ? cfg.at(i).toInt() : 0;
        readDoubles(p.value("ext"), r.e, 6);
        r.label = s(p.value("label").toString());
        r.description = s(p.value("remark").toString());
        out.push_back(r);
    }
    return true;
}

// Same contract as parseRobotPoints(): one point without a usable number fails the file, and `out`
// is then incomplete.
bool parseJointPoints(const QByteArray& bytes, std::vector<JointPointRecord>& out)
{
    QJsonObject o;
    if (!parseObject(bytes, "pendara-joint-points", o) || !o.value("points").isArray())
        return false;   // a file without its list of points is damaged, not empty
    out.clear();
    for (const QJsonValue& v : o.value("points").toArray()) {
        const QJsonObject p = v.toObject();
        JointPointRecord r;
        r.number = p.value("no").toInt(-1);
        if (r.number < 0)
            return false;
        readDoubles(p.value("joints"), r.joints, 8);
        readDoubles(p.value("ext"), r.ext, 6);
        r.label = s(p.value("label").toString());
        r.description = s(p.value("remark").toString());
        out.push_back(r);
    }
    return true;
}

namespace {

// The map is ordered by type and then index, so equal labels give the same file whatever order
// they were set in.
QByteArray labelsJson(const ProjectData& d)
{
    QJsonArray list;
    for (const auto& [key, e] : d.labels)
        list.append(QJsonObject{{"type", key.first}, {"index", key.second},
                                {"label", q(e.label)}, {"remark", q(e.description)}});
    return QJsonDocument(QJsonObject{{"format", "pendara-labels"}, {"version", 1}, {"labels", list}})
        .toJson(QJsonDocument::Indented);
}

// A text's position in the list is its warning index, so empty texts are written too; leaving them
// out would shift the later ones.
QByteArray warningsJson(const ProjectData& d)
{
    QJsonArray list;
    for (const std::string& w : d.warnings)
        list.append(q(w));
    return QJsonDocument(QJsonObject{{"format", "pendara-user-warnings"}, {"version", 1}, {"texts", list}})
        .toJson(QJsonDocument::Indented);
}

// `missing` is set before the file is opened, so a caller can tell a file that is not there from
// one that cannot be opened. `out` stays as it was when opening fails.
bool readFile(const QString& path, QByteArray& out, bool* missing = nullptr)
{
    QFile f(path);
    if (missing)
        *missing = !f.exists();
    if (!f.open(QIODevice::ReadOnly))
        return false;
    out = f.readAll();
    return true;
}

// Reads a project from its folder.
int readDir(const QString& dir, const std::string& name, ProjectData& out, std::string* error)
{
    // Sets the text and passes the code through, so that each failure below is a single return.
    auto fail = [&](int code, const QString& why) {
        if (error)
            *error = s(why);
        return code;
    };
    QByteArray bytes;
    bool missing = false;
    // No project.json means no project; one that exists but cannot be opened is an I/O failure
    // instead.
    if (!readFile(dir + "/" + kConfigFile, bytes, &missing))
        return missing ? fail(NoSuchProject, QStringLiteral("no project ") + q(name))
                       : fail(IoFailed, QStringLiteral("cannot read ") + kConfigFile);
    QJsonObject cfg;
    if (!parseObject(bytes, "pendara-project", cfg))
        return fail(BadFile, QStringLiteral("damaged ") + kConfigFile);
    // Everything is gathered here and moved to `out` at the very end, so a failed read leaves the
    // caller's data untouched.
    ProjectData d;
    // The name is the caller's, not the one stored in project.json, so a renamed or imported
    // folder reads correctly before its configuration is rewritten.
    d.name = name;
    if (!changedTime(cfg, d.changedMs))
        return fail(BadFile, QStringLiteral("damaged change time in ") + kConfigFile);
    for (const QJsonValue& v : cfg.value("programs").toArray()) {
        const QJsonObject p = v.toObject();
        Program prog;
        prog.file = s(p.value("file").toString());
        prog.type = p.value("type").toInt();
        const QString base = q(prog.file).chopped(prog.file.size() >= 4 ? 4 : 0);
        // The name becomes part of a path just below, so it has to pass the name rules first.
        // "main.pro" leaves "main", which passes; "../x.pro" leaves "../x", which fails on its
        // dots.
        if (!q(prog.file).endsWith(".pro") || !validFileBase(s(base)))
            return fail(BadFile, QStringLiteral("bad program name ") + q(prog.file));
        QByteArray text;
        // A program that is listed but cannot be read fails the whole project, unlike a point
        // file, which may be absent.
        if (!readFile(dir + "/programs/" + q(prog.file), text))
            return fail(BadFile, QStringLiteral("missing program ") + q(prog.file));
        prog.text = text.toStdString();
        d.programs.push_back(prog);
    }
    for (const QJsonValue& v : cfg.value("robotPointFiles").toArray()) {
        const std::string file = s(v.toString());
        const QString base = q(file).chopped(file.size() >= 4 ? 4 : 0);
        if (!q(file).endsWith(".pts") || !validFileBase(s(base)))
            return fail(BadFile, QStringLiteral("bad point file name ") + q(file));
        RobotFile rf{file, {}};
        QByteArray pts;
        // A listed file that is absent gives an entry without points; one that was read but does
        // not parse fails the project.
        if (readFile(dir + "/points/" + q(file), pts) && !parseRobotPoints(pts, rf.second))
            return fail(BadFile, QStringLiteral("damaged point file ") + q(file));
        d.robotFiles.push_back(std::move(rf));
    }
    for (const QJsonValue& v : cfg.value("tasks").toArray()) {
        const QJsonObject t = v.toObject();
        TaskConfig task;
        task.id = t.value("id").toInt();
        task.type = t.value("type").toInt();
        task.programFileName = s(t.value("program").toString());
        task.flag = t.value("added").toBool();
        // A task without an id reads as 0 and is refused here along with everything outside 1 to
        // 14.
        if (task.id < 1 || task.id > 14)
            return fail(BadFile, QStringLiteral("bad task id"));
        d.tasks.push_back(task);
    }
    QByteArray other;
    // Joint points, labels and warnings are optional files: absent ones leave the defaults of
    // ProjectData, damaged ones fail the read.
    if (readFile(dir + "/points/" + kJointFile, other) && !parseJointPoints(other, d.jointPoints))
        return fail(BadFile, QStringLiteral("damaged JP.pts"));
    if (readFile(dir + "/" + kLabelsFile, other)) {
        QJsonObject o;
        if (!parseObject(other, "pendara-labels", o))
            return fail(BadFile, QStringLiteral("damaged labels.json"));
        for (const QJsonValue& v : o.value("labels").toArray()) {
            const QJsonObject l = v.toObject();
            // Two entries with the same type and index collapse into one, and the later entry
            // wins.
            d.labels[{l.value("type").toInt(), l.value("index").toInt()}] =
                LabelEntry{s(l.value("label").toString()), s(l.value("remark").toString())};
        }
    }
    if (readFile(dir + "/" + kWarningsFile, other)) {
        QJsonObject o;
        if (!parseObject(other, "pendara-user-warnings", o))
            return fail(BadFile, QStringLiteral("damaged warnings.json"));
        const QJsonArray texts = o.value("texts").toArray();
        // Keeps the list at exactly kWarningCount texts: a file with 3 gives 3 texts and 97 empty
        // ones, and entries beyond 100 are ignored.
        for (int i = 0; i < kWarningCount; ++i)
            d.warnings[i] = i < texts.size() ? s(texts.at(i).toString()) : std::string();
    }
    out = std::move(d);
    return Ok;
}

// The files of one save, written into a folder of their own that nobody reads (a copy of
// the project beside it); the project changes only when that folder is swapped in whole.
class Staged
{
public:
    // Only remembers the bytes; the disk is not touched before writeAll().
    void put(const QString& path, const QByteArray& bytes) { m_files.emplace_back(path, bytes); }
    void drop(const QString& path) { m_drops.push_back(path); }

    // Writes first, then deletes, and stops at the first failure. The folder is then half done, so
    // the caller has to throw it away and not swap it in.
    int writeAll() const
    {
        for (const auto& [path, bytes] : m_files) {
            // A staged folder made for a new project has no "programs" or "points" subfolder yet.
            QDir().mkpath(QFileInfo(path).absolutePath());
            // A new file in the staged folder: the old one there may be a link to the
            // project's own file (copyTree), which must stay as it is.
            if (QFileInfo::exists(path) && !QFile::remove(path))
                return IoFailed;
            QFile f(path);
            // A short write or a failed flush, as on a full disk, has to show up here, before the
            // project's old folder is moved away.
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush())
                return IoFailed;
        }
        // A file that is already gone counts as dropped.
        for (const QString& d : m_drops)
            if (QFile::exists(d) && !QFile::remove(d))
                return IoFailed;
        return Ok;
    }

private:
    std::vector<std::pair<QString, QByteArray>> m_files;
    std::vector<QString> m_drops;
};

// Folders beside the projects while one is being saved, replaced or removed.  Their names
// start with a dot, which no project name can, so the list never shows them.
QString savingDir(const std::string& name) { return projectsDir() + "/.saving-" + q(name); }
// Kept apart from the ".saving-" name, so an import and a save do not build in the same folder.
QString incomingDir(const std::string& name) { return projectsDir() + "/.incoming-" + q(name); }
// Between the two renames of swapIn() this folder holds the project's old state, which is why
// recovery restores from this kind of folder and deletes the others.
QString replacedDir(const std::string& name) { return projectsDir() + "/.replaced-" + q(name); }
QString removedDir(const std::string& name) { return projectsDir() + "/.removed-" + q(name); }

bool copyTree(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Keeps the place inside the project: "programs/main.pro" below `from` lands at
        // "programs/main.pro" below `to`.
        const QString target = to + "/" + QDir(from).relativeFilePath(path);
        QDir().mkpath(QFileInfo(target).absolutePath());
        // Linked where the file system allows: a save stages the whole project beside itself,
        // and copying files it does not change (thousands of points each) cost more than the
        // change. Nothing writes into a staged file in place (Staged::writeAll).
        if (::link(QFile::encodeName(path).constData(), QFile::encodeName(target).constData()) != 0
            && !QFile::copy(path, target))
            return false;
    }
    // Files alone are walked, so a source without files would leave no target folder; this makes
    // sure there is one.
    return QDir().mkpath(to);
}

// Puts a whole staged folder in the project's place in two renames.  A kill between them
// leaves the old project whole under its ".replaced-" name, which the next use puts back.
int swapIn(const QString& staged, const std::string& name)
{
    const QString target = projectDir(name);
    const QString old = replacedDir(name);
    // Renaming a folder onto one that still has files in it fails, so a leftover from an earlier
    // swap has to go first.
    QDir(old).removeRecursively();
    const bool replacing = QFileInfo::exists(target);
    if (replacing && !QDir().rename(target, old))
        return IoFailed;
    if (!QDir().rename(staged, target)) {
        // The new folder did not get into place, so the old project goes back to its name. The
        // staged folder stays behind for the caller to remove.
        if (replacing)
            QDir().rename(old, target);
        return IoFailed;
    }
    // Deleted only once the new folder stands in its place; until then it is the copy to fall back
    // on.
    QDir(old).removeRecursively();
    return Ok;
}

// What an interrupted save, import or removal left: a project missing from its place comes
// back from its ".replaced-" copy, and every other dot folder goes.  Only a process that was
// killed leaves them, so this runs once a process for each store root: later, the dot
// folders may be a save in progress on another thread.
void recoverInterrupted()
{
    const QString dir = projectsDir();
    {
        static std::mutex m;
        static QStringList done;
        std::lock_guard<std::mutex> lock(m);
        // Remembered by path and not by a single flag, so that a root chosen later with setRoot()
        // gets its own recovery.
        if (done.contains(dir))
            return;
        done << dir;
    }
    const QStringList dots = QDir(dir).entryList({".saving-*", ".incoming-*", ".replaced-*", ".removed-*"},
                                                 QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& d : dots) {
        if (d.startsWith(".replaced-")) {
            // sizeof counts the terminating zero, so it gives 11 - 1 = 10 characters to skip:
            // ".replaced-Demo" becomes "Demo".
            const QString target = dir + "/" + d.mid(int(sizeof ".replaced-") - 1);
            // When the project stands in its place, the swap had gone through and only the
            // clean-up was cut short, so the old copy is deleted like the other folders.
            if (!QFileInfo::exists(target) && QDir().rename(dir + "/" + d, target))
                continue;
        }
        QDir(dir + "/" + d).removeRecursively();
    }
}

// The time is a parameter because a save stamps a new one without changing the caller's data. It
// is stored as a double, which is exact for whole numbers up to 2^53, far beyond present-day
// milliseconds.
QByteArray configJson(const ProjectData& d, qint64 changed)
{
    QJsonArray programs;
    for (const Program& p : d.programs)
        programs.append(QJsonObject{{"file", q(p.file)}, {"type", p.type}});
    QJsonArray pointFiles;
    for (const RobotFile& f : d.robotFiles)
        pointFiles.append(q(f.first));
    QJsonArray tasks;
    for (const TaskConfig& t : d.tasks)
        tasks.append(QJsonObject{{"id", t.id}, {"type", t.type}, {"program", q(t.programFileName)},
                                 {"added", t.flag}});
    return QJsonDocument(QJsonObject{{"format", "pendara-project"}, {"version", 1}, {"name", q(d.name)},
                                     {"changed", double(changed)}, {"programs", programs},
                                     {"robotPointFiles", pointFiles}, {"tasks", tasks}})
        .toJson(QJsonDocument::Indented);
}

// Only queues work in `st`, but it looks into `dir` to find what to drop or keep, so the staging
// copy has to be complete before this is called. With `parts` 0 the configuration alone is
// written.
void stage(Staged& st, const QString& dir, const ProjectData& d, unsigned parts, qint64 changed,
           const std::string& onlyRobotFile)
{
    // The configuration carries the change time, so it is written with every part.
    st.put(dir + "/" + kConfigFile, configJson(d, changed));
    if (parts & Part_Programs) {
        QStringList keep;
        for (const Program& p : d.programs) {
            st.put(dir + "/programs/" + q(p.file), QByteArray::fromStdString(p.text));
            keep << q(p.file);
        }
        // A program removed from the project still lies in the staging copy; unless it is dropped
        // here, it would stay in the folder and go into exported bundles.
        for (const QString& f : QDir(dir + "/programs").entryList({"*.pro"}, QDir::Files))
            if (!keep.contains(f))
                st.drop(dir + "/programs/" + f);
    }
    if (parts & Part_RobotPoints) {
        // JP.pts matches the "*.pts" filter below without being a robot point file, so it is kept
        // from the start.
        QStringList keep{kJointFile};
        for (const RobotFile& f : d.robotFiles) {
            // The staging copy already holds the stored files the change did not touch.
            if (onlyRobotFile.empty() || f.first == onlyRobotFile
                || !QFileInfo::exists(dir + "/points/" + q(f.first)))
                st.put(dir + "/points/" + q(f.first), robotPointsJson(f.second));
            // Kept also when it was not written again: with P.pts and Q.pts listed and only P.pts
            // changed, Q.pts would otherwise be dropped below.
            keep << q(f.first);
        }
        for (const QString& f : QDir(dir + "/points").entryList({"*.pts"}, QDir::Files))
            if (!keep.contains(f))
                st.drop(dir + "/points/" + f);
    }
    if (parts & Part_JointPoints)
        st.put(dir + "/points/" + kJointFile, jointPointsJson(d.jointPoints));
    if (parts & Part_Labels)
        st.put(dir + "/" + kLabelsFile, labelsJson(d));
    if (parts & Part_Warnings)
        st.put(dir + "/" + kWarningsFile, warningsJson(d));
}

// The projects folder itself, not its contents, marks a store as used, so the demo project does
// not come back after the last project is removed.
void seedIfNew()
{
    const QString dir = projectsDir();
    if (QDir(dir).exists()) {
        recoverInterrupted();
        return;
    }
    QDir().mkpath(dir);
    write(sample("Demo"), Part_All);
}

// Accepts the three JSON files at the top and exactly one level below "programs" or "points".
// "programs/main.pro" passes; "programs/../x.pro" has three parts and fails, as does "../x.pro",
// whose folder is neither of the two.
bool isAllowedBundlePath(const QString& rel)
{
    if (rel == kConfigFile || rel == kLabelsFile || rel == kWarningsFile)
        return true;
    const QStringList parts = rel.split('/');
    if (parts.size() != 2)
        return false;
    const QString& file = parts.at(1);
    if (parts.at(0) == "programs" && file.endsWith(".pro"))
        return validFileBase(s(file.chopped(4)));
    if (parts.at(0) == "points" && file.endsWith(".pts"))
        return validFileBase(s(file.chopped(4)));
    return false;
}

} // namespace

// An override is taken as it is; otherwise "/controller/ftp" is added to PENDARA_SANDBOX or,
// without it, to the current directory. It is worked out anew at each call, so with no override a
// change of working directory can move the store.
QString root()
{
    {
        std::lock_guard<std::mutex> lock(rootMutex());
        if (!rootOverride().isEmpty())
            return rootOverride();
    }
    const QByteArray sandbox = qgetenv("PENDARA_SANDBOX");
    const QString base = sandbox.isEmpty() ? QDir::currentPath() : QDir::cleanPath(QFile::decodeName(sandbox));
    return base + QStringLiteral("/controller/ftp");
}

void setRoot(const QString& path)
{
    std::lock_guard<std::mutex> lock(rootMutex());
    // An empty path removes the override. The path is cleaned because deleteRelative() compares it
    // as a prefix with another cleaned path, and a trailing slash would break that match.
    rootOverride() = path.isEmpty() ? QString() : QDir::cleanPath(path);
}

QString projectsDir() { return root() + QStringLiteral("/Project"); }
QString projectDir(const std::string& name) { return projectsDir() + "/" + q(name); }

// Tells the first broken rule in `error`, which may be null and is left alone on success.
bool checkName(const std::string& name, int limit, std::string* error)
{
    auto refuse = [&](const char* text) {
        if (error)
            *error = text;
        return false;
    };
    const QString n = QString::fromUtf8(name.data(), int(name.size()));
    if (n.isEmpty())
        return refuse("名称不能为空");
    // Decoding puts replacement characters in place of invalid UTF-8, so encoding again gives
    // other bytes exactly when the name was not valid.
    if (n.toUtf8() != QByteArray::fromStdString(name))
        return refuse("名称含有无法识别的字符");
    // Counts characters, not bytes: 18 Chinese characters of three bytes each make 54 bytes and
    // still fit a project name. The messages spell out 18 and 26, so they must change together
    // with the limits.
    if (n.size() > limit)
        return refuse(limit == kProjectNameLimit ? "名称长度不能超过18个字符" : "名称长度不能超过26个字符");
    // Covers decimal digits of other scripts too. at(0) relies on the check for an empty name
    // above.
    if (n.at(0).isDigit())
        return refuse("名称不能以数字开头");
    for (const QChar c : n)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_')))
            return refuse("名称只能包含字母、数字和下划线");
    return true;
}

bool validFileBase(const std::string& base)
{
    return checkName(base, kFileNameLimit, nullptr);
}

std::vector<std::string> listProjects()
{
    seedIfNew();
    std::vector<std::string> out;
    // Folders with a name that breaks the rules, or without project.json, are passed over
    // silently, by the same test as in exists().
    for (const QString& d : QDir(projectsDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        if (checkName(s(d), kProjectNameLimit, nullptr) && QFile::exists(projectsDir() + "/" + d + "/" + kConfigFile))
            out.push_back(s(d));
    return out;
}

bool exists(const std::string& name)
{
    seedIfNew();
    return checkName(name, kProjectNameLimit, nullptr) && QFile::exists(projectDir(name) + "/" + kConfigFile);
}

// Reads the configuration alone, without the points and programs. A missing project, a damaged
// file and a file without a time all give 0.
qint64 changedMs(const std::string& name)
{
    QByteArray bytes;
    QJsonObject cfg;
    qint64 ms = 0;
    if (!readFile(projectDir(name) + "/" + kConfigFile, bytes) || !parseObject(bytes, "pendara-project", cfg)
        || !changedTime(cfg, ms))
        return 0;
    return ms;
}

int read(const std::string& name, ProjectData& out, std::string* error)
{
    seedIfNew();
    if (!checkName(name, kProjectNameLimit, error))
        return BadName;
    return readDir(projectDir(name), name, out, error);
}

// Opens just project.json and the one point file, so it stays quick on a large project, and damage
// in other files does not make it fail.
int readRobotFile(const std::string& name, const std::string& file, std::vector<TarvixBusiness::RobotPointRecord>& out)
{
    seedIfNew();
    if (!checkName(name, kProjectNameLimit, nullptr))
        return BadName;
    const QString dir = projectDir(name);
    QByteArray bytes;
    bool missing = false;
    if (!readFile(dir + "/" + kConfigFile, bytes, &missing))
        return missing ? NoSuchProject : IoFailed;
    QJsonObject cfg;
    if (!parseObject(bytes, "pendara-project", cfg))
        return BadFile;
    // The file must be listed in the configuration; one that merely lies in "points/" gives
    // NoSuchFile.
    for (const QJsonValue& v : cfg.value("robotPointFiles").toArray()) {
        if (s(v.toString()) != file)
            continue;
        // As a whole read takes it: a listed file that is not there holds no points.
        std::vector<RobotPointRecord> points;
        QByteArray pts;
        if (readFile(dir + "/points/" + q(file), pts) && !parseRobotPoints(pts, points))
            return BadFile;
        out = std::move(points);
        return Ok;
    }
    return NoSuchFile;
}

int write(const ProjectData& data, unsigned parts, const std::function<bool()>& stillLinked,
          const std::string& onlyRobotFile)
{
    if (!checkName(data.name, kProjectNameLimit, nullptr))
        return BadName;
    // A save is one step that a kill cannot split: the project is copied beside itself, the
    // changed parts are written into the copy, and the copy is swapped in whole.
    const QString staging = savingDir(data.name);
    auto cleanFail = [&](int code) {
        QDir(staging).removeRecursively();
        return code;
    };
    QDir(staging).removeRecursively();
    const QString target = projectDir(data.name);
    // A stored project is staged as a full copy, so the parts not asked for survive the swap; a
    // new one starts from an empty folder.
    if (QFileInfo::exists(target) ? !copyTree(target, staging) : !QDir().mkpath(staging))
        return cleanFail(IoFailed);
    Staged st;
    // The given time is kept only when no part is named. Part_Config writes the same single file
    // but stamps the current time.
    const qint64 changed = data.changedMs > 0 && parts == 0 ? data.changedMs : QDateTime::currentMSecsSinceEpoch();
    stage(st, staging, data, parts, changed, onlyRobotFile);
    if (st.writeAll() != Ok)
        return cleanFail(IoFailed);
    // Asked after the slow work and just before the swap, so a link lost during staging leaves the
    // stored project as it was.
    if (stillLinked && !stillLinked())
        return cleanFail(-1002);
    return swapIn(staging, data.name) == Ok ? Ok : cleanFail(IoFailed);
}

int create(const std::string& name)
{
    std::string error;
    if (!checkName(name, kProjectNameLimit, &error))
        return BadName;
    // Also seeds or recovers the store on first use, which has to be over before write() makes its
    // staging folder.
    if (exists(name))
        return AlreadyExists;
    ProjectData d;
    d.name = name;
    // The smallest useful project: one entry program with an empty main and an empty P.pts.
    d.programs.push_back({"main.pro", 1, "PROC main()\nENDPROC\n"});
    d.robotFiles.push_back({"P.pts", {}});
    return write(d, Part_All);
}

int remove(const std::string& name)
{
    if (!checkName(name, kProjectNameLimit, nullptr))
        return BadName;
    if (!exists(name))
        return NoSuchProject;
    // Out of the list in one rename, then deleted: a kill never leaves half a project listed.
    const QString gone = removedDir(name);
    QDir(gone).removeRecursively();
    if (!QDir().rename(projectDir(name), gone))
        return IoFailed;
    // The result is not looked at, because the project has already left the list; remains are
    // cleared by the next removal of that name or by recovery.
    QDir(gone).removeRecursively();
    return Ok;
}

int rename(const std::string& oldName, const std::string& newName)
{
    if (!checkName(oldName, kProjectNameLimit, nullptr) || !checkName(newName, kProjectNameLimit, nullptr))
        return BadName;
    if (!exists(oldName))
        return NoSuchProject;
    // A folder without project.json is no project, yet it would still be in the way of the rename.
    if (exists(newName) || QFileInfo::exists(projectDir(newName)))
        return AlreadyExists;
    ProjectData d;
    // Read before anything moves, so a damaged project is refused while it still has its old name.
    if (const int r = read(oldName, d); r != Ok)
        return r;
    if (!QDir().rename(projectDir(oldName), projectDir(newName)))
        return IoFailed;
    // The folder carries the new name already; this brings the name inside project.json into line
    // and sets a new change time.
    d.name = newName;
    return write(d, Part_Config);
}

int copy(const std::string& source, const std::string& target)
{
    if (!checkName(target, kProjectNameLimit, nullptr))
        return BadName;
    if (exists(target))
        return AlreadyExists;
    ProjectData d;
    if (const int r = read(source, d); r != Ok)
        return r;
    // The copy is written from the data in memory, so it holds just what ProjectData carries, with
    // its own change time.
    d.name = target;
    return write(d, Part_All);
}

int exportBundle(const std::string& name, const QString& localFile)
{
    if (!exists(name))
        return NoSuchProject;
    const QString dir = projectDir(name);
    QJsonObject files;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = QDir(dir).relativeFilePath(path);
        // importBundle() refuses a whole bundle over one unknown path, so stray files in the
        // folder are left out here.
        if (!isAllowedBundlePath(rel))
            continue;
        QByteArray bytes;
        if (!readFile(path, bytes))
            return IoFailed;
        // Base64 lets program texts with arbitrary bytes pass through JSON, which holds text only.
        files.insert(rel, QString::fromLatin1(bytes.toBase64()));
    }
    const QByteArray out = QJsonDocument(QJsonObject{{"format", "pendara-project-bundle"}, {"version", 1},
                                                     {"name", q(name)}, {"files", files}})
                               .toJson(QJsonDocument::Compact);
    QDir().mkpath(QFileInfo(localFile).absolutePath());
    // Written beside the target, so the rename stays within one file system and an existing bundle
    // is replaced only by a complete one.
    const QString tmp = localFile + ".new";
    QFile f(tmp);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(out) != out.size() || !f.flush()) {
        f.close();
        QFile::remove(tmp);
        return IoFailed;
    }
    f.close();
    // The C function replaces an existing file here, whereas QFile::rename() refuses to.
    if (std::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(localFile).constData()) != 0) {
        QFile::remove(tmp);
        return IoFailed;
    }
    return Ok;
}

// An existing project of that name is replaced whole, not merged: files missing from the bundle
// are gone afterwards. It is not reported as AlreadyExists.
int importBundle(const QString& bundleFile, const std::string& name, const std::function<bool()>& stillLinked)
{
    if (!checkName(name, kProjectNameLimit, nullptr))
        return BadName;
    QFile f(bundleFile);
    if (!f.open(QIODevice::ReadOnly))
        return NoSuchFile;
    if (f.size() > kBundleLimit)
        return BadFile;
    QJsonObject bundle;
    if (!parseObject(f.readAll(), "pendara-project-bundle", bundle))
        return BadFile;
    const QJsonObject files = bundle.value("files").toObject();
    if (!files.contains(kConfigFile))
        return BadFile;
    // Has to come before the staging folder is made, since the first recovery for a root deletes
    // ".incoming-" folders.
    seedIfNew();
    const QString staging = incomingDir(name);
    QDir(staging).removeRecursively();
    auto cleanFail = [&](int code) {
        QDir(staging).removeRecursively();
        return code;
    };
    for (auto it = files.begin(); it != files.end(); ++it) {
        // Checked before the key becomes part of a path; one bad entry gives up the whole import.
        if (!isAllowedBundlePath(it.key()))
            return cleanFail(BadFile);
        const QByteArray bytes = QByteArray::fromBase64(it.value().toString().toLatin1());
        const QString path = staging + "/" + it.key();
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            return cleanFail(IoFailed);
    }
    ProjectData check;
    // Reads the unpacked folder as a stored project would be read, so a bundle with a missing
    // program or a damaged file is turned down while the existing project is untouched.
    if (readDir(staging, name, check, nullptr) != Ok)
        return cleanFail(BadFile);
    // The stored configuration names the project by its folder.
    check.name = name;
    {
        Staged st;
        // With no part named only project.json is rewritten, with the new name and the current
        // time; the other files stay byte for byte as they were unpacked.
        stage(st, staging, check, 0, QDateTime::currentMSecsSinceEpoch(), {});
        if (st.writeAll() != Ok)
            return cleanFail(IoFailed);
    }
    if (stillLinked && !stillLinked())
        return cleanFail(-1002);
    return swapIn(staging, name) == Ok ? Ok : cleanFail(IoFailed);
}

int deleteRelative(const std::string& relative)
{
    QString rel = q(relative);
    if (rel.startsWith("./"))
        rel = rel.mid(2);
    // Resolves ".." before the comparison below: "Project/../../x" ends up beside the root and is
    // refused.
    const QString path = QDir::cleanPath(root() + "/" + rel);
    // The slash matters: without it a neighbour such as "ftp2" would match the root "ftp". It also
    // refuses the root itself, which an empty path comes down to.
    if (!path.startsWith(root() + "/"))
        return BadName;
    const QFileInfo info(path);
    // exists() follows links and is false for one whose target is gone; the second test lets such
    // a link be deleted too.
    if (!info.exists() && !info.isSymLink())
        return Ok;
    // A link to a folder is removed as a link further down, so the folder it points to keeps its
    // contents.
    if (info.isDir() && !info.isSymLink())
        return QDir(path).removeRecursively() ? Ok : IoFailed;
    return QFile::remove(path) ? Ok : IoFailed;
}

// Keeps the change time held in the data, whereas a save of any part stamps the current one.
QByteArray programsConfigJson(const ProjectData& data)
{
    return configJson(data, data.changedMs);
}

void clearAll()
{
    QDir(projectsDir()).removeRecursively();
    // The empty folder is made again on purpose: without it seedIfNew() would take the store for
    // new and write the demo project.
    QDir().mkpath(projectsDir());
    QDir(root() + "/Import").removeRecursively();
}

} // namespace store
} // namespace sim
