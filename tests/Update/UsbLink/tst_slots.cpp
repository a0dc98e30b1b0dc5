// The exported functions over the eight slots, with emulated boards plugged in before
// the library starts (positions 1, 3 and 5) and plugged and pulled while it runs.
#include "EmulatedBoardFixture.h"

#include <UsbLink.h>
#include <Ymodem.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

using namespace UsbLinkTest;
using UsbBoardEmu::DeviceSpec;

namespace {

// One start of the library serves the whole suite: SetUpTestSuite plugs the boards, names the log
// folder and calls Libmain with its output captured for the first test. The board at position p is
// served by slot p - 1, so position 3 is slot 2. The tests share the library's slots and the ids
// in s_ids, and state carries over in declaration order: the unplug test counts on three listed
// boards, and the last test counts on slot 2 being empty. Results are checked through return
// values, captured output, the emulator's counters and the files in each board's folder.
class SlotsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        useEmulatedDriver();
        s_folder = testSuiteFolder();
        for (int position : {1, 3, 5}) {
            DeviceSpec spec;
            spec.position = position;
            spec.receiver = testReceiver();
            spec.receiverLine = UsbBoardEmu::ReceiverLine::Socket;
            // This location holds no port text, so slot 4 opens but reports an empty identity and
            // sends nothing to its board; DeviceIdentityNeedsAPortInTheLocation relies on both.
            if (position == 5)
                spec.location = "USB\\VID_0547&PID_A4A7\\5"; // a CDC device not at a port
            spec.root = (s_folder / ("board" + std::to_string(position))).string();
            fs::create_directories(spec.root);
            s_ids[position] = UsbBoardEmu::plug(spec);
        }
        // This comes before Libmain because the first test looks for the log file in this folder.
        SetUSBLogCfg(s_folder.string() + "/", true);
        // The capture surrounds only the start. The text is kept in a static member because the
        // suite's set-up ends before a test body can look at it.
        testing::internal::CaptureStdout();
        Libmain(0, nullptr);
        s_startOutput = testing::internal::GetCapturedStdout();
    }

    static void TearDownTestSuite() { UsbBoardEmu::unplugAll(); }

    // Erases the folder before making it again, so a log or an uploaded file left by an earlier
    // run cannot satisfy a check. Whatever else lies in a folder named "slots" under the sandbox
    // goes too.
    static fs::path testSuiteFolder()
    {
        const char *sandbox = std::getenv("PENDARA_SANDBOX");
        const fs::path folder = fs::absolute(fs::path(sandbox ? sandbox : "/tmp") / "slots");
        fs::remove_all(folder);
        fs::create_directories(folder);
        return folder;
    }

    // Judges by the return code alone: slot 4 is open although its identity text is empty, so
    // looking at the text would give the wrong answer.
    static bool slotOpen(int index)
    {
        char id[256];
        return GetUSBDeviceRealID(id, index) == 0;
    }

    // Polls every 20 ms while the upload is being established or is transmitting. When the limit
    // passes it returns that unfinished status, so the caller's comparison with StatusFinish fails
    // instead of the test hanging.
    static int waitForUpload(int index, int limitSeconds)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
        int status = GetSendFileStatus(index);
        while ((status == StatusEstablish || status == StatusTransmit)
               && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            status = GetSendFileStatus(index);
        }
        return status;
    }

    // Sends the command and fetches one result. The command must bring its own newline for the
    // shell to run it. A negative result becomes a marker text, because as a string length it
    // would turn into a huge unsigned number.
    static std::string shell(const std::string &command, int index)
    {
        SendCMD(command.c_str(), static_cast<int>(command.size()), index);
        std::vector<char> answer(8192);
        const int got = GetShellLineResult(answer.data(), static_cast<int>(answer.size()), index);
        return got < 0 ? std::string("<too long>") : std::string(answer.data(), static_cast<std::size_t>(got));
    }

    static fs::path s_folder;
    static std::string s_startOutput;
    // Emulator ids, indexed by board position and not by slot: positions 1 to 8 use entries 1 to
    // 8, and entry 0 stays unused.
    static int s_ids[9];
};

fs::path SlotsTest::s_folder;
std::string SlotsTest::s_startOutput;
int SlotsTest::s_ids[9] = {};

TEST_F(SlotsTest, StartOpensTheBoardsPresentInTheirSlots)
{
    EXPECT_NE(s_startOutput.find("Port_#0001.Hub_#0001\n"), std::string::npos) << s_startOutput;
    EXPECT_NE(s_startOutput.find("Port_#0003.Hub_#0001\n"), std::string::npos) << s_startOutput;
    EXPECT_NE(s_startOutput.find("Pelquin.dll version 5.0\n"), std::string::npos);
    // Positions 1, 3 and 5 are taken, which makes slots 0, 2 and 4 open.
    const bool expected[8] = {true, false, true, false, true, false, false, false};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(slotOpen(i), expected[i]) << "slot " << i;
    // A negative index is resolved to an open slot, here 0. An index from 0 to 7 comes back
    // unchanged even if its slot has no device, as 6 shows.
    EXPECT_EQ(GetOneIndex(-1), 0);
    EXPECT_EQ(GetOneIndex(6), 6);
    // A second start changes nothing.
    EXPECT_EQ(Libmain(0, nullptr), 0);
    EXPECT_TRUE(slotOpen(0));
    // The log went to the folder given before the start.
    bool logged = false;
    // rfind with start position 0 can match only at the beginning, so this tests the prefix of the
    // name; the rest of the name is left open.
    for (const auto &entry : fs::directory_iterator(s_folder))
        logged = logged || entry.path().filename().string().rfind("USB_HavrekLib_Logger_", 0) == 0;
    EXPECT_TRUE(logged);
}

