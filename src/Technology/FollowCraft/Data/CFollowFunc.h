#pragma once

// The conveyor plug-in's model of the controller's belt configuration and its one door to
// the controller: the sixteen belt records, the current belt, the configuration file loaded
// from and written back to the controller by FTP, the group commits (command 1553), and
// every command and bulk exchange, each run on a worker while the caller waits.

#include <ControllerFileGuard.h>
#include <ControllerFtpAccount.h>
#include "ControllerLink.h"
#include "FollowCoorCfg.h"

#include <LogHelper.h>

#include <TarvixUtil/Serializers.h>

#include <QString>

#include <array>
#include <atomic>
#include <bitset>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace FollowCraft {

using FtpAccount = ControllerFtpAccount;

// What the conveyor page reports under an operation's key (LogHelper.h): a read or a save
// that goes well takes the failure said before of the same operation away.
namespace FollowCraftMessages {
inline MessageKey read() { return MessageKey("followCraft/read"); }
inline MessageKey save() { return MessageKey("followCraft/save"); }
// The store of one group of a belt's parameters (setParam's type): its checks and its commit.
inline MessageKey group(int paramType) { return MessageKey("followCraft/group") / std::to_string(paramType); }
// The limits on the belts enabled and monitored at once.
inline MessageKey beltEnable() { return MessageKey("followCraft/beltEnable"); }
inline MessageKey beltMonitor() { return MessageKey("followCraft/beltMonitor"); }
// One step of the calibration pages (a position taken, a value computed, the calibration).
inline MessageKey calibration(const char* step) { return MessageKey("followCraft/calibration") / step; }
// The recount of the workpieces beyond a belt's boundary.
inline MessageKey recount() { return MessageKey("followCraft/recount"); }
// The working data the monitor page reads while it shows.
inline MessageKey workingData() { return MessageKey("followCraft/workingData"); }
} // namespace FollowCraftMessages

class CFollowFunc
{
public:
    // Parameter groups of command 1553.
    enum Group : uint16_t {
        Group_CapPosComp = 0, Group_Basic = 1, Group_Encoder = 2, Group_ObjCali = 3,
        Group_Boundary = 4, Group_SensorOrCamera = 5, Group_Points = 6, Group_OneToMore = 7,
    };

    static const char* const LocalPath;     // "tmp/FollowCraftCaliCfg.dat"
    static const char* const RemotePath;    // "TecParameter/FollowCraftCaliCfg.dat"
    static const char* const SoftwareTag;   // "V4R24C1"

    explicit CFollowFunc(RecordTransport transport = RecordTransport::controller(),
                         FtpAccount account = FtpAccount::fromSettings());
    virtual ~CFollowFunc();

    CFollowFunc(const CFollowFunc&) = delete;
    CFollowFunc& operator=(const CFollowFunc&) = delete;

    // --- belts and flags ------------------------------------------------------------------
    bool selectBelt(unsigned index);
    int getCurrentBelt() const { return int(m_current); }
    bool isBeltEnabled(unsigned index) const;
    bool isBeltMonitored(unsigned index) const;
    bool setBeltEnableFlag(unsigned index, bool on);
    bool setBeltMonitorFlag(unsigned index, bool on);
    // Belts whose enable or monitor flag was changed in memory and not yet saved.
    std::bitset<BeltCount> unsavedFlagBelts() const { return m_unsavedFlags; }
    bool isConfigLoaded() const { return m_loaded.load(); }
    void setConfigLoaded(bool loaded) { m_loaded = loaded; }
    // True while the records hold the controller's configuration: the last read succeeded
    // (or proved that the controller has no file) and the link stayed up from its start on.
    // While it is false nothing is saved to the controller.
    bool knowsControllerConfig() const
    {
        return m_knowsControllerCfg.load() && m_readGeneration.load() == m_linkGeneration.load();
    }

    const std::vector<FollowCoorCfg>& records() const { return m_records; }
    // Puts the current belt's record back to what was last read from or saved to the
    // controller (edits of a page that was left unsaved), keeping its enable and monitor
    // flags.
    void revertCurrentBelt();

