// Emulated board driver: the driver library's C calls over devices that live in this
// process, each with a pseudo-terminal to the board console behind its bulk endpoints, and
// while a receiver on a line of its own runs, that receiver's socket beside it.
#include "BusListing.h"
#include "UsbDriver/EmulatedBoard.h"
#include "UsbDriver/VyxUsb.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <dlfcn.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace UsbBoardEmu;
using Clock = std::chrono::steady_clock;

namespace {

// Negative results, so that a caller of the bulk calls can tell them from a byte count, which is
// zero or more.
constexpr int kNoDevice = -19;
constexpr int kInvalid = -22;
constexpr int kIoError = -5;
constexpr std::size_t kInboundCopy = 64 * 1024;

// What a board expects of its driver: the configuration and interface the claim calls accept, and
// the endpoint numbers the bulk calls accept. An inbound address has bit 0x80 set, so 0x82 and 2
// are the two directions of one endpoint number.
struct Endpoints
{
    int configuration;
    int interface;
    int in;
    int out;
    bool cdc;
};

// The exact product is tested before the vendor alone; the other way round, 0x2207/0x0019 would
// match the general case and get interface 1 instead of 2. A vendor other than 0x2207 gets the CDC
// layout with configuration 2.
Endpoints endpointsOf(std::uint16_t vendor, std::uint16_t product)
{
    if (vendor == 0x2207 && product == 0x0019)
        return {1, 2, 0x82, 2, false};
    if (vendor == 0x2207)
        return {1, 1, 0x81, 1, false};
    return {2, 0, 0x81, 1, true};
}

// A descriptor that the transfers of both directions may hold at once: closed when the last
// one lets go, so that no transfer finds its number reused under it.
struct Channel
{
    explicit Channel(int descriptor)
        : fd(descriptor)
    {
    }
    ~Channel() { ::close(fd); }
    Channel(const Channel &) = delete;
    Channel &operator=(const Channel &) = delete;
    const int fd;
};
using ChannelPtr = std::shared_ptr<Channel>;

// One plugged board with its console process, its line and the faults a test has set on it.
// Unplugging clears present and releases the process and descriptors, but the object stays in
// g_devices, so the raw pointers in open handles and in older bus records remain valid.
struct Device
{
    int id = 0;
    DeviceSpec spec;
    Endpoints endpoints{};
    bool present = true;
    int master = -1;
    int slave = -1;
    pid_t console = -1;
    ChannelPtr control;      // the console hands a receiver's socket over this one
    // The running receiver's socket, in each direction until that direction has ended
    // (what it sent is read to its end even after it stopped taking bytes); none: the
    // terminal.
    ChannelPtr receiverIn;
    ChannelPtr receiverOut;
    bool receiverHeard = false; // a byte has come from the receiver's socket
    DeviceStats stats;
    bool stalled = false;
    // The armed byte value, or -1 for none; an int because -1 must lie outside the 0 to 255 a byte
    // can hold.
    int dropValue = -1;
    int dropSkip = 0;
    // A position in the outbound stream, counted like out, and not relative to a single write; -1
    // means that no byte is to be spoilt.
    long corruptAt = -1;
    int paceBytes = 0;
    int paceDelayMs = 0;
    // Running totals of bytes taken from and given to the caller, whether the terminal or a
    // receiver's socket was at the other end.
    long out = 0;
    long in = 0;
    std::deque<std::uint8_t> injected;
    std::string inbound; // the first bytes the board sent, for tests to look at
    std::mutex ioIn;  // one transfer at a time in each direction of the line
    std::mutex ioOut;
};

// Where a device's ioIn or ioOut is needed too, that one is taken first and this one after it. A
// transfer lets go of this lock before it polls or sleeps, so other calls can proceed while it
// waits.
std::mutex g_lock; // the device table, the bus snapshots and every device's state
std::vector<std::unique_ptr<Device>> g_devices;
BusListing g_listing;

Device *deviceById(int id)
{
    for (auto &device : g_devices)
        if (device->id == id)
            return device.get();
    return nullptr;
}

// The console program is expected beside the binary that holds this code: dladdr finds that file
// from the address of a function in it, and the last path component is replaced. For example,
// /opt/emu/libdriver.so gives /opt/emu/UsbBoardConsole. Without a directory in the path the bare
// name is returned.
std::string consoleProgram()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&consolePid), &info) && info.dli_fname) {
        std::string self = info.dli_fname;
        const auto cut = self.find_last_of('/');
        if (cut != std::string::npos)
            return self.substr(0, cut + 1) + "UsbBoardConsole";
    }
    return "UsbBoardConsole";
}

