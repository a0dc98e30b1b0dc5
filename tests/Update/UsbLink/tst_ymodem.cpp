// YMODEM uploads over the emulated board's console: to lrzsz's rb (1024-byte blocks) and
// to the board-style receiver of the test tree (131072-byte blocks, on a socket line of its
// own beside the console's terminal, and on the terminal), with faults injected on the line
// and in the receiver.
#include "EmulatedBoardFixture.h"

#include <USBDriver.h>
#include <USBTerminal.h>
#include <Ymodem.h>
#include <YmodemFileTransmit.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <memory>
#include <sstream>
#include <thread>

using namespace UsbLinkTest;
using UsbBoardEmu::DeviceSpec;
using UsbBoardEmu::ReceiverLine;

namespace {

TEST(YmodemCrc, MatchesTheXmodemCheckValues)
{
    struct Case
    {
        std::string data;
        std::uint16_t crc;
    } cases[] = {
        {"123456789", 0x31C3},
        {"", 0x0000},
        {std::string(1, '\x01'), 0x1021},
        {"A", 0x58E5},
        {std::string(128, '\0'), 0x0000},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Ymodem::crc16(reinterpret_cast<const std::uint8_t *>(c.data.data()), c.data.size()),
                  c.crc)
            << c.data;

    // Long blocks of every length near the eight-byte steps agree with the bit-by-bit rule.
    auto bitByBit = [](const std::vector<unsigned char> &data, std::size_t length) {
        std::uint16_t crc = 0;
        for (std::size_t i = 0; i < length; ++i) {
            crc ^= static_cast<std::uint16_t>(data[i] << 8);
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021)
                                     : static_cast<std::uint16_t>(crc << 1);
        }
        return crc;
    };
    const auto block = randomBytes(Ymodem::kLongBlock, 3);
    for (std::size_t length : {std::size_t(7), std::size_t(8), std::size_t(9), std::size_t(133),
                               std::size_t(1024), std::size_t(Ymodem::kLongBlock - 1),
                               std::size_t(Ymodem::kLongBlock)})
        EXPECT_EQ(Ymodem::crc16(block.data(), length), bitByBit(block, length)) << length;
}

// One board, its driver with short time-outs, a terminal and a sender.
class UploadTest : public EmulatedBoardTest
{
protected:
    void plugAndOpen(DeviceSpec spec, int longBlock)
    {
        m_id = plugBoard(spec);
        m_driver = std::make_unique<USBDriver>(0, m_folder.string() + "/", false);
        ASSERT_TRUE(m_driver->open());
        m_driver->setTimeout(20);
        m_terminal = std::make_unique<USBTerminal>(m_driver.get());
        m_terminal->readAll(); // the console's first prompt
        m_sender = std::make_unique<YmodemFileTransmit>();
        m_sender->setDriver(m_driver.get());
        m_sender->setLongBlockSize(longBlock);
        // A resend after 50 silent polls (about a second), giving up after six periods.
        m_sender->setTimeDivide(49);
        m_sender->setTimeMax(5);
        fs::create_directories(m_folder / "host");
    }

    void TearDown() override
    {
        if (m_sender)
            m_sender->stop();
        EmulatedBoardTest::TearDown();
    }

    fs::path hostFile(const std::string &name, const std::vector<unsigned char> &bytes)
    {
        const fs::path path = m_folder / "host" / name;
        writeFile(path, bytes);
        return path;
    }

    // Starts the sender, then the board's receiver, and waits for the outcome.
    int upload(const fs::path &path, int limitSeconds = 60)
    {
        const std::string text = path.string();
        EXPECT_EQ(m_sender->setPath(text.c_str(), static_cast<int>(text.size() + 1)), 0);
        EXPECT_TRUE(m_sender->start());
        m_terminal->write("lrz --ymodem --overwrite\r\n");
        return waitForOutcome(limitSeconds);
    }

