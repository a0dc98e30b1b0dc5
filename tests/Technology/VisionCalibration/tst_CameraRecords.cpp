// The camera records as the controller receives them, against bytes written out by hand from
// the record layouts, and the replies' fields read back within their bounds.

#include <CameraLink.h>

#include <QtTest>

#include <cstring>
#include <vector>

using namespace VisionCalibration;

namespace {

// A record as offset -> bytes segments; everything else zero.
struct Segment {
    // Counted from the first byte of the record, header included, so payload byte 0 of a bulk
    // record is offset 16.
    int offset;
    QByteArray bytes;
};

// Segments are applied in order, each overwriting as many bytes as it holds, so the result keeps
// the given size as long as every segment ends within it. One that ran past the end would lengthen
// the array.
QByteArray expected(int size, const std::vector<Segment>& segments)
{
    // The zero fill makes the comparison cover the gaps too: a stray byte in padding, or behind a
    // short text, fails the row.
    QByteArray out(size, '\0');
    for (const Segment& s : segments)
        out.replace(s.offset, s.bytes.size(), s.bytes);
    return out;
}

// Record numbers are written low byte first, so "7004" is 0x0470 = 1136. The byte after it is the
// direction: 01 for a read, 02 for a write.
QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

// Captures what each call sends and answers with a prepared reply.
struct FakeController {
    // Holds the last record only; a second exchange overwrites it.
    QByteArray sent;
    QByteArray reply;   // copied over the record before returning (when not empty)
    // Returned whether or not a reply was copied in, so a test can pair a filled record with an
    // error code.
    int result = 0;

    // One template serves both record types; the size of the captured bytes comes from the type,
    // 134 for a command and 880 for a bulk record.
    template<class R>
    int exchange(R& r)
    {
        // Taken before the reply is copied in, because the reply overwrites the same record.
        sent = QByteArray(reinterpret_cast<const char*>(&r), int(sizeof r));
        // The shorter length bounds the copy. A reply shorter than the record leaves the rest of
        // the request in place.
        if (!reply.isEmpty())
            std::memcpy(&r, reply.constData(), std::min<size_t>(sizeof r, size_t(reply.size())));
        return result;
    }

    // The three functions hold a pointer to this object, so it must outlive the link that uses
    // them. The tests declare the fake before the link for that reason.
    CameraTransport transport()
    {
        CameraTransport t;
        t.command = [this](tagUnRealCmdInfo& r) { return exchange(r); };
        t.bulkRead = [this](tagExtraDataIo& r) { return exchange(r); };
        t.bulkWrite = [this](tagExtraDataIo& r) { return exchange(r); };
        return t;
    }
};

CameraInfo sampleCamera()
{
    CameraInfo c;
    c.Name = "cam";
    c.Ip = "192.168.1.10";
    // 60000 is 0xEA60, sent as 60 ea 00 00. It lies above 32767, so a port squeezed through a
    // signed 16-bit value would show.
    c.Port = 60000;
    c.TriggerType = 0;
    c.TcpTrigger = "T1";
    c.TriggerIoId = 7;
    c.TriggerIoEdge = 1;
    c.TcpHead = "A";
    c.TcpSeparator = ",";
    c.TcpTerminator = ";";
    return c;
}

// Bulk header: id, two reserved bytes, the words 1 and 1, the payload length 864.
QByteArray bulkHeader(const char* idHex) { return hex(idHex) + hex("0000") + hex("01000000") + hex("01000000") + hex("60030000"); }

} // namespace

// Needed for the type to serve as a test data column and be fetched again with QFETCH.
Q_DECLARE_METATYPE(std::vector<Segment>)
using Call = std::function<int(CameraLink&)>;
Q_DECLARE_METATYPE(Call)

class TestCameraRecords : public QObject
{
    Q_OBJECT

private slots:
    // Each row stores a call rather than its result, since the link exists only once requests()
    // runs. By then this function has returned, so the lambdas capture their camera data by value.
    void requests_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<int>("size");
        QTest::addColumn<std::vector<Segment>>("bytes");

        const CameraInfo c = sampleCamera();

