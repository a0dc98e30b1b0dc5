// The two driver libraries through their exported C interface, loaded by file name the
// way the USB link loads them.
#include <UsbDriver/EmulatedBoard.h>
#include <UsbDriver/VyxUsb.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

const char *const kEntryPoints[] = {
    "usb_init", "usb_find_busses", "usb_find_devices", "usb_get_busses", "usb_open",
    "usb_close", "usb_close_unexpected", "usb_set_configuration", "usb_claim_interface",
    "usb_release_interface", "usb_bulk_read", "usb_bulk_write", "usb_clear_halt",
    "usb_strerror", "cdc_set_ctrl_line_status_ext", "cdc_set_ctrl_line_status",
    "cdc_clr_ctrl_line_status", "cdc_get_serial_status", "cdc_load_line_coding_default",
    "cdc_set_line_coding_req", "cdc_get_line_coding_resp",
};

class DriverLibrary : public ::testing::TestWithParam<const char *>
{
protected:
    void SetUp() override
    {
        m_library = dlopen(GetParam(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_library, nullptr) << dlerror();
    }
    void TearDown() override
    {
        if (m_library)
            dlclose(m_library);
    }
    template <typename T>
    T call(const char *name)
    {
        return reinterpret_cast<T>(dlsym(m_library, name));
    }
    void *m_library = nullptr;
};

TEST_P(DriverLibrary, ExportsEveryEntryPointAndListsOnlyBoards)
{
    for (const char *name : kEntryPoints)
        EXPECT_NE(dlsym(m_library, name), nullptr) << name;

    call<vyx_usb_init_t>("usb_init")();
    EXPECT_GE(call<vyx_usb_find_busses_t>("usb_find_busses")(), 0);
    EXPECT_GE(call<vyx_usb_find_devices_t>("usb_find_devices")(), 0);
    for (vyx_usb_bus *bus = call<vyx_usb_get_busses_t>("usb_get_busses")(); bus; bus = bus->next)
        for (vyx_usb_device *device = bus->devices; device; device = device->next) {
            EXPECT_NE(std::strstr(device->filename, "libusb0-00"), nullptr) << device->filename;
            EXPECT_LE(strnlen(device->location, sizeof device->location), 256u);
        }

    vyx_line_coding coding{};
    call<vyx_cdc_load_line_coding_default_t>("cdc_load_line_coding_default")(&coding);
    EXPECT_EQ(coding.dwDTERate, 115200u);
    EXPECT_EQ(coding.bCharFormat, 0);
    EXPECT_EQ(coding.bParityType, 0);
    EXPECT_EQ(coding.bDataBits, 8);

    // No handle: a failure, never a crash.
    EXPECT_EQ(call<vyx_usb_open_t>("usb_open")(nullptr), nullptr);
    char byte = 0;
    EXPECT_LT(call<vyx_usb_bulk_read_t>("usb_bulk_read")(nullptr, 0x81, &byte, 1, 10), 0);
    EXPECT_LT(call<vyx_usb_close_t>("usb_close")(nullptr), 0);
}

INSTANTIATE_TEST_SUITE_P(RealAndEmulated, DriverLibrary,
                         ::testing::Values(REAL_DRIVER_PATH, USB_BOARD_EMU_PATH));

class EmulatedConsole : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char *sandbox = std::getenv("PENDARA_SANDBOX");
        m_root = fs::absolute(fs::path(sandbox ? sandbox : "/tmp") / "console"
                              / ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_root);
        fs::create_directories(m_root);
        std::ofstream(m_root.parent_path() / "script.txt")
            << "board-version\tA40i 5.2\\r\\n\n"
            << "uname -n\tpendant\\n\n";
        UsbBoardEmu::DeviceSpec spec;
        spec.root = m_root.string();
        spec.script = (m_root.parent_path() / "script.txt").string();
        m_id = UsbBoardEmu::plug(spec);
        ASSERT_GT(m_id, 0);

