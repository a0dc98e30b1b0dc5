#pragma once

// How the point editors keep the library's saved copy of a point file equal to what the
// controller holds.  A save writes the edits into that copy and then downloads the point
// files; when the download fails, the copy must go back to the controller's, or a later
// download of any other file, or a discard (which starts again from that copy), would send
// edits the operator dropped.  A file whose copy could not be brought back (the controller
// could not be read) is remembered: it is tried again on a discard and before every
// download, and no download goes while one stays behind.

#include "PointFileSave.h"
#include "PointRules.h"

#include <LogHelper.h>
#include <TarvixBusiness/IProject.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace PointFileSync {

// Files whose library copy may hold what the controller does not.
using Names = std::set<std::string>;

// "tray" and "tray.pts" name one file.
inline std::string fileKey(const std::string &name)
{
    static const std::string ext = ".pts";
    if (name.size() >= ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0)
        return name;
    return name + ext;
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

struct Outcome {
    int result = PointFileSave::Done;
    Names unsynced;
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
    // A copy left behind by an earlier failure goes back to the controller's first: a
    // download sends every file's copy.
    for (auto it = unsynced.begin(); it != unsynced.end();) {
        if (!fromController(files, *it, files->isFileModified(*it)))
            break;
        it = unsynced.erase(it);
    }
    if (!unsynced.empty()) {
        writeLog<spdlog::level::warn>("{} not downloaded: {} could not be read back from the controller",
                                      all ? std::string("point files") : file, *unsynced.begin());
        out.result = PointFileSave::DownloadFailed;
        out.unsynced = std::move(unsynced);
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
                unsynced.insert(fileKey(name));
        keepUnsaved();
        out.result = PointFileSave::DownloadFailed;
        out.unsynced = std::move(unsynced);
        return out;
    }
    return out;   // every copy went down: all in step
}

// Drops the edits of `file`: the library starts again from what the controller holds.  True
// when it does; false when the copy was left behind and the controller could not be read
// (the file then stays remembered).
template<class Files>
bool discard(Files *files, const std::string &file, Names &unsynced)
{
    const std::string key = fileKey(file);
    if (unsynced.count(key)) {
        if (fromController(files, file, false)) {
            unsynced.erase(key);
            return true;
        }
        files->dropFileCache(file);
        return false;
    }
    files->dropFileCache(file);   // the copy is what the controller holds
    return true;
}

// The editors' discard of a file's view: at once when the library's copy is the controller's,
// else on a worker through `runOnWorker` (the editor's runAndWait), which reads the
// controller's file again.
template<class Files, class RunOnWorker>
void dropView(Files *files, const std::string &file, Names &unsynced, RunOnWorker runOnWorker)
{
    if (!unsynced.count(fileKey(file))) {
        files->dropFileCache(file);
        return;
    }
    unsynced = runOnWorker([files, file, names = unsynced]() mutable {
        discard(files, file, names);
        return names;
    });
}

} // namespace PointFileSync
