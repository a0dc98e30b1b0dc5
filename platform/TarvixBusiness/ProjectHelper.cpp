/*
 * Builds controller-side paths, limits point descriptions and forwards deletions to an installed
 * callback. DelFileInController checks the path, copies the callback under the mutex and runs the
 * copy after unlocking, so setControllerFileDeleter must come first or the result is
 * kNoController.
 */
#include <TarvixBusiness/ProjectHelper.h>

#include <algorithm>
#include <mutex>

namespace TarvixBusiness {

namespace {
constexpr int kDescriptionLimit = 100;
constexpr int kNoController = -1;
constexpr int kBadPath = -2;

std::mutex& deleterMutex()
{
    static std::mutex m;
    return m;
}
ProjectHelper::FileDeleter& deleter()
{
    static ProjectHelper::FileDeleter d;
    return d;
}

// A controller-side path: relative, no "..", no backslash, no empty name.
bool isControllerPath(const std::string& path)
{
    if (path.empty() || path[0] == '/' || path.find('\\') != std::string::npos
        || path.find('\0') != std::string::npos)
        return false;
    std::size_t start = 0;
    while (start <= path.size()) {
        // Without a further slash, npos is cut to the path's size; start then becomes size + 1 and
        // ends the loop.
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string part = path.substr(start, end - start);
        // Compares whole components: "./a/../b" is refused at its third part, while "a..b" passes.
        if (part == "..")
            return false;
        start = end + 1;
    }
    return path != "." && path != "./";
}
}

int ProjectHelper::DelFileInController(std::string address, std::string path)
{
    if (!isControllerPath(path))
        return kBadPath;
    FileDeleter d;
    {
        std::lock_guard<std::mutex> lock(deleterMutex());
        d = deleter();
    }
    return d ? d(address, path) : kNoController;
}

std::string ProjectHelper::ControllerImportPath(std::string localPath)
{
    const std::size_t slash = localPath.find_last_of("/\\");
    // Both separators count, so "C:\jobs\Demo.prj" gives "./Import/Demo.prj".
    return "./Import/" + (slash == std::string::npos ? localPath : localPath.substr(slash + 1));
}

void ProjectHelper::setControllerFileDeleter(FileDeleter d)
{
    std::lock_guard<std::mutex> lock(deleterMutex());
    deleter() = std::move(d);
}

std::string ProjectHelper::ControllerActiveProjectFolder(std::string name)
{
    return "./Project/" + name;
}

bool ProjectHelper::isPointDescriptionValid(std::string& err, std::string desc, int& limit)
{
    limit = kDescriptionLimit;
    // Counts bytes: 33 Chinese characters of three UTF-8 bytes make 99 and pass, 34 make 102 and
    // fail.
    if (desc.size() <= static_cast<std::size_t>(kDescriptionLimit))
        return true;
    err = "点描述最多" + std::to_string(kDescriptionLimit) + "个字节";
    return false;
}

} // namespace TarvixBusiness
