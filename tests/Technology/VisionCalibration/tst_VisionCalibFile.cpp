// The calibration file: the round trip of all sixteen entries with GB2312 camera names kept
// byte for byte, the stored form of the point items (eight numbers), and the reading rules
// for partial and damaged files.

#include <VisionCalibFile.h>

#include <TarvixUtil/FileSystem.h>

#include <QtTest>

#include <cjson/cJSON.h>

#include <cstring>

using namespace VisionCalibration;

namespace {

// "相机一" and "视觉" in GB2312, written out by hand.
const std::string kNameGb = "\xcf\xe0\xbb\xfa\xd2\xbb";
// Neither name is valid UTF-8: 0xca opens a two-byte sequence that 0xd3 cannot continue, so a
// detour through a UTF-8 conversion would change the bytes and show up in the round trip.
const std::string kOtherGb = "\xca\xd3\xbe\xf5";

// Most values carry the entry, point or joint index, so a value read into the wrong slot differs
// from the expected one. Tests also use this as memory filled beforehand, to tell values that were
// read or reset from values left over.
VisionCalibConfig sampleConfig()
{
    VisionCalibConfig cfg;
    cfg.ControllerSoftVersion = "4.24.6";
    cfg.RobotName = "R-01";
    for (int i = 0; i < kCoorCount; ++i) {
        VisionCoorCfg& c = cfg.entries[size_t(i)];
        c.CoorId = i;
        // The plus binds tighter than the conditional, so odd entries get the bare kNameGb and
        // even ones kOtherGb with their number: entry 2 ends in the digit 2, which the round trip
        // looks for.
        c.Camera.Name = i % 2 ? kNameGb : kOtherGb + std::to_string(i);
        c.Camera.Ip = "192.168.1." + std::to_string(10 + i);
        c.Camera.Port = 5000 + i;
        c.Camera.TriggerType = i % 2;
        c.Camera.TcpTrigger = "T" + std::to_string(i);
        c.Camera.TriggerIoId = 200 + i;
        c.Camera.TriggerIoEdge = 1;
        c.Camera.TcpHead = "H:";
        c.Camera.TcpSeparator = ",";
        c.Camera.TcpTerminator = "\r\n";
        c.CameraStyle = 1 + i % 6;
        c.VisionKind = i % 3;
        c.WobjNo = 15 - i;
        c.BasePointKind = i % 2;
        for (int p = 0; p < kCalibPointCount; ++p) {
            c.ListVisionPoint[size_t(p)] = {100.5 + p, -200.25 - p};
            // Entry 5, point 2, joint 3 gives 500 + 20 + 3 + 0.125 = 523.125. With nine points and
            // six joints no two robot values are equal.
            for (int j = 0; j < kJointCount; ++j)
                c.ListRobotPoint[size_t(p)][size_t(j)] = i * 100 + p * 10 + j + 0.125;
        }
        // Base values are negative and so never equal a robot value: entry 5, point 2, joint 1
        // gives -521.5.
        for (int p = 0; p < kBasePointCount; ++p)
            for (int j = 0; j < kJointCount; ++j)
                c.ListBasePoint[size_t(p)][size_t(j)] = -(i * 100 + p * 10 + j) - 0.5;
        c.CentrlDistance = 12.5 + i;
        for (int j = 0; j < 8; ++j)
            c.CentrlPoint.Joint[j] = 7.0 * j + i;
        for (int j = 0; j < 6; ++j)
            c.CentrlPoint.Ext[j] = -1.0 * j;
        for (int k = 0; k < 9; ++k) {
            c.CaliMatrix[size_t(k)] = 0.5 * k - i;
            // Multiples of 0.001 mostly have no exact binary form, so the exact comparison after
            // the round trip holds only if the file stores enough digits.
            c.CaliError[size_t(k)] = 0.001 * k;
        }
        // RobHold and UFProg are the opposite of their reset values, 0 and 1, so a reader that
        // skipped them would be noticed.
        c.WobjParameter.RobHold = 1;
        c.WobjParameter.UFProg = 0;
        c.WobjParameter.Reserved[3] = 9;
        for (int k = 0; k < 6; ++k) {
            c.WobjParameter.UFrame[k] = 10.0 * k + i;
            c.WobjParameter.OFrame[k] = -2.5 * k;
        }
    }
    return cfg;
}

// A failed check returns from this helper only. The test is marked as failed, but the caller's
// loop goes on with the next entry.
void compareEntries(const VisionCoorCfg& a, const VisionCoorCfg& b)
{
    QCOMPARE(a.CoorId, b.CoorId);
    QVERIFY(a.Camera == b.Camera);
    QCOMPARE(a.CameraStyle, b.CameraStyle);
    QCOMPARE(a.VisionKind, b.VisionKind);
    QCOMPARE(a.WobjNo, b.WobjNo);
    QCOMPARE(a.BasePointKind, b.BasePointKind);
    QVERIFY(a.ListVisionPoint == b.ListVisionPoint);
    QVERIFY(a.ListRobotPoint == b.ListRobotPoint);
    QVERIFY(a.ListBasePoint == b.ListBasePoint);
    QCOMPARE(a.CentrlDistance, b.CentrlDistance);
    // The byte comparison takes in every member and any padding, and is stricter than ==: negative
    // zero and zero count as different.
    QVERIFY(std::memcmp(&a.CentrlPoint, &b.CentrlPoint, sizeof(tagJPos)) == 0);
    QVERIFY(a.CaliMatrix == b.CaliMatrix);
    QVERIFY(a.CaliError == b.CaliError);
    QVERIFY(std::memcmp(&a.WobjParameter, &b.WobjParameter, sizeof(_WobjData_)) == 0);
}

// A file that cannot be opened and an empty file both give an empty array, so callers must also
// check for content they expect.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The result of mkpath is not looked at, because a folder that could not be made shows up as a
// failed open. A short write also returns false.
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace

// initTestCase sets m_root before any other slot runs. After that the tests share only the folder
// counter and take their own paths from freshPath, so none relies on a file another one left
// behind.
class tst_VisionCalibFile : public QObject
{
    Q_OBJECT

