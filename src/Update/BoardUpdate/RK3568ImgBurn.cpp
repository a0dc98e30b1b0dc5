/*
 * Packs a firmware folder into update.img and downloads it to the connected RK3568 boards through
 * a vendor library bound at run time. Loading binds the functions, initialising registers two
 * static callbacks, and burning packs, scans and then starts one upgrade per suitable device. The
 * callbacks carry a device id but no object, so they find the burner through a global pointer and
 * turn the id into the slot of the last scan. Progress reaches the host through the status store
 * under that slot.
 */
#include "Burners.h"

#include "HavrekLog.h"
#include "ToolRunner.h"
#include "UpdatePackage.h"

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

namespace havrek {

namespace {

// Set by load and read by the static callbacks. It names one burner at a time, so a second load
// redirects the callbacks to the newer object.
std::atomic<RK3568ImgBurn *> g_rkBurn{nullptr};

// Bound by name in this order; a missing one fails the load.
const char *const kRkFunctions[] = {
    "RK_InitializeA", "RK_ScanDeviceA", "RKD_DownloadBoot_A", "RKD_ReadLBA_A", "RKD_WriteLBA_A", "RK_SetFirmwareA",
    "RK_UpgradeA", "RK_UnlockDeviceA", "RK_Uninitialize", "RK_WaitDevice", "RK_EraseFlash", "RK_ReadCustomData",
    "RK_WriteCustomData", "RK_ReadSN", "RK_WriteSN", "RK_ReadMAC", "RK_WriteMAC", "RK_ReadWifi", "RK_WriteWifi",
    "RK_ReadBT", "RK_WriteBT", "RK_ClearAllInfo", "RK_ResetRockusb",
};

// The image tools get this long to finish; their output is needed whole.
constexpr int kToolTimeout = 600;

void removeTree(const fs::path &p)
{
    // Errors are dropped because a folder that is already absent is the wanted result.
    std::error_code ec;
    fs::remove_all(p, ec);
}

} // namespace

// Gives a burner only when the library and every listed function are found, otherwise null with
// the library closed again. toolFolder must end with a slash since file names are appended
// directly.
std::unique_ptr<RK3568ImgBurn> RK3568ImgBurn::load(const std::string &toolFolder)
{
    const std::string path = toolFolder + vendorLibraryFile("RKUpgrade.dll");
    std::printf("LoadLibrary=%s\n", path.c_str());
    void *lib = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib)
        return nullptr;
    void *bound[sizeof kRkFunctions / sizeof *kRkFunctions];
    for (std::size_t i = 0; i < sizeof kRkFunctions / sizeof *kRkFunctions; ++i) {
        bound[i] = ::dlsym(lib, kRkFunctions[i]);
        if (!bound[i]) {
            ::dlclose(lib);
            return nullptr;
        }
    }
    std::unique_ptr<RK3568ImgBurn> burner(new RK3568ImgBurn);
    burner->m_library = lib;
    burner->m_folder = toolFolder;
    // The indexes are positions in kRkFunctions: 0 initialise, 1 scan, 5 set firmware, 6 upgrade,
    // 8 uninitialise. Reordering that table without changing them would call a function through
    // the wrong signature.
    burner->m_init = reinterpret_cast<vendor::RkInitializeFn>(bound[0]);
    burner->m_scan = reinterpret_cast<vendor::RkScanFn>(bound[1]);
    burner->m_setFirmware = reinterpret_cast<vendor::RkSetFirmwareFn>(bound[5]);
    burner->m_upgrade = reinterpret_cast<vendor::RkUpgradeFn>(bound[6]);
    burner->m_uninit = reinterpret_cast<vendor::RkUninitializeFn>(bound[8]);
    g_rkBurn = burner.get();
    return burner;
}

RK3568ImgBurn::~RK3568ImgBurn()
{
    if (m_initialised && m_uninit)
        m_uninit();
    // The pointer is cleared only if it still names this object, so destroying an older burner
    // leaves a newer one registered. The local copy is needed because a failed exchange overwrites
    // its expected value.
    RK3568ImgBurn *self = this;
    g_rkBurn.compare_exchange_strong(self, nullptr);
}

int RK3568ImgBurn::initialize()
{
    const std::string logFolder = m_folder + "Log/";
    std::error_code ec;
    fs::create_directories(logFolder, ec);
    m_initResult = m_init(logFolder.c_str(), &RK3568ImgBurn::onProgress, &RK3568ImgBurn::onPrompt);
    // Records that m_init was called, not that it succeeded; the destructor calls m_uninit in both
    // cases.
    m_initialised = true;
    return m_initResult;
}

// Slot of a device in the last scan, or -1 for an id it did not contain. Callbacks with such an id
// are ignored.
int RK3568ImgBurn::deviceIndex(std::uint32_t id) const
{
    std::lock_guard<std::mutex> guard(m_scanLock);
    for (int i = 0; i < m_count; ++i)
        if (m_ids[i] == id)
            return i;
    return -1;
}

int RK3568ImgBurn::onProgress(std::uint32_t id, int promptId, std::uint64_t current, std::uint64_t total, int kind)
{
    std::printf("OnBurnProcess id=%u,promptID=%d, currentValue=%llu,totalValue=%llu, emCall=%d\n", id, promptId,
                static_cast<unsigned long long>(current), static_cast<unsigned long long>(total), kind);
    RK3568ImgBurn *self = g_rkBurn.load();
    const int index = self ? self->deviceIndex(id) : -1;
    if (index < 0)
        return 0;
    HavrekStatus r = self->m_store.get(index);
    if (promptId == 1) {
        // 512 of 2048 gives 25. A total of 0 counts as 100, which also avoids dividing by zero.
        r.progress = int(total ? std::min<std::uint64_t>(100, current * 100 / total) : 100);
        r.status = kStatusBurning;
        // Kind 2 closes the transfer: it is finished only if current equals total, otherwise it is
        // a burn error.
        if (kind == 2)
            r.status = current == total ? kStatusBurnFinish : kStatusBurnError;
    }
    self->m_store.set(r, index);
    return 0;
}

