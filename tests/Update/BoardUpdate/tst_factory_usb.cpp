// Factory mode from the burn to the script's end: the A40i burner stand-in burns the slot,
// the USB link's emulated board shows its login prompt, and the loop updates it.

#include "FirmwareFolder.h"
#include "HavrekLib.h"
#include "TestFolder.h"

#include <UsbDriver/EmulatedBoard.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;
using boardemu::readText;
using boardemu::writeText;

namespace {

TEST(FactoryUsb, BurnedBoardIsLoggedInUpdatedAndFollowedToTheEnd)
{
    boardemu::TestFolder folder;
    for (const char *f : {"libPlgVector.so", "libUSBProProc.so", "libLangplg.so", "libErrCode.so"})
        fs::create_symlink(std::string(BOARDTOOLS_BIN_DIR) + "/" + f, folder.file(f));
    ::setenv("BOARDTOOLS_A40I_DEVICES", "1", 1);
    ::setenv("BOARDTOOLS_STEP_MS", "5", 1);

    const std::string root = folder.file("board");
    fs::create_directories(root + "/home/vyx/pkg");
    fs::create_directories(root + "/home/vyx/work");
    writeText(root + "/dev/null", "");
    boardemu::FirmwareFolder firmware(folder.file("fw"), "#!/bin/sh\necho 50 > /tmp/bsp_progress\nsleep 1\necho 100 > /tmp/bsp_progress\n");
    writeText(firmware.path + "/bsp_image/update.img", "image");
    UsbBoardEmu::DeviceSpec spec;
    spec.root = root;
    spec.receiver = YMODEM_TEST_RECEIVER_PATH;
    const int board = UsbBoardEmu::plug(spec);

    fs::create_directories(folder.file("logs"));
    HavrekLibCfg cfg;
    cfg.logPath = folder.file("logs/");
    auto lib = std::make_unique<HavrekLib>(&cfg);
    HavrekLibTimeOutCfg t;
    t.UnzipTimeOut = 5;
    lib->SetTimeOut(&t);
    ASSERT_EQ(lib->A40iImgBurnInit(nullptr), 0);

    UpdateCfg req;
    req.firmware_path = firmware.path;
    req.package_dir = "/home/vyx/pkg";
    req.work_dir = "/home/vyx/work";
    req.cmd_code = kCmdUsbImage;
    req.update_mode = 7;
    req.device = kDeviceA40i;
    std::strcpy(req.login_user, "root");
    ASSERT_EQ(lib->Update(req), 0);

    // The burned board boots to its login prompt.
    for (int i = 0; i < 500 && lib->GetStatus(0).status != kStatusBurnFinish; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(lib->GetStatus(0).status, kStatusBurnFinish);
    UsbBoardEmu::injectInbound(board, {'l', 'o', 'g', 'i', 'n', ':', ' '});

    FactoryTTYStatus f{};
    for (int i = 0; i < 1200; ++i) {
        f = lib->GetFactoryTTYStatus(0);
        if (f.status == 4 || f.status == 6 || f.status == 7)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(f.status, 4);
    EXPECT_EQ(f.progress, 100);
    EXPECT_NE(std::string(f.ID).find("Port"), std::string::npos) << f.ID;
    EXPECT_TRUE(fs::exists(root + "/home/vyx/work/update_package/update.cfg"));
    EXPECT_EQ(readText(root + "/tmp/bsp_progress"), "100\n");
    EXPECT_EQ(lib->GetFactoryTTYStatus(1).status, 0) << "an empty slot is never started";

    UpdateCfg stop = req;
    stop.update_mode = 8;
    EXPECT_EQ(lib->Update(stop), 0);
    lib.reset();
    UsbBoardEmu::unplugAll();
    ::unsetenv("BOARDTOOLS_A40I_DEVICES");
}

} // namespace
