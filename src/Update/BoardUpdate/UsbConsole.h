#pragma once
// The board's USB serial console and YMODEM upload, through the USB link library.  A
// negative slot index lets the link choose the first slot with an open board.

#include <string>

namespace havrek::usb {

void configureLog(const std::string &folder, bool enabled);
void initialiseSlots();
int rescan();
int send(const char *data, int length, int slot);
int send(const std::string &text, int slot);
// Reads what the console has to say into dst (NUL-terminated, capacity includes the NUL);
// the number of bytes, or -1 when the answer did not fit.
int read(char *dst, int capacity, int slot);
std::string read(int slot, int capacity = 1 << 20);
int sendFile(const std::string &boardFolder, const std::string &localFile, int slot);
int sendFileStatus(int slot);
int sendFileProgress(int slot);
int reopen(int slot);
int close(int slot);
// The slot's device location text, "" without an open device.
std::string deviceId(int slot);

} // namespace havrek::usb