// Takes the sockets the console has handed over, the last one being the line of the
// receiver it is starting.  Called with g_lock held.
void takeReceiverLines(Device &device)
{
    // Reads until the control socket is empty, so that when several receivers were started since
    // the last look, the newest socket replaces the earlier ones.
    while (device.control) {
        char byte = 0;
        iovec part{&byte, 1};
        alignas(cmsghdr) char space[CMSG_SPACE(sizeof(int))] = {};
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = space;
        message.msg_controllen = sizeof space;
        // MSG_DONTWAIT matters because g_lock is held here. MSG_CMSG_CLOEXEC keeps the received
        // descriptor from leaking into consoles that are started later.
        const ssize_t n = recvmsg(device.control->fd, &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        // Zero means the console's end is closed. Dropping the channel also ends this loop for
        // later calls and takes the descriptor out of the read's poll set, where it would report a
        // hang-up without end.
        if (n <= 0) {
            device.control.reset(); // the console has gone
            return;
        }
        const cmsghdr *header = CMSG_FIRSTHDR(&message);
        if (header && header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_RIGHTS) {
            int fd = -1;
            std::memcpy(&fd, CMSG_DATA(header), sizeof fd);
            // Both directions share one Channel, but each lets go of it separately. The socket is
            // closed when neither direction nor a running transfer refers to it any more.
            device.receiverIn = device.receiverOut = std::make_shared<Channel>(fd);
            device.receiverHeard = false;
        }
    }
}

// One direction of the receiver's socket has ended: that endpoint is the terminal's again.
// Called with g_lock held.
void leaveReceiverLine(ChannelPtr &direction, const ChannelPtr &line)
{
    if (direction == line)
        direction.reset();
}

// Opens the pseudo-terminal, prepares the optional control socket and starts the console on the
// slave side. On failure it returns at once and leaves what it has opened in the device, so the
// caller has to run stopConsole.
bool startConsole(Device &device)
{
    device.master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (device.master < 0 || grantpt(device.master) != 0 || unlockpt(device.master) != 0)
        return false;
    // Transfers wait with poll and end at their time-out, never inside read or write.
    fcntl(device.master, F_SETFL, fcntl(device.master, F_GETFL) | O_NONBLOCK);
    char name[128] = {};
    if (ptsname_r(device.master, name, sizeof name) != 0)
        return false;
    // Held open here as well, so that the line never reads as hung up while the console
    // changes receivers.
    device.slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (device.slave < 0)
        return false;
    int consoleControl = -1;
    // A packet socket keeps message boundaries, so each handed-over descriptor arrives with its
    // own message. One end stays here as control; the other goes to the console, which learns its
    // number from the command line.
    if (device.spec.receiverLine == ReceiverLine::Socket) {
        int pair[2];
        if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0)
            return false;
        device.control = std::make_shared<Channel>(pair[0]);
        consoleControl = pair[1];
    }

    std::vector<std::string> arguments{consoleProgram(), "--root", device.spec.root};
    if (consoleControl >= 0) {
        arguments.push_back("--receiver-socket");
        arguments.push_back(std::to_string(consoleControl));
    }
    if (!device.spec.script.empty()) {
        arguments.push_back("--script");
        arguments.push_back(device.spec.script);
    }
    if (!device.spec.receiver.empty()) {
        arguments.push_back("--receiver");
        arguments.push_back(device.spec.receiver);
    }
    if (!device.spec.receiverOptions.empty()) {
        arguments.push_back("--receiver-options");
        arguments.push_back(device.spec.receiverOptions);
    }
    if (!device.spec.loginUser.empty()) {
        arguments.push_back("--login");
        arguments.push_back(device.spec.loginUser);
    }
    if (device.spec.receiverTimeout > 0) {
        arguments.push_back("--receiver-timeout");
        arguments.push_back(std::to_string(device.spec.receiverTimeout));
    }
    // The argument array is finished before the fork, since the child of a process with several
    // threads must not allocate memory: another thread may have held the allocator's lock. The
    // pointers refer into arguments, which must not change from here on.
    std::vector<char *> argv;
    for (auto &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    const pid_t child = fork();
    if (child == 0) {
        // A new session lets the child take the terminal as its controlling one. It also makes the
        // child leader of a process group with its own pid, which stopConsole relies on when it
        // calls killpg.
        setsid();
        const int tty = ::open(name, O_RDWR);
        if (tty < 0)
            _exit(126);
        ioctl(tty, TIOCSCTTY, 0);
        dup2(tty, 0);
        dup2(tty, 1);
        dup2(tty, 2);
        if (tty > 2)
            ::close(tty);
        // Above the standard three (they were open when it was made): kept across exec.
        if (consoleControl >= 0)
            fcntl(consoleControl, F_SETFD, 0);
        execv(argv[0], argv.data());
        // _exit rather than exit: the child holds a copy of this process, and a normal exit would
        // run g_cleanup's destructor there and signal the consoles of the other boards.
        _exit(127);
    }
    // The parent must drop its copy of the console's end; while it stayed open, takeReceiverLines
    // would not see the end of the socket when the console goes.
    if (consoleControl >= 0)
        ::close(consoleControl);
    device.console = child;
    return child > 0;
}

// Also serves a console that only half started: each resource is checked before it is released,
// and the fields are reset so that a second call finds nothing to do. Transfers use the terminal's
// number without a Channel to keep it open, so for a listed device the caller must hold ioIn and
// ioOut.
void stopConsole(Device &device)
{
    if (device.console > 0) {
        // The console ends its running job and reaps it; one that does not within two
        // seconds is killed with its process group.
        kill(device.console, SIGTERM);
        int status = 0;
        pid_t ended = 0;
        for (int i = 0; i < 200 && ended == 0; ++i) {
            // A result of 0 means still running. The pid ends the wait because the child is
            // reaped, and -1 ends it too because there is no child to wait for; neither leads to
            // the kill below.
            ended = waitpid(device.console, &status, WNOHANG);
            if (ended == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (ended == 0) {
            killpg(device.console, SIGKILL);
            while (waitpid(device.console, &status, 0) < 0 && errno == EINTR) {
            }
        }
        device.console = -1;
    }
    if (device.master >= 0)
        ::close(device.master);
    if (device.slave >= 0)
        ::close(device.slave);
    device.master = device.slave = -1;
    device.control.reset();
    device.receiverIn.reset();
    device.receiverOut.reset();
}

// Stops the consoles when the process exits normally. It is defined after g_lock and g_devices, so
// it is destroyed before them and unplugAll can still use both.
struct Cleanup
{
    ~Cleanup() { unplugAll(); }
} g_cleanup;

// Milliseconds left for poll, never below zero: a deadline missed by 5 ms must give 0, because
// poll takes a negative time-out as waiting without limit.
int remaining(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::max<long long>(0, left.count()));
}

} // namespace

// What usb_open hands out. It borrows the device, so deleting a handle leaves the board as it is,
// and several handles may refer to one board.
struct vyx_usb_dev_handle
{
    Device *device;
};

namespace UsbBoardEmu {

// Starts the console under g_lock and lists the device only once that has worked, so a rescan
// cannot see a half-started board. Ids begin at 1 and are not reused; a failed start uses one up
// and returns -1.
int plug(const DeviceSpec &spec)
{
    std::lock_guard<std::mutex> guard(g_lock);
    auto device = std::make_unique<Device>();
    static int nextId = 1;
    device->id = nextId++;
    device->spec = spec;
    // Without a given location one is made from the position: position 3 becomes
    // Port_#0003.Hub_#0001.
    if (device->spec.location.empty()) {
        char text[64];
        std::snprintf(text, sizeof text, "Port_#%04d.Hub_#0001", spec.position);
        device->spec.location = text;
    }
    device->endpoints = endpointsOf(spec.vendor, spec.product);
    device->stats.lineRate = spec.lineRate;
    if (!startConsole(*device)) {
        stopConsole(*device);
        return -1;
    }
    const int id = device->id;
    g_devices.push_back(std::move(device));
    return id;
}

// Works in two stages. Clearing present turns new transfers away and makes a waiting read stop at
// its next round; then both line locks are awaited, so no transfer is using the terminal when
// stopConsole closes it. This can last as long as the time-out of a running transfer. An unknown
// or already unplugged id returns at once.
void unplug(int id)
{
    Device *device = nullptr;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        device = deviceById(id);
        if (!device || !device->present)
            return;
        device->present = false;
    }
    // g_lock was released before this wait because a running transfer needs it to finish; holding
    // it here would deadlock.
    std::lock_guard<std::mutex> lineIn(device->ioIn);
    std::lock_guard<std::mutex> lineOut(device->ioOut);
    std::lock_guard<std::mutex> guard(g_lock);
    stopConsole(*device);
}

// Collects the ids first, since unplug takes g_lock itself and the mutex is not recursive. Boards
// unplugged earlier are still in the table, and unplug returns early for them.
void unplugAll()
{
    std::vector<int> ids;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        for (auto &device : g_devices)
            ids.push_back(device->id);
    }
    for (int id : ids)
        unplug(id);
}

