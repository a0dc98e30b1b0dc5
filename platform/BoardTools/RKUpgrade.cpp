// RK3568 upgrade library: scans boards that exist only in the environment and "downloads"
// the firmware through the callbacks.

#include "BoardTools/PluginAbi.h"

#include <cstring>
#include <string>

using namespace boardtools;

namespace {

// Both callbacks are set by RK_InitializeA and stay set after RK_Uninitialize; RK_UpgradeA skips
// one that is null.
RkProgressFn g_progress = nullptr;
RkPromptFn g_prompt = nullptr;
std::string g_firmware;

} // namespace

#define RK_EXPORT extern "C" __attribute__((visibility("default")))

RK_EXPORT int RK_InitializeA(const char *logFolder, RkProgressFn progress, RkPromptFn prompt)
{
    g_progress = progress;
    g_prompt = prompt;
    record(std::string("RK_InitializeA ") + (logFolder ? logFolder : ""));
    return 0;
}

// The list must have room for capacity records of 284 bytes each; the result is the number of
// boards reported.
RK_EXPORT int RK_ScanDeviceA(unsigned char *list, int capacity)
{
    const int count = std::min(envInt("BOARDTOOLS_RK_DEVICES", 0), capacity);
    const int type = envInt("BOARDTOOLS_RK_TYPE", 1);
    for (int i = 0; i < count; ++i) {
        // Only the id at offset 268 and the type at 272 are written; the other bytes stay as the
        // caller left them. The second board's id, 0x1001, lands at 284 + 268 = 552.
        unsigned char *rec = list + 284 * i;
        const std::uint32_t id = 0x1000u + std::uint32_t(i);
        std::memcpy(rec + 268, &id, 4);
        std::memcpy(rec + 272, &type, 4);
    }
    record("RK_ScanDeviceA " + std::to_string(count));
    return count;
}

RK_EXPORT int RK_SetFirmwareA(const char *path)
{
    g_firmware = path ? path : "";
    record("RK_SetFirmwareA " + g_firmware);
    // Success is 0 here, whereas RK_UpgradeA returns 1 for success and 0 for failure.
    return fileExists(g_firmware) ? 0 : -1;
}

RK_EXPORT int RK_UpgradeA(const unsigned char *options, std::uint32_t id)
{
    std::string line = "RK_UpgradeA " + std::to_string(id) + " options";
    // The option block is 54 bytes: thirteen 4-byte values at offsets 0 to 48 and a last 2-byte
    // one at 52, so the final copy must not read 4. Only values other than zero are logged, as
    // offset=value.
    for (int at = 0; at < 54; at += 4) {
        std::int32_t v = 0;
        std::memcpy(&v, options + at, at + 4 <= 54 ? 4 : 2);
        if (v)
            line += " " + std::to_string(at) + "=" + std::to_string(v);
    }
    record(line);
    // A missing firmware file fails before any callback is made.
    if (!fileExists(g_firmware))
        return 0;
    if (g_prompt)
        g_prompt(id, 2);
    const std::uint64_t total = 4096;
    const bool fail = envInt("BOARDTOOLS_RK_FAIL", 0) != 0;
    // Progress runs 0, 1024, 2048, 3072 with kind 1. The closing call has kind 2 and carries 4096
    // on success or 2048 on failure.
    for (std::uint64_t cur = 0; cur < total; cur += 1024) {
        if (g_progress)
            g_progress(id, 1, cur, total, 1);
        stepPause();
    }
    if (g_progress)
        g_progress(id, 1, fail ? total / 2 : total, total, 2);
    return fail ? 0 : 1;
}

RK_EXPORT int RK_Uninitialize()
{
    record("RK_Uninitialize");
    return 0;
}

// Bound by the update library but not called.
#define RK_UNUSED(name) RK_EXPORT int name() { record(#name); return 0; }
// Exported with C linkage so that each can be looked up by its plain name.
RK_UNUSED(RKD_DownloadBoot_A)
RK_UNUSED(RKD_ReadLBA_A)
RK_UNUSED(RKD_WriteLBA_A)
RK_UNUSED(RK_UnlockDeviceA)
RK_UNUSED(RK_WaitDevice)
RK_UNUSED(RK_EraseFlash)
RK_UNUSED(RK_ReadCustomData)
RK_UNUSED(RK_WriteCustomData)
RK_UNUSED(RK_ReadSN)
RK_UNUSED(RK_WriteSN)
RK_UNUSED(RK_ReadMAC)
RK_UNUSED(RK_WriteMAC)
RK_UNUSED(RK_ReadWifi)
RK_UNUSED(RK_WriteWifi)
RK_UNUSED(RK_ReadBT)
RK_UNUSED(RK_WriteBT)
RK_UNUSED(RK_ClearAllInfo)
RK_UNUSED(RK_ResetRockusb)
