/*
 * Forwards the console and upload calls of this namespace to the global functions of the USB link
 * library, turning C++ strings into the pointer and length pairs those take. Slot indexes and
 * result codes pass through unchanged, except that deviceId and the string form of read turn a
 * failure into an empty string.
 */
#include "UsbConsole.h"

#include <memory>
#include <vector>

#include <UsbLink.h>

#include <cstring>

namespace havrek::usb {

void configureLog(const std::string &folder, bool enabled) { SetUSBLogCfg(folder, enabled); }
void initialiseSlots() { Libmain(0, nullptr); }
int rescan() { return DriverCheckUSBList(-1); }
int send(const char *data, int length, int slot) { return SendCMD(data, length, slot); }
int read(char *dst, int capacity, int slot) { return GetShellLineResult(dst, capacity, slot); }
int sendFile(const std::string &folder, const std::string &local, int slot)
{
    // The folder's length leaves out its terminating NUL while the local path's counts it: "/tmp"
    // goes as 4, "a.bin" as 6.
    return SendFile(folder.c_str(), int(folder.size()), local.c_str(), int(local.size() + 1), slot);
}
int sendFileStatus(int slot) { return GetSendFileStatus(slot); }
int sendFileProgress(int slot) { return GetSendFileProgress(slot); }
int reopen(int slot) { return ReopenDriverByIndex(slot); }
int close(int slot) { return CloseDriverByIndex(slot); }
std::string deviceId(int slot)
{
    char id[256] = {};
    if (GetUSBDeviceRealID(id, slot) != 0)
        return {};
    return std::string(id, strnlen(id, sizeof id));
}

int send(const std::string &text, int slot) { return send(text.data(), int(text.size()), slot); }

std::string read(int slot, int capacity)
{
    // One byte beyond the capacity told to the link, so even a capacity of 0 gives a real buffer.
    std::vector<char> buf(std::size_t(capacity) + 1, '\0');
    const int n = read(buf.data(), capacity, slot);
    return n > 0 ? std::string(buf.data(), std::size_t(n)) : std::string();
}

} // namespace havrek::usb
