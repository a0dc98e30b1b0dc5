/*
 * Finds the board of one slot through a driver library bound at run time, opens its console and
 * moves bytes over its bulk endpoints. The constructor loads the library and resolves its
 * functions, and open refuses to start unless all the required ones were found. open then scans
 * the buses, picks the slot's device, claims its interface and, for a CDC device, settles the line
 * rate before setting m_opened, which reads and writes depend on. Only m_opened is atomic and no
 * lock is taken here, so callers must serialise the other work on one object.
 */
#include "USBDriver.h"
#include "UsbLinkLog_p.h"

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <iostream>
#include <thread>

using Pelquin::log;

namespace {

// USB ids of a board with the configuration, interface and endpoints its console uses. Bit 0x80 of
// an endpoint address marks the direction to the host: 0x81 is endpoint 1 inward, 1 is endpoint 1
// outward.
struct SupportedDevice
{
    std::uint16_t vendor;
    std::uint16_t product;
    int configuration;
    int interface;
    int endpointIn;
    int endpointOut;
};

// A plain bulk row must also be named in isPlainBulkDevice; listed here alone, its device would be
// sent the CDC line requests.
constexpr SupportedDevice kSupported[] = {
    {0x0547, 0xA4A7, 2, 0, 0x81, 1}, // CDC serial console
    {0x0471, 0xE501, 2, 0, 0x81, 1},
    {0x0471, 0xA531, 2, 0, 0x81, 1},
    {0x2207, 0x0019, 1, 2, 0x82, 2}, // plain bulk console
    {0x2207, 0x1005, 1, 1, 0x81, 1},
};

const SupportedDevice *supported(const vyx_usb_device *device)
{
    for (const auto &row : kSupported)
        if (row.vendor == device->idVendor && row.product == device->idProduct)
            return &row;
    return nullptr;
}

// Texts of the driver's records, read no further than their fields reach even when the
// library left them unterminated.
std::string fieldText(const char *field, std::size_t limit)
{
    return std::string(field, strnlen(field, limit));
}

// The rate of a packed line coding, copied out byte by byte: a reference to the member
// itself would be misaligned.
std::uint32_t lineRate(const vyx_line_coding &coding)
{
    std::uint32_t rate = 0;
    std::memcpy(&rate, reinterpret_cast<const unsigned char *>(&coding)
                           + offsetof(vyx_line_coding, dwDTERate),
                sizeof rate);
    return rate;
}

constexpr int kCdcTimeout = 5000;
constexpr std::uint32_t kConsoleRate = 115200;

} // namespace

const char *USBDriver::defaultLibraryName()
{
    return "libusb0_x86_vyxdevice.so";
}

USBDriver::USBDriver(int index, std::string logFolder, bool logEnabled)
    : m_dev_index(index)
{
    Pelquin::createSharedLogger(logFolder, logEnabled);
    log("USBDriver", index);

    // A variable that is set but empty counts as not set.
    const char *chosen = std::getenv("PELQUIN_USB_DRIVER");
    const std::string file = chosen && *chosen ? chosen : defaultLibraryName();
    std::cout << file << std::endl;
    // RTLD_NOW makes unresolved function references fail here and not at the first call;
    // RTLD_LOCAL keeps the library's symbols out of later lookups. A failed load does not throw:
    // m_entryPointsComplete stays false and open returns false.
    m_library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m_library)
        m_entryPointsComplete = bindEntryPoints();
}

USBDriver::~USBDriver()
{
    // Must come before dlclose, because closing the device calls through pointers into the
    // library.
    close();
    if (m_library)
        dlclose(m_library);
}