// Returns a copy taken under the lock. Counters stay readable after an unplug; an unknown id gives
// default values.
DeviceStats stats(int id)
{
    std::lock_guard<std::mutex> guard(g_lock);
    Device *device = deviceById(id);
    return device ? device->stats : DeviceStats{};
}

// Gives -1 for an unknown id and also after an unplug, when the console has been reaped.
pid_t consolePid(int id)
{
    std::lock_guard<std::mutex> guard(g_lock);
    Device *device = deviceById(id);
    return device ? device->console : -1;
}

// Looked at once at the start of each transfer: a read already waiting on the line goes on as
// before, and clearing the stall does not cut short a transfer that is sleeping through its
// time-out.
void setStall(int id, bool stalled)
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (Device *device = deviceById(id))
        device->stalled = stalled;
}

// Arms the loss of a single byte: skip matching bytes pass and the next match is dropped. With
// value 0x41 and skip 1, the input 0x41 0x42 0x41 reaches the caller as 0x41 0x42. A new call
// replaces an armed one.
void dropInbound(int id, std::uint8_t value, int skip)
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (Device *device = deviceById(id)) {
        device->dropValue = value;
        device->dropSkip = skip;
    }
}

// Limits how much one write accepts and delays each write. Negative values become 0, which turns
// that part off. With maxBytes 64, a write of 200 bytes reports at most 64 and the caller has to
// send the rest.
void setOutboundPacing(int id, int maxBytes, int delayMs)
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (Device *device = deviceById(id)) {
        device->paceBytes = std::max(0, maxBytes);
        device->paceDelayMs = std::max(0, delayMs);
    }
}

