#pragma once
// Stand-ins for the A40i board vendor's burning plug-ins and the RK3568 upgrade library.
// A plug-in's interface is a table of operations whose first argument is the interface;
// each plug-in library exports "GetPluginInterface", the manager library "GetPluginMan".
//
// The stand-ins burn nothing: they play a burn through the callbacks and record every call.
// They are steered by the environment:
//   BOARDTOOLS_RECORD        file that receives one line per call
//   BOARDTOOLS_STEP_MS       pause between progress steps (default 20)
//   BOARDTOOLS_A40I_DEVICES  boards connected when the USB burn starts (default 0)
//   BOARDTOOLS_A40I_FAIL     error code the USB burn ends with instead of finishing
//   BOARDTOOLS_CARD_INIT     result of the card plug-in's initialisation (default 0)
//   BOARDTOOLS_CARD_FAIL     card code (30, 40, 50, 60) the card burn ends with
//   BOARDTOOLS_RK_DEVICES    boards the RK3568 scan finds (default 0)
//   BOARDTOOLS_RK_TYPE       their device type (default 1)
//   BOARDTOOLS_RK_FAIL       any value: the RK3568 download fails

#include <cstdint>
#include <string>

namespace boardtools {

struct Interface
{
    void *const *ops;
};

struct PluginRecord
{
    char guid[64];
    char file[260];
};

using BurnCallback = int (*)(void *ctx, std::uintptr_t value, int id);
struct BurnCallbacks
{
    BurnCallback fn[17];
};
using CardProgressFn = int (*)(int code, const char *text);
using RkProgressFn = int (*)(std::uint32_t id, int promptId, std::uint64_t current, std::uint64_t total, int kind);
using RkPromptFn = int (*)(std::uint32_t id, int promptId);

// Appends one line to the record file, if one is named.
void record(const std::string &line);
int envInt(const char *name, int fallback);
void stepPause();
bool fileExists(const std::string &path);

} // namespace boardtools