bool USBDriver::bindEntryPoints()
{
    bool complete = true;
    // Stores the symbol under the pointer's own type. A missing optional function leaves its
    // pointer null without failing the bind, so its callers must test it first, as CloseUnexpected
    // does.
    auto bind = [this, &complete](auto &pointer, const char *name, bool needed) {
        pointer = reinterpret_cast<std::remove_reference_t<decltype(pointer)>>(dlsym(m_library, name));
        if (!pointer && needed)
            complete = false;
    };
    bind(m_pfusb_init, "usb_init", true);
    bind(m_pfusb_find_busses, "usb_find_busses", true);
    bind(m_pfusb_find_devices, "usb_find_devices", true);
    bind(m_pfusb_get_busses, "usb_get_busses", true);
    bind(m_pfusb_open, "usb_open", true);
    bind(m_pfusb_close, "usb_close", true);
    bind(m_pfusb_close_unexpected, "usb_close_unexpected", false);
    bind(m_pfusb_set_configuration, "usb_set_configuration", true);
    bind(m_pfusb_claim_interface, "usb_claim_interface", true);
    bind(m_pfusb_release_interface, "usb_release_interface", false);
    bind(m_pfusb_bulk_read, "usb_bulk_read", true);
    bind(m_pfusb_bulk_write, "usb_bulk_write", true);
    bind(m_pfusb_clear_halt, "usb_clear_halt", false);
    bind(m_pfusb_strerror, "usb_strerror", false);
    bind(m_pfusb_cdc_set_ctrl_line_status_ext, "cdc_set_ctrl_line_status_ext", true);
    bind(m_pfusb_cdc_set_ctrl_line_status, "cdc_set_ctrl_line_status", false);
    bind(m_pfusb_cdc_clr_ctrl_line_status, "cdc_clr_ctrl_line_status", true);
    bind(m_pfusb_cdc_get_serial_status, "cdc_get_serial_status", false);
    bind(m_pfusb_cdc_load_line_coding_default, "cdc_load_line_coding_default", true);
    bind(m_pfusb_cdc_set_line_coding_req, "cdc_set_line_coding_req", true);
    bind(m_pfusb_cdc_get_line_coding_resp, "cdc_get_line_coding_resp", true);
    return complete;
}

bool USBDriver::isPlainBulkDevice() const
{
    // Also false when no device is selected, so the answer is only meaningful while m_usb_device
    // is set.
    return m_usb_device && m_usb_device->idVendor == 0x2207
           && (m_usb_device->idProduct == 0x0019 || m_usb_device->idProduct == 0x1005);
}

// Walks every bus for a supported device whose file name carries this slot's number and opens it.
// Null means no match, a slot outside 0 to 7, or a failed open.
vyx_usb_dev_handle *USBDriver::searchDevice()
{
    for (vyx_usb_bus *bus = m_pfusb_get_busses(); bus; bus = bus->next) {
        for (vyx_usb_device *device = bus->devices; device; device = device->next) {
            const SupportedDevice *row = supported(device);
            if (!row)
                continue;
            log("m_dev_index=", m_dev_index);
            if (m_dev_index < 0 || m_dev_index > 7) {
                log("index_filename=NULL,m_dev_index=", m_dev_index);
                return nullptr;
            }
            // Slots count from 0 and the driver's names from 1: slot 0 looks for "libusb0-0001",
            // slot 7 for "libusb0-0008".
            const std::string pattern = "libusb0-000" + std::to_string(m_dev_index + 1);
            // Copied before the name is compared, so a search without a match leaves the values of
            // the last candidate. They are used only with an open handle, when they belong to the
            // matching device.
            m_configuration = row->configuration;
            m_interface = row->interface;
            m_endpointIn = row->endpointIn;
            m_endpointOut = row->endpointOut;
            if (fieldText(device->filename, sizeof device->filename).find(pattern)
                != std::string::npos) {
                m_usb_device = device;
                return m_pfusb_open(device);
            }
        }
    }
    log("open dev return null");
    return nullptr;
}

