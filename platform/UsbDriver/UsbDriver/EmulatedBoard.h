// Control side of the emulated board driver: the library exports the driver's C calls
// (UsbDriver/VyxUsb.h) for USB devices that exist only in this process.  Behind each
// device's bulk endpoints lies a pseudo-terminal whose other side runs the board console
// (UsbBoardConsole) in a folder of its own.  Tests plug and unplug devices, make steps of
// the open road fail, and stall, drop, corrupt or inject bytes on the line.  A receiver the
// console starts may have a socket pair of its own beside the terminal, which carries the
// bulk endpoints while it runs (ReceiverLine::Socket).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#pragma GCC visibility push(default)
namespace UsbBoardEmu {

enum class FailStep {
    None,
    Open,           // usb_open returns no handle
    Configuration,  // usb_set_configuration fails
    Interface,      // usb_claim_interface fails
    ControlLines,   // cdc_set_ctrl_line_status_ext fails
};

// The line of the receiver that "lrz" starts.  Terminal: the console's pseudo-terminal, on
// which lrzsz's rb sets and flushes the terminal as on the board; it takes 4 KiB at a time,
// so a 131072-byte frame costs dozens of wake-ups of both sides.  Socket: a socket pair that takes a whole frame at once;
// the receiver's standard error, the console's text and signals stay on the terminal, and
// the bulk endpoints go back to the terminal when the receiver ends.
enum class ReceiverLine { Terminal, Socket };

struct DeviceSpec
{
    std::uint16_t vendor = 0x0547;
    std::uint16_t product = 0xA4A7;
    int position = 1;             // file name "libusb0-000<position>"
    std::string location;         // empty: "Port_#000<position>.Hub_#0001"
    std::uint32_t lineRate = 115200;  // line coding the device starts with
    bool lineCodingSticks = true;     // false: a line coding sent is ignored
    FailStep fail = FailStep::None;
    std::string root;             // board root folder of the console (required)
    std::string script;           // scripted answers file of the console, may be empty
    std::string receiver;         // receiver started by "lrz"; empty: /usr/bin/rb
    int receiverTimeout = 10;     // receiver time-out in tenths of a second; 0: its own
    std::string receiverOptions;  // more words for the receiver, separated by spaces
    ReceiverLine receiverLine = ReceiverLine::Terminal;
    // Not empty: the console first asks for a login, as a board freshly booted does: every
    // line is answered with "login: " until this user name, then "Password: " takes one line.
    std::string loginUser;
};

struct DeviceStats
{
    int openHandles = 0;
    int opens = 0;
    int closes = 0;
    int unexpectedCloses = 0;
    int configuration = -1;
    int interface = -1;
    int lineCodingSets = 0;
    int lineCodingGets = 0;
    int controlLineClears = 0;
    int controlLineSets = 0;
    std::uint32_t lineRate = 0;
};

// Plugs a device in; it appears on the bus at the next usb_find_devices.  Returns its id.
int plug(const DeviceSpec &spec);
// Pulls a device out: its console ends, its handles fail with -19 (no such device).
void unplug(int id);
void unplugAll();

DeviceStats stats(int id);
pid_t consolePid(int id);

// Line faults, counted from the moment they are set.
// Bulk reads and writes time out without moving a byte while stalled.
void setStall(int id, bool stalled);
// Drops the skip+1-th byte equal to value coming from the board.
void dropInbound(int id, std::uint8_t value, int skip);
// A slow line: each bulk write to the board takes at most maxBytes (0: no limit) after a
// pause of delayMs, and reports the short count, as a device that is still busy does.
void setOutboundPacing(int id, int maxBytes, int delayMs);
// Flips the bits of the byte at this offset of the stream going to the board.
void corruptOutbound(int id, long offset);
// Delivers these bytes to the host before anything else the board sends.
void injectInbound(int id, const std::vector<std::uint8_t> &bytes);
// Bytes written to the board and read from it since plugging.
long bytesOut(int id);
// The first 64 KiB the board sent since plugging.
std::string inboundCopy(int id);
// Sends a signal to the console's foreground job (the receiver or command running).
void signalConsole(int id, int signal);
long bytesIn(int id);

} // namespace UsbBoardEmu
#pragma GCC visibility pop
