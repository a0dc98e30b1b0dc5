#pragma once

#include <functional>
#include <string>

namespace TarvixBusiness {

class ProjectHelper
{
public:
    // The controller-side folder of a project.
    static std::string ControllerActiveProjectFolder(std::string name);
    // A point description of at most `limit` bytes; on false `err` tells why and `limit`
    // is where the caller cuts.
    static bool isPointDescriptionValid(std::string& err, std::string desc, int& limit);
    // Deletes a file or folder of the controller's store, given by its controller-side
    // path ("./Project/Demo", "./Import/Demo.prj").  Absolute paths and ".." are refused;
    // a path that does not exist is already deleted (0).
    static int DelFileInController(std::string address, std::string path);
    // Where an imported project file is uploaded before the controller unpacks it.
    static std::string ControllerImportPath(std::string localPath);

    // Set by the controller side that answers DelFileInController.
    using FileDeleter = std::function<int(const std::string& address, const std::string& path)>;
    static void setControllerFileDeleter(FileDeleter deleter);
};

} // namespace TarvixBusiness