bool USBDriver::open()
{
    if (m_opened)
        return true;
    if (!m_library || !m_entryPointsComplete)
        return false;

    m_opened = false;
    // Repeated on every attempt, so a board plugged in since the last one is found. The bus list
    // that searchDevice walks is filled by these calls.
    m_pfusb_init();
    m_pfusb_find_busses();
    m_pfusb_find_devices();
    log("open");

    m_pdev = searchDevice();
    if (!m_pdev) {
        // searchDevice sets the device before opening it, so a failed open would leave it selected
        // without a handle.
        m_usb_device = nullptr;
        return false;
    }
    if (m_pfusb_set_configuration(m_pdev, m_configuration) < 0) {
        log("m_pfusb_set_configuration fail");
        releaseHandle();
        return false;
    }
    if (m_pfusb_claim_interface(m_pdev, m_interface) < 0) {
        std::cout << "m_pfusb_claim_interface fail" << std::endl;
        releaseHandle();
        return false;
    }
    // A plain bulk console has no line coding to set and is ready once its interface is claimed.
    if (isPlainBulkDevice()) {
        m_opened = true;
        return true;
    }

    // Starts zeroed, so a reply that fills in nothing reads as rate 0 and leads to the default
    // being set.
    vyx_line_coding lineData{};
    m_pfusb_cdc_get_line_coding_resp(m_pdev, kCdcTimeout, &lineData);
    std::uint32_t rate = lineRate(lineData);
    if (rate != kConsoleRate) {
        std::printf("err lineData.dwDTERate != 115200,set default,dwDTERate=0x%x\n", rate);
        m_pfusb_cdc_load_line_coding_default(&lineData);
        m_pfusb_cdc_set_line_coding_req(m_pdev, kCdcTimeout, &lineData);
    }
    // Cleared before reading back, so the rate asked for cannot pass as the rate the device
    // reports. Success prints 0x1c200, which is 115200.
    lineData = vyx_line_coding{};
    m_pfusb_cdc_get_line_coding_resp(m_pdev, kCdcTimeout, &lineData);
    rate = lineRate(lineData);
    if (rate != kConsoleRate) {
        std::printf("err lineData.dwDTERate != 115200,close,dwDTERate=0x%x\n", rate);
        log("err lineData.dwDTERate != 115200, close, dwDTERate = ", rate);
        releaseHandle();
        return false;
    }
    std::printf("set lineData.dwDTERate ok,dwDTERate=0x%x\n", rate);
    log("open m_pfusb_cdc_clr_ctrl_line_status");
    m_pfusb_cdc_clr_ctrl_line_status(m_pdev, kCdcTimeout);
    if (m_pfusb_cdc_set_ctrl_line_status_ext(m_pdev, kCdcTimeout, 0) < 0) {
        log("err open uart");
        std::printf("err open uart\n");
        releaseHandle();
        return false;
    }
    std::fflush(stdout);
    // Set last, so that a thread polling isOpen does not see the console as open while it is still
    // being set up.
    m_opened = true;
    return true;
}

// Gives up the handle whether or not open was completed, which is why the failure paths of open
// use it and not close. The device kind must be read before m_usb_device is cleared, or a plain
// bulk board would be sent the CDC request.
void USBDriver::releaseHandle()
{
    if (m_pdev) {
        if (!isPlainBulkDevice()) {
            log("close m_pfusb_cdc_clr_ctrl_line_status");
            m_pfusb_cdc_clr_ctrl_line_status(m_pdev, kCdcTimeout);
        }
        m_pfusb_close(m_pdev);
    }
    m_pdev = nullptr;
    m_usb_device = nullptr;
    m_opened = false;
}

void USBDriver::close()
{
    // releaseHandle clears both conditions, so a second close does nothing.
    if (m_pdev && m_opened)
        releaseHandle();
    m_opened = false;
}