// The offset counts from the bytes sent so far and becomes an absolute position: with 100 bytes
// out, offset 5 marks position 105, and a following write of 10 bytes gets its byte at index 5
// inverted.
void corruptOutbound(int id, long offset)
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (Device *device = deviceById(id))
        device->corruptAt = device->out + offset;
}

// These bytes are handed out before anything from the line, even while the board is stalled. They
// bypass dropInbound and do not appear in inboundCopy. A read looks for them as it starts, so one
// already waiting does not return them.
void injectInbound(int id, const std::vector<std::uint8_t> &bytes)
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (Device *device = deviceById(id))
        device->injected.insert(device->injected.end(), bytes.begin(), bytes.end());
}

long bytesOut(int id)
{
    std::lock_guard<std::mutex> guard(g_lock);
    Device *device = deviceById(id);
    return device ? device->out : 0;
}

long bytesIn(int id)
{
    std::lock_guard<std::mutex> guard(g_lock);
    Device *device = deviceById(id);
    return device ? device->in : 0;
}

// Collecting stops once 64 KiB are reached, but a read that begins below that mark is added whole,
// so the text can end somewhat above it.
std::string inboundCopy(int id)
{
    std::lock_guard<std::mutex> guard(g_lock);
    Device *device = deviceById(id);
    return device ? device->inbound : std::string();
}

