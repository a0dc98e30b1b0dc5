#pragma once
// HavrekLib: installs an operating-system update on the pendant's board (A40i, T113, RK3568)
// over its USB console or SSH, or burns a whole board image with the vendors' tools, for a
// host program that polls progress from its window thread while Update runs on a worker.

#include "FlowClock.h"
#include "HavrekRecords.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class FileLogger;

namespace havrek {
class BoardCmd;
class A40iImgBurn;
class A40iCardBurn;
class RK3568ImgBurn;
} // namespace havrek

class HAVREKLIB_EXPORT HavrekLib
{
public:
    explicit HavrekLib(const HavrekLibCfg *cfg = nullptr);
    ~HavrekLib();
    HavrekLib(const HavrekLib &) = delete;
    HavrekLib &operator=(const HavrekLib &) = delete;

    int Update(UpdateCfg cfg);
    HavrekStatus GetStatus();
    HavrekStatus GetStatus(int index);
    FactoryTTYStatus GetFactoryTTYStatus(int index);
    int SetTimeOut(const HavrekLibTimeOutCfg *timeoutcfg);
    int GetTimeOut(HavrekLibTimeOutCfg *timeoutcfg);

    int A40iImgBurnInit(void *window);
    int A40iCardBurnInit(void *window);
    int RK3568ImgBurnInit();
    int RK3568ImgBurnDeInit();
    int A40iCardInfo(void *window, unsigned msg, std::uintptr_t wParam, std::intptr_t lParam);
    int A40iDeviceInOut(void *window, unsigned msg, std::uintptr_t wParam, std::intptr_t lParam);
    int UsbTtyDeviceInOut(void *window, unsigned msg, std::uintptr_t wParam, std::intptr_t lParam);

    int SSHCmdInit();
    int FactoryBurnRootfs();
    std::string DebugCmd(int index, std::string cmd);
    int SSHDebugCmd(UpdateCfg cfg, std::string cmd, char *out, int size);

    // Port, known-hosts file and key files of the SSH transport (defaults: 22, "known_hosts"
    // in the working folder, $HOME/.ssh/id_rsa).  -1 for null.
    int SetSSHSettings(const HavrekSshSettings *settings);
    // Folder of the vendor libraries and image tools, ending with "/" (default: the host
    // program's folder).  The RK3568 image is packed there.
    int SetToolFolder(std::string folder);
    // The pauses and watchdog clock of the flows (default: the wall clock).  Set before a
    // request runs, never while one does.
    void SetFlowClock(havrek::FlowClock clock);

    // Steps of the flows, exported like the rest.
    int A40iUpdate(UpdateCfg cfg);
    int T113Update(UpdateCfg cfg);
    int RK3568Update(UpdateCfg cfg);
    int PreFirmware(UpdateCfg &cfg);
    int SetUpdateMode(const std::string &iniPath, int length);
    int SetBSPForceUpdate(const std::string &iniPath, int length, bool flag);
    int WaitSendFile(int seconds);
    int WaitBurnImg();
    int WaitUSBCmdSuccess(const std::string &cmd, const std::string &expected, int tries, int slot);
    int WaitSSHCmdSuccess(const UpdateCfg &cfg, const std::string &cmd, const std::string &expected, int seconds);
    int CardBurn(UpdateCfg cfg);
    int BurnIMG(const UpdateCfg &cfg, bool start);
    int DetFactoryBurnImg_thread(UpdateCfg cfg);
    int DetFactoryBurnImg(UpdateCfg cfg);
    int DetFactoryIfPowerup();
    int DetFactoryBurnProduct();
    void CleanFactoryModeStatus();
    void CleanStatus();

private:
    int runUsbConsole(const UpdateCfg &cfg, bool rk);
    int runSsh(const UpdateCfg &cfg, bool rk);
    int runImageBurn(const UpdateCfg &cfg, bool rk);
    int boardFlow(UpdateCfg cfg, bool rk);
    void setStatus(int status, int progress);
    void setSlotFactory(int slot, int status, int progress);
    void refreshFactorySlots();
    HavrekStatus burnerStatus(int device) const;
    std::string burnFailureText(const UpdateCfg &cfg, int started, int result, const std::string &burnerText) const;
    // The overall status becomes the burn error with this text, kept until the next burn.
    void setBurnFailure(const std::string &text);
    UpdateCfg lastRequest() const;
    void pause(int ms) const { m_clock.sleep(ms); }

    UpdateCfg m_cfg;
    HavrekLibCfg m_libCfg;
    HavrekLibTimeOutCfg m_timeouts;
    std::atomic<bool> m_factoryRunning{false};
    HavrekStatus m_status;
    std::array<HavrekStatus, 8> m_slotStatus;
    std::array<FactoryTTYStatus, 8> m_factory;
    // Factory loop only: when each slot's upload was started, while it still waits for the
    // board's receiver (upload status 0); the epoch when none is being set up.
    std::array<std::chrono::steady_clock::time_point, 8> m_uploadSetUp{};
    std::atomic<bool> m_burnMode{false};
    std::atomic<bool> m_burnFailed{false}; // the last image burn failed: its status stays

    mutable std::mutex m_statusLock;  // m_status, m_slotStatus, m_factory, m_cfg
    std::unique_ptr<FileLogger> m_log;
    std::unique_ptr<havrek::BoardCmd> m_board;
    std::unique_ptr<havrek::A40iImgBurn> m_a40iImg;
    std::unique_ptr<havrek::A40iCardBurn> m_a40iCard;
    std::unique_ptr<havrek::RK3568ImgBurn> m_rk;
    std::string m_toolFolder;
    havrek::FlowClock m_clock = havrek::FlowClock::wall();
    std::thread m_factoryThread;  // joined before a new loop and at destruction
};
