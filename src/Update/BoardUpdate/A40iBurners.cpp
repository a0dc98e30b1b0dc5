/*
 * Drives two vendor plug-in sets that are loaded at run time, one burning boards over USB and one
 * burning memory cards. Both are reached through a plug-in manager found by dlsym, and their
 * functions are called by slot number, so the slot numbers and function types must match the
 * vendor's tables. The vendor reports back through plain static functions, which find the current
 * object through a global pointer and write what they hear into status records. USB records are
 * kept per device id in a store, while the card burner has a single record under a mutex.
 */
#include "Burners.h"

#include "HavrekLog.h"
#include "ToolRunner.h"
#include "UpdatePackage.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace havrek {

namespace {

// The callbacks do not use an object pointer of their own, so they find their object here. The
// pointers are atomic because callbacks may run on vendor threads while an object is built or
// destroyed. The object constructed last receives all notices of its kind.
std::atomic<A40iImgBurn *> g_imgBurn{nullptr};
std::atomic<A40iCardBurn *> g_cardBurn{nullptr};

// Pairs a vendor code with its text; the table below holds both error codes and progress notices.
struct CodeText
{
    std::uintptr_t code;
    const char *text;
};

// Searched in this order, first match wins.
const CodeText kCodes[] = {
    {0x100, "检测失败"}, {0x101, "打开固件包失败"}, {0x102, "关闭固件包失败"}, {0x103, "打开USB设备失败"},
    {0x104, "关闭USB设备失败"}, {0x105, "关闭USB设备失败"}, {0x120, "硬件失败1"}, {0x160, "烧写boot0失败"},
    {0x161, "烧写boot1失败"}, {0x162, "烧写fed_nand失败"}, {0x163, "烧写rootfs失败"}, {0x164, "烧写失败4"},
    {0x165, "创建SPM失败"}, {0x166, "烧写SPM失败"}, {0x167, "烧写MBR失败"}, {0x168, "烧写量产结束标识符失败"},
    {0x190, "系统复位失败"}, {0x51, "存储设备扫描 "}, {0x52, "下载运行Fed  "}, {0x56, "正在下载分区0"},
    {0x57, "正在下载分区1"}, {0x58, "正在下载分区2"}, {0x59, "正在下载分区3"}, {0x5A, "正在下载分区4"},
    {0x5B, "正在下载分区5"}, {0x53, "正在下载MBR  "}, {0x54, "正在升级boot0和boot1"}, {0x55, "完成，正在复位..."},
    {0x5C, "正在下载分区6"}, {0x5D, "正在下载分区7"}, {0x5E, "正在下载分区8"}, {0x5F, "正在下载分区9"},
    {0x60, "正在下载分区10"}, {0x61, "正在下载分区11"},
};

// The record starts zeroed and one byte of each field is left out of the copy, so both texts stay
// terminated; a longer name is cut without notice.
vendor::PluginRecord record(const char *guid, const std::string &file)
{
    vendor::PluginRecord r{};
    std::strncpy(r.guid, guid, sizeof r.guid - 1);
    std::strncpy(r.file, file.c_str(), sizeof r.file - 1);
    return r;
}

// Loads a plug-in manager and registers one plug-in with it; null when either fails.
vendor::Interface *registerPlugin(vendor::Interface *manager, const char *guid, const std::string &file)
{
    if (!manager)
        return nullptr;
    const vendor::PluginRecord r = record(guid, file);
    // The result of registering is not looked at; whether it worked shows in the query that
    // follows.
    vendor::op<vendor::RegisterPluginFn>(manager, 0)(manager, &r);
    return vendor::op<vendor::QueryPluginFn>(manager, 1)(manager, guid);
}

// Gives null when the library did not load or does not export GetPluginMan, and registerPlugin
// passes that null on, so callers can chain the two.
vendor::Interface *managerOf(void *library)
{
    auto get = library ? reinterpret_cast<vendor::GetPluginManFn>(::dlsym(library, "GetPluginMan")) : nullptr;
    return get ? get() : nullptr;
}

// Returns a copy of the device's current record, or a default one when no burner exists. The
// callbacks change the copy and put it back with storeRecord, which keeps the fields they do not
// set.
HavrekStatus deviceRecord(int id)
{
    A40iImgBurn *self = g_imgBurn.load();
    return self ? self->status(id) : HavrekStatus{};
}

void storeRecord(const HavrekStatus &r, int id)
{
    if (A40iImgBurn *self = g_imgBurn.load())
        self->store().set(r, id);
}

} // namespace