    // --- the current belt's groups ---------------------------------------------------------
    const CapPosCompPara* getCapPosCompPara() const;
    void setCapPosComp(double dX, double dY, double dZ, double dA, double dB, double dC);
    int getBasicPara(BasicPara& out) const;
    int16_t getBeltType() const;
    int16_t getBeltType(unsigned index) const;
    int16_t getWobjCoorId() const;
    int16_t getDetectType() const;
    void setBeltType(int16_t v);
    void setEncoderId(int16_t v);
    void setWobjCoorId(int16_t v);
    void setDetectType(int16_t v);
    int getEncoderPara(EncoderPara& out) const;
    double getEncoderResolutionRatio() const;
    void setEncoderPoints(const EncoderPoint& first, const EncoderPoint& second);
    void setEncoderResolutionRatio(double v);
    // The two taught positions of the resolution calculation, in memory only.
    void setEncoderPoints(const std::array<EncoderPoint, 2>& points);
    int getObjHeights(std::vector<double>& out) const;
    double getObjHeight(int position) const;
    int getBoundaryPara(BoundaryPara& out) const;
    bool getTiltPoint(int number, PointXY& out) const;
    void setBoundaryType(int32_t v);
    void setOrdinaryBoundary(double workUp, double workDown, double pickDown, double stopLen);
    void setTiltPoint(int number, const PointXY& p);
    void setTiltPickDownAndStop(double pickDown, double stopLen);
    int getCameraBasicPara(CameraBasicPara& out) const;
    int16_t getTriggerDoId() const;
    int16_t getTriggerEdge() const;
    void setDataType(int16_t v);
    int getVisionPoints(std::array<PointXY, 9>& out) const;
    int getVisionConnectPara(VisionConnectPara& out) const;
    int64_t getBeltPosForVision() const;
    void setBeltPosForVision(int64_t v);
    int getRobotPoints(std::array<PointXY, 9>& out) const;
    int setRobotPoints(const std::array<PointXY, 9>& points);
    int64_t getBeltPosForTeach() const;
    void setBeltPosForTeach(int64_t v);
    bool getHasOffsetForTeach() const;
    void setHasOffsetForTeach(bool v);
    double getBeltPosOffsetDisForTeach() const;
    void setBeltPosOffsetDisForTeach(double v);
    int getCaliMat(std::array<double, 9>& out) const;
    void setCaliMat(const std::array<double, 9>& v);
    int getCaliErr(std::array<double, 8>& out) const;
    void setCaliErr(const std::array<double, 8>& v);
    int getSensorPara(SensorPara& out) const;
    bool getOneToMore(VisionOneToMorePara& out) const;
    void setOneToMoreState(uint8_t v);
    void setOneToMoreDevice(uint8_t num, uint8_t index, uint8_t type);
    void setMasterIP(const std::string& ip);

    // --- loading and saving ---------------------------------------------------------------
    int readFollowCraftCfg();
    // The same on a worker while the GUI thread waits (GUI thread only): the operator may end
    // the transfer from the waiting indicator.
    int readFollowCraftCfgAndWait();
    int downloadFollowCraftCfg();
    int loadFollowCraftCfgFile();
    // 0, -1 (writing failed), -2 (upload failed, or the controller's file could not be
    // checked: it is as it was), -3 (the controller's configuration was not read since it was
    // last asked for, or the last read failed: refused, nothing written), -4 (the controller's
    // file changed since it was read: refused, to be read again), -5 (sent, but whether the
    // controller took it is not known: to be read again).  The file is written and sent on a
    // worker, with the controller's version and robot name.
    int saveFollowCraftCfg();
    // Writes `records` to the local copy; on the caller's thread.
    int writeFollowCraftCfgFile(const std::vector<FollowCoorCfg>& records);
    // Sends the local copy over the controller's file while that still holds `read`: 0, -1
    // (no login), -2 (not sent, or not checked), -4 (changed since read), -5 (not known).
    int uploadFollowCraftCfg(const ControllerFileSnapshot& read);
    int commitBeltParam(uint16_t group);
    // The operator's words for why the last save or commit failed (empty after a success),
    // for the page that tells the operator what did not happen.
    const QString& lastFailureReason() const { return m_failureReason; }
    // Asked often during each controller-file transfer (from the worker): true ends it, the
    // controller's file staying as it was.  Set by the page for its waiting overlay's cancel.
    void setStopCheck(std::function<bool()> stop) { m_stopCheck = std::move(stop); }

    // Committing setters: 0, -1 (invalid current belt or bad value), -2 (commit failed, the
    // old value restored).
    int setBasicPara(int16_t beltType, int16_t encoderId, int16_t wobjCoorId, int16_t detectType);
    int setEncoderPara(const EncoderPara& v);
    int setObjHeights(const std::vector<double>& heights);
    int setSensorPara(const SensorPara& v);
    int setCameraBasicPara(const CameraBasicPara& v);
    int setVisionPoints(const std::array<PointXY, 9>& v);
    int setVisionConnectPara(const VisionConnectPara& v);