        m_library = dlopen(USB_BOARD_EMU_PATH, RTLD_NOW | RTLD_LOCAL);
        reinterpret_cast<vyx_usb_find_devices_t>(dlsym(m_library, "usb_find_devices"))();
        vyx_usb_bus *bus = reinterpret_cast<vyx_usb_get_busses_t>(dlsym(m_library, "usb_get_busses"))();
        ASSERT_NE(bus, nullptr);
        ASSERT_NE(bus->devices, nullptr);
        EXPECT_NE(std::strstr(bus->devices->filename, "libusb0-0001"), nullptr);
        m_handle = reinterpret_cast<vyx_usb_open_t>(dlsym(m_library, "usb_open"))(bus->devices);
        ASSERT_NE(m_handle, nullptr);
        say("");
    }

    void TearDown() override
    {
        if (m_handle)
            reinterpret_cast<vyx_usb_close_t>(dlsym(m_library, "usb_close"))(m_handle);
        UsbBoardEmu::unplugAll();
        dlclose(m_library);
    }

    // Writes a line and gathers the answer until the console's next prompt (and the text
    // expected, when given) has come, or kAnswerLimit has passed: the console is a process
    // of its own that a loaded machine may keep waiting for seconds.
    std::string say(const std::string &line, const std::string &expected = std::string(),
                    bool prompt = true)
    {
        auto write = reinterpret_cast<vyx_usb_bulk_write_t>(dlsym(m_library, "usb_bulk_write"));
        auto read = reinterpret_cast<vyx_usb_bulk_read_t>(dlsym(m_library, "usb_bulk_read"));
        if (!line.empty()) {
            EXPECT_EQ(write(m_handle, 1, line.data(), static_cast<int>(line.size()), 1000),
                      static_cast<int>(line.size()));
        }
        const auto deadline = std::chrono::steady_clock::now() + kAnswerLimit;
        std::string answer;
        char chunk[512];
        auto complete = [&] {
            const bool prompted = !prompt
                                  || (answer.size() >= 2 && answer.compare(answer.size() - 2, 2, "# ") == 0);
            return prompted && (expected.empty() || answer.find(expected) != std::string::npos);
        };
        while (!complete() && std::chrono::steady_clock::now() < deadline) {
            const int n = read(m_handle, 0x81, chunk, sizeof chunk, 200);
            if (n > 0)
                answer.append(chunk, static_cast<std::size_t>(n));
            else if (n != kVyxUsbTimeout)
                break;
        }
        EXPECT_TRUE(complete()) << "no prompt" << (expected.empty() ? "" : " and no \"" + expected + "\"")
                                << " after \"" << line << "\": \"" << answer << "\"";
        return answer;
    }

    static constexpr std::chrono::seconds kAnswerLimit{60};

    fs::path m_root;
    int m_id = 0;
    void *m_library = nullptr;
    vyx_usb_dev_handle *m_handle = nullptr;
};

TEST_F(EmulatedConsole, AnswersFromItsScriptAndRunsBusyboxInsideItsRoot)
{
    EXPECT_NE(say("board-version\n", "A40i 5.2\r").find("A40i 5.2\r"), std::string::npos);
    EXPECT_NE(say("uname -n\r", "pendant").find("pendant"), std::string::npos);
    const std::string missing = "cat: can't open '/etc/passwd': No such file or directory";
    EXPECT_NE(say("cat /etc/passwd\n", missing).find(missing), std::string::npos);
    say("mkdir -p '/home/vyx/a b'\n");
    // The console keeps its folder across lines, as a shell does.
    say("cd '/home/vyx/a b'\n");
    say("echo kept > note.txt\n");
    std::ifstream note(m_root / "home/vyx/a b/note.txt");
    std::string text;
    std::getline(note, text);
    EXPECT_EQ(text, "kept");
    EXPECT_NE(say("cd /missing\n", "can't cd to /missing").find("can't cd to /missing"),
              std::string::npos);
}

