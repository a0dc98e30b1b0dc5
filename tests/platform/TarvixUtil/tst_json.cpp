// File-header, time and JSON serialisers and the typed JSON getters.

#include <TarvixUtil/Crc32.h>
#include <TarvixUtil/FileSystem.h>
#include <TarvixUtil/JsonObjOp.h>
#include <TarvixUtil/JsonSerializers.h>

#include <cstddef>
#include <new>
#include <TarvixUtil/Serializers.h>

#include <cjson/cJSON.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <limits>

#include <cstring>
#include <memory>

using namespace TarvixUtil;

// Lets QTest carry the record in a table column. It must stand at global scope and before the
// first addColumn or QFETCH that names the type.
Q_DECLARE_METATYPE(TarvixUtil::tagFileInfo)

namespace {
// Lets the tests return early from a failed check without leaking a tree. unique_ptr does not call
// the deleter for a null pointer, so a failed parse may be stored in a Tree as well.
struct TreeDeleter
{
    void operator()(cJSON* tree) const { JsonObjOp::JsonDelete(tree); }
};
using Tree = std::unique_ptr<cJSON, TreeDeleter>;

// The caller owns the result and has to check it, since it is null when the text is refused.
Tree parse(const char* text)
{
    return Tree(StrSerJson::FromStr(text));
}

// Compared field by field because the record holds strings; a comparison of its raw bytes would
// look at their internals instead of their contents.
bool sameInfo(const tagFileInfo& a, const tagFileInfo& b)
{
    return a.FileName == b.FileName && a.MajorVersion == b.MajorVersion
        && a.MinorVersion == b.MinorVersion && a.SoftwareTag == b.SoftwareTag
        && a.RobotName == b.RobotName && a.Time == b.Time && a.Flag == b.Flag
        && a.Crc == b.Crc && a.CrcValid == b.CrcValid;
}

// The numbers are narrowed without a check, so versions must stay within 0 to 65535 and flag and
// valid within 0 to 255. Otherwise a row would silently expect something other than what it
// spells.
tagFileInfo info(const char* name, int major, int minor, const char* tag, const char* robot,
                 const char* time, int flag, uint32_t crc, int valid)
{
    tagFileInfo i;
    i.FileName = name;
    i.MajorVersion = uint16_t(major);
    i.MinorVersion = uint16_t(minor);
    i.SoftwareTag = tag;
    i.RobotName = robot;
    i.Time = time;
    i.Flag = uint8_t(flag);
    i.Crc = crc;
    i.CrcValid = uint8_t(valid);
    return i;
}

// Runs one typed getter by name; `out` is preset to `preset`, the stored value comes back
// as a double for comparison.
int runGetter(const QString& type, const cJSON* object, const char* key, double preset,
              double& value, QByteArray& text)
{
    // An unknown type name leaves -1, which no row expects, so a typing error in the table shows
    // up as a failure.
    int r = -1;
    // Each branch uses a variable of the getter's exact type, holding the preset beforehand. If
    // the getter refuses, the preset comes back in value and proves that the output was left
    // alone.
    if (type == "int32") {
        int32_t v = int32_t(preset);
        r = JsonObjOp::GetChildByInt32(object, key, v);
        value = v;
    } else if (type == "int16") {
        int16_t v = int16_t(preset);
        r = JsonObjOp::GetChildByInt16(object, key, v);
        value = v;
    } else if (type == "int8") {
        int8_t v = int8_t(preset);
        r = JsonObjOp::GetChildByInt8(object, key, v);
        value = v;
    } else if (type == "uint8") {
        uint8_t v = uint8_t(preset);
        r = JsonObjOp::GetChildByUInt8(object, key, v);
        value = v;
    } else if (type == "longlong") {
        long long v = static_cast<long long>(preset);
        r = JsonObjOp::GetChildByLongLong(object, key, v);
        // A double holds whole numbers exactly only up to 2^53 in general, so rows for this type
        // need values that survive the conversion.
        value = double(v);
    } else if (type == "bool") {
        // Any preset other than zero becomes true, so a refused bool comes back as 1 and not as
        // 42.
        bool v = preset != 0;
        r = JsonObjOp::GetChildByBool(object, key, v);
        value = v ? 1 : 0;
    } else if (type == "double") {
        double v = preset;
        r = JsonObjOp::GetChildByDouble(object, key, v);
        value = v;
    } else if (type == "string") {
        // Strings ignore the numeric preset and start from a fixed word. The result goes to text,
        // and value is not touched.
        std::string v = "preset";
        r = JsonObjOp::GetChildByString(object, key, v);
        text = QByteArray::fromStdString(v);
    }
    return r;
}
} // namespace