    QString m_root;
    int m_case = 0;

    // A fresh folder per case, inside the sandbox.
    QString freshPath()
    {
        const QString dir = m_root + QStringLiteral("/case%1").arg(++m_case);
        QDir(dir).removeRecursively();
        return dir + QStringLiteral("/config/RuvareRezodCaliCfgV22.jsn");
    }

private slots:
    void initTestCase()
    {
        m_root = QString::fromLocal8Bit(qgetenv("PENDARA_SANDBOX")) + QStringLiteral("/visioncalib");
        // With PENDARA_SANDBOX unset or empty, m_root would be "/visioncalib" at the top of the
        // file system. This check has to come before the recursive removal below.
        QVERIFY(!m_root.startsWith(QLatin1String("/visioncalib")));
        QDir(m_root).removeRecursively();
        QVERIFY(QDir().mkpath(m_root));
    }

    void roundTripKeepsEveryValueAndTheNameBytes()
    {
        const QString path = freshPath(); // its "config" folder does not exist yet
        const VisionCalibConfig written = sampleConfig();
        QCOMPARE(VisionCalibFile::writeFile(path.toStdString(), written), 0);

        const QByteArray bytes = readBytes(path);
        // The quotes on both sides require the raw bytes to be the whole string, so escaped or
        // converted names do not match.
        QVERIFY(bytes.contains(QByteArray::fromStdString("\"" + kNameGb + "\"")));
        QVERIFY(bytes.contains(QByteArray::fromStdString("\"" + kOtherGb + "2\"")));

        VisionCalibConfig read;
        read.entries[0].CoorId = 77; // overwritten by the reset before reading
        QCOMPARE(VisionCalibFile::readFile(path.toStdString(), read), 0);
        QCOMPARE(read.ControllerSoftVersion, written.ControllerSoftVersion);
        QCOMPARE(read.RobotName, written.RobotName);
        for (int i = 0; i < kCoorCount; ++i)
            compareEntries(read.entries[size_t(i)], written.entries[size_t(i)]);

        // Writing what was read gives the same bytes again.
        const QString again = freshPath();
        QCOMPARE(VisionCalibFile::writeFile(again.toStdString(), read), 0);
        // Equal bytes also require the order of the items and the number format to stay the same,
        // which the comparison of values cannot see.
        QCOMPARE(readBytes(again), bytes);
    }