// Scans the table from the top; an unknown code gives an empty string. For example 0x167 gives the
// text for a failed MBR burn and 0x53 the notice that the MBR is being downloaded.
std::string a40iCodeText(std::uintptr_t code)
{
    for (const auto &c : kCodes)
        if (c.code == code)
            return c.text;
    return {};
}

A40iImgBurn::A40iImgBurn(void *window, const std::string &toolFolder)
{
    m_store.clear();
    logText("A40iImgBurn\n");
    // Set after the store is cleared and before any plug-in is loaded, so a callback made during
    // start-up already finds a usable store.
    g_imgBurn = this;
    // The slash makes dlopen take the path relative to the working directory instead of searching
    // the system's library folders, so the process must be started in the right folder.
    const std::string path = "./" + vendorLibraryFile("PlgVector.dll");
    m_library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_library) {
        std::printf("load %s failed\n", path.c_str());
        return;
    }
    std::printf("load %s ok\n", path.c_str());
    vendor::Interface *manager = managerOf(m_library);
    m_usb = registerPlugin(manager, vendor::kUsbBurnGuid, vendorLibraryFile("USBProProc.dll"));
    m_language = registerPlugin(manager, vendor::kLanguageGuid, vendorLibraryFile("Langplg.dll"));
    m_errorCodes = registerPlugin(manager, vendor::kErrorCodeGuid, vendorLibraryFile("ErrCode.dll"));
    std::printf(m_usb ? "hello m_USBProcIF\n" : "err m_USBProcIF\n");
    if (m_language)
        vendor::op<vendor::LoadTextsFn>(m_language, 0)(m_language, "./lang.ini");
    if (m_errorCodes) {
        // No slash is inserted, so toolFolder has to end with one.
        const std::string context = toolFolder + "Context.cfg";
        vendor::op<vendor::LoadTextsFn>(m_errorCodes, 0)(m_errorCodes, context.c_str());
        // The error code plug-in is loaded with its texts and initialised before it is handed to
        // the USB plug-in below.
        vendor::op<vendor::InitFn>(m_errorCodes, 4)(m_errorCodes);
    }
    std::printf("get lang func\n");
    // The slots must be filled before UsbInitFn receives the table's address. The table is a
    // member, not a local, so it outlives the constructor.
    m_callbacks.fn[0] = &A40iImgBurn::onProcess;
    m_callbacks.fn[1] = m_callbacks.fn[2] = &A40iImgBurn::onError;
    m_callbacks.fn[3] = &A40iImgBurn::onFinish;
    m_callbacks.fn[4] = &A40iImgBurn::onMessageBox;
    for (int i : {6, 7, 8, 11, 12, 13, 16})
        m_callbacks.fn[i] = &A40iImgBurn::onPrintOnly;
    m_callbacks.fn[14] = &A40iImgBurn::onFelIn;
    std::printf("call back done\n");
    if (m_usb) {
        vendor::op<vendor::UsbInitFn>(m_usb, 0)(m_usb, window, m_errorCodes, &m_callbacks);
        std::printf("get usbpro func\nload done\n");
    }
}

A40iImgBurn::~A40iImgBurn()
{
    // Clears the global pointer only if it still names this object, so destroying an old burner
    // does not cut off a newer one. A failed exchange writes into its first argument, hence the
    // local copy.
    A40iImgBurn *self = this;
    g_imgBurn.compare_exchange_strong(self, nullptr);
    // The vendor library stays loaded: its threads may still hold our callbacks' addresses.
}

