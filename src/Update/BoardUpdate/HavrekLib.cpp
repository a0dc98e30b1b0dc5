/*
 * Accepts the host's requests, lets one update at a time into the flow for its board, and answers
 * status polls from whichever source is current. Update claims a process-wide flag, picks the flow
 * by device and closes the USB slots before and after, unless the factory loop is using them. The
 * status getters work under m_statusLock and choose between upload, card, burner and slot records
 * by burn mode, last command and factory flag. The burner wrappers come into being in their Init
 * calls, so the pointers are tested before use here.
 */
#include "HavrekLib.h"

#include "BoardCmd.h"
#include "Burners.h"
#include "HavrekLog.h"
#include "SshTransport.h"
#include "ToolRunner.h"
#include "UsbConsole.h"

#include <FileLogger.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// One update at a time in the process: the USB slots and the SSH upload words are shared.
std::atomic<bool> g_finishUpdate{true};

constexpr unsigned kDeviceChange = 0x219;

void logTimeouts(const char *title, const HavrekLibTimeOutCfg &t)
{
    havrek::logParts(title, "\n");
    havrek::logParts("timeoutcfg->ImgBurnTimeout=", t.ImgBurnTimeout, "\n");
    havrek::logParts("timeoutcfg->PowerupTimeout=", t.PowerupTimeout, "\n");
    havrek::logParts("timeoutcfg->ProcessTimeOut=", t.ProcessTimeOut, "\n");
    havrek::logParts("timeoutcfg->UnzipTimeOut=", t.UnzipTimeOut, "\n");
    havrek::logParts("timeoutcfg->WaitDeviceInsertTimeOut=", t.WaitDeviceInsertTimeOut, "\n");
}

void closeAllSlots()
{
    for (int i = 0; i < 8; ++i)
        havrek::usb::close(i);
}

} // namespace

// A null cfg keeps the default settings. The order matters: USB logging is configured before the
// slots are initialised, and the log sink is in place before the first logText.
HavrekLib::HavrekLib(const HavrekLibCfg *cfg)
{
    if (cfg)
        m_libCfg = *cfg;
    m_toolFolder = havrek::programFolder();
    havrek::usb::configureLog(m_libCfg.logPath, m_libCfg.logEnable);
    havrek::usb::initialiseSlots();
    m_log = std::make_unique<FileLogger>(m_libCfg.logPath + "HavrekLib_Logger", 1048576u, m_libCfg.logEnable);
    FileLogger *log = m_log.get();
    // The sink holds a plain pointer to the logger that m_log owns, so it must be removed before
    // the logger goes away, as the destructor does.
    havrek::setLogSink([log](const std::string &text) { log->write(text); });
    havrek::logText("HavrekLib Version:V1R1C0B2\n");
    std::fprintf(stderr, "HavrekLib Start!\n");
    m_board = std::make_unique<havrek::BoardCmd>(m_timeouts);
}

HavrekLib::~HavrekLib()
{
    // The loop thread is ended first, because it still logs and uses the members, and destroying a
    // joinable thread would terminate the process.
    m_factoryRunning = false;
    if (m_factoryThread.joinable())
        m_factoryThread.join();
    havrek::setLogSink(nullptr);
    if (m_log)
        m_log->close();
    std::printf("Havreks destructor called.\n");
}

int HavrekLib::SetTimeOut(const HavrekLibTimeOutCfg *timeoutcfg)
{
    if (!timeoutcfg)
        return -1;
    {
        std::lock_guard<std::mutex> guard(m_statusLock);
        m_timeouts = *timeoutcfg;
    }
    logTimeouts("SetTimeOut", *timeoutcfg);
    // BoardCmd keeps its own copy for the prompt waits; without this call it would go on using the
    // old values while GetTimeOut reports the new ones.
    m_board->setTimeouts(*timeoutcfg);
    return 0;
}

int HavrekLib::GetTimeOut(HavrekLibTimeOutCfg *timeoutcfg)
{
    if (!timeoutcfg)
        return -1;
    {
        std::lock_guard<std::mutex> guard(m_statusLock);
        *timeoutcfg = m_timeouts;
    }
    logTimeouts("GetTimeOut", *timeoutcfg);
    return 0;
}

int HavrekLib::SetSSHSettings(const HavrekSshSettings *settings)
{
    // A port outside 1 to 65535 is refused and the transport in use stays as it was.
    if (!settings || settings->port <= 0 || settings->port > 65535)
        return -1;
    m_board->setSsh(havrek::SshTransport(*settings));
    return 0;
}

