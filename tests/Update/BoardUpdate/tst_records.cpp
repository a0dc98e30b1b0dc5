// The records at the library's boundary keep the layout hosts are built against, and the
// object's simple members keep their contracts.

#include "HavrekLib.h"
#include "VendorTools_p.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <fstream>
#include <tuple>
#include <filesystem>
#include <string>

namespace {

// Measures a member's byte offset by subtracting the object's address from the member's address.
// This also works for records that hold std::string, for which the standard offsetof macro is only
// conditionally supported. For an array member the pointer addresses the whole array, so the
// result is where its first element sits. R must be default-constructible.
template <typename R, typename M>
std::size_t offsetIn(M R::*member)
{
    // Only addresses within this object are used, so the values of its fields do not matter.
    static R probe;
    return std::size_t(reinterpret_cast<const char *>(&(probe.*member)) - reinterpret_cast<const char *>(&probe));
}

// The size of std::string differs between standard libraries, so offsets that follow a string are
// written as multiples of it. With a 32-byte string, update_mode is expected at 96 and ip at 3 *
// 32 + 12 = 108.
constexpr std::size_t S = sizeof(std::string);

// One row of the table. The same comparison serves offsets and whole-record sizes, since both are
// plain byte counts.
struct Field
{
    const char *name;
    std::size_t actual;
    std::size_t expected;
};

class RecordLayout : public ::testing::TestWithParam<Field>
{};

TEST_P(RecordLayout, FieldSitsWhereHostsExpectIt)
{
    EXPECT_EQ(GetParam().actual, GetParam().expected) << GetParam().name;
}

// Each row is its own test, so one moved field does not hide the others. Neighbouring rows also
// fix the space between fields: ssh_user at +32 and ssh_password at +64 leave 32 bytes for
// ssh_user. A field added in the middle of a record shifts the rows after it.
INSTANTIATE_TEST_SUITE_P(
    Records, RecordLayout,
    ::testing::Values(
        Field{"HavrekLibCfg.logPath", offsetIn(&HavrekLibCfg::logPath), 0},
        Field{"HavrekLibCfg.logEnable", offsetIn(&HavrekLibCfg::logEnable), S},
        Field{"HavrekLibTimeOutCfg size", sizeof(HavrekLibTimeOutCfg), 20},
        Field{"UnzipTimeOut", offsetIn(&HavrekLibTimeOutCfg::UnzipTimeOut), 0},
        Field{"ProcessTimeOut", offsetIn(&HavrekLibTimeOutCfg::ProcessTimeOut), 4},
        Field{"WaitDeviceInsertTimeOut", offsetIn(&HavrekLibTimeOutCfg::WaitDeviceInsertTimeOut), 8},
        Field{"ImgBurnTimeout", offsetIn(&HavrekLibTimeOutCfg::ImgBurnTimeout), 12},
        Field{"PowerupTimeout", offsetIn(&HavrekLibTimeOutCfg::PowerupTimeout), 16},
        Field{"firmware_path", offsetIn(&UpdateCfg::firmware_path), 0},
        Field{"package_dir", offsetIn(&UpdateCfg::package_dir), S},
        Field{"work_dir", offsetIn(&UpdateCfg::work_dir), 2 * S},
        Field{"update_mode", offsetIn(&UpdateCfg::update_mode), 3 * S},
        Field{"cmd_code", offsetIn(&UpdateCfg::cmd_code), 3 * S + 4},
        Field{"device", offsetIn(&UpdateCfg::device), 3 * S + 8},
        Field{"ip", offsetIn(&UpdateCfg::ip), 3 * S + 12},
        Field{"ssh_user", offsetIn(&UpdateCfg::ssh_user), 3 * S + 12 + 32},
        Field{"ssh_password", offsetIn(&UpdateCfg::ssh_password), 3 * S + 12 + 64},
        Field{"login_user", offsetIn(&UpdateCfg::login_user), 3 * S + 12 + 96},
        Field{"login_passwd", offsetIn(&UpdateCfg::login_passwd), 3 * S + 12 + 128},
        Field{"erase_flag", offsetIn(&UpdateCfg::erase_flag), 3 * S + 12 + 160},
        Field{"force_update_flag", offsetIn(&UpdateCfg::force_update_flag), 3 * S + 12 + 161},
        Field{"HavrekStatus.status", offsetIn(&HavrekStatus::status), 0},
        Field{"HavrekStatus.progress", offsetIn(&HavrekStatus::progress), 4},
        Field{"HavrekStatus.errorCode", offsetIn(&HavrekStatus::errorCode), 8},
        Field{"HavrekStatus.errorString", offsetIn(&HavrekStatus::errorString), 16},
        Field{"FactoryTTYStatus.status", offsetIn(&FactoryTTYStatus::status), 0},
        Field{"FactoryTTYStatus.progress", offsetIn(&FactoryTTYStatus::progress), 4},
        Field{"FactoryTTYStatus.sendStarted", offsetIn(&FactoryTTYStatus::sendStarted), 8},
        Field{"FactoryTTYStatus.pollCount", offsetIn(&FactoryTTYStatus::pollCount), 12},
        Field{"FactoryTTYStatus.ID", offsetIn(&FactoryTTYStatus::ID), 16},
        Field{"FactoryTTYStatus.text", offsetIn(&FactoryTTYStatus::text), 16 + 256},
        Field{"SSHCfg size", sizeof(SSHCfg), 1248},
        Field{"SSHCfg.local_file", offsetIn(&SSHCfg::local_file), 0},
        Field{"SSHCfg.remote_file", offsetIn(&SSHCfg::remote_file), 512},
        Field{"SSHCfg.ip", offsetIn(&SSHCfg::ip), 640},
        Field{"SSHCfg.user", offsetIn(&SSHCfg::user), 672},
        Field{"SSHCfg.password", offsetIn(&SSHCfg::password), 704},
        Field{"SSHCfg.cmd", offsetIn(&SSHCfg::cmd), 736},
        Field{"plug-in record size", sizeof(havrek::vendor::PluginRecord), 324},
        Field{"plug-in record file", offsetIn(&havrek::vendor::PluginRecord::file), 64},
        Field{"RK device record size", sizeof(havrek::vendor::RkDeviceRecord), 284}),
    [](const ::testing::TestParamInfo<Field> &info) {
        // GoogleTest accepts only letters, digits and underscores in a parameter name, so
        // "HavrekLibCfg.logPath" becomes "HavrekLibCfg_logPath". Names must also stay unique after
        // this replacement.
        std::string n = info.param.name;
        for (char &c : n)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return n;
    });

// Builds a fresh library object for each test, while the log folder stays on disk between tests.
// The library is given a pointer to cfg, and because cfg is declared before lib it is destroyed
// after it.
class HavrekObject : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The trailing slash matters: tests append file names directly to this path.
        cfg.logPath = std::string(std::getenv("PENDARA_SANDBOX") ? std::getenv("PENDARA_SANDBOX") : "/tmp") + "/records/";
        std::filesystem::create_directories(cfg.logPath);
        lib = std::make_unique<HavrekLib>(&cfg);
    }
    HavrekLibCfg cfg;
    std::unique_ptr<HavrekLib> lib;
};

