/*
 * Writes a small firmware folder to disk for the update tests: the board image files, a nested
 * product tree and a configuration with CRLF line ends.
 */
#include "FirmwareFolder.h"

#include "TestFolder.h"

#include <filesystem>

namespace boardemu {

FirmwareFolder::FirmwareFolder(const std::string &folder, const std::string &script) : path(folder)
{
    std::filesystem::create_directories(path + "/bsp_image");
    writeText(path + "/bsp_image/hw_info.config", "board=pendant\nrevision=3\n");
    writeText(path + "/bsp_image/vyx_bsp_update.sh", script);
    std::string bsp;
    // The numbered lines come to 84,906 bytes.
    for (int i = 0; i < 4096; ++i)
        bsp += "bsp image block " + std::to_string(i) + "\n";
    writeText(path + "/bsp_image/bsp.zip", bsp);
    writeText(path + "/update.cfg", "[UpDateCfg]\r\nupdate_mode=1\r\nforce_update_flag=0\r\nkeep_me=yes\r\n");
    writeText(path + "/product_image/app/teachpad.bin", std::string(3000, 'p'));
    writeText(path + "/product_image/app/config/layout.json", "{\"rows\": 3}\n");
    // Created directly, because writeText() makes folders only for a file it writes.
    std::filesystem::create_directories(path + "/product_image/empty");
}

} // namespace boardemu