// Where a ^C lands: the text typed, and the text awaited after it, after which the ^C is
// written.  With none it follows the line at once: the console may still be starting the
// job, or not have read the line yet (the terminal then drops it, as a board's does).
// With a hand-over delay the console is slow to give the terminal to the job it started:
// the job prints its first word while the console may still be in front.  With a pause the
// console stops at that place of running the line, says so, and waits for the ^C there.
struct InterruptCase
{
    const char *name;
    const char *line;
    const char *started;
    int handOverDelayMs = 0;
    const char *pauseAt = "";
};

void PrintTo(const InterruptCase &row, std::ostream *out)
{
    *out << row.name;
}

class ConsoleInterrupt : public EmulatedConsole, public ::testing::WithParamInterface<InterruptCase>
{
protected:
    void SetUp() override
    {
        // The console reads it as it starts, in SetUp's plugging.
        if (GetParam().handOverDelayMs > 0)
            setenv("PENDARA_CONSOLE_HANDOVER_DELAY_MS", std::to_string(GetParam().handOverDelayMs).c_str(), 1);
        if (*GetParam().pauseAt)
            setenv("PENDARA_CONSOLE_PAUSE_AT", GetParam().pauseAt, 1);
        EmulatedConsole::SetUp();
        unsetenv("PENDARA_CONSOLE_HANDOVER_DELAY_MS");
        unsetenv("PENDARA_CONSOLE_PAUSE_AT");
    }
};

TEST_P(ConsoleInterrupt, EndsWhatRunsWhereverItLands)
{
    auto write = reinterpret_cast<vyx_usb_bulk_write_t>(dlsym(m_library, "usb_bulk_write"));
    const InterruptCase &row = GetParam();
    if (*row.started) {
        say(row.line, row.started, false);
    } else if (*row.line) {
        ASSERT_EQ(write(m_handle, 1, row.line, static_cast<int>(std::strlen(row.line)), 1000),
                  static_cast<int>(std::strlen(row.line)));
    }
    const auto start = std::chrono::steady_clock::now();
    const char interrupt = 0x03;
    ASSERT_EQ(write(m_handle, 1, &interrupt, 1, 1000), 1);
    // The sum is not in the echo of the line: only a console that reads lines again prints it.
    EXPECT_NE(say("echo $((40 + 2))\n", "42").find("42"), std::string::npos);
    // Well below the sleep's 30 s: the job did not run to its end.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(25));
}

INSTANTIATE_TEST_SUITE_P(
    Landings, ConsoleInterrupt,
    ::testing::Values(InterruptCase{"AtThePrompt", "", ""},
                      InterruptCase{"WhileTheLineIsTyped", "sleep 30", "sleep 30"},
                      InterruptCase{"RightBehindTheLine", "sleep 30\n", ""},
                      InterruptCase{"LineReadNothingSetUp", "sleep 30\n", "paused at line\r\n", 0, "line"},
                      InterruptCase{"JobAboutToBeMade", "sleep 30\n", "paused at job\r\n", 0, "job"},
                      InterruptCase{"JobInFrontBeforeItsProgram", "sleep 30\n", "paused at exec\r\n", 0, "exec"},
                      InterruptCase{"ConsoleSlowToHandOver", "echo started && sleep 30\n", "started\r\n", 1500},
                      InterruptCase{"CommandInFront", "echo started && sleep 30\n", "started\r\n"},
                      InterruptCase{"ShellBetweenCommands", "echo started; while :; do :; done\n", "started\r\n"},
                      InterruptCase{"AfterTheJobEnded", "echo started\n", "paused at end\r\n", 0, "end"}),
    [](const ::testing::TestParamInfo<InterruptCase> &info) { return std::string(info.param.name); });

TEST_F(EmulatedConsole, UnplugEndsTheConsole)
{
    auto write = reinterpret_cast<vyx_usb_bulk_write_t>(dlsym(m_library, "usb_bulk_write"));
    const pid_t console = UsbBoardEmu::consolePid(m_id);
    ASSERT_GT(console, 0);
    UsbBoardEmu::unplug(m_id);
    EXPECT_NE(kill(console, 0), 0);
    EXPECT_EQ(write(m_handle, 1, "x", 1, 100), -19);
}

} // namespace