// Asks the terminal for its foreground process group and signals that, as a key such as Ctrl-C
// would, so the signal reaches the running job rather than the console's pid as such. After an
// unplug master is -1 and nothing is sent.
void signalConsole(int id, int signal)
{
    std::lock_guard<std::mutex> guard(g_lock);
    Device *device = deviceById(id);
    pid_t job = 0;
    if (device && device->master >= 0 && ioctl(device->master, TIOCGPGRP, &job) == 0 && job > 0)
        killpg(job, signal);
}

} // namespace UsbBoardEmu

// C linkage keeps the plain names a caller looks up, and default visibility keeps them exported
// even where the build hides symbols.
#define VYX_EXPORT extern "C" __attribute__((visibility("default")))

VYX_EXPORT void usb_init() {}

VYX_EXPORT int usb_find_busses()
{
    return 1;
}

// Builds fresh records for the boards present now and publishes them as a new list. Unplugged
// boards are left out here, while their records in older lists keep pointing at valid devices.
VYX_EXPORT int usb_find_devices()
{
    std::lock_guard<std::mutex> guard(g_lock);
    std::vector<Device *> present;
    for (auto &device : g_devices)
        if (device->present)
            present.push_back(device.get());
    // Ordered by position, so the listing does not depend on the order in which boards were
    // plugged.
    std::sort(present.begin(), present.end(),
              [](Device *a, Device *b) { return a->spec.position < b->spec.position; });

    std::vector<vyx_usb_device> records;
    for (Device *device : present) {
        vyx_usb_device record;
        std::memset(&record, 0, sizeof record);
        // Position 1 with 0x2207/0x0019 gives \\.\libusb0-0001--0x2207-0x0019.
        std::snprintf(record.filename, sizeof record.filename,
                      "\\\\.\\libusb0-%04d--0x%04x-0x%04x", device->spec.position,
                      device->spec.vendor, device->spec.product);
        std::snprintf(record.location, 257, "%s", device->spec.location.c_str());
        record.idVendor = device->spec.vendor;
        record.idProduct = device->spec.product;
        // The way back from a record to its board: usb_open reads this pointer, and copying the
        // record preserves it.
        record.driver_data = device;
        records.push_back(record);
    }
    g_listing.publish(records, "bus-0");
    return static_cast<int>(present.size());
}

// Null until usb_find_devices has run for the first time; after that, the list of the latest
// rescan.
VYX_EXPORT vyx_usb_bus *usb_get_busses()
{
    std::lock_guard<std::mutex> guard(g_lock);
    return g_listing.current();
}

VYX_EXPORT vyx_usb_dev_handle *usb_open(vyx_usb_device *record)
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (!record)
        return nullptr;
    // The record may come from an older list, so presence is checked again here and not taken from
    // the listing.
    auto *device = static_cast<Device *>(record->driver_data);
    if (!device->present || device->spec.fail == FailStep::Open)
        return nullptr;
    ++device->stats.opens;
    ++device->stats.openHandles;
    return new vyx_usb_dev_handle{device};
}

// Works after an unplug as well, because the device object outlives its console. The handle is
// gone afterwards and must not be used again.
VYX_EXPORT int usb_close(vyx_usb_dev_handle *handle)
{
    if (!handle)
        return kInvalid;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        ++handle->device->stats.closes;
        --handle->device->stats.openHandles;
    }
    delete handle;
    return 0;
}

// Counted apart from ordinary closes, so a test can tell which way a handle was given up. The
// result differs too: 1 for a handle that was closed and 0 for null.
VYX_EXPORT int usb_close_unexpected(vyx_usb_dev_handle *handle)
{
    if (!handle)
        return 0;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        ++handle->device->stats.unexpectedCloses;
        --handle->device->stats.openHandles;
    }
    delete handle;
    return 1;
}

