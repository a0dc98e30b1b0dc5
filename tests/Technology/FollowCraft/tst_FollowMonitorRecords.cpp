// What the belt monitor shows, from records laid out here byte by byte: a belt's working data
// with its queue of workpieces, the lines of master and slave vision reports, the 299 lines a
// belt keeps, the belt list's slots and the link's address texts.

#include <MonitorRecords.h>

#include <QtTest>

#include <cstring>

using namespace FollowCraft::Monitor;

namespace {

// The value's type decides how many bytes are written, so callers name it wherever a literal would
// deduce wrongly: put(b, 44, 2) would write a four-byte int over two types. Copying with memcpy
// also allows odd offsets, which the vision entries need because they start at byte 1. The offset
// is not checked against the buffer.
template<class T>
void put(uint8_t* base, size_t offset, T v)
{
    std::memcpy(base + offset, &v, sizeof v);
}

// A master entry: T, then the six belt coordinates.
std::vector<uint8_t> masterItems(int count, int stored)
{
    // The buffer has its full size whatever count says, so the count byte and the number of filled
    // entries can disagree. The caller keeps stored within MaxVisionEntries.
    std::vector<uint8_t> items(size_t(1 + MaxVisionEntries * MasterSlot), 0);
    // The count takes one byte, so -3 is stored as 253 and is negative again only when read as a
    // signed byte.
    items[0] = uint8_t(count);
    for (int k = 0; k < stored; ++k) {
        uint8_t* e = items.data() + 1 + k * MasterSlot;
        put<uint16_t>(e, 0, uint16_t(k + 1));
        // Each value names its place: entry 1, coordinate 5 holds 1 * 10 + 5 + 0.25 = 15.25, so a
        // wrong slot size or a swapped coordinate shows up in the compare.
        for (int i = 0; i < 6; ++i)
            put<float>(e, size_t(2 + 4 * i), float(k * 10 + i) + 0.25f);
    }
    return items;
}

} // namespace

// Each case feeds made-up bytes or lists to the free functions of MonitorRecords.h and compares
// the results, with no controller or QML involved. Qt Test runs a slot such as entries() once for
// each row that entries_data() adds, so column names and types must match the QFETCH lines.
class TestFollowMonitorRecords : public QObject
{
    Q_OBJECT

private slots:
    // Fields at the offsets the controller writes them: encoder 0, speed 8, detected 16,
    // beyond 20, types 44, distances 64, positions 104.
    void workingData()
    {
        // 56 words are 224 bytes, and the last write below ends at byte 216. Starting from zero
        // matters, because the rows left unset are expected to read as zeros.
        std::array<uint32_t, 56> words{};
        auto* b = reinterpret_cast<uint8_t*>(words.data());
        // This value does not fit in 32 bits, so a narrowed encoder position would fail.
        put<int64_t>(b, 0, -5000000000ll);
        put<double>(b, 8, 123.4567);
        put<int16_t>(b, 16, 32000);
        put<int32_t>(b, 20, 70000);
        std::memset(b + 24, 0x5A, 20);      // not shown
        put<int16_t>(b, 44, 2);
        put<float>(b, 64, 12.345f);
        put<float>(b, 104, 1.5f);
        put<float>(b, 108, -2.25f);
        put<float>(b, 112, 179.994f);
        // Workpiece ten has index 9, and each array has its own step: 9 * 2 = 18 for types, 9 * 4
        // = 36 for distances, 9 * 12 = 108 for positions.
        put<int16_t>(b, 44 + 18, 7);
        put<float>(b, 64 + 36, 0.004f);
        put<float>(b, 104 + 108, 100.0f);

        const QVariantMap m = workingDataMap(decodeWorkingData(words));
        QCOMPARE(m.value("i64EncoderPos").toLongLong(), -5000000000ll);
        QCOMPARE(m.value("dBeltSpeed").toString(), QStringLiteral("123.457"));
        QCOMPARE(m.value("i16WorkpieceNum").toInt(), 32000);
        QCOMPARE(m.value("i32WorkpieceBeyoundBoundaryNum").toInt(), 70000);
        const QVariantList rows = m.value("datas").toList();
        // All ten places give a row, even those with nothing in them, such as row 6 below.
        QCOMPARE(rows.size(), 10);
        // The first column counts from 1. Distances and positions are rounded to two decimals, so
        // 179.994 shows as 179.99.
        QCOMPARE(rows[0].toStringList(), (QStringList{"1", "2", "12.35", "( 1.50, -2.25, 179.99 )"}));
        QCOMPARE(rows[5].toStringList(), (QStringList{"6", "0", "0.00", "( 0.00, 0.00, 0.00 )"}));
        QCOMPARE(rows[9].toStringList(), (QStringList{"10", "7", "0.00", "( 100.00, 0.00, 0.00 )"}));
    }