TEST_F(SlotsTest, IndexesOfEightOrMoreAreRefused)
{
    char buffer[256];
    // The lambdas give functions with different parameters one shape, so that a single loop can
    // try each with the same bad indexes. The other arguments are plausible, which leaves the
    // index as the reason for the -1.
    const std::vector<std::function<int(int)>> calls = {
        [](int i) { return GetOneIndex(i); },
        [&](int i) { return GetUSBDeviceRealID(buffer, i); },
        [](int i) { return SendCMD("x", 1, i); },
        [&](int i) { return GetShellLineResult(buffer, sizeof buffer, i); },
        [](int i) { return SendFile("/", 2, "/x", 3, i); },
        [](int i) { return StopSendFileByYmodem(i); },
        [](int i) { return GetSendFileProgress(i); },
        [](int i) { return GetSendFileStatus(i); },
        [](int i) { return ReopenDriverByIndex(i); },
        [](int i) { return CloseDriverByIndex(i); },
    };
    for (int index : {8, 9, 1000})
        for (std::size_t call = 0; call < calls.size(); ++call)
            EXPECT_EQ(calls[call](index), -1) << "call " << call << " index " << index;
}

TEST_F(SlotsTest, ShellCommandsAreAnsweredByTheBoardsBusybox)
{
    const std::string command = "echo hello-from-board\n";
    EXPECT_EQ(SendCMD(command.c_str(), static_cast<int>(command.size()), -1),
              static_cast<int>(command.size()));
    char answer[1024];
    const int got = GetShellLineResult(answer, sizeof answer, -1);
    ASSERT_GT(got, 0);
    EXPECT_NE(std::string(answer, got).find("hello-from-board\r\n"), std::string::npos);

    EXPECT_NE(shell("ls /nothing-here\n", 2).find("No such file or directory"), std::string::npos);

    // A 20-character answer does not fit into 10 bytes: -1, and the text is gone.
    const std::string twenty = "echo 0123456789abcdefghij\n";
    SendCMD(twenty.c_str(), static_cast<int>(twenty.size()), 0);
    char small[10];
    EXPECT_EQ(GetShellLineResult(small, sizeof small, 0), -1);
    EXPECT_EQ(GetShellLineResult(answer, sizeof answer, 0), 0);
}

TEST_F(SlotsTest, DeviceIdentityNeedsAPortInTheLocation)
{
    char id[256];
    // The buffer is filled with 'x' so that the terminator and, for slot 4, the zeros in all 256
    // bytes must come from the call.
    std::memset(id, 'x', sizeof id);
    EXPECT_EQ(GetUSBDeviceRealID(id, -1), 0);
    EXPECT_STREQ(id, "Port_#0001.Hub_#0001");
    std::memset(id, 'x', sizeof id);
    EXPECT_EQ(GetUSBDeviceRealID(id, 4), 0);
    for (char c : id)
        ASSERT_EQ(c, '\0');
    EXPECT_EQ(GetUSBDeviceRealID(nullptr, 0), -1);
    EXPECT_EQ(GetUSBDeviceRealID(id, 1), -1) << "slot 1 has no device";
    // The CDC device that is not at a port is open but takes no writes.
    const long before = UsbBoardEmu::bytesOut(s_ids[5]);
    // The return value is the length asked for, 3, even though nothing goes out. Only the
    // emulator's byte count, compared with the reading taken just before, shows that the command
    // was dropped.
    EXPECT_EQ(SendCMD("ls\n", 3, 4), 3);
    EXPECT_EQ(UsbBoardEmu::bytesOut(s_ids[5]), before);
}

TEST_F(SlotsTest, SendFileUploadsIntoTheTargetFolder)
{
    const fs::path boardFolder = s_folder / "board1" / "upload dir";
    fs::create_directories(boardFolder);
    writeFile(boardFolder / "update_package_tmp.zip", {1, 2, 3});
    const auto bytes = randomBytes(700000, 21);
    const fs::path source = s_folder / "host file.zip";
    writeFile(source, bytes);
    const std::string target = "/upload dir";
    const std::string path = source.string();

    testing::internal::CaptureStdout();
    // The two lengths are counted differently: the folder's leaves out the terminating NUL, the
    // path's includes it. The return value 0 means only that the upload has started, so the test
    // has to wait before it looks at the file.
    EXPECT_EQ(SendFile(target.c_str(), static_cast<int>(target.size()), path.c_str(),
                       static_cast<int>(path.size() + 1), -1),
              0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("dest dir=/upload dir\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Start m_ymodem transmit"), std::string::npos) << out;

    EXPECT_EQ(waitForUpload(-1, 60), StatusFinish);
    EXPECT_EQ(GetSendFileProgress(-1), 100);
    EXPECT_TRUE(readFile(boardFolder / "host file.zip") == bytes);
    EXPECT_FALSE(fs::exists(boardFolder / "update_package_tmp.zip"))
        << "the receiver's folder is cleared of the previous package";
}

