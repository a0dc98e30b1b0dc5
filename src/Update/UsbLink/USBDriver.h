// One board's USB console for one device slot: finds the slot's device through the USB
// driver library (loaded at run time by file name), opens it (CDC serial at 115200 baud, or
// the plain bulk console) and moves bytes over its bulk endpoints.
#pragma once

#include "PelquinGlobal.h"

#include <UsbDriver/VyxUsb.h>

#include <atomic>
#include <string>
#include <vector>

class PELQUIN_EXPORT USBDriver
{
public:
    // File name of the driver library loaded when PELQUIN_USB_DRIVER is not set.
    static const char *defaultLibraryName();

    USBDriver(int index, std::string logFolder, bool logEnabled);
    virtual ~USBDriver();

    USBDriver(const USBDriver &) = delete;
    USBDriver &operator=(const USBDriver &) = delete;

    virtual bool open();
    virtual void close();
    // Bytes written, or negative.
    virtual int write(const unsigned char *data, int length);
    // Bytes read; the requested length when the time-out passed (the buffer is then left
    // as it was, see lastReadTimedOut); negative on failure.
    virtual int read(unsigned char *buffer, int length);
    // Gathers what arrives within timeLimitMs into buffer; bytes gathered or -1.
    virtual int readFor(unsigned char *buffer, int capacity, int timeLimitMs);
    virtual bool setTimeout(int timeoutMs);
    virtual bool reOpen();
    virtual bool isOpen();
    virtual void reserved();

    // The device vanished: tells the driver library and forgets the handle.
    void CloseUnexpected();

    // Location text of the open device; empty when closed.
    std::string location() const;
    // Location texts of every supported device on every bus, whatever its slot.
    std::vector<std::string> deviceLocations();

    bool lastReadTimedOut() const { return m_lastReadTimedOut; }
    int index() const { return m_dev_index; }
    int timeout() const { return m_timeout; }
    bool libraryLoaded() const { return m_library != nullptr; }

private:
    bool bindEntryPoints();
    bool isPlainBulkDevice() const;
    vyx_usb_dev_handle *searchDevice();
    void releaseHandle();

    // Read without the slot's lock by the status polls of other threads.
    std::atomic<bool> m_opened{false};
    void *m_library = nullptr;
    int m_timeout = 1000;
    int m_dev_index;
    vyx_usb_device *m_usb_device = nullptr;
    int m_configuration = 2;
    int m_interface = 0;
    int m_endpointIn = 0x81;
    int m_endpointOut = 1;
    bool m_entryPointsComplete = false;

    vyx_usb_init_t m_pfusb_init = nullptr;
    vyx_usb_find_busses_t m_pfusb_find_busses = nullptr;
    vyx_usb_find_devices_t m_pfusb_find_devices = nullptr;
    vyx_usb_get_busses_t m_pfusb_get_busses = nullptr;
    vyx_usb_open_t m_pfusb_open = nullptr;
    vyx_usb_close_t m_pfusb_close = nullptr;
    vyx_usb_close_unexpected_t m_pfusb_close_unexpected = nullptr;
    vyx_usb_set_configuration_t m_pfusb_set_configuration = nullptr;
    vyx_usb_claim_interface_t m_pfusb_claim_interface = nullptr;
    vyx_usb_release_interface_t m_pfusb_release_interface = nullptr;
    vyx_usb_bulk_read_t m_pfusb_bulk_read = nullptr;
    vyx_usb_bulk_write_t m_pfusb_bulk_write = nullptr;
    vyx_usb_clear_halt_t m_pfusb_clear_halt = nullptr;
    vyx_usb_strerror_t m_pfusb_strerror = nullptr;
    vyx_cdc_set_ctrl_line_status_ext_t m_pfusb_cdc_set_ctrl_line_status_ext = nullptr;
    vyx_cdc_set_ctrl_line_status_t m_pfusb_cdc_set_ctrl_line_status = nullptr;
    vyx_cdc_clr_ctrl_line_status_t m_pfusb_cdc_clr_ctrl_line_status = nullptr;
    vyx_cdc_get_serial_status_t m_pfusb_cdc_get_serial_status = nullptr;
    vyx_cdc_load_line_coding_default_t m_pfusb_cdc_load_line_coding_default = nullptr;
    vyx_cdc_set_line_coding_req_t m_pfusb_cdc_set_line_coding_req = nullptr;
    vyx_cdc_get_line_coding_resp_t m_pfusb_cdc_get_line_coding_resp = nullptr;

    vyx_usb_dev_handle *m_pdev = nullptr;
    unsigned char m_driver_usbres[512] = {};
    bool m_lastReadTimedOut = false;
};
