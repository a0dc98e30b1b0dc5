#include <TarvixBusiness/ProjectHelper.h>

namespace TarvixBusiness {

namespace {
constexpr int kDescriptionLimit = 100;
}

std::string ProjectHelper::ControllerActiveProjectFolder(std::string name)
{
    return "./Project/" + name;
}

bool ProjectHelper::isPointDescriptionValid(std::string& err, std::string desc, int& limit)
{
    limit = kDescriptionLimit;
    if (desc.size() <= static_cast<std::size_t>(kDescriptionLimit))
        return true;
    err = "点描述最多" + std::to_string(kDescriptionLimit) + "个字节";
    return false;
}

} // namespace TarvixBusiness