// Accepts the one configuration the board's layout names and records it in the statistics. The
// bulk calls do not check that this was done, so a test has to look at the recorded value.
VYX_EXPORT int usb_set_configuration(vyx_usb_dev_handle *handle, int configuration)
{
    std::lock_guard<std::mutex> guard(g_lock);
    Device *device = handle->device;
    if (!device->present)
        return kNoDevice;
    if (device->spec.fail == FailStep::Configuration
        || configuration != device->endpoints.configuration)
        return kInvalid;
    device->stats.configuration = configuration;
    return 0;
}

// Like the configuration: the number must match the layout, and for CDC boards that is interface
// 0. A claim is recorded but not held exclusively, which is why the release has nothing to undo.
VYX_EXPORT int usb_claim_interface(vyx_usb_dev_handle *handle, int interface)
{
    std::lock_guard<std::mutex> guard(g_lock);
    Device *device = handle->device;
    if (!device->present)
        return kNoDevice;
    if (device->spec.fail == FailStep::Interface || interface != device->endpoints.interface)
        return kInvalid;
    device->stats.interface = interface;
    return 0;
}

VYX_EXPORT int usb_release_interface(vyx_usb_dev_handle *, int)
{
    return 0;
}

VYX_EXPORT int usb_clear_halt(vyx_usb_dev_handle *, unsigned int)
{
    return 0;
}

VYX_EXPORT char *usb_strerror()
{
    static char text[] = "emulated board";
    return text;
}

