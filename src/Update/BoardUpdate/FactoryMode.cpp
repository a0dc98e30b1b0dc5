// Factory burn mode: boards are burned by the vendor's tool and, once they show their login
// prompt, updated one USB slot at a time.

#include "HavrekLib.h"

#include "BoardCmd.h"
#include "Burners.h"
#include "HavrekLog.h"
#include "UsbConsole.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

using namespace havrek;

namespace {

// How long the loop leaves a started upload to a board whose receiver has not asked yet.
constexpr std::chrono::seconds kUploadSetUpLimit{120};

} // namespace

// Ends an earlier loop before starting a new one, since assigning to a thread that is still
// joinable would terminate the process. PreFirmware runs on the caller's thread, so its error can
// be returned directly; m_burnMode is then dropped and GetStatus no longer asks the burners.
int HavrekLib::DetFactoryBurnImg_thread(UpdateCfg cfg)
{
    m_factoryRunning = false;
    if (m_factoryThread.joinable())
        m_factoryThread.join();
    if (const int r = PreFirmware(cfg)) {
        m_burnMode = false;
        return r;
    }
    // Set before the thread exists: the loop tests the flag on entry and would otherwise leave at
    // once. The thread works on its own copy of cfg.
    m_factoryRunning = true;
    m_factoryThread = std::thread([this, cfg]() { DetFactoryBurnImg(cfg); });
    return 0;
}

// Each pass copies the burner's view of the eight slots, logs in to at most one board that shows a
// login prompt and starts its upload, then moves the slots one step on. A stop request is seen at
// the start of the next pass, and earlier inside the two slot scans.
int HavrekLib::DetFactoryBurnImg(UpdateCfg cfg)
{
    while (m_factoryRunning) {
        for (int i = 0; i < 8; ++i) {
            HavrekStatus b;
            if (cfg.device == kDeviceA40i && m_a40iImg)
                b = m_a40iImg->status(i);
            else if (cfg.device == kDeviceRK3568 && m_rk)
                b = m_rk->status(i);
            else {
                std::printf("DetFactoryBurnImg GetStatus Unknow Device!\n");
                m_factoryRunning = false;
                return kResultUnsupportedBoard;
            }
            // Folded before the record is stored, so the copy in m_slotStatus and the switch below
            // see the same value.
            if (b.status >= 5 && b.status <= 7)
                b.status = kStatusWaitBurnDevice;
            {
                std::lock_guard<std::mutex> guard(m_statusLock);
                m_slotStatus[std::size_t(i)] = b;
            }
            switch (b.status) {
            case 0:
            case 1:
                std::printf("USB TTY Send:m_factory_mode_status[%d]=%d,progress=%d\n", i, b.status, b.progress);
                logParts("USB TTY Send:m_factory_mode_status[", i, "]=", b.status, ",progress=", b.progress, "\n");
                break;
            case 2: std::printf("USB TTY Send File finished! Wait update.sh run finished\n"); break;
            case kStatusWaitBurnDevice: std::printf("m_factory_mode_status[%d]=StatusWaitBurnDevice\n", i); break;
            case kStatusBurning:
                std::printf("m_factory_mode_status[%d]=StatusBurnImging,progress = %d\n", i, b.progress);
                logParts("m_factory_mode_status[", i, "]=StatusBurnImging,progress = ", b.progress, "\n");
                break;
            case kStatusBurnFinish:
                std::printf("m_factory_mode_status[%d]=StatusBurnImgFinish,Wait Next Device to burn Img\n", i);
                break;
            case kStatusBurnError: std::printf("m_factory_mode_status[%d]=StatusBurnImgErr\n", i); break;
            default: break;
            }
        }
        char loginLine[64] = {}, passwordLine[64] = {};
        // The strnlen precision keeps the read inside the field even when it is filled to its last
        // byte without a terminator.
        std::snprintf(loginLine, sizeof loginLine, "%.*s\n", int(strnlen(cfg.login_user, sizeof cfg.login_user)), cfg.login_user);
        std::snprintf(passwordLine, sizeof passwordLine, "%.*s\n", int(strnlen(cfg.login_passwd, sizeof cfg.login_passwd)), cfg.login_passwd);
        const int b = DetFactoryIfPowerup();
        if (b >= 0) {
            usb::send(loginLine, int(std::strlen(loginLine)), b);
            // The password is sent without reading for its prompt, so this pause is what gives the
            // board time to ask.
            pause(500);
            usb::send(passwordLine, int(std::strlen(passwordLine)), b);
            {
                std::lock_guard<std::mutex> guard(m_statusLock);
                // The reset is what frees a slot from an earlier round: DetFactoryBurnProduct does
                // not refresh states 3, 4, 6 and 7 from the upload, so a slot left at 6 would stay
                // there. The zeroed count gives the new script its full number of polls.
                m_factory[std::size_t(b)].status = 0;
                m_factory[std::size_t(b)].pollCount = 0;
            }
            const bool started = usb::sendFile(cfg.package_dir, kLocalPackage, b) == 0;
            // An empty time point means that no upload is being set up; a real one makes
            // DetFactoryIfPowerup leave the slot alone for a while.
            m_uploadSetUp[std::size_t(b)] = started ? std::chrono::steady_clock::now()
                                                    : std::chrono::steady_clock::time_point{};
            // This guard ends with the block, before DetFactoryBurnProduct takes the same mutex.
            std::lock_guard<std::mutex> guard(m_statusLock);
            m_factory[std::size_t(b)].sendStarted = 0;
        }
        DetFactoryBurnProduct();
        pause(1000);
        std::printf("\n");
    }
    std::printf("exit m_factory mode\n");
    return 0;
}