        // 1136: Ip(16) @6, separator(8) @22, terminator(8) @30, port u32 @38, trigger(16) @42,
        // head(8) @58.
        QTest::newRow("1136 tcp params") << Call([c](CameraLink& l) { return l.writeTcpParams(c); }) << 134
            << std::vector<Segment>{{0, hex("7004" "02")}, {6, "192.168.1.10"}, {22, ","}, {30, ";"},
                                    {38, hex("60ea0000")}, {42, "T1"}, {58, "A"}};
        CameraInfo longTexts = c;
        longTexts.Ip = "1234567890123456789";          // 19 bytes into 16
        longTexts.TcpHead = "HEAD:123456";              // 11 bytes into 8
        longTexts.TcpTrigger = "TRIGGER-TEXT-0123456";  // 20 bytes into 16
        // Cut texts fill their fields to the last byte with no closing zero: the address takes
        // bytes 6 to 21 and the separator follows directly at 22.
        QTest::newRow("1136 texts cut to their fields") << Call([longTexts](CameraLink& l) { return l.writeTcpParams(longTexts); })
            << 134
            << std::vector<Segment>{{0, hex("7004" "02")}, {6, "1234567890123456"}, {22, ","}, {30, ";"},
                                    {38, hex("60ea0000")}, {42, "TRIGGER-TEXT-012"}, {58, "HEAD:123"}};

        // UTF-8 texts are cut before a character that does not fit whole, never inside it.
        CameraInfo chinese = c;
        // The 8-byte field holds 3 + 1 + 3 = 7 bytes; the last character would need bytes 8 to 10,
        // so the eighth byte stays zero.
        chinese.TcpHead = "\xe5\xa4\xb4:\xe5\x9d\x90\xe6\xa0\x87";      // 头:坐标, 10 bytes
        chinese.TcpSeparator = "\xef\xbc\x8c";                              // ，(3 bytes) fits
        // Two characters take 6 of the 8 bytes; the third would end at byte 9 and is dropped
        // whole.
        chinese.TcpTerminator = "\xe7\xbb\x93\xe6\x9d\x9f\xe7\xac\xa6";   // 结束符, 9 bytes
        // Four characters and "-T1" make 12 + 3 = 15 bytes. One byte of the 16 is left, too few
        // for the next character.
        chinese.TcpTrigger = "\xe8\xa7\xa6\xe5\x8f\x91\xe7\x9b\xb8\xe6\x9c\xba-T1\xe4\xb8\x80\xe4\xba\x8c"; // 触发相机-T1一二, 21
        QTest::newRow("1136 UTF-8 texts cut at a character") << Call([chinese](CameraLink& l) { return l.writeTcpParams(chinese); })
            << 134
            << std::vector<Segment>{{0, hex("7004" "02")}, {6, "192.168.1.10"},
                                    {22, "\xef\xbc\x8c"}, {30, "\xe7\xbb\x93\xe6\x9d\x9f"},
                                    {38, hex("60ea0000")}, {42, "\xe8\xa7\xa6\xe5\x8f\x91\xe7\x9b\xb8\xe6\x9c\xba-T1"},
                                    {58, "\xe5\xa4\xb4:\xe5\x9d\x90"}};
        // The trigger text also travels in the 1138 record, in another 16-byte field. Here 12 + 2
        // = 14 bytes are kept, as three more would make 17.
        QTest::newRow("1138 UTF-8 trigger cut at a character")
            << Call([](CameraLink& l) { return l.sendCameraCmd(CameraSendTrigger, "\xe8\xa7\xa6\xe5\x8f\x91\xe7\x9b\xb8\xe6\x9c\xba" "AB\xe4\xb8\x80"); })
            << 134
            << std::vector<Segment>{{0, hex("7204" "02")}, {6, hex("01000000")},
                                    {10, "\xe8\xa7\xa6\xe5\x8f\x91\xe7\x9b\xb8\xe6\x9c\xba" "AB"}};

