// Debian's libusb-compat (libusb 0.1), loaded privately: the real driver exports calls of
// the same names, so it must never bind to libusb's symbols directly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace LibusbBackend {

struct FoundDevice
{
    void *device; // libusb's device record, valid until the next scan
    std::string bus;
    std::string file;
    std::uint16_t vendor;
    std::uint16_t product;
};

bool load();
void init();
// Rescans buses and devices and lists what libusb sees.
std::vector<FoundDevice> scan();
void *open(void *device);
int close(void *handle);
int setConfiguration(void *handle, int configuration);
// Claims the interface, first detaching a kernel driver (cdc_acm) that holds it.
int claimInterface(void *handle, int interface);
int releaseInterface(void *handle, int interface);
int bulkRead(void *handle, int endpoint, char *bytes, int size, int timeout);
int bulkWrite(void *handle, int endpoint, const char *bytes, int size, int timeout);
int controlMessage(void *handle, int requestType, int request, int value, int index,
                   char *bytes, int size, int timeout);
int clearHalt(void *handle, unsigned int endpoint);
char *lastError();

} // namespace LibusbBackend
