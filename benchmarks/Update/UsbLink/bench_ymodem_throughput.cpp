// YMODEM throughput through the emulated board to lrzsz's rb: our sender (1024-byte
// blocks, as rb takes them) against lrzsz's own "sz --ymodem" on the same pseudo-terminal
// and line settings.  sz's bytes are pumped through the emulated device's bulk endpoints.
//
//   bench_ymodem_throughput [MiB]     (default 4; files below $PENDARA_SANDBOX or ".")
#include <USBDriver.h>
#include <USBTerminal.h>
#include <YmodemFileTransmit.h>
#include <UsbDriver/EmulatedBoard.h>
#include <UsbDriver/VyxUsb.h>

#include <atomic>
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

double seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Our sender: the console starts rb, the sender runs on its own thread.
double runOurs(USBDriver &driver, USBTerminal &terminal, const fs::path &file)
{
    YmodemFileTransmit sender;
    sender.setDriver(&driver);
    sender.setLongBlockSize(1024);
    const std::string path = file.string();
    sender.setPath(path.c_str(), static_cast<int>(path.size() + 1));
    const auto start = Clock::now();
    sender.start();
    terminal.write("lrz --ymodem --overwrite\r\n");
    sender.wait();
    const double elapsed = seconds(start);
    if (sender.status() != StatusFinish)
        std::fprintf(stderr, "our upload ended with status %d\n", sender.status());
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
    std::thread toBoard([&] {
        std::vector<char> chunk(65536);
        for (ssize_t n; (n = ::read(pair[0], chunk.data(), chunk.size())) > 0;)
            for (ssize_t sent = 0; sent < n;) {
                const int w = bulkWrite(handle, 1, chunk.data() + sent, static_cast<int>(n - sent), 1000);
                if (w <= 0 && w != kVyxUsbTimeout)
                    return;
                if (w > 0)
                    sent += w;
            }
    });
    std::thread toHost([&] {
        char chunk[512];
        while (!done) {
            const int n = bulkRead(handle, 0x81, chunk, sizeof chunk, 20);
            if (n > 0 && ::write(pair[0], chunk, static_cast<std::size_t>(n)) < 0)
                return;
        }
    });
    // As for our sender, the receiver starts once the sender waits, so that its first
    // request is not lost.
    terminal.write("lrz --ymodem --overwrite\r\n");
    int status = 0;
    waitpid(sz, &status, 0);
    const double elapsed = seconds(start);
    done = true;
    shutdown(pair[0], SHUT_RDWR);
    toHost.join();
    toBoard.join();
    close(pair[0]);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::fprintf(stderr, "sz ended with status %d\n", status);
    return elapsed;
}

} // namespace

int main(int argc, char **argv)
{
    signal(SIGPIPE, SIG_IGN);
    const int mebibytes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 4;
    // Files go below PENDARA_SANDBOX when set, else below the current folder.
    const char *sandbox = std::getenv("PENDARA_SANDBOX");
    const fs::path folder = fs::absolute(sandbox ? sandbox : ".")
                            / ("ymodem-bench-" + std::to_string(getpid()));
    fs::create_directories(folder / "host");
    fs::create_directories(folder / "board");
    const fs::path file = folder / "host" / "payload.bin";
    {
        std::mt19937 generator(1);
        std::vector<char> bytes(static_cast<std::size_t>(mebibytes) << 20);
        for (char &byte : bytes)
            byte = static_cast<char>(generator());
        std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    const std::vector<char> original = readAllBytes(file);

    setenv("PELQUIN_USB_DRIVER", USB_BOARD_EMU_PATH, 1);
    UsbBoardEmu::DeviceSpec spec;
    spec.root = (folder / "board").string();
    const int id = UsbBoardEmu::plug(spec);

    USBDriver driver(0, folder.string() + "/", false);
    if (!driver.open()) {
        std::fprintf(stderr, "the emulated board did not open\n");
        return 1;
    }
    driver.setTimeout(20);
    USBTerminal terminal(&driver);
    terminal.readAll();

    const double ours = runOurs(driver, terminal, file);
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

    const double size = static_cast<double>(original.size()) / (1 << 20);
    std::printf("file: %d MiB, line: emulated USB console (pty), rb --ymodem, 1024-byte blocks\n",
                mebibytes);
    std::printf("our sender : %7.3f s  %7.3f MiB/s  %s\n", ours, size / ours, oursIntact ? "intact" : "DAMAGED");
    std::printf("sz --ymodem: %7.3f s  %7.3f MiB/s  %s\n", sz, size / sz, szIntact ? "intact" : "DAMAGED");
    std::printf("ratio (ours / sz throughput): %.3f\n", sz / ours);

    UsbBoardEmu::unplug(id);
    fs::remove_all(folder);
    return oursIntact && szIntact ? 0 : 1;
}
