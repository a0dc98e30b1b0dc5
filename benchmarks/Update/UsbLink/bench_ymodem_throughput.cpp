// YMODEM throughput through the emulated board.  The whole upload's time, which is what the
// operator waits for, is printed first; the rate of the data blocks then stands beside what
// bounds it, each named for what it is:
//  - the ceiling of the sender's own pauses (5 ms before each write, 1 ms after each step: one
//    block per 6 ms at best, as prescribed), and the same pauses as this machine sleeps them
//    plus one raw frame's round trip on this line: what our sender can reach here at best;
//  - the line's own capacity: a raw frame of the block's size and its one-byte answer, without
//    pauses (a probe stands in for the receiver, so no YMODEM work is in it), and with 1024-byte
//    blocks lrzsz's sz, a sender without pauses, on the same line.
// The runs:
//  - the CRC-16 of one 131072-byte block, table-driven against bit by bit;
//  - our sender with the board's 131072-byte blocks to the board-style receiver of the
//    test tree, on the receiver's own socket line and on the console's pseudo-terminal;
//  - our sender (1024-byte blocks, as rb takes them) to lrzsz's rb on the pseudo-terminal,
//    against lrzsz's own "sz --ymodem" on the same line (sz's bytes are pumped through the
//    emulated device's bulk endpoints).
// The rate of the data blocks runs from the line's taking the first full data frame to its
// taking the last, so that neither the receiver's start nor the batch's end is in it: rb
// often loses its last acknowledgement (see runSz); our sender then takes the console's
// prompt after rb's end as the batch's end.  The whole uploads of the two senders are set
// side by side as a ratio.  The driver keeps the library's own 1000 ms time-out.  A run that moves
// nothing for kStallLimit, or runs past a limit scaled to the file, is reported, ended and
// counted as a failure: a hung peer costs seconds, not minutes.
//
//   bench_ymodem_throughput [size] [long|rb|all] [busy]
//     size: MiB, or KiB with a "K" (default 4, e.g. 0.5 or 300K); files below
//     $PENDARA_SANDBOX or "."; "long" runs only the 131072-byte blocks, "rb" only the
//     comparison with lrzsz; busy: that many busy-looping processes run beside (default 0),
//     a load of the machine's own; the load average is printed either way.
#include <USBDriver.h>
#include <USBTerminal.h>
#include <YmodemFileTransmit.h>
#include <UsbDriver/EmulatedBoard.h>
#include <UsbDriver/VyxUsb.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

