#pragma once
// Records at the boundary between HavrekLib and its host program.  Their field order is fixed:
// the host is built with the same compiler and runtime and passes them by value.

#include <string>

#if defined(HAVREKLIB_BUILD)
#define HAVREKLIB_EXPORT __attribute__((visibility("default")))
#else
#define HAVREKLIB_EXPORT
#endif

struct HavrekLibCfg
{
    std::string logPath = "./";  // ends with a path separator
    bool logEnable = true;
};

// Seconds unless the step that uses a value says otherwise.
struct HavrekLibTimeOutCfg
{
    int UnzipTimeOut = 60;
    int ProcessTimeOut = 60;
    int WaitDeviceInsertTimeOut = 180;
    int ImgBurnTimeout = 300;
    int PowerupTimeout = 45;
};

struct UpdateCfg
{
    std::string firmware_path;
    std::string package_dir;
    std::string work_dir;
    int update_mode = 0;
    int cmd_code = 0;  // 0 USB console, 1/4/5 SD card, 2 SSH, 3 USB image burn
    int device = 0;    // 0 A40i, 1 T113, 2 RK3568
    char ip[32] = {};
    char ssh_user[32] = {};
    char ssh_password[32] = {};
    char login_user[32] = {};
    char login_passwd[32] = {};
    bool erase_flag = false;
    bool force_update_flag = false;
};

struct HavrekStatus
{
    int status = 0;
    int progress = 0;
    int errorCode = 0;
    std::string errorString;
};

struct FactoryTTYStatus
{
    int status = 0;
    int progress = 0;
    int sendStarted = 0;  // set to 0 when the slot's upload starts
    int pollCount = 0;
    char ID[256] = {};
    std::string text;
};

// Settings of one SSH exec or SCP operation; every text NUL-terminated inside its field.
struct SSHCfg
{
    char local_file[512];
    char remote_file[128];
    char ip[32];
    char user[32];
    char password[32];
    char cmd[512];
};

// Where the SSH transport connects and what it trusts.  Not part of the fixed records above,
// so hosts built against them keep working; the defaults are those of a board on its LAN.
struct HavrekSshSettings
{
    int port = 22;
    std::string knownHostsFile = "known_hosts";
    std::string publicKeyFile;   // empty: $HOME/.ssh/id_rsa.pub
    std::string privateKeyFile;  // empty: $HOME/.ssh/id_rsa
};

// Board types and transports as the request carries them.
enum HavrekDevice { kDeviceA40i = 0, kDeviceT113 = 1, kDeviceRK3568 = 2 };
enum HavrekCmdCode { kCmdUsbConsole = 0, kCmdCard1 = 1, kCmdSsh = 2, kCmdUsbImage = 3, kCmdCard4 = 4, kCmdCard5 = 5 };

// Status words the host sees in HavrekStatus::status.
enum HavrekStatusWord {
    kStatusScriptRunning = 3,
    kStatusScriptDone = 4,
    kStatusScriptError = 7,
    kStatusWaitBurnDevice = 8,
    kStatusBurning = 9,
    kStatusBurnFinish = 0x3D,
    kStatusBurnError = 0x3E,
};

// Result codes of HavrekLib::Update.
enum HavrekResult {
    kResultOk = 0,
    kResultUnsupportedBoard = -1,
    kResultPackageFailed = -2,  // the update package could not be built
    kResultNoDevice = -3,
    kResultUploadWatchdog = -4,
    kResultUploadError = -5,
    kResultTimeout = -6,
    kResultNoMemory = -7,
    kResultBusy = -8,
    kResultUnzipFailed = -9,
    kResultBoardFolder = -10,
    kResultRequestTooLong = -11,  // a folder makes a board command exceed its field
    kResultBurnError = -12,
};
