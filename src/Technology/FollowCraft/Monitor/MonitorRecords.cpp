/*
 * Turns the controller's raw record bytes into values, and those into the texts and lists that the
 * page shows. The decoders copy each field from a fixed offset in the machine's own byte order;
 * workingDataMap() and visionLines() then format the decoded structs. Nothing is kept between
 * calls: addVisionLines() receives the stored lines and returns the new ones.
 */
#include "MonitorRecords.h"

#include <PendaraTr.h>
#include <RecordBytes.h>

#include <algorithm>
#include <cstring>

namespace FollowCraft {
namespace Monitor {

namespace {

using RecordBytes::get;

QString fixed2(double v) { return QString::number(v, 'f', 2); }

// ";\n" closes the last entry of a report, "," separates the others.
QString entryEnd(size_t i, size_t n) { return i + 1 == n ? QStringLiteral(";\n") : QStringLiteral(","); }

// Common loop of the two entry decoders. Slot k starts at 1 + k * slot, behind the count byte, so
// the third slave entry starts at byte 101.
std::vector<VisionEntry> decodeEntries(const std::vector<uint8_t>& items, size_t slot, bool slave)
{
    std::vector<VisionEntry> out;
    const int count = entryCount(items);
    if (count <= 0)
        return out;
    // The count is positive here, so the cast is harmless; a signed byte reaches 127, which is cut
    // to 50.
    const size_t n = std::min<size_t>(size_t(count), MaxVisionEntries);
    for (size_t k = 0; k < n; ++k) {
        const size_t at = 1 + k * slot;
        // Stops at the first slot that does not fit whole: 60 bytes of master items give two
        // entries (bytes 1 to 26 and 27 to 52), as the third would need 79 bytes.
        if (at + slot > items.size())
            break;
        const uint8_t* e = items.data() + at;
        VisionEntry v;
        if (slave) {
            // A slave slot holds t at byte 2, six belt floats from 4 and three pixel floats from
            // 28; its other bytes are not read.
            v.t = get<uint16_t>(e, 2);
            for (size_t i = 0; i < 6; ++i)
                v.belt[i] = get<float>(e, 4 + 4 * i);
            for (size_t i = 0; i < 3; ++i)
                v.pixel[i] = get<float>(e, 28 + 4 * i);
        } else {
            // A master slot is filled by t and six floats (2 + 24 = 26 bytes). It has no pixel
            // values, so v.pixel stays zero.
            v.t = get<uint16_t>(e, 0);
            for (size_t i = 0; i < 6; ++i)
                v.belt[i] = get<float>(e, 2 + 4 * i);
        }
        out.push_back(v);
    }
    return out;
}

} // namespace

WorkingData decodeWorkingData(const std::array<uint32_t, 56>& words)
{
    // The 56 words are 224 bytes, and the last field read, the angle of row 9 at 112 + 108 = 220,
    // ends exactly there. A larger QueueRows would read past the array.
    const auto* b = reinterpret_cast<const uint8_t*>(words.data());
    WorkingData d;
    d.encoderPos = get<int64_t>(b, 0);
    d.speed = get<double>(b, 8);
    d.detected = get<int16_t>(b, 16);
    d.beyondBoundary = get<int32_t>(b, 20);
    for (size_t i = 0; i < size_t(QueueRows); ++i) {
        Workpiece& w = d.queue[i];
        // Types and distances lie in columns of their own (from 44 and 64), while x, y and angle
        // follow each other in groups of 12 bytes from 104.
        w.type = get<int16_t>(b, 44 + 2 * i);
        w.distance = get<float>(b, 64 + 4 * i);
        w.x = get<float>(b, 104 + 12 * i);
        w.y = get<float>(b, 108 + 12 * i);
        w.angle = get<float>(b, 112 + 12 * i);
    }
    return d;
}

QVariantMap workingDataMap(const WorkingData& data)
{
    QVariantList rows;
    // All ten rows are listed, whatever data.detected says; numbering starts at 1.
    for (int i = 0; i < QueueRows; ++i) {
        const Workpiece& w = data.queue[size_t(i)];
        const QString pos = QStringLiteral("( ") + fixed2(w.x) + QStringLiteral(", ") + fixed2(w.y)
                          + QStringLiteral(", ") + fixed2(w.angle) + QStringLiteral(" )");
        rows.append(QStringList{QString::number(i + 1), QString::number(w.type), fixed2(w.distance), pos});
    }
    QVariantMap m;
    m.insert(QStringLiteral("i64EncoderPos"), qint64(data.encoderPos));
    m.insert(QStringLiteral("dBeltSpeed"), QString::number(data.speed, 'f', 3));
    m.insert(QStringLiteral("i16WorkpieceNum"), int(data.detected));
    m.insert(QStringLiteral("i32WorkpieceBeyoundBoundaryNum"), int(data.beyondBoundary));
    m.insert(QStringLiteral("datas"), rows);
    return m;
}

int entryCount(const std::vector<uint8_t>& items)
{
    // Read as signed: a byte of 200 gives -56, which decodeEntries() treats as no entries.
    return items.empty() ? 0 : int(int8_t(items[0]));
}

std::vector<VisionEntry> decodeMasterEntries(const std::vector<uint8_t>& items)
{
    return decodeEntries(items, MasterSlot, false);
}

std::vector<VisionEntry> decodeSlaveEntries(const std::vector<uint8_t>& items)
{
    return decodeEntries(items, SlaveSlot, true);
}

QString pixelText(const std::vector<uint8_t>& stream)
{
    const size_t room = std::min(stream.size(), size_t(PixelTextRoom));
    // Without a NUL the search ends at the limit and the text is the whole room; the length is
    // passed on, so no terminator is needed.
    const auto end = std::find(stream.begin(), stream.begin() + std::ptrdiff_t(room), uint8_t(0));
    return QString::fromLatin1(reinterpret_cast<const char*>(stream.data()), int(end - stream.begin()));
}

// `count` appears only in the heading, while the loops follow `entries`: a reported 60 is printed
// although 50 entries are listed. Two entries make six lines for a master and seven for a slave.
QStringList visionLines(const QDateTime& at, bool master, int count, const QString& pixels,
                        const std::vector<VisionEntry>& entries)
{
    QStringList lines;
    lines << at.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) + QStringLiteral("->")
                 + pendaraTr("个数：") + QString::number(count) + QStringLiteral("\n");
    lines << pendaraTr("像素坐标") + QStringLiteral("\n");
    const size_t n = entries.size();
    if (master) {
        lines << pixels + QStringLiteral("\n");
    } else {
        for (size_t i = 0; i < n; ++i) {
            const VisionEntry& e = entries[i];
            lines << QStringLiteral("(%1,%2,%3,%4)")
                         .arg(fixed2(e.pixel[0]), fixed2(e.pixel[1]), fixed2(e.pixel[2]), QString::number(e.t))
                         + entryEnd(i, n);
        }
    }
    lines << pendaraTr("传送带坐标") + QStringLiteral("\n");
    for (size_t i = 0; i < n; ++i) {
        const VisionEntry& e = entries[i];
        lines << QStringLiteral("(%1,%2,%3,%4,%5,%6,T:%7)")
                     .arg(fixed2(e.belt[0]), fixed2(e.belt[1]), fixed2(e.belt[2]), fixed2(e.belt[3]),
                          fixed2(e.belt[4]), fixed2(e.belt[5]), QString::number(e.t))
                     + entryEnd(i, n);
    }
    return lines;
}

VisionUpdate addVisionLines(const QStringList& stored, const QStringList& fresh)
{
    VisionUpdate u;
    u.stored = stored + fresh;
    // With 290 lines stored, 7 new ones make 297 and only these are shown. With 295 they make 302:
    // the oldest 3 go and the page gets all 299 anew. From then on each non-empty report replaces
    // the page's text. The cut counts lines, so the first report kept may be partial.
    if (u.stored.size() >= LinesKept + 1) {
        u.stored = u.stored.mid(u.stored.size() - LinesKept);
        u.shown = u.stored;
        u.updateAll = true;
    } else {
        u.shown = fresh;
    }
    return u;
}

QString hostPort(const std::string& address, uint32_t port)
{
    const QString host = address.empty() ? QStringLiteral("0.0.0.0") : QString::fromStdString(address);
    return host + QStringLiteral(":") + QString::number(port);
}

std::array<int, MonitoredBelts> monitorSlots(const std::array<bool, MonitoredBelts>& monitored)
{
    // Belts 1 and 3 give {1, 3, 0, 0} and no belt gives {-1, 0, 0, 0}, so a 0 behind the monitored
    // belts is filler, not belt 0.
    std::array<int, MonitoredBelts> table{{-1, 0, 0, 0}};
    size_t next = 0;
    for (int belt = 0; belt < MonitoredBelts; ++belt)
        if (monitored[size_t(belt)])
            table[next++] = belt;
    return table;
}

} // namespace Monitor
} // namespace FollowCraft