    // A stored point is its own six joints plus the two values that follow in the entry's order.
    // In entry 5, robot item 0 holds 500.125 to 505.125 and then 510.125 and 511.125, the start of
    // the next point.
    void pointItemsCarryTheNextTwoValues()
    {
        const QString path = freshPath();
        const VisionCalibConfig cfg = sampleConfig();
        QCOMPARE(VisionCalibFile::writeFile(path.toStdString(), cfg), 0);
        // cJSON copies what it keeps, so the tree stays valid after the temporary byte array is
        // gone.
        cJSON* root = cJSON_Parse(readBytes(path).constData());
        QVERIFY(root);
        const cJSON* list = cJSON_GetObjectItem(root, "CoorCfgList");
        QCOMPARE(cJSON_GetArraySize(list), kCoorCount);
        const VisionCoorCfg& c = cfg.entries[5];
        const cJSON* entry = cJSON_GetArrayItem(list, 5);
        const cJSON* robot = cJSON_GetObjectItem(entry, "ListRobotPoint");
        const cJSON* base = cJSON_GetObjectItem(entry, "ListBasePoint");
        QCOMPARE(cJSON_GetArraySize(robot), 9);
        QCOMPARE(cJSON_GetArraySize(base), 3);
        // Both indices must exist, since cJSON_GetArrayItem returns null past the end and the
        // result is dereferenced here.
        auto number = [](const cJSON* items, int item, int index) {
            return cJSON_GetArrayItem(cJSON_GetArrayItem(items, item), index)->valuedouble;
        };
        for (int k = 0; k < 9; ++k) {
            QCOMPARE(cJSON_GetArraySize(cJSON_GetArrayItem(robot, k)), 8);
            QCOMPARE(number(robot, k, 0), c.ListRobotPoint[size_t(k)][0]);
            // The last robot point has no successor in its list and borrows from the first base
            // point: -500.5 and -501.5 for entry 5.
            const JointPoint& next = k < 8 ? c.ListRobotPoint[size_t(k + 1)] : c.ListBasePoint[0];
            QCOMPARE(number(robot, k, 6), next[0]);
            QCOMPARE(number(robot, k, 7), next[1]);
        }
        QCOMPARE(number(base, 0, 6), c.ListBasePoint[1][0]);
        QCOMPARE(number(base, 1, 7), c.ListBasePoint[2][1]);
        // The last base point runs on into the fields after the lists: 12.5 + 5 = 17.5, then the
        // first centre joint, 7.0 * 0 + 5 = 5.
        QCOMPARE(number(base, 2, 6), c.CentrlDistance);
        QCOMPARE(number(base, 2, 7), c.CentrlPoint.Joint[0]);
        QCOMPARE(cJSON_GetArraySize(cJSON_GetArrayItem(cJSON_GetObjectItem(entry, "ListVisionPoint"), 0)), 2);
        cJSON_Delete(root);
    }