int USBDriver::write(const unsigned char *data, int length)
{
    log("write index=", m_dev_index);
    if (!m_pdev) {
        log("m_pdev=NULL");
        return -1;
    }
    if (!data || length < 0)
        return -1;
    // A CDC board must report a location containing "Port". location() is empty while closed, so a
    // closed CDC console is turned away here as well.
    if (!isPlainBulkDevice() && location().find("Port") == std::string::npos) {
        log("write err None device ID");
        std::cout << "write err None device ID" << std::endl;
        return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    int result = -1;
    if (m_opened)
        result = m_pfusb_bulk_write(m_pdev, m_endpointOut, reinterpret_cast<const char *>(data),
                                    length, m_timeout);
    if (result >= 0) {
        log("write break=", result);
    } else {
        log("write err ret=", result);
        std::printf("m_dev_index=%d\n", m_dev_index);
    }
    return result;
}

int USBDriver::read(unsigned char *buffer, int length)
{
    log("read index=", m_dev_index, " cb=", length);
    // Cleared before the checks, so a refused call does not show the time-out of an earlier one.
    m_lastReadTimedOut = false;
    if (!m_pdev || !m_opened || !buffer || length <= 0)
        return -1;
    const int result = m_pfusb_bulk_read(m_pdev, m_endpointIn, reinterpret_cast<char *>(buffer),
                                         length, m_timeout);
    // A time-out returns the full length although no byte arrived; callers must check the flag
    // before using the buffer.
    if (result == kVyxUsbTimeout) {
        m_lastReadTimedOut = true;
        return length;
    }
    // A driver that claims more bytes than were asked for is not believed.
    if (result > length)
        return -1;
    return result;
}

int USBDriver::readFor(unsigned char *buffer, int capacity, int timeLimitMs)
{
    if (!m_pdev || !buffer || capacity <= 0 || timeLimitMs <= 0)
        return -1;
    const auto start = std::chrono::steady_clock::now();
    int gathered = 0;
    // The limit is checked only between reads, so the last read may overrun it: with a limit of
    // 1500 ms and a read time-out of 1000 ms, a silent console returns after about 2020 ms.
    while (std::chrono::steady_clock::now() - start <= std::chrono::milliseconds(timeLimitMs)) {
        std::memset(m_driver_usbres, 0, sizeof m_driver_usbres);
        int result = -1;
        if (m_opened)
            result = read(m_driver_usbres, sizeof m_driver_usbres);
        log("read nRet=", result);
        if (result > 0 && m_lastReadTimedOut) {
            // A time-out moved no byte: nothing to append.
        } else if (result > 0) {
            // A chunk is copied whole or not at all. With capacity 1000 and 600 bytes gathered, a
            // read of 512 would reach 1112, so gathering ends and 600 is returned.
            if (gathered + result > capacity)
                break;
            log("m_driver_usbres: ",
                std::string(reinterpret_cast<const char *>(m_driver_usbres),
                            static_cast<std::size_t>(result)));
            std::memcpy(buffer + gathered, m_driver_usbres, static_cast<std::size_t>(result));
            gathered += result;
        } else {
            // A failed read does not end the gathering; the loop tries again until the time is up.
            // If nothing arrives the result is 0, and -1 is kept for refused arguments.
            log("read err ret=", result);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return gathered;
}

bool USBDriver::setTimeout(int timeoutMs)
{
    // Applies from the next bulk transfer on; the CDC requests keep kCdcTimeout.
    m_timeout = timeoutMs;
    return true;
}

bool USBDriver::reOpen()
{
    log("reOpen");
    // Needed first, because open returns at once while m_opened is still set.
    close();
    open();
    return m_opened.load();
}

bool USBDriver::isOpen()
{
    return m_opened;
}

void USBDriver::reserved() {}

void USBDriver::CloseUnexpected()
{
    log("CloseUnexpected()");
    if (!m_pdev || !m_opened)
        return;
    // The driver library may lack this function; the handle and the open state then stay as they
    // are.
    if (!m_pfusb_close_unexpected)
        return;
    // Used in place of releaseHandle, which would first send a CDC board a line request. Only a
    // result of 1 drops the handle; after any other the console still counts as open.
    const int result = m_pfusb_close_unexpected(m_pdev);
    log("run m_pfusb_close_unexpected");
    if (result == 1) {
        // The library has closed the handle: it must not be used again.
        m_pdev = nullptr;
        m_usb_device = nullptr;
        m_opened = false;
        log("m_pfusb_close_unexpected success!");
    }
}

std::string USBDriver::location() const
{
    if (!m_opened || !m_usb_device)
        return std::string();
    return fieldText(m_usb_device->location, 256);
}

std::vector<std::string> USBDriver::deviceLocations()
{
    std::vector<std::string> locations;
    if (!m_library || !m_entryPointsComplete)
        return locations;
    m_pfusb_find_busses();
    m_pfusb_find_devices();
    for (vyx_usb_bus *bus = m_pfusb_get_busses(); bus; bus = bus->next) {
        for (vyx_usb_device *device = bus->devices; device; device = device->next) {
            if (!supported(device))
                continue;
            const std::string text = fieldText(device->location, 256);
            locations.push_back(text);
            // The comparison only changes what is printed; the location is in the returned list
            // either way.
            if (device == m_usb_device) {
                std::cout << "Get usb loc=" << text << std::endl;
            } else {
                std::printf("m_usb_device=0x%p,dev=0x%p\n", static_cast<void *>(m_usb_device),
                            static_cast<void *>(device));
                std::cout << "not m_usb_device Get usb loc = " << text << std::endl;
            }
        }
    }
    return locations;
}
