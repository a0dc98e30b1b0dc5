// Fuzz entry of the record decoder: the controller's replies are the input.  The first byte
// picks the operation; each reply overwrites the record with the next bytes of the input
// (the id and header words stay, as a controller could change anything else).  Every copy
// must stay inside the record and the caller's buffers.

#include <ControllerLink.h>

#include <cstdint>
#include <cstring>

namespace {

struct Replies {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    int calls = 0;

    int answer(void* record, size_t recordSize)
    {
        if (++calls > 64)
            return 1;   // a controller that keeps paging forever is cut off by the caller's limit
        const size_t n = std::min(recordSize - 2, size - at);
        std::memcpy(static_cast<uint8_t*>(record) + 2, data + at, n);
        at += n;
        return n > 0 && data[at - 1] == 0xEE ? 0x55 : 0;   // a failing exchange now and then
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace FollowCraft;
    if (size < 1)
        return 0;
    Replies r{data + 1, size - 1};
    RecordTransport t;
    t.command = [&](tagUnRealCmdInfo& rec) { return r.answer(&rec, sizeof rec); };
    t.bulkRead = [&](tagExtraDataIo& rec) { return r.answer(&rec, sizeof rec); };
    t.bulkWrite = [&](tagExtraDataIo& rec) { return r.answer(&rec, sizeof rec); };
    ControllerLink link(t);

    switch (data[0] % 12) {
    case 0: { uint8_t b = 0; uint16_t n = 0; std::vector<uint16_t> v(data[0] / 12 * 3); link.readVisionMonitorHeader(b, n, v, 1); break; }
    case 1: { std::vector<uint8_t> buf(data[0] % 2 ? 1024 : 17); link.readVisionMonitorPages(buf, 2, 1); break; }
    case 2: { std::vector<uint8_t> s(1024), items(1 + 50 * 26); link.readMasterVisionData(s, items, {0, uint16_t(data[0] % 27), 0}); break; }
    case 3: { std::vector<uint8_t> items(1 + 50 * 50); link.readSlaveVisionData(items, {0, 0, uint16_t(data[0] % 51)}); break; }
    case 4: { std::vector<uint8_t> items(7); link.readSlaveVisionData(items, {0, 0, 50}); break; }
    case 5: { std::array<std::string, 4> a; std::array<uint32_t, 4> p{}; std::array<uint8_t, 4> c{}; link.readMasterConnectInfo(a, p, c); break; }
    case 6: { std::string a; uint32_t p = 0; uint8_t s = 0; link.readRemoteDeviceInfo(1, a, p, s); link.readSlaveConnectInfo(1, a, p); break; }
    case 7: { std::array<uint32_t, 56> w{}; link.readMonitorData(1, w); break; }
    case 8: { VisionConnectPara b; link.readVisionCommParam(b); if (std::strlen(b.Data) > 255) __builtin_trap(); break; }
    case 9: { std::array<double, 36> pts{}; std::array<double, 17> out{}; link.calibrateBelt(pts, out); break; }
    case 10: { int64_t pos = 0; uint16_t t2 = 0; link.readBeltPosition(0, 1, pos, t2); std::array<uint8_t, 5> b{}; link.readOneToMoreCfg(b); break; }
    case 11: { std::array<uint32_t, 90> blk{}; link.offsetRobotPoints(blk); std::array<uint64_t, 4> w{}; link.readForcedIo(w); break; }
    }
    return 0;
}
