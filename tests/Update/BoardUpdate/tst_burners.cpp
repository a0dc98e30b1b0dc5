// The vendor burners and the factory loop against the stand-ins of the vendors' tools.

#include "Burners.h"
#include "FirmwareFolder.h"
#include "HavrekLib.h"
#include "TestFolder.h"
#include "UpdatePackage.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;
using boardemu::readText;
using boardemu::writeText;

namespace {

// Runs HavrekLib's burn requests against replacement vendor tools and checks them through the
// result Update returns, the status GetStatus reports and the calls the tools record in tools.log.
// The BurnerTest fixture links the tools into a temporary folder, and environment variables tell
// them how many boards there are and which step fails. A test loads the tools it needs through an
// init call, sends a request with Update and then searches the log. The init has to come first,
// because a request whose burner was not loaded ends with kResultBurnError.
const char *const kToolFiles[] = {"libPlgVector.so", "libUSBProProc.so", "libLangplg.so", "libErrCode.so",
                                  "libPhoenixCardFun.so", "libRKUpgrade.so", "afptool", "rkImageMaker"};
// SetUp clears these before each test. The environment belongs to the whole process, so a switch
// that a test sets but that is missing here would carry over into the next test.
const char *const kSettings[] = {"BOARDTOOLS_A40I_DEVICES", "BOARDTOOLS_A40I_FAIL", "BOARDTOOLS_CARD_INIT", "BOARDTOOLS_CARD_FAIL",
                                 "BOARDTOOLS_RK_DEVICES", "BOARDTOOLS_RK_TYPE", "BOARDTOOLS_RK_FAIL"};

// Gives each test its own tools, firmware folder, log and library, plus a request that is already
// filled in. Tests change just the fields they are about, such as device, cmd_code or update_mode.
class BurnerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char *s : kSettings)
            ::unsetenv(s);
        ::setenv("BOARDTOOLS_RECORD", folder.file("tools.log").c_str(), 1);
        ::setenv("BOARDTOOLS_STEP_MS", "5", 1);
        fs::create_directories(folder.file("tools"));
        for (const char *f : kToolFiles) {
            // Each tool is linked twice, beside the working data and in tools/, the folder handed
            // to SetToolFolder. BurnsWithoutTheirToolFailAtOnce removes the second set to make the
            // RK3568 init fail.
            fs::create_symlink(std::string(BOARDTOOLS_BIN_DIR) + "/" + f, folder.file(f));
            fs::create_symlink(std::string(BOARDTOOLS_BIN_DIR) + "/" + f, folder.file(std::string("tools/") + f));
        }
        firmware = std::make_unique<boardemu::FirmwareFolder>(folder.file("fw"));
        writeText(firmware->path + "/bsp_image/update.img", "A40i image");
        fs::create_directories(folder.file("logs"));
        HavrekLibCfg cfg;
        cfg.logPath = folder.file("logs/");
        lib = std::make_unique<HavrekLib>(&cfg);
        lib->SetToolFolder(folder.file("tools/"));
        HavrekLibTimeOutCfg t;
        // In seconds, and kept short because several tests let a wait run out on purpose.
        // A40iBurnWithoutABoardEndsWhenTheWaitRunsOut measures against this 2, so change both
        // together.
        t.WaitDeviceInsertTimeOut = 2;
        t.ImgBurnTimeout = 2;
        lib->SetTimeOut(&t);
        req.firmware_path = firmware->path;
        req.package_dir = folder.file("card");
        req.work_dir = "/home/vyx/work";
        req.cmd_code = kCmdUsbImage;
        req.update_mode = 6;
        req.erase_flag = true;
    }
    void TearDown() override
    {
        // The library goes first, while the record variable is still set and the folder with its
        // tools and logs still exists.
        lib.reset();
        ::unsetenv("BOARDTOOLS_RECORD");
    }
    std::string calls() const { return readText(folder.file("tools.log")); }

    // A bsp.zip as the RK3568 tools expect it: the image files and the package list.
    void rkBsp()
    {
        writeText(folder.file("bspsrc/Image/MiniLoaderAll.bin"), "LOADER");
        writeText(folder.file("bspsrc/Image/rootfs.img"), std::string(5000, 'r'));
        writeText(folder.file("bspsrc/package-file"), "package-file\tpackage-file\n");
        std::string error;
        // A failed ASSERT leaves just this helper, not the test that called it, so the test would
        // carry on without a bsp.zip.
        ASSERT_TRUE(havrek::writeZip(firmware->path + "/bsp_image/bsp.zip",
                                     {{"MiniLoaderAll.bin", folder.file("bspsrc/Image/MiniLoaderAll.bin")},
                                      {"rootfs.img", folder.file("bspsrc/Image/rootfs.img")},
                                      {"package-file", folder.file("bspsrc/package-file")}},
                                     6, error))
            << error;
    }

    // Members are destroyed in reverse order, so the folder has to stay declared before the
    // objects that work inside it.
    boardemu::TestFolder folder;
    std::unique_ptr<boardemu::FirmwareFolder> firmware;
    std::unique_ptr<HavrekLib> lib;
    UpdateCfg req;
};

