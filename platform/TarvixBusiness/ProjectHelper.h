#pragma once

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
};

} // namespace TarvixBusiness