        // 1137: type u8 @6, output u8 @7, edge u8 @8.
        QTest::newRow("1137 trigger params") << Call([c](CameraLink& l) { return l.writeTriggerParams(c); }) << 134
            << std::vector<Segment>{{0, hex("7104" "02")}, {6, hex("000701")}};
        CameraInfo highOutput = c;
        // The largest value the output's single byte can carry; it must arrive as ff.
        highOutput.TriggerIoId = 255;
        highOutput.TriggerType = 1;
        highOutput.TriggerIoEdge = 0;
        QTest::newRow("1137 output 255") << Call([highOutput](CameraLink& l) { return l.writeTriggerParams(highOutput); }) << 134
            << std::vector<Segment>{{0, hex("7104" "02")}, {6, hex("01ff00")}};

        // 1138 write: sub-code u32 @6, trigger text(16) @10.
        const struct { const char* name; uint32_t code; const char* hexCode; } subs[] = {
            {"1138 send trigger", CameraSendTrigger, "01000000"},
            {"1138 take in data", CameraTakeInData, "02000000"},
            {"1138 disconnect", CameraDisconnect, "03000000"},
            {"1138 connect", CameraConnect, "05000000"},
        };
        // The trigger text is expected with every sub-code, not just with the one that sends the
        // trigger.
        for (const auto& s : subs)
            QTest::newRow(s.name) << Call([s](CameraLink& l) { return l.sendCameraCmd(s.code, "T1"); }) << 134
                << std::vector<Segment>{{0, hex("7204" "02")}, {6, hex(s.hexCode)}, {10, "T1"}};

        // 1138 read: a bare request.
        QTest::newRow("1138 read state") << Call([](CameraLink& l) { int32_t a, b; return l.readCameraState(a, b); }) << 134
            << std::vector<Segment>{{0, hex("7204" "01")}};

        // 1148: payload byte 0 = 2, sixteen names of 20 bytes from payload byte 3 (record 19).
        std::array<std::string, kCoorCount> names;
        // Name n starts at record byte 19 + 20 * n, so names 1, 2, 3 and 15 are expected at 39,
        // 59, 79 and 319. Names left empty must arrive as zeros.
        names[0] = "cam0";
        names[1] = "\xcf\xe0\xbb\xfa";   // GB2312 for the two characters of "camera"
        names[15] = "last";
        // 21 bytes: ten GB2312 characters and an ASCII letter; the field keeps the ten.
        names[2] = std::string(20, '\xb0') + "x";
        // 19 ASCII bytes and a two-byte character that does not fit whole: left out.
        names[3] = std::string(19, 'n') + "\xcf\xe0";
        QTest::newRow("1148 names") << Call([names](CameraLink& l) { return l.writeCameraNames(names); }) << 880
            << std::vector<Segment>{{0, bulkHeader("7c04")}, {16, hex("02")}, {19, "cam0"}, {39, hex("cfe0bbfa")},
                                    {59, QByteArray(20, '\xb0')}, {79, QByteArray(19, 'n')}, {319, "last"}};

        // 1452: payload byte 0 = 1.
        QTest::newRow("1452 reply request") << Call([](CameraLink& l) { std::string r; return l.readCameraReply(r); }) << 880
            << std::vector<Segment>{{0, bulkHeader("ac05")}, {16, hex("01")}};