// Polls every 10 ms, so the default of 5000 gives 500 rounds. The last call after the loop catches
// a condition that came true during the final sleep, and it is the single check when ms is below
// 10.
template <typename Pred>
bool waitFor(Pred pred, int ms = 5000)
{
    for (int i = 0; i < ms / 10; ++i) {
        if (pred())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return pred();
}

TEST(A40iCodes, KnownCodesHaveTheirTextUnknownOnesNone)
{
    struct Case { std::uintptr_t code; const char *text; };
    // The last two rows, 0x999 and 0, are codes without a text and must give an empty string, not
    // some placeholder.
    for (const Case c : {Case{0x100, "检测失败"}, Case{0x163, "烧写rootfs失败"}, Case{0x168, "烧写量产结束标识符失败"},
                         Case{0x55, "完成，正在复位..."}, Case{0x61, "正在下载分区11"}, Case{0x51, "存储设备扫描 "}, Case{0x999, ""},
                         Case{0, ""}})
        EXPECT_EQ(havrek::a40iCodeText(c.code), c.text) << std::hex << c.code;
    // The wording for 0x54 is left open: it must have a text, and that text must hold no backspace
    // character.
    EXPECT_FALSE(havrek::a40iCodeText(0x54).empty());
    EXPECT_EQ(havrek::a40iCodeText(0x54).find('\b'), std::string::npos);
}

TEST_F(BurnerTest, A40iBurnHandsTheImageAndOptionsToThePlugin)
{
    ::setenv("BOARDTOOLS_A40I_DEVICES", "1", 1);
    ::setenv("BOARDTOOLS_A40I_FAIL", "0x163", 1);
    ASSERT_EQ(lib->A40iImgBurnInit(nullptr), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(lib->Update(req), kResultBurnError);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("BurnImg err,please retry!"), std::string::npos);
    // The status says that the burn failed and why, long after the request ended.
    const HavrekStatus s = lib->GetStatus();
    EXPECT_EQ(s.status, kStatusBurnError);
    EXPECT_NE(s.errorString.find("image burn failed"), std::string::npos) << s.errorString;
    const std::string c = calls();
    // Each call is searched for on its own, so this proves that the calls were made but not their
    // order. The value in erase_flag=1 comes from the request that SetUp prepared.
    for (const std::string &expected : std::vector<std::string>
         {"USBProProc.init", "Langplg.load ./lang.ini", "ErrCode.load " + folder.file("tools/") + "Context.cfg", "ErrCode.init",
          "USBProProc.setImage " + firmware->path + "/bsp_image/update.img", "USBProProc.mode 1", "USBProProc.option erase_flag=1",
          "USBProProc.option update_two_flag=1", "USBProProc.option SkipUbootAfterReboot=1", "USBProProc.start",
          "USBProProc.burned 0 failed", "USBProProc.stop"})
        EXPECT_NE(c.find(expected), std::string::npos) << expected << "\n" << c;
}

TEST_F(BurnerTest, A40iBurnWithoutABoardEndsWhenTheWaitRunsOut)
{
    ASSERT_EQ(lib->A40iImgBurnInit(nullptr), 0);
    // No device count is set, so the wait has to use up its 2 seconds. Just the lower bound is
    // checked, which keeps the test steady on a slow machine.
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(lib->Update(req), kResultNoDevice);
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
    EXPECT_EQ(calls().find("burned"), std::string::npos);
}

TEST_F(BurnerTest, A40iBoardArrivingDuringTheWaitIsBurned)
{
    ASSERT_EQ(lib->A40iImgBurnInit(nullptr), 0);
    // Update blocks this thread until the request ends, so the board has to be announced from a
    // second one. That thread holds back until the status shows the library waiting for a device,
    // so that the arrival falls inside the wait.
    std::thread host([&] {
        waitFor([&] { return lib->GetStatus().status == kStatusWaitBurnDevice; });
        EXPECT_EQ(lib->A40iDeviceInOut(nullptr, 0x219, 0x8000, 0), 0);
    });
    // Burned, but no board console answers afterwards: the login wait runs out.
    EXPECT_EQ(lib->Update(req), kResultNoDevice);
    // The thread uses lib by reference and must be finished before the test ends; destroying a
    // thread that is still joinable would terminate the program.
    host.join();
    EXPECT_NE(calls().find("USBProProc.arrival 0"), std::string::npos) << calls();
    EXPECT_NE(calls().find("USBProProc.burned 0 ok"), std::string::npos) << calls();
}

TEST_F(BurnerTest, BurnsWithoutTheirToolFailAtOnce)
{
    // No init was called before these requests, so both device values must report a burner that is
    // not loaded.
    for (int device : {0, 2}) {
        req.device = device;
        EXPECT_EQ(lib->Update(req), kResultBurnError) << device;
        const HavrekStatus s = lib->GetStatus();
        EXPECT_EQ(s.status, kStatusBurnError) << device;
        EXPECT_NE(s.errorString.find("burner not loaded"), std::string::npos) << device << ": " << s.errorString;
    }
    // This removes the links, not the tools they point to. The RK3568 init then returns 2, and a
    // request sent in spite of that still fails without any RK_ call in the log.
    for (const char *f : kToolFiles)
        fs::remove(folder.file(std::string("tools/") + f));
    EXPECT_EQ(lib->RK3568ImgBurnInit(), 2);
    req.device = 2;
    EXPECT_EQ(lib->Update(req), kResultBurnError);
    EXPECT_EQ(calls().find("RK_"), std::string::npos);
}

// One card request: cmd goes into cmd_code, kind is the number the burn call must show, and
// unpacks says whether the package tree must lie in package_dir afterwards.
struct CardCase
{
    int cmd;
    int kind;
    bool unpacks;
};

class CardBurn : public BurnerTest, public ::testing::WithParamInterface<CardCase>
{};

TEST_P(CardBurn, BurnsTheCardKindAndUnpacksThePackageWhenAsked)
{
    ASSERT_EQ(lib->A40iCardBurnInit(reinterpret_cast<void *>(0x10)), 0);
    req.cmd_code = GetParam().cmd;
    EXPECT_EQ(lib->Update(req), 0);
    // The drive handed to the tool is the first character of package_dir, not the whole path.
    const std::string expected = std::string("PhoenixCardFun.burn drive=") + req.package_dir[0] + " kind=" + std::to_string(GetParam().kind) + " flag=1";
    EXPECT_NE(calls().find(expected), std::string::npos) << calls();
    const HavrekStatus s = lib->GetStatus();
    EXPECT_EQ(s.status, 10);
    EXPECT_EQ(s.progress, 100);
    EXPECT_EQ(fs::exists(req.package_dir + "/update_package/bsp_image/vyx_bsp_update.sh"), GetParam().unpacks);
}

// Command 1 burns kind 0 and unpacks the package, while 4 and 5 burn kinds 1 and 3 and leave the
// folder without it.
INSTANTIATE_TEST_SUITE_P(Kinds, CardBurn, ::testing::Values(CardCase{1, 0, true}, CardCase{4, 1, false}, CardCase{5, 3, false}));

TEST_F(BurnerTest, CardBurnFailureIsReportedWithTheVendorsText)
{
    ::setenv("BOARDTOOLS_CARD_FAIL", "40", 1);
    ASSERT_EQ(lib->A40iCardBurnInit(nullptr), 0);
    req.cmd_code = 1;
    // The tool's own code comes back unchanged, both as the result and as the status. The expected
    // text starts with '(', the character whose code is 40, and not with the digits.
    EXPECT_EQ(lib->Update(req), 40);
    const HavrekStatus s = lib->GetStatus();
    EXPECT_EQ(s.status, 40);
    EXPECT_EQ(s.errorString, "(: card write failed");
    EXPECT_FALSE(fs::exists(req.package_dir + "/update_package"));

    ::setenv("BOARDTOOLS_CARD_INIT", "1", 1);
    // The init still returns 0 with this switch set; it is the request after it that must fail.
    ASSERT_EQ(lib->A40iCardBurnInit(nullptr), 0);
    EXPECT_NE(lib->Update(req), 0);
}

TEST_F(BurnerTest, Rk3568BurnPacksTheImageAndDownloadsItToEveryBoard)
{
    rkBsp();
    ::setenv("BOARDTOOLS_RK_DEVICES", "2", 1);
    ASSERT_EQ(lib->RK3568ImgBurnInit(), 0);
    req.device = 2;
    testing::internal::CaptureStdout();
    // Burned, but no console shows a login prompt: the wait runs out.
    EXPECT_EQ(lib->Update(req), kResultNoDevice);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("BurnImg Timeout,please retry!"), std::string::npos);
    const std::string c = calls();
    const std::string t = folder.file("tools/");
    // The log shows the chain: afptool packs the bsp folder into update_pack.img, rkImageMaker
    // joins that with the loader into update.img, and this file is set as the firmware. The two
    // boards then appear as separate downloads, 4096 and 4097.
    for (const std::string &expected : std::vector<std::string>
         {"afptool -pack " + t + "bsp " + t + "update_pack.img",
          "rkImageMaker -RK3568 " + t + "bsp/Image/MiniLoaderAll.bin " + t + "update_pack.img " + t + "update.img",
          "RK_ScanDeviceA 2", "RK_SetFirmwareA " + t + "update.img", "RK_UpgradeA 4096 options 40=1 44=1 48=1",
          "RK_UpgradeA 4097 options 40=1 44=1 48=1"})
        EXPECT_NE(c.find(expected), std::string::npos) << expected << "\n" << c;
    // The finished image stays in the tools folder after the request, while the working folders
    // checked below must be gone. Searching at position 0 with rfind makes the first check a
    // prefix test.
    const std::string image = readText(t + "update.img");
    EXPECT_EQ(image.rfind("RKIM\n", 0), 0u);
    EXPECT_NE(image.find("LOADER"), std::string::npos);
    EXPECT_NE(image.find(std::string(5000, 'r')), std::string::npos);
    for (const char *gone : {"bsp", "product", "sync", "update", "work"})
        EXPECT_FALSE(fs::exists(t + gone)) << gone;
}

