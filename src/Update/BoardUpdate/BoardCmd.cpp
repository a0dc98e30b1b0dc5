/*
 * Turns one request into ready-made shell lines and plays them against a board, judging the
 * outcome from the text the board prints. BoardCommands builds the lines once from the request's
 * folders; the check and unzip methods then send them and search the answers for known phrases.
 * Timeouts, clock and SSH transport sit behind one mutex that is held just long enough to copy
 * them, so a dialogue lasting minutes does not block a setter.
 */
#include "BoardCmd.h"

#include "HavrekLog.h"
#include "ShellText.h"
#include "UsbConsole.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

namespace havrek {

const char *const kPromptProbe = "\n";
const char *const kResetCommand = "echo 0 > /tmp/bsp_progress && echo 0 > /tmp/bsp_err_file\n";
const char *const kProgressCommand = "tail /tmp/bsp_progress -n 1\n";
const char *const kErrorCommand = "tail /tmp/bsp_err_file -n 1\n";
const char *const kLocalPackage = "./update_package_tmp.zip";

namespace {

constexpr int kSshAnswer = 16 * 1024;
const char *const kNoFolder = "Not a directory Or No such file or directory";

bool folderMissing(const std::string &answer)
{
    return answer.find("Not a directory") != std::string::npos
        || answer.find("No such file or directory") != std::string::npos;
}

// busybox names the file bare, coreutils in quotes.
bool packageGone(const std::string &answer)
{
    return answer.find("update_package_tmp.zip: No such file or directory") != std::string::npos
        || answer.find("update_package_tmp.zip': No such file or directory") != std::string::npos;
}

bool plainText(const std::string &s)
{
    // The explicit length 3 keeps the NUL in the search set; built from the literal alone, the
    // string would end in front of it.
    return s.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

} // namespace

BoardCommands::BoardCommands(const UpdateCfg &req)
{
    const std::string p = shellWord(req.package_dir);
    const std::string w = shellWord(req.work_dir);
    const std::string log = shellWord(req.work_dir + "/PC.log");
    cdPackage = "cd " + p + "\n";
    cdWork = "cd " + w + "\n";
    cdPackageSsh = "cd " + p + " 2>&1 \n";
    cdWorkSsh = "cd " + w + " 2>&1 \n";
    // The date line starts PC.log afresh and unzip then appends to it, so the log tells of the
    // latest unpacking. The package name is relative: unzipUsb has no cd of its own and works in
    // whatever folder the shell of that slot stands in.
    const std::string unzip = "date > " + log + " 2>&1 &&" + "unzip -o update_package_tmp.zip -d " + w + " >>" + log
        + " 2>&1 && rm update_package_tmp.zip \n";
    unzipUsb = unzip;
    unzipSsh = "cd " + p + " && " + unzip;
    listPackageUsb = "ls -l update_package_tmp.zip\n";
    listPackageSsh = "ls -l " + shellWord(req.package_dir + "/update_package_tmp.zip") + " 2>&1\n";
    chmodAndReset = "chmod 777 " + w + "/* -R && echo 0 > /tmp/bsp_progress && echo 0 > /tmp/bsp_err_file\n";
    catLog = "cat " + log + "\n";
    // The closing & puts the script in the background, which leaves the shell free to answer
    // progress queries while it runs.
    script = shellWord(req.work_dir + "/update_package/bsp_image/vyx_bsp_update.sh") + " >> " + log + " 2>&1 &\n";
    scriptSsh = "cd " + w + " && " + script;
    remotePackage = req.package_dir + "/update_package_tmp.zip";
    m_plain = plainText(req.package_dir) && plainText(req.work_dir);
}

bool BoardCommands::valid(bool forSsh) const
{
    if (!m_plain)
        return false;
    if (!forSsh)
        return true;
    // The last byte of cmd is kept for the terminator, and the strict < on remote_file keeps one
    // there in the same way.
    constexpr std::size_t kCmd = sizeof(SSHCfg::cmd) - 1;
    return remotePackage.size() < sizeof(SSHCfg::remote_file) && cdPackageSsh.size() <= kCmd && cdWorkSsh.size() <= kCmd
        && unzipSsh.size() <= kCmd && listPackageSsh.size() <= kCmd && chmodAndReset.size() <= kCmd && scriptSsh.size() <= kCmd;
}

BoardCmd::BoardCmd(const HavrekLibTimeOutCfg &timeouts) : m_timeouts(timeouts) {}

void BoardCmd::setTimeouts(const HavrekLibTimeOutCfg &timeouts)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_timeouts = timeouts;
}

HavrekLibTimeOutCfg BoardCmd::timeouts() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_timeouts;
}

void BoardCmd::setClock(FlowClock clock)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_clock = std::move(clock);
}

// Sleeps on a copy of the function, outside the lock; sleeping inside it would hold up the getters
// and setters for the whole pause.
void BoardCmd::pause(int ms) const
{
    std::function<void(int)> sleep;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        sleep = m_clock.sleep;
    }
    sleep(ms);
}

void BoardCmd::setSsh(const SshTransport &ssh)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_ssh = ssh;
}

SshTransport BoardCmd::ssh() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_ssh;
}

int BoardCmd::RescanDevices() { return usb::rescan(); }

