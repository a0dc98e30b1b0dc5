// YMODEM throughput through the emulated board:
//  - the CRC-16 of one 131072-byte block, table-driven against bit by bit;
//  - our sender with the board's 131072-byte blocks to the board-style receiver of the
//    test tree, beside the cap that the sender's fixed pauses set (5 ms before each write,
//    1 ms after each step: one block per 6 ms at best);
//  - our sender (1024-byte blocks, as rb takes them) to lrzsz's rb, against lrzsz's own
//    "sz --ymodem" on the same pseudo-terminal and line settings (sz's bytes are pumped
//    through the emulated device's bulk endpoints).
// The driver keeps the library's own 1000 ms time-out.  A run that moves nothing for
// kStallLimit, or runs past a limit scaled to the file, is reported, ended and counted as a
// failure: a hung peer costs seconds, not minutes.
//
//   bench_ymodem_throughput [size] [long|rb|all]
//     size: MiB, or KiB with a "K" (default 4, e.g. 0.5 or 300K); files below
//     $PENDARA_SANDBOX or "."; "long" runs only the 131072-byte blocks, "rb" only the
//     comparison with lrzsz.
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
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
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

// Our sender: the console starts the receiver, the sender runs on its own thread.  Negative
// when the upload did not finish.  dataSeconds, when given, receives the time from the
// first data block to the end, without the receiver's start on the board.
double runOurs(USBDriver &driver, USBTerminal &terminal, const fs::path &file, int blockSize,
               double *dataSeconds = nullptr)
{
    YmodemFileTransmit sender;
    sender.setDriver(&driver);
    sender.setLongBlockSize(blockSize);
    const std::string path = file.string();
    sender.setPath(path.c_str(), static_cast<int>(path.size() + 1));
    const auto start = Clock::now();
    sender.start();
    terminal.write("lrz --ymodem --overwrite\r\n");
    Clock::time_point firstData{};
    auto moved = start;
    int lastProgress = -1, lastStatus = -1;
    while (sender.isRunning() && Clock::now() - start < g_runLimit && Clock::now() - moved < kStallLimit) {
        if (firstData == Clock::time_point{} && sender.progress() > 0)
            firstData = Clock::now();
        if (sender.progress() != lastProgress || sender.status() != lastStatus) {
            lastProgress = sender.progress();
            lastStatus = sender.status();
            moved = Clock::now();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (dataSeconds)
        *dataSeconds = firstData == Clock::time_point{} ? -1 : seconds(firstData);
    if (sender.isRunning()) {
        std::fprintf(stderr, "our upload did not end (%.1f s, %d %%, nothing moved for %.1f s): stopped\n",
                     seconds(start), sender.progress(), seconds(moved));
        g_limitHit = true;
        sender.stop();
        return -1;
    }
    sender.wait();
    const double elapsed = seconds(start);
    if (sender.status() != StatusFinish) {
        std::fprintf(stderr, "our upload ended with status %d\n", sender.status());
        return -1;
    }
    return elapsed;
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

// lrzsz's sz (1024-byte blocks, -k) on a socket whose other end is pumped to and from the device's endpoints.
double runSz(void *library, vyx_usb_dev_handle *handle, USBTerminal &terminal,
             const fs::path &file)
{
    auto bulkRead = reinterpret_cast<vyx_usb_bulk_read_t>(dlsym(library, "usb_bulk_read"));
    auto bulkWrite = reinterpret_cast<vyx_usb_bulk_write_t>(dlsym(library, "usb_bulk_write"));
    int pair[2];
    socketpair(AF_UNIX, SOCK_STREAM, 0, pair);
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
    auto stalled = [&] {
        return Clock::now() - Clock::time_point(Clock::duration(movedAt.load())) >= kStallLimit;
    };
    while ((ended = waitpid(sz, &status, WNOHANG)) == 0 && Clock::now() - start < g_runLimit && !stalled())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const double elapsed = seconds(start);
    if (ended == 0) {
        std::fprintf(stderr, "sz did not end (%.1f s%s): killed\n", elapsed,
                     stalled() ? ", nothing moved on the line for 30 s" : "");
        g_limitHit = true;
        kill(sz, SIGKILL);
        waitpid(sz, &status, 0);
    }
    done = true;
    shutdown(pair[0], SHUT_RDWR);
    toHost.join();
    toBoard.join();
    close(pair[0]);
    if (ended == 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "sz ended with status %d\n", status);
        return -1;
    }
    return elapsed;
}


// Long blocks to the board-style receiver, against the cap of the sender's pauses.
bool runLongBlocks(const fs::path &folder, const fs::path &file, const std::vector<char> &original)
{
    const double size = static_cast<double>(original.size()) / (1 << 20);
    UsbBoardEmu::DeviceSpec boardSpec;
    boardSpec.root = (folder / "board-long").string();
    boardSpec.receiver = YMODEM_TEST_RECEIVER_PATH;
    fs::create_directories(boardSpec.root);
    const int boardId = UsbBoardEmu::plug(boardSpec);
    double longBlocks = -1, longData = -1;
    bool longIntact = false;
    {
        USBDriver driver(0, folder.string() + "/", false);
        if (!driver.open()) {
            std::fprintf(stderr, "the emulated board did not open\n");
            UsbBoardEmu::unplug(boardId);
            return false;
        }
        USBTerminal terminal(&driver);
        terminal.readAll();
        longBlocks = runOurs(driver, terminal, file, Ymodem::kLongBlock, &longData);
        longIntact = readAllBytes(fs::path(boardSpec.root) / "payload.bin") == original;
    }
    UsbBoardEmu::unplug(boardId);
    // One block per 5 ms + 1 ms at best, whatever the line and the receiver.
    const double cap = (Ymodem::kLongBlock / double(1 << 20)) / 0.006;
    if (longBlocks <= 0) {
        std::printf("131072-byte blocks to the board receiver: FAILED\n");
        return false;
    }
    std::printf("131072-byte blocks to the board receiver: %7.3f s  %7.3f MiB/s  %s (the receiver's start "
                "included)\n",
                longBlocks, size / longBlocks, longIntact ? "intact" : "DAMAGED");
    // The first block's data is read when block 0 is acknowledged: from then on every
    // block but the first still has to go.
    const double dataSize = size - Ymodem::kLongBlock / double(1 << 20);
    if (longData > 0 && dataSize > 0)
        std::printf("  data blocks: %7.3f MiB/s; cap of the pauses %.2f MiB/s; %.2f of it (goal 0.80)\n",
                    dataSize / longData, cap, dataSize / longData / cap);
    else
        std::printf("  data blocks: the file fits in one block; no rate of the data blocks\n");
    return longIntact;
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

    const double ours = runOurs(driver, terminal, file, 1024);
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
    const double sz = runSz(library, handle, terminal, file);
    const bool szIntact = readAllBytes(folder / "board" / "payload.bin") == original;

    std::printf("1024-byte blocks to rb --ymodem:\n");
    if (ours > 0)
        std::printf("our sender : %7.3f s  %7.3f MiB/s  %s\n", ours, size / ours, oursIntact ? "intact" : "DAMAGED");
    else
        std::printf("our sender : FAILED\n");
    if (sz > 0)
        std::printf("sz --ymodem: %7.3f s  %7.3f MiB/s  %s\n", sz, size / sz, szIntact ? "intact" : "DAMAGED");
    else
        std::printf("sz --ymodem: FAILED\n");
    if (ours > 0 && sz > 0)
        std::printf("ratio (ours / sz throughput): %.3f\n", sz / ours);
    UsbBoardEmu::unplug(id);
    return ours > 0 && sz > 0 && oursIntact && szIntact;
}

} // namespace

int main(int argc, char **argv)
{
    signal(SIGPIPE, SIG_IGN);
    const std::size_t fileBytes = argc > 1 ? parseSize(argv[1]) : std::size_t(4) << 20;
    const std::string parts = argc > 2 ? argv[2] : "all";
    if (fileBytes == 0 || (parts != "all" && parts != "long" && parts != "rb")) {
        std::fprintf(stderr, "usage: bench_ymodem_throughput [MiB | KiB followed by K] [long|rb|all]\n");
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

    std::printf("file: %.3f MiB, line: emulated USB console (pty), driver time-out 1000 ms\n", size);
    bool ok = true;
    if (runLong)
        ok = runLongBlocks(folder, file, original) && ok;
    if (runRb)
        ok = runAgainstRb(folder, file, original) && ok;
    if (g_limitHit)
        std::printf("a run was ended by its limit (%lld s, or %lld s without progress)\n",
                    static_cast<long long>(g_runLimit.count()), static_cast<long long>(kStallLimit.count()));
    fs::remove_all(folder);
    return ok && !g_limitHit ? 0 : 1;
}