TEST_F(BurnerTest, Rk3568BurnFailuresEndTheRequest)
{
    // In seen, a text is a call the log must contain, which shows how far the request got; nullptr
    // means that not even the packing tool may have run.
    struct Case { const char *name; const char *devices; const char *type; bool failDownload; bool bsp; const char *seen; };
    const Case cases[] = {
        {"no board", "0", "1", false, true, "RK_ScanDeviceA 0"},
        {"download fails", "1", "1", true, true, "RK_UpgradeA 4096"},
        {"no bsp", "1", "1", false, false, nullptr},
    };
    ASSERT_EQ(lib->RK3568ImgBurnInit(), 0);
    req.device = 2;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The rounds share one folder, so the old log and bsp.zip are removed first. Otherwise
        // calls from the round before could satisfy the search, and "no bsp" would find a package.
        fs::remove(folder.file("tools.log"));
        fs::remove(firmware->path + "/bsp_image/bsp.zip");
        if (c.bsp)
            rkBsp();
        ::setenv("BOARDTOOLS_RK_DEVICES", c.devices, 1);
        ::setenv("BOARDTOOLS_RK_TYPE", c.type, 1);
        if (c.failDownload)
            ::setenv("BOARDTOOLS_RK_FAIL", "1", 1);
        else
            ::unsetenv("BOARDTOOLS_RK_FAIL");
        EXPECT_EQ(lib->Update(req), kResultBurnError);
        EXPECT_EQ(lib->GetStatus().status, kStatusBurnError);
        EXPECT_FALSE(lib->GetStatus().errorString.empty());
        if (c.seen)
            EXPECT_NE(calls().find(c.seen), std::string::npos) << calls();
        else
            EXPECT_EQ(calls().find("afptool"), std::string::npos) << "no tool runs without its input";
    }
}

