#pragma once

// What the belt and vision monitor shows, taken from the controller's records: the working
// data of one belt (56 words of bulk record 1555) and the vision reports of the one-to-many
// link (items of bulk record 1575), turned into the maps and text lines of the monitor page.
// Plain functions without controller access, so that the page's texts can be checked alone.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace FollowCraft {
namespace Monitor {

constexpr int QueueRows = 10;           // queued workpieces in one working-data record
constexpr int MaxVisionEntries = 50;    // entries a vision report shows at most
constexpr int MasterSlot = 26;          // bytes per master entry in the item buffer
constexpr int SlaveSlot = 50;           // bytes per slave entry in the item buffer
constexpr int PixelTextRoom = 1024;     // the master's pixel text
constexpr int HeaderRoom = 430;         // header values the monitor gives room for
constexpr int LinesKept = 299;          // vision lines kept per belt once 300 are reached
constexpr int MonitoredBelts = 4;       // only belts 0 to 3 can be monitored

struct Workpiece {
    int16_t type = 0;
    float distance = 0;
    float x = 0, y = 0, angle = 0;
};

struct WorkingData {
    int64_t encoderPos = 0;
    double speed = 0;
    int16_t detected = 0;
    int32_t beyondBoundary = 0;
    std::array<Workpiece, QueueRows> queue{};
};

WorkingData decodeWorkingData(const std::array<uint32_t, 56>& words);
// "i64EncoderPos", "dBeltSpeed", "i16WorkpieceNum", "i32WorkpieceBeyoundBoundaryNum" and
// "datas": ten rows of [number, type, distance, "( x, y, θ )"].
QVariantMap workingDataMap(const WorkingData& data);

struct VisionEntry {
    uint16_t t = 0;
    std::array<float, 6> belt{};        // position in belt coordinates
    std::array<float, 3> pixel{};       // position in pixels (slave reports only)
};

// The signed count byte of an item buffer (byte 0).
int entryCount(const std::vector<uint8_t>& items);
// Entries of an item buffer, at most min(count, 50) and never past the buffer.
std::vector<VisionEntry> decodeMasterEntries(const std::vector<uint8_t>& items);
std::vector<VisionEntry> decodeSlaveEntries(const std::vector<uint8_t>& items);
// The master's pixel text: up to its first NUL, one byte per character, at most 1024 bytes.
QString pixelText(const std::vector<uint8_t>& stream);

// The lines of one vision report, each its own list item: the time and count, the pixel
// title, the pixel text (master) or one item per entry (slave), the belt-coordinate title
// and one item per entry.  `count` is the count the controller reported.
QStringList visionLines(const QDateTime& at, bool master, int count, const QString& pixels,
                        const std::vector<VisionEntry>& entries);

// A belt's stored lines with a new report added: what to send to the page and how.
struct VisionUpdate {
    QStringList stored;     // the belt's lines from now on
    QStringList shown;      // what the page receives
    bool updateAll = false; // replace the page's text (true) or append to it
};
VisionUpdate addVisionLines(const QStringList& stored, const QStringList& fresh);

// "address:port", "0.0.0.0" standing for an empty address.
QString hostPort(const std::string& address, uint32_t port);

// Belt numbers behind the entries of the vision tab's belt list: the monitored belts among
// 0 to 3 in order, the rest of the four slots as the table starts (-1, 0, 0, 0).
std::array<int, MonitoredBelts> monitorSlots(const std::array<bool, MonitoredBelts>& monitored);

} // namespace Monitor
} // namespace FollowCraft