    int waitForOutcome(int limitSeconds)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
        while (m_sender->isRunning() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_FALSE(m_sender->isRunning())
            << "upload did not end in " << limitSeconds << " s: stage " << m_sender->stage()
            << ", status " << m_sender->status() << ", line " << lineTail();
        if (m_sender->isRunning())
            m_sender->stop();
        m_sender->wait();
        return m_sender->status();
    }

    std::string lineTail() const
    {
        const std::string in = UsbBoardEmu::inboundCopy(m_id);
        std::ostringstream out;
        for (std::size_t i = in.size() > 64 ? in.size() - 64 : 0; i < in.size(); ++i)
            out << std::hex << static_cast<int>(static_cast<unsigned char>(in[i])) << ' ';
        return out.str();
    }

    std::string receiverLog() const { return readText(boardRoot(1) / "receiver.log"); }

    // A board whose "lrz" starts the test tree's receiver of long blocks.
    static DeviceSpec boardReceiver(ReceiverLine line = ReceiverLine::Socket)
    {
        DeviceSpec spec;
        spec.receiver = testReceiver();
        spec.receiverLine = line;
        return spec;
    }

    void waitForReceiverStart()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        const fs::path ready = boardRoot(1) / "receiver.ready";
        while (!fs::exists(ready) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(fs::exists(ready));
    }

    // The console's text until it holds what is wanted, or the limit has passed.
    std::string readUntil(const std::string &wanted, int limitSeconds = 30)
    {
        std::string text;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
        while (text.find(wanted) == std::string::npos && std::chrono::steady_clock::now() < deadline)
            text += m_terminal->readAll();
        return text;
    }

    int m_id = 0;
    std::unique_ptr<USBDriver> m_driver;
    std::unique_ptr<USBTerminal> m_terminal;
    std::unique_ptr<YmodemFileTransmit> m_sender;
};

struct FileCase
{
    const char *name;
    std::size_t size;
};

std::ostream &operator<<(std::ostream &out, const FileCase &c)
{
    return out << c.name << " (" << c.size << " bytes)";
}

class UploadToRb : public UploadTest, public ::testing::WithParamInterface<FileCase>
{
};

TEST_P(UploadToRb, ArrivesIntact)
{
    const FileCase &c = GetParam();
    plugAndOpen(DeviceSpec{}, 1024);
    const auto bytes = randomBytes(c.size, static_cast<unsigned>(c.size) + 7);
    const fs::path source = hostFile(c.name, bytes);

    EXPECT_EQ(upload(source), StatusFinish);
    EXPECT_EQ(m_sender->progress(), c.size == 0 ? 0 : 100);
    const fs::path received = boardRoot(1) / c.name;
    ASSERT_TRUE(fs::exists(received)) << received;
    EXPECT_TRUE(readFile(received) == bytes) << "content differs";
    // rb announces itself on its standard error, which is the console: its "a" is text,
    // not a cancel.
    EXPECT_NE(UsbBoardEmu::inboundCopy(m_id).find("rb waiting to receive."), std::string::npos);
}

const FileCase kFiles[] = {
    {"empty.bin", 0},
    {"one.bin", 1},
    {"short-block.bin", 128},
    {"one-block.bin", 1024},
    {"two-blocks.bin", 2048},
    {"mebibyte.bin", 1024 * 1024},
    {"name with spaces.txt", 3000},
};

