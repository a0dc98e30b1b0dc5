// The update flow of each board and transport, and the waits that follow its steps.

#include "HavrekLib.h"

#include "BoardCmd.h"
#include "Burners.h"
#include "HavrekLog.h"
#include "IniFile.h"
#include "SshTransport.h"
#include "UpdatePackage.h"
#include "UsbConsole.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>
#include <vector>

using namespace havrek;

namespace {

// Both CR and LF end a line and empty lines are dropped, so "a\r\n\r\n100" gives "a" and "100". A
// last line without a line end is kept.
std::vector<std::string> splitLines(const std::string &text)
{
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\r' || c == '\n') {
            if (!line.empty())
                lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

std::string trimmed(const std::string &s)
{
    const auto b = s.find_first_not_of(" \t");
    const auto e = s.find_last_not_of(" \t");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

bool isNumber(const std::string &s)
{
    // Digits only: an empty text, a sign or an inner blank fails, so prompts and messages in an
    // answer are not taken for a progress value.
    return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

// The console echoes a command (perhaps after the prompt); its value is on the next line.
bool valueAfterEcho(const std::string &answer, const std::string &cmd, std::string &value)
{
    // The lines compared below carry no line ends, so the command's own are cut off first;
    // otherwise no echo would match.
    std::string echo = cmd;
    while (!echo.empty() && (echo.back() == '\n' || echo.back() == '\r'))
        echo.pop_back();
    const auto lines = splitLines(answer);
    // An echo on the last line has no value after it and counts as not found. For the command "cat
    // p\n", the lines "root# cat p" and " 42 " give "42", because only the end of the echo line is
    // compared.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        const std::string &l = lines[i];
        if (l.size() >= echo.size() && l.compare(l.size() - echo.size(), echo.size(), echo) == 0) {
            value = trimmed(lines[i + 1]);
            return true;
        }
    }
    return false;
}

// "ERR12" -> 12.
bool errorNumber(const std::string &line, int &number)
{
    const std::string t = trimmed(line);
    // Something must follow the three letters: "ERR" alone is no error, "ERR5" gives 5 and "ERRx"
    // gives 1. number is left alone when the result is false.
    if (t.size() < 4 || t.compare(0, 3, "ERR") != 0)
        return false;
    number = std::atoi(t.c_str() + 3);
    if (number <= 0)
        number = 1;  // an error without its number must still end as a failure
    return true;
}

} // namespace

// Works on the stored request, not on an argument, so m_cfg must already hold the request being
// packed; PreFirmware sees to that. The mode worked out goes back into m_cfg as well as into the
// ini file.
int HavrekLib::SetUpdateMode(const std::string &iniPath, int length)
{
    const UpdateCfg c = lastRequest();
    int mode = c.update_mode;
    const bool rk = c.device == kDeviceRK3568;
    // Modes 7 and 8 become 4 on the RK3568 and 6 on other boards. An RK3568 image request ends as
    // 4 whatever mode it asked for.
    if (mode == 7 || mode == 8)
        mode = rk ? 4 : 6;
    if (rk && c.cmd_code == kCmdUsbImage)
        mode = 4;
    {
        std::lock_guard<std::mutex> guard(m_statusLock);
        m_cfg.update_mode = mode;
    }
    std::printf("update_mode=%ddevice=%d\n", mode, c.device);
    return writeIniValue(iniPath.substr(0, std::size_t(length)), "UpDateCfg", "update_mode", std::to_string(mode)) ? 0 : -1;
}

int HavrekLib::SetBSPForceUpdate(const std::string &iniPath, int length, bool flag)
{
    std::printf("BSPForceUpdate=%d\n", flag ? 1 : 0);
    return writeIniValue(iniPath.substr(0, std::size_t(length)), "UpDateCfg", "force_update_flag", flag ? "1" : "0") ? 0 : -1;
}

// Leaves the package at kLocalPackage, where the upload and card steps take it from, and may
// change cfg.update_mode for the caller. Each failure is logged and returned as
// kResultPackageFailed.
int HavrekLib::PreFirmware(UpdateCfg &cfg)
{
    std::printf("preFirmware path=%s\n", cfg.firmware_path.c_str());
    const std::string ini = cfg.firmware_path + "/update.cfg";
    // Kept apart because cfg.update_mode is replaced further down: an RK3568 request with mode 7
    // goes on as 4, while its files are still chosen by 7.
    const int storedMode = cfg.update_mode;
    {
        // The mode written is worked out from the request being packed.
        std::lock_guard<std::mutex> guard(m_statusLock);
        m_cfg = cfg;
    }
    if (SetUpdateMode(ini, int(ini.size())) != 0 || SetBSPForceUpdate(ini, int(ini.size()), cfg.force_update_flag) != 0) {
        logText("PreFirmware: cannot write " + ini + "\n");
        return kResultPackageFailed;
    }
    // The mode written for the board becomes the request's, as the board will see it.
    cfg.update_mode = lastRequest().update_mode;

    std::vector<std::string> missing;
    UpdateCfg packing = cfg;
    packing.update_mode = storedMode;  // which files go in depends on the mode asked for
    const auto sources = packageSources(packing, missing);
    // Each missing file is logged before giving up, so one run shows the whole list.
    if (!missing.empty()) {
        for (const auto &m : missing)
            logText("PreFirmware: missing " + m + "\n");
        return kResultPackageFailed;
    }
    for (const auto &s : sources)
        std::printf("add %s\n", s.entry.c_str());
    std::string error;
    if (!writeZip(kLocalPackage, sources, 6, error)) {
        logText("PreFirmware: " + error + "\n");
        return kResultPackageFailed;
    }
    return 0;
}

int HavrekLib::A40iUpdate(UpdateCfg cfg) { return boardFlow(std::move(cfg), false); }
int HavrekLib::RK3568Update(UpdateCfg cfg) { return boardFlow(std::move(cfg), true); }

// The request is stored first because later steps, such as WaitSendFile and SetUpdateMode, read it
// back through lastRequest. A command code not listed in the switch does nothing and returns 0.
int HavrekLib::boardFlow(UpdateCfg cfg, bool rk)
{
    {
        std::lock_guard<std::mutex> guard(m_statusLock);
        m_cfg = cfg;
    }
    CleanStatus();
    clearLastSshError();
    // Burn mode outlives a factory stop; any other request reports its own status again.
    if (cfg.cmd_code != kCmdUsbImage)
        m_burnMode = false;
    std::printf("dir =%s,size =%zu,cmd_code=%d\n", cfg.package_dir.c_str(), cfg.package_dir.size(), cfg.cmd_code);
    switch (cfg.cmd_code) {
    case kCmdUsbConsole:
        return runUsbConsole(cfg, rk);
    case kCmdCard1:
    case kCmdCard4:
    case kCmdCard5:
        // Card commands burn only in mode 6. With another mode the RK3568 returns success without
        // doing anything, while the A40i reports a burn error.
        if (cfg.update_mode == 6)
            return CardBurn(cfg);
        return rk ? 0 : kResultBurnError;
    case kCmdSsh:
        return runSsh(cfg, rk);
    case kCmdUsbImage:
        return runImageBurn(cfg, rk);
    default:
        return 0;
    }
}

int HavrekLib::runUsbConsole(const UpdateCfg &request, bool rk)
{
    // A working copy, because PreFirmware changes the mode in it.
    UpdateCfg cfg = request;
    const BoardCommands c(cfg);
    if (!c.valid(false))
        return kResultRequestTooLong;
    const HavrekLibTimeOutCfg t = m_board->timeouts();
    // strnlen stops at the field's width, since a completely filled field has no NUL.
    const std::string login = std::string(cfg.login_user, strnlen(cfg.login_user, sizeof cfg.login_user)) + "\n";
    const std::string password = std::string(cfg.login_passwd, strnlen(cfg.login_passwd, sizeof cfg.login_passwd)) + "\n";
    char loginLine[64] = {}, passwordLine[64] = {};
    // The buffers start zeroed and take at most 63 bytes, so the strlen calls below find an end.
    std::memcpy(loginLine, login.data(), std::min<std::size_t>(login.size(), 63));
    std::memcpy(passwordLine, password.data(), std::min<std::size_t>(password.size(), 63));

    if (!rk) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            // Result 1 needs no login, 0 asks for one, and anything else ends the flow. Three
            // tries of a ninth add up to the third that the RK3568 waits in one go: with
            // PowerupTimeout 90, three times 10 against 30.
            const int r = m_board->CheckLogin_USB(t.PowerupTimeout / 9, -1);
            if (r == 1)
                break;
            if (r != 0) {
                logText("ERR_WAITCMD_TIMEOUT\n");
                return kResultTimeout;
            }
            std::printf("Send login username\n");
            usb::send(loginLine, int(std::strlen(loginLine)), -1);
            const std::string answer = usb::read(-1);
            if (answer.find("Password") != std::string::npos) {
                logText("get Password\n");
                std::printf("Send login login_passwd\n");
                usb::send(passwordLine, int(std::strlen(passwordLine)), -1);
            }
        }
    } else {
        const int r = m_board->CheckLogin_USB(t.PowerupTimeout / 3, -1);
        if (r == kResultTimeout)
            return r;
        if (r != 1) {
            std::printf("Send login username\n");
            usb::send(loginLine, int(std::strlen(loginLine)), -1);
            // Unlike the A40i branch, this one does not look for the password prompt; the pause
            // gives the board time to ask before the password is sent.
            pause(500);
            std::printf("Send login login_passwd\n");
            usb::send(passwordLine, int(std::strlen(passwordLine)), -1);
        }
    }
    if (const int r = m_board->CheckDirStatus_USB(cfg))
        return r;
    if (const int r = PreFirmware(cfg))
        return r;
    usb::sendFile(cfg.package_dir, kLocalPackage, -1);
    const int sent = WaitSendFile(rk ? 60 : t.ProcessTimeOut);
    // Mode 9 is upload only: the flow ends here with WaitSendFile's own result, which is 2 and not
    // 0 after a finished upload.
    if (sent < 0 || cfg.update_mode == 9)
        return sent;
    if (sent != 2)
        return kResultUploadError;  // aborted: the board holds no whole package
    CleanStatus();
    usb::send(kResetCommand, -1);
    usb::read(-1);
    if (const int r = m_board->UnzipFirmwareInBoard_USB(cfg, -1))
        return r;
    std::printf("SendCmd:%s", c.script.c_str());
    usb::send(c.script, -1);
    std::printf("Line Result=%s\n", usb::read(-1).c_str());
    std::printf("Line Result=%s\n", usb::read(-1).c_str());
    // The limit counts polls, each with a pause of a second, so the real wait is longer than 180
    // or ProcessTimeOut seconds when the console is slow to answer.
    return WaitUSBCmdSuccess(kProgressCommand, "100", rk ? 180 : t.ProcessTimeOut, -1);
}