// The serialisers are tested in both directions and then together as one complete file. The tests
// that write files need PENDARA_SANDBOX to name a folder that they can create and write to.
class TestJson : public QObject
{
    Q_OBJECT

private slots:
    void fileInfoRoundTrip_data()
    {
        QTest::addColumn<tagFileInfo>("in");
        QTest::newRow("conveyor file")
            << info("FollowCraftFile", 1, 2, "V4R24C1", "robot-1", "2026-12-15 03:00:00", 1,
                    0xCBF43926u, 1);
        QTest::newRow("empty") << tagFileInfo();
        // The upper limits of the 16-bit, 8-bit and 32-bit fields must come back whole, without a
        // sign or a lost digit.
        QTest::newRow("largest values")
            << info("x", 65535, 65535, "", "", "", 255, 0xFFFFFFFFu, 255);
        // Written raw, this name would put a second end marker into the header and cut it short.
        // It has to be escaped on the way out and restored on the way in.
        QTest::newRow("robot name that would end the header")
            << info("F", 1, 0, "t", "evil\r\nEndFileInfo\r\n{}", "now", 1, 1, 1);
        // The tag here is four characters, backslash r backslash n, and not a line break. The two
        // stay distinct only if the backslash itself is escaped too.
        QTest::newRow("backslashes and escapes")
            << info("a\\b", 1, 0, "\\r\\n", "\\", "\\\\r", 1, 0x10, 0);
        // The line reads FileName=Name=Value, so the key ends at the first equals sign and the
        // value keeps the second.
        QTest::newRow("equals signs and non-ASCII")
            << info("Name=Value", 1, 1, "V=4", "焊接机器人 一号", "2026-01-01 00:00:00", 0, 7, 1);
    }
    void fileInfoRoundTrip()
    {
        QFETCH(tagFileInfo, in);
        const std::string header = StrSerFileInfo::ToStr(in);
        const std::string marker = "EndFileInfo\r\n";
        // Checked before the subtraction below, which is unsigned and would wrap to a huge
        // position if the header were shorter than the marker.
        QVERIFY(header.size() >= marker.size());
        QCOMPARE(header.substr(header.size() - marker.size()), marker);
        // The marker stands only at the end: a reader that looks for its first occurrence
        // finds the JSON text right behind the header.
        QCOMPARE(header.find(marker), header.size() - marker.size());
        // The JSON holds text that looks like a header field. If the reader went on past the
        // marker, it could take version 9 from here in place of the one in the header.
        const std::string json = "{\r\n\"CoorCfgList\": [\"MajorVersion=9\\r\\n\"]\r\n}";
        const tagFileInfo out = StrSerFileInfo::FromStr(header + json);
        QVERIFY(sameInfo(in, out));
    }

