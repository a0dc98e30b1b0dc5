#pragma once

// The whole calibration state of the vision plug-in: the sixteen calibration coordinate
// systems in memory, the entry every accessor works on, the configuration file and its FTP
// exchange with the controller, and the camera link through the controller's records.
//
// Threads: the configuration belongs to the GUI thread.  The camera workers (connect, test,
// acquisition) run on the global pool while the GUI thread waits; they take a copy of the
// current camera settings when they start and store an acquired point under the lock.

#include "CalibrationRun.h"
#include "CameraLink.h"
#include "VisionCalibConfig.h"

#include <ControllerFileGuard.h>
#include <ControllerFtpAccount.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace VisionCalibration {

using CalibFtpAccount = ControllerFtpAccount;

// Pauses and limits of the camera exchanges.  Every wait also ends when it is stopped.
struct CameraTiming {
    int pulseMs = 100;            // between the writes of an output pulse
    int settleMs = 200;           // after a trigger or a connect request
    int pollMs = 100;             // between the reads of a reception or reply poll
    int acquireLimitMs = 60000;   // each phase of a camera-point acquisition
    int testLimitMs = 10000;      // the communication test
};

class CVisionCalibrationFunc
{
public:
    static constexpr const char* LocalCfgPath = "./config/RuvareRezodCaliCfgV22.jsn";
    static constexpr const char* BackupCfgPath = "./tmp/RuvareRezodCaliCfgV22.jsn.bk";
    static constexpr const char* ControllerCfgPath = "./TecParameter/RuvareRezodCaliCfgV22.jsn";

    // Results of the acquisition and the accessors beyond the controller's own codes.
    enum : int {
        AcquireRefused = -1, AcquireTriggerFailed = -2, AcquireRecvTimeout = -3,
        AcquireReadTimeout = -4, AcquireEmptyReply = -5, AcquireParseFailed = -6,
        AcquireStopped = 99,
    };

    explicit CVisionCalibrationFunc(CameraTransport transport = CameraTransport::controller(),
                                    CalibFtpAccount account = CalibFtpAccount::fromSettings());
    virtual ~CVisionCalibrationFunc();

    CVisionCalibrationFunc(const CVisionCalibrationFunc&) = delete;
    CVisionCalibrationFunc& operator=(const CVisionCalibrationFunc&) = delete;

    // --- configuration in memory --------------------------------------------------------
    void resetCalibCfg();
    const VisionCalibConfig& config() const { return m_cfg; }
    VisionCalibConfig& config() { return m_cfg; }
    int curCoordNo() const { return m_curCoordNo; }
    // 0..15; anything else is logged and keeps the current entry (false).
    bool setCurCoordNo(int coordNo);
    const VisionCoorCfg& current() const { return m_cfg.entries[size_t(m_curCoordNo)]; }
    VisionCoorCfg& current() { return m_cfg.entries[size_t(m_curCoordNo)]; }

    int getCameraInstallMethod() const;        // CameraStyle - 1
    void setCameraInstallMethod(int method);   // stores method + 1
    // The text of the install method (0..5); empty for a method without a text.
    std::string getCameraInstallDescription(int method) const;
    int getCalibMethod() const;
    void setCalibMethod(int method);
    int getWobjId() const;
    void setWobjId(int wobjId);
    int getBasePointType() const;
    void setBasePointType(int type);
    double getPosDistance() const;
    void setPosDistance(double distance);
    bool getAutoCameraPointState() const { return m_autoCameraPointState; }
    void setAutoCameraPointState(bool state) { m_autoCameraPointState = state; }

    // Index-checked points of the current entry.  A number out of range is logged; the
    // getter then yields zeros and the setter stores nothing (both false).
    bool getBasePoint(int ptNo, JointPoint& point) const;
    bool setBasePoint(int ptNo, const JointPoint& point);
    bool getCameraPos(int posNo, CameraPoint& point) const;
    bool setCameraPos(int posNo, const CameraPoint& point);
    bool getRobotPos(int posNo, JointPoint& point) const;
    bool setRobotPos(int posNo, const JointPoint& point);

    // --- the configuration file and its exchange ----------------------------------------
    // What the controller said when asked for its file.
    enum class ControllerFile { Present, Absent, Unknown };
    // Whether memory may be sent to the controller: only what was read from its file, or
    // anything when the controller reported that it has none.  Memory that could not be
    // checked against the controller (login, download or parse failed) is never sent.
    enum class CfgState { NotRead, ReadFromController, ControllerHasNoFile };
    CfgState cfgState() const { return m_cfgState; }
    void setCfgState(CfgState state) { m_cfgState = state; }

    // Results of the upload beyond 0, -1 (login failed) and -2 (not sent: the transfer failed
    // or the controller's file could not be checked; it is as it was).
    // UploadOvertaken: renamed, but another party's file, saved at the same time, is in force.
    enum : int { UploadFileChanged = -5, UploadOutcomeUnknown = -6, UploadOvertaken = -7 };

    int readCalibCfgFile();          // 0; -1 not readable; -2 not parsed; -4 exception
    // With the controller's version and robot name, asked on the caller's thread.
    int writeCalibCfgFile();         // 0; -1 not serialised; -2 not written; -4 exception
    // 0; -1 login failed; -2 transfer failed (backup restored).  On success the bytes
    // received are what the controller holds (controllerFile()).
    int downloadCalibCfgFile();
    // Sends the local file over the controller's while that still holds controllerFile():
    // 0 (then it holds what was sent), -1, -2, UploadFileChanged (it changed since it was
    // read: nothing sent), UploadOutcomeUnknown (sent, no answer to the rename or the
    // read-back), UploadOvertaken (another party's file replaced it), each said in words.
    int uploadCalibCfgFile();