int HavrekLib::runSsh(const UpdateCfg &request, bool rk)
{
    UpdateCfg cfg = request;
    const BoardCommands c(cfg);
    if (!c.valid(true)) {
        logText("SSH request refused: a folder makes a board command too long or holds a line break\n");
        return kResultRequestTooLong;
    }
    // Puts the SSH failure text into the status and hands r back unchanged, so it can wrap a
    // return. Positive results, such as the board's own error numbers, keep the status text as it
    // is.
    auto failWithSshText = [this](int r) {
        const std::string why = lastSshError();
        if (r < 0 && !why.empty()) {
            std::lock_guard<std::mutex> guard(m_statusLock);
            m_status.errorString = why;
        }
        return r;
    };
    if (const int r = m_board->CheckDirStatus_SSH(cfg))
        return failWithSshText(r);
    if (const int r = PreFirmware(cfg))
        return r;
    SSHCfg ssh;
    // Address, credentials and both file names must fit their fixed fields; the request is refused
    // here, before the upload thread exists.
    if (!fillSshCfg(ssh, cfg) || !putField(ssh.local_file, sizeof ssh.local_file, kLocalPackage)
        || !putField(ssh.remote_file, sizeof ssh.remote_file, c.remotePackage))
        return kResultRequestTooLong;
    // Cleared before the upload starts, so that its first words cannot be lost.
    CleanStatus();
    const SshTransport transport = m_board->ssh();
    // The thread owns a copy of ssh, so the command field can be refilled below without touching
    // the upload.
    transport.scpThread(&ssh);
    const int sent = WaitSendFile(60);
    if (sent < 0 || cfg.update_mode == 9)
        return sent < 0 ? failWithSshText(sent) : sent;

    char answer[16 * 1024];
    putField(ssh.cmd, sizeof ssh.cmd, kResetCommand);
    transport.cmdRetry(ssh, answer, sizeof answer, 3);

    int r = 0;
    // At most seven tries. The A40i rests 3 seconds after each failure, 21 seconds in the worst
    // case, while the RK3568 tries again at once.
    for (int attempt = 0; attempt < 7; ++attempt) {
        r = m_board->UnzipFirmwareInBoard_SSH(cfg);
        if (r == 0)
            break;
        if (!rk) {
            logText("unzip err,retry unzip firmware zip\n");
            pause(3000);
        }
    }
    if (r != 0)
        return failWithSshText(r);
    putField(ssh.cmd, sizeof ssh.cmd, c.scriptSsh);
    std::printf("SendCmd:%s", ssh.cmd);
    logText(std::string("SendCmd:") + ssh.cmd);
    // The script runs on its own thread and connection because progress has to be polled while it
    // works. The pause below lets it get going before the first query.
    transport.cmdThread(&ssh);
    setStatus(kStatusScriptRunning, 0);
    pause(3000);
    return failWithSshText(WaitSSHCmdSuccess(cfg, kProgressCommand, "100", rk ? 180 : m_board->timeouts().ProcessTimeOut));
}