std::vector<char> readAllBytes(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

// No progress for this long ends a run: longer than sz's own retries and than the
// sender's patience for a missing last answer (ten 1000 ms reads).
constexpr auto kStallLimit = std::chrono::seconds(30);
// The longest any run may take: set from the file's size in main.
auto g_runLimit = std::chrono::seconds(60);
bool g_limitHit = false;

// Bytes from "4", "0.5" (MiB) or "300K" (KiB); 0 when unreadable.
std::size_t parseSize(const char *text)
{
    char *end = nullptr;
    const double value = std::strtod(text, &end);
    if (end == text || value <= 0)
        return 0;
    const bool kib = *end == 'K' || *end == 'k';
    return static_cast<std::size_t>(value * (kib ? 1024.0 : 1024.0 * 1024.0));
}

double seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The data blocks' clock: the moments the line took the whole first and the whole last
// full-size data frame, read from the bytes the board was sent (the receiver's command line,
// block 0, then the data frames).  The first data block's time and the batch's end (where
// rb's last acknowledgement may be lost, see runSz) stay out of the rate.
class DataClock
{
public:
    DataClock(int board, std::size_t fileBytes, int blockBytes)
        : m_board(board)
        , m_base(UsbBoardEmu::bytesOut(board))
        , m_blockBytes(blockBytes)
    {
        const std::size_t rest = fileBytes % std::size_t(blockBytes);
        m_frames = static_cast<long>(fileBytes / std::size_t(blockBytes)) + (rest > 128 ? 1 : 0);
    }
    // Called every millisecond or so while the upload runs.
    void sample()
    {
        const long out = UsbBoardEmu::bytesOut(m_board) - m_base;
        const long frame = m_blockBytes + 5;
        if (m_first == Clock::time_point{} && out >= kPreamble + frame)
            m_first = Clock::now();
        if (m_last == Clock::time_point{} && m_frames >= 2 && out >= kPreamble + m_frames * frame)
            m_last = Clock::now();
    }
    bool lastFrameSent() const { return m_last != Clock::time_point{}; }
    // Seconds for every full data frame but the first; negative without two of them.
    double seconds() const
    {
        return m_last == Clock::time_point{} ? -1 : std::chrono::duration<double>(m_last - m_first).count();
    }
    double mebibytes() const { return double(m_frames - 1) * m_blockBytes / double(1 << 20); }

private:
    static constexpr long kPreamble = 26 + 133; // "lrz --ymodem --overwrite\r\n", block 0
    int m_board;
    long m_base;
    int m_blockBytes;
    long m_frames = 0;
    Clock::time_point m_first{}, m_last{};
};

struct Outcome
{
    double seconds = -1; // the whole upload, the receiver's start included; negative: failed
    double dataSeconds = -1;
    double dataMebibytes = 0;
    bool lastAckLost = false;
};

// Our sender: the console starts the receiver, the sender runs on its own thread.
Outcome runOurs(USBDriver &driver, USBTerminal &terminal, int board, const fs::path &file,
                std::size_t fileBytes, int blockSize)
{
    YmodemFileTransmit sender;
    sender.setDriver(&driver);
    sender.setLongBlockSize(blockSize);
    const std::string path = file.string();
    sender.setPath(path.c_str(), static_cast<int>(path.size() + 1));
    DataClock clock(board, fileBytes, blockSize);
    const auto start = Clock::now();
    sender.start();
    terminal.write("lrz --ymodem --overwrite\r\n");
    auto moved = start;
    int lastProgress = -1, lastStatus = -1;
    while (sender.isRunning() && Clock::now() - start < g_runLimit && Clock::now() - moved < kStallLimit) {
        clock.sample();
        if (sender.progress() != lastProgress || sender.status() != lastStatus) {
            lastProgress = sender.progress();
            lastStatus = sender.status();
            moved = Clock::now();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    Outcome outcome;
    if (sender.isRunning()) {
        std::fprintf(stderr, "our upload did not end (%.1f s, %d %%, nothing moved for %.1f s): stopped\n",
                     seconds(start), sender.progress(), seconds(moved));
        g_limitHit = true;
        sender.stop();
        return outcome;
    }
    sender.wait();
    const double elapsed = seconds(start);
    if (sender.status() != StatusFinish) {
        std::fprintf(stderr, "our upload ended with status %d\n", sender.status());
        return outcome;
    }
    outcome.seconds = elapsed;
    outcome.dataSeconds = clock.seconds();
    outcome.dataMebibytes = clock.mebibytes();
    return outcome;
}

std::uint16_t crcBitByBit(const std::uint8_t *data, std::size_t length)
{
    std::uint16_t crc = 0;
    for (std::size_t i = 0; i < length; ++i) {
        crc ^= static_cast<std::uint16_t>(data[i] << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021)
                                 : static_cast<std::uint16_t>(crc << 1);
    }
    return crc;
}

// Milliseconds per 131072-byte block, the mean of many runs.
template <typename Crc>
double crcMilliseconds(Crc crc, const std::vector<std::uint8_t> &block, std::uint16_t &result)
{
    constexpr int kRuns = 100;
    const auto start = Clock::now();
    unsigned sum = 0;
    for (int i = 0; i < kRuns; ++i)
        sum += crc(block.data(), block.size());
    const double elapsed = seconds(start) * 1000.0 / kRuns;
    result = static_cast<std::uint16_t>(crc(block.data(), block.size()));
    (void)sum;
    return elapsed;
}

// lrzsz's sz (1024-byte blocks, -k) on a socket whose other end is pumped to and from the
// device's endpoints.  rb on a terminal often loses its acknowledgement of the closing empty
// block 0: on its way out it flushes the terminal's queues, the unread answer with them.  sz
// then waits for it for good, so once the file is on the board and the line has been quiet
// for kLastAckWait the run counts as done at its last movement.
constexpr auto kLastAckWait = std::chrono::seconds(3);

Outcome runSz(void *library, vyx_usb_dev_handle *handle, USBTerminal &terminal, int board,
              const fs::path &file, const fs::path &received, std::size_t fileBytes)
{
    auto bulkRead = reinterpret_cast<vyx_usb_bulk_read_t>(dlsym(library, "usb_bulk_read"));
    auto bulkWrite = reinterpret_cast<vyx_usb_bulk_write_t>(dlsym(library, "usb_bulk_write"));
    int pair[2];
    socketpair(AF_UNIX, SOCK_STREAM, 0, pair);
    DataClock clock(board, fileBytes, 1024);
    const auto start = Clock::now();
    const pid_t sz = fork();
    if (sz == 0) {
        dup2(pair[1], 0);
        dup2(pair[1], 1);
        const int null = ::open("/dev/null", O_WRONLY);
        if (!std::getenv("BENCH_SZ_STDERR"))
            dup2(null, 2);
        close(pair[0]);
        execl("/usr/bin/sz", "sz", "--ymodem", "-k", file.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    close(pair[1]);
    std::atomic<bool> done{false};
    std::atomic<long long> movedAt{Clock::now().time_since_epoch().count()};
    auto noteMoved = [&] { movedAt = Clock::now().time_since_epoch().count(); };
    std::thread toBoard([&] {
        std::vector<char> chunk(65536);
        for (ssize_t n; (n = ::read(pair[0], chunk.data(), chunk.size())) > 0;)
            for (ssize_t sent = 0; sent < n;) {
                const int w = bulkWrite(handle, 1, chunk.data() + sent, static_cast<int>(n - sent), 1000);
                if (w <= 0 && w != kVyxUsbTimeout)
                    return;
                if (w > 0) {
                    sent += w;
                    noteMoved();
                }
            }
    });
    std::thread toHost([&] {
        char chunk[512];
        while (!done) {
            const int n = bulkRead(handle, 0x81, chunk, sizeof chunk, 1000);
            if (n > 0 && n != kVyxUsbTimeout) {
                noteMoved();
                if (::write(pair[0], chunk, static_cast<std::size_t>(n)) < 0)
                    return;
            }
        }
    });
    // As for our sender, the receiver starts once the sender waits, so that its first
    // request is not lost.
    terminal.write("lrz --ymodem --overwrite\r\n");
    int status = 0;
    pid_t ended = 0;
    auto quietFor = [&] { return Clock::now() - Clock::time_point(Clock::duration(movedAt.load())); };
    auto fileComplete = [&] {
        std::error_code error;
        return clock.lastFrameSent() && fs::file_size(received, error) == fileBytes && !error;
    };
    bool lastAckLost = false;
    while ((ended = waitpid(sz, &status, WNOHANG)) == 0 && Clock::now() - start < g_runLimit
           && quietFor() < kStallLimit) {
        clock.sample();
        if (quietFor() >= kLastAckWait && fileComplete()) {
            lastAckLost = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const double elapsed = lastAckLost
        ? std::chrono::duration<double>(Clock::time_point(Clock::duration(movedAt.load())) - start).count()
        : seconds(start);
    if (ended == 0) {
        if (!lastAckLost) {
            std::fprintf(stderr, "sz did not end (%.1f s%s): killed\n", elapsed,
                         quietFor() >= kStallLimit ? ", nothing moved on the line for 30 s" : "");
            g_limitHit = true;
        }
        kill(sz, SIGKILL);
        waitpid(sz, &status, 0);
    }
    done = true;
    shutdown(pair[0], SHUT_RDWR);
    toHost.join();
    toBoard.join();
    close(pair[0]);
    Outcome outcome;
    if (!lastAckLost && (ended == 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)) {
        std::fprintf(stderr, "sz ended with status %d\n", status);
        return outcome;
    }
    outcome.seconds = elapsed;
    outcome.dataSeconds = clock.seconds();
    outcome.dataMebibytes = clock.mebibytes();
    outcome.lastAckLost = lastAckLost;
    return outcome;
}


// One block per 5 ms + 1 ms at best, whatever the line and the receiver.
double ceilingOf(int blockBytes)
{
    return (blockBytes / double(1 << 20)) / 0.006;
}

template <typename T>
double medianOf(std::vector<T> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return double(values[values.size() / 2]);
}

// The sender's two pauses as this machine sleeps them, in seconds (median).
double pausesAsSlept()
{
    std::vector<double> samples;
    for (int i = 0; i < 40; ++i) {
        const auto start = Clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        samples.push_back(seconds(start));
    }
    return medianOf(samples);
}

// The line alone: raw frames of the given size written through the driver library's bulk
// call, each answered by the probe with one byte; the median seconds from the start of a
// frame's write to its answer, or -1.
double lineRoundTrip(const fs::path &folder, UsbBoardEmu::ReceiverLine line, int frameBytes, int frames)
{
    UsbBoardEmu::DeviceSpec spec;
    spec.root = (folder / "board-probe").string();
    spec.receiver = LINE_PROBE_PATH;
    spec.receiverOptions = "--frame " + std::to_string(frameBytes) + " --count " + std::to_string(frames);
    spec.receiverLine = line;
    fs::create_directories(spec.root);
    const int id = UsbBoardEmu::plug(spec);
    std::vector<double> trips;
    {
        USBDriver driver(0, folder.string() + "/", false);
        if (driver.open()) {
            USBTerminal terminal(&driver);
            terminal.readAll();
            void *library = dlopen(USB_BOARD_EMU_PATH, RTLD_NOW | RTLD_LOCAL);
            auto findDevices = reinterpret_cast<vyx_usb_find_devices_t>(dlsym(library, "usb_find_devices"));
            auto getBusses = reinterpret_cast<vyx_usb_get_busses_t>(dlsym(library, "usb_get_busses"));
            auto openDevice = reinterpret_cast<vyx_usb_open_t>(dlsym(library, "usb_open"));
            auto bulkRead = reinterpret_cast<vyx_usb_bulk_read_t>(dlsym(library, "usb_bulk_read"));
            auto bulkWrite = reinterpret_cast<vyx_usb_bulk_write_t>(dlsym(library, "usb_bulk_write"));
            findDevices();
            vyx_usb_dev_handle *handle = openDevice(getBusses()->devices);
            // Waits for the given byte from the board; false after 10 s without it.
            auto awaitByte = [&](char wanted) {
                const auto start = Clock::now();
                char chunk[512];
                while (Clock::now() - start < std::chrono::seconds(10)) {
                    const int n = bulkRead(handle, 0x81, chunk, sizeof chunk, 1000);
                    if (n > 0 && n != kVyxUsbTimeout && std::memchr(chunk, wanted, static_cast<std::size_t>(n)))
                        return true;
                }
                return false;
            };
            terminal.write("lrz --ymodem\r\n");
            std::vector<char> frame(static_cast<std::size_t>(frameBytes), 'x');
            bool ready = awaitByte('C');
            for (int f = 0; ready && f < frames; ++f) {
                const auto start = Clock::now();
                for (int sent = 0; sent < frameBytes;) {
                    const int w = bulkWrite(handle, 1, frame.data() + sent, frameBytes - sent, 1000);
                    if (w <= 0 && w != kVyxUsbTimeout) {
                        ready = false;
                        break;
                    }
                    if (w > 0)
                        sent += w;
                }
                if (!ready || !awaitByte(0x06))
                    break;
                trips.push_back(seconds(start));
            }
        }
    }
    UsbBoardEmu::unplug(id);
    fs::remove_all(spec.root);
    // The first frames warm both sides up.
    if (trips.size() > 4)
        trips.erase(trips.begin(), trips.begin() + 2);
    return medianOf(trips);
}

// What bounds the data blocks on this line: the sender's pauses as slept here and one raw
// frame's round trip.
struct LineCeiling
{
    double roundTrip = -1;   // s
    double pauses = -1;      // s
    // Our sender at best here: a block per pause and round trip.
    double pacedMebibytesPerSecond(int blockBytes) const
    {
        return roundTrip < 0 ? -1 : (blockBytes / double(1 << 20)) / (pauses + roundTrip);
    }
    // The line alone: a block per round trip, no pauses.
    double lineMebibytesPerSecond(int blockBytes) const
    {
        return roundTrip <= 0 ? -1 : (blockBytes / double(1 << 20)) / roundTrip;
    }
};

double rateOf(const Outcome &run)
{
    return run.dataSeconds > 0 ? run.dataMebibytes / run.dataSeconds : -1;
}

// A row of the table: the whole upload, then its data blocks; for our sender beside the
// ceiling of its pauses and beside the line's own capacity (sz has no pauses).
void printRun(const char *sender, const char *peer, int blockBytes, double size, const Outcome &run,
              bool intact, const LineCeiling &line, bool paced = true)
{
    if (run.seconds <= 0) {
        std::printf("%-11s %6d-byte blocks to %-38s FAILED\n", sender, blockBytes, peer);
        return;
    }
    std::printf("%-11s %6d-byte blocks to %-38s whole upload %7.3f s %8.3f MiB/s  %s%s\n", sender, blockBytes,
                peer, run.seconds, size / run.seconds, intact ? "intact" : "DAMAGED",
                run.lastAckLost ? " (rb's last ACK lost: until the last movement)" : "");
    const double rate = rateOf(run);
    if (rate <= 0) {
        std::printf("%-11s   fewer than two full data blocks: no rate of the data blocks\n", "");
        return;
    }
    std::printf("%-11s   data blocks %8.3f MiB/s\n", "", rate);
    if (!paced)
        return;
    const double cap = ceilingOf(blockBytes);
    std::printf("%-11s   ceiling of the sender's prescribed pauses (6 ms a block) %8.3f MiB/s, ratio %.2f\n", "", cap,
                rate / cap);
    if (line.roundTrip < 0) {
        std::printf("%-11s   the line alone: not measured (the probe did not answer)\n", "");
        return;
    }
    const double paces = line.pacedMebibytesPerSecond(blockBytes);
    std::printf("%-11s   the sender's pauses as slept here (%.2f ms) + raw frame round trip %8.3f MiB/s, ratio %.2f\n",
                "", line.pauses * 1e3, paces, rate / paces);
    const double own = line.lineMebibytesPerSecond(blockBytes);
    std::printf("%-11s   the line alone, raw %d-byte frame round trip %.2f ms, no pauses %8.3f MiB/s, ratio %.3f\n", "",
                blockBytes + 5, line.roundTrip * 1e3, own, rate / own);
}

// Long blocks to the board-style receiver on the given line.
bool runLongBlocks(const fs::path &folder, const fs::path &file, const std::vector<char> &original,
                   UsbBoardEmu::ReceiverLine line)
{
    const double size = static_cast<double>(original.size()) / (1 << 20);
    UsbBoardEmu::DeviceSpec boardSpec;
    boardSpec.root = (folder / "board-long").string();
    boardSpec.receiver = YMODEM_TEST_RECEIVER_PATH;
    boardSpec.receiverLine = line;
    fs::create_directories(boardSpec.root);
    const int boardId = UsbBoardEmu::plug(boardSpec);
    Outcome run;
    bool intact = false;
    {
        USBDriver driver(0, folder.string() + "/", false);
        if (!driver.open()) {
            std::fprintf(stderr, "the emulated board did not open\n");
            UsbBoardEmu::unplug(boardId);
            return false;
        }
        USBTerminal terminal(&driver);
        terminal.readAll();
        run = runOurs(driver, terminal, boardId, file, original.size(), Ymodem::kLongBlock);
        intact = readAllBytes(fs::path(boardSpec.root) / "payload.bin") == original;
    }
    UsbBoardEmu::unplug(boardId);
    fs::remove_all(boardSpec.root);
    LineCeiling ceiling;
    ceiling.pauses = pausesAsSlept();
    ceiling.roundTrip = lineRoundTrip(folder, line, Ymodem::kLongBlock + 5, 20);
    const bool socket = line == UsbBoardEmu::ReceiverLine::Socket;
    printRun("our sender", socket ? "the board receiver (socket line)" : "the board receiver (pseudo-terminal)",
             Ymodem::kLongBlock, size, run, intact, ceiling);
    return run.seconds > 0 && intact;
}

// Our sender with 1024-byte blocks to lrzsz's rb, then lrzsz's own sz on the same line.
bool runAgainstRb(const fs::path &folder, const fs::path &file, const std::vector<char> &original)
{
    const double size = static_cast<double>(original.size()) / (1 << 20);
    UsbBoardEmu::DeviceSpec spec;
    spec.root = (folder / "board").string();
    const int id = UsbBoardEmu::plug(spec);

    USBDriver driver(0, folder.string() + "/", false);
    if (!driver.open()) {
        std::fprintf(stderr, "the emulated board did not open\n");
        UsbBoardEmu::unplug(id);
        return false;
    }
    USBTerminal terminal(&driver);
    terminal.readAll();

    const Outcome ours = runOurs(driver, terminal, id, file, original.size(), 1024);
    const bool oursIntact = readAllBytes(folder / "board" / "payload.bin") == original;
    fs::remove(folder / "board" / "payload.bin");
    terminal.readAll();

    // sz through the same device: its own handle on the driver library.
    void *library = dlopen(USB_BOARD_EMU_PATH, RTLD_NOW | RTLD_LOCAL);
    auto findDevices = reinterpret_cast<vyx_usb_find_devices_t>(dlsym(library, "usb_find_devices"));
    auto getBusses = reinterpret_cast<vyx_usb_get_busses_t>(dlsym(library, "usb_get_busses"));
    auto openDevice = reinterpret_cast<vyx_usb_open_t>(dlsym(library, "usb_open"));
    findDevices();
    vyx_usb_dev_handle *handle = openDevice(getBusses()->devices);
    const Outcome sz = runSz(library, handle, terminal, id, file, folder / "board" / "payload.bin",
                             original.size());
    const bool szIntact = readAllBytes(folder / "board" / "payload.bin") == original;

    UsbBoardEmu::unplug(id);
    LineCeiling ceiling;
    ceiling.pauses = pausesAsSlept();
    ceiling.roundTrip = lineRoundTrip(folder, UsbBoardEmu::ReceiverLine::Terminal, 1024 + 5, 60);
    printRun("our sender", "lrzsz's rb --ymodem (pseudo-terminal)", 1024, size, ours, oursIntact, ceiling);
    printRun("sz --ymodem", "lrzsz's rb --ymodem (pseudo-terminal)", 1024, size, sz, szIntact, ceiling, false);
    if (ours.seconds > 0 && sz.seconds > 0)
        std::printf("%-11s   whole upload, ours / sz: %.2f\n", "", ours.seconds / sz.seconds);
    if (rateOf(ours) > 0 && rateOf(sz) > 0)
        std::printf("%-11s   data blocks, ours / sz on the same line (a sender without pauses): %.3f\n", "",
                    rateOf(ours) / rateOf(sz));
    return ours.seconds > 0 && sz.seconds > 0 && oursIntact && szIntact;
}

std::string loadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// Processes that only spin, a load of the benchmark's own beside the runs.
std::vector<pid_t> startBusyLoops(int count)
{
    std::vector<pid_t> loops;
    for (int i = 0; i < count; ++i) {
        const pid_t child = fork();
        if (child == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            for (volatile unsigned long spin = 0;; spin = spin + 1) {
            }
        }
        if (child > 0)
            loops.push_back(child);
    }
    return loops;
}

void stopBusyLoops(const std::vector<pid_t> &loops)
{
    for (pid_t loop : loops) {
        kill(loop, SIGKILL);
        waitpid(loop, nullptr, 0);
    }
}

} // namespace

int main(int argc, char **argv)
{
    signal(SIGPIPE, SIG_IGN);
    const std::size_t fileBytes = argc > 1 ? parseSize(argv[1]) : std::size_t(4) << 20;
    const std::string parts = argc > 2 ? argv[2] : "all";
    const int busy = argc > 3 ? std::atoi(argv[3]) : 0;
    if (fileBytes == 0 || (parts != "all" && parts != "long" && parts != "rb") || busy < 0) {
        std::fprintf(stderr, "usage: bench_ymodem_throughput [MiB | KiB followed by K] [long|rb|all] [busy loops]\n");
        return 2;
    }
    const bool runLong = parts != "rb", runRb = parts != "long";
    // The slowest run here, 1024-byte blocks at one per 6 ms, moves 0.16 MiB/s.
    g_runLimit = std::chrono::seconds(30 + static_cast<long long>(fileBytes * 20 / (1 << 20)));
    // Files go below PENDARA_SANDBOX when set, else below the current folder.
    const char *sandbox = std::getenv("PENDARA_SANDBOX");
    const fs::path folder = fs::absolute(sandbox ? sandbox : ".")
                            / ("ymodem-bench-" + std::to_string(getpid()));
    fs::create_directories(folder / "host");
    fs::create_directories(folder / "board");
    const fs::path file = folder / "host" / "payload.bin";
    {
        std::mt19937 generator(1);
        std::vector<char> bytes(fileBytes);
        for (char &byte : bytes)
            byte = static_cast<char>(generator());
        std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    const std::vector<char> original = readAllBytes(file);

    setenv("PELQUIN_USB_DRIVER", USB_BOARD_EMU_PATH, 1);
    const double size = static_cast<double>(original.size()) / (1 << 20);

    // The CRC of one long block.
    std::vector<std::uint8_t> block(Ymodem::kLongBlock);
    std::copy(original.begin(), original.begin() + static_cast<long>(std::min(block.size(), original.size())),
              block.begin());
    std::uint16_t tableCrc = 0, bitCrc = 0;
    const double tableMs = crcMilliseconds(Ymodem::crc16, block, tableCrc);
    const double bitMs = crcMilliseconds(crcBitByBit, block, bitCrc);
    std::printf("CRC-16 of a 131072-byte block: table %.3f ms, bit by bit %.3f ms%s\n", tableMs, bitMs,
                tableCrc == bitCrc ? "" : "  (RESULTS DIFFER)");

    std::printf("file: %.3f MiB, emulated USB console, driver time-out 1000 ms, %u processors, "
                "%d busy loops beside\n", size, std::thread::hardware_concurrency(), busy);
    const auto loops = startBusyLoops(busy);
    std::printf("load average before: %s\n", loadAverage().c_str());
    bool ok = true;
    if (runLong) {
        ok = runLongBlocks(folder, file, original, UsbBoardEmu::ReceiverLine::Socket) && ok;
        ok = runLongBlocks(folder, file, original, UsbBoardEmu::ReceiverLine::Terminal) && ok;
    }
    if (runRb)
        ok = runAgainstRb(folder, file, original) && ok;
    std::printf("load average after: %s\n", loadAverage().c_str());
    stopBusyLoops(loops);
    if (g_limitHit)
        std::printf("a run was ended by its limit (%lld s, or %lld s without progress)\n",
                    static_cast<long long>(g_runLimit.count()), static_cast<long long>(kStallLimit.count()));
    fs::remove_all(folder);
    return ok && !g_limitHit ? 0 : 1;
}