    // The whole configuration as the page holds it now, for a worker to send.
    VisionCalibConfig configCopy() const;
    // On a worker: stamps `cfg` with the controller's version and robot name, writes it to
    // the local file and sends that over the controller's file while that still holds
    // `read`.  The result of uploadCalibCfgFile (or writeCalibCfgFile's when nothing was
    // written), and the bytes sent.
    struct Sent {
        int result = -2;
        std::string bytes;
        VisionCalibConfig cfg;
    };
    Sent sendCalibCfg(VisionCalibConfig cfg, const ControllerFileSnapshot& read);
    // What the controller holds as far as this page knows: the bytes last read or sent, or
    // none (it had no file).
    const ControllerFileSnapshot& controllerFile() const { return m_controllerFile; }
    void setControllerFile(ControllerFileSnapshot file) { m_controllerFile = std::move(file); }
    // Present as the controller answered; Absent only on an answer that proves the file
    // missing (a listing without it, or its download refused with 550); Unknown for any
    // other outcome (login refused, SIZE or NLST refused, no answer), with the reason shown.
    ControllerFile calibCfgFileOnController();
    bool isCalibCfgFileOnController() { return calibCfgFileOnController() == ControllerFile::Present; }

    // --- camera settings ----------------------------------------------------------------
    CameraInfo cameraInfo() const;
    // Replaces the current entry's camera settings; TriggerIoId clamped to 0..255.
    void setCameraInfo(CameraInfo info);
    // The current entry's name as UTF-8 (stored as GB2312).
    std::string cameraNameUtf8() const;

    // --- camera link through the controller ---------------------------------------------
    int writeCameraNames();
    int writeCameraTcpParams();
    int writeCameraTriggerParams();
    int writeCameraParams();                 // the three writes, stopping at the first failure
    int sendCameraCmd(uint32_t subCode);
    int requestCameraConnect();
    int requestCameraDisconnect();
    int notifyRecvCameraData();
    int triggerCameraByTcp();
    int readCameraConnectState(bool& connected);
    int readCameraDataRecvState(int& state);
    int readCameraData(std::string& reply);
    int readIoState(uint64_t& w0, uint64_t& outputs);
    int readIoForceState(uint64_t& a, uint64_t& b, uint64_t& forcedOn, uint64_t& forcedOff);
    int writeIoForceState(uint64_t a, uint64_t b, uint64_t forcedOn, uint64_t forcedOff);
    int triggerCameraByIo(const CameraInfo& info);
    int parseCameraCoord(double& x, double& y, const std::string& reply) const;

    // Workers (run on the global pool while the GUI thread waits).
    bool cameraConnected();                  // offline or a failed read: false
    int connectCameraTask();
    int disconnectCameraTask();
    std::string testCommunicationTask();
    int acquireCameraPoint(int posNo, bool standalone);

    // Ends a running camera wait at its next check (the test, connect and acquisition).
    // An acquisition is armed by armCameraWait() before its worker starts, so that a stop
    // that comes before the worker runs is kept.  Every wait also ends when the link to
    // the controller is lost.
    void stopCameraWait() { m_stopWait = true; }
    void armCameraWait() { m_stopWait = false; }
    void setCameraTiming(const CameraTiming& timing) { m_timing = timing; }
    // Asked often during each configuration-file transfer (from the worker): true ends it,
    // the controller's file staying as it was.  Set by the page for its waiting overlay.
    void setTransferStopCheck(std::function<bool()> stop) { m_transferStop = std::move(stop); }
    const std::function<bool()>& transferStopCheck() const { return m_transferStop; }
    const CameraTiming& cameraTiming() const { return m_timing; }

    // --- nine-point run and result (CVisionCalibrationRun.cpp) --------------------------
    // The run works on the current entry; its camera points come from acquireCameraPoint.
    CalibrationRun& run() { return m_run; }
    int moveToCalibPoint(int n) { return m_run.moveToCalibPoint(n); }
    int runCalibTask() { return m_run.runCalibTask(); }
    int calcCalibResult(std::array<double, 9>& matrix, std::array<double, 8>& values)
    {
        return m_run.calcCalibResult(matrix, values);
    }
    void setCalibResultRecord(const std::array<double, 9>& matrix, const std::array<double, 8>& values)
    {
        m_run.setCalibResultRecord(matrix, values);
    }

private:
    bool online() const;
    // Sleeps `ms` in small steps; false when a stop came meanwhile (stopCameraWait, or with
    // watchVisionFlag the vision-calibration flag cleared).
    bool pause(int ms, bool watchVisionFlag = false) const;
    int triggerCamera(const CameraInfo& info);

    int upload(const ControllerFileSnapshot& read);

    VisionCalibConfig m_cfg;
    CfgState m_cfgState = CfgState::NotRead;
    ControllerFileSnapshot m_controllerFile;
    int m_curCoordNo = 0;
    bool m_autoCameraPointState = false;
    std::map<int, std::string> m_installMethodTexts;
    std::string m_localCfgPath = LocalCfgPath;
    std::string m_backupCfgPath = BackupCfgPath;
    std::string m_controllerCfgPath = ControllerCfgPath;

    CameraLink m_link;
    CalibFtpAccount m_account;
    CameraTiming m_timing;
    std::atomic_bool m_stopWait{false};
    std::function<bool()> m_transferStop;
    mutable std::mutex m_mutex;   // the current entry while a worker stores into it

    // --- nine-point run and result ------------------------------------------------------
    CalibrationRun makeRun();
    CalibrationRun m_run = makeRun();
};

} // namespace VisionCalibration