// Mode 7 starts a factory burn and mode 8 stops it; mode 6 burns one board, waits for it to boot
// and then updates it over the console. Other modes return 0 without touching the burner.
int HavrekLib::runImageBurn(const UpdateCfg &cfg, bool rk)
{
    switch (cfg.update_mode) {
    case 7:
        m_burnFailed = false;
        CleanFactoryModeStatus();
        setStatus(kStatusBurning, 0);
        m_burnMode = true;
        // Only a failed A40i start ends the request here; for the RK3568 the detection step
        // follows whatever BurnIMG returned.
        if (const int started = BurnIMG(cfg, true); started != 0 && !rk) {
            m_burnMode = false;
            setBurnFailure(burnFailureText(cfg, started, kResultBurnError, GetStatus().errorString));
            return kResultBurnError;
        }
        return DetFactoryBurnImg_thread(cfg);
    case 8:
        if (!rk)
            BurnIMG(cfg, false);
        // The loop is ended before the slots are cleared: a pass still under way would
        // write the burner's last records back into them.
        m_factoryRunning = false;
        // join on a thread that was never started or is already joined would throw, so a stop
        // without a running loop skips it.
        if (m_factoryThread.joinable())
            m_factoryThread.join();
        CleanFactoryModeStatus();
        setStatus(kStatusBurnFinish, 0);
        return 0;
    case 6: {
        m_burnFailed = false;
        m_burnMode = true;
        const int started = BurnIMG(cfg, true);
        // A burn that did not start is not waited for; it counts as a burn error straight away.
        int r = started == 0 ? WaitBurnImg() : kResultBurnError;
        // The burner's own words on the failure, read before the stop resets its records.
        const std::string burnerText = GetStatus().errorString;
        if (!rk)
            BurnIMG(cfg, false);
        // Set before the failure checks, since setBurnFailure below must have the last word on the
        // status.
        setStatus(kStatusBurnFinish, 0);
        m_burnMode = false;
        // A failure ends in the burn error status with a text saying what failed, never in
        // the status of a finished burn.
        if (started != 0) {
            std::printf("BurnImg err,please retry!\n");
            setBurnFailure(burnFailureText(cfg, started, kResultBurnError, burnerText));
            return kResultBurnError;
        }
        if (!rk && r < 0) {
            std::printf("BurnImg err,please retry!\n");
            setBurnFailure(burnFailureText(cfg, started, r, burnerText));
            return r;
        }
        if (rk && r == kResultNoDevice) {
            std::printf("BurnImg Timeout,please retry!\n");
            setBurnFailure(burnFailureText(cfg, started, r, burnerText));
            return r;
        }
        // cmd_code is still the image command here, so PreFirmware writes mode 4 for the RK3568,
        // while the A40i keeps its 6. The result of the console update becomes that of the whole
        // request.
        return runUsbConsole(cfg, rk);
    }
    default:
        return 0;
    }
}

