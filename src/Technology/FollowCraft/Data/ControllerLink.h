#pragma once

// The command (134-byte) and bulk (880-byte) exchanges with the controller, one operation per
// request form: each builds a fresh record, sends it through the transport and copies the
// reply fields out only after a 0 result.  Lengths and counts that a reply reports are
// bounded by the record and by the caller's buffer before anything is copied.  No messages
// here: the belt store reports.

#include "FollowCoorCfg.h"

#include <Techora/Technology.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace FollowCraft {

struct RecordTransport {
    std::function<int(tagUnRealCmdInfo&)> command;
    std::function<int(tagExtraDataIo&)> bulkRead;
    std::function<int(tagExtraDataIo&)> bulkWrite;

    // The model library's three exchange calls.
    static RecordTransport controller();
};

// A fresh command record: offsets 4..133 zero, then the id and the direction.
tagUnRealCmdInfo newCommandRecord(uint16_t id, uint8_t direction);
// A fresh bulk record: payload zero, the id and the header words (head1, 1, 864).
tagExtraDataIo newBulkRecord(uint16_t id, uint32_t head1 = 1);

class ControllerLink
{
public:
    // An item size above the list's limit (nothing sent), or a page out of sequence.
    enum : int { ListRefused = -7 };
    static constexpr int HeaderValueRoom = 426;   // u16 values from p[12] on
    static constexpr int StreamRoom = 864 - 18;   // data bytes of one stream reply
    static constexpr int MaxItems = 50;           // items kept over all pages

    explicit ControllerLink(RecordTransport transport = RecordTransport::controller());

    int writeForcedIo(const std::array<uint64_t, 4>& words);
    int readForcedIo(std::array<uint64_t, 4>& words);
    int readIoData(uint64_t& w0, uint64_t& w1);
    int commitBeltParam(uint16_t belt, uint16_t group);
    int readBeltPosition(uint16_t belt, uint16_t kind, int64_t& position, uint16_t& triggers);
    int clearWorkpieceBeyondBoundaryNum(uint16_t belt);
    // point: vision X, Y, A; result: robot X, Y, A as the controller computes them.
    int calcAccuracy(uint16_t belt, const std::array<double, 3>& point, std::array<double, 3>& result);
    int readMasterConnectInfo(std::array<std::string, 4>& addresses, std::array<uint32_t, 4>& ports,
                              std::array<uint8_t, 4>& connected);
    int cmdDisconnectAllSlave();
    int readMasterSlaveState(uint8_t operation, uint8_t& state);
    int readSlaveConnectInfo(uint8_t index, std::string& address, uint32_t& port);
    int setMonitorBelt(uint8_t belt);
    int readRemoteDeviceInfo(uint8_t index, std::string& address, uint32_t& port, uint8_t& state);
    int readOneToMoreCfg(std::array<uint8_t, 5>& bytes);

    int readMonitorData(uint16_t belt, std::array<uint32_t, 56>& words);
    int offsetRobotPoints(std::array<uint32_t, 90>& block);
    // points: nine vision X,Y then nine robot X,Y; result: matrix (9) then errors (8).
    int calibrateBelt(const std::array<double, 36>& points, std::array<double, 17>& result);
    int readVisionCommParam(VisionConnectPara& block);
    int writeVisionCommParam(const VisionConnectPara& block);

    // Id 1575.  `values` keeps its size as the room the caller has; count is what the
    // controller reported, of which at most min(426, values.size()) were copied.
    int readVisionMonitorHeader(uint8_t& beltByte, uint16_t& count, std::vector<uint16_t>& values,
                                uint8_t side);
    // Copies the stream into `buffer`, never past its size.
    int readVisionMonitorPages(std::vector<uint8_t>& buffer, uint8_t a, uint8_t b);
    // items: byte 0 the low byte of the total, item k at 1 + k x slot size (50 slots kept).
    int readMasterVisionData(std::vector<uint8_t>& stream, std::vector<uint8_t>& items,
                             const std::vector<uint16_t>& sizes);
    int readSlaveVisionData(std::vector<uint8_t>& items, const std::vector<uint16_t>& sizes);

private:
    int itemList(uint8_t side, uint8_t a, uint8_t b, uint8_t kind, size_t itemSize, size_t slotSize,
                 std::vector<uint8_t>& items);
    RecordTransport m_t;
};

} // namespace FollowCraft
