#pragma once
// A firmware folder on the PC as the host hands it to the library: bsp_image with its four
// files, product_image with a small tree, and update.cfg.

#include <string>

namespace boardemu {

struct FirmwareFolder
{
    // script: the text of vyx_bsp_update.sh (the board runs it on the emulated board only).
    explicit FirmwareFolder(const std::string &path, const std::string &script = "#!/bin/sh\necho 100 > /tmp/bsp_progress\n");
    std::string path;
};

} // namespace boardemu