std::string HavrekLib::burnFailureText(const UpdateCfg &cfg, int started, int result, const std::string &burnerText) const
{
    const bool rk = cfg.device == kDeviceRK3568;
    std::string text;
    // Asked first because BurnIMG also returns -1 for a burner that is not loaded; tested later,
    // that case would read "image burn did not start (-1)".
    if (rk ? !m_rk : !(m_a40iImg && m_a40iImg->usable()))
        text = rk ? "RK3568 image burner not loaded" : "A40i image burner not loaded";
    else if (started != 0)
        text = "image burn did not start (" + std::to_string(started) + ")";
    else if (result == kResultNoDevice)
        text = "no board to burn came in time";
    else
        text = "image burn failed";
    if (!burnerText.empty())
        text += ": " + burnerText;
    return text;
}

void HavrekLib::setBurnFailure(const std::string &text)
{
    // Status, progress and text change under one lock, so a reader holding it cannot see the error
    // status with an older text.
    std::lock_guard<std::mutex> guard(m_statusLock);
    m_status.status = kStatusBurnError;
    m_status.progress = 0;
    m_status.errorString = text;
    m_burnFailed = true;
}

// A stop for the RK3568 does nothing and returns 0. A missing burner gives -1, and a device other
// than these two gives kResultUnsupportedBoard.
int HavrekLib::BurnIMG(const UpdateCfg &cfg, bool start)
{
    if (cfg.device == kDeviceA40i) {
        if (!m_a40iImg || !m_a40iImg->usable())
            return -1;
        return m_a40iImg->burn(cfg.firmware_path + "/bsp_image/update.img", start, cfg.erase_flag);
    }
    if (cfg.device == kDeviceRK3568) {
        if (!start)
            return 0;
        return m_rk ? m_rk->burn(cfg) : -1;
    }
    return kResultUnsupportedBoard;
}

