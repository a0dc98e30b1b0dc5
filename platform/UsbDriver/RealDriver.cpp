// The board's USB driver library for a Linux host: the libusb-0.1 calls over Debian's
// libusb-compat and the CDC serial calls as the standard CDC-ACM class requests.
//
// Only devices of the boards' vendors are listed; each is numbered "libusb0-000N" by the
// lowest position free when it was first seen, and keeps it while it stays plugged in.
// Records are never freed, so a caller's pointer stays readable after a rescan.
#include "BusListing.h"
#include "LibusbBackend.h"
#include "UsbDriver/VyxUsb.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

// Linux's ENODEV, negated as libusb-0.1 reports errors; the calls below return it for a null
// handle.
constexpr int kNoDevice = -19;

// CDC-ACM class requests to the communication interface.
constexpr int kRequestOut = 0x21;
// The OUT type with the direction bit 0x80 set: 0x21 | 0x80 = 0xA1, still a class request to an
// interface.
constexpr int kRequestIn = 0xA1;
constexpr int kSetLineCoding = 0x20;
constexpr int kGetLineCoding = 0x21;
constexpr int kSetControlLineState = 0x22;
// DTR is bit 0 and RTS bit 1 of the request's value, so 0x03 raises both lines.
constexpr int kDtrRts = 0x03;

bool isBoardVendor(std::uint16_t vendor)
{
    return vendor == 0x0547 || vendor == 0x0471 || vendor == 0x2207;
}

// Its address must not change, because the listed copies of device point back to it through
// driver_data.
struct Record
{
    vyx_usb_device device{};
    void *libusbDevice = nullptr; // null once the device has gone
    int position = 0;
};

// Guards g_records and g_listing; the bus scan and the opening of a device run outside it.
std::mutex g_lock;
std::map<std::string, std::unique_ptr<Record>> g_records; // by bus and file name
BusListing g_listing;

// Call with g_lock held. A record whose libusbDevice is null does not hold its number: with 1 and
// 3 taken the loop stops at 2.
int lowestFreePosition()
{
    std::set<int> taken;
    for (auto &entry : g_records)
        if (entry.second->libusbDevice)
            taken.insert(entry.second->position);
    int position = 1;
    while (taken.count(position))
        ++position;
    return position;
}

} // namespace

// Created by usb_open and freed by either close call. The interface number is the one claimed
// last, and the CDC requests are addressed to it.
struct vyx_usb_dev_handle
{
    void *libusb;
    int interface;
};

// C linkage keeps the names unmangled and default visibility exports them, so that they can be
// looked up at run time.
#define VYX_EXPORT extern "C" __attribute__((visibility("default")))

VYX_EXPORT void usb_init()
{
    LibusbBackend::init();
}

// The result tells whether the backend loaded (1) or not (0); it is not a number of busses.
VYX_EXPORT int usb_find_busses()
{
    return LibusbBackend::load() ? 1 : 0;
}

// Marks each known record as gone, revives those the scan found and publishes copies of them.
// Returns how many board devices are present, where libusb-0.1 itself counts changes.
VYX_EXPORT int usb_find_devices()
{
    const auto found = LibusbBackend::scan();
    std::lock_guard<std::mutex> guard(g_lock);
    // A device missing from this scan keeps the null, so usb_open refuses even an old copy of its
    // record.
    for (auto &entry : g_records)
        entry.second->libusbDevice = nullptr;
    std::vector<Record *> present;
    for (const auto &device : found) {
        if (!isBoardVendor(device.vendor))
            continue;
        auto &record = g_records[device.bus + "/" + device.file];
        if (!record) {
            // The lookup above has already put an empty entry in the map, and lowestFreePosition
            // dereferences each entry, so the record must exist before that call.
            record = std::make_unique<Record>();
            record->position = lowestFreePosition();
        }
        record->libusbDevice = device.device;
        record->device.idVendor = device.vendor;
        record->device.idProduct = device.product;
        // Position 1 with ids 0x0547 and 0xA4A7 gives "libusb0-0001--0x0547-0xa4a7".
        std::snprintf(record->device.filename, sizeof record->device.filename,
                      "libusb0-%04d--0x%04x-0x%04x", record->position, device.vendor,
                      device.product);
        // The bound of 257 is 256 characters and the NUL, the limit the header states for this
        // 280-byte field; longer text is cut.
        std::snprintf(record->device.location, 257, "Port_#%s.Hub_#%s", device.file.c_str(),
                      device.bus.c_str());
        record->device.driver_data = record.get();
        present.push_back(record.get());
    }
    // The listed copies name their live record, which knows whether the device is there.
    std::vector<vyx_usb_device> records;
    for (Record *record : present)
        records.push_back(record->device);
    g_listing.publish(records, "host");
    return static_cast<int>(present.size());
}

