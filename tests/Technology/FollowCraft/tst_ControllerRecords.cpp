// The command and bulk records byte for byte: requests against golden bytes written from the
// record layouts, replies decoded from hand-made bytes, and the bounds of the paged reads.

#include <ControllerLink.h>

#include <QtTest>

#include <cstring>
#include <deque>

using namespace FollowCraft;

namespace {

// Checks what ControllerLink puts on the wire and what it takes from a reply, without a
// controller. A Fake hands the link three callbacks that copy the outgoing record and then let a
// scripted reply alter it in place, so a test queues replies, calls a link method and inspects the
// recorded request, the outputs or both. Command records are 134 bytes with data from byte 6; bulk
// records are 880 bytes with the payload from byte 16. Replies are consumed in call order, so they
// must be queued in the order the link makes its exchanges.
QByteArray raw(const void* p, int n) { return QByteArray(static_cast<const char*>(p), n); }

// A transport that records every request and answers with scripted replies (the request
// record as modified by `reply`, or a code).
struct Fake {
    // Copied before the reply runs, so these hold the bytes the link sent even though the reply
    // then writes into the same record.
    std::vector<QByteArray> requests;
    std::deque<std::function<int(uint8_t*)>> replies;   // none left: answer 0, unchanged

    // The callbacks keep a pointer to this Fake, so it must outlive the link and stay where it is;
    // declaring it before the link, as the tests do, gives that order of destruction.
    RecordTransport transport()
    {
        RecordTransport t;
        auto handle = [this](void* rec, int size) {
            requests.push_back(raw(rec, size));
            if (replies.empty())
                return 0;
            // Taken out by value before the pop, which destroys the stored function, and popped
            // before the call so that the next exchange gets the next reply.
            auto f = replies.front();
            replies.pop_front();
            return f(static_cast<uint8_t*>(rec));
        };
        t.command = [handle](tagUnRealCmdInfo& r) { return handle(&r, sizeof r); };
        t.bulkRead = [handle](tagExtraDataIo& r) { return handle(&r, sizeof r); };
        t.bulkWrite = [handle](tagExtraDataIo& r) { return handle(&r, sizeof r); };
        return t;
    }
};

// The type argument fixes how many bytes are written, as in put<uint16_t> for a two-byte field.
// memcpy is needed because fields sit at offsets such as 10 for a 64-bit value, where a direct
// store could be misaligned.
template<class T>
void put(uint8_t* b, int at, T v) { std::memcpy(b + at, &v, sizeof v); }

QByteArray zeros(int n) { return QByteArray(n, '\0'); }

// A command request: bytes 0..3 as given, byte 3 (reserved) forced to the request's own,
// then zero except `data` at its offsets.
QByteArray golden(int size, std::initializer_list<std::pair<int, QByteArray>> parts)
{
    QByteArray g = zeros(size);
    for (const auto& p : parts)
        g.replace(p.first, p.second.size(), p.second);
    return g;
}

} // namespace

