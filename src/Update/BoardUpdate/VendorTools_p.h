#pragma once
// How the library calls the board vendors' burning tools, which it loads at run time.  The
// A40i tools are plug-ins of a plug-in manager: an interface is a table of operations whose
// first argument is the interface itself; the operation numbers are the vendor's.

#include <cstdint>

namespace havrek::vendor {

struct Interface
{
    void *const *ops;
};

template <typename Fn>
Fn op(const Interface *itf, int slot)
{
    return reinterpret_cast<Fn>(itf->ops[slot]);
}

// Plug-in record handed to the manager: GUID text then file path, both NUL-padded.
struct PluginRecord
{
    char guid[64];
    char file[260];
};
static_assert(sizeof(PluginRecord) == 324, "vendor plug-in record");

using GetPluginManFn = Interface *(*)();
using RegisterPluginFn = int (*)(Interface *, const PluginRecord *);     // manager op 0
using QueryPluginFn = Interface *(*)(Interface *, const char *guid);     // manager op 1

// USB burn plug-in.
using BurnCallback = int (*)(void *ctx, std::uintptr_t value, int id);
struct BurnCallbacks
{
    BurnCallback fn[17];
};
using UsbInitFn = int (*)(Interface *, void *window, Interface *errorCodes, const BurnCallbacks *);  // op 0
using UsbSetImageFn = int (*)(Interface *, const char *path);                                       // op 1
using UsbDeviceMsgFn = int (*)(Interface *, void *window, unsigned msg, std::uintptr_t w, std::intptr_t l);  // op 3
using UsbStartFn = int (*)(Interface *);                                                            // op 4, op 5
using UsbModeFn = int (*)(Interface *, int);                                                        // op 10
using UsbOptionFn = int (*)(Interface *, const char *name, const void *value, int size);            // op 12

// Language and error-code plug-ins.
using LoadTextsFn = int (*)(Interface *, const char *path);  // op 0
using InitFn = int (*)(Interface *);                         // error codes op 4, card op 0

// SD-card plug-in.
using CardProgressFn = int (*)(int code, const char *text);
using CardSetImageFn = int (*)(Interface *, const char *path);                                  // op 3
using CardBurnFn = int (*)(Interface *, char drive, int kind, int one);                         // op 4
using CardDeviceMsgFn = int (*)(Interface *, void *window, std::uintptr_t w, std::intptr_t l);  // op 5
using CardSetProgressFn = int (*)(Interface *, CardProgressFn);                                 // op 6
using CardSetWindowFn = int (*)(Interface *, void *window);                                     // op 7

inline constexpr const char *kUsbBurnGuid = "4AD7D435-4EA6-4b23-B921-5125CD52D8E9";
inline constexpr const char *kLanguageGuid = "0047670F-EA5B-46CD-83EF-202D7528D539";
inline constexpr const char *kErrorCodeGuid = "0047670F-EA5B-46CD-83EF-202D7528D599";
inline constexpr const char *kCardGuid = "B6DAA905_5803_4442_AE61_896D1B2E5A81";

// RK3568 upgrade library, bound by name.
struct RkDeviceRecord
{
    unsigned char raw[284];  // device id (uint32) at 268, type (int32) at 272
};
using RkProgressFn = int (*)(std::uint32_t id, int promptId, std::uint64_t current, std::uint64_t total, int kind);
using RkPromptFn = int (*)(std::uint32_t id, int promptId);
using RkInitializeFn = int (*)(const char *logFolder, RkProgressFn, RkPromptFn);
using RkScanFn = int (*)(RkDeviceRecord *list, int capacity);
using RkSetFirmwareFn = int (*)(const char *path);
using RkUpgradeFn = int (*)(const void *options, std::uint32_t deviceId);
using RkUninitializeFn = int (*)();

} // namespace havrek::vendor
