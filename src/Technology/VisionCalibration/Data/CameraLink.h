#pragma once

// The controller's camera records, one operation per request form: each builds a fresh
// record, sends it through the transport and copies reply fields out only after a 0 result.
// Texts are cut to their fields and padded with zero bytes; a reply text is read only within
// its field.  No messages here: the calibration functions report.
//
//   1148 bulk write   sixteen camera names of 20 bytes from payload byte 3
//   1136 command      Ip(16) @6, TcpSeparator(8) @22, TcpTerminator(8) @30, Port u32 @38,
//                     TcpTrigger(16) @42, TcpHead(8) @58
//   1137 command      TriggerType u8 @6, TriggerIoId u8 @7, TriggerIoEdge u8 @8
//   1138 command      write: sub-code u32 @6, TcpTrigger(16) @10;
//                     read: reception state i32 @6, connected flag i32 @10
//   1452 bulk read    request byte 0 = 1; the reply text from payload byte 3, 256 bytes at most
//   961  command      four u64 @6, 14, 22, 30 (two passed back, forced on, forced off)
//   977  command      two u64 @6, 14 (the second: output states)

#include "VisionCalibConfig.h"

#include <Techora/Technology.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace VisionCalibration {

struct CameraTransport {
    std::function<int(tagUnRealCmdInfo&)> command;
    std::function<int(tagExtraDataIo&)> bulkRead;
    std::function<int(tagExtraDataIo&)> bulkWrite;

    // The model library's three exchange calls.
    static CameraTransport controller();
};

// Sub-codes of command 1138.
enum CameraCommand : uint32_t {
    CameraSendTrigger = 1,
    CameraTakeInData = 2,
    CameraDisconnect = 3,
    CameraConnect = 5,
};

class CameraLink
{
public:
    static constexpr size_t NameField = 20;
    static constexpr size_t ReplyField = 256;

    explicit CameraLink(CameraTransport transport = CameraTransport::controller());

    int writeCameraNames(const std::array<std::string, kCoorCount>& names);
    int writeTcpParams(const CameraInfo& info);
    int writeTriggerParams(const CameraInfo& info);
    int sendCameraCmd(uint32_t subCode, const std::string& trigger);
    int readCameraState(int32_t& recvState, int32_t& connected);
    int readCameraReply(std::string& reply);
    int readIoState(uint64_t& w0, uint64_t& outputs);
    int readIoForceState(std::array<uint64_t, 4>& words);
    int writeIoForceState(const std::array<uint64_t, 4>& words);

private:
    CameraTransport m_t;
};

} // namespace VisionCalibration
