// The controller side of the command (134-byte) and bulk (880-byte) exchanges: one handler
// per command id validates the request, answers into the same record and records the bytes.

#include "BeltFile_p.h"
#include "BeltTraffic_p.h"
#include "Bytes_p.h"
#include "ControllerSide.h"
#include "Conveyor.h"

#include "../Camera/CameraLink.h"
#include "../FtpStore.h"
#include "../Vision/VisionSide.h"
#include "../Vision/CameraSide_p.h"
#include "../ServiceCall_p.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cmath>
#include <functional>
#include <map>
#include <mutex>

namespace sim {
namespace conveyor {

namespace {

// runHandler copies this many bytes from the caller's record before anything is checked, so a
// shorter buffer would be read past its end.
constexpr int CommandSize = 134;
constexpr int BulkSize = 880;
// The payload fills the bulk record behind its 16 header bytes: 880 - 16 = 864. bulk() refuses a
// record whose length word differs.
constexpr int PayloadSize = 864;
constexpr int D = 6;        // command data offset
constexpr int P = 16;       // bulk payload offset

// Guards g_log alone. It is taken after the handler has returned, so it is not held while
// simulator state is read or changed.
std::mutex g_logMutex;
std::vector<Exchange> g_log;

// Derives the position from the clock, rounded to the nearest count: base 1000 at 500 counts per
// second gives 1125 after 250 ms. A negative speed counts down. `now` must come from nowMs(), the
// clock of encoderSinceMs.
int64_t positionAt(const BeltSim& b, int64_t now)
{
    return b.encoderBase + int64_t(std::llround(b.speed * double(now - b.encoderSinceMs) / 1000.0));
}

// The belt arrays have 16 entries, so an index from a request or a caller has to pass here before
// it is used as a subscript.
bool validBelt(int belt) { return belt >= 0 && belt < 16; }

// --- command records ---------------------------------------------------------------------

// Request data sits in `d` (record offset 6); the reply is written there too.  The state is
// changed under the simulator's lock through update(), so its events follow.
using CommandHandler = std::function<int(int dir, uint8_t* rec)>;

// Direction 2 stores the four forced words, otherwise they are read back. handleCommand lets only
// 1 and 2 through, so there is no check here.
int forcedIo(int dir, uint8_t* rec)
{
    if (dir == 2) {
        State before;
        // The old state is copied in the same update that writes the new words, so no other change
        // can slip between the two.
        core().update([&](State& s) {
            before = s;
            for (int i = 0; i < 4; ++i)
                s.conveyor.forcedIo[i] = getLe<uint64_t>(rec, D + 8 * i);
        });
        // Runs after the update has finished and hands over the old and new forced words together,
        // since the state now holds only the new ones.
        vision::forcedOutputsChanged(before.conveyor.ioWords[1], before.conveyor.forcedIo[2],
                                     before.conveyor.forcedIo[3], getLe<uint64_t>(rec, D + 16),
                                     getLe<uint64_t>(rec, D + 24));
        return 0;
    }
    const State s = core().snapshot();
    for (int i = 0; i < 4; ++i)
        putLe<uint64_t>(rec, D + 8 * i, s.conveyor.forcedIo[i]);
    return 0;
}

int ioData(int dir, uint8_t* rec)
{
    if (dir != 1)
        return BadRequest;
    const State s = core().snapshot();
    putLe<uint64_t>(rec, D, s.conveyor.ioWords[0]);
    // Forced outputs are merged by OR, so forcing can switch a bit on in the answer but not off:
    // outputs 0101 with forced 0010 read as 0111.
    putLe<uint64_t>(rec, D + 8, s.conveyor.ioWords[1] | s.conveyor.forcedIo[2]);
    return 0;
}

// Belt and group are checked before the file is read, and the file before the state is touched, so
// a refused commit leaves the belt as it was.
int groupCommit(int dir, uint8_t* rec)
{
    if (dir != 2)
        return BadRequest;
    const int belt = getLe<uint16_t>(rec, D);
    const int group = getLe<uint16_t>(rec, D + 2);
    if (!validBelt(belt))
        return BadBelt;
    if (group > 7)
        return BadRequest;
    // The controller takes over the belt file that the pendant has just uploaded.
    BeltTakeOver taken;
    const int r = readUploadedBeltFile(ftp::absolutePath(QStringLiteral("TecParameter/FollowCraftCaliCfg.dat")).toStdString(),
                                       belt, taken);
    if (r != 0)
        return r;
    // One update replaces all the fields, so a snapshot cannot mix old and new calibration. The
    // commit counter also rises when the file holds the same values as before.
    core().update([&](State& s) {
        BeltSim& b = s.conveyor.belts[size_t(belt)];
        b.enabled = taken.enabled;
        b.beltType = taken.beltType;
        b.wobjCoorId = taken.wobjCoorId;
        b.resolution = taken.resolution;
        b.caliMat = taken.caliMat;
        b.lastGroup = group;
        ++b.commits;
    });
    return 0;
}

// Kind 0 answers the running position, kind 1 the one latched by the last trigger. The trigger
// count goes along with both, so a reader can tell a new latch from an old one; as a 16-bit value
// it wraps from 65535 to 0.
int beltPosition(int dir, uint8_t* rec)
{
    const int belt = getLe<uint16_t>(rec, D);
    const int kind = getLe<uint16_t>(rec, D + 2);
    if (dir != 1 || kind > 1)
        return BadRequest;
    if (!validBelt(belt))
        return BadBelt;
    const State s = core().snapshot();
    const BeltSim& b = s.conveyor.belts[size_t(belt)];
    putLe<int64_t>(rec, D + 4, kind == 0 ? positionAt(b, nowMs()) : b.latchedPos);
    putLe<uint16_t>(rec, D + 12, b.triggerCount);
    return 0;
}

int clearBeyondBoundary(int dir, uint8_t* rec)
{
    const int belt = getLe<uint16_t>(rec, D);
    if (dir != 2)
        return BadRequest;
    if (!validBelt(belt))
        return BadBelt;
    // Only the counter is reset; workpieces still queued on the belt stay.
    core().update([&](State& s) { s.conveyor.belts[size_t(belt)].beyondBoundary = 0; });
    return 0;
}

int accuracy(int dir, uint8_t* rec)
{
    const int belt = getLe<uint16_t>(rec, D);
    if (dir != 1)
        return BadRequest;
    if (!validBelt(belt))
        return BadBelt;
    // These offsets count from the start of the record, not from D. The answers at 24 to 47 lie
    // between the inputs y and a, so no input is overwritten.
    const double x = getLe<double>(rec, 8), y = getLe<double>(rec, 16), a = getLe<double>(rec, 48);
    const State s = core().snapshot();
    const auto& m = s.conveyor.belts[size_t(belt)].caliMat;
    // The first two matrix rows map the point: with rows (1 0 10) and (0 1 0), the point (1, 2)
    // becomes (11, 2).
    putLe<double>(rec, 24, m[0] * x + m[1] * y + m[2]);
    putLe<double>(rec, 32, m[3] * x + m[4] * y + m[5]);
    // The matrix's own rotation is read from its first column and added in degrees. For a quarter
    // turn (m[0] = 0, m[3] = 1), 10 becomes 100. The sum is not wrapped, so 170 becomes 260.
    putLe<double>(rec, 40, a + std::atan2(m[3], m[0]) * 180.0 / 3.141592653589);
    return 0;
}

int masterConnectInfo(int dir, uint8_t* rec)
{
    if (dir != 1)
        return BadRequest;
    const OneToMoreSim o = core().snapshot().conveyor.oneToMore;
    // Three arrays follow one another: addresses at 6 to 69, ports at 70 to 85, connection flags
    // at 86 to 89. A 16-byte field keeps 15 characters, just enough for the longest dotted IPv4
    // address.
    for (int i = 0; i < 4; ++i) {
        putText(rec, D + 16 * i, 16, o.masterAddresses[size_t(i)]);
        putLe<uint32_t>(rec, 70 + 4 * i, o.masterPorts[size_t(i)]);
        rec[86 + i] = o.masterConnected[size_t(i)];
    }
    return 0;
}

int disconnectAllSlaves(int dir, uint8_t*)
{
    if (dir != 2)
        return BadRequest;
    // Addresses and ports of the slaves are kept; only their state goes to off line.
    core().update([](State& s) {
        for (auto& sl : s.conveyor.oneToMore.slaves)
            sl.state = 0;
    });
    return 0;
}

// Op 0 disconnects, op 1 connects and op 2 only asks. All three come with direction 1, so this
// read request can change the state.
int masterSlaveState(int dir, uint8_t* rec)
{
    const int op = rec[D];
    if (dir != 1 || op > 2)
        return BadRequest;
    uint8_t state = 0;
    core().update([&](State& s) {
        auto& o = s.conveyor.oneToMore;
        if (op == 0) {
            o.masterSlaveState = 0;
            o.masterConnected.fill(0);
        } else if (op == 1) {
            o.masterSlaveState = 1;
            // Only masters with an address count as connected. With the default addresses the
            // flags become 1, 1, 0, 0.
            for (size_t i = 0; i < 4; ++i)
                o.masterConnected[i] = o.masterAddresses[i].empty() ? 0 : 1;
        }
        // Taken inside the update, so the answer is the state this very request left behind.
        state = o.masterSlaveState;
    });
    rec[D + 1] = state;
    return 0;
}

int slaveConnectInfo(int dir, uint8_t* rec)
{
    // The index is one unsigned byte, so the upper bound is the only check it needs. The address
    // follows at once, which puts the port at the unaligned offset 23; putLe copies bytes and
    // copes with that.
    const int index = rec[D];
    if (dir != 1 || index >= 4)
        return BadRequest;
    const RemoteDeviceSim sl = core().snapshot().conveyor.oneToMore.slaves[size_t(index)];
    putText(rec, D + 1, 16, sl.address);
    putLe<uint32_t>(rec, D + 17, sl.port);
    return 0;
}

int monitorBelt(int dir, uint8_t* rec)
{
    const int belt = rec[D];
    if (dir != 2)
        return BadRequest;
    // 255 tells the controller that no belt is watched.
    if (!validBelt(belt) && belt != 255)
        return BadBelt;
    // The choice is kept twice, with -1 for none in one place and 255 in the other. Both change in
    // one update so that they agree; visionMonitor reports the byte form.
    core().update([&](State& s) {
        s.conveyor.monitorBelt = belt == 255 ? -1 : belt;
        s.conveyor.oneToMore.monitorBelt = uint8_t(belt);
    });
    return 0;
}

int remoteDeviceInfo(int dir, uint8_t* rec)
{
    const int index = rec[D];
    if (dir != 1 || index >= 4)
        return BadRequest;
    // Same layout as slaveConnectInfo, with the device state added behind the port.
    const RemoteDeviceSim d = core().snapshot().conveyor.oneToMore.remoteDevices[size_t(index)];
    putText(rec, D + 1, 16, d.address);
    putLe<uint32_t>(rec, D + 17, d.port);
    rec[D + 21] = d.state;
    return 0;
}

int oneToMoreConfig(int dir, uint8_t* rec)
{
    if (dir != 1)
        return BadRequest;
    const auto cfg = core().snapshot().conveyor.oneToMore.config;
    std::copy(cfg.begin(), cfg.end(), rec + D);
    return 0;
}

// The table is built on the first call, which C++ makes safe between threads, and is not changed
// afterwards, so lookups need no lock.
const std::map<uint16_t, CommandHandler>& commandHandlers()
{
    // The vision camera's ids (1136, 1137, 1138) are answered by Vision/CameraSide.cpp.
    static const std::map<uint16_t, CommandHandler> handlers = {
        {961, forcedIo}, {977, ioData}, {1553, groupCommit}, {1554, beltPosition},
        {1556, clearBeyondBoundary}, {1560, accuracy}, {1568, masterConnectInfo},
        {1569, disconnectAllSlaves}, {1570, masterSlaveState}, {1571, slaveConnectInfo},
        {1572, monitorBelt}, {1573, remoteDeviceInfo}, {1578, oneToMoreConfig},
        {1136, vision::cameraTcpParams}, {1137, vision::cameraTriggerParams}, {1138, vision::cameraCommand},
    };
    return handlers;
}

// --- bulk records ------------------------------------------------------------------------

using BulkHandler = std::function<int(uint8_t* p, uint8_t* rec)>;

int monitorData(uint8_t* p, uint8_t*)
{
    const int belt = getLe<uint16_t>(p, 1);
    if (p[0] != 1)
        return BadRequest;
    if (!validBelt(belt))
        return BadBelt;
    // The belt's workpieces are brought up to now before it is reported.
    const int64_t now = nowMs();
    // Moving the belt on and writing the report share one update and one `now`, so the reported
    // workpieces and encoder position belong to the same instant.
    core().update([&](State& s) {
        advanceBelt(s.conveyor.belts[size_t(belt)], s.conveyor.traffic[size_t(belt)], now);
        writeWorkingData(s.conveyor.belts[size_t(belt)], now, p + 3);
    });
    return 0;
}

// The disc computation of the teach-point offsets: the block (type, angle, count, user frame,
// points) comes back with the points turned by the angle (degrees) about the disc centre, the
// origin of the belt's work object in which the points are given.
int robotPointOffset(uint8_t* p, uint8_t*)
{
    if (p[0] != 1)
        return BadRequest;
    uint8_t* block = p + 1;
    const int32_t type = getLe<int32_t>(block, 0);
    const double angle = getLe<double>(block, 8);
    const int32_t count = getLe<int32_t>(block, 16);
    // Nine point slots exist, so a larger count would read beyond the inputs. A NaN or infinite
    // angle is refused before it can spread into the results.
    if (type != 1 || count < 1 || count > 9 || !std::isfinite(angle))
        return BadRequest;
    const double rad = angle * 3.141592653589 / 180.0;
    const double c = std::cos(rad), s = std::sin(rad);
    // All nine result slots are written, the unused ones with zero, so no bytes of the request
    // remain there. Inputs take 72 to 215 and results start at 216, so they do not overlap.
    for (int i = 0; i < 9; ++i) {
        const double x = i < count ? getLe<double>(block, 72 + 16 * i) : 0.0;
        const double y = i < count ? getLe<double>(block, 72 + 16 * i + 8) : 0.0;
        // Plain rotation, counter-clockwise for a positive angle: 90 degrees turns (10, 0) into
        // (0, 10), apart from rounding.
        putLe<double>(block, 216 + 16 * i, i < count ? c * x - s * y : 0.0);
        putLe<double>(block, 216 + 16 * i + 8, i < count ? s * x + c * y : 0.0);
    }
    return 0;
}

// Least-squares affine map from the nine vision points to the nine robot points:
// the matrix rows (a b c; d e f; 0 0 1) and, as errors, the mean and the largest residual
// in X, Y and in distance, then the point of the largest distance and the count.
int calibration(uint8_t* p, uint8_t*)
{
    if (p[0] != 1)
        return BadRequest;
    // The points are copied out first, because the payload is not aligned for doubles and the
    // reply is later written over the same bytes.
    double v[18], r[18];
    std::memcpy(v, p + 1, sizeof v);
    std::memcpy(r, p + 1 + sizeof v, sizeof r);
    double sxx = 0, sxy = 0, syy = 0, sx = 0, sy = 0, n = 9;
    for (int i = 0; i < 9; ++i) {
        const double x = v[2 * i], y = v[2 * i + 1];
        sxx += x * x; sxy += x * y; syy += y * y; sx += x; sy += y;
    }
    // Normal equations M * (a, b, c) = rhs with M = [[sxx sxy sx][sxy syy sy][sx sy n]].
    const double M[3][3] = {{sxx, sxy, sx}, {sxy, syy, sy}, {sx, sy, n}};
    const double det = M[0][0] * (M[1][1] * M[2][2] - M[1][2] * M[2][1])
                     - M[0][1] * (M[1][0] * M[2][2] - M[1][2] * M[2][0])
                     + M[0][2] * (M[1][0] * M[2][1] - M[1][1] * M[2][0]);
    if (std::fabs(det) < 1e-9)
        return BadRequest;   // the vision points lie on a line
    // Cramer's rule: unknown k is the determinant of M with column k replaced by the right-hand
    // side, divided by det. Column 0 fits robot X and column 1 robot Y, both against the same
    // vision points.
    auto solve = [&](int col) {
        double rhs[3] = {0, 0, 0};
        for (int i = 0; i < 9; ++i) {
            const double x = v[2 * i], y = v[2 * i + 1], t = r[2 * i + col];
            rhs[0] += x * t; rhs[1] += y * t; rhs[2] += t;
        }
        double out[3];
        for (int k = 0; k < 3; ++k) {
            double A[3][3];
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    A[i][j] = j == k ? rhs[i] : M[i][j];
            out[k] = (A[0][0] * (A[1][1] * A[2][2] - A[1][2] * A[2][1])
                    - A[0][1] * (A[1][0] * A[2][2] - A[1][2] * A[2][0])
                    + A[0][2] * (A[1][0] * A[2][1] - A[1][1] * A[2][0])) / det;
        }
        return std::array<double, 3>{out[0], out[1], out[2]};
    };
    const auto rx = solve(0), ry = solve(1);
    double result[17] = {rx[0], rx[1], rx[2], ry[0], ry[1], ry[2], 0, 0, 1};
    double maxX = 0, maxY = 0, maxD = 0, sumX = 0, sumY = 0, sumD = 0, worst = 0;
    for (int i = 0; i < 9; ++i) {
        const double x = v[2 * i], y = v[2 * i + 1];
        const double ex = std::fabs(rx[0] * x + rx[1] * y + rx[2] - r[2 * i]);
        const double ey = std::fabs(ry[0] * x + ry[1] * y + ry[2] - r[2 * i + 1]);
        const double ed = std::hypot(ex, ey);
        sumX += ex; sumY += ey; sumD += ed;
        maxX = std::max(maxX, ex); maxY = std::max(maxY, ey);
        // The strict comparison keeps the first of equal distances, and a fit without residuals
        // leaves the index at 0. Indices count from 0. Residuals of 3 in X and 4 in Y give a
        // distance of 5.
        if (ed > maxD) { maxD = ed; worst = i; }
    }
    const double errors[8] = {sumX / 9, sumY / 9, sumD / 9, maxX, maxY, maxD, worst, 9};
    // The errors fill places 9 to 16 behind the nine matrix values, making 17 doubles or 136 bytes
    // in the reply.
    std::memcpy(result + 9, errors, sizeof errors);
    std::memcpy(p + 1, result, sizeof result);
    return 0;
}

// The camera link block: SendRcvFlag 5 connect, 3 disconnect, 6 state, 1 send, 2 answer.
// With an address the controller's TCP client (Simulator/Camera) talks to a real camera;
// a block without an address keeps the scripted camera of the state (cameraReply).
int visionComm(uint8_t* p, uint8_t* rec, bool write)
{
    if (p[0] != (write ? 2 : 1))
        return BadRequest;
    (void)rec;
    uint8_t* block = p + 1;
    const int32_t flag = getLe<int32_t>(block, 44);
    camera::CameraLink& link = camera::controllerCamera();
    // Reads a text field without trusting it to be terminated: the length stops at the field's end
    // if there is no zero byte.
    auto text = [block](int offset, int size) {
        const char* s = reinterpret_cast<const char*>(block + offset);
        return std::string(s, strnlen(s, size_t(size)));
    };
    if (flag == 5) {
        const std::string address = text(0, 16);
        const int32_t port = getLe<int32_t>(block, 16);
        // An existing link is dropped before the new address is looked at, so a failed connect
        // leaves no link rather than the old one.
        link.close();
        if (address.empty()) {
            core().update([](State& s) { s.conveyor.cameraConnected = true; });
        } else {
            // The scripted camera is switched off before the real one is opened; otherwise a
            // failed connect would still be reported as connected.
            core().update([](State& s) { s.conveyor.cameraConnected = false; });
            // The range is checked before the port is narrowed to 16 bits, where 65616 would turn
            // into 80.
            if (port < 1 || port > 65535 || link.open(address, uint16_t(port)) != 0)
                return CameraUnreachable;
        }
    } else if (flag == 3) {
        link.close();
        core().update([](State& s) { s.conveyor.cameraConnected = false; });
    }
    // Read after connect and disconnect have been handled, so the state in the reply already
    // reflects this request.
    const bool scripted = core().read([](const State& s) { return s.conveyor.cameraConnected; });
    if (write) {
        // Connect and disconnect have taken effect above for writes as well. Other flags are
        // accepted without doing anything.
        if (flag != 1)
            return 0;
        // The scripted camera accepts a send and drops the text; its answer comes from the state,
        // not from what was sent.
        if (scripted)
            return 0;
        // Only what the pendant wrote into Data goes out, as it stands.
        return link.send(text(52, 256)) == 0 ? 0 : int(CameraNotConnected);
    }
    const bool real = link.isOpen();
    putLe<int32_t>(block, 48, real || scripted ? 1 : 0);
    if (flag == 2) {
        std::string answer;
        if (real)
            answer = link.answer().text;
        else if (scripted)
            answer = core().read([](const State& s) { return s.conveyor.cameraReply; });
        // Without a camera the answer is empty and the field is filled with zeros, so the
        // request's text does not come back. Longer answers are cut to 255 bytes.
        putText(block, 52, 256, answer);
    }
    return 0;
}

// Id 1575: the vision monitor data of the one-to-many link, in header, stream and item-list
// forms told apart by the first header word and the selector bytes.
int visionMonitor(uint8_t* p, uint8_t* rec)
{
    const uint32_t head1 = getLe<uint32_t>(rec, 4);
    const OneToMoreSim o = core().snapshot().conveyor.oneToMore;
    const int side = p[0];
    if (side != 1 && side != 2)
        return BadRequest;
    if (head1 == 1) {
        if (p[1] != 1)
            return BadRequest;
        std::memset(p + 2, 0, PayloadSize - 2);
        p[2] = o.monitorBelt;
        // The values start at payload offset 12, which leaves (864 - 12) / 2 = 426 of them.
        const size_t n = std::min<size_t>(o.headerValues.size(), 426);
        putLe<uint16_t>(p, 10, uint16_t(n));
        for (size_t i = 0; i < n; ++i)
            putLe<uint16_t>(p, 12 + int(2 * i), o.headerValues[i]);
        return 0;
    }
    if (head1 != 0 || p[1] != 0)
        return BadRequest;
    // Stream bytes and list items both start at payload offset 18, leaving 846 bytes.
    const int room = PayloadSize - 18;
    if (side == 1 && p[2] == 2 && p[3] == 1 && p[4] == 1) {   // stream
        // Selector bytes 0, 0 ask for the first piece and 2, 2 for the second. A stream of 1000
        // bytes comes as 846 and then 154; for one of 846 or fewer the second piece is empty.
        const bool second = p[8] == 2 && p[9] == 2;
        if (!second && (p[8] != 0 || p[9] != 0))
            return BadRequest;
        const size_t total = o.masterStream.size();
        const size_t from = second ? size_t(room) : 0;
        const size_t len = from >= total ? 0 : std::min(total - from, size_t(room));
        putLe<uint32_t>(p, 10, uint32_t(total));
        putLe<uint32_t>(p, 14, uint32_t(second ? len : std::min(total, size_t(room))));
        if (len)
            std::memcpy(p + 18, o.masterStream.data() + from, len);
        return 0;
    }
    const bool master = side == 1 && p[2] == 2 && p[3] == 2 && p[4] == 2;
    const bool slave = side == 2 && p[2] == 1 && p[3] == 1 && p[4] == 3;
    if (!master && !slave)
        return BadRequest;
    const auto& items = master ? o.masterItems : o.slaveItems;
    // The item size comes from the header values, entry 1 for the master and 2 for the slave.
    // Fewer than three values give 0, which is refused below because the size is a divisor.
    const size_t itemSize = o.headerValues.size() > 2 ? o.headerValues[master ? 1 : 2] : 0;
    if (itemSize == 0)
        return BadRequest;
    // The page size is the smaller of the configured count and what fits. With the defaults,
    // 26-byte master items give min(20, 32) = 20 and 50-byte slave items min(20, 16) = 16.
    const int perPage = std::max(1, std::min(o.itemsPerPage, int(room / itemSize)));
    // Rounds up: 33 slave items at 16 per page make 3 pages. An empty list still has one page, so
    // its first request is answered with a count of 0.
    const int pages = std::max(1, int((items.size() + size_t(perPage) - 1) / size_t(perPage)));
    // Pages are numbered from 1; the first request carries 0 and 0.
    int index = p[8] == 0 && p[9] == 0 ? 1 : p[9];
    if (index < 1 || index > pages)
        return BadRequest;
    const size_t first = size_t(index - 1) * size_t(perPage);
    const size_t count = first >= items.size() ? 0 : std::min(items.size() - first, size_t(perPage));
    p[8] = uint8_t(pages);
    // The skip alters only the page number in the reply, from page 2 on; the items sent are still
    // those of the page asked for.
    p[9] = uint8_t(index + (index > 1 ? o.pageIndexSkip : 0));
    putLe<uint32_t>(p, 10, uint32_t(items.size()));
    putLe<int32_t>(p, 14, int32_t(count));
    // Items shorter than the item size end in zeros because the area is cleared first; longer ones
    // are cut.
    std::memset(p + 18, 0, size_t(room));
    for (size_t k = 0; k < count; ++k) {
        const auto& item = items[first + k];
        if (!item.empty())   // an empty item has no bytes to copy (and may have no buffer)
            std::memcpy(p + 18 + k * itemSize, item.data(), std::min(item.size(), itemSize));
    }
    return 0;
}

const std::map<uint16_t, BulkHandler>& bulkReadHandlers()
{
    // Vision-calibration ids (1138, 2320, 2321, 2322) follow with the camera model.
    static const std::map<uint16_t, BulkHandler> handlers = {
        {1555, monitorData}, {1557, robotPointOffset}, {1558, calibration},
        {1559, [](uint8_t* p, uint8_t* r) { return visionComm(p, r, false); }},
        {1575, visionMonitor},
        {2320, vision::gridRecord}, {2321, vision::resultRecord4Axis}, {2322, vision::resultRecord6Axis},
        {1452, vision::cameraReply},
    };
    return handlers;
}

// Common path of commands and bulk records: run the body through the simulator core under a name
// such as "Technology::Command.961", then log the exchange whatever the result.
int runHandler(const char* kind, RecordKind rk, uint8_t* rec, int size,
               const std::function<int()>& body)
{
    const uint16_t id = getLe<uint16_t>(rec, 0);
    const std::string name = std::string("Technology::") + kind + "." + std::to_string(id);
    // The request must be copied before the body runs, because handlers write their answer into
    // the same record.
    std::vector<uint8_t> request(rec, rec + size);
    const int64_t arrived = nowMs();
    const int result = core().run<int>(name.c_str(), std::to_string(id), -1, true, Refused, body);
    {
        Exchange e{rk, id, std::move(request), result, arrived};
        std::lock_guard<std::mutex> lock(g_logMutex);
        g_log.push_back(std::move(e));
    }
    return result;
}

} // namespace

// Counts from the first call, on a steady clock that changes of the system time do not disturb.
// Belts start with encoderSinceMs 0, which matches this zero point.
int64_t nowMs()
{
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now() - start).count();
}

// A null record is refused before runHandler and leaves no log entry. A wrong direction, a
// non-zero byte 4 or 5 and an unknown id are answered inside it, so those are logged.
int handleCommand(void* record)
{
    if (!record)
        return BadRequest;
    auto* rec = static_cast<uint8_t*>(record);
    return runHandler("Command", RecordKind::Command, rec, CommandSize, [rec] {
        const uint16_t id = getLe<uint16_t>(rec, 0);
        const int dir = rec[2];
        if (dir != 1 && dir != 2)
            return int(BadRequest);
        if (rec[4] != 0 || rec[5] != 0)
            return int(BadRequest);
        const auto& h = commandHandlers();
        auto it = h.find(id);
        return it == h.end() ? int(UnknownId) : it->second(dir, rec);
    });
}

namespace {
int bulk(void* record, bool write)
{
    if (!record)
        return BadRequest;
    auto* rec = static_cast<uint8_t*>(record);
    return runHandler(write ? "BulkWrite" : "BulkRead",
                      write ? RecordKind::BulkWrite : RecordKind::BulkRead, rec, BulkSize,
                      [rec, write] {
        // The header holds the id at 0, two selector words at 4 and 8, and the payload length at
        // 12. A first selector of 0 is allowed only for 1575, whose handler uses it to tell its
        // forms apart.
        const uint16_t id = getLe<uint16_t>(rec, 0);
        const uint32_t h1 = getLe<uint32_t>(rec, 4), h2 = getLe<uint32_t>(rec, 8);
        if (getLe<uint32_t>(rec, 12) != PayloadSize || h2 != 1 || h1 > 1)
            return int(BadRequest);
        if (h1 == 0 && id != 1575)
            return int(BadRequest);
        uint8_t* p = rec + P;
        // Writes exist for two ids only and bypass the read table. 1559 is in both directions, and
        // the flag tells visionComm which one it serves.
        if (write)
            return id == 1559 ? visionComm(p, rec, true)
                 : id == 1148 ? vision::cameraNames(p, rec) : int(UnknownId);
        const auto& h = bulkReadHandlers();
        auto it = h.find(id);
        return it == h.end() ? int(UnknownId) : it->second(p, rec);
    });
}
} // namespace

int handleBulkRead(void* record) { return bulk(record, false); }
int handleBulkWrite(void* record) { return bulk(record, true); }

std::vector<Exchange> exchanges()
{
    // The caller gets a copy made under the lock, so it can go through it while new exchanges
    // arrive.
    std::lock_guard<std::mutex> lock(g_logMutex);
    return g_log;
}

std::vector<Exchange> exchanges(uint16_t id)
{
    std::vector<Exchange> out;
    for (const Exchange& e : exchanges())
        if (e.id == id)
            out.push_back(e);
    return out;
}

void clearExchanges()
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    g_log.clear();
}