TEST_F(BurnerTest, FactoryModeOnRk3568ShowsEachBoardAndStops)
{
    rkBsp();
    ::setenv("BOARDTOOLS_RK_DEVICES", "2", 1);
    ASSERT_EQ(lib->RK3568ImgBurnInit(), 0);
    req.device = 2;
    req.update_mode = 7;
    EXPECT_EQ(lib->Update(req), 0);
    EXPECT_TRUE(fs::exists("update_package_tmp.zip")) << "the package waits for the boards";
    // The slots are read without polling, so on this board Update must not return before both
    // burns are done. The A40i factory test has to wait for its slots instead.
    for (int i : {0, 1}) {
        const HavrekStatus s = lib->GetStatus(i);
        EXPECT_EQ(s.status, kStatusBurnFinish) << i;
        EXPECT_EQ(s.progress, 100) << i;
    }
    EXPECT_EQ(lib->GetStatus(2).status, 0);
    EXPECT_EQ(lib->GetFactoryTTYStatus(0).status, 0) << "no console has shown a login prompt";

    UpdateCfg stop = req;
    stop.update_mode = 8;
    testing::internal::CaptureStdout();
    EXPECT_EQ(lib->Update(stop), 0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("exit m_factory mode"), std::string::npos);
    // The finished burn stays visible after the stop here, whereas the A40i test expects slot 0 to
    // be back at 0.
    EXPECT_EQ(lib->GetStatus().status, kStatusBurnFinish);
}