// Each test function builds its own Fake and link, so no queued reply or recorded request carries
// over between rows.
class TestControllerRecords : public QObject
{
    Q_OBJECT

private slots:
    void commandRequests_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<QByteArray>("expected");
        // id (LE), direction, reserved, then data from offset 6.
        QTest::newRow("1572 belt 3") << 0 << golden(134, {{0, QByteArray::fromHex("240602")}, {6, QByteArray::fromHex("03")}});
        QTest::newRow("1553 belt 5 group 6") << 1 << golden(134, {{0, QByteArray::fromHex("110602")}, {6, QByteArray::fromHex("05000600")}});
        QTest::newRow("1554 belt 2 latched") << 2 << golden(134, {{0, QByteArray::fromHex("120601")}, {6, QByteArray::fromHex("02000100")}});
        QTest::newRow("1556 belt 15") << 3 << golden(134, {{0, QByteArray::fromHex("140602")}, {6, QByteArray::fromHex("0f00")}});
        // 1560: belt 1, X 1.0 at 8, Y 2.0 at 16, zeros at 24..47, A -0.5 at 48.
        QTest::newRow("1560 accuracy") << 4 << golden(134, {{0, QByteArray::fromHex("180601")}, {6, QByteArray::fromHex("0100")},
                                                            {8, QByteArray::fromHex("000000000000f03f")},
                                                            {16, QByteArray::fromHex("0000000000000040")},
                                                            {48, QByteArray::fromHex("000000000000e0bf")}});
        // Four 64-bit words follow one another from byte 6. The third, 0x8000000000000100, has
        // bits in both halves, so a wrong byte order or a cut to 32 bits would show: it becomes 00
        // 01 00 00 00 00 00 80.
        QTest::newRow("961 write") << 5 << golden(134, {{0, QByteArray::fromHex("c10302")}, {6, QByteArray::fromHex("0100000000000000")},
                                                        {14, QByteArray::fromHex("0200000000000000")},
                                                        {22, QByteArray::fromHex("0001000000000080")},
                                                        {30, QByteArray::fromHex("ffffffffffffffff")}});
        QTest::newRow("1570 connect") << 6 << golden(134, {{0, QByteArray::fromHex("220601")}, {6, QByteArray::fromHex("01")}});
        QTest::newRow("1569") << 7 << golden(134, {{0, QByteArray::fromHex("210602")}});
        QTest::newRow("977") << 8 << golden(134, {{0, QByteArray::fromHex("d10301")}});
    }

    void commandRequests()
    {
        QFETCH(int, op);
        QFETCH(QByteArray, expected);
        Fake f;
        ControllerLink link(f.transport());
        int64_t pos = 0;
        uint16_t trig = 0;
        std::array<double, 3> res{};
        uint8_t st = 0;
        uint64_t a = 0, b = 0;
        switch (op) {
        case 0: link.setMonitorBelt(3); break;
        case 1: link.commitBeltParam(5, 6); break;
        case 2: link.readBeltPosition(2, 1, pos, trig); break;
        case 3: link.clearWorkpieceBeyondBoundaryNum(15); break;
        case 4: link.calcAccuracy(1, {1.0, 2.0, -0.5}, res); break;
        case 5: link.writeForcedIo({1, 2, 0x8000000000000100ull, ~0ull}); break;
        case 6: link.readMasterSlaveState(1, st); break;
        case 7: link.cmdDisconnectAllSlave(); break;
        case 8: link.readIoData(a, b); break;
        }
        QCOMPARE(int(f.requests.size()), 1);
        QByteArray got = f.requests[0];
        QCOMPARE(got.size(), 134);
        got[3] = 0;   // reserved: never set by the pendant, compared as zero
        QCOMPARE(got.toHex(), expected.toHex());
    }

    void bulkRequests_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<QByteArray>("expected");
        // Three little-endian 32-bit values, 1, 1 and 0x360. The last is 864, the payload size:
        // 880 bytes of record less the 16 before the payload.
        const QByteArray head = QByteArray::fromHex("010000000100000060030000");
        QTest::newRow("1555 belt 1") << 0 << golden(880, {{0, QByteArray::fromHex("1306")}, {4, head}, {16, QByteArray::fromHex("010100")}});
        QTest::newRow("1575 header slave") << 1 << golden(880, {{0, QByteArray::fromHex("2706")}, {4, head}, {16, QByteArray::fromHex("0201")}});
        QTest::newRow("1575 stream") << 2 << golden(880, {{0, QByteArray::fromHex("2706")},
                                                          {4, QByteArray::fromHex("000000000100000060030000")},
                                                          {16, QByteArray::fromHex("0100020101")}});
        // The address starts at byte 17, after the one-byte 02, and the port at byte 33, which
        // leaves the address 16 bytes. 1234 is 0x4D2, sent as d2 04 00 00.
        QTest::newRow("1559 write") << 3 << golden(880, {{0, QByteArray::fromHex("1706")}, {4, head},
                                                         {16, QByteArray::fromHex("02") + QByteArray("10.0.0.9")},
                                                         {33, QByteArray::fromHex("d2040000")}});
    }

    void bulkRequests()
    {
        QFETCH(int, op);
        QFETCH(QByteArray, expected);
        Fake f;
        ControllerLink link(f.transport());
        std::array<uint32_t, 56> words{};
        uint8_t belt = 0;
        uint16_t count = 0;
        std::vector<uint16_t> values(3);
        std::vector<uint8_t> buffer(1024);
        VisionConnectPara block;
        std::strcpy(block.IPAddr, "10.0.0.9");
        block.PortNum = 1234;
        switch (op) {
        case 0: link.readMonitorData(1, words); break;
        case 1: link.readVisionMonitorHeader(belt, count, values, 2); break;
        case 2: f.replies.push_back([](uint8_t*) { return 0; }); link.readVisionMonitorPages(buffer, 2, 1); break;
        case 3: link.writeVisionCommParam(block); break;
        }
        QVERIFY(!f.requests.empty());
        QCOMPARE(f.requests[0].toHex(), expected.toHex());
    }

    // Replies: fields at their offsets; nothing is copied out after a non-zero result.
    void commandReplies()
    {
        Fake f;
        ControllerLink link(f.transport());
        f.replies.push_back([](uint8_t* r) {
            // The 64-bit position lies at byte 10, behind the two 16-bit request fields at 6 and
            // 8, and the 16-bit trigger value follows at 18. The position needs more than 32 bits,
            // so a narrowed read would fail.
            put<int64_t>(r, 10, -123456789012345LL);
            put<uint16_t>(r, 18, 77);
            return 0;
        });
        int64_t pos = 0;
        uint16_t trig = 0;
        QCOMPARE(link.readBeltPosition(0, 0, pos, trig), 0);
        QCOMPARE(pos, -123456789012345LL);
        QCOMPARE(trig, uint16_t(77));

        f.replies.push_back([](uint8_t* r) { put<int64_t>(r, 10, 5); return 0x51; });
        QCOMPARE(link.readBeltPosition(0, 0, pos, trig), 0x51);
        QCOMPARE(pos, -123456789012345LL);   // kept

        f.replies.push_back([](uint8_t* r) {
            // Four 16-byte addresses run from byte 6, so the ports start at 6 + 4 * 16 = 70 and
            // the four state bytes at 70 + 4 * 4 = 86. The last port is therefore at 82 and the
            // last state at 89.
            std::memcpy(r + 6, "192.168.10.200\0", 15);
            std::memset(r + 22, 'A', 16);            // no terminating zero: cut at 16 bytes
            put<uint32_t>(r, 70, 6001);
            put<uint32_t>(r, 82, 0xFFFFFFFFu);
            r[86] = 1;
            r[89] = 1;
            return 0;
        });
        std::array<std::string, 4> addr;
        std::array<uint32_t, 4> ports{};
        std::array<uint8_t, 4> conn{};
        QCOMPARE(link.readMasterConnectInfo(addr, ports, conn), 0);
        QCOMPARE(QString::fromStdString(addr[0]), QStringLiteral("192.168.10.200"));
        QCOMPARE(int(addr[1].size()), 16);
        QCOMPARE(ports[0], 6001u);
        QCOMPARE(ports[3], 0xFFFFFFFFu);
        QCOMPARE(int(conn[0]), 1);
        QCOMPARE(int(conn[3]), 1);

        f.replies.push_back([](uint8_t* r) { r[7] = 9; std::memcpy(r + 8, "1.2.3.4", 8); put<uint32_t>(r, 24, 80); r[28] = 1; return 0; });
        std::string a;
        uint32_t port = 0;
        uint8_t state = 0;
        QCOMPARE(link.readRemoteDeviceInfo(2, a, port, state), 0);
        QCOMPARE(f.requests.back()[6], char(2));
    }

    void headerIsBounded_data()
    {
        QTest::addColumn<int>("reported");
        QTest::addColumn<int>("room");
        QTest::addColumn<int>("copied");
        QTest::newRow("three") << 3 << 3 << 3;
        QTest::newRow("more than the list") << 10 << 3 << 3;
        // The values start at payload byte 12, so a record holds (864 - 12) / 2 = 426 of them.
        // With room for 1000 and 60000 reported, that is the smallest bound and decides.
        QTest::newRow("more than the record") << 60000 << 1000 << 426;
    }

    void headerIsBounded()
    {
        QFETCH(int, reported);
        QFETCH(int, room);
        QFETCH(int, copied);
        Fake f;
        ControllerLink link(f.transport());
        f.replies.push_back([reported](uint8_t* r) {
            uint8_t* p = r + 16;
            p[2] = 4;
            put<uint16_t>(p, 10, uint16_t(reported));
            for (int i = 0; i < 426; ++i)
                put<uint16_t>(p, 12 + 2 * i, uint16_t(i + 1));
            return 0;
        });
        uint8_t belt = 0;
        uint16_t count = 0;
        // The filler 0xEEEE is outside the values 1 to 426 that the reply writes, so an entry that
        // was touched past the copied part is recognisable.
        std::vector<uint16_t> values(size_t(room), 0xEEEE);
        QCOMPARE(link.readVisionMonitorHeader(belt, count, values, 1), 0);
        QCOMPARE(int(belt), 4);
        // The count comes back as reported, even when fewer values were copied: in the last row it
        // is 60000 for 426 values. It must not be taken as the number of valid entries.
        QCOMPARE(int(count), reported);
        QCOMPARE(int(values.size()), room);
        for (int i = 0; i < room; ++i)
            QCOMPARE(int(values[size_t(i)]), i < copied ? i + 1 : 0xEEEE);
    }

    void streamReads()
    {
        // One reply with the whole total: one exchange.
        {
            Fake f;
            ControllerLink link(f.transport());
            f.replies.push_back([](uint8_t* r) {
                // In the payload the total is at byte 10, the length of this page at 14 and the
                // data from 18. Total and page length are both 5, so the read is complete after
                // one reply.
                put<uint32_t>(r + 16, 10, 5);
                put<uint32_t>(r + 16, 14, 5);
                std::memcpy(r + 16 + 18, "ABCDE", 5);
                return 0;
            });
            std::vector<uint8_t> buf(1024, 0);
            QCOMPARE(link.readVisionMonitorPages(buf, 2, 1), 0);
            QCOMPARE(int(f.requests.size()), 1);
            QCOMPARE(QByteArray(reinterpret_cast<char*>(buf.data()), 5), QByteArray("ABCDE"));
        }
        // A total longer than the buffer: two replies, never past the buffer's end.
        {
            Fake f;
            ControllerLink link(f.transport());
            for (int k = 0; k < 2; ++k)
                f.replies.push_back([k](uint8_t* r) {
                    put<uint32_t>(r + 16, 10, 0xFFFFFFFFu);
                    // 846 is the most a page can carry, 864 - 18. The first page fills bytes 0 to
                    // 845 and the second is cut to the 178 bytes that remain of 1024, which ends
                    // the read although the reported total is far larger.
                    put<uint32_t>(r + 16, 14, 846);
                    std::memset(r + 16 + 18, 'a' + k, 846);
                    return 0;
                });
            std::vector<uint8_t> buf(1024, 0);
            QCOMPARE(link.readVisionMonitorPages(buf, 2, 1), 0);
            QCOMPARE(int(f.requests.size()), 2);
            QCOMPARE(int(buf[845]), int('a'));
            QCOMPARE(int(buf[846]), int('b'));
            QCOMPARE(int(buf[1023]), int('b'));
            // The second request: p[8] = 2, p[9] = 2.
            QCOMPARE(int(uint8_t(f.requests[1][16 + 8])), 2);
            QCOMPARE(int(uint8_t(f.requests[1][16 + 9])), 2);
        }
    }

    void itemSizeRefused_data()
    {
        QTest::addColumn<bool>("master");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("result");
        QTest::newRow("master 26") << true << 26 << 0;
        QTest::newRow("master 27") << true << 27 << -7;
        QTest::newRow("slave 50") << false << 50 << 0;
        QTest::newRow("slave 51") << false << 51 << -7;
    }

    void itemSizeRefused()
    {
        QFETCH(bool, master);
        QFETCH(int, size);
        QFETCH(int, result);
        Fake f;
        ControllerLink link(f.transport());
        std::vector<uint8_t> stream(1024), items(1 + 50 * 50);
        // Entry 1 is the master item size and entry 2 the slave one. The entry not under test gets
        // 10, so a refusal can come from the tested size alone: {0, 27, 10} for master 27.
        const std::vector<uint16_t> sizes{0, uint16_t(master ? size : 10), uint16_t(master ? 10 : size)};
        const int rt = master ? link.readMasterVisionData(stream, items, sizes)
                              : link.readSlaveVisionData(items, sizes);
        QCOMPARE(rt, result);
        if (result != 0)
            QVERIFY(f.requests.empty());
    }

    // The slave item list over pages: 60 items in three pages, the first 50 kept; a page
    // index out of sequence ends the read with -7 and keeps what was copied.
    void slaveItemPages_data()
    {
        QTest::addColumn<int>("skip");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("kept");
        QTest::newRow("in sequence") << 0 << 0 << 50;
        // Pages arrive numbered 1 and 3; the second is rejected, so the 20 items of the first
        // remain.
        QTest::newRow("index 3 after 1") << 1 << -7 << 20;
    }

    void slaveItemPages()
    {
        QFETCH(int, skip);
        QFETCH(int, result);
        QFETCH(int, kept);
        Fake f;
        ControllerLink link(f.transport());
        const int itemSize = 4;
        for (int page = 1; page <= 3; ++page)
            f.replies.push_back([page, skip, itemSize](uint8_t* r) {
                uint8_t* p = r + 16;
                p[8] = 3;
                p[9] = uint8_t(page + (page > 1 ? skip : 0));
                put<uint32_t>(p, 10, 60);
                put<int32_t>(p, 14, 20);
                for (int k = 0; k < 20; ++k)
                    put<uint32_t>(p, 18 + k * itemSize, uint32_t((page - 1) * 20 + k + 1));
                return 0;
            });
        std::vector<uint8_t> items(1 + 50 * 50, 0);
        QCOMPARE(link.readSlaveVisionData(items, {0, 0, uint16_t(itemSize)}), result);
        // The count byte holds the reported total of 60, not the 50 that were kept, and it is set
        // even when the read ends early.
        QCOMPARE(int(items[0]), 60);
        for (int k = 0; k < 50; ++k) {
            uint32_t v = 0;
            // Slots are 50 bytes apart whatever the item size is, so item k starts at 1 + 50 * k
            // although its data takes 4 bytes.
            std::memcpy(&v, items.data() + 1 + k * 50, 4);
            QCOMPARE(int(v), k < kept ? k + 1 : 0);
        }
        // The follow-up requests carry the page count, the next index and the total.
        QVERIFY(f.requests.size() >= 2);
        const QByteArray& second = f.requests[1];
        QCOMPARE(int(uint8_t(second[16 + 8])), 3);
        QCOMPARE(int(uint8_t(second[16 + 9])), 2);
        QCOMPARE(int(uint8_t(second[16 + 10])), 60);
        QCOMPARE(int(uint8_t(second[4])), 0);
    }

    // A page count that a reply inflates cannot make a page copy more than the record holds.
    void inflatedPageCount()
    {
        Fake f;
        ControllerLink link(f.transport());
        // readMasterVisionData reads the stream first and the item list second, so this reply has
        // to be queued before the inflated page.
        f.replies.push_back([](uint8_t* r) {   // the stream: empty
            put<uint32_t>(r + 16, 10, 0);
            put<uint32_t>(r + 16, 14, 0);
            return 0;
        });
        f.replies.push_back([](uint8_t* r) {
            uint8_t* p = r + 16;
            p[8] = 1;
            p[9] = 1;
            put<uint32_t>(p, 10, 1000);
            // The page claims 100000 items of a total of 1000, while the destination has 50 slots
            // and the record's 846 data bytes hold 32 whole items of 26 bytes. The read still
            // returns 0.
            put<int32_t>(p, 14, 100000);
            std::memset(p + 18, 0x5A, 846);
            return 0;
        });
        std::vector<uint8_t> stream(1024), items(1 + 50 * 26, 0);
        QCOMPARE(link.readMasterVisionData(stream, items, {0, 26, 0}), 0);
        // 846 / 26 = 32 items fit in one reply.
        QCOMPARE(int(items[1 + 31 * 26]), 0x5A);
        QCOMPARE(int(items[1 + 32 * 26]), 0);
    }
};

// No application object is created, which suffices because the Fake answers synchronously and
// nothing here waits for events.
QTEST_APPLESS_MAIN(TestControllerRecords)
#include "tst_ControllerRecords.moc"
