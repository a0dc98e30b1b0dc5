#pragma once

// How the point editors and the project details keep the library's saved copy of a point
// file equal to what the controller holds.  A save writes the edits into that copy and then
// downloads the point files; when the download fails, the copy must go back to the
// controller's, or a later download of any other file, or a discard (which starts again from
// that copy), would send edits the operator dropped.  A file whose copy could not be brought
// back (the controller could not be read) is remembered in the project's ledger
// (PointFileLedger.h): it is tried again before every download, on a discard and on a
// reopening, and no download goes while one stays behind.

#include "PointFileSave.h"
#include "PointRules.h"

#include <LogHelper.h>
#include <TarvixBusiness/IProject.h>

#include <map>
#include <string>
#include <vector>

namespace PointFileSync {

// What the library's copy of a remembered file holds besides the controller's.
enum class Copy {
    Kept,      // saved edits the operator still has on screen, marked unsaved
    Dropped,   // edits the operator dropped: nothing of the copy may go down
};

// Files whose library copy may hold what the controller does not, by fileKey().
using Names = std::map<std::string, Copy>;

// "tray" and "tray.pts" name one file.
inline std::string fileKey(const std::string &name)
{
    static const std::string ext = ".pts";
    if (name.size() >= ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0)
        return name;
    return name + ext;
}

inline bool dropped(const Names &names, const std::string &file)
{
    const auto it = names.find(fileKey(file));
    return it != names.end() && it->second == Copy::Dropped;
}

// Reads `file` again from the controller into the library (copy and working points).  With
// `keepEdits` the working points the operator sees stay as they were, still unsaved.  False
// when the controller's file could not be read; the library is then as it was.
template<class Files>
bool fromController(Files *files, const std::string &file, bool keepEdits)
{
    using Record = typename decltype(files->listFilePoints(file))::value_type;
    std::vector<Record> edits;
    if (keepEdits)
        edits = files->listFilePoints(file);
    std::vector<Record> held;
    if (files->loadPointFile(held, file, true) != 0)
        return false;
    if (!keepEdits)
        return true;
    // The edits again over the controller's points, one point at a time.
    std::map<int, const Record *> wanted, have;
    for (const Record &p : edits)
        wanted[p.number] = &p;
    for (const Record &p : held)
        have[p.number] = &p;
    int failed = 0;
    for (const auto &h : have)
        if (!wanted.count(h.first) && files->removePoint(file, h.first) != 0)
            ++failed;
    for (const auto &w : wanted) {
        const auto it = have.find(w.first);
        if (it == have.end())
            failed += files->insertPoint(file, *w.second) != 0;
        else if (!PointRules::samePoint(*w.second, *it->second))
            failed += files->writePoint(file, *w.second, 1) != 0;
    }
    if (failed)
        writeLog<spdlog::level::warn>("{}: {} edits could not be kept after reading it again", file, failed);
    return true;
}

// Brings every remembered copy back to the controller's before a download (a download sends
// every file's copy): a kept file keeps its marked edits on screen, a dropped one keeps
// nothing.  The files brought back leave `names`; the result is the first one that could not
// be read (empty when none stays behind).  Runs on a worker.
template<class Files>
std::string bringBack(Files *files, Names &names)
{
    for (auto it = names.begin(); it != names.end();) {
        const bool keep = it->second == Copy::Kept && files->isFileModified(it->first);
        if (!fromController(files, it->first, keep))
            return it->first;
        it = names.erase(it);
    }
    return {};
}

struct Outcome {
    int result = PointFileSave::Done;
    Names unsynced;
    std::string blockedBy;   // with Blocked: the file that could not be read back
};

// Saves one file (or all, with `all`), and downloads the point files of `category`.  `carried`
// are the files whose edits this save carries; on a failure they stay marked as unsaved
// (`markUnsaved`) with their edits, and the library's copy is the controller's again.
// `unsynced` comes back as it is after the call.  Runs on a worker.
template<class Files, class MarkUnsaved>
Outcome saveAndDownload(TarvixBusiness::IProject *project, Files *files, int category, const std::string &file,
                        bool all, const std::vector<std::string> &carried, Names unsynced, MarkUnsaved markUnsaved)
{
    Outcome out;
    auto keepUnsaved = [&] {
        for (const std::string &name : carried)
            markUnsaved(name);
    };
    // A copy left behind by an earlier failure goes back to the controller's first.
    if (std::string left = bringBack(files, unsynced); !left.empty()) {
        writeLog<spdlog::level::warn>("{} not downloaded: {} could not be read back from the controller",
                                      all ? std::string("point files") : file, left);
        out.result = PointFileSave::Blocked;
        out.unsynced = std::move(unsynced);
        out.blockedBy = std::move(left);
        return out;
    }
    const int saved = all ? files->saveAllFiles() : files->saveFile(file, 1);
    if (saved != 0) {
        keepUnsaved();
        out.result = PointFileSave::SaveFailed;
        return out;
    }
    project->refreshProjectFiles();
    if (project->downloadCategory(category, 0) != 0) {
        // Saved here but not on the controller: the copy goes back, the edits stay shown.
        for (const std::string &name : carried)
            if (!fromController(files, name, true))
                unsynced.emplace(fileKey(name), Copy::Kept);
        keepUnsaved();
        out.result = PointFileSave::DownloadFailed;
        out.unsynced = std::move(unsynced);
        return out;
    }
    return out;   // every copy went down: all in step
}

// Drops the edits of `file`: the library starts again from what the controller holds.  True
// when it does; false when the controller could not be read: the file then stays remembered
// as dropped, so that neither a reopening nor a download takes the copy for the controller's.
template<class Files>
bool discard(Files *files, const std::string &file, Names &unsynced)
{
    const std::string key = fileKey(file);
    if (unsynced.count(key)) {
        if (fromController(files, file, false)) {
            unsynced.erase(key);
            return true;
        }
        files->dropFileCache(file);   // the edits leave the screen; the mark stays here
        unsynced[key] = Copy::Dropped;
        return false;
    }
    files->dropFileCache(file);   // the copy is what the controller holds
    return true;
}

// The editors' discard of a file's view: at once when the library's copy is the controller's,
// else on a worker through `runOnWorker` (the editor's runAndWait), which reads the
// controller's file again.  False when the controller could not be read (see discard()).
template<class Files, class RunOnWorker>
bool dropView(Files *files, const std::string &file, Names &unsynced, RunOnWorker runOnWorker)
{
    if (!unsynced.count(fileKey(file))) {
        files->dropFileCache(file);
        return true;
    }
    struct Dropped {
        bool reached = false;
        Names names;
    };
    const Dropped d = runOnWorker([files, file, names = unsynced]() mutable {
        Dropped out;
        out.reached = discard(files, file, names);
        out.names = std::move(names);
        return out;
    });
    unsynced = d.names;
    return d.reached;
}

// An editor's discard of `file`: its view goes back to the controller's file, and the
// operator is told when that could not be read (once, when the file was not dropped yet).
template <class Files, class RunOnWorker>
bool dropViewAndTell(Files *files, const std::string &file, Names &behind, RunOnWorker runOnWorker)
{
    const bool wasDropped = dropped(behind, file);
    const bool reached = dropView(files, file, behind, std::move(runOnWorker));
    if (!reached && !wasDropped)
        PointFileSave::reportDropNotReached(QString::fromStdString(file));
    else if (reached)
        PointFileSave::reportRead(QString::fromStdString(file));
    return reached;
}

// Whether an editor may build on the library's copy of `file`: not while it holds edits the
// operator dropped (the operator is told).
inline bool editableOrTell(const Names &behind, const std::string &file)
{
    if (!dropped(behind, file))
        return true;
    PointFileSave::reportStillUnread(QString::fromStdString(file));
    return false;
}

} // namespace PointFileSync