    void entries_data()
    {
        QTest::addColumn<bool>("master");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("expected");
        QTest::newRow("master 3") << true << 3 << 3;
        QTest::newRow("master 0") << true << 0 << 0;
        QTest::newRow("master negative count") << true << -3 << 0;
        // A count above the 50 entries of a report is cut to 50 rather than read past the end.
        QTest::newRow("master 60 shows 50") << true << 60 << 50;
        QTest::newRow("slave 2") << false << 2 << 2;
        QTest::newRow("slave 127 shows 50") << false << 127 << 50;
    }

    void entries()
    {
        QFETCH(bool, master);
        QFETCH(int, count);
        QFETCH(int, expected);
        std::vector<uint8_t> items;
        if (master) {
            // All 50 entries are filled, so only the count byte limits what comes back.
            items = masterItems(count, 50);
        } else {
            items.assign(size_t(1 + MaxVisionEntries * SlaveSlot), 0);
            items[0] = uint8_t(count);
            for (int k = 0; k < 50; ++k) {
                uint8_t* e = items.data() + 1 + k * SlaveSlot;
                put<uint16_t>(e, 0, 0xFFFF);             // not shown
                put<uint16_t>(e, 2, uint16_t(k + 100));
                put<float>(e, 24, float(k));             // the sixth belt value
                put<float>(e, 36, -float(k));            // the third pixel value
            }
        }
        const auto list = master ? decodeMasterEntries(items) : decodeSlaveEntries(items);
        QCOMPARE(int(list.size()), expected);
        // Entry 1 is checked rather than entry 0, because it is found only if the slot size is
        // right.
        if (expected > 1 && master) {
            QCOMPARE(list[1].t, uint16_t(2));
            QCOMPARE(list[1].belt[0], 10.25f);
            QCOMPARE(list[1].belt[5], 15.25f);
        }
        if (expected > 1 && !master) {
            QCOMPARE(list[1].t, uint16_t(101));
            QCOMPARE(list[1].belt[5], 1.0f);
            QCOMPARE(list[1].pixel[2], -1.0f);
        }
        // A buffer shorter than its count says gives what it holds.
        items.resize(1 + 2 * size_t(master ? MasterSlot : SlaveSlot));
        // The count byte survives the cut and still claims the old number, but only two slots
        // remain: a count of 3 gives 2, while 0 stays 0.
        QCOMPARE(int((master ? decodeMasterEntries(items) : decodeSlaveEntries(items)).size()),
                 std::min(expected, 2));
    }

    void masterLines()
    {
        // The list holds pieces of text, not whole lines: entries end in a comma and only the last
        // ends in a semicolon and line break. The master's pixel text goes in unchanged as one
        // piece.
        const QDateTime at(QDate(2026, 3, 4), QTime(5, 6, 7));
        const auto entries = decodeMasterEntries(masterItems(3, 3));
        const QStringList lines = visionLines(at, true, 3, QStringLiteral("(10,20);(30,40)"), entries);
        QCOMPARE(lines, (QStringList{
            QStringLiteral("2026-03-04 05:06:07->个数：3\n"), QStringLiteral("像素坐标\n"),
            QStringLiteral("(10,20);(30,40)\n"), QStringLiteral("传送带坐标\n"),
            QStringLiteral("(0.25,1.25,2.25,3.25,4.25,5.25,T:1),"),
            QStringLiteral("(10.25,11.25,12.25,13.25,14.25,15.25,T:2),"),
            QStringLiteral("(20.25,21.25,22.25,23.25,24.25,25.25,T:3);\n")}));
    }

    void slaveLines()
    {
        // A slave report has no pixel text, so its pixel part is built from the entries, each with
        // T as the fourth value. Only T is set in b, and its other values are expected to print as
        // zeros.
        VisionEntry a, b;
        a.t = 7;
        a.pixel = {{1.0f, 2.5f, -3.0f}};
        a.belt = {{1, 2, 3, 4, 5, 6}};
        b.t = 65535;
        const QStringList lines = visionLines(QDateTime(QDate(2026, 1, 1), QTime(0, 0)), false, 2, {}, {a, b});
        QCOMPARE(lines, (QStringList{
            QStringLiteral("2026-01-01 00:00:00->个数：2\n"), QStringLiteral("像素坐标\n"),
            QStringLiteral("(1.00,2.50,-3.00,7),"), QStringLiteral("(0.00,0.00,0.00,65535);\n"),
            QStringLiteral("传送带坐标\n"),
            QStringLiteral("(1.00,2.00,3.00,4.00,5.00,6.00,T:7),"),
            QStringLiteral("(0.00,0.00,0.00,0.00,0.00,0.00,T:65535);\n")}));
    }