// Sets image, mode and options first, since the start or stop call at the end takes no arguments
// besides the plug-in. With start false the same settings are made but slot 5 is called instead of
// slot 4. Returns -1 when the USB plug-in is not available, otherwise the vendor's result.
int A40iImgBurn::burn(const std::string &image, bool start, bool erase)
{
    if (!m_usb)
        return -1;
    vendor::op<vendor::UsbSetImageFn>(m_usb, 1)(m_usb, image.c_str());
    vendor::op<vendor::UsbModeFn>(m_usb, 10)(m_usb, 1);
    const int eraseFlag = erase ? 1 : 0, one = 1;
    auto option = vendor::op<vendor::UsbOptionFn>(m_usb, 12);
    option(m_usb, "erase_flag", &eraseFlag, 4);
    option(m_usb, "update_two_flag", &one, 4);
    option(m_usb, "SkipUbootAfterReboot", &one, 4);
    if (start) {
        // Set before the start call, so that a callback arriving during it is not overwritten by
        // the waiting status.
        m_store.setAllStatus(kStatusWaitBurnDevice);
        return vendor::op<vendor::UsbStartFn>(m_usb, 4)(m_usb);
    }
    m_store.setAllStatus(kStatusBurnFinish);
    return vendor::op<vendor::UsbStartFn>(m_usb, 5)(m_usb);
}

int A40iImgBurn::deviceInOut(void *window, unsigned msg, std::uintptr_t w, std::intptr_t l)
{
    return m_usb ? vendor::op<vendor::UsbDeviceMsgFn>(m_usb, 3)(m_usb, window, msg, w, l) : 0;
}

int A40iImgBurn::onProcess(void *, std::uintptr_t value, int id)
{
    HavrekStatus r = deviceRecord(id);
    r.status = kStatusBurning;
    r.progress = int(value);
    std::printf("OnBurnProcess id=%d,process=%d\n", id, int(value));
    storeRecord(r, id);
    return 0;
}

// Keeps the progress last stored, which shows how far the burn got. The text is looked up with the
// full value, while errorCode holds it as an int.
int A40iImgBurn::onError(void *, std::uintptr_t value, int id)
{
    std::printf("OnBurnError\n");
    HavrekStatus r = deviceRecord(id);
    r.status = kStatusBurnError;
    r.errorCode = int(value);
    r.errorString = a40iCodeText(value);
    storeRecord(r, id);
    return 0;
}

int A40iImgBurn::onFinish(void *, std::uintptr_t, int id)
{
    HavrekStatus r = deviceRecord(id);
    r.status = kStatusBurnFinish;
    r.progress = 100;
    storeRecord(r, id);
    return 0;
}

// Progress notices share the errorString field, with the status still burning: 0x56 stores the
// text for downloading partition 0. Readers must therefore judge failure by the status, not by a
// text being present.
int A40iImgBurn::onMessageBox(void *, std::uintptr_t value, int id)
{
    HavrekStatus r = deviceRecord(id);
    r.status = kStatusBurning;
    r.errorString = a40iCodeText(value);
    storeRecord(r, id);
    return 0;
}

int A40iImgBurn::onFelIn(void *, std::uintptr_t value, int id)
{
    // Starts from a default record instead of the stored one, so progress and texts from an
    // earlier burn on this id are dropped.
    HavrekStatus r;
    r.status = kStatusBurning;
    std::printf("################### OnFelIn, id = %dprocess=%d\n", id, int(value));
    storeRecord(r, id);
    return 0;
}

// Handles the notices that need no status change: they are printed and the store is left alone.
int A40iImgBurn::onPrintOnly(void *, std::uintptr_t value, int id)
{
    std::printf("burn notice id=%d value=%lu\n", id, static_cast<unsigned long>(value));
    return 0;
}