TEST_F(HavrekObject, TimeOutsStartAtTheirDefaultsAndRoundTrip)
{
    HavrekLibTimeOutCfg t{};
    // Every field starts at -5, so one that GetTimeOut left unwritten would fail the default
    // checks below.
    t.UnzipTimeOut = t.ProcessTimeOut = t.WaitDeviceInsertTimeOut = t.ImgBurnTimeout = t.PowerupTimeout = -5;
    ASSERT_EQ(lib->GetTimeOut(&t), 0);
    EXPECT_EQ(t.UnzipTimeOut, 60);
    EXPECT_EQ(t.ProcessTimeOut, 60);
    EXPECT_EQ(t.WaitDeviceInsertTimeOut, 180);
    EXPECT_EQ(t.ImgBurnTimeout, 300);
    EXPECT_EQ(t.PowerupTimeout, 45);

    // Five different values, so two fields swapped on the way in or out would show.
    const HavrekLibTimeOutCfg set{7, 8, 9, 10, 11};
    ASSERT_EQ(lib->SetTimeOut(&set), 0);
    HavrekLibTimeOutCfg got{};
    ASSERT_EQ(lib->GetTimeOut(&got), 0);
    EXPECT_EQ(std::make_tuple(got.UnzipTimeOut, got.ProcessTimeOut, got.WaitDeviceInsertTimeOut, got.ImgBurnTimeout, got.PowerupTimeout),
              std::make_tuple(7, 8, 9, 10, 11));
    EXPECT_EQ(lib->SetTimeOut(nullptr), -1);
    EXPECT_EQ(lib->GetTimeOut(nullptr), -1);
}

