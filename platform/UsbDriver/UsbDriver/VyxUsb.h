// Binary interface of the board's USB driver library: the libusb-0.1 calls, the call that
// tells the library a device vanished, and the CDC serial calls.  The library is loaded
// at run time by file name; both the real driver (on libusb-compat) and the emulated board
// export exactly these C symbols.
//
// The records keep the driver's fixed layout (a 512-byte name area, the location text at
// 520, the ids at 800), which callers may rely on.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

struct vyx_usb_device;

struct vyx_usb_bus
{
    vyx_usb_bus *next;
    char dirname[512];
    vyx_usb_device *devices;
    void *driver_data; // the library's own data; callers do not touch it
};

struct vyx_usb_device
{
    vyx_usb_device *next;
    char filename[512];  // "libusb0-000N": position N in the driver's device list
    char location[280];  // location text, NUL-terminated, at most 256 bytes used
    std::uint16_t idVendor;
    std::uint16_t idProduct;
    void *driver_data;
};

struct vyx_usb_dev_handle;

#pragma pack(push, 1)
// USB CDC line coding, 7 bytes.
struct vyx_line_coding
{
    std::uint32_t dwDTERate;
    std::uint8_t bCharFormat;
    std::uint8_t bParityType;
    std::uint8_t bDataBits;
};
#pragma pack(pop)

} // extern "C"

static_assert(sizeof(vyx_line_coding) == 7, "CDC line coding is 7 bytes");
#if UINTPTR_MAX == 0xffffffffffffffffu
static_assert(offsetof(vyx_usb_bus, devices) == 520, "bus record layout");
static_assert(offsetof(vyx_usb_device, filename) == 8, "device record layout");
static_assert(offsetof(vyx_usb_device, location) == 520, "device record layout");
static_assert(offsetof(vyx_usb_device, idVendor) == 800, "device record layout");
static_assert(offsetof(vyx_usb_device, idProduct) == 802, "device record layout");
#endif

// Result of a bulk transfer whose time-out passed.
constexpr int kVyxUsbTimeout = -116;

// The entry points, by the names under which the library exports them.
extern "C" {
using vyx_usb_init_t = void (*)();
using vyx_usb_find_busses_t = int (*)();
using vyx_usb_find_devices_t = int (*)();
using vyx_usb_get_busses_t = vyx_usb_bus *(*)();
using vyx_usb_open_t = vyx_usb_dev_handle *(*)(vyx_usb_device *dev);
using vyx_usb_close_t = int (*)(vyx_usb_dev_handle *dev);
using vyx_usb_close_unexpected_t = int (*)(vyx_usb_dev_handle *dev);
using vyx_usb_set_configuration_t = int (*)(vyx_usb_dev_handle *dev, int configuration);
using vyx_usb_claim_interface_t = int (*)(vyx_usb_dev_handle *dev, int interface);
using vyx_usb_release_interface_t = int (*)(vyx_usb_dev_handle *dev, int interface);
using vyx_usb_bulk_read_t = int (*)(vyx_usb_dev_handle *dev, int ep, char *bytes, int size,
                                    int timeout);
using vyx_usb_bulk_write_t = int (*)(vyx_usb_dev_handle *dev, int ep, const char *bytes,
                                     int size, int timeout);
using vyx_usb_clear_halt_t = int (*)(vyx_usb_dev_handle *dev, unsigned int ep);
using vyx_usb_strerror_t = char *(*)();
using vyx_cdc_set_ctrl_line_status_ext_t = int (*)(vyx_usb_dev_handle *dev, int timeout,
                                                   int lines);
using vyx_cdc_set_ctrl_line_status_t = int (*)(vyx_usb_dev_handle *dev, int timeout);
using vyx_cdc_clr_ctrl_line_status_t = int (*)(vyx_usb_dev_handle *dev, int timeout);
using vyx_cdc_get_serial_status_t = int (*)(vyx_usb_dev_handle *dev, int timeout,
                                            unsigned int *status);
using vyx_cdc_load_line_coding_default_t = void (*)(vyx_line_coding *coding);
using vyx_cdc_set_line_coding_req_t = int (*)(vyx_usb_dev_handle *dev, int timeout,
                                              vyx_line_coding *coding);
using vyx_cdc_get_line_coding_resp_t = int (*)(vyx_usb_dev_handle *dev, int timeout,
                                               vyx_line_coding *coding);
}
