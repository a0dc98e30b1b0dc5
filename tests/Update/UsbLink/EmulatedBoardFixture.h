// Shared fixture of the USB link tests: a sandbox folder per test, emulated boards whose
// console runs in a board root below it, and the library pointed at the emulated driver.
#pragma once

#include <UsbDriver/EmulatedBoard.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace UsbLinkTest {

namespace fs = std::filesystem;

inline std::string emulatedDriver()
{
    return USB_BOARD_EMU_PATH;
}

inline std::string testReceiver()
{
    return YMODEM_TEST_RECEIVER_PATH;
}

inline void useEmulatedDriver()
{
    setenv("PELQUIN_USB_DRIVER", USB_BOARD_EMU_PATH, 1);
}

inline std::vector<unsigned char> randomBytes(std::size_t count, unsigned seed)
{
    std::mt19937 generator(seed);
    std::vector<unsigned char> bytes(count);
    for (auto &byte : bytes)
        byte = static_cast<unsigned char>(generator() & 0xFF);
    return bytes;
}

inline void writeFile(const fs::path &path, const std::vector<unsigned char> &bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<unsigned char> readFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

inline std::string readText(const fs::path &path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A folder for this test below the sandbox, emptied first.
inline fs::path testFolder()
{
    const char *sandbox = std::getenv("PENDARA_SANDBOX");
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char &c : name)
        if (c == '/')
            c = '_';
    const fs::path folder = fs::path(sandbox ? sandbox : "/tmp") / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return fs::absolute(folder);
}

class EmulatedBoardTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { useEmulatedDriver(); }

    void SetUp() override { m_folder = testFolder(); }

    void TearDown() override { UsbBoardEmu::unplugAll(); }

    // A board whose console root is <test folder>/board<position>.
    int plugBoard(UsbBoardEmu::DeviceSpec spec)
    {
        const fs::path root = boardRoot(spec.position);
        fs::create_directories(root);
        spec.root = root.string();
        const int id = UsbBoardEmu::plug(spec);
        EXPECT_GT(id, 0);
        return id;
    }

    fs::path boardRoot(int position) const
    {
        return m_folder / ("board" + std::to_string(position));
    }

    fs::path m_folder;
};

} // namespace UsbLinkTest