TEST_F(HavrekObject, SlotIndexesOutsideTheRangeGiveTheOverallOrAnEmptyRecord)
{
    // The values lie below and above the range. GetStatus then falls back to the overall record,
    // while GetFactoryTTYStatus gives an empty one.
    for (int index : {-1, 8, 100}) {
        // The complaint about the index goes to standard output, so it has to be captured. The
        // capture ends before the other calls, whose output is not checked.
        testing::internal::CaptureStdout();
        const HavrekStatus s = lib->GetStatus(index);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("index is err,return m_status"), std::string::npos) << index;
        EXPECT_EQ(s.status, lib->GetStatus().status);
        const FactoryTTYStatus f = lib->GetFactoryTTYStatus(index);
        EXPECT_EQ(f.status, 0);
        EXPECT_EQ(f.ID[0], '\0');
    }
}

TEST_F(HavrekObject, OnlyDeviceChangeMessagesRescanTheConsoles)
{
    struct Case { unsigned msg; bool rescans; };
    // The return value is 0 for all three messages, so the printed list size is the only sign that
    // tells a rescan from an ignored message.
    for (const Case c : {Case{0x219, true}, Case{0x218, false}, Case{0x0F, false}}) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(lib->UsbTtyDeviceInOut(nullptr, c.msg, 0x8000, 0), 0);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.find("new_usb_list.size()") != std::string::npos, c.rescans) << std::hex << c.msg << out;
    }
}

TEST_F(HavrekObject, BoardsWithoutAFlowSucceedWithoutTouchingAnything)
{
    // The package name checked below is relative, so the test moves into the log folder to see a
    // file written to the working directory. The checks in the loop are non-fatal so that the old
    // directory is restored after a failure; an ASSERT would return before that.
    const std::string cwd = std::filesystem::current_path();
    std::filesystem::current_path(cfg.logPath);
    for (int device : {1, 3, -2}) {
        UpdateCfg req;
        req.device = device;
        req.cmd_code = 2;
        req.update_mode = 1;
        // Nothing creates this path, so a result of 0 also shows that the firmware folder is not
        // required for these boards.
        req.firmware_path = cfg.logPath + "nothing";
        EXPECT_EQ(lib->Update(req), 0) << device;
        EXPECT_FALSE(std::filesystem::exists("update_package_tmp.zip"));
    }
    std::filesystem::current_path(cwd);
}

TEST_F(HavrekObject, CardRequestsOutsideModeSixAreRefusedOnA40iOnly)
{
    struct Case { int device; int cmd; int expected; };
    // With update_mode 1, commands 1, 4 and 5 give -12 on device 0, while commands 1 and 5 give 0
    // on device 2. The refusal thus depends on the device as well as the command.
    for (const Case c : {Case{0, 1, -12}, Case{0, 4, -12}, Case{0, 5, -12}, Case{2, 1, 0}, Case{2, 5, 0}}) {
        UpdateCfg req;
        req.device = c.device;
        req.cmd_code = c.cmd;
        req.update_mode = 1;
        EXPECT_EQ(lib->Update(req), c.expected) << c.device << "/" << c.cmd;
    }
}

TEST_F(HavrekObject, LogFileStartsWithTheVersion)
{
    std::string text;
    // The rfind call with position 0 is a starts-with test. Each match replaces the text, so with
    // several log files the last one visited is checked, and with none the text stays empty and
    // the check fails.
    for (const auto &e : std::filesystem::directory_iterator(cfg.logPath))
        if (e.path().filename().string().rfind("HavrekLib_Logger_", 0) == 0) {
            std::ifstream in(e.path());
            text.assign(std::istreambuf_iterator<char>(in), {});
        }
    EXPECT_NE(text.find("]:HavrekLib Version:V1R1C0B2"), std::string::npos) << text;
}

} // namespace