int HavrekLib::SetToolFolder(std::string folder)
{
    // Stored with a closing slash, so "tools" becomes "tools/"; an empty folder falls back to the
    // program's own. Set it before the Init calls, which pass on the folder as it is at that
    // moment.
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    m_toolFolder = folder.empty() ? havrek::programFolder() : folder;
    return 0;
}

void HavrekLib::SetFlowClock(havrek::FlowClock clock)
{
    // The board gets its copy first, since the move below leaves the parameter without a usable
    // clock.
    m_board->setClock(clock);
    m_clock = std::move(clock);
}

UpdateCfg HavrekLib::lastRequest() const
{
    std::lock_guard<std::mutex> guard(m_statusLock);
    return m_cfg;
}

void HavrekLib::setStatus(int status, int progress)
{
    std::lock_guard<std::mutex> guard(m_statusLock);
    m_status.status = status;
    m_status.progress = progress;
}

void HavrekLib::CleanStatus()
{
    std::lock_guard<std::mutex> guard(m_statusLock);
    m_status = HavrekStatus{};
    // Cleared as well, because GetStatus would otherwise copy the last upload's figures back into
    // the fresh record.
    havrek::sshUploadWords().clear();
}

void HavrekLib::CleanFactoryModeStatus()
{
    std::lock_guard<std::mutex> guard(m_statusLock);
    m_slotStatus.fill(HavrekStatus{});
    for (auto &f : m_factory) {
        f.status = 0;
        f.progress = 0;
    }
    havrek::sshUploadWords().clear();
}

// Reads m_cfg without locking: the getters that lead here already hold m_statusLock, and taking it
// twice on one thread is not allowed. Status -1 means that no burner is loaded for the board, and
// callers then keep their old record.
HavrekStatus HavrekLib::burnerStatus(int device) const
{
    const int board = m_cfg.device;
    if (board == kDeviceA40i && m_a40iImg)
        return m_a40iImg->status(device);
    if (board == kDeviceRK3568 && m_rk)
        return m_rk->status(device);
    return HavrekStatus{-1, 0, 0, {}};
}

void HavrekLib::refreshFactorySlots()
{
    for (int i = 0; i < 8; ++i) {
        const HavrekStatus b = burnerStatus(i);
        if (b.status >= 0)
            m_slotStatus[std::size_t(i)] = b;
    }
}

HavrekStatus HavrekLib::GetStatus()
{
    std::lock_guard<std::mutex> guard(m_statusLock);
    // After a failed burn the recorded status is frozen, so polling cannot overwrite it with newer
    // burner or upload values.
    if (m_burnFailed)
        return m_status;
    if (!m_burnMode) {
        const int code = m_cfg.cmd_code;
        if (code == kCmdSsh) {
            havrek::SshUploadWords &w = havrek::sshUploadWords();
            if (w.status != 2) {
                m_status.status = w.status;
                m_status.progress = w.progress;
                m_status.errorCode = w.error;
                // At 100 this poll reports 2 and marks the upload words as done. Later polls skip
                // the block, which leaves m_status to the values the following steps write through
                // setStatus.
                if (w.progress == 100) {
                    w.status = 2;
                    m_status.status = 2;
                }
            }
        } else if (code == kCmdCard1 || code == kCmdCard4 || code == kCmdCard5) {
            if (m_cfg.device == kDeviceA40i && m_a40iCard)
                m_status = m_a40iCard->status();
            else if (m_cfg.device == kDeviceRK3568)
                std::printf("wait develop RK3568 CARD Burn status\n");
        } else if (havrek::usb::sendFileStatus(-1) != 2) {
            m_status.status = havrek::usb::sendFileStatus(-1);
            m_status.progress = havrek::usb::sendFileProgress(-1);
        }
    } else if (m_factoryRunning) {
        // Refreshes the slot records alone; m_status is returned as it stands.
        refreshFactorySlots();
    } else {
        const HavrekStatus b = burnerStatus(-1);
        if (b.status >= 0)
            m_status = b;
    }
    return m_status;
}

HavrekStatus HavrekLib::GetStatus(int index)
{
    if (index < 0 || index > 7) {
        std::printf("index is err,return m_status\n");
        // Called before the lock below is taken, since GetStatus() locks the same mutex.
        return GetStatus();
    }
    std::lock_guard<std::mutex> guard(m_statusLock);
    if (m_burnMode && m_factoryRunning)
        refreshFactorySlots();
    return m_slotStatus[std::size_t(index)];
}

FactoryTTYStatus HavrekLib::GetFactoryTTYStatus(int index)
{
    if (index < 0 || index > 7)
        return FactoryTTYStatus{};
    std::lock_guard<std::mutex> guard(m_statusLock);
    return m_factory[std::size_t(index)];
}