// Does not scan: it hands out what usb_find_devices published, so call that first.
VYX_EXPORT vyx_usb_bus *usb_get_busses()
{
    std::lock_guard<std::mutex> guard(g_lock);
    return g_listing.current();
}

// The device must come from this library's listing, as driver_data is cast to a Record unchecked.
// The copy may be old, because presence is read from the live record.
VYX_EXPORT vyx_usb_dev_handle *usb_open(vyx_usb_device *device)
{
    if (!device)
        return nullptr;
    void *libusbDevice = nullptr;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        libusbDevice = static_cast<Record *>(device->driver_data)->libusbDevice;
    }
    if (!libusbDevice)
        return nullptr;
    void *handle = LibusbBackend::open(libusbDevice);
    // Until a claim succeeds, control requests go to interface 0.
    return handle ? new vyx_usb_dev_handle{handle, 0} : nullptr;
}

// Frees the handle whatever the backend answers, so it must not be used again even after an error.
// Only the close's result is returned, not the release's.
VYX_EXPORT int usb_close(vyx_usb_dev_handle *handle)
{
    if (!handle)
        return kNoDevice;
    LibusbBackend::releaseInterface(handle->libusb, handle->interface);
    const int result = LibusbBackend::close(handle->libusb);
    delete handle;
    return result;
}

// Returns 1 when there was a handle to drop and 0 for null, not an error code.
VYX_EXPORT int usb_close_unexpected(vyx_usb_dev_handle *handle)
{
    if (!handle)
        return 0;
    // The device is gone: libusb only has to let go of its file.
    LibusbBackend::close(handle->libusb);
    delete handle;
    return 1;
}

VYX_EXPORT int usb_set_configuration(vyx_usb_dev_handle *handle, int configuration)
{
    return handle ? LibusbBackend::setConfiguration(handle->libusb, configuration) : kNoDevice;
}

VYX_EXPORT int usb_claim_interface(vyx_usb_dev_handle *handle, int interface)
{
    if (!handle)
        return kNoDevice;
    const int result = LibusbBackend::claimInterface(handle->libusb, interface);
    // A failed claim leaves the earlier number, so CDC requests still go to the interface claimed
    // before.
    if (result >= 0)
        handle->interface = interface;
    return result;
}

VYX_EXPORT int usb_release_interface(vyx_usb_dev_handle *handle, int interface)
{
    return handle ? LibusbBackend::releaseInterface(handle->libusb, interface) : kNoDevice;
}

VYX_EXPORT int usb_bulk_read(vyx_usb_dev_handle *handle, int ep, char *bytes, int size,
                             int timeout)
{
    if (!handle)
        return kNoDevice;
    const int result = LibusbBackend::bulkRead(handle->libusb, ep, bytes, size, timeout);
    // libusb-compat reports a passed time-out as -ETIMEDOUT (-110); callers expect -116.
    return result == -110 ? kVyxUsbTimeout : result;
}

VYX_EXPORT int usb_bulk_write(vyx_usb_dev_handle *handle, int ep, const char *bytes, int size,
                              int timeout)
{
    if (!handle)
        return kNoDevice;
    const int result = LibusbBackend::bulkWrite(handle->libusb, ep, bytes, size, timeout);
    // Same translation as in usb_bulk_read; other results pass unchanged, so a caller must compare
    // the count with size.
    return result == -110 ? kVyxUsbTimeout : result;
}

