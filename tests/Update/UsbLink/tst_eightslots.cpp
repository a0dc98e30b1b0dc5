// Eight boards at once: every slot uploads its own file from its own host thread.
#include "EmulatedBoardFixture.h"

#include <UsbLink.h>
#include <Ymodem.h>

#include <chrono>
#include <thread>

using namespace UsbLinkTest;
using UsbBoardEmu::DeviceSpec;

namespace {

// Uploads eight different files to eight emulated boards at the same time and checks that each
// board ends up with exactly its own bytes. The boards are plugged before Libmain, so that they
// are present when the library starts. SendFile is called from one thread per slot and its result
// only tells that the upload was started, so after joining the threads the test polls each slot
// until it leaves the establish and transmit states.
TEST(EightSlots, UploadToAllEightBoardsAtOnce)
{
    useEmulatedDriver();
    const fs::path folder = testFolder();
    std::vector<int> ids;
    for (int position = 1; position <= 8; ++position) {
        DeviceSpec spec;
        spec.position = position;
        spec.receiver = testReceiver();
        spec.receiverLine = UsbBoardEmu::ReceiverLine::Socket;
        // Alternate the kinds of console: CDC boards and plain bulk boards.
        if (position % 2 == 0) {
            spec.vendor = 0x2207;
            // Positions 4 and 8 get 0x1005, positions 2 and 6 get 0x0019; odd positions keep the
            // defaults of DeviceSpec.
            spec.product = position % 4 == 0 ? 0x1005 : 0x0019;
        }
        spec.root = (folder / ("board" + std::to_string(position))).string();
        fs::create_directories(spec.root);
        ids.push_back(UsbBoardEmu::plug(spec));
        ASSERT_GT(ids.back(), 0);
    }
    SetUSBLogCfg(folder.string() + "/", false);
    Libmain(0, nullptr);

    std::vector<std::vector<unsigned char>> contents;
    for (int i = 0; i < 8; ++i) {
        // Sizes run from 100000 to 590000 bytes, so with 131072-byte blocks the uploads take from
        // one to five blocks. The seeds 40 to 47 make the contents differ, so data landing on the
        // wrong board would show.
        contents.push_back(randomBytes(100000 + 70000 * static_cast<std::size_t>(i), 40 + i));
        writeFile(folder / ("file" + std::to_string(i) + ".bin"), contents.back());
    }

    // Each thread writes only its own element, so no lock is needed; -2 cannot pass for the
    // expected 0.
    std::vector<int> started(8, -2);
    std::vector<std::thread> hosts;
    for (int i = 0; i < 8; ++i)
        hosts.emplace_back([&, i] {
            const std::string path = (folder / ("file" + std::to_string(i) + ".bin")).string();
            started[static_cast<std::size_t>(i)] =
                SendFile("/", 1, path.c_str(), static_cast<int>(path.size() + 1), i);
        });
    for (auto &host : hosts)
        host.join();

    // Eight consoles prepare their roots and start their receivers at once: slow when loaded.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);
    // One deadline covers all slots. A slot still busy when it passes keeps that status and fails
    // the check for StatusFinish.
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(started[static_cast<std::size_t>(i)], 0) << "slot " << i;
        int status = GetSendFileStatus(i);
        while ((status == StatusEstablish || status == StatusTransmit)
               && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            status = GetSendFileStatus(i);
        }
        // Slots count from 0 and board positions from 1.
        const fs::path board = folder / ("board" + std::to_string(i + 1));
        EXPECT_EQ(status, StatusFinish) << "slot " << i << ", receiver: " << readText(board / "receiver.log");
        EXPECT_EQ(GetSendFileProgress(i), 100) << "slot " << i;
        const fs::path received = folder / ("board" + std::to_string(i + 1))
                                  / ("file" + std::to_string(i) + ".bin");
        EXPECT_TRUE(readFile(received) == contents[static_cast<std::size_t>(i)]) << received;
    }
    UsbBoardEmu::unplugAll();
}

} // namespace