// Gives 0 for a login prompt, 1 for a root shell's '#', and -6 when neither shows up. The login
// text is tested first, so it wins in an answer that holds both. One probe is made in any case,
// then up to checks more: with checks = 10 that is 11 probes and 30 s of pauses, plus 2 s at the
// end if none succeeded.
int BoardCmd::CheckLogin_USB(int checks, int slot)
{
    auto probe = [&](bool first) {
        usb::send(kPromptProbe, 1, slot);
        const std::string answer = usb::read(slot, 1024);
        if (answer.find("login:") != std::string::npos) {
            if (first)
                logText("power up ,please login" + answer + "\n");
            std::printf("power up ,please login\n");
            return 0;
        }
        if (answer.find('#') != std::string::npos) {
            if (first)
                logText("already login,please go on" + answer + "\n");
            std::printf("already login,please go on\n");
            return 1;
        }
        return -6;
    };
    int r = probe(true);
    for (int i = 0; r == -6 && i < checks; ++i) {
        pause(3000);
        r = probe(false);
    }
    if (r == -6)
        pause(2000);
    return r;
}

// Only an error text fails the check, because cd prints nothing when it works. On success the
// console's shell is left in work_dir, which matters to a later command that uses a relative name.
int BoardCmd::CheckDirStatus_USB(const UpdateCfg &req)
{
    const BoardCommands c(req);
    for (const std::string &cmd : {c.cdPackage, c.cdWork}) {
        usb::send(cmd, -1);
        const std::string answer = usb::read(-1);
        std::printf("Sendcmd:%s\nGetResult:%s\n", cmd.c_str(), answer.c_str());
        logText("CheckDirStatus_USB:" + answer + "\n");
        if (folderMissing(answer)) {
            logText(std::string(kNoFolder) + "\n");
            std::printf("%s\n", kNoFolder);
            return kResultBoardFolder;
        }
    }
    return 0;
}

int BoardCmd::CheckDirStatus_SSH(const UpdateCfg &req)
{
    const BoardCommands c(req);
    SSHCfg cfg;
    if (!fillSshCfg(cfg, req))
        return kResultBoardFolder;
    // One copy serves both commands, so a setSsh in between takes effect with the next check.
    const SshTransport transport = ssh();
    std::unique_ptr<char[]> answer(new char[kSshAnswer]);
    for (const std::string &cmd : {c.cdPackageSsh, c.cdWorkSsh}) {
        if (!putField(cfg.cmd, sizeof cfg.cmd, cmd))
            return kResultRequestTooLong;
        // Cleared before each command, so text from the first cd cannot be matched as the answer
        // to the second.
        std::memset(answer.get(), 0, kSshAnswer);
        const int r = transport.cmdRetry(cfg, answer.get(), kSshAnswer, 2);
        if (r != 0) {
            logParts("ssh2cmd_retry ret=", r, "\n");
            return kResultBoardFolder;
        }
        if (folderMissing(answer.get())) {
            logText(std::string(kNoFolder) + "\n");
            std::printf("%s\n", kNoFolder);
            return kResultBoardFolder;
        }
    }
    return 0;
}

int BoardCmd::UnzipFirmwareInBoard_USB(const UpdateCfg &req, int slot)
{
    const BoardCommands c(req);
    usb::send(c.unzipUsb, slot);
    std::printf("cmd_result=%s\n", usb::read(slot).c_str());
    // Waits for the shell prompt to return. UnzipTimeOut counts probes, not seconds: 60 allows
    // about 180 s of pauses. The outcome is just logged, as the listings below decide whether the
    // unpacking worked.
    const int prompt = CheckLogin_USB(timeouts().UnzipTimeOut, slot);
    logText(prompt == 1 ? "unzip cmd run end\n" : "unzip cmd run err\n");
    for (int check = 0; check < 3; ++check) {
        usb::send(c.listPackageUsb, slot);
        pause(1000);
        const std::string answer = usb::read(slot);
        std::printf("cmd_result=%s\n", answer.c_str());
        // The chain removes the package only when unzip succeeded.
        if (packageGone(answer)) {
            usb::send(c.chmodAndReset, slot);
            usb::read(slot);
            std::printf("unzip success\n");
            return 0;
        }
        std::printf("retry\n");
    }
    usb::send(c.catLog, slot);
    logText("unzip faild\n" + usb::read(slot) + "\n");
    std::printf("unzip faild\n");
    return kResultUnzipFailed;
}

int BoardCmd::UnzipFirmwareInBoard_SSH(const UpdateCfg &req)
{
    const BoardCommands c(req);
    SSHCfg cfg;
    if (!fillSshCfg(cfg, req))
        return kResultUnzipFailed;
    const SshTransport transport = ssh();
    std::unique_ptr<char[]> answer(new char[kSshAnswer]);
    // A command too long for its field gives -1, so callers treat it like a failed transfer. Each
    // run overwrites the answer of the one before.
    auto run = [&](const std::string &cmd) {
        std::memset(answer.get(), 0, kSshAnswer);
        return putField(cfg.cmd, sizeof cfg.cmd, cmd) ? transport.cmdRetry(cfg, answer.get(), kSshAnswer, 2) : -1;
    };
    // The listing must run last, because packageGone reads the buffer it leaves behind.
    if (run(c.unzipSsh) != 0 || run(c.listPackageSsh) != 0)
        return kResultUnzipFailed;
    if (packageGone(answer.get())) {
        if (run(c.chmodAndReset) != 0)
            return kResultUnzipFailed;
        std::printf("unzip success\n");
        return 0;
    }
    std::printf("unzip faild\n");
    return kResultUnzipFailed;
}

} // namespace havrek
