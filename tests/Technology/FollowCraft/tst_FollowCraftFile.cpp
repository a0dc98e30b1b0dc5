// The belt configuration file: header and CRC as the controller reads them, the reading
// rules on damaged and partial files, and a write that a kill or a full disk cannot break.

#include <FollowCraftFile.h>

#include <TarvixUtil/FileSystem.h>

#include <QtTest>

#include <cjson/cJSON.h>
#include <zlib.h>

#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace FollowCraft;
using TarvixUtil::tagFileInfo;

namespace {

// The controller version handed to the writer. With no previous file it leads to format 1.2, the
// minor version roundTrip expects.
const int32_t kVersion[3] = {4, 24, 6};

// Builds the 16 records the tests start from. Values differ between records or from the defaults,
// so a lost or reset field shows. Record 0 has VisionOneToMorePara.State 1 and DeviceNum 3, for
// instance, while a reader that falls back to defaults gives 0 and 2. Changing a number here can
// break expectations in readingRules, which repeats several of them.
std::vector<FollowCoorCfg> sampleRecords()
{
    std::vector<FollowCoorCfg> list(16);
    for (int i = 0; i < 16; ++i) {
        FollowCoorCfg& r = list[size_t(i)];
        r.CoorId = i;
        r.IsEnable = i % 2 == 0;
        r.IsMonitor = i == 2;
        r.CapPosCompPara = {0.5 * i, -1.25, 3.0, 90.0, 0.0, -45.5};
        r.BasicPara = {int16_t(i % 2), int16_t(i % 9), int16_t(i + 1), int16_t(i % 4)};
        // Large positions of both signs, so a path through 32 bits or through rounded text would
        // show up in the comparison.
        r.EncoderPara.Points[0] = {100.0, 200.0, 300.0, 123456789};
        r.EncoderPara.Points[1] = {110.0, 200.0, 300.0, -987654321};
        r.EncoderPara.EncoderResolutionRatio = -12.375;
        // Off in record 3 alone; the reader's default is true, so this record proves that a
        // written false is read back.
        r.EncoderPara.EncoderFilt = i != 3;
        // Entry k holds k * 1.5, so entry 9 is 13.5, the value readingRules expects as the last
        // one kept from a shortened list.
        for (int k = 0; k < 16; ++k)
            r.ObjCaliPara.HightList[size_t(k)] = k * 1.5;
        r.BoundaryPara.BoundaryType = 2;
        // The fifth number, 50, is what readingRules expects in WorkUpBoundaryY after its
        // neighbour has been removed from the file.
        r.BoundaryPara.OrdinaryBoundaryPara = {10, 20, 30, 40, 50, 60, 1};
        r.BoundaryPara.TiltBoundaryPara.WorkDownBoundaryP4 = {7.5, -7.5};
        r.BoundaryPara.ArcBoundaryPara.Radius = 250.0;
        r.BoundaryPara.ArcBoundaryPara.IsRLimit = 1;
        VisionPara& v = r.DetectPara.VisionPara;
        v.CameraBasicPara = {5, 100.0, 2.5, 1, 1, 3.0, 35.0};
        v.VisionPoints[8] = {1.0, 2.0};
        std::strcpy(v.VisionConnectPara.IPAddr, "192.168.1.100");
        v.VisionConnectPara.PortNum = 2000;
        std::strcpy(v.VisionConnectPara.Separator, ",");
        std::strcpy(v.VisionConnectPara.Terminator, "\r\n");
        // A separator and non-ASCII characters in one string, to show that the UTF-8 bytes pass
        // through the JSON unchanged.
        std::strcpy(v.VisionConnectPara.Data, "T1;相机");
        v.BeltPosForVision = 4567;
        v.RobotPoints[0] = {-3.0, 4.0};
        v.HasOffsetForTeach = true;
        v.BeltPosOffsetDisForTeach = 0.125;
        v.CaliMat = {1, 0, 5, 0, 1, 6, 0, 0, 1};
        v.CaliErr[7] = 0.01;
        r.DetectPara.SensorPara = {3, 1, 7, 12.0, {1, 2, 3}, {4, 5, 6}};
        r.VisionOneToMorePara.State = 1;
        r.VisionOneToMorePara.DeviceNum = 3;
        std::strcpy(r.VisionOneToMorePara.MasterIP, "10.1.1.1");
        r.VisionOneToMorePara.AllocateINF[16].Rate[4] = 9;
    }
    return list;
}

// Compares two records by writing each as a one-record file. Only the text from the end marker on
// counts, since the header before it carries lines such as Time and Crc. Both texts must contain
// the marker, because substr throws when find returns npos.
bool sameRecord(const FollowCoorCfg& a, const FollowCoorCfg& b)
{
    // Every field goes through the file; compare their written forms.
    tagFileInfo none;
    const std::string ta = FollowCraftFile::BuildText({a}, "r", "t", none, kVersion);
    const std::string tb = FollowCraftFile::BuildText({b}, "r", "t", none, kVersion);
    return ta.substr(ta.find("EndFileInfo")) == tb.substr(tb.find("EndFileInfo"));
}

// A file made by the test: header lines by hand, CRC by zlib.
std::string makeFile(const std::string& json, int major = 1, int minor = 2, long crcOverride = -1)
{
    // A negative override means the CRC is computed from json, so the file is consistent. Any
    // other value is written as given, which lets a test pair a JSON text with the CRC of a
    // different one. The long parameter has 64 bits on 64-bit Linux, so CRCs from 0x80000000 up
    // stay non-negative there.
    const uLong crc = crcOverride >= 0 ? uLong(crcOverride)
                                       : crc32(0, reinterpret_cast<const Bytef*>(json.data()), uInt(json.size()));
    char crcText[16];
    // Eight upper-case hex digits padded with zeros, so a CRC of 0x1A2B becomes 00001A2B.
    std::snprintf(crcText, sizeof crcText, "%08lX", crc);
    return "FileName=FollowCraftFile\r\nMajorVersion=" + std::to_string(major) + "\r\nMinorVersion="
           + std::to_string(minor) + "\r\nSoftwareTag=V4R24C1\r\nRobotName=R1\r\nTime=2026-12-15 08:00:00\r\n"
             "Flag=1\r\nCrc=" + crcText + "\r\nCrcValid=1\r\nEndFileInfo\r\n" + json;
}

// Returns what follows the end marker. The 13 is the length of the marker line: 11 letters of
// EndFileInfo plus CR and LF. The text must contain that line, or the offset is meaningless.
std::string jsonOf(const std::string& file)
{
    return file.substr(file.find("EndFileInfo\r\n") + 13);
}

// The JSON of the sample records, changed by `edit`, printed again.
std::string editedJson(const std::function<void(cJSON* list)>& edit)
{
    tagFileInfo none;
    const std::string text = FollowCraftFile::BuildText(sampleRecords(), "R1", "V4R24C1", none, kVersion);
    // The tree belongs to this function. The edit works on the list inside it, and items it adds
    // become part of the tree and are freed with it below.
    cJSON* root = cJSON_Parse(jsonOf(text).c_str());
    edit(cJSON_GetObjectItem(root, "CoorCfgList"));
    const std::string out = TarvixUtil::StrSerJson::ToStr(root);
    cJSON_Delete(root);
    return out;
}

// Walks down nested objects by key. A missing key gives null, and cJSON passes null on through the
// remaining steps, so a misspelled path makes the edit silently do nothing instead of crashing.
// Check the spelling when a new rule seems to have no effect.
cJSON* at(cJSON* o, std::initializer_list<const char*> path)
{
    for (const char* k : path)
        o = cJSON_GetObjectItem(o, k);
    return o;
}

int readText(const std::string& text, std::vector<FollowCoorCfg>& out, tagFileInfo& info)
{
    // Start from 16 default records, so whatever the reader leaves alone shows its default, and
    // the tests can index out[0] to out[15] even when reading fails.
    out.assign(16, FollowCoorCfg{});
    return FollowCraftFile::ReadText(text, out, info);
}

} // namespace