    // Changes to one entry of a good file, and what entry 0 holds after reading it.
    void partialItems()
    {
        const QString good = freshPath();
        const VisionCalibConfig cfg = sampleConfig();
        QCOMPARE(VisionCalibFile::writeFile(good.toStdString(), cfg), 0);
        cJSON* root = cJSON_Parse(readBytes(good).constData());
        cJSON* list = cJSON_GetObjectItem(root, "CoorCfgList");
        cJSON* entry = cJSON_GetArrayItem(list, 0);
        const double six[6] = {1, 2, 3, 4, 5, 6};
        // Robot point 4 (item 3) with only six numbers: only J1, J2 from item 3's tail.
        cJSON_ReplaceItemInArray(cJSON_GetObjectItem(entry, "ListRobotPoint"), 3, cJSON_CreateDoubleArray(six, 6));
        cJSON_DeleteItemFromObject(entry, "CameraStyle");
        cJSON_DeleteItemFromObject(cJSON_GetObjectItem(entry, "CameraInfo"), "TriggerType");
        cJSON_DeleteItemFromObject(cJSON_GetObjectItem(entry, "CameraInfo"), "Port");
        cJSON_ReplaceItemInObject(entry, "ListVisionPoint", cJSON_CreateArray()); // not nine items
        const double two[2] = {0.5, 0.25};
        cJSON_ReplaceItemInObject(entry, "CaliError", cJSON_CreateDoubleArray(two, 2));
        cJSON_DeleteItemFromArray(list, 15); // fifteen entries only
        cJSON_AddItemToArray(list, cJSON_Duplicate(entry, true));
        cJSON_AddItemToArray(list, cJSON_Duplicate(entry, true)); // a seventeenth: ignored
        cJSON_DeleteItemFromArray(list, 15);
        cJSON_DeleteItemFromArray(list, 15);
        char* text = cJSON_Print(root);
        const QString path = freshPath();
        QVERIFY(writeBytes(path, QByteArray(text)));
        cJSON_free(text);
        cJSON_Delete(root);

        // Starting from filled memory makes leftovers visible: entry 15 begins with CameraStyle 1
        // + 15 % 6 = 4 and must end with 1.
        VisionCalibConfig read = sampleConfig();
        QCOMPARE(VisionCalibFile::readFile(path.toStdString(), read), 0);
        const VisionCoorCfg& c = read.entries[0];
        const VisionCoorCfg& w = cfg.entries[0];
        // These are 30.125 and 31.125, the seventh and eighth numbers of the item before. The
        // short item's own 1 and 2 are not taken, and its 3 to 6 are dropped as well.
        QCOMPARE(c.ListRobotPoint[3][0], w.ListRobotPoint[3][0]);
        QCOMPARE(c.ListRobotPoint[3][1], w.ListRobotPoint[3][1]);
        for (int j = 2; j < 6; ++j)
            QCOMPARE(c.ListRobotPoint[3][size_t(j)], 0.0);
        // The next point is complete although the short item has no tail to offer, so its first
        // two joints come from its own item.
        QVERIFY(c.ListRobotPoint[4] == w.ListRobotPoint[4]);
        // A missing item does not simply keep the reset value: CameraStyle and TriggerType read as
        // 0 where reset gives 1, while a missing Port reads as 60000, the same as after reset.
        QCOMPARE(c.CameraStyle, 0);
        QCOMPARE(c.Camera.TriggerType, 0);
        QCOMPARE(c.Camera.Port, 60000);
        QCOMPARE(c.Camera.Name, w.Camera.Name);
        QCOMPARE(c.ListVisionPoint[0][0], 0.0);
        // A short CaliError list is used as far as it goes and the rest is zero, unlike
        // ListVisionPoint, which is dropped whole when its count is wrong.
        QCOMPARE(c.CaliError[0], 0.5);
        QCOMPARE(c.CaliError[1], 0.25);
        QCOMPARE(c.CaliError[2], 0.0);
        QCOMPARE(read.entries[14].CoorId, 14);
        QCOMPARE(read.entries[15].CoorId, 0); // beyond the file's list: reset values
        QCOMPARE(read.entries[15].CameraStyle, 1);
        QCOMPARE(int(read.entries[15].WobjParameter.UFProg), 1);
    }

    void unreadableFilesLeaveMemoryAlone_data()
    {
        QTest::addColumn<QByteArray>("content");
        // Content is empty for both the missing and the empty file, so this column tells them
        // apart.
        QTest::addColumn<bool>("present");
        QTest::newRow("missing") << QByteArray() << false;
        QTest::newRow("empty") << QByteArray() << true;
        QTest::newRow("cut short") << QByteArray("{\"ControllerSoftVersion\":\"4.2") << true;
        // The length is given because the text starts with a zero byte; without it the array would
        // be empty and repeat the row above.
        QTest::newRow("not JSON") << QByteArray("\x00\x01garbage", 9) << true;
    }