// Returns the lowest slot that shows a login prompt, or -1 when none does or a stop was requested.
int HavrekLib::DetFactoryIfPowerup()
{
    for (int i = 0; i < 8; ++i) {
        // A stop request ends the pass here: each slot's console check takes seconds.
        if (!m_factoryRunning)
            return -1;
        const int upload = usb::sendFileStatus(i);
        // An upload still waiting for the board's receiver is left alone: reopening the
        // slot would cancel it.  A board that never asks is taken back after kUploadSetUpLimit.
        auto &setUp = m_uploadSetUp[std::size_t(i)];
        // With status 0, an upload started 119 s ago is still waiting; at 120 s the comparison
        // fails and the slot is reopened.
        const bool waiting = upload == 0 && setUp != std::chrono::steady_clock::time_point{}
                             && std::chrono::steady_clock::now() - setUp < kUploadSetUpLimit;
        // A status other than 0 ends the waiting stage, and a later return to 0 must not be taken
        // for it.
        if (upload != 0)
            setUp = {};
        if (upload == 1 || waiting) {
            std::printf("Do not check powerup,m_USB_TTY_Status[%d].status=%d\n", i, upload);
            logParts("Do not check powerup,m_USB_TTY_Status[", i, "].status=", upload, "\n");
            continue;
        }
        // A slot whose script is being followed is not started again until it prompts anew.
        usb::reopen(i);
        std::string answer;
        if (usb::send(kPromptProbe, 1, i) > 0)
            answer = usb::read(i, 1024);
        // The first answer is thrown away and the second decides, so old text still held by the
        // console does not pass for a fresh prompt.
        answer.clear();
        if (usb::send(kPromptProbe, 1, i) > 0)
            answer = usb::read(i, 1024);
        if (answer.find("login:") != std::string::npos) {
            std::printf("m_USB_TTY_Status[%d]power up ,please login\n", i);
            logParts("m_USB_TTY_Status[", i, "]power up ,please login\n");
            return i;
        }
    }
    return -1;
}

// Takes each slot one step further: a finished upload (2) is unpacked and its script started, a
// running script is polled once. Returns the result of the last poll in the pass, or 0 if there
// was none.
int HavrekLib::DetFactoryBurnProduct()
{
    int result = 0;
    const UpdateCfg cfg = lastRequest();
    const BoardCommands c(cfg);
    for (int i = 0; i < 8 && m_factoryRunning; ++i) {
        const std::size_t s = std::size_t(i);
        int state, progress;
        {
            const std::string id = usb::deviceId(i);
            std::lock_guard<std::mutex> guard(m_statusLock);
            FactoryTTYStatus &f = m_factory[s];
            std::memset(f.ID, 0, sizeof f.ID);
            // At most one byte less than the field is copied after clearing it, so ID stays
            // terminated for the print below.
            std::memcpy(f.ID, id.data(), std::min(id.size(), sizeof f.ID - 1));
            // In these four states the upload's word is not consulted. A 2 read there would start
            // the unpacking a second time.
            if (f.status != 3 && f.status != 4 && f.status != 6 && f.status != 7) {
                f.status = usb::sendFileStatus(i);
                f.progress = usb::sendFileProgress(i);
            }
            state = f.status;
            progress = f.progress;
            std::printf("m_USB_TTY_Status[%d].status=%d,progress = %d,ID=%s\n", i, state, progress, f.ID);
        }
        logParts("m_USB_TTY_Status[", i, "].status=", state, ",progress = ", progress, "\n");
        if (state == 2) {
            // The state moves on before the long unpacking, so the next pass polls the slot
            // instead of unpacking again. It also stays so when unpacking fails.
            setSlotFactory(i, kStatusScriptRunning, 0);
            usb::send("echo 0 > /tmp/bsp_progress && echo 0 > /tmp/bsp_err_file && date > ./PC.log\n", i);
            usb::read(i);
            const int r = m_board->UnzipFirmwareInBoard_USB(cfg, i);
            if (r != 0) {
                // Leaving the shell normally brings the login prompt back, and DetFactoryIfPowerup
                // can then start the slot over.
                usb::send("exit\n", i);
                logParts("Wait Retry,UnzipFirmwareInBoard_USB ERR ret=", r, "\n");
            } else {
                // By its full path: the package is unpacked into work_dir, the shell is in package_dir.
                usb::send(c.script, i);
                usb::read(i);
            }
        } else if (state == kStatusScriptRunning) {
            result = WaitUSBCmdSuccess(kProgressCommand, "100", 1, i);
            std::lock_guard<std::mutex> guard(m_statusLock);
            FactoryTTYStatus &f = m_factory[s];
            // The first 60 polls pass and the 61st gives up. The state is tested again because
            // WaitUSBCmdSuccess ran outside this lock and it may have changed since.
            if (++f.pollCount > 60 && f.status == kStatusScriptRunning) {
                f.status = 6;
                usb::send("exit\n", i);
                std::printf("Err,can not Wait USB Cmd Success,Exit and retry\n");
            }
        }
    }
    return result;
}

// Takes m_statusLock itself, so a caller must not hold it. The slot is not range-checked and has
// to be 0 to 7.
void HavrekLib::setSlotFactory(int slot, int status, int progress)
{
    std::lock_guard<std::mutex> guard(m_statusLock);
    m_factory[std::size_t(slot)].status = status;
    m_factory[std::size_t(slot)].progress = progress;
}