// Qt Test runs the private slots in declaration order, initTestCase first, and calls a test once
// per row of the function with the same name and the suffix _data. The tests share only the folder
// m_dir; each one that writes uses its own file or subfolder there.
class TestFollowCraftFile : public QObject
{
    Q_OBJECT

    QString m_dir;

private slots:
    void initTestCase()
    {
        // The environment variable must name a writable folder, because its subfolder "file" is
        // deleted with all its contents and created anew. That way nothing left by an earlier run
        // can affect a result.
        m_dir = QString::fromLocal8Bit(qgetenv("PENDARA_SANDBOX")) + QStringLiteral("/file");
        QDir(m_dir).removeRecursively();
        QVERIFY(QDir().mkpath(m_dir));
    }

    // Writes the sample records, checks the raw text independently of the reader, then reads
    // everything back and compares. The last lines cover the header-only read and the result
    // codes: 2 for a file that does not exist, 1 for a null argument.
    void roundTrip()
    {
        const std::string path = (m_dir + "/FollowCraftCaliCfg.dat").toStdString();
        const auto records = sampleRecords();
        tagFileInfo none;
        QCOMPARE(FollowCraftFile().SetIoObjToFile(path, &records, "VR6-900-01", "V4R24C1", none, kVersion), 0);

        std::string text;
        QVERIFY(TarvixUtil::ReadAllTextFromFile(path, text));
        // The header as the controller reads it, the CRC over the JSON text alone.
        QVERIFY(text.rfind("FileName=FollowCraftFile\r\nMajorVersion=1\r\nMinorVersion=2\r\nSoftwareTag=V4R24C1\r\n"
                           "RobotName=VR6-900-01\r\n", 0) == 0);
        const std::string json = jsonOf(text);
        char crc[16];
        // Computed with zlib here rather than taken from the reader, so a mistake shared by writer
        // and reader would still show. The text needs 4 + 8 + 2 characters and a terminator, 15 of
        // the 16 bytes.
        std::snprintf(crc, sizeof crc, "Crc=%08lX\r\n",
                      crc32(0, reinterpret_cast<const Bytef*>(json.data()), uInt(json.size())));
        QVERIFY(text.find(crc) != std::string::npos);
        QVERIFY(json.rfind("{", 0) == 0);

        std::vector<FollowCoorCfg> back(16);
        tagFileInfo info;
        // A value the test picks itself, to show below that reading does not replace it with the
        // Flag line of the file.
        info.Flag = 42;
        QCOMPARE(FollowCraftFile().GetIoObjFromFile(path, &back, &info), 0);
        QCOMPARE(int(info.CrcValid), 1);
        QCOMPARE(int(info.Flag), 42);   // the caller's value stays
        QCOMPARE(QString::fromStdString(info.RobotName), QStringLiteral("VR6-900-01"));
        for (int i = 0; i < 16; ++i)
            QVERIFY2(sameRecord(records[size_t(i)], back[size_t(i)]), qPrintable(QString::number(i)));
        QCOMPARE(QString::fromUtf8(back[0].DetectPara.VisionPara.VisionConnectPara.Data), QStringLiteral("T1;相机"));
        QCOMPARE(back[5].EncoderPara.Points[1].EncoderPos, int64_t(-987654321));

        tagFileInfo header;
        QCOMPARE(FollowCraftFile().GetFileInfoFromFile(path, header), 0);
        QCOMPARE(int(header.MinorVersion), 2);
        QCOMPARE(FollowCraftFile().GetFileInfoFromFile(path + ".none", header), 2);
        QCOMPARE(FollowCraftFile().GetIoObjFromFile(path, nullptr, &info), 1);
        QCOMPARE(FollowCraftFile().GetIoObjFromFile(path, &back, nullptr), 1);
        QCOMPARE(FollowCraftFile().SetIoObjToFile(path, nullptr, "r", "t", none, kVersion), 1);
    }

