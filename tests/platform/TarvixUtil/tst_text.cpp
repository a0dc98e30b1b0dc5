// Text, time and checksum helpers.

#include <TarvixUtil/Crc32.h>
#include <TarvixUtil/DateTimeTool.h>
#include <TarvixUtil/StringUtil.h>

#include <QRandomGenerator>
#include <QTextCodec>
#include <QtTest>

#include <locale>
#include <thread>
#include <zlib.h>

namespace {
// A C++ locale that writes decimals with a comma, as many operator locales do.
struct CommaDecimals : std::numpunct<char>
{
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // The return value is a string of group sizes as numbers, so "\3" means groups of three
    // digits. A stream that picked up this locale would print 1234567.5 as 1.234.567,5, which the
    // doubleToString rows would catch.
    std::string do_grouping() const override { return "\3"; }
};

// The start value is zlib's idea of a running CRC, not the register itself: zlib inverts it on
// entry and inverts the result on exit. A fresh CRC therefore starts at 0 here.
uint32_t zlibCrc(uLong start, const QByteArray& data)
{
    return static_cast<uint32_t>(
        crc32(start, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
}
} // namespace

// Qt Test runs each private slot as a case. A slot with a matching _data slot runs once per row,
// and QFETCH reads the row's columns by name, so column names and types must agree in both.
class TestText : public QObject
{
    Q_OBJECT

private slots:
    void crcOfKnownTexts_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<uint>("crc");
        QTest::newRow("check value") << QByteArray("123456789") << 0xCBF43926u;
        // With no bytes the register is untouched: 0xFFFFFFFF XORed with 0xFFFFFFFF gives 0.
        QTest::newRow("empty") << QByteArray() << 0u;
        QTest::newRow("one letter") << QByteArray("a") << 0xE8B7BE43u;
    }
    void crcOfKnownTexts()
    {
        QFETCH(QByteArray, text);
        QFETCH(uint, crc);
        QCOMPARE(TarvixUtil::Crc32().FromString(text.toStdString(), 0xFFFFFFFF), crc);
    }

    // Another start value, worked out bit by bit from the definition in Crc32.h (the register
    // starts at the value, the result is XORed with 0xFFFFFFFF).
    void crcFromOtherStarts_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<uint>("init");
        QTest::addColumn<uint>("crc");
        QTest::newRow("start 0") << QByteArray("123456789") << 0u << 0xD202D277u;
        QTest::newRow("start 0x12345678") << QByteArray("abc") << 0x12345678u << 0xA22D50B2u;
    }
    void crcFromOtherStarts()
    {
        QFETCH(QByteArray, text);
        QFETCH(uint, init);
        QFETCH(uint, crc);
        QCOMPARE(TarvixUtil::Crc32().FromString(text.toStdString(), init), crc);
    }

