/*
 * Turns controller requests into fixed-layout records: a helper builds a cleared record, the
 * parameters go in at byte offsets, a transport function sends it, and the reply is read from the
 * same record. Command records carry the short exchanges, bulk records the parameter blocks, point
 * sets and vision lists. Transport results are passed on unchanged, and outputs are written only
 * after a 0 result, so callers must test the result first. The transport is the only state kept
 * between calls; the paged vision reads can leave earlier pages copied when a later request fails.
 */
#include "ControllerLink.h"

#include <RecordBytes.h>

#include <algorithm>
#include <cstring>

namespace FollowCraft {

namespace {

using RecordBytes::get;
using RecordBytes::put;

// Offsets used with this view count from the start of the whole record, header included.
uint8_t* bytes(tagUnRealCmdInfo& r) { return reinterpret_cast<uint8_t*>(&r); }

// A 16-byte text field: up to its first zero, at most 16 bytes even without one.
std::string text16(const uint8_t* field)
{
    const auto* c = reinterpret_cast<const char*>(field);
    return std::string(c, strnlen(c, 16));
}

} // namespace

RecordTransport RecordTransport::controller()
{
    RecordTransport t;
    t.command = [](tagUnRealCmdInfo& r) { return Technology::Communication_UnRealCmdInfo(&r, -1); };
    t.bulkRead = [](tagExtraDataIo& r) { return Technology::Communication_Read_ExtraDataIo(&r, -1); };
    t.bulkWrite = [](tagExtraDataIo& r) { return Technology::Communication_Write_ExtraDataIo(&r, -1); };
    return t;
}

tagUnRealCmdInfo newCommandRecord(uint16_t id, uint8_t direction)
{
    tagUnRealCmdInfo r;
    // Request bytes that a method does not set go out as zero, which is why the methods fill in
    // only their own fields.
    std::memset(bytes(r) + 4, 0, sizeof r - 4);
    r.CmdId = id;
    r.Dir = direction;
    r.Reserved = 0;
    return r;
}

tagExtraDataIo newBulkRecord(uint16_t id, uint32_t head1)
{
    tagExtraDataIo r;
    std::memset(r.Payload, 0, sizeof r.Payload);
    r.CmdId = id;
    r.Reserved[0] = r.Reserved[1] = 0;
    r.Head1 = head1;
    r.Head2 = 1;
    // The length is 864 for every request, however few payload bytes it uses; the reply limits in
    // the header are derived from the same figure.
    r.Length = 864;
    return r;
}

// Every exchange goes through the functions given here, so a caller can substitute its own. A
// function left empty throws std::bad_function_call when it is called.
ControllerLink::ControllerLink(RecordTransport transport) : m_t(std::move(transport)) {}

// --- command records ---------------------------------------------------------------------

int ControllerLink::writeForcedIo(const std::array<uint64_t, 4>& words)
{
    tagUnRealCmdInfo r = newCommandRecord(961, 2);
    // The four words lie back to back at 6, 14, 22 and 30; readForcedIo takes them from the same
    // places.
    for (size_t i = 0; i < 4; ++i)
        put(bytes(r), 6 + 8 * i, words[i]);
    return m_t.command(r);
}

int ControllerLink::readForcedIo(std::array<uint64_t, 4>& words)
{
    tagUnRealCmdInfo r = newCommandRecord(961, 1);
    const int rt = m_t.command(r);
    // After a failed exchange the caller's words keep their old values.
    if (rt == 0)
        for (size_t i = 0; i < 4; ++i)
            words[i] = get<uint64_t>(bytes(r), 6 + 8 * i);
    return rt;
}

int ControllerLink::readIoData(uint64_t& w0, uint64_t& w1)
{
    tagUnRealCmdInfo r = newCommandRecord(977, 1);
    const int rt = m_t.command(r);
    if (rt == 0) {
        w0 = get<uint64_t>(bytes(r), 6);
        w1 = get<uint64_t>(bytes(r), 14);
    }
    return rt;
}

int ControllerLink::commitBeltParam(uint16_t belt, uint16_t group)
{
    tagUnRealCmdInfo r = newCommandRecord(1553, 2);
    put(bytes(r), 6, belt);
    put(bytes(r), 8, group);
    return m_t.command(r);
}

int ControllerLink::readBeltPosition(uint16_t belt, uint16_t kind, int64_t& position, uint16_t& triggers)
{
    tagUnRealCmdInfo r = newCommandRecord(1554, 1);
    // Belt and kind occupy 6 to 9, and the reply's position follows at 10 with the trigger count
    // right behind its eight bytes, at 18.
    put(bytes(r), 6, belt);
    put(bytes(r), 8, kind);
    const int rt = m_t.command(r);
    if (rt == 0) {
        position = get<int64_t>(bytes(r), 10);
        triggers = get<uint16_t>(bytes(r), 18);
    }
    return rt;
}

int ControllerLink::clearWorkpieceBeyondBoundaryNum(uint16_t belt)
{
    tagUnRealCmdInfo r = newCommandRecord(1556, 2);
    put(bytes(r), 6, belt);
    return m_t.command(r);
}

int ControllerLink::calcAccuracy(uint16_t belt, const std::array<double, 3>& point,
                                 std::array<double, 3>& result)
{
    tagUnRealCmdInfo r = newCommandRecord(1560, 1);
    put(bytes(r), 6, belt);
    put(bytes(r), 8, point[0]);
    put(bytes(r), 16, point[1]);
    // The angle does not follow Y directly: 24, 32 and 40 are the places where the reply puts the
    // converted X, Y and A.
    put(bytes(r), 48, point[2]);   // 24, 32, 40 go as zero
    const int rt = m_t.command(r);
    if (rt == 0)
        for (size_t i = 0; i < 3; ++i)
            result[i] = get<double>(bytes(r), 24 + 8 * i);
    return rt;
}

int ControllerLink::readMasterConnectInfo(std::array<std::string, 4>& addresses,
                                          std::array<uint32_t, 4>& ports,
                                          std::array<uint8_t, 4>& connected)
{
    tagUnRealCmdInfo r = newCommandRecord(1568, 1);
    const int rt = m_t.command(r);
    if (rt == 0)
        for (size_t i = 0; i < 4; ++i) {
            // Four 16-byte texts from 6 end at 70, where four 32-bit ports begin; those end at 86,
            // where one connection byte per entry begins. Entry 2 is thus read from 38, 78 and 88.
            addresses[i] = text16(bytes(r) + 6 + 16 * i);
            ports[i] = get<uint32_t>(bytes(r), 70 + 4 * i);
            connected[i] = bytes(r)[86 + i];
        }
    return rt;
}

int ControllerLink::cmdDisconnectAllSlave()
{
    tagUnRealCmdInfo r = newCommandRecord(1569, 2);
    return m_t.command(r);
}

int ControllerLink::readMasterSlaveState(uint8_t operation, uint8_t& state)
{
    tagUnRealCmdInfo r = newCommandRecord(1570, 1);
    bytes(r)[6] = operation;
    const int rt = m_t.command(r);
    // The operation asked for stays at 6 and the answer comes at 7, so the two do not share a
    // byte.
    if (rt == 0)
        state = bytes(r)[7];
    return rt;
}

int ControllerLink::readSlaveConnectInfo(uint8_t index, std::string& address, uint32_t& port)
{
    tagUnRealCmdInfo r = newCommandRecord(1571, 1);
    bytes(r)[6] = index;
    const int rt = m_t.command(r);
    if (rt == 0) {
        // The text field covers 7 to 22, which puts the port at 23.
        address = text16(bytes(r) + 7);
        port = get<uint32_t>(bytes(r), 23);
    }
    return rt;
}

int ControllerLink::setMonitorBelt(uint8_t belt)
{
    tagUnRealCmdInfo r = newCommandRecord(1572, 2);
    bytes(r)[6] = belt;
    return m_t.command(r);
}

int ControllerLink::readRemoteDeviceInfo(uint8_t index, std::string& address, uint32_t& port,
                                         uint8_t& state)
{
    tagUnRealCmdInfo r = newCommandRecord(1573, 1);
    bytes(r)[6] = index;
    const int rt = m_t.command(r);
    if (rt == 0) {
        address = text16(bytes(r) + 7);
        port = get<uint32_t>(bytes(r), 23);
        // This reply has the layout of readSlaveConnectInfo with one state byte added behind the
        // port.
        state = bytes(r)[27];
    }
    return rt;
}

// The parameter is called `out` here because the header's name `bytes` would hide the helper used
// in the body.
int ControllerLink::readOneToMoreCfg(std::array<uint8_t, 5>& out)
{
    tagUnRealCmdInfo r = newCommandRecord(1578, 1);
    const int rt = m_t.command(r);
    if (rt == 0)
        std::memcpy(out.data(), bytes(r) + 6, 5);
    return rt;
}

// --- bulk records ------------------------------------------------------------------------

int ControllerLink::readMonitorData(uint16_t belt, std::array<uint32_t, 56>& words)
{
    tagExtraDataIo r = newBulkRecord(1555);
    r.Payload[0] = 1;
    put(r.Payload, 1, belt);
    const int rt = m_t.bulkRead(r);
    // The reply data start behind the request's own three bytes, the leading 1 and the 16-bit belt
    // number; 56 words make 224 bytes.
    if (rt == 0)
        std::memcpy(words.data(), r.Payload + 3, sizeof words);
    return rt;
}

int ControllerLink::offsetRobotPoints(std::array<uint32_t, 90>& block)
{
    tagExtraDataIo r = newBulkRecord(1557);
    r.Payload[0] = 1;
    // The block is both input and output at offset 1. It is overwritten only on success, so after
    // a failure the caller still holds the points it sent.
    std::memcpy(r.Payload + 1, block.data(), sizeof block);
    const int rt = m_t.bulkRead(r);
    if (rt == 0)
        std::memcpy(block.data(), r.Payload + 1, sizeof block);
    return rt;
}

int ControllerLink::calibrateBelt(const std::array<double, 36>& points, std::array<double, 17>& result)
{
    tagExtraDataIo r = newBulkRecord(1558);
    r.Payload[0] = 1;
    std::memcpy(r.Payload + 1, points.data(), sizeof points);
    const int rt = m_t.bulkRead(r);
    // 36 doubles go out and 17 come back from the same offset, so the reply overlays the request
    // points in the record.
    if (rt == 0)
        std::memcpy(result.data(), r.Payload + 1, sizeof result);
    return rt;
}

int ControllerLink::readVisionCommParam(VisionConnectPara& block)
{
    tagExtraDataIo r = newBulkRecord(1559);
    r.Payload[0] = 1;
    // The caller's block is sent along with the read request, so it must be initialised before the
    // call.
    std::memcpy(r.Payload + 1, &block, sizeof block);
    const int rt = m_t.bulkRead(r);
    if (rt == 0) {
        std::memcpy(&block, r.Payload + 1, sizeof block);
        // Texts of the block stay terminated whatever the controller sent.
        block.IPAddr[sizeof block.IPAddr - 1] = 0;
        block.Separator[sizeof block.Separator - 1] = 0;
        block.Terminator[sizeof block.Terminator - 1] = 0;
        block.HeadTcp[sizeof block.HeadTcp - 1] = 0;
        block.Data[sizeof block.Data - 1] = 0;
    }
    return rt;
}

int ControllerLink::writeVisionCommParam(const VisionConnectPara& block)
{
    tagExtraDataIo r = newBulkRecord(1559);
    // The first payload byte is 2 for a write, where readVisionCommParam sends 1 under the same
    // id.
    r.Payload[0] = 2;
    std::memcpy(r.Payload + 1, &block, sizeof block);
    return m_t.bulkWrite(r);
}

int ControllerLink::readVisionMonitorHeader(uint8_t& beltByte, uint16_t& count,
                                            std::vector<uint16_t>& values, uint8_t side)
{
    tagExtraDataIo r = newBulkRecord(1575, 1);
    r.Payload[0] = side;
    r.Payload[1] = 1;
    const int rt = m_t.bulkRead(r);
    if (rt != 0)
        return rt;
    beltByte = r.Payload[2];
    count = get<uint16_t>(r.Payload, 10);
    // Limited by the reported count, by the record (12 + 2 x 426 = 864) and by the caller's room.
    // With a count of 500 and room for 100, 100 values are copied while `count` still says 500, so
    // callers must not loop up to `count` alone.
    const size_t n = std::min({size_t(count), size_t(HeaderValueRoom), values.size()});
    for (size_t i = 0; i < n; ++i)
        values[i] = get<uint16_t>(r.Payload, 12 + 2 * i);
    return 0;
}

// Fetches a stream in at most two requests. With a total of 1000 and a first part of 846, the
// first reply fills the buffer up to 846 and the second adds the remaining 154.
int ControllerLink::readVisionMonitorPages(std::vector<uint8_t>& buffer, uint8_t a, uint8_t b)
{
    tagExtraDataIo r = newBulkRecord(1575, 0);
    uint8_t* p = r.Payload;
    p[0] = 1; p[1] = 0; p[2] = a; p[3] = b; p[4] = 1; p[8] = 0; p[9] = 0;
    int rt = m_t.bulkRead(r);
    if (rt != 0)
        return rt;
    const uint32_t total = get<uint32_t>(p, 10);
    const uint32_t first = get<uint32_t>(p, 14);
    // Never more than one reply holds, nor more than the buffer takes.
    const size_t firstCopy = std::min({size_t(first), size_t(total), size_t(StreamRoom), buffer.size()});
    std::memcpy(buffer.data(), p + 18, firstCopy);
    if (total == first)
        return 0;
    // The reply came back in the same record, so the request bytes are set again; 2 in p[8] and
    // p[9] replaces the zeros of the first request.
    r.CmdId = 1575;
    p[0] = 1; p[1] = 0; p[2] = a; p[3] = b; p[4] = 1; p[8] = 2; p[9] = 2;
    rt = m_t.bulkRead(r);
    if (rt != 0)
        return rt;
    if (total <= first)
        return 0;
    // The first copy was limited to the buffer size, so this subtraction cannot wrap. If the
    // second request fails, the first part is already in the buffer.
    const size_t rest = std::min({size_t(total - first), size_t(StreamRoom),
                                  buffer.size() - firstCopy});
    std::memcpy(buffer.data() + firstCopy, p + 18, rest);
    return 0;
}

// Walks a paged list and packs the items of all pages into slots of fixed width. The caller sizes
// `items` beforehand, since nothing is enlarged here, and slots that receive no item keep their
// old content.
int ControllerLink::itemList(uint8_t side, uint8_t a, uint8_t b, uint8_t kind, size_t itemSize,
                             size_t slotSize, std::vector<uint8_t>& items)
{
    tagExtraDataIo r = newBulkRecord(1575, 0);
    uint8_t* p = r.Payload;
    p[0] = side; p[1] = 0; p[2] = a; p[3] = b; p[4] = kind; p[8] = 0; p[9] = 0;
    int rt = m_t.bulkRead(r);
    if (rt != 0)
        return rt;
    size_t kept = 0;
    uint8_t lastIndex = p[9];
    const uint32_t total = get<uint32_t>(p, 10);
    if (!items.empty())
        items[0] = uint8_t(total & 0xFF);
    // An item size of 0 would divide by zero; it gives no items per reply, so the pages are walked
    // without copying. With 20-byte items one reply holds 846 / 20 = 42.
    const size_t perReply = itemSize ? size_t(StreamRoom) / itemSize : 0;
    for (;;) {
        const int32_t inPage = get<int32_t>(p, 14);
        // A page holds at most what fits behind p[18]; a negative count holds nothing.
        const size_t n = inPage > 0 ? std::min(size_t(inPage), perReply) : 0;
        for (size_t k = 0; k < n && kept < size_t(MaxItems); ++k, ++kept) {
            const size_t at = 1 + kept * slotSize;
            // A slot is filled only if the whole item fits. When room runs out the copying stops,
            // but the remaining pages are still requested.
            if (at + itemSize > items.size())
                break;
            std::memcpy(items.data() + at, p + 18 + k * itemSize, itemSize);
        }
        const uint8_t pages = p[8];
        // p[8] is compared as the last page index: with 2 in it and a first index of 0, pages 1
        // and 2 are requested and the loop then ends. The index rises by one per round, so a
        // byte-sized p[8] bounds the number of requests.
        if (pages <= lastIndex)
            return 0;
        r.CmdId = 1575;
        r.Length = 864;
        p[0] = side; p[1] = 0; p[2] = a; p[3] = b; p[4] = kind;
        p[8] = pages;
        p[9] = uint8_t(lastIndex + 1);
        // The total from the first reply is sent back with every further request, even if a later
        // reply carried another.
        put(p, 10, total);
        rt = m_t.bulkRead(r);
        if (rt != 0)
            return rt;
        // A reply for another page would put its items in the wrong order, so it ends the read;
        // items of earlier pages remain in place.
        if (p[9] != uint8_t(lastIndex + 1))
            return ListRefused;
        lastIndex = p[9];
    }
}

int ControllerLink::readMasterVisionData(std::vector<uint8_t>& stream, std::vector<uint8_t>& items,
                                         const std::vector<uint16_t>& sizes)
{
    const size_t itemSize = sizes.size() > 1 ? sizes[1] : 0;
    // The limit equals the slot width, so an item cannot run into the next slot. All 50 slots take
    // 1 + 50 x 26 = 1301 bytes of `items`.
    if (itemSize > 26)
        return ListRefused;
    // The stream reader only copies into existing room, so the buffer must be enlarged before the
    // call.
    if (stream.size() < 1024)
        stream.resize(1024);
    const int rt = readVisionMonitorPages(stream, 2, 1);
    // The item list is requested only once the stream has been read, so a failure here leaves
    // `items` unchanged.
    if (rt != 0)
        return rt;
    return itemList(1, 2, 2, 2, itemSize, 26, items);
}

int ControllerLink::readSlaveVisionData(std::vector<uint8_t>& items, const std::vector<uint16_t>& sizes)
{
    const size_t itemSize = sizes.size() > 2 ? sizes[2] : 0;
    // As for the master list, but with 50-byte slots: all 50 need 2501 bytes in `items`.
    if (itemSize > 50)
        return ListRefused;
    return itemList(2, 1, 1, 3, itemSize, 50, items);
}

} // namespace FollowCraft
