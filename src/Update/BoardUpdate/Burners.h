#pragma once
// The three wrappers around the board vendors' burning tools.

#include "BurnStatusStore.h"
#include "HavrekRecords.h"
#include "VendorTools_p.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace havrek {

// Text of an A40i burn plug-in code; "" for a code it does not know.
std::string a40iCodeText(std::uintptr_t code);

class A40iImgBurn
{
public:
    // Loads the plug-in manager from the working folder; unusable when it is missing.
    explicit A40iImgBurn(void *window, const std::string &toolFolder);
    ~A40iImgBurn();
    bool usable() const { return m_usb != nullptr; }
    // Start (every device waits, burning begins) or stop (every device finished).
    int burn(const std::string &image, bool start, bool erase);
    int deviceInOut(void *window, unsigned msg, std::uintptr_t w, std::intptr_t l);
    HavrekStatus status(int device) const { return m_store.get(device); }
    BurnStatusStore &store() { return m_store; }

private:
    static int onProcess(void *, std::uintptr_t value, int id);
    static int onError(void *, std::uintptr_t value, int id);
    static int onFinish(void *, std::uintptr_t value, int id);
    static int onMessageBox(void *, std::uintptr_t value, int id);
    static int onFelIn(void *, std::uintptr_t value, int id);
    static int onPrintOnly(void *, std::uintptr_t value, int id);

    BurnStatusStore m_store;
    void *m_library = nullptr;
    vendor::Interface *m_usb = nullptr;
    vendor::Interface *m_language = nullptr;
    vendor::Interface *m_errorCodes = nullptr;
    vendor::BurnCallbacks m_callbacks{};
};

class A40iCardBurn
{
public:
    A40iCardBurn(void *window, const std::string &toolFolder);
    ~A40iCardBurn();
    bool usable() const { return m_card != nullptr; }
    int BurnCard(const UpdateCfg &req);
    int cardInfo(void *window, unsigned msg, std::uintptr_t w, std::intptr_t l);
    HavrekStatus status() const;

private:
    static int onProgress(int code, const char *text);

    mutable std::mutex m_lock;
    HavrekStatus m_status;
    void *m_window = nullptr;
    void *m_library = nullptr;
    vendor::Interface *m_card = nullptr;
};

class RK3568ImgBurn
{
public:
    // Loads the upgrade library from the tool folder; null when it or a function is missing.
    static std::unique_ptr<RK3568ImgBurn> load(const std::string &toolFolder);
    ~RK3568ImgBurn();
    int initialize();
    // Packs the image and downloads it to every connected board.
    int burn(const UpdateCfg &req);
    // Packs firmware_path's bsp.zip into tool folder + "update.img" with the image tools.
    int packImage(const UpdateCfg &req);
    HavrekStatus status(int device) const { return m_store.get(device); }
    BurnStatusStore &store() { return m_store; }

private:
    RK3568ImgBurn() = default;
    int deviceIndex(std::uint32_t id) const;
    static int onProgress(std::uint32_t id, int promptId, std::uint64_t current, std::uint64_t total, int kind);
    static int onPrompt(std::uint32_t id, int promptId);

    BurnStatusStore m_store;
    void *m_library = nullptr;
    std::string m_folder;
    int m_initResult = -1;
    bool m_initialised = false;
    vendor::RkInitializeFn m_init = nullptr;
    vendor::RkScanFn m_scan = nullptr;
    vendor::RkSetFirmwareFn m_setFirmware = nullptr;
    vendor::RkUpgradeFn m_upgrade = nullptr;
    vendor::RkUninitializeFn m_uninit = nullptr;
    mutable std::mutex m_scanLock;
    int m_count = 0;
    std::uint32_t m_ids[8] = {};
    int m_types[8] = {};
};

} // namespace havrek