int64_t encoderPosition(int belt)
{
    // An unknown belt answers 0, which is also a possible position of a valid one.
    if (!validBelt(belt))
        return 0;
    return positionAt(core().snapshot().conveyor.belts[size_t(belt)], nowMs());
}

void setBeltSpeed(int belt, double countsPerSecond)
{
    if (!validBelt(belt))
        return;
    const int64_t now = nowMs();
    core().update([&](State& s) {
        BeltSim& b = s.conveyor.belts[size_t(belt)];
        // The position so far must be fixed with the old speed and start time before either is
        // replaced. From 0 at 100 counts per second, a change to 50 after 2000 ms stores 200; a
        // second later the belt is at 250, without a jump.
        b.encoderBase = positionAt(b, now);
        b.encoderSinceMs = now;
        b.speed = countsPerSecond;
    });
}

void triggerSensor(int belt)
{
    if (!validBelt(belt))
        return;
    const int64_t now = nowMs();
    core().update([&](State& s) {
        BeltSim& b = s.conveyor.belts[size_t(belt)];
        b.latchedPos = positionAt(b, now);
        ++b.triggerCount;
        b.queue.push_back(b.latchedPos);
        // An eleventh workpiece pushes out the oldest, which then counts as gone past the
        // boundary.
        if (b.queue.size() > 10) {
            b.queue.erase(b.queue.begin());
            ++b.beyondBoundary;
        }
    });
}

void pushMonitorData(bool master)
{
    const OneToMoreSim o = core().snapshot().conveyor.oneToMore;
    std::vector<uint8_t> payload;
    // The items are joined at their own lengths, without a header, separators or padding, unlike
    // the pages visionMonitor sends.
    for (const auto& item : master ? o.masterItems : o.slaveItems)
        payload.insert(payload.end(), item.begin(), item.end());
    fireEvent(master ? "Events_MonitorMasterDataChanged" : "Events_MonitorSlaveDataChanged",
              payload);
}

} // namespace conveyor
} // namespace sim