    void crcEqualsZlib_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<uint>("init");
        // A fixed seed gives the same bytes in each run, so a failing row can be repeated.
        QRandomGenerator random(20261215);
        for (int size : {1, 7, 64, 1000, 65537}) {
            QByteArray data(size, 0);
            for (char& c : data)
                c = static_cast<char>(random.bounded(256));
            QTest::addRow("random %d bytes", size) << data << 0xFFFFFFFFu;
        }
        // The explicit length keeps the text from ending at its inner NUL. Of the 19 bytes, 18 are
        // written out and the last is the literal's own terminating NUL.
        QTest::newRow("JSON with CR LF and NUL")
            << QByteArray("{\r\n\t\"a\":\t1\r\n}\0tail", 19) << 0xFFFFFFFFu;
        // Another start value continues a running CRC the way zlib does.
        QTest::newRow("start 0") << QByteArray("123456789") << 0u;
        QTest::newRow("start 0x12345678") << QByteArray("abc") << 0x12345678u;
    }
    void crcEqualsZlib()
    {
        QFETCH(QByteArray, text);
        QFETCH(uint, init);
        // FromString takes the raw start of the register, while zlib inverts what it is given.
        // Passing the complement makes both registers start alike: init 0xFFFFFFFF becomes a zlib
        // start of 0, and init 0 becomes 0xFFFFFFFF.
        QCOMPARE(TarvixUtil::Crc32().FromString(text.toStdString(), init),
                 zlibCrc(init ^ 0xFFFFFFFFu, text));
        // Over a part of a longer text, as the file readers take the JSON after the header.
        const QByteArray framed = "head" + text + "tail";
        // The offset 4 skips "head" and the size stops before "tail". One byte too many or too few
        // on either side would change the CRC.
        QCOMPARE(TarvixUtil::Crc32().FromBytes(framed.constData() + 4, size_t(text.size()), init),
                 zlibCrc(init ^ 0xFFFFFFFFu, text));
    }

    void doubleToString_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("digits");
        QTest::addColumn<QString>("text");
        QTest::newRow("joint limit") << -90.0 << 3 << "-90.000";
        QTest::newRow("rounds up") << 12.3456 << 2 << "12.35";
        QTest::newRow("rounds down") << 0.1234 << 3 << "0.123";
        QTest::newRow("no decimals") << 3.7 << 0 << "4";
        // A negative count of digits acts like 0, so 3.2 gives "3".
        QTest::newRow("negative digits as none") << 3.2 << -2 << "3";
        QTest::newRow("large, no grouping") << 1234567.5 << 1 << "1234567.5";
        // Rounded to three digits this would read "-0.000". The minus is dropped when no digit but
        // zero is left, whereas -0.0006 below rounds to -0.001 and keeps it.
        QTest::newRow("tiny negative") << -0.0004 << 3 << "0.000";
        QTest::newRow("negative zero") << -0.0 << 2 << "0.00";
        QTest::newRow("small negative kept") << -0.0006 << 3 << "-0.001";
    }
    void doubleToString()
    {
        QFETCH(double, value);
        QFETCH(int, digits);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(TarvixUtil::DoubleToString(value, digits)), text);
        // The same under an operator locale with decimal commas.
        const std::locale saved =
            std::locale::global(std::locale(std::locale::classic(), new CommaDecimals));
        // The result is only stored while the comma locale is global. The locale object owns the
        // facet made with new, so nothing has to delete it.
        const std::string underComma = TarvixUtil::DoubleToString(value, digits);
        // Restored before the comparison, because a failing QCOMPARE returns from the slot at once
        // and would leave the comma locale set for the cases after it.
        std::locale::global(saved);
        QCOMPARE(QString::fromStdString(underComma), text);
    }

    void wideToUtf8_data()
    {
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("invalid");
        QTest::newRow("ASCII") << "English" << false;
        QTest::newRow("Chinese") << "简体中文" << false;
        QTest::newRow("mixed") << "Español / 日本語" << false;
        // One character of four UTF-8 bytes. Where wchar_t has 16 bits it arrives as a surrogate
        // pair, which must be joined and not converted half by half.
        QTest::newRow("beyond the BMP") << QString::fromUtf8("\xF0\x9F\x98\x80 ok") << false;
        QTest::newRow("empty") << "" << false;
        // The expected text has U+FFFD in place of the surrogate. The literal is split before "b"
        // because a hex escape would otherwise take the b as another digit.
        QTest::newRow("lone surrogate") << QString::fromUtf8("a\xEF\xBF\xBD" "b") << true;
    }
    void wideToUtf8()
    {
        QFETCH(QString, expected);
        QFETCH(bool, invalid);
        std::wstring wide = expected.toStdWString();
        // The column holds the expected output, which is valid text, so the broken input for this
        // row is built by hand.
        if (invalid)
            wide = std::wstring{L'a', wchar_t(0xD800), L'b'};
        QCOMPARE(QByteArray::fromStdString(TarvixUtil::wstringToString(wide)), expected.toUtf8());
    }

    void convertBetween_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QByteArray>("expected");
        // Qt's own codec supplies the expected GB2312 bytes, so the conversion is checked against
        // a second implementation. Without the codec the rows cannot be built.
        QTextCodec* gb = QTextCodec::codecForName("GB2312");
        QVERIFY(gb);
        const QString camera = QStringLiteral("相机一号 Cam1");
        const QByteArray cameraGb = gb->fromUnicode(camera);
        QTest::newRow("store camera name") << camera.toUtf8() << "GB2312" << "UTF-8" << cameraGb;
        QTest::newRow("show camera name") << cameraGb << "UTF-8" << "GB2312" << camera.toUtf8();
        QTest::newRow("ASCII unchanged") << QByteArray("Cam_1") << "GB2312" << "UTF-8"
                                         << QByteArray("Cam_1");
        QTest::newRow("character GB2312 lacks is dropped")
            << QByteArray("A\xF0\x9F\x98\x80" "B") << "GB2312" << "UTF-8" << QByteArray("AB");
        // The byte 0xFF occurs nowhere in valid UTF-8. The text on both sides of it must survive.
        QTest::newRow("broken UTF-8 byte is dropped")
            << QByteArray("A\xFF" "B") << "GB2312" << "UTF-8" << QByteArray("AB");
        // E7 9B are the first two bytes of a three-byte character. The incomplete end must not
        // cost the text before it.
        QTest::newRow("cut-off sequence at the end is dropped")
            << (camera.toUtf8() + QByteArray("\xE7\x9B")) << "GB2312" << "UTF-8" << cameraGb;
        QTest::newRow("unknown encoding returns the text")
            << QByteArray("\xE7\x9B\xB8") << "NO-SUCH-CODE" << "UTF-8"
            << QByteArray("\xE7\x9B\xB8");
        QTest::newRow("empty") << QByteArray() << "GB2312" << "UTF-8" << QByteArray();
        // The 17 bytes of the name, 200 times, make 3400 bytes in and 2600 out, so an output
        // limited to a small buffer would show up as a cut text.
        QTest::newRow("long text") << QString(camera).repeated(200).toUtf8() << "GB2312"
                                   << "UTF-8" << QByteArray(cameraGb).repeated(200);
    }
    void convertBetween()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, to);
        QFETCH(QString, from);
        QFETCH(QByteArray, expected);
        const std::string out =
            TarvixUtil::convertBetween(text.toStdString(), to.toStdString(), from.toStdString());
        QCOMPARE(QByteArray::fromStdString(out), expected);
    }

    void timeSpent()
    {
        using TarvixUtil::DateTimeTool;
        const int64_t stamp = DateTimeTool::GetTimeStamp();
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
        const uint64_t spent = DateTimeTool::TimeSpentMs(stamp);
        // The sleep lasts at least 120 ms, which gives the lower bound. The wide upper bound
        // allows for a busy machine, yet still catches a result in the wrong unit.
        QVERIFY2(spent >= 120 && spent < 2000, qPrintable(QString::number(spent)));
        QVERIFY(DateTimeTool::GetTimeStamp() >= stamp + 120);
        // A stamp from the future has no time spent, rather than a huge unsigned value.
        QCOMPARE(DateTimeTool::TimeSpentMs(DateTimeTool::GetTimeStamp() + 60000), uint64_t(0));
    }
};

// The guiless main creates a QCoreApplication, so no display is needed. The moc file is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestText)
#include "tst_text.moc"