    void pixelTexts_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        // The length of 10 is needed: 5 characters, the NUL and 4 more. Without it QByteArray
        // would stop at the NUL and the tail would never be tested.
        QTest::newRow("ends at NUL") << QByteArray("(1,2)\0junk", 10) << QStringLiteral("(1,2)");
        QTest::newRow("empty") << QByteArray(1024, '\0') << QString();
        QTest::newRow("no NUL: 1024 bytes") << QByteArray(1500, 'x') << QString(1024, 'x');
    }

    void pixelTexts()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        QCOMPARE(pixelText(std::vector<uint8_t>(bytes.begin(), bytes.end())), expected);
    }

    // Stored + new below 300: only the new lines, appended; 300 or more: the newest 299, whole.
    void keptLines_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("fresh");
        QTest::addColumn<int>("kept");
        QTest::addColumn<int>("shown");
        QTest::addColumn<bool>("all");
        QTest::newRow("first report") << 0 << 7 << 7 << 7 << false;
        QTest::newRow("299 in all") << 292 << 7 << 299 << 7 << false;
        // The first total that drops a line: 293 + 7 = 300 loses the oldest one and the whole text
        // is shown again, while 292 + 7 = 299 above only appends.
        QTest::newRow("300 in all") << 293 << 7 << 299 << 299 << true;
        QTest::newRow("well over") << 299 << 57 << 299 << 299 << true;
        QTest::newRow("one report over 300") << 0 << 305 << 299 << 299 << true;
    }

    void keptLines()
    {
        QFETCH(int, stored);
        QFETCH(int, fresh);
        QFETCH(int, kept);
        QFETCH(int, shown);
        QFETCH(bool, all);
        // The lines are numbered on from stored to fresh, so the newest is stored + fresh - 1, for
        // example 299 for 293 and 7. Each row needs at least one fresh line, since last() must not
        // be called on an empty list.
        QStringList a, b;
        for (int i = 0; i < stored; ++i)
            a << QString::number(i);
        for (int i = 0; i < fresh; ++i)
            b << QString::number(stored + i);
        const VisionUpdate u = addVisionLines(a, b);
        QCOMPARE(u.stored.size(), kept);
        QCOMPARE(u.shown.size(), shown);
        QCOMPARE(u.updateAll, all);
        QCOMPARE(u.stored.last(), QString::number(stored + fresh - 1));   // the newest stay
        QCOMPARE(u.shown.last(), QString::number(stored + fresh - 1));
    }

    void beltSlots_data()
    {
        QTest::addColumn<QList<bool>>("monitored");
        QTest::addColumn<QList<int>>("expected");
        // Monitored belts are packed to the front in rising order and spare slots hold 0. As 0 is
        // also a belt number, only -1 in the first slot tells "none" from "only 0".
        QTest::newRow("none") << QList<bool>{false, false, false, false} << QList<int>{-1, 0, 0, 0};
        QTest::newRow("1 and 3") << QList<bool>{false, true, false, true} << QList<int>{1, 3, 0, 0};
        QTest::newRow("only 0") << QList<bool>{true, false, false, false} << QList<int>{0, 0, 0, 0};
        QTest::newRow("all") << QList<bool>{true, true, true, true} << QList<int>{0, 1, 2, 3};
    }

    void beltSlots()
    {
        QFETCH(QList<bool>, monitored);
        QFETCH(QList<int>, expected);
        const auto s = monitorSlots({{monitored[0], monitored[1], monitored[2], monitored[3]}});
        QCOMPARE((QList<int>{s[0], s[1], s[2], s[3]}), expected);
    }

    void addresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("expected");
        QTest::newRow("set") << "192.168.1.21" << 6000 << "192.168.1.21:6000";
        QTest::newRow("empty") << "" << 0 << "0.0.0.0:0";
        QTest::newRow("empty with port") << "" << 502 << "0.0.0.0:502";
    }

    void addresses()
    {
        QFETCH(QString, address);
        QFETCH(int, port);
        QFETCH(QString, expected);
        // The port column is an int and is converted here, so rows must not use negative ports: -1
        // would arrive as 4294967295.
        QCOMPARE(hostPort(address.toStdString(), uint32_t(port)), expected);
    }
};

// The guiless main creates only a QCoreApplication, so these cases run without a display. A case
// that needs windows or QML items does not belong here.
QTEST_GUILESS_MAIN(TestFollowMonitorRecords)
#include "tst_FollowMonitorRecords.moc"