    // Damage is handled line by line: a field that cannot be read keeps its default, and the good
    // ones around it are still taken. The parser has no result code, so a caller sees the defaults
    // and no error.
    void fileInfoFromDamagedHeader_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<tagFileInfo>("expected");
        // The end marker is not required for reading; lines present without it still fill their
        // fields.
        QTest::newRow("no marker") << QByteArray("FileName=F\r\nMajorVersion=1\r\n")
                                   << info("F", 1, 0, "", "", "", 0, 0, 0);
        QTest::newRow("not a number") << QByteArray("MajorVersion=abc\r\nMinorVersion=2\r\n"
                                                    "EndFileInfo\r\n")
                                      << info("", 0, 2, "", "", "", 0, 0, 0);
        // 70000 exceeds 16 bits, 256 exceeds 8 bits and nine hexadecimal digits exceed 32 bits.
        // All three stay zero; cut to size, 70000 would have become 4464.
        QTest::newRow("too large for the field")
            << QByteArray("MajorVersion=70000\r\nFlag=256\r\nCrc=1FFFFFFFF\r\nEndFileInfo\r\n")
            << tagFileInfo();
        QTest::newRow("negative") << QByteArray("MinorVersion=-1\r\nEndFileInfo\r\n")
                                  << tagFileInfo();
        // The digits before the G must not be taken as 12. The next line is still read, so the
        // result has CrcValid 1 with a Crc of 0.
        QTest::newRow("bad CRC digits") << QByteArray("Crc=12G4\r\nCrcValid=1\r\nEndFileInfo\r\n")
                                        << info("", 0, 0, "", "", "", 0, 0, 1);
        QTest::newRow("unknown keys and blank lines")
            << QByteArray("\r\nColour=red\r\nRobotName=r\r\nEndFileInfo\r\n")
            << info("", 0, 0, "", "r", "", 0, 0, 0);
        QTest::newRow("fields after the marker are not header")
            << QByteArray("FileName=F\r\nEndFileInfo\r\nRobotName=late\r\n")
            << info("F", 0, 0, "", "", "", 0, 0, 0);
        QTest::newRow("empty text") << QByteArray() << tagFileInfo();
    }
    void fileInfoFromDamagedHeader()
    {
        QFETCH(QByteArray, text);
        QFETCH(tagFileInfo, expected);
        QVERIFY(sameInfo(StrSerFileInfo::FromStr(text.toStdString()), expected));
    }

    // The clock is read on both sides of the call, each with a second to spare, so the test does
    // not depend on the exact moment. The written text is local time, because both it and the
    // limits are treated as such.
    void timeText()
    {
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        std::string text = "preset";
        StrSerTime::ToStr(text);
        const QDateTime after = QDateTime::currentDateTime().addSecs(1);
        const QString s = QString::fromStdString(text);
        // The pattern checks the zero padding and that nothing stands before or after the time.
        QVERIFY2(QRegularExpression("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$").match(s).hasMatch(),
                 qPrintable(s));
        const QDateTime t = QDateTime::fromString(s, "yyyy-MM-dd hh:mm:ss");
        QVERIFY(t.isValid());
        // The text has no milliseconds, so the lower limit is rounded down to its full second:
        // with a clock at 10:00:05.900 the limit is 10:00:04.900, lowered to 10:00:04.000.
        QVERIFY(t >= before.addMSecs(-before.time().msec()) && t <= after);
    }

    void jsonText_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("object") << QByteArray("{\"a\": [1, 2.5, true, \"x\"]}") << true;
        QTest::newRow("with CR LF and spaces") << QByteArray("\r\n {\r\n\"a\":1\r\n}\r\n ") << true;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("cut off") << QByteArray("{\"a\": [1, 2") << false;
        // The whole text has to be one JSON value. A parser that stopped after the closing brace
        // would accept this row.
        QTest::newRow("trailing junk") << QByteArray("{} junk") << false;
        // The length 5 is given because QByteArray would otherwise stop at the NUL. A parser that
        // stops there as well would see a complete "{}" and accept it.
        QTest::newRow("NUL inside") << QByteArray("{}\0{}", 5) << false;
        QTest::newRow("not JSON") << QByteArray("EndFileInfo") << false;
        // Beyond the double range a number would read as infinity and print as null.
        QTest::newRow("number beyond range") << QByteArray("{\"a\": 1e400}") << false;
        QTest::newRow("negative beyond range deep") << QByteArray("{\"a\": [{\"b\": [0, -1e400]}]}") << false;
        // The largest finite double and the smallest one above zero, here with a minus sign: both
        // limits still count as in range and must survive printing.
        QTest::newRow("largest double") << QByteArray("{\"a\": [1.7976931348623157e308, -5e-324]}") << true;
        // Too small for a double is not an error, unlike too large: the number becomes zero, which
        // JSON can express.
        QTest::newRow("underflow to zero") << QByteArray("{\"a\": 1e-400}") << true;
    }
    void jsonText()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, valid);
        Tree tree(StrSerJson::FromStr(text.toStdString()));
        QCOMPARE(tree != nullptr, valid);
        if (!valid)
            return;
        // Printing and parsing again gives the same text: what the CRC is taken over is stable.
        const std::string printed = StrSerJson::ToStr(tree.get());
        // Printing is not expected to reproduce the input text, whose spacing may differ. What
        // counts is that a second pass changes nothing further.
        Tree again(StrSerJson::FromStr(printed));
        QVERIFY(again);
        QCOMPARE(StrSerJson::ToStr(again.get()), printed);
        // Equal texts alone would not show a value lost in the first printing, so the parsed trees
        // are compared too. The last argument makes the key comparison case-sensitive.
        QVERIFY(cJSON_Compare(tree.get(), again.get(), 1));
    }

    // The results are 0 for a stored value, 1 for a missing key, 2 for a value of the wrong JSON
    // type and 3 for a number outside the target's range. With anything but 0 the output must keep
    // its preset.
    void typedGetters_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("result");
        QTest::addColumn<double>("value"); // the stored value, or the preset 42 kept
        QTest::addColumn<QByteArray>("text");
        const QByteArray none;
        QTest::newRow("int32") << "int32" << QByteArray("-2147483648") << 0 << -2147483648.0 << none;
        QTest::newRow("int32 above range") << "int32" << QByteArray("2147483648") << 3 << 42.0 << none;
        // The fraction is dropped towards zero: -7.9 gives -7, where rounding down or to the
        // nearest would give -8.
        QTest::newRow("int32 truncates") << "int32" << QByteArray("-7.9") << 0 << -7.0 << none;
        QTest::newRow("int16") << "int16" << QByteArray("32767") << 0 << 32767.0 << none;
        QTest::newRow("int16 below range") << "int16" << QByteArray("-32769") << 3 << 42.0 << none;
        QTest::newRow("int16 -1") << "int16" << QByteArray("-1") << 0 << -1.0 << none;
        QTest::newRow("int8") << "int8" << QByteArray("-128") << 0 << -128.0 << none;
        QTest::newRow("int8 above range") << "int8" << QByteArray("128") << 3 << 42.0 << none;
        QTest::newRow("uint8") << "uint8" << QByteArray("255") << 0 << 255.0 << none;
        QTest::newRow("uint8 negative") << "uint8" << QByteArray("-1") << 3 << 42.0 << none;
        // 0.9 becomes 0 and counts as a success. The reserved bytes of a work object follow a
        // stricter rule and refuse fractions.
        QTest::newRow("uint8 fraction below one") << "uint8" << QByteArray("0.9") << 0 << 0.0 << none;
        QTest::newRow("longlong 2^53") << "longlong" << QByteArray("9007199254740992") << 0
                                       << 9007199254740992.0 << none;
        // 2^63 is one more than the largest long long. That largest value itself rounds to 2^63 as
        // a double, so a range check made in doubles must refuse equality too, or this number
        // would get through.
        QTest::newRow("longlong 2^63") << "longlong" << QByteArray("9223372036854775808") << 3
                                       << 42.0 << none;
        QTest::newRow("integer from text") << "int32" << QByteArray("\"5\"") << 2 << 42.0 << none;
        QTest::newRow("integer from bool") << "int16" << QByteArray("true") << 2 << 42.0 << none;
        QTest::newRow("bool true") << "bool" << QByteArray("true") << 0 << 1.0 << none;
        QTest::newRow("bool false") << "bool" << QByteArray("false") << 0 << 0.0 << none;
        // The number 1 is not accepted as true. The 1.0 in this row is the kept preset, since 42
        // turns into true.
        QTest::newRow("bool from number") << "bool" << QByteArray("1") << 2 << 1.0 << none;
        QTest::newRow("double") << "double" << QByteArray("-1.25e-3") << 0 << -0.00125 << none;
        QTest::newRow("double from null") << "double" << QByteArray("null") << 2 << 42.0 << none;
        QTest::newRow("double largest") << "double" << QByteArray("-1.7976931348623157e308") << 0
                                        << -1.7976931348623157e308 << none;
        QTest::newRow("string") << "string" << QByteArray("\"192.168.1.10\"") << 0 << 0.0
                                << QByteArray("192.168.1.10");
        // These bytes are not valid UTF-8, yet they must come through the parser and the getter
        // unchanged.
        QTest::newRow("string raw bytes") << "string" << QByteArray("\"\xCF\xE0\xBB\xFA\"") << 0
                                          << 0.0 << QByteArray("\xCF\xE0\xBB\xFA");
        // The four-digit escape is turned into the three UTF-8 bytes E7 9B B8, while the other two
        // escapes each give a single character.
        QTest::newRow("string escapes") << "string" << QByteArray("\"a\\\"b\\\\c\\u76f8\"") << 0
                                        << 0.0 << QByteArray("a\"b\\c\xE7\x9B\xB8");
        QTest::newRow("string from number") << "string" << QByteArray("5") << 2 << 0.0
                                            << QByteArray("preset");
        // An empty JSON column tells typedGetters() to build a document without the key.
        QTest::newRow("missing key") << "int32" << QByteArray() << 1 << 42.0 << none;
        QTest::newRow("missing key string") << "string" << QByteArray() << 1 << 0.0
                                            << QByteArray("preset");
    }
    void typedGetters()
    {
        QFETCH(QString, type);
        QFETCH(QByteArray, json);
        QFETCH(int, result);
        QFETCH(double, value);
        QFETCH(QByteArray, text);
        // The second member keeps the object from being empty, so a missing key is looked up among
        // others that do exist.
        const QByteArray doc = json.isEmpty() ? QByteArray("{\"other\": 1}")
                                              : "{\"other\": 1, \"key\": " + json + "}";
        Tree tree(StrSerJson::FromStr(doc.toStdString()));
        QVERIFY(tree);
        double got = 0;
        QByteArray gotText;
        QCOMPARE(runGetter(type, tree.get(), "key", 42, got, gotText), result);
        // Only one of the two outputs is filled for a given type, so only that one is compared.
        if (type == "string")
            QCOMPARE(gotText, text);
        else
            QCOMPARE(got, value);
        // Keys are matched exactly, and a null object is "missing".
        QCOMPARE(runGetter(type, tree.get(), "KEY", 42, got, gotText), 1);
        // A null object has to be tolerated by each getter and reported like a missing key, so
        // callers can pass on the result of a failed lookup.
        QCOMPARE(runGetter(type, nullptr, "key", 42, got, gotText), 1);
    }

    // A tree that holds a number beyond the double range (built, or parsed by another
    // reader) gives no value and is never printed: JSON has no text for it.
    void nonFiniteNumbers_data()
    {
        QTest::addColumn<double>("number");
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
        QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity();
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN();
    }
    void nonFiniteNumbers()
    {
        QFETCH(double, number);
        // The tree is built by hand because StrSerJson::FromStr refuses numbers beyond the range.
        // Once added, the list and its numbers belong to the tree and are freed with it.
        Tree tree(cJSON_CreateObject());
        cJSON* list = cJSON_CreateArray();
        cJSON_AddItemToArray(list, cJSON_CreateNumber(1.0));
        cJSON_AddItemToArray(list, cJSON_CreateNumber(number));
        cJSON_AddItemToObject(tree.get(), "list", list);
        // The number is stored twice, inside the list and directly in the object, so that both the
        // getter by key and the getter for a single element meet it.
        cJSON_AddItemToObject(tree.get(), "key", cJSON_CreateNumber(number));
        // Preset once and checked after both calls, so neither of them may write the value.
        double got = 42;
        QCOMPARE(JsonObjOp::GetChildByDouble(tree.get(), "key", got), int(JsonObjOp::OutOfRange));
        QCOMPARE(JsonObjOp::GetDouble(cJSON_GetArrayItem(list, 1), got), int(JsonObjOp::OutOfRange));
        QCOMPARE(got, 42.0);
        // An empty string is the sign of refusal, since a printed object has at least its two
        // braces.
        QCOMPARE(StrSerJson::ToStr(tree.get()), std::string());

        QVERIFY(QDir().mkpath(QString::fromLocal8Bit(qgetenv("PENDARA_SANDBOX"))));
        const std::string path = (QString::fromLocal8Bit(qgetenv("PENDARA_SANDBOX")) + "/nonfinite.jsn").toStdString();
        // The file gets valid contents first. The refused write must leave them in place, so the
        // tree has to be turned into text before the target file is opened and emptied.
        QVERIFY(WriteAllTextToFile(path, "{\"kept\": 1}"));
        QVERIFY(JsonObjOp::ObjToFile(tree.get(), path) < 0);
        std::string text;
        QVERIFY(ReadAllTextFromFile(path, text));
        QCOMPARE(text, std::string("{\"kept\": 1}"));
    }

    // A file beyond the readers' bound is refused before it is read.
    void fileSizeBound()
    {
        const QString sandbox = QString::fromLocal8Bit(qgetenv("PENDARA_SANDBOX"));
        QVERIFY(QDir().mkpath(sandbox));
        const std::string path = (sandbox + "/bound.jsn").toStdString();
        // The frame around the letters takes nine bytes, seven before them and two after, so the
        // text comes to exactly MaxFileBytes.
        std::string big = "{\"a\": \"" + std::string(JsonObjOp::MaxFileBytes - 9, 'x') + "\"}";
        QCOMPARE(big.size(), size_t(JsonObjOp::MaxFileBytes));
        QVERIFY(WriteAllTextToFile(path, big));
        Tree atBound(JsonObjOp::FileToObj(path));
        QVERIFY(atBound);
        // Position 8 lies inside the string value, so the text remains valid JSON and its size is
        // the only reason left to refuse it.
        big.insert(8, "x");
        QVERIFY(WriteAllTextToFile(path, big));
        QVERIFY(JsonObjOp::FileToObj(path) == nullptr);

        std::string out = "preset";
        // The last argument is the largest accepted size, and a file of exactly that size is still
        // read. A refusal returns false and leaves the output string as it was.
        QVERIFY(!ReadAllTextFromFile(path, out, big.size() - 1));
        QCOMPARE(out, std::string("preset"));
        QVERIFY(ReadAllTextFromFile(path, out, big.size()));
        QCOMPARE(out.size(), big.size());
    }

    void arrayElements()
    {
        Tree tree = parse("[1.5, \"x\", -2]");
        QVERIFY(tree);
        double v = 9;
        QCOMPARE(JsonObjOp::GetDouble(cJSON_GetArrayItem(tree.get(), 0), v), 0);
        QCOMPARE(v, 1.5);
        // A text element is refused, and the 1.5 from the element before stays in v. A caller that
        // ignores the result would go on with the old number.
        QVERIFY(JsonObjOp::GetDouble(cJSON_GetArrayItem(tree.get(), 1), v) != 0);
        QCOMPARE(v, 1.5);
        // cJSON_GetArrayItem returns null for an index past the end, so GetDouble has to accept
        // null and report a failure.
        QVERIFY(JsonObjOp::GetDouble(cJSON_GetArrayItem(tree.get(), 5), v) != 0);
        QCOMPARE(JsonObjOp::GetDouble(cJSON_GetArrayItem(tree.get(), 2), v), 0);
        QCOMPARE(v, -2.0);
    }

    void jsonFiles()
    {
        QVERIFY(QDir().mkpath(QString::fromLocal8Bit(qgetenv("PENDARA_SANDBOX"))));
        // The folder gets a unique name below the sandbox and is removed together with its
        // contents when dir goes out of scope.
        QTemporaryDir dir(QString::fromLocal8Bit(qgetenv("PENDARA_SANDBOX")) + "/json-XXXXXX");
        QVERIFY(dir.isValid());
        const std::string path = dir.filePath("RuvareRezodCaliCfgV22.jsn").toStdString();
        // A camera name held as GB2312 bytes passes through file and tree unchanged.
        const std::string gbName("\xCF\xE0\xBB\xFA" "1");
        Tree tree(cJSON_CreateObject());
        cJSON_AddItemToObject(tree.get(), "Name", cJSON_CreateString(gbName.c_str()));
        cJSON_AddItemToObject(tree.get(), "Port", cJSON_CreateNumber(5000));
        // Writing returns 0 on success and a negative number on failure, unlike the getters, whose
        // failure codes are positive.
        QCOMPARE(JsonObjOp::ObjToFile(tree.get(), path), 0);
        Tree back(JsonObjOp::FileToObj(path));
        QVERIFY(back);
        std::string name;
        QCOMPARE(JsonObjOp::GetChildByString(back.get(), "Name", name), 0);
        // Compared as bytes, because converting the name to QString would interpret it in some
        // encoding.
        QCOMPARE(QByteArray::fromStdString(name), QByteArray::fromStdString(gbName));
        int32_t port = 0;
        QCOMPARE(JsonObjOp::GetChildByInt32(back.get(), "Port", port), 0);
        QCOMPARE(port, 5000);

        QVERIFY(JsonObjOp::ObjToFile(nullptr, path) < 0);
        QVERIFY(JsonObjOp::FileToObj(dir.filePath("missing.jsn").toStdString()) == nullptr);
        // A file that exists but holds broken JSON gives null, just like a missing file, so the
        // caller cannot tell the two apart by the result.
        QVERIFY(WriteAllTextToFile(path, "{\"Name\": "));
        QVERIFY(JsonObjOp::FileToObj(path) == nullptr);
        // ObjToFile does not create missing folders; they have to exist before the call.
        QVERIFY(JsonObjOp::ObjToFile(tree.get(), dir.filePath("no/such/folder.jsn").toStdString())
                < 0);
    }

    void jointPositionRoundTrip()
    {
        // The values have long fractions on purpose. They return unchanged only if numbers are
        // printed with enough digits to restore the same double.
        tagJPos in;
        for (int i = 0; i < 8; ++i)
            in.Joint[i] = -180.0 + i * 17.123456789;
        for (int i = 0; i < 6; ++i)
            in.Ext[i] = 1000.5 * (i + 1) + 1e-9;
        Tree json(JsonSerJPos::ToJson(in));
        QVERIFY(json);
        QCOMPARE(cJSON_GetArraySize(cJSON_GetObjectItem(json.get(), "Joint")), 8);
        QCOMPARE(cJSON_GetArraySize(cJSON_GetObjectItem(json.get(), "Ext")), 6);
        // Through text, as the file carries it.
        Tree parsed(StrSerJson::FromStr(StrSerJson::ToStr(json.get())));
        tagJPos out;
        // The pattern makes a skipped element visible: whatever FromJson does not write stays 0x55
        // and fails the comparison below.
        std::memset(&out, 0x55, sizeof(out));
        QCOMPARE(JsonSerJPos::FromJson(parsed.get(), out), 0);
        // Compared bit for bit, so even a difference in the last digit of a number would fail.
        QCOMPARE(std::memcmp(&in, &out, sizeof(in)), 0);
    }

    // The records are packed to 4 bytes: inside the controller's own records (and in any
    // buffer) they may start 4 bytes off an 8-byte boundary. Both serialisers work there too
    // (a sanitized build stops at any misaligned access).
    void recordsAtMisalignedAddresses()
    {
        // The buffer starts on an 8-byte boundary, so the record placed 4 bytes into it is off
        // that boundary for certain and not by chance. The extra four bytes make room for the
        // shift.
        alignas(8) unsigned char jointBuffer[sizeof(tagJPos) + 4];
        auto *joint = new (jointBuffer + 4) tagJPos;
        // Eight joints and six external axes make fourteen doubles in a row. They are copied
        // bytewise, because writing through a double pointer would itself be a misaligned access.
        // The first gets 0.5, the last 13.5.
        for (int i = 0; i < 14; ++i) {
            const double value = i + 0.5;
            std::memcpy(reinterpret_cast<unsigned char *>(joint) + i * sizeof(double), &value, sizeof(value));
        }
        Tree jointJson(JsonSerJPos::ToJson(*joint));
        QVERIFY(jointJson);
        QCOMPARE(JsonSerJPos::FromJson(jointJson.get(), *joint), 0);
        double first;
        std::memcpy(&first, joint, sizeof(first));
        QCOMPARE(first, 0.5);

        alignas(8) unsigned char wobjBuffer[sizeof(_WobjData_) + 4];
        auto *wobj = new (wobjBuffer + 4) _WobjData_;
        std::memset(wobj, 0, sizeof(*wobj));
        const double x = 12.25;
        // The position is taken with offsetof and the value copied bytewise, so the test never
        // forms a reference to a misaligned double.
        std::memcpy(reinterpret_cast<unsigned char *>(wobj) + offsetof(_WobjData_, UFrame), &x, sizeof(x));
        Tree wobjJson(JsonSerWobjData::ToJson(*wobj));
        QVERIFY(wobjJson);
        // Cleared again, so that the 12.25 found below can only have come from the JSON.
        std::memset(wobj, 0, sizeof(*wobj));
        QCOMPARE(JsonSerWobjData::FromJson(wobjJson.get(), *wobj), 0);
        double back;
        std::memcpy(&back, reinterpret_cast<unsigned char *>(wobj) + offsetof(_WobjData_, UFrame), sizeof(back));
        QCOMPARE(back, x);
    }

    // These documents are valid JSON of the wrong shape, so parsing succeeds and the refusal has
    // to come from FromJson.
    void jointPositionRefused_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("not an object") << QByteArray("[1, 2]");
        QTest::newRow("Ext missing") << QByteArray("{\"Joint\": [1,2,3,4,5,6,7,8]}");
        QTest::newRow("Joint short")
            << QByteArray("{\"Joint\": [1,2,3,4,5,6,7], \"Ext\": [1,2,3,4,5,6]}");
        // The fault comes after the whole Joint list and three Ext values have been read. Since
        // the record must stay unchanged, nothing may be written to it before all fourteen numbers
        // are known to be good.
        QTest::newRow("text in Ext")
            << QByteArray("{\"Joint\": [1,2,3,4,5,6,7,8], \"Ext\": [1,2,3,\"4\",5,6]}");
    }
    void jointPositionRefused()
    {
        QFETCH(QByteArray, json);
        Tree tree(StrSerJson::FromStr(json.toStdString()));
        QVERIFY(tree);
        tagJPos pos;
        std::memset(&pos, 0x55, sizeof(pos));
        // A copy of the filled record, for proving afterwards that the refusal changed no byte of
        // it.
        tagJPos before = pos;
        QVERIFY(JsonSerJPos::FromJson(tree.get(), pos) != 0);
        QCOMPARE(std::memcmp(&pos, &before, sizeof(pos)), 0);
        QVERIFY(JsonSerJPos::FromJson(nullptr, pos) != 0);
    }

    void workObjectRoundTripsAllBytes()
    {
        // The fixed seed gives the same values in each run, so a failure can be repeated.
        QRandomGenerator random(116);
        for (int round = 0; round < 20; ++round) {
            _WobjData_ in;
            // The limit is exclusive: the values run from 0 to 255, the full range of a byte.
            in.RobHold = uint8_t(random.bounded(256));
            in.UFProg = uint8_t(random.bounded(256));
            for (uint8_t& b : in.Reserved)
                b = uint8_t(random.bounded(256));
            // The frames may be off an 8-byte boundary (4-packed): filled bytewise.
            double uframe[6], oframe[6];
            // The two frames cover different magnitudes: these numbers lie between -2000 and 2000,
            // those of the other frame below a millionth, where many digits follow the leading
            // zeros.
            for (double& d : uframe)
                d = random.generateDouble() * 4000 - 2000;
            for (double& d : oframe)
                d = random.generateDouble() * 1e-6;
            std::memcpy(in.UFrame, uframe, sizeof(uframe));
            std::memcpy(in.OFrame, oframe, sizeof(oframe));
            Tree json(JsonSerWobjData::ToJson(in));
            QVERIFY(json);
            Tree parsed(StrSerJson::FromStr(StrSerJson::ToStr(json.get())));
            _WobjData_ out;
            std::memset(&out, 0xAA, sizeof(out));
            QCOMPARE(JsonSerWobjData::FromJson(parsed.get(), out), 0);
            // Covers the reserved bytes as well: although they have no use in this test, they must
            // be carried through the file unchanged.
            QCOMPARE(std::memcmp(&in, &out, sizeof(in)), 0);
        }
    }

    void workObjectRefused_data()
    {
        QTest::addColumn<QByteArray>("json");
        // Both pieces are correct by themselves, so each row below differs from a good document in
        // a single point.
        const QByteArray frames = "\"UFrame\": [1,2,3,4,5,6], \"OFrame\": [1,2,3,4,5,6]";
        const QByteArray reserved = "\"Reserved\": [0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]";
        QTest::newRow("RobHold missing") << "{\"UFProg\": 1, " + reserved + ", " + frames + "}";
        // 256 would become 0 if it were cut to a byte. It stands last in the list, so the refusal
        // comes after the other values have already been read.
        QTest::newRow("reserved byte out of range")
            << "{\"RobHold\": 0, \"UFProg\": 1, \"Reserved\": [0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,256], "
               + frames + "}";
        // 1.5 is refused and not shortened to 1, because these bytes must return exactly as
        // written.
        QTest::newRow("reserved byte fraction")
            << "{\"RobHold\": 0, \"UFProg\": 1, \"Reserved\": [0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1.5], "
               + frames + "}";
        QTest::newRow("OFrame missing") << "{\"RobHold\": 0, \"UFProg\": 1, " + reserved
                                               + ", \"UFrame\": [1,2,3,4,5,6]}";
        // JSON true is not the number 1, although the field has the look of a yes or no value.
        QTest::newRow("RobHold as bool") << "{\"RobHold\": true, \"UFProg\": 1, " + reserved + ", "
                                               + frames + "}";
    }
    void workObjectRefused()
    {
        QFETCH(QByteArray, json);
        Tree tree(StrSerJson::FromStr(json.toStdString()));
        QVERIFY(tree);
        _WobjData_ w;
        // The fill shows whether a refused document was partly stored: RobHold, UFProg or a whole
        // frame may be good in these rows, and none of them may reach the record.
        std::memset(&w, 0x33, sizeof(w));
        const _WobjData_ before = w;
        QVERIFY(JsonSerWobjData::FromJson(tree.get(), w) != 0);
        QCOMPARE(std::memcmp(&w, &before, sizeof(w)), 0);
    }

    void headerAndCrcMakeAFile()
    {
        // The writer's sequence: JSON text, its CRC into the header, header + JSON; the
        // reader finds the text after the marker and checks the CRC.
        Tree tree = parse("{\"CoorCfgList\": [{\"CoorId\": 0}, {\"CoorId\": 1}]}");
        const std::string json = StrSerJson::ToStr(tree.get());
        // The checksum is 0 for now, because it can be filled in only when the JSON text is final.
        tagFileInfo header = info("FollowCraftFile", 1, 2, "V4R24C1", "r", "", 1, 0, 1);
        StrSerTime::ToStr(header.Time);
        // The checksum covers only the JSON text and not the header, which therefore can hold it.
        // It must be set before the header is turned into text, and the reader has to pass the
        // same second argument to get the same number.
        header.Crc = Crc32().FromString(json, 0xFFFFFFFF);
        const std::string file = StrSerFileInfo::ToStr(header) + json;

        const std::string marker = "EndFileInfo\r\n";
        // The body starts right behind the marker's own line end. One byte more or less would
        // change the checksum.
        const std::string body = file.substr(file.find(marker) + marker.size());
        QCOMPARE(body, json);
        const tagFileInfo read = StrSerFileInfo::FromStr(file);
        QVERIFY(sameInfo(read, header));
        QCOMPARE(Crc32().FromString(body, 0xFFFFFFFF), read.Crc);
        std::string changed = body;
        // Flips one bit in the middle and leaves the length as it was, so only the checksum can
        // reveal the change.
        changed[changed.size() / 2] ^= 1;
        QVERIFY(Crc32().FromString(changed, 0xFFFFFFFF) != read.Crc);
    }
};

// Runs with a QCoreApplication and no graphical part, so the test also works on a machine without
// a display.
QTEST_GUILESS_MAIN(TestJson)
#include "tst_json.moc"