// Answers from injected bytes first, then sleeps out a stall, and otherwise waits on the terminal,
// the receiver's socket and the control socket together until data or the deadline comes. It
// returns what one read delivered, which may be less than size. The deadline is set before ioIn is
// taken, so time spent behind another read counts against the time-out.
VYX_EXPORT int usb_bulk_read(vyx_usb_dev_handle *handle, int ep, char *bytes, int size,
                             int timeout)
{
    if (!handle || !bytes || size <= 0)
        return kInvalid;
    Device *device = handle->device;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout);
    std::lock_guard<std::mutex> line(device->ioIn);
    bool stalled = false;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        if (!device->present)
            return kNoDevice;
        if (ep != device->endpoints.in)
            return kInvalid;
        if (!device->injected.empty()) {
            int n = 0;
            while (n < size && !device->injected.empty()) {
                bytes[n++] = static_cast<char>(device->injected.front());
                device->injected.pop_front();
            }
            device->in += n;
            return n;
        }
        stalled = device->stalled;
    }
    // A stalled line says nothing for the whole time-out. The sleep happens without g_lock, so
    // setStall and the other controls stay usable.
    if (stalled) {
        std::this_thread::sleep_for(std::chrono::milliseconds(timeout));
        return kVyxUsbTimeout;
    }
    // Each round looks at the device afresh, since an unplug or a new receiver may have come
    // during the wait. The local ChannelPtr copies keep the sockets open while poll and recv use
    // their numbers without g_lock.
    for (;;) {
        int tty = -1;
        ChannelPtr control, receiver;
        bool heard = false;
        {
            std::lock_guard<std::mutex> guard(g_lock);
            if (!device->present)
                return kNoDevice;
            takeReceiverLines(*device);
            tty = device->master;
            control = device->control;
            receiver = device->receiverIn;
            heard = device->receiverHeard;
        }
        // poll skips an entry with a negative descriptor and leaves its revents at 0, so an absent
        // socket needs no case of its own.
        pollfd wait[3] = {{receiver ? receiver->fd : -1, POLLIN, 0},
                          {tty, POLLIN, 0},
                          {control ? control->fd : -1, POLLIN, 0}};
        const int ready = poll(wait, 3, remaining(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return ready == 0 ? kVyxUsbTimeout : kIoError;
        // The order of the board's line: the console's text up to the receiver's start (the
        // echo of its command) before the receiver's first byte, and what the receiver
        // sent before the console's prompt that follows its end.
        const bool fromReceiver = wait[0].revents && (heard || !wait[1].revents);
        ssize_t got = 0;
        // With both lines ready, the terminal goes first while heard is false; once a byte has
        // come from the receiver, the receiver goes first until its socket ends.
        if (fromReceiver) {
            got = recv(receiver->fd, bytes, static_cast<std::size_t>(size), MSG_DONTWAIT);
            if (got < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            std::lock_guard<std::mutex> guard(g_lock);
            // The socket has ended or failed. The next round then reads from the terminal, with
            // the same deadline.
            if (got <= 0) {
                leaveReceiverLine(device->receiverIn, receiver);
                continue;
            }
            // A write may have taken over a newer receiver's socket during the recv. Its heard
            // mark must stay false, or its bytes could overtake the console's text before its
            // start.
            if (device->receiverIn == receiver)
                device->receiverHeard = true;
        } else if (wait[1].revents) {
            got = ::read(tty, bytes, static_cast<std::size_t>(size));
            if (got < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (got <= 0)
                return kIoError;
        } else {
            continue; // a socket handed over, or the console gone: taken on the next round
        }
        std::lock_guard<std::mutex> guard(g_lock);
        int kept = 0;
        for (int i = 0; i < got; ++i) {
            const auto byte = static_cast<std::uint8_t>(bytes[i]);
            // The skip count goes down only on a matching byte, because the value is compared
            // first. The match that finds it at 0 is left out and disarms the drop; the bytes
            // after it move up in the caller's buffer.
            if (device->dropValue == byte && device->dropSkip-- == 0) {
                device->dropValue = -1;
                continue;
            }
            bytes[kept++] = bytes[i];
        }
        device->in += kept;
        if (device->inbound.size() < kInboundCopy)
            device->inbound.append(bytes, static_cast<std::size_t>(kept));
        // If the dropped byte was the only one read, the loop waits for more instead of returning
        // an empty read.
        if (kept > 0)
            return kept;
    }
}

// Applies pacing, spoils a byte if its position falls in this write, then sends to the receiver's
// socket or else the terminal until all is taken or the deadline passes. A partial count is a
// normal result, and the caller must continue from there. The lock on this direction alone lets a
// read run at the same time.
VYX_EXPORT int usb_bulk_write(vyx_usb_dev_handle *handle, int ep, const char *bytes, int size,
                              int timeout)
{
    if (!handle || !bytes || size < 0)
        return kInvalid;
    Device *device = handle->device;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout);
    std::lock_guard<std::mutex> line(device->ioOut);
    int paceDelayMs = 0;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        if (!device->present)
            return kNoDevice;
        if (ep != device->endpoints.out)
            return kInvalid;
        if (device->paceBytes > 0)
            size = std::min(size, device->paceBytes);
        paceDelayMs = device->paceDelayMs;
    }
    // The deadline is already running, so the delay uses up part of the time-out: 50 ms of delay
    // in a 200 ms write leave about 150 ms for the line.
    if (paceDelayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(paceDelayMs));
    const char *data = bytes;
    std::vector<char> corrupted; // a copy only for the write that carries the spoilt byte
    int tty = -1;
    ChannelPtr receiver;
    {
        // Presence is checked a second time because the board may have been unplugged during the
        // delay. From here on ioOut, still held, keeps the terminal open until this write returns.
        std::lock_guard<std::mutex> guard(g_lock);
        if (!device->present)
            return kNoDevice;
        // The caller's buffer is const and must stay intact, so the flip is made in a copy. XOR
        // with 0xFF changes all eight bits, for example 0x0F to 0xF0, so the byte is certain to
        // differ.
        if (device->corruptAt >= device->out && device->corruptAt < device->out + size) {
            corrupted.assign(bytes, bytes + size);
            corrupted[static_cast<std::size_t>(device->corruptAt - device->out)] ^= 0xFF;
            device->corruptAt = -1;
            data = corrupted.data();
        }
        if (!device->stalled) {
            takeReceiverLines(*device);
            tty = device->master;
            receiver = device->receiverOut;
        }
    }
    // No descriptor was picked above because the board is stalled: nothing is taken, and the
    // time-out is slept through.
    if (tty < 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(timeout));
        return kVyxUsbTimeout;
    }
    int done = 0;
    while (done < size) {
        const int fd = receiver ? receiver->fd : tty;
        pollfd wait{fd, POLLOUT, 0};
        const int ready = poll(&wait, 1, remaining(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        // Time has run out or poll failed; what was taken so far is still reported below.
        if (ready <= 0)
            break;
        const std::size_t left = static_cast<std::size_t>(size - done);
        // Without MSG_NOSIGNAL, writing to a receiver that has ended would raise SIGPIPE, which by
        // default ends the whole process. The terminal was made non-blocking when it was opened
        // and needs no flag.
        const ssize_t n = receiver ? send(fd, data + done, left, MSG_NOSIGNAL | MSG_DONTWAIT)
                                   : ::write(fd, data + done, left);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n < 0 && receiver && (errno == EPIPE || errno == ECONNRESET)) {
            // The receiver has ended: the rest goes to the console, as on the board.
            std::lock_guard<std::mutex> guard(g_lock);
            leaveReceiverLine(device->receiverOut, receiver);
            receiver.reset();
            continue;
        }
        if (n <= 0)
            break;
        done += static_cast<int>(n);
    }
    std::lock_guard<std::mutex> guard(g_lock);
    device->out += done;
    // Nothing taken counts as a time-out, except for an empty write, which succeeds with 0.
    if (done == 0 && size > 0)
        return kVyxUsbTimeout;
    return done;
}

// The line state itself has no effect on the emulated board; successful calls are counted so that
// a test can check they were made.
VYX_EXPORT int cdc_set_ctrl_line_status_ext(vyx_usb_dev_handle *handle, int, int)
{
    std::lock_guard<std::mutex> guard(g_lock);
    Device *device = handle->device;
    if (!device->present)
        return kNoDevice;
    if (device->spec.fail == FailStep::ControlLines)
        return kIoError;
    ++device->stats.controlLineSets;
    return 0;
}

VYX_EXPORT int cdc_set_ctrl_line_status(vyx_usb_dev_handle *handle, int timeout)
{
    return cdc_set_ctrl_line_status_ext(handle, timeout, 0);
}

VYX_EXPORT int cdc_clr_ctrl_line_status(vyx_usb_dev_handle *handle, int)
{
    std::lock_guard<std::mutex> guard(g_lock);
    Device *device = handle->device;
    if (!device->present)
        return kNoDevice;
    ++device->stats.controlLineClears;
    return 0;
}

VYX_EXPORT int cdc_get_serial_status(vyx_usb_dev_handle *handle, int, unsigned int *status)
{
    if (status)
        *status = 0;
    return handle && handle->device->present ? 0 : kNoDevice;
}

VYX_EXPORT void cdc_load_line_coding_default(vyx_line_coding *coding)
{
    if (coding)
        *coding = vyx_line_coding{115200, 0, 0, 8};
}

// Reports success even when the board ignores the setting. With lineCodingSticks false and a rate
// of 9600, a request for 115200 is acknowledged and counted, but the next query still answers
// 9600.
VYX_EXPORT int cdc_set_line_coding_req(vyx_usb_dev_handle *handle, int, vyx_line_coding *coding)
{
    std::lock_guard<std::mutex> guard(g_lock);
    Device *device = handle->device;
    if (!device->present || !coding)
        return kNoDevice;
    ++device->stats.lineCodingSets;
    if (device->spec.lineCodingSticks)
        device->stats.lineRate = coding->dwDTERate;
    return static_cast<int>(sizeof(vyx_line_coding));
}

// Of a line coding only the rate is remembered; the other fields are answered as 0, 0 and 8
// whatever was set.
VYX_EXPORT int cdc_get_line_coding_resp(vyx_usb_dev_handle *handle, int, vyx_line_coding *coding)
{
    std::lock_guard<std::mutex> guard(g_lock);
    Device *device = handle->device;
    if (!device->present || !coding)
        return kNoDevice;
    ++device->stats.lineCodingGets;
    *coding = vyx_line_coding{device->stats.lineRate, 0, 0, 8};
    return static_cast<int>(sizeof(vyx_line_coding));
}