INSTANTIATE_TEST_SUITE_P(Files, UploadToRb, ::testing::ValuesIn(kFiles),
                         [](const auto &info) {
                             std::string name = info.param.name;
                             for (char &ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

TEST_F(UploadTest, CorruptedBlockIsNakedAndSentAgain)
{
    plugAndOpen(DeviceSpec{}, 1024);
    const auto bytes = randomBytes(5000, 11);
    const fs::path source = hostFile("nak.bin", bytes);
    // The command line (26 bytes), block 0 (133) and block 1 (1029) go first; spoil a byte
    // of block 2 (rb answers a bad first block with "C", later ones with NAK).
    UsbBoardEmu::corruptOutbound(m_id, 26 + 133 + 1029 + 500);
    EXPECT_EQ(upload(source), StatusFinish);
    EXPECT_TRUE(readFile(boardRoot(1) / "nak.bin") == bytes);
    // Five data blocks plus the one sent again.
    EXPECT_GE(UsbBoardEmu::bytesOut(m_id), 26 + 133 + 6 * 1029);
    EXPECT_NE(UsbBoardEmu::inboundCopy(m_id).find('\x15'), std::string::npos) << "no NAK seen: " << lineTail();
}

TEST_F(UploadTest, LostAcknowledgementIsRecoveredByResending)
{
    plugAndOpen(DeviceSpec{}, 1024);
    const auto bytes = randomBytes(4000, 12);
    const fs::path source = hostFile("lost-ack.bin", bytes);
    // The first ACK answers block 0; lose the one of block 1.
    UsbBoardEmu::dropInbound(m_id, 0x06, 1);
    EXPECT_EQ(upload(source), StatusFinish);
    EXPECT_TRUE(readFile(boardRoot(1) / "lost-ack.bin") == bytes);
}

TEST_F(UploadTest, LoneCanIsNoiseButARunCancels)
{
    plugAndOpen(DeviceSpec{}, 1024);
    // The lone CAN comes before rb has started: a resend period longer than a loaded
    // machine takes to start it.
    m_sender->setTimeDivide(249);
    const auto bytes = randomBytes(3000, 13);
    UsbBoardEmu::injectInbound(m_id, {0x18});
    EXPECT_EQ(upload(hostFile("noise.bin", bytes)), StatusFinish);
    EXPECT_TRUE(readFile(boardRoot(1) / "noise.bin") == bytes);

    // Wait for the console's prompt so that the next receiver starts cleanly.
    m_terminal->readAll();
    UsbBoardEmu::injectInbound(m_id, {0x18, 0x18});
    EXPECT_EQ(upload(hostFile("cancelled.bin", bytes)), StatusAbort);
}

TEST_F(UploadTest, RbInterruptedOnTheBoardNeverEndsAsSuccess)
{
    plugAndOpen(DeviceSpec{}, 1024);
    const fs::path source = hostFile("interrupted.bin", randomBytes(4 * 1024 * 1024, 17));
    const std::string text = source.string();
    m_sender->setPath(text.c_str(), static_cast<int>(text.size() + 1));
    ASSERT_TRUE(m_sender->start());
    m_terminal->write("lrz --ymodem --overwrite\r\n");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (m_sender->progress() < 5 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_GE(m_sender->progress(), 5);
    // ^C on the board: rb says so and ends without a cancel run; the shell then echoes the
    // blocks, which the sender takes as noise (or, for two cancel letters in a row, as a
    // cancel) until it gives up.
    UsbBoardEmu::signalConsole(m_id, SIGINT);
    const int status = waitForOutcome(120);
    EXPECT_TRUE(status == StatusAbort || status == StatusError) << status << ": " << lineTail();
    EXPECT_LT(m_sender->progress(), 100);
}

TEST_F(UploadTest, ReceiverInterruptedCancelsTheUpload)
{
    plugAndOpen(boardReceiver(), Ymodem::kLongBlock);
    const auto bytes = randomBytes(5 * 131072, 14);
    const fs::path source = hostFile("cancel.bin", bytes);
    const long before = UsbBoardEmu::bytesOut(m_id);
    (void)before;
    // The receiver acknowledges block 2, then sends its cancel run.
    m_terminal->write("lrz --ymodem --overwrite --cancel-after 2\r\n");
    const std::string text = source.string();
    m_sender->setPath(text.c_str(), static_cast<int>(text.size() + 1));
    ASSERT_TRUE(m_sender->start());
    EXPECT_EQ(waitForOutcome(120), StatusAbort);
    const std::string log = receiverLog();
    EXPECT_NE(log.find("cancelling"), std::string::npos) << log;
    EXPECT_EQ(log.find("block 3 "), std::string::npos) << log;
}

TEST_F(UploadTest, StopSendsCancelAndEndsTheThread)
{
    plugAndOpen(boardReceiver(), Ymodem::kLongBlock);
    const fs::path source = hostFile("stopped.bin", randomBytes(8 * 131072, 15));
    m_terminal->write("lrz --ymodem --overwrite --slow-ms 300\r\n");
    const std::string text = source.string();
    m_sender->setPath(text.c_str(), static_cast<int>(text.size() + 1));
    ASSERT_TRUE(m_sender->start());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (m_sender->progress() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GT(m_sender->progress(), 0);
    m_sender->stop();
    EXPECT_FALSE(m_sender->isRunning());
    EXPECT_EQ(m_sender->status(), StatusAbort);
    // The receiver reads the five CAN bytes.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (receiverLog().find("cancelled by sender") == std::string::npos
           && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_NE(receiverLog().find("cancelled by sender"), std::string::npos) << receiverLog();
}

struct FaultCase
{
    const char *name;
    const char *receiverOptions;
    int status;
    bool intact;
};

std::ostream &operator<<(std::ostream &out, const FaultCase &c)
{
    return out << c.name;
}

class ReceiverFaults : public UploadTest, public ::testing::WithParamInterface<FaultCase>
{
};

TEST_P(ReceiverFaults, EndAsTheProtocolSays)
{
    const FaultCase &c = GetParam();
    plugAndOpen(boardReceiver(), Ymodem::kLongBlock);
    // Quicker limits: giving up after eleven resend periods (550 polls; the console's echo
    // of the command line counts among them). Three periods were too short for a receiver on
    // a loaded or sanitized machine.
    m_sender->setTimeMax(10);
    const auto bytes = randomBytes(3 * 131072 + 100, 16);
    const fs::path source = hostFile("fault.bin", bytes);
    m_terminal->write(std::string("lrz --ymodem --overwrite ") + c.receiverOptions + "\r\n");
    // The short limits count from the sender's start: it starts once the receiver runs (a
    // loaded or sanitized machine can take longer than those limits to start a program).
    waitForReceiverStart();
    const std::string text = source.string();
    m_sender->setPath(text.c_str(), static_cast<int>(text.size() + 1));
    ASSERT_TRUE(m_sender->start());
    // A receiver that stopped reading also keeps each resend waiting for the line.
    EXPECT_EQ(waitForOutcome(120), c.status) << receiverLog();
    const fs::path received = boardRoot(1) / "fault.bin";
    EXPECT_EQ(fs::exists(received) && readFile(received) == bytes, c.intact) << receiverLog();
}

const FaultCase kFaults[] = {
    {"NakedBlockGoesAgain", "--nak-block 2", StatusFinish, true},
    {"ReceiverNeverAsks", "--never-start", StatusTimeout, false},
    {"ReceiverFallsSilent", "--silent-after 1", StatusError, false},
    {"ClosingAckMissing", "--drop-final-ack", StatusFinish, true},
    {"OneCancelThenSilence", "--cancel-once", StatusAbort, false},
};

INSTANTIATE_TEST_SUITE_P(Receiver, ReceiverFaults, ::testing::ValuesIn(kFaults),
                         [](const auto &info) { return std::string(info.param.name); });

// A receiver that leaves without acknowledging the closing empty block 0 (rb on a terminal
// often loses that answer as it flushes the line on its way out) is followed by the console's
// prompt: the batch ends on it, without waiting out any patience, and the file is whole.
struct LostLastAckCase
{
    const char *name;
    bool boardReceiver; // the test tree's receiver told to drop that answer, else lrzsz's rb
    ReceiverLine line;
};

class LostLastAck : public UploadTest, public ::testing::WithParamInterface<LostLastAckCase>
{
};

TEST_P(LostLastAck, ThePromptAfterTheReceiverEndsTheBatch)
{
    const LostLastAckCase &c = GetParam();
    if (c.boardReceiver)
        plugAndOpen(boardReceiver(c.line), Ymodem::kLongBlock);
    else
        plugAndOpen(DeviceSpec{}, 1024);
    // No silence ends this batch: only an acknowledgement or the console's text can.
    m_sender->setFinishPatience(1 << 30);
    const auto bytes = randomBytes(3 * 1024 + 100, 22);
    const fs::path source = hostFile("last-ack.bin", bytes);
    if (c.boardReceiver) {
        m_terminal->write("lrz --ymodem --overwrite --drop-final-ack\r\n");
        waitForReceiverStart();
        const std::string text = source.string();
        m_sender->setPath(text.c_str(), static_cast<int>(text.size() + 1));
        ASSERT_TRUE(m_sender->start());
        EXPECT_EQ(waitForOutcome(120), StatusFinish) << receiverLog();
    } else {
        EXPECT_EQ(upload(source, 120), StatusFinish);
    }
    const fs::path received = boardRoot(1) / "last-ack.bin";
    ASSERT_TRUE(fs::exists(received));
    EXPECT_TRUE(readFile(received) == bytes);
}

const LostLastAckCase kLostLastAcks[] = {
    {"Rb", false, ReceiverLine::Terminal},
    {"BoardReceiverOnTheTerminal", true, ReceiverLine::Terminal},
    {"BoardReceiverOnItsSocket", true, ReceiverLine::Socket},
};

INSTANTIATE_TEST_SUITE_P(Receivers, LostLastAck, ::testing::ValuesIn(kLostLastAcks),
                         [](const auto &info) { return std::string(info.param.name); });

// With the library's own pacing (1000 ms reads, 500 polls to a resend period) a receiver
// that sends one cancel code and then nothing ends the upload as cancelled within its
// limit of silence, not after a resend period of more than eight minutes.
TEST_F(UploadTest, LoneCancelThenSilenceEndsWithinItsLimitAtTheLibrarysPacing)
{
    plugAndOpen(boardReceiver(), Ymodem::kLongBlock);
    m_driver->setTimeout(1000);
    m_sender->setTimeDivide(499);
    m_sender->setTimeMax(5);
    m_terminal->write("lrz --ymodem --overwrite --cancel-once\r\n");
    waitForReceiverStart();
    const std::string text = hostFile("once.bin", randomBytes(5000, 21)).string();
    m_sender->setPath(text.c_str(), static_cast<int>(text.size() + 1));
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(m_sender->start());
    EXPECT_EQ(waitForOutcome(60), StatusAbort) << receiverLog();
    EXPECT_LT(std::chrono::steady_clock::now() - started, Ymodem::kLoneCancelSilence + std::chrono::seconds(15));
    EXPECT_NE(receiverLog().find("one cancel"), std::string::npos) << receiverLog();
}

// A board that takes each bulk write only in part (a busy device, a loaded host) still
// receives every frame whole: the sender writes the rest of a frame the line did not take.
struct SlowLineCase
{
    const char *name;
    bool boardReceiver; // the test tree's 131072-byte receiver, else lrzsz's rb
    int pieceBytes;
    int pieceDelayMs;
    std::size_t fileSize;
};

std::ostream &operator<<(std::ostream &out, const SlowLineCase &c)
{
    return out << c.name;
}

class SlowLine : public UploadTest, public ::testing::WithParamInterface<SlowLineCase>
{
};

TEST_P(SlowLine, FramesArriveWholeWhenTheLineTakesThemInPieces)
{
    const SlowLineCase &c = GetParam();
    plugAndOpen(c.boardReceiver ? boardReceiver() : DeviceSpec{}, c.boardReceiver ? Ymodem::kLongBlock : 1024);
    // A long frame written piece by piece takes longer than the quick resend period.
    m_sender->setTimeDivide(249);
    UsbBoardEmu::setOutboundPacing(m_id, c.pieceBytes, c.pieceDelayMs);
    const auto bytes = randomBytes(c.fileSize, 21);
    EXPECT_EQ(upload(hostFile("slow.bin", bytes), 120), StatusFinish) << receiverLog();
    const fs::path received = boardRoot(1) / "slow.bin";
    EXPECT_TRUE(fs::exists(received) && readFile(received) == bytes) << "content differs";
    if (c.boardReceiver) {
        const std::string log = receiverLog();
        EXPECT_EQ(log.find("bad frame"), std::string::npos) << log;
        EXPECT_EQ(log.find("short frame"), std::string::npos) << log;
    }
}

const SlowLineCase kSlowLines[] = {
    {"BoardReceiverFourKiBPieces", true, 4096, 2, 300000},
    {"BoardReceiverOddPieces", true, 1000, 0, 140000},
    {"RbSmallPieces", false, 100, 1, 20000},
};

INSTANTIATE_TEST_SUITE_P(Pieces, SlowLine, ::testing::ValuesIn(kSlowLines),
                         [](const auto &info) { return std::string(info.param.name); });

class LongBlocks : public UploadTest, public ::testing::WithParamInterface<ReceiverLine>
{
};

TEST_P(LongBlocks, CarryTheBoardSizeAndShortFilesOneShortBlock)
{
    plugAndOpen(boardReceiver(GetParam()), Ymodem::kLongBlock);
    // The receiver's answer to a long block may take seconds on a loaded machine; a resend
    // before it would show as a duplicate block in its log.
    m_sender->setTimeDivide(249);
    struct Case
    {
        std::size_t size;
        std::string blocks; // the receiver's block lines
    } cases[] = {
        {300000, "block 1 131072\nblock 2 131072\nblock 3 131072\n"},
        {128, "block 1 128\n"},
        {129, "block 1 131072\n"},
    };
    for (const auto &c : cases) {
        const std::string name = "long" + std::to_string(c.size) + ".bin";
        const auto bytes = randomBytes(c.size, static_cast<unsigned>(c.size));
        EXPECT_EQ(upload(hostFile(name, bytes)), StatusFinish) << c.size;
        EXPECT_TRUE(readFile(boardRoot(1) / name) == bytes) << c.size;
        const std::string expected = "header " + name + " " + std::to_string(c.size) + "\n"
                                     + c.blocks + "eot\neot\nend of batch\n";
        EXPECT_EQ(receiverLog(), expected);
        m_terminal->readAll();
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, LongBlocks, ::testing::Values(ReceiverLine::Socket, ReceiverLine::Terminal),
                         [](const auto &info) {
                             return std::string(info.param == ReceiverLine::Socket ? "Socket" : "Terminal");
                         });

// The receiver's socket carries the endpoints only while the receiver runs: after it the
// shell answers again, and what the host sent that the receiver left unread reaches the
// shell as it would on the board's terminal.
TEST_F(UploadTest, TheShellHasTheLineAgainWhenASocketReceiverEnds)
{
    plugAndOpen(boardReceiver(), Ymodem::kLongBlock);
    m_sender->setTimeDivide(249);
    const auto bytes = randomBytes(140000, 22);
    EXPECT_EQ(upload(hostFile("first.bin", bytes)), StatusFinish);
    EXPECT_TRUE(readFile(boardRoot(1) / "first.bin") == bytes);
    m_terminal->write("echo after-$((6*8))\r\n");
    EXPECT_NE(readUntil("after-48").find("after-48"), std::string::npos);

    fs::remove(boardRoot(1) / "receiver.ready");
    m_terminal->write("lrz --ymodem --overwrite --never-start\r\n");
    waitForReceiverStart();
    m_terminal->readAll();
    m_terminal->write("echo late-$((6*7))\r\n"); // to the receiver, which reads nothing
    UsbBoardEmu::signalConsole(m_id, SIGINT);
    const std::string text = readUntil("late-42");
    EXPECT_NE(text.find("late-42"), std::string::npos) << text;
}

TEST_F(UploadTest, MissingFileEndsInErrorAndPathsAreBounded)
{
    plugAndOpen(DeviceSpec{}, 1024);
    EXPECT_EQ(upload(m_folder / "host" / "absent.bin", 30), StatusError);

    const std::string tooLong(260, 'x');
    EXPECT_EQ(m_sender->setPath(tooLong.c_str(), 261), -1);
    EXPECT_EQ(m_sender->setPath(nullptr, 4), -1);
    EXPECT_EQ(m_sender->setPath(tooLong.c_str(), 260), 0);
}

} // namespace