VYX_EXPORT int usb_clear_halt(vyx_usb_dev_handle *handle, unsigned int ep)
{
    return handle ? LibusbBackend::clearHalt(handle->libusb, ep) : kNoDevice;
}

VYX_EXPORT char *usb_strerror()
{
    return LibusbBackend::lastError();
}

// The extra bits are ORed in, so they can add to DTR and RTS but not clear them: 0 sends 0x03, 4
// sends 0x07.
VYX_EXPORT int cdc_set_ctrl_line_status_ext(vyx_usb_dev_handle *handle, int timeout, int extra)
{
    if (!handle)
        return kNoDevice;
    return LibusbBackend::controlMessage(handle->libusb, kRequestOut, kSetControlLineState,
                                         kDtrRts | extra, handle->interface, nullptr, 0, timeout);
}

VYX_EXPORT int cdc_set_ctrl_line_status(vyx_usb_dev_handle *handle, int timeout)
{
    return cdc_set_ctrl_line_status_ext(handle, timeout, 0);
}

// A value of 0 lowers DTR and RTS together.
VYX_EXPORT int cdc_clr_ctrl_line_status(vyx_usb_dev_handle *handle, int timeout)
{
    if (!handle)
        return kNoDevice;
    return LibusbBackend::controlMessage(handle->libusb, kRequestOut, kSetControlLineState, 0,
                                         handle->interface, nullptr, 0, timeout);
}

VYX_EXPORT int cdc_get_serial_status(vyx_usb_dev_handle *handle, int, unsigned int *status)
{
    // The serial state comes on the interrupt endpoint, which this console never reads.
    if (status)
        *status = 0;
    // -38 is Linux's ENOSYS, function not implemented; the zero stored in status is therefore no
    // reading of the lines.
    return handle ? -38 : kNoDevice;
}

VYX_EXPORT void cdc_load_line_coding_default(vyx_line_coding *coding)
{
    // 115200 baud, one stop bit (0), no parity (0), 8 data bits.
    if (coding)
        *coding = vyx_line_coding{115200, 0, 0, 8};
}

namespace {

// The rate goes out lowest byte first, whatever the host's byte order: 115200 is 0x0001C200 and
// becomes 00 C2 01 00.
void encode(const vyx_line_coding &coding, unsigned char bytes[7])
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<unsigned char>(coding.dwDTERate >> (8 * i));
    bytes[4] = coding.bCharFormat;
    bytes[5] = coding.bParityType;
    bytes[6] = coding.bDataBits;
}

vyx_line_coding decode(const unsigned char bytes[7])
{
    vyx_line_coding coding{};
    // Each byte is widened to 32 unsigned bits before the shift; as a plain int, a top byte of
    // 0x80 or more would run into the sign bit.
    for (int i = 0; i < 4; ++i)
        coding.dwDTERate |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
    coding.bCharFormat = bytes[4];
    coding.bParityType = bytes[5];
    coding.bDataBits = bytes[6];
    return coding;
}

} // namespace

VYX_EXPORT int cdc_set_line_coding_req(vyx_usb_dev_handle *handle, int timeout,
                                       vyx_line_coding *coding)
{
    // A null coding gets the same code as a null handle.
    if (!handle || !coding)
        return kNoDevice;
    unsigned char bytes[7];
    encode(*coding, bytes);
    return LibusbBackend::controlMessage(handle->libusb, kRequestOut, kSetLineCoding, 0,
                                         handle->interface, reinterpret_cast<char *>(bytes), 7,
                                         timeout);
}

// Success is exactly 7: a smaller count is returned as it came, with coding untouched, so checking
// for a negative result is not enough.
VYX_EXPORT int cdc_get_line_coding_resp(vyx_usb_dev_handle *handle, int timeout,
                                        vyx_line_coding *coding)
{
    if (!handle || !coding)
        return kNoDevice;
    unsigned char bytes[7] = {};
    const int result = LibusbBackend::controlMessage(handle->libusb, kRequestIn, kGetLineCoding,
                                                     0, handle->interface,
                                                     reinterpret_cast<char *>(bytes), 7, timeout);
    // A short answer leaves the record as it was.
    if (result == 7)
        *coding = decode(bytes);
    return result;
}