    void unreadableFilesLeaveMemoryAlone()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, present);
        const QString path = freshPath();
        if (present)
            QVERIFY(writeBytes(path, content));
        VisionCalibConfig cfg = sampleConfig();
        QCOMPARE(VisionCalibFile::readFile(path.toStdString(), cfg), -1);
        // A reset would leave 0 here and an empty RobotName, so the reader may reset memory only
        // once the document has parsed.
        QCOMPARE(cfg.entries[3].CoorId, 3);
        QCOMPARE(cfg.RobotName, std::string("R-01"));
    }

    // Valid JSON that is not an object is no calibration file: a failed read, memory kept.
    void nonObjectDocumentsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("list of entries") << QByteArray("[{\"CoorId\": 1}, {\"CoorId\": 2}]");
        QTest::newRow("empty list") << QByteArray("[]");
        QTest::newRow("number") << QByteArray("42");
        QTest::newRow("string") << QByteArray("\"CoorCfgList\"");
        QTest::newRow("null") << QByteArray("null");
        QTest::newRow("true") << QByteArray("true");
    }

    // cJSON parses each of these into a non-null root, even the text null, so testing the pointer
    // is not enough and the root's type has to be checked.
    void nonObjectDocumentsAreRefused()
    {
        QFETCH(QByteArray, content);
        const QString path = freshPath();
        QVERIFY(writeBytes(path, content));
        VisionCalibConfig cfg = sampleConfig();
        QCOMPARE(VisionCalibFile::readFile(path.toStdString(), cfg), int(VisionCalibFile::ParseFailed));
        QCOMPARE(cfg.entries[3].CoorId, 3);
        QCOMPARE(cfg.RobotName, std::string("R-01"));
        QVERIFY(!VisionCalibFile::calibCfgFromJson(nullptr, cfg));
    }

    void failedWriteKeepsTheOldFile()
    {
        const QString path = freshPath();
        QVERIFY(writeBytes(path, "old"));
        // The target is a folder's place taken by a file: the folder cannot be made.
        const QString blocked = QFileInfo(path).absolutePath() + QStringLiteral("/RuvareRezodCaliCfgV22.jsn/sub/x.jsn");
        QCOMPARE(VisionCalibFile::writeFile(blocked.toStdString(), sampleConfig()), -2);
        QCOMPARE(readBytes(path), QByteArray("old"));
        // A good write replaces the file whole, with no temporary left beside it.
        QCOMPARE(VisionCalibFile::writeFile(path.toStdString(), sampleConfig()), 0);
        // The old content does not start with a brace, so this tells the new file from the one it
        // replaced.
        QVERIFY(readBytes(path).startsWith("{"));
        // Hidden files are listed too, so a temporary with a leading dot would also be found.
        QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("RuvareRezodCaliCfgV22.jsn")});
    }

    void resetValues()
    {
        // Filling the configuration first shows that reset does the work: entry 9 starts with
        // CameraStyle 4, port 5009 and CentrlDistance 21.5.
        VisionCalibConfig cfg = sampleConfig();
        cfg.reset();
        const VisionCoorCfg& c = cfg.entries[9];
        QVERIFY(cfg.RobotName.empty());
        QCOMPARE(c.CameraStyle, 1);
        QCOMPARE(c.Camera.Ip, std::string("127.0.0.1"));
        QCOMPARE(c.Camera.Port, 60000);
        QCOMPARE(c.Camera.TriggerType, 1);
        QCOMPARE(int(c.WobjParameter.RobHold), 0);
        QCOMPARE(int(c.WobjParameter.UFProg), 1);
        QCOMPARE(c.CentrlDistance, 0.0);
    }
};

// The guiless main creates only a core application, so this test runs without a display.
QTEST_GUILESS_MAIN(tst_VisionCalibFile)
#include "tst_VisionCalibFile.moc"