int HavrekLib::CardBurn(UpdateCfg cfg)
{
    // Without a card burner the result is -1 and takes the same way out as a failed burn.
    const int r = m_a40iCard ? m_a40iCard->BurnCard(cfg) : -1;
    if (r != 0) {
        logParts("p_a40iCardBurn->BurnCard(cfg) ret=", r, "\n");
        return r;
    }
    // Only this command goes on to build the package and unpack it into package_dir; the other
    // card commands are finished once the card is burned.
    if (cfg.cmd_code == kCmdCard1) {
        if (const int p = PreFirmware(cfg)) {
            logParts("p_a40iCardBurn->BurnCard(cfg)->PreFirmware(cfg) ret=", p, "\n");
            return p;
        }
        std::string error;
        if (extractZip(kLocalPackage, cfg.package_dir, error) < 0) {
            logText("card unpack: " + error + "\n");
            return kResultUnzipFailed;
        }
    }
    return r;
}

// A watchdog, not a total limit: seconds counts passes of about a second in a row without a change
// in progress. With 60, an upload may take an hour as long as its progress moves at least once a
// minute.
int HavrekLib::WaitSendFile(int seconds)
{
    HavrekStatus s = GetStatus();
    int progress = s.progress;
    std::fprintf(stderr, "Send File status =%d\n", s.status);
    const int code = lastRequest().cmd_code;
    for (int passes = 0; passes < seconds;) {
        s = GetStatus();
        int status = s.status;
        const bool ssh = code == kCmdSsh;
        // The sender's own word that it has finished overrides the status fetched above, which may
        // lag behind it.
        if ((!ssh && usb::sendFileStatus(-1) == 2) || (ssh && sshUploadWords().status == 2))
            status = 2;
        if (ssh && sshUploadWords().status == 7) {
            std::printf("Send File status =7\n");
            return kResultUploadError;  // the upload thread gave up; no progress can come
        }
        switch (status) {
        case 0:
        case 1:
            std::printf("WaitTime =%d\nSend File status =%d\n", passes, status);
            if (s.progress == progress) {
                std::printf("Watchdog:Wo!Send File Process=%d\n", progress);
                ++passes;
            } else {
                progress = s.progress;
                std::printf("Watchdog:reset.Send File Process=%d\n", progress);
                passes = 0;
            }
            std::printf("SendFile Info:%s\n", s.errorString.c_str());
            pause(1000);
            break;
        // Both 2 and 3 end the wait and are handed on, so the caller has to tell them apart;
        // runUsbConsole goes on only with 2.
        case 2:
        case 3:
            std::printf("Send File status Finish\n");
            pause(1000);
            return status;
        case 5:
            std::printf("Send File status =5\n");
            return kResultUploadError;
        default:
            // A status not handled above still uses up the limit, so it cannot keep the loop going
            // for ever.
            ++passes;
            pause(1000);
            break;
        }
    }
    return kResultUploadWatchdog;
}

