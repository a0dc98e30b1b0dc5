/*
 * Forwards each call to libusb 0.1 through a table of function pointers that is filled once at run
 * time. load fills the table, and init, scan, open and lastError go through it first, so they cope
 * with a system that lacks the library. The calls that take a handle use the table without a
 * check: they rely on a handle from a successful open, which implies that loading worked. Handles
 * and device records pass through as void pointers, so callers need no libusb header.
 */
#include "LibusbBackend.h"

#include <dlfcn.h>
#include <mutex>
#include <usb.h>

namespace LibusbBackend {

namespace {

// The signatures must match those of libusb 0.1 exactly, since dlsym returns bare addresses and
// the compiler cannot check the casts.
struct Calls
{
    void (*init)();
    int (*findBusses)();
    int (*findDevices)();
    usb_bus *(*getBusses)();
    usb_dev_handle *(*open)(struct usb_device *);
    int (*close)(usb_dev_handle *);
    int (*setConfiguration)(usb_dev_handle *, int);
    int (*claimInterface)(usb_dev_handle *, int);
    int (*releaseInterface)(usb_dev_handle *, int);
    int (*detachKernelDriver)(usb_dev_handle *, int);
    int (*bulkRead)(usb_dev_handle *, int, char *, int, int);
    int (*bulkWrite)(usb_dev_handle *, int, char *, int, int);
    int (*controlMessage)(usb_dev_handle *, int, int, int, int, char *, int, int);
    int (*clearHalt)(usb_dev_handle *, unsigned int);
    char *(*strerror)();
};

Calls g_calls{};
bool g_loaded = false;
std::once_flag g_once;

// Takes the pointer type from the table entry, so each entry is cast to its own signature. A
// missing symbol leaves the entry null and gives false.
template <typename T>
bool bind(void *library, T &pointer, const char *name)
{
    pointer = reinterpret_cast<T>(dlsym(library, name));
    return pointer != nullptr;
}

usb_dev_handle *handleOf(void *handle)
{
    return static_cast<usb_dev_handle *>(handle);
}

} // namespace

// Runs the lookup once, even with several threads calling. A failure is kept as well: later calls
// return false without trying again. The library is not closed, so the pointers stay usable.
bool load()
{
    std::call_once(g_once, [] {
        void *library = dlopen("libusb-0.1.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return;
        bool ok = bind(library, g_calls.init, "usb_init");
        // bind stands before ok, so the lookup still runs after an earlier one has failed.
        ok = bind(library, g_calls.findBusses, "usb_find_busses") && ok;
        ok = bind(library, g_calls.findDevices, "usb_find_devices") && ok;
        ok = bind(library, g_calls.getBusses, "usb_get_busses") && ok;
        ok = bind(library, g_calls.open, "usb_open") && ok;
        ok = bind(library, g_calls.close, "usb_close") && ok;
        ok = bind(library, g_calls.setConfiguration, "usb_set_configuration") && ok;
        ok = bind(library, g_calls.claimInterface, "usb_claim_interface") && ok;
        ok = bind(library, g_calls.releaseInterface, "usb_release_interface") && ok;
        // Optional: its result is left out of ok, and claimInterface tests the pointer before
        // using it.
        bind(library, g_calls.detachKernelDriver, "usb_detach_kernel_driver_np");
        ok = bind(library, g_calls.bulkRead, "usb_bulk_read") && ok;
        ok = bind(library, g_calls.bulkWrite, "usb_bulk_write") && ok;
        ok = bind(library, g_calls.controlMessage, "usb_control_msg") && ok;
        ok = bind(library, g_calls.clearHalt, "usb_clear_halt") && ok;
        ok = bind(library, g_calls.strerror, "usb_strerror") && ok;
        g_loaded = ok;
    });
    return g_loaded;
}

void init()
{
    if (load())
        g_calls.init();
}

// Bus and file names are copied into the result, but the device pointer still refers to libusb's
// own record, so a device must be opened before the next scan. Without the library the list is
// empty.
std::vector<FoundDevice> scan()
{
    std::vector<FoundDevice> found;
    if (!load())
        return found;
    g_calls.findBusses();
    g_calls.findDevices();
    for (usb_bus *bus = g_calls.getBusses(); bus; bus = bus->next)
        for (struct usb_device *device = bus->devices; device; device = device->next)
            found.push_back({device, bus->dirname, device->filename,
                             device->descriptor.idVendor, device->descriptor.idProduct});
    return found;
}

void *open(void *device)
{
    return load() ? g_calls.open(static_cast<struct usb_device *>(device)) : nullptr;
}

int close(void *handle)
{
    return g_calls.close(handleOf(handle));
}

int setConfiguration(void *handle, int configuration)
{
    return g_calls.setConfiguration(handleOf(handle), configuration);
}

int claimInterface(void *handle, int interface)
{
    int result = g_calls.claimInterface(handleOf(handle), interface);
    // The detach result is ignored because the second claim decides: its result is what the caller
    // gets.
    if (result < 0 && g_calls.detachKernelDriver) {
        g_calls.detachKernelDriver(handleOf(handle), interface);
        result = g_calls.claimInterface(handleOf(handle), interface);
    }
    return result;
}

int releaseInterface(void *handle, int interface)
{
    return g_calls.releaseInterface(handleOf(handle), interface);
}

int bulkRead(void *handle, int endpoint, char *bytes, int size, int timeout)
{
    return g_calls.bulkRead(handleOf(handle), endpoint, bytes, size, timeout);
}

int bulkWrite(void *handle, int endpoint, const char *bytes, int size, int timeout)
{
    // The 0.1 interface takes a non-const buffer even for sending, hence the cast.
    return g_calls.bulkWrite(handleOf(handle), endpoint, const_cast<char *>(bytes), size, timeout);
}

int controlMessage(void *handle, int requestType, int request, int value, int index,
                   char *bytes, int size, int timeout)
{
    return g_calls.controlMessage(handleOf(handle), requestType, request, value, index, bytes,
                                  size, timeout);
}

int clearHalt(void *handle, unsigned int endpoint)
{
    return g_calls.clearHalt(handleOf(handle), endpoint);
}

// Gives a fixed text when the library could not be loaded, so the caller gets a message in that
// case too.
char *lastError()
{
    static char unavailable[] = "libusb-0.1 is not available";
    return load() ? g_calls.strerror() : unavailable;
}

} // namespace LibusbBackend
