#pragma once

// The controller's project store on disk: one folder per project below "<store>/Project/",
// in the format README.md describes.  Private to PendaraSim; every write goes through a
// staged set of whole-file replacements, so that a failure leaves the store as it was.

#include <TarvixBusiness/ProjectRecords.h>

#include <QByteArray>
#include <QString>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace sim {
namespace store {

// Result codes of the project side (besides the simulator's fault codes).
enum Code : int {
    Ok = 0,
    NoSuchProject = 2,
    AlreadyExists = 3,
    BadName = 4,
    NoSuchFile = 5,
    IoFailed = 6,
    BadFile = 7,
    TooMany = 8,
    CompileFailed = 9,
    NoProjectOpen = 10,
    NoSuchPoint = 11,
    BadIndex = 12,
    NoCopySource = 13,
};

constexpr int kProjectNameLimit = 18;       // characters
constexpr int kFileNameLimit = 26;          // characters, without the extension
constexpr int kLabelLimit = 20;             // characters
constexpr int kWarningCount = 100;
constexpr int kWarningTextLimit = 80;       // bytes
constexpr int kMaxPrograms = 64;
constexpr int kMaxRobotPointFiles = 16;

struct Program {
    std::string file;           // "main.pro"
    int type = 0;               // 0 general, 1 entry, 2 interrupt
    std::string text;
};

struct LabelEntry {
    std::string label;
    std::string description;
};

using RobotFile = std::pair<std::string, std::vector<TarvixBusiness::RobotPointRecord>>;

struct ProjectData {
    std::string name;
    std::vector<Program> programs;                      // project order
    std::vector<RobotFile> robotFiles;                  // project order, "P.pts" among them
    std::vector<TarvixBusiness::JointPointRecord> jointPoints;   // "JP.pts"
    std::map<std::pair<int, int>, LabelEntry> labels;   // (label type, absolute index)
    std::vector<std::string> warnings = std::vector<std::string>(kWarningCount);
    std::vector<TarvixBusiness::TaskConfig> tasks;      // ids 1..14
    qint64 changedMs = 0;
};

// Categories a write carries (bit set).
enum Part : unsigned {
    Part_Config = 1,
    Part_Programs = 2,
    Part_RobotPoints = 4,
    Part_JointPoints = 8,
    Part_Labels = 16,
    Part_Warnings = 32,
    Part_All = 63,
};

// The store root (the controller's FTP folder) and the projects' folder below it.
QString root();
void setRoot(const QString& path);
QString projectsDir();
QString projectDir(const std::string& name);

// Name rules: 1..limit characters, letters (any script), digits and "_", not starting with
// a digit; so no separator, no "..", no dot at all.
bool checkName(const std::string& name, int limit, std::string* error);
bool validFileBase(const std::string& base);

std::vector<std::string> listProjects();            // sorted by name
bool exists(const std::string& name);
qint64 changedMs(const std::string& name);          // 0 when unknown

int read(const std::string& name, ProjectData& out, std::string* error = nullptr);
// Reads one robot point file of a stored project ("P.pts"), without the rest of the project.
int readRobotFile(const std::string& name, const std::string& file, std::vector<TarvixBusiness::RobotPointRecord>& out);
// Writes the given parts of `data`; `stillLinked` is asked once before anything is replaced.
// With `onlyRobotFile` named, the robot point part writes that one file and keeps the others
// as they are stored (a change that touched one file rewrites one file).
int write(const ProjectData& data, unsigned parts, const std::function<bool()>& stillLinked = {},
          const std::string& onlyRobotFile = {});

int create(const std::string& name);
int remove(const std::string& name);
int rename(const std::string& oldName, const std::string& newName);
int copy(const std::string& source, const std::string& target);

// A project as one ".prj" file and back.
int exportBundle(const std::string& name, const QString& localFile);
int importBundle(const QString& bundleFile, const std::string& name,
                 const std::function<bool()>& stillLinked = {});
// Deletes a path relative to the store root; a missing one counts as deleted.
int deleteRelative(const std::string& relative);

// The point files' serialised form, also used for single-file import and export.
QByteArray robotPointsJson(const std::vector<TarvixBusiness::RobotPointRecord>& points);
bool parseRobotPoints(const QByteArray& bytes, std::vector<TarvixBusiness::RobotPointRecord>& out);
QByteArray jointPointsJson(const std::vector<TarvixBusiness::JointPointRecord>& points);
bool parseJointPoints(const QByteArray& bytes, std::vector<TarvixBusiness::JointPointRecord>& out);

// Serialised forms, shared with the bundle.
QByteArray programsConfigJson(const ProjectData& data);
ProjectData sample(const std::string& name);
void clearAll();

} // namespace store
} // namespace sim