int RK3568ImgBurn::onPrompt(std::uint32_t id, int promptId)
{
    std::printf("UpgradeStepPromptCallBack, ID=%u,promptID=%d\n", id, promptId);
    RK3568ImgBurn *self = g_rkBurn.load();
    const int index = self ? self->deviceIndex(id) : -1;
    if (index < 0)
        return 0;
    HavrekStatus r = self->m_store.get(index);
    // The prompt number is passed on as text, while status and progress of the slot stay as they
    // were.
    r.errorString = std::to_string(promptId);
    self->m_store.set(r, index);
    return 0;
}

// Returns 1 when update.img is ready and -1 on failure, unlike burn, where 0 is success. It needs
// bsp_image/bsp.zip below the firmware folder.
int RK3568ImgBurn::packImage(const UpdateCfg &req)
{
    const fs::path t(m_folder);
    const fs::path image = t / "bsp" / "Image";
    std::error_code ec;
    if (fs::exists(image, ec))
        removeTree(t / "bsp");
    fs::create_directories(image, ec);
    std::string error;
    const std::string bspZip = req.firmware_path + "/bsp_image/bsp.zip";
    // The archive is unpacked into bsp/Image, then package-file is placed one level higher in bsp,
    // the folder handed to the pack tool.
    if (extractZip(bspZip, image.string(), error) < 0 || extractZip(bspZip, (t / "bsp").string(), error, "package-file") < 0) {
        std::printf("%s\n", error.c_str());
        logText("RK3568 pack: " + error + "\n");
        return -1;
    }
    const std::string afp = (t / "afptool").string();
    const std::string packed = (t / "update_pack.img").string();
    std::printf("%s -pack %s %s\n", afp.c_str(), (t / "bsp").c_str(), packed.c_str());
    if (runTool(afp, {"-pack", (t / "bsp").string(), packed}, kToolTimeout) != 0) {
        std::printf("Error calling the afptool.exe\n");
        return -1;
    }
    const std::string maker = (t / "rkImageMaker").string();
    const std::string out = (t / "update.img").string();
    // The loader comes from the archive just unpacked, so this must run before the working folders
    // are removed below.
    const std::string loader = (image / "MiniLoaderAll.bin").string();
    std::printf("%s -RK3568 %s %s %s\n", maker.c_str(), loader.c_str(), packed.c_str(), out.c_str());
    if (runTool(maker, {"-RK3568", loader, packed, out}, kToolTimeout) != 0) {
        std::printf("Error calling the rkImageMaker.exe!\n");
        return -1;
    }
    std::printf("Pack Image Successfully!\n");
    if (fs::exists(image, ec))
        for (const char *folder : {"bsp", "product", "sync", "update", "work"})
            removeTree(t / folder);
    return 1;
}

// Returns 0 when the upgrades were accepted, 11 without a device, 12 when an upgrade was refused
// and 13 when packing failed.
int RK3568ImgBurn::burn(const UpdateCfg &req)
{
    std::printf("BurnImg=%s\n", req.firmware_path.c_str());
    if (packImage(req) != 1) {
        // Downloading a stale or half-made image would brick the boards.
        HavrekStatus r;
        r.status = kStatusBurnError;
        r.errorString = "image packing failed";
        m_store.set(r, -1);
        return 13;
    }
    unsigned char options[54] = {};
    const std::int32_t one = 1;
    // The option block is a plain byte array, so the three 32-bit values are copied in and not
    // written through an integer pointer.
    for (int at : {40, 44, 48})
        std::memcpy(options + at, &one, 4);
    vendor::RkDeviceRecord list[8];
    std::memset(list, 0, sizeof list);
    const int count = m_scan(list, 8);
    if (count < 1) {
        std::printf("No found device!\n");
        return 11;
    }
    std::printf("scan_device=%d\n", count);
    {
        std::lock_guard<std::mutex> guard(m_scanLock);
        // The list has room for 8 records, so a larger count from the scan must not be followed
        // past its end.
        m_count = std::min(count, 8);
        for (int i = 0; i < m_count; ++i) {
            // Each raw record holds the device id at byte 268 and its type at byte 272. Both are
            // stored before any upgrade starts, because deviceIndex needs them to place the first
            // progress report.
            std::memcpy(&m_ids[i], list[i].raw + 268, 4);
            std::memcpy(&m_types[i], list[i].raw + 272, 4);
        }
    }
    const std::string firmware = m_folder + "update.img";
    m_setFirmware(firmware.c_str());
    std::printf("set_firmware=%s\n", firmware.c_str());
    for (int i = 0; i < m_count; ++i) {
        if (m_types[i] != 1 && m_types[i] != 2)
            continue;
        // Here 0 means failure, the reverse of runTool. The first refusal ends the loop, so later
        // devices are not started.
        if (m_upgrade(options, m_ids[i]) == 0) {
            std::printf("Download firmware failed ret=0\n");
            return 12;
        }
        std::printf("Download firmware ok\n");
    }
    std::printf("BSP Image Update Finish!\n");
    return 0;
}

} // namespace havrek