        // 961 and 977.
        QTest::newRow("961 read") << Call([](CameraLink& l) { std::array<uint64_t, 4> w{}; return l.readIoForceState(w); })
            << 134 << std::vector<Segment>{{0, hex("c103" "01")}};
        // Word i sits at 6 + 8 * i, low byte first. The first word has eight different bytes to
        // expose a wrong order, and bit 63 of the third must land as 80 in the word's last byte,
        // record byte 29.
        QTest::newRow("961 write") << Call([](CameraLink& l) {
            return l.writeIoForceState({0x1122334455667788ull, 2, uint64_t(1) << 63, 0x80});
        }) << 134 << std::vector<Segment>{{0, hex("c103" "02")}, {6, hex("8877665544332211")}, {14, hex("0200000000000000")},
                                          {22, hex("0000000000000080")}, {30, hex("8000000000000000")}};
        QTest::newRow("977 read") << Call([](CameraLink& l) { uint64_t a, b; return l.readIoState(a, b); })
            << 134 << std::vector<Segment>{{0, hex("d103" "01")}};
    }

    // The fake has no reply prepared, so it returns 0 and leaves the record as sent. Comparing as
    // hex keeps a mismatch readable and also catches a wrong record size.
    void requests()
    {
        QFETCH(Call, call);
        QFETCH(int, size);
        QFETCH(std::vector<Segment>, bytes);
        FakeController fake;
        CameraLink link(fake.transport());
        QCOMPARE(call(link), 0);
        QCOMPARE(fake.sent.toHex(), expected(size, bytes).toHex());
    }

    void stateReply()
    {
        FakeController fake;
        // The reception state is the 32-bit value at byte 6, the connection state the one at byte
        // 10.
        fake.reply = expected(134, {{0, hex("7204" "01")}, {6, hex("00000000")}, {10, hex("01000000")}});
        CameraLink link(fake.transport());
        // Starting from -1 shows that the 0 read back was really written.
        int32_t recv = -1, connected = -1;
        QCOMPARE(link.readCameraState(recv, connected), 0);
        QCOMPARE(recv, 0);
        QCOMPARE(connected, 1);

        // A failed exchange copies nothing out.
        fake.reply = expected(134, {{6, hex("01000000")}, {10, hex("00000000")}});
        fake.result = 0x77;
        QCOMPARE(link.readCameraState(recv, connected), 0x77);
        QCOMPARE(recv, 0);
        QCOMPARE(connected, 1);
    }

    void replyText_data()
    {
        QTest::addColumn<QByteArray>("payloadText");   // bytes from payload byte 3 on
        QTest::addColumn<QByteArray>("text");
        // The explicit length 11 (6 text bytes, the zero, 4 of junk) is needed because a plain
        // literal would end at the zero.
        QTest::newRow("ends at zero") << QByteArray("A,1,2;\0junk", 11) << QByteArray("A,1,2;");
        QTest::newRow("empty") << QByteArray() << QByteArray();
        QTest::newRow("exactly 256 bytes, no zero") << QByteArray(256, 'x') << QByteArray(256, 'x');
        // A controller that fills the rest of the payload: the text stops at its field's end.
        QTest::newRow("past the field") << QByteArray(861, 'y') << QByteArray(256, 'y');
    }

    void replyText()
    {
        QFETCH(QByteArray, payloadText);
        QFETCH(QByteArray, text);
        FakeController fake;
        fake.reply = expected(880, {{0, bulkHeader("ac05")}, {16, hex("01")}, {19, payloadText}});
        CameraLink link(fake.transport());
        // The old text must be replaced even when the reply is empty.
        std::string reply = "stale";
        QCOMPARE(link.readCameraReply(reply), 0);
        QCOMPARE(QByteArray::fromStdString(reply), text);

        // The fake still fills the record with the valid reply; only the return value now tells
        // the link to leave the caller's string alone.
        fake.result = 5;
        reply = "kept";
        QCOMPARE(link.readCameraReply(reply), 5);
        QCOMPARE(QByteArray::fromStdString(reply), QByteArray("kept"));
    }

    // One prepared reply serves both reads, as the fake does not use it up. The I/O state takes
    // the first two words of it, the forced state all four.
    void ioReplies()
    {
        FakeController fake;
        fake.reply = expected(134, {{6, hex("0100000000000000")}, {14, hex("0000000000000080")},
                                    {22, hex("0300000000000000")}, {30, hex("0400000000000000")}});
        CameraLink link(fake.transport());
        uint64_t w0 = 0, outputs = 0;
        QCOMPARE(link.readIoState(w0, outputs), 0);
        QCOMPARE(w0, uint64_t(1));
        // The output word must keep its top bit, so the last of 64 outputs survives the read.
        QCOMPARE(outputs, uint64_t(1) << 63);
        std::array<uint64_t, 4> w{};
        QCOMPARE(link.readIoForceState(w), 0);
        QCOMPARE(w[0], uint64_t(1));
        QCOMPARE(w[1], uint64_t(1) << 63);
        QCOMPARE(w[2], uint64_t(3));
        QCOMPARE(w[3], uint64_t(4));
    }
};

// Runs the tests with a core application only, so no display is needed. The moc output is included
// after it because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestCameraRecords)
#include "tst_CameraRecords.moc"