// Waits in two stages: first for the burner to leave its waiting status, then for the burned board
// to show a login prompt on the console.
int HavrekLib::WaitBurnImg()
{
    const HavrekLibTimeOutCfg t = m_board->timeouts();
    HavrekStatus s = GetStatus();
    for (int count = 0; s.status == kStatusWaitBurnDevice;) {
        // With a limit of 30 there are thirty pauses of a second, and the 31st count gives up.
        if (++count > t.WaitDeviceInsertTimeOut)
            return kResultNoDevice;
        std::printf("Wait Device Insert...\n");
        pause(1000);
        s = GetStatus();
    }
    usb::reopen(-1);
    usb::send(kPromptProbe, 1, -1);
    usb::read(-1, 1024);
    for (int pass = 0; pass < t.ImgBurnTimeout; ++pass) {
        usb::send(kPromptProbe, 1, -1);
        // The prompt is the proof of success: the wait ends well once the board has booted, not
        // when the burner reports progress of 100.
        if (usb::read(-1, 1024).find("login:") != std::string::npos) {
            std::printf("power up ,please login\n");
            return 0;
        }
        s = GetStatus();
        std::printf("WaitTime =%d\nBurn Img status =%d\nBurn Img Process=%d\nBurn Img Info: %s\n", pass, s.status,
                    s.progress, s.errorString.c_str());
        if (s.status == kStatusBurnError)
            return kResultBurnError;
        pause(1000);
    }
    // Running out of passes gives the same code as a device that never came; runImageBurn tests
    // for it in its RK3568 branch.
    return kResultNoDevice;
}

// Each try asks for the progress first and for an error second. Returns 0 when the expected value
// comes, the board's positive error number, or kResultTimeout after the last try.
int HavrekLib::WaitUSBCmdSuccess(const std::string &cmd, const std::string &expected, int tries, int slot)
{
    // Slots 0 to 7 also get their own factory record; with another value, such as the -1 of
    // runUsbConsole, only the common status is written.
    const bool factorySlot = slot >= 0 && slot < 8;
    auto mark = [&](int status, int progress, bool setProgress) {
        std::lock_guard<std::mutex> guard(m_statusLock);
        m_status.status = status;
        if (setProgress)
            m_status.progress = progress;
        if (factorySlot) {
            m_factory[std::size_t(slot)].status = status;
            if (setProgress)
                m_factory[std::size_t(slot)].progress = progress;
        }
    };
    for (int i = 0; i < tries; ++i) {
        usb::send(cmd, slot);
        const std::string answer = usb::read(slot);
        mark(kStatusScriptRunning, 0, false);
        std::string value;
        if (valueAfterEcho(answer, cmd, value) && isNumber(value))
            mark(kStatusScriptRunning, std::atoi(value.c_str()), true);
        // value stays empty when no echo was found, so a garbled or late answer just leads to the
        // next try.
        if (value == expected) {
            mark(kStatusScriptDone, 100, true);
            std::printf("get %s\n", expected.c_str());
            logText("get " + expected + "\n");
            return 0;
        }
        usb::send(kErrorCommand, slot);
        const std::string err = usb::read(slot);
        std::string errLine;
        int number = 0;
        if (valueAfterEcho(err, kErrorCommand, errLine) && errorNumber(errLine, number)) {
            {
                // The number is stored before the error status, so whoever sees that status finds
                // the code already there. The inner block ends the lock because mark takes the
                // same non-recursive mutex again.
                std::lock_guard<std::mutex> guard(m_statusLock);
                m_status.errorCode = number;
            }
            mark(kStatusScriptError, 0, false);
            std::printf("m_status.errorCode=%d\n", number);
            return number;
        }
        pause(1000);
    }
    return kResultTimeout;
}