int HavrekLib::A40iImgBurnInit(void *window)
{
    m_a40iImg = std::make_unique<havrek::A40iImgBurn>(window, m_toolFolder);
    return 0;
}

int HavrekLib::A40iCardBurnInit(void *window)
{
    m_a40iCard = std::make_unique<havrek::A40iCardBurn>(window, m_toolFolder);
    return 0;
}

int HavrekLib::RK3568ImgBurnInit()
{
    m_rk = havrek::RK3568ImgBurn::load(m_toolFolder);
    if (!m_rk) {
        std::printf("Loading rkupgrade.dll failed!\n");
        return 2;
    }
    m_rk->initialize();
    return 0;
}

int HavrekLib::RK3568ImgBurnDeInit()
{
    m_rk.reset();
    return 0;
}

int HavrekLib::A40iCardInfo(void *window, unsigned msg, std::uintptr_t wParam, std::intptr_t lParam)
{
    // Gives 0 until the card burner has been created, so a host may forward its window messages
    // from the start.
    return m_a40iCard ? m_a40iCard->cardInfo(window, msg, wParam, lParam) : 0;
}

int HavrekLib::A40iDeviceInOut(void *window, unsigned msg, std::uintptr_t wParam, std::intptr_t lParam)
{
    return m_a40iImg ? m_a40iImg->deviceInOut(window, msg, wParam, lParam) : 0;
}

int HavrekLib::UsbTtyDeviceInOut(void *, unsigned msg, std::uintptr_t, std::intptr_t)
{
    if (msg != kDeviceChange)
        return 0;
    return m_board->RescanDevices();
}

int HavrekLib::SSHCmdInit() { return 0; }
int HavrekLib::FactoryBurnRootfs() { return 0; }
int HavrekLib::T113Update(UpdateCfg) { return 0; }

std::string HavrekLib::DebugCmd(int index, std::string cmd)
{
    cmd += "\n";
    havrek::usb::send(cmd, index);
    std::string answer = havrek::usb::read(index, 512 * 1024);
    // The second read picks up output that arrives after the first has returned. The slot is
    // closed afterwards, so do not use an index that a running update or the factory loop needs.
    answer += havrek::usb::read(index, 512 * 1024);
    havrek::usb::close(index);
    return answer;
}

int HavrekLib::SSHDebugCmd(UpdateCfg cfg, std::string cmd, char *out, int size)
{
    if (!out || size <= 0)
        return kResultNoMemory;
    SSHCfg ssh;
    if (!havrek::fillSshCfg(ssh, cfg) || !havrek::putField(ssh.cmd, sizeof ssh.cmd, cmd))
        return kResultRequestTooLong;
    // The answer may never come: the buffer is text from the start.
    out[0] = '\0';
    const int r = m_board->ssh().cmd(ssh, out, std::size_t(size));
    // The print is bounded by size, so an answer that fills the buffer without a terminator is not
    // read past its end.
    std::printf("ssh_ret_buffer=%.*s\n", int(strnlen(out, std::size_t(size))), out);
    return r;
}

int HavrekLib::Update(UpdateCfg cfg)
{
    bool expected = true;
    // Test and claim happen in one step, so of two callers arriving together just one gets in. The
    // other returns kResultBusy before touching slots or status.
    if (!g_finishUpdate.compare_exchange_strong(expected, false)) {
        havrek::logText("FinishUpdate = false;Please wait until the last time is over \n");
        return kResultBusy;
    }
    havrek::logText("FinishUpdate = true;,running and set false\n");
    // Mode 8 keeps the failure mark, and GetStatus goes on returning the recorded failure.
    if (cfg.update_mode != 8)
        m_burnFailed = false;
    // The factory loop owns the slots until the stop request has ended it (it is joined
    // before the slots are closed below); nothing else touches them meanwhile.
    if (!m_factoryRunning)
        closeAllSlots();
    int r = 0;
    switch (cfg.device) {
    case kDeviceA40i: r = A40iUpdate(cfg); break;
    case kDeviceT113: r = T113Update(cfg); break;
    case kDeviceRK3568: r = RK3568Update(cfg); break;
    // An unknown device does nothing and still returns 0.
    default: r = 0; break;
    }
    // The factory loop owns the slots until it is stopped.
    if (!m_factoryRunning)
        closeAllSlots();
    // Released after the slots are closed; released earlier, the next update could have its slots
    // closed by this one.
    g_finishUpdate = true;
    havrek::logText("FinishUpdate = true;\n");
    return r;
}
