/*
 * Exchanges camera settings, commands, replies and I/O words with the controller as fixed-layout
 * records. Each method builds a zeroed record, puts its fields at fixed byte offsets, passes it to
 * one of the three transport functions and returns that function's code. A read gets its answer in
 * the same record and fills the caller's outputs only when the code is 0, so they keep their old
 * values on failure. Fields start at byte 6 of a command record and at byte 3 of a bulk payload.
 */
#include "CameraLink.h"

#include <RecordBytes.h>

#include <algorithm>
#include <cstring>

namespace VisionCalibration {

namespace {

using RecordBytes::get;
using RecordBytes::put;

// Offsets into a command record count from the start of the record itself, so its header fields
// are included.
uint8_t* bytes(tagUnRealCmdInfo& r) { return reinterpret_cast<uint8_t*>(&r); }

// The text's bytes cut to the field; the rest of the field stays zero.  Texts are UTF-8:
// a character that does not fit whole is left out, never halved.
void putText(uint8_t* base, size_t offset, size_t field, const std::string& text)
{
    // With a field of 8 and seven ASCII letters followed by a three-byte character, n starts at 8,
    // steps back over the continuation byte and stops at 7. A text that fills the field has no
    // zero after it.
    size_t n = std::min(text.size(), field);
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    std::memset(base + offset, 0, field);
    std::memcpy(base + offset, text.data(), n);
}

// The direction is 1 for reads and 2 for writes; the same id can serve both, as 1138 and 961 do.
tagUnRealCmdInfo commandRecord(uint16_t id, uint8_t direction)
{
    tagUnRealCmdInfo r;
    std::memset(&r, 0, sizeof r);
    r.CmdId = id;
    r.Dir = direction;
    return r;
}

tagExtraDataIo bulkRecord(uint16_t id, uint8_t kind)
{
    tagExtraDataIo r;
    std::memset(&r, 0, sizeof r);
    r.CmdId = id;
    r.Head1 = 1;
    r.Head2 = 1;
    r.Length = sizeof r.Payload;
    r.Payload[0] = kind;   // 1 request, 2 write
    return r;
}

// A GB2312 name cut to the field at a character boundary: a two-byte character that does not
// fit whole is left out rather than halved.
std::string nameInField(const std::string& name, size_t field)
{
    // A byte of 0x80 or more starts a two-byte character: three of them in a field of 5 leave 4
    // bytes.
    size_t n = 0;
    while (n < name.size()) {
        const size_t step = static_cast<unsigned char>(name[n]) >= 0x80 ? 2 : 1;
        if (n + step > field)
            break;
        n += step;
    }
    // A name that ends in half a character takes n one past its end, hence the limit.
    return name.substr(0, std::min(n, name.size()));
}

} // namespace

// The three calls are held as functions, so a CameraLink can be given others and work without a
// controller.
CameraTransport CameraTransport::controller()
{
    CameraTransport t;
    t.command = [](tagUnRealCmdInfo& r) { return Technology::Communication_UnRealCmdInfo(&r, -1); };
    t.bulkRead = [](tagExtraDataIo& r) { return Technology::Communication_Read_ExtraDataIo(&r, -1); };
    t.bulkWrite = [](tagExtraDataIo& r) { return Technology::Communication_Write_ExtraDataIo(&r, -1); };
    return t;
}

CameraLink::CameraLink(CameraTransport transport) : m_t(std::move(transport)) {}

int CameraLink::writeCameraNames(const std::array<std::string, kCoorCount>& names)
{
    tagExtraDataIo r = bulkRecord(1148, 2);
    // The names go out together, so changing one means passing them all. They are cut by the
    // GB2312 rule first; putText then finds them short enough and does not apply its UTF-8 rule to
    // them.
    for (size_t i = 0; i < names.size(); ++i)
        putText(r.Payload, 3 + i * NameField, NameField, nameInField(names[i], NameField));
    return m_t.bulkWrite(r);
}

int CameraLink::writeTcpParams(const CameraInfo& info)
{
    tagUnRealCmdInfo r = commandRecord(1136, 2);
    uint8_t* b = bytes(r);
    // The fields lie end to end: 6 + 16 = 22, then 30, 38, 42 after the four-byte port, and 58.
    // Changing one width moves all that follow.
    putText(b, 6, 16, info.Ip);
    putText(b, 22, 8, info.TcpSeparator);
    putText(b, 30, 8, info.TcpTerminator);
    put<uint32_t>(b, 38, uint32_t(info.Port));
    putText(b, 42, 16, info.TcpTrigger);
    putText(b, 58, 8, info.TcpHead);
    return m_t.command(r);
}

int CameraLink::writeTriggerParams(const CameraInfo& info)
{
    tagUnRealCmdInfo r = commandRecord(1137, 2);
    uint8_t* b = bytes(r);
    b[6] = uint8_t(info.TriggerType);
    // Held to one byte: 300 is sent as 255, where a plain cast would turn it into 44.
    b[7] = uint8_t(std::clamp(info.TriggerIoId, 0, 255));
    b[8] = uint8_t(info.TriggerIoEdge);
    return m_t.command(r);
}

int CameraLink::sendCameraCmd(uint32_t subCode, const std::string& trigger)
{
    tagUnRealCmdInfo r = commandRecord(1138, 2);
    put<uint32_t>(bytes(r), 6, subCode);
    putText(bytes(r), 10, 16, trigger);
    return m_t.command(r);
}

// Uses the id of sendCameraCmd with the read direction; the two states come back where that
// command puts its sub-code and trigger.
int CameraLink::readCameraState(int32_t& recvState, int32_t& connected)
{
    tagUnRealCmdInfo r = commandRecord(1138, 1);
    const int rt = m_t.command(r);
    if (rt == 0) {
        recvState = get<int32_t>(bytes(r), 6);
        connected = get<int32_t>(bytes(r), 10);
    }
    return rt;
}

int CameraLink::readCameraReply(std::string& reply)
{
    tagExtraDataIo r = bulkRecord(1452, 1);
    const int rt = m_t.bulkRead(r);
    if (rt == 0) {
        // Up to the first zero byte, never past the field (a reply without one is taken whole).
        const auto* text = reinterpret_cast<const char*>(r.Payload + 3);
        reply.assign(text, strnlen(text, ReplyField));
    }
    return rt;
}

int CameraLink::readIoState(uint64_t& w0, uint64_t& outputs)
{
    tagUnRealCmdInfo r = commandRecord(977, 1);
    const int rt = m_t.command(r);
    if (rt == 0) {
        w0 = get<uint64_t>(bytes(r), 6);
        outputs = get<uint64_t>(bytes(r), 14);
    }
    return rt;
}

int CameraLink::readIoForceState(std::array<uint64_t, 4>& words)
{
    tagUnRealCmdInfo r = commandRecord(961, 1);
    const int rt = m_t.command(r);
    if (rt == 0)
        for (size_t i = 0; i < 4; ++i)
            words[i] = get<uint64_t>(bytes(r), 6 + 8 * i);
    return rt;
}

// Replaces all four words at once, so to change a single bit, read them with readIoForceState
// first and send the rest back unchanged.
int CameraLink::writeIoForceState(const std::array<uint64_t, 4>& words)
{
    tagUnRealCmdInfo r = commandRecord(961, 2);
    for (size_t i = 0; i < 4; ++i)
        put<uint64_t>(bytes(r), 6 + 8 * i, words[i]);
    return m_t.command(r);
}

} // namespace VisionCalibration