TEST_F(SlotsTest, SendFileWithAPathTooLongStartsNothing)
{
    const std::string path(260, 'p'); // 261 bytes with the NUL
    testing::internal::CaptureStdout();
    // 261 is the first length refused: the sender's setPath accepts 260. The refusal also shows in
    // the slot's status, not just in the return value.
    EXPECT_EQ(SendFile("/", 1, path.c_str(), 261, 2), -1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("m_ymodem transmit fail"), std::string::npos) << out;
    EXPECT_EQ(GetSendFileStatus(2), StatusError);
}

TEST_F(SlotsTest, UnplugDuringAnUploadClosesOnlyThatSlotAndFailsTheUpload)
{
    // 16 * 131072 bytes are 2 MiB, enough for the upload to be still under way when the first
    // progress is seen.
    const auto bytes = randomBytes(16 * 131072, 22);
    const fs::path source = s_folder / "big.bin";
    writeFile(source, bytes);
    const std::string path = source.string();
    ASSERT_EQ(SendFile("/", 1, path.c_str(), static_cast<int>(path.size() + 1), 2), 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (GetSendFileProgress(2) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Hold the line so that the upload is surely still running, then pull the board.
    UsbBoardEmu::setStall(s_ids[3], true);
    // Guards the premise: had the upload already finished, pulling the board would prove nothing.
    ASSERT_LT(GetSendFileProgress(2), 100);
    UsbBoardEmu::unplug(s_ids[3]);

    testing::internal::CaptureStdout();
    // The test runs the list check itself, which makes the moment of the comparison certain: three
    // boards in the old list, two in the new one.
    EXPECT_EQ(DriverCheckUSBList(0), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("new_usb_list.size()=2 old_usb_list.size()=3"), std::string::npos) << out;
    EXPECT_NE(out.find("USB Device out event"), std::string::npos) << out;
    EXPECT_NE(out.find("Port_#0001.Hub_#0001 Device is exists"), std::string::npos) << out;
    EXPECT_NE(out.find("Port_#0003.Hub_#0001 Device is not exists"), std::string::npos) << out;

    EXPECT_FALSE(slotOpen(2));
    EXPECT_TRUE(slotOpen(0));
    EXPECT_EQ(UsbBoardEmu::stats(s_ids[3]).unexpectedCloses, 1);
    EXPECT_EQ(GetSendFileStatus(2), StatusError) << "an upload cut off is not a success";
    // Later calls for the slot fail until a board is there again.
    EXPECT_EQ(ReopenDriverByIndex(2), 2);
    EXPECT_FALSE(slotOpen(2));
}

TEST_F(SlotsTest, PluggingInOpensNothingUntilTheSlotIsReopened)
{
    DeviceSpec spec;
    spec.position = 7;
    spec.root = (s_folder / "board7").string();
    fs::create_directories(spec.root);
    s_ids[7] = UsbBoardEmu::plug(spec);

    testing::internal::CaptureStdout();
    DriverCheckUSBList(0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("USB Device insert event"), std::string::npos) << out;
    EXPECT_FALSE(slotOpen(6));
    // Zero opens proves that the check did not even try the new board, which a closed slot alone
    // would not show.
    EXPECT_EQ(UsbBoardEmu::stats(s_ids[7]).opens, 0);

    EXPECT_EQ(ReopenDriverByIndex(6), 6);
    EXPECT_TRUE(slotOpen(6));
    EXPECT_NE(shell("echo seven\n", 6).find("seven"), std::string::npos);

    EXPECT_EQ(CloseDriverByIndex(6), 6);
    EXPECT_FALSE(slotOpen(6));
    EXPECT_EQ(UsbBoardEmu::stats(s_ids[7]).openHandles, 0);
    EXPECT_EQ(CloseDriverByIndex(6), 6) << "closing a closed slot";
    // A negative index closes the first slot with a device.
    EXPECT_EQ(CloseDriverByIndex(-1), 0);
    EXPECT_FALSE(slotOpen(0));
    // Slot 2 lost its board in the test before and slot 6 was closed above, so after slot 0 the
    // next open one is 4. The 0 returned after that is the fallback and looks the same as a real
    // close of slot 0, hence the separate slotOpen check above.
    EXPECT_EQ(CloseDriverByIndex(-1), 4);
    EXPECT_EQ(CloseDriverByIndex(-1), 0) << "nothing left to close";

    // With no device open, a command falls back to slot 0, whose write reopens it.
    EXPECT_EQ(SendCMD("echo back\n", 10, -1), 10);
    EXPECT_TRUE(slotOpen(0));
}

} // namespace