    // --- controller exchanges (on a worker) -----------------------------------------------
    int clearWorkpieceBeyondBoundaryNum(unsigned belt);
    int readMonitorData(unsigned belt, std::array<uint32_t, 56>& words);
    int readBeltPosition(unsigned belt, uint16_t kind, int64_t& position, uint16_t& triggers);
    int calcAccuracy(unsigned belt, const std::array<double, 3>& point, std::array<double, 3>& result);
    int calibrateBelt(const std::array<double, 36>& points, std::array<double, 17>& result);
    int readVisionCommParam(VisionConnectPara& block);
    int writeVisionCommParam(const VisionConnectPara& block);
    int offsetRobotPoints(std::array<uint32_t, 90>& block);
    int readForcedIo(uint64_t& w0, uint64_t& w1, uint64_t& w2, uint64_t& w3);
    int writeForcedIo(uint64_t w0, uint64_t w1, uint64_t w2, uint64_t w3);
    int readIoData(uint64_t& w0, uint64_t& w1);
    int readOneToMoreCfg(std::array<uint8_t, 5>& bytes);
    int readMasterSlaveState(uint8_t operation, uint8_t& state);
    int cmdDisconnectAllSlave();
    int readSlaveConnectInfo(std::string& address, uint32_t& port, uint8_t index);
    int readRemoteDeviceInfo(std::string& address, uint32_t& port, uint8_t& state, uint8_t index);
    int readMasterConnectInfo(std::array<std::string, 4>& addresses, std::array<uint32_t, 4>& ports,
                              std::array<uint8_t, 4>& connected);
    int setMonitorBelt(uint8_t belt);
    int readVisionMonitorHeader(uint8_t& beltByte, uint16_t& count, std::vector<uint16_t>& values,
                                uint8_t side);
    int readVisionMonitorPages(std::vector<uint8_t>& buffer, uint8_t a, uint8_t b);
    int readMasterVisionData(std::vector<uint8_t>& stream, std::vector<uint8_t>& items,
                             const std::vector<uint16_t>& sizes);
    int readSlaveVisionData(std::vector<uint8_t>& items, const std::vector<uint16_t>& sizes);

    // --- positions --------------------------------------------------------------------------
    bool getCurPosChecked(double& x, double& y, double& z);
    int getCurPosAsync(double& x, double& y, double& z, double& w, int64_t& beltPosition);
    int getPosWithBelt(double& x, double& y, double& z, int64_t& beltPosition);
    bool getCurrentZ(double& z);
    bool getCurrentXY(double& x, double& y);
    void getCurrentAngle(double& value, bool plain);
    // The angle of the point seen from the origin, in degrees (pi as 3.141592653589).
    static double angleOf(double x, double y) { return std::atan2(y, x) * 180.0 / 3.141592653589; }

    // The record codec with its transport, for a caller that runs its exchanges on a thread
    // of its own (the monitor's reader) instead of waiting on the GUI thread.
    ControllerLink recordLink() const { return m_link; }

    // --- one-to-many --------------------------------------------------------------------------
    bool findOtherOneToMoreBelt(int& index) const;
    int getOneToMoreState(std::array<uint8_t, 2>& states);
    // The two state bytes from the five configuration bytes.
    static std::array<uint8_t, 2> oneToMoreStates(const std::array<uint8_t, 5>& b);

    // --- calibration reads that report their failure ------------------------------------------
    // The robot's position as the calibration pages take it: x, y, z (mm) and a (degrees,
    // about Z) in the current belt's work object with the current tool.
    struct RobotPose {
        double x = 0.0, y = 0.0, z = 0.0, a = 0.0;
    };
    // Reads it on a worker: 0; -1 without a current belt or controller (said); else the model
    // library's code.  `out` is written only on success.
    int readRobotPose(RobotPose& out);
    // The current belt's encoder count now (kind 0), on a worker: 0 or the failing code.
    int readBeltEncoder(int64_t& position);
    // The user frame (x, y, z, a, b, c) of work object `number`, on a worker: 0 or the code.
    int readUserFrame(int number, std::array<double, 6>& frame);

private:
    FollowCoorCfg* cur();
    const FollowCoorCfg* cur() const;
    bool online();
    // A committing setter: `store` writes the new value into the current belt; when the
    // commit fails the belt's old record is put back.
    int commitWith(const std::function<void(FollowCoorCfg&)>& store, int group);
    // After a refused commit: the controller's file as it was before the upload (`before`;
    // none: the file is removed).  When that fails the configuration counts as not read.
    void putBackControllerFile(const std::optional<std::string>& before);
    // All sixteen records to the defaults, as memory and as what the controller holds.
    void resetToDefaults();

    std::vector<FollowCoorCfg> m_records;
    unsigned m_current = 0;
    std::atomic<bool> m_loaded{false};
    std::atomic<bool> m_knowsControllerCfg{false};
    // Counts the link's drops; a read counts only while no drop came after its start.
    std::atomic<unsigned> m_linkGeneration{0};
    std::atomic<unsigned> m_readGeneration{0};
    // What the controller holds: the records of the last load or successful commit.
    std::vector<FollowCoorCfg> m_committed;
    std::bitset<BeltCount> m_unsavedFlags;
    // The controller's file as last downloaded or sent (no value: it has none); meaningful
    // while knowsControllerConfig() is true.
    ControllerFileSnapshot m_controllerFile;
    ControllerLink m_link;
    FtpAccount m_account;
    QString m_failureReason;
    std::function<bool()> m_stopCheck;
};

} // namespace FollowCraft