A40iCardBurn::A40iCardBurn(void *window, const std::string &toolFolder) : m_window(window)
{
    g_cardBurn = this;
    const std::string path = toolFolder + vendorLibraryFile("PlgVector.dll");
    m_library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    vendor::Interface *manager = managerOf(m_library);
    if (!manager) {
        std::printf("Load PlgManage Error\n");
        return;
    }
    vendor::Interface *card = registerPlugin(manager, vendor::kCardGuid, toolFolder + vendorLibraryFile("PhoenixCardFun.dll"));
    if (!card) {
        std::printf("Load PhoenixCardFun Error\n");
        return;
    }
    if (vendor::op<vendor::InitFn>(card, 0)(card) != 0) {
        std::printf("PhoenixCardFunc Initalize failed.\n");
        return;
    }
    vendor::op<vendor::CardSetWindowFn>(card, 7)(card, window);
    vendor::op<vendor::CardSetProgressFn>(card, 6)(card, &A40iCardBurn::onProgress);
    // Assigned last, after the plug-in has been initialised and given its window and progress
    // callback. A non-null m_card therefore means ready, which is the one test BurnCard and
    // cardInfo make.
    m_card = card;
}

A40iCardBurn::~A40iCardBurn()
{
    A40iCardBurn *self = this;
    g_cardBurn.compare_exchange_strong(self, nullptr);
}

// Returns a copy taken under the lock, so a reader cannot see a record that onProgress has half
// changed.
HavrekStatus A40iCardBurn::status() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_status;
}

// Translates the card plug-in's notices into the single record. Code 10 sets progress to 100; code
// 20 carries the progress as text, so "45" becomes 45 and a null text 0. Codes not listed leave
// the record as it was.
int A40iCardBurn::onProgress(int code, const char *text)
{
    A40iCardBurn *self = g_cardBurn.load();
    if (!self)
        return 0;
    std::lock_guard<std::mutex> guard(self->m_lock);
    switch (code) {
    case 10:
        self->m_status.status = code;
        self->m_status.progress = 100;
        break;
    case 20:
        self->m_status.status = code;
        self->m_status.progress = text ? std::atoi(text) : 0;
        std::printf("progress:%d\n", self->m_status.progress);
        break;
    case 30: case 40: case 50: case 60: {
        self->m_status.status = code;
        char buf[512];
        std::snprintf(buf, sizeof buf, "%c: %s", char(code), text ? text : "");
        self->m_status.errorString = buf;
        break;
    }
    default:
        break;
    }
    return 0;
}

int A40iCardBurn::BurnCard(const UpdateCfg &req)
{
    if (!m_card)
        return -1;
    // Kind is 0 unless the command is one of the two card commands tested here, which select 1 and
    // 3.
    int kind = 0;
    if (req.cmd_code == kCmdCard4)
        kind = 1;
    else if (req.cmd_code == kCmdCard5)
        kind = 3;
    // Only the first character of package_dir is used, as the drive letter: "E:/" gives 'E', and
    // an empty text gives a zero character.
    const char drive = req.package_dir.empty() ? '\0' : req.package_dir[0];
    const std::string image = req.firmware_path + "/bsp_image/update.img";
    std::printf("%s\nyou will format :%c\n", image.c_str(), drive);
    const int set = vendor::op<vendor::CardSetImageFn>(m_card, 3)(m_card, image.c_str());
    std::printf("set img ret=%d\n", set);
    const int r = vendor::op<vendor::CardBurnFn>(m_card, 4)(m_card, drive, kind, 1);
    std::printf("BurnCard ret=%d\n", r);
    logParts("BurnCard ret=", r, "\n");
    return r;
}

// Passes a device message on to the plug-in without its message number, which the vendor function
// does not take; 0 when no card plug-in is ready.
int A40iCardBurn::cardInfo(void *window, unsigned, std::uintptr_t w, std::intptr_t l)
{
    return m_card ? vendor::op<vendor::CardDeviceMsgFn>(m_card, 5)(m_card, window, w, l) : 0;
}

} // namespace havrek