TEST_F(BurnerTest, FactoryModeOnA40iFollowsTheBurnOfEachSlot)
{
    ::setenv("BOARDTOOLS_A40I_DEVICES", "2", 1);
    ::setenv("BOARDTOOLS_A40I_FAIL", "0x163", 1);
    ASSERT_EQ(lib->A40iImgBurnInit(nullptr), 0);
    req.update_mode = 7;
    // Update returns 0 although both burns are set to fail: in factory mode a failure belongs to
    // its slot and shows up in that slot's status, text and code.
    EXPECT_EQ(lib->Update(req), 0);
    EXPECT_TRUE(waitFor([&] { return lib->GetStatus(0).status == kStatusBurnError && lib->GetStatus(1).status == kStatusBurnError; }));
    EXPECT_EQ(lib->GetStatus(1).errorString, "烧写rootfs失败");
    EXPECT_EQ(lib->GetStatus(1).errorCode, 0x163);
    UpdateCfg stop = req;
    stop.update_mode = 8;
    EXPECT_EQ(lib->Update(stop), 0);
    EXPECT_NE(calls().find("USBProProc.stop"), std::string::npos);
    EXPECT_EQ(lib->GetStatus(0).status, 0) << "the stop clears the slots";
}

TEST_F(BurnerTest, FactoryModeOnAnotherBoardIsRefused)
{
    req.device = 1;
    req.update_mode = 7;
    EXPECT_EQ(lib->Update(req), 0) << "a T113 request does nothing";
    EXPECT_FALSE(fs::exists("update_package_tmp.zip"));
}

} // namespace