    // Each row is a whole file text with the expected result code and CrcValid. The codes seen
    // here are 2 for a missing or incomplete end marker, 5 for JSON that does not parse, 6 for
    // missing content, 8 for a CRC mismatch and 12 for a version that is not accepted.
    void damagedFiles_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("crcValid");
        // An edit that changes nothing: the result is the sample JSON as printed from the parsed
        // tree.
        const std::string json = editedJson([](cJSON*) {});
        std::string changed = json;
        // Flips one bit, so the length stays the same and only the CRC can tell the texts apart.
        // Which character is hit does not matter, as the CRC is tested before the JSON is parsed.
        changed[changed.find("CoorId") + 10] ^= 1;
        const QByteArray good = QByteArray::fromStdString(makeFile(json));
        QTest::newRow("whole") << good << 0 << 1;
        // The changed text is paired with the CRC of the unchanged one, as if it had been damaged
        // after writing. The header still says CrcValid=1, so the expected 0 must come from the
        // reader's own check.
        QTest::newRow("one character changed") << QByteArray::fromStdString(makeFile(changed, 1, 2, long(crc32(0, reinterpret_cast<const Bytef*>(json.data()), uInt(json.size()))))) << 8 << 0;
        QTest::newRow("version 1.3") << QByteArray::fromStdString(makeFile(json, 1, 3)) << 12 << 1;
        QTest::newRow("version 2.0") << QByteArray::fromStdString(makeFile(json, 2, 0)) << 12 << 1;
        QTest::newRow("version 1.0") << QByteArray::fromStdString(makeFile(json, 1, 0)) << 0 << 1;
        QTest::newRow("no marker") << QByteArray::fromStdString(json) << 2 << 0;
        QTest::newRow("empty") << QByteArray() << 2 << 0;
        // Keeps 12 of the marker's 13 characters, so only the final LF is missing. There is no
        // JSON to check, and CrcValid keeps the 1 from the header line, unlike the two rows above,
        // which have no header.
        QTest::newRow("marker cut") << good.left(good.indexOf("EndFileInfo") + 12) << 2 << 1;
        // A major version that is not a number ends in the same code as a version that is not
        // accepted.
        QTest::newRow("header damaged") << QByteArray(good).replace("MajorVersion=1", "MajorVersion=x") << 12 << 1;
        const std::string truncated = json.substr(0, json.size() / 2);
        // Half the JSON with a matching CRC gets past the CRC check and fails in the parser, hence
        // 5.
        QTest::newRow("truncated JSON, its own CRC") << QByteArray::fromStdString(makeFile(truncated)) << 5 << 1;
        // Here the CRC still belongs to the full JSON, so the cut is found as 8 before parsing
        // could give 5.
        QTest::newRow("truncated file") << good.left(good.size() - 100) << 8 << 0;
        QTest::newRow("no list") << QByteArray::fromStdString(makeFile("{\"Other\":[]}")) << 6 << 1;
    }

    void damagedFiles()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, result);
        QFETCH(int, crcValid);
        std::vector<FollowCoorCfg> out;
        tagFileInfo info;
        QCOMPARE(readText(text.toStdString(), out, info), result);
        QCOMPARE(int(info.CrcValid), crcValid);
        if (text.contains("RobotName=R1"))
            QCOMPARE(QString::fromStdString(info.RobotName), QStringLiteral("R1"));   // header still returned
    }

    // The reading rules, each on one change of a valid file.
    void readingRules_data()
    {
        // The rule number selects a case in both switches of readingRules: the first makes the
        // change, the second checks the records. A new row needs the same number in both, unless
        // the result code alone is enough, as for rule 12.
        QTest::addColumn<int>("rule");
        QTest::addColumn<int>("result");
        QTest::newRow("20 entries") << 0 << 0;
        QTest::newRow("3 entries") << 1 << 0;
        QTest::newRow("no one-to-many group") << 2 << 0;
        QTest::newRow("arc without Radius") << 3 << 0;
        QTest::newRow("no WorkDownBoundaryY") << 4 << 0;
        QTest::newRow("no SensorPara") << 5 << 6;
        QTest::newRow("DeviceNum 7, DeviceType 3") << 6 << 0;
        QTest::newRow("DeviceNum 1") << 7 << 0;
        QTest::newRow("IPAddr of 20 characters") << 8 << 0;
        QTest::newRow("HightList of 10") << 9 << 0;
        QTest::newRow("EncoderPos above 2^53") << 10 << 0;
        QTest::newRow("no EncoderFilt, no IOHoldTime") << 11 << 0;
        QTest::newRow("entry not an object") << 12 << 6;
        QTest::newRow("Data of 300 characters") << 13 << 0;
    }

    void readingRules()
    {
        QFETCH(int, rule);
        QFETCH(int, result);
        // The edit runs on the parsed JSON and makeFile then computes a fresh CRC, so the reader
        // gets past the CRC check and only the rule under test decides the result.
        const std::string json = editedJson([rule](cJSON* list) {
            cJSON* r0 = cJSON_GetArrayItem(list, 0);
            switch (rule) {
            case 0:
                // Four copies of record 0 are appended as entries 16 to 19. If they were read into
                // the 16 records, a CoorId of 0 would turn up; out[15] must still hold 15.
                for (int i = 0; i < 4; ++i)
                    cJSON_AddItemToArray(list, cJSON_Duplicate(r0, true));
                break;
            case 1:
                // Deleting at index 3 moves the later entries down, so repeating it leaves entries
                // 0, 1 and 2.
                while (cJSON_GetArraySize(list) > 3)
                    cJSON_DeleteItemFromArray(list, 3);
                break;
            case 2: cJSON_DeleteItemFromObject(r0, "VisionOneToMorePara"); break;
            case 3: cJSON_DeleteItemFromObject(at(r0, {"BoundaryPara", "ArcBoundaryPara"}), "Radius"); break;
            case 4: cJSON_DeleteItemFromObject(at(r0, {"BoundaryPara", "OrdinaryBoundaryPara"}), "WorkDownBoundaryY"); break;
            // Taken from record 4 and not record 0, so that there are earlier records whose state
            // can be checked after the failure.
            case 5: cJSON_DeleteItemFromObject(at(cJSON_GetArrayItem(list, 4), {"DetectPara"}), "SensorPara"); break;
            case 6:
                cJSON_SetNumberValue(at(r0, {"VisionOneToMorePara", "DeviceNum"}), 7);
                cJSON_SetNumberValue(at(r0, {"VisionOneToMorePara", "DeviceType"}), 3);
                break;
            case 7: cJSON_SetNumberValue(at(r0, {"VisionOneToMorePara", "DeviceNum"}), 1); break;
            case 8:
                cJSON_ReplaceItemInObject(at(r0, {"DetectPara", "VisionPara", "VisionConnectPara"}), "IPAddr",
                                          cJSON_CreateString("123456789012345678AB"));
                break;
            case 9: {
                cJSON* h = at(r0, {"ObjCaliPara", "HightList"});
                while (cJSON_GetArraySize(h) > 10)
                    cJSON_DeleteItemFromArray(h, 10);
                break;
            }
            case 10:
                // 2^53 + 1 has no exact double, so the literal is already rounded to the even
                // neighbour 9007199254740992, which is the value expected below.
                cJSON_SetNumberValue(cJSON_GetObjectItem(cJSON_GetArrayItem(at(r0, {"EncoderPara", "Points"}), 0), "EncoderPos"),
                                     9007199254740993.0);
                break;
            case 11:
                cJSON_DeleteItemFromObject(at(r0, {"EncoderPara"}), "EncoderFilt");
                cJSON_DeleteItemFromObject(at(r0, {"DetectPara", "VisionPara", "CameraBasicPara"}), "IOHoldTime");
                break;
            case 12: cJSON_ReplaceItemInArray(list, 1, cJSON_CreateNumber(1)); break;
            case 13:
                cJSON_ReplaceItemInObject(at(r0, {"DetectPara", "VisionPara", "VisionConnectPara"}), "Data",
                                          cJSON_CreateString(std::string(300, 'x').c_str()));
                break;
            }
        });
        std::vector<FollowCoorCfg> out;
        tagFileInfo info;
        QCOMPARE(readText(makeFile(json), out, info), result);
        const FollowCoorCfg& r0 = out[0];
        switch (rule) {
        case 0: QCOMPARE(out[15].CoorId, 15); break;
        case 1:
            QCOMPARE(out[2].CoorId, 2);
            // Entries absent from the file keep their defaults: CoorId is 0, not the index 3, and
            // TriggerDoId is -1, so the defaults are not simply zeroed memory.
            QCOMPARE(out[3].CoorId, 0);
            QCOMPARE(out[3].IsEnable, false);
            QCOMPARE(int(out[15].DetectPara.VisionPara.CameraBasicPara.TriggerDoId), -1);
            break;
        case 2:
            // A missing group is accepted and gives its defaults, although the sample had
            // DeviceNum 3 and State 1.
            QCOMPARE(int(r0.VisionOneToMorePara.DeviceNum), 2);
            QCOMPARE(int(r0.VisionOneToMorePara.State), 0);
            break;
        case 3:
            // One missing member resets the whole arc group: IsRLimit was 1 in the file and comes
            // back as 0. The ordinary boundary group in the next case behaves differently.
            QCOMPARE(r0.BoundaryPara.ArcBoundaryPara.StopLen, 0.0);
            QCOMPARE(r0.BoundaryPara.ArcBoundaryPara.Radius, 0.0);
            QCOMPARE(r0.BoundaryPara.ArcBoundaryPara.IsRLimit, int8_t(0));
            break;
        case 4:
            // Only the missing member becomes 0; its neighbour keeps the 50 from the file.
            QCOMPARE(r0.BoundaryPara.OrdinaryBoundaryPara.WorkDownBoundaryY, 0.0);
            QCOMPARE(r0.BoundaryPara.OrdinaryBoundaryPara.WorkUpBoundaryY, 50.0);
            break;
        case 5: QCOMPARE(out[3].CoorId, 3); break;   // the records before the failing one are filled
        case 6:
            // Values out of range are replaced one by one, DeviceNum 7 by 2 and DeviceType 3 by 1,
            // while MasterIP from the same group is kept.
            QCOMPARE(int(r0.VisionOneToMorePara.DeviceNum), 2);
            QCOMPARE(int(r0.VisionOneToMorePara.DeviceType), 1);
            QCOMPARE(QByteArray(r0.VisionOneToMorePara.MasterIP), QByteArray("10.1.1.1"));
            break;
        case 7: QCOMPARE(int(r0.VisionOneToMorePara.DeviceNum), 2); break;
        // Text that is too long is cut, not refused: 15 of the 20 characters remain, followed by
        // the terminator. Data follows the same rule with 255 of 300.
        case 8: QCOMPARE(QByteArray(r0.DetectPara.VisionPara.VisionConnectPara.IPAddr), QByteArray("123456789012345")); break;
        case 9:
            // The ten values present are kept and the rest is 0. Entry 10 would have been 15.0 in
            // the full list.
            QCOMPARE(r0.ObjCaliPara.HightList[9], 13.5);
            QCOMPARE(r0.ObjCaliPara.HightList[10], 0.0);
            QCOMPARE(int(r0.ObjCaliPara.HightList.size()), 16);
            break;
        case 10: QCOMPARE(r0.EncoderPara.Points[0].EncoderPos, int64_t(9007199254740992LL)); break;
        case 11:
            QCOMPARE(r0.EncoderPara.EncoderFilt, true);
            QCOMPARE(r0.DetectPara.VisionPara.CameraBasicPara.IOHoldTime, 20.0);
            break;
        case 13: QCOMPARE(int(strlen(r0.DetectPara.VisionPara.VisionConnectPara.Data)), 255); break;
        }
    }

    // Gives the minor version the writer must choose from the previous file's version and the
    // controller's. An old major version of 0 stands for no old file. An old 1.0 stays 1.0 for
    // controller 4.23, whereas 4.24.1 gets 1.1 with or without an old file. An old 2.0 is not
    // carried on: the result is 1.2, as with no old file.
    void versionRule_data()
    {
        QTest::addColumn<int>("oldMajor");
        QTest::addColumn<int>("oldMinor");
        QTest::addColumn<int>("patchOf424");   // -1: controller 4.23.0
        QTest::addColumn<int>("minor");
        QTest::newRow("old 1.0, controller 4.23") << 1 << 0 << -1 << 0;
        QTest::newRow("old 1.0, controller 4.24.1") << 1 << 0 << 1 << 1;
        QTest::newRow("old 1.1, controller 4.24.2") << 1 << 1 << 2 << 2;
        QTest::newRow("old 1.1, controller 4.24.6") << 1 << 1 << 6 << 1;
        QTest::newRow("no old file, controller 4.23") << 0 << 0 << -1 << 2;
        QTest::newRow("no old file, controller 4.24.1") << 0 << 0 << 1 << 1;
        QTest::newRow("old 2.0") << 2 << 0 << -1 << 2;
    }

    void versionRule()
    {
        QFETCH(int, oldMajor);
        QFETCH(int, oldMinor);
        QFETCH(int, patchOf424);
        QFETCH(int, minor);
        tagFileInfo previous;
        previous.MajorVersion = uint16_t(oldMajor);
        previous.MinorVersion = uint16_t(oldMinor);
        // Turns the column into a version: -1 gives 4.23.0 and 6 gives 4.24.6.
        const int32_t v[3] = {4, patchOf424 < 0 ? 23 : 24, patchOf424 < 0 ? 0 : patchOf424};
        const std::string text = FollowCraftFile::BuildText(sampleRecords(), "R", "T", previous, v);
        std::vector<FollowCoorCfg> out;
        tagFileInfo info;
        // Reading the text back also proves that the reader accepts each version the writer
        // chooses.
        QCOMPARE(readText(text, out, info), 0);
        QCOMPARE(int(info.MajorVersion), 1);
        QCOMPARE(int(info.MinorVersion), minor);
    }

    // A write that cannot complete keeps the old file whole: no room for the new file beside
    // the old (a read-only folder, which does not stop root, so that row is a plain user's),
    // or no room in the new file (a file size limit, which stops root too).
    void failedWriteKeepsOldFile_data()
    {
        QTest::addColumn<QString>("road");
        if (::geteuid() != 0)
            QTest::newRow("read-only folder") << "read-only folder";
        QTest::newRow("file size limit") << "file size limit";
    }
    void failedWriteKeepsOldFile()
    {
        QFETCH(QString, road);
        const QString dir = m_dir + "/" + road;
        QVERIFY(QDir().mkpath(dir));
        const std::string path = (dir + "/FollowCraftCaliCfg.dat").toStdString();
        tagFileInfo none;
        const auto records = sampleRecords();
        QCOMPARE(FollowCraftFile().SetIoObjToFile(path, &records, "R", "T", none, kVersion), 0);
        std::string before;
        QVERIFY(TarvixUtil::ReadAllTextFromFile(path, before));
        auto changed = records;
        // Makes the new content differ from the old, so a write that did go through would show in
        // the final comparison.
        changed[0].CoorId = 99;
        int rt = -1;
        if (road == "read-only folder") {
            // Without write permission on the folder no new file can be created in it. The
            // permission is restored straight after the write, before any check can leave the
            // function, so that the folder can be removed again.
            QVERIFY(::chmod(QFile::encodeName(dir).constData(), 0555) == 0);
            rt = FollowCraftFile().SetIoObjToFile(path, &changed, "R", "T", none, kVersion);
            ::chmod(QFile::encodeName(dir).constData(), 0755);
        } else {
            // Writes past the limit fail with EFBIG instead of the signal that would end us.
            struct rlimit limit;
            // The limit holds for the whole process, including a test log written to a file, so it
            // is put back before the result is checked.
            QCOMPARE(::getrlimit(RLIMIT_FSIZE, &limit), 0);
            const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
            struct rlimit small = limit;
            // 16 bytes do not even hold the first header line, which takes 26. Only the soft limit
            // is lowered, because a plain user can raise that again up to the hard limit.
            small.rlim_cur = 16;
            QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
            rt = FollowCraftFile().SetIoObjToFile(path, &changed, "R", "T", none, kVersion);
            ::setrlimit(RLIMIT_FSIZE, &limit);
            std::signal(SIGXFSZ, oldSignal);
        }
        // Both roads must end in the same result code, 3.
        QCOMPARE(rt, 3);
        std::string after;
        QVERIFY(TarvixUtil::ReadAllTextFromFile(path, after));
        QVERIFY(before == after);
    }

    // A writer killed at any moment leaves a whole file: a child rewrites the file without
    // pause and is killed while it does.
    void killDuringWrite()
    {
        const std::string path = (m_dir + "/killed.dat").toStdString();
        const std::string progress = (m_dir + "/killed.count").toStdString();
        ::unlink(progress.c_str());
        tagFileInfo none;
        const auto records = sampleRecords();
        // A whole file exists before the child starts, so there is something valid to read
        // whenever the kill arrives.
        QCOMPARE(FollowCraftFile().SetIoObjToFile(path, &records, "R", "T", none, kVersion), 0);
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            auto changed = records;
            // The loop has no exit: the child must not return into the copy of the test program
            // that fork gave it, and only the kill ends it.
            for (int n = 0;; ++n) {
                changed[0].CoorId = n;
                FollowCraftFile().SetIoObjToFile(path, &changed, "R", "T", none, kVersion);
                // The marker file appears after the write with CoorId 20 has returned. From then
                // on any whole file at the path holds 20 or more, which the last check relies on.
                if (n == 20) {
                    FILE* f = std::fopen(progress.c_str(), "w");
                    if (f)
                        std::fclose(f);
                }
            }
        }
        // Killed in the middle of its writing, once it has written a few times.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(QString::fromStdString(progress)), 30000);
        ::kill(child, SIGKILL);
        // Waiting for the child ensures that it is gone and no longer writing when the file is
        // read below.
        int status = 0;
        ::waitpid(child, &status, 0);
        std::vector<FollowCoorCfg> out(16);
        tagFileInfo info;
        QCOMPARE(FollowCraftFile().GetIoObjFromFile(path, &out, &info), 0);
        QCOMPARE(int(info.CrcValid), 1);
        // A smaller number would mean that an older file had come back after a newer one was
        // reported as written.
        QVERIFY(out[0].CoorId >= 20);
    }
};

// Runs the tests with a core application and no GUI, so no display is needed. The moc output is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestFollowCraftFile)
#include "tst_FollowCraftFile.moc"