// seconds limits the time since the last change of progress, not the whole run: with 180, a change
// after 100 seconds allows the wait to last until 280.
int HavrekLib::WaitSSHCmdSuccess(const UpdateCfg &cfg, const std::string &cmd, const std::string &expected, int seconds)
{
    std::int64_t start = m_clock.now();
    auto elapsed = [&] { return double(m_clock.now() - start) / 1000.0; };
    logParts("WaitSSHCmdSuccess:elapsed=", elapsed(), "\n");
    SSHCfg ssh;
    if (!fillSshCfg(ssh, cfg))
        return kResultRequestTooLong;
    const SshTransport transport = m_board->ssh();
    std::vector<char> answer(16 * 1024);
    setStatus(kStatusScriptRunning, 0);
    int progress = 0;

    // Runs one board command within half the time left; false when time has run out.
    auto run = [&](const std::string &command, bool &timedOut) {
        // Emptied first, so a command that fails before any output does not leave the previous
        // answer to be read as its own.
        std::fill(answer.begin(), answer.end(), '\0');
        putField(ssh.cmd, sizeof ssh.cmd, command);
        // Half the time left leaves room for the error query after the progress query. With 180
        // seconds left the first may take 90; if it fails after 5, 175 are left, more than 90, so
        // this is no timeout and the error query gets up to 87.5.
        const double limit = (seconds - elapsed()) / 2;
        const int r = transport.cmdWithTimeout(ssh, answer.data(), answer.size(), limit);
        if (r != 0) {
            logParts("ssh2cmd_with_timeout ret=", r, " elapsed.count()=", elapsed(), "\n");
            timedOut = seconds - elapsed() <= limit;
        }
        return r == 0;
    };

    int result = kResultTimeout;
    while (elapsed() < seconds) {
        bool timedOut = false;
        const bool got = run(cmd, timedOut);
        if (timedOut)
            break;
        logText(std::string("ssh_ret_buffer=") + answer.data() + "\n");
        bool done = false;
        if (got) {
            // No echo is looked for here, unlike on the console: each line made only of digits
            // counts as progress, and the last one is the value reported.
            for (const std::string &line : splitLines(answer.data())) {
                const std::string v = trimmed(line);
                if (!isNumber(v))
                    continue;
                const int value = std::atoi(v.c_str());
                if (value == progress) {
                    logParts("watchdog:Wo!m_status.progress=", progress, " elapsed.count()=", elapsed(), "\n");
                } else {
                    progress = value;
                    // A changed value restarts the time window that elapsed measures.
                    start = m_clock.now();
                    logParts("watchdog:Reset.m_status.progress=", progress, "\n");
                }
                done = done || v == expected;
            }
            setStatus(kStatusScriptRunning, progress);
        }
        if (done) {
            setStatus(kStatusScriptDone, 100);
            std::printf("get %s\n", expected.c_str());
            logText("get " + expected + "\n");
            result = 0;
            break;
        }
        // Asked even when the progress query failed without a timeout, since the script's error
        // may still be readable. If this one fails too, the loop tries again until the time is up.
        if (run(kErrorCommand, timedOut)) {
            int number = 0, found = -1;
            for (const std::string &line : splitLines(answer.data()))
                if (errorNumber(line, number))
                    found = number;
            // errorNumber yields at least 1, so -1 can only mean that no error line came. With
            // several such lines the last one wins.
            if (found >= 0) {
                std::lock_guard<std::mutex> guard(m_statusLock);
                m_status.status = kStatusScriptError;
                m_status.errorCode = found;
                logParts("m_status.errorCode=", found, "\n");
                result = found;
                break;
            }
        } else if (timedOut) {
            break;
        }
        pause(500);
        logParts("WaitSSHCmdSuccess:elapsed=", elapsed(), "\n");
    }
    logParts("WaitSSHCmdSuccess:elapsed=", elapsed(), "\n");
    return result;
}
