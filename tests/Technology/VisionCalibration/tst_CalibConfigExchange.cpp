// The calibration functions' configuration side: the accessors of the current entry with
// their range checks, and the configuration file's exchange with the controller over a real
// FTP server (pyftpdlib) on 127.0.0.1 — download with backup and restore, upload, and the
// working folders made when missing.

#include <CVisionCalibrationFunc.h>
#include <VisionCalibFile.h>

#include <ControllerFtpFixture.h>
#include <ChosenFunctions.h>
#include <PeerSkip.h>
#include <UploadTemporaries.h>
#include <TarvixUtil/JsonObjOp.h>

#include <QtTest>

#include <signal.h>
#include <thread>

using namespace VisionCalibration;
using TarvixLog::PrintInfo;

namespace {
// Relative to the FTP server's root, while the next two are relative to the pendant's working
// folder. The cases plant and inspect files at these places themselves, so the paths must agree
// with those the calibration functions use.
const char kRemote[] = "TecParameter/RuvareRezodCaliCfgV22.jsn";
const char kLocal[] = "config/RuvareRezodCaliCfgV22.jsn";
const char kBackup[] = "tmp/RuvareRezodCaliCfgV22.jsn.bk";

// A missing file and an empty one both give an empty array; cases that care about the difference
// ask QFile::exists() as well.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Makes the parent folders and replaces any earlier content. True only if every byte was taken.
bool writeAll(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}
} // namespace

// Two folders stand for the two sides: m_store is what the FTP server serves as the controller,
// m_work is the pendant's working folder. A case plants files on either side, runs one step of the
// exchange and compares return code, message and bytes. Downloading and uploading move the file
// only; readCalibCfgFile() and writeCalibCfgFile() move it between disk and memory, so a full
// round trip is write, upload, download, read.
class TestCalibConfigExchange : public QObject
{
    Q_OBJECT

    ControllerFtpFixture m_fx;
    // References into the fixture, so m_fx has to stay declared above them: members are
    // initialised in the order of declaration.
    QString &m_store = m_fx.store, &m_work = m_fx.work;
    QStringList &m_messages = m_fx.messages;

    QString storeFile() const { return m_store + "/" + kRemote; }
    QString localFile() const { return m_work + "/" + kLocal; }
    QString backupFile() const { return m_work + "/" + kBackup; }

    bool said(const QString& text) const { return m_fx.said(text); }
    bool waitSaid(const QString& text) { return m_fx.waitSaid(text); }

    // A controller copy with a recognisable entry 3.
    QByteArray controllerCopy()
    {
        // Made with the program's own writer, so the bytes are in the format the controller would
        // hold. Entry 3 is the mark: its CameraStyle 5 must read back as install method 4.
        VisionCalibConfig cfg;
        cfg.reset();
        cfg.RobotName = "R-ctrl";
        cfg.entries[3].CameraStyle = 5;
        // These bytes are not valid UTF-8, so a conversion anywhere on the way would damage the
        // name and show in download().
        cfg.entries[3].Camera.Name = "\xcf\xe0\xbb\xfa";
        cfg.entries[3].ListRobotPoint[2] = {1, 2, 3, 4, 5, 6};
        // Outside "config" and "tmp", so making the copy does not create the folders whose absence
        // some cases test.
        const QString path = m_work + "/seed.jsn";
        // The empty result is how a caller learns that the seed could not be written.
        if (VisionCalibFile::writeFile(path.toStdString(), cfg) != 0)
            return {};
        return readAll(path);
    }

private slots:
    void initTestCase()
    {
        QString why;
        QVERIFY2(m_fx.start(&why), qPrintable(why));
    }

    void init()
    {
        // Port, files and messages are common to the whole run, so each case starts from a
        // connected state with no messages and no calibration file on either side.
        simtest::resetConnected();
        m_messages.clear();
        QFile::remove(storeFile());
        // uploadFails() leaves a folder under the file's name, which QFile::remove() cannot
        // delete.
        QDir(m_store + "/" + kRemote).removeRecursively();
        // Both working folders go, so a case decides for itself whether they exist, and the
        // functions have to make the ones they need.
        QDir(m_work + "/config").removeRecursively();
        QDir(m_work + "/tmp").removeRecursively();
    }

    // --- accessors ----------------------------------------------------------------------

    void coordinateNumber_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<bool>("taken");
        QTest::newRow("0") << 0 << true;
        QTest::newRow("15") << 15 << true;
        QTest::newRow("16") << 16 << false;
        QTest::newRow("-1") << -1 << false;
    }

    void coordinateNumber()
    {
        QFETCH(int, number);
        QFETCH(bool, taken);
        CVisionCalibrationFunc f;
        // 7 is stored first so that a refused number can be told from one taken as 0: after 16 or
        // -1 the current number must still be 7.
        QVERIFY(f.setCurCoordNo(7));
        QCOMPARE(f.setCurCoordNo(number), taken);
        QCOMPARE(f.curCoordNo(), taken ? number : 7);
    }

    void installMethod()
    {
        CVisionCalibrationFunc f;
        // The stored code is the method plus one: a new entry holds 1 and gives 0, and setting 4
        // below stores 5.
        QCOMPARE(f.getCameraInstallMethod(), 0);   // stored code 1
        f.setCameraInstallMethod(4);
        QCOMPARE(f.current().CameraStyle, 5);
        QCOMPARE(QString::fromStdString(f.getCameraInstallDescription(0)), QStringLiteral("固定俯视式"));
        QCOMPARE(QString::fromStdString(f.getCameraInstallDescription(5)), QStringLiteral("可移动式J6"));
        // Descriptions exist for 0 to 5. A number outside gives an empty text rather than a
        // neighbour's.
        QVERIFY(f.getCameraInstallDescription(6).empty());
        QVERIFY(f.getCameraInstallDescription(-2).empty());
    }

    void pointIndexes_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("number");
        QTest::addColumn<bool>("valid");
        for (const char* kind : {"base", "camera", "robot"}) {
            // Three base points, nine camera and nine robot points. For "base" the rows are
            // therefore 0 and 2 taken, 3 and -1 refused.
            const int count = QByteArray(kind) == "base" ? 3 : 9;
            QTest::addRow("%s first", kind) << kind << 0 << true;
            QTest::addRow("%s last", kind) << kind << count - 1 << true;
            QTest::addRow("%s past", kind) << kind << count << false;
            QTest::addRow("%s negative", kind) << kind << -1 << false;
        }
    }

    void pointIndexes()
    {
        QFETCH(QString, kind);
        QFETCH(int, number);
        QFETCH(bool, valid);
        CVisionCalibrationFunc f;
        // A copy, not a reference, so it still shows the state before the calls below.
        const VisionCalibConfig before = f.config();
        // The results start out as 9s. A refused read must overwrite them with zeros, so a caller
        // never goes on with what was in the variable before.
        JointPoint j{1, 2, 3, 4, 5, 6}, jr{9, 9, 9, 9, 9, 9};
        CameraPoint c{7, 8}, cr{9, 9};
        if (kind == "base") {
            QCOMPARE(f.setBasePoint(number, j), valid);
            QCOMPARE(f.getBasePoint(number, jr), valid);
            QCOMPARE(jr, valid ? j : JointPoint{});
        } else if (kind == "robot") {
            QCOMPARE(f.setRobotPos(number, j), valid);
            QCOMPARE(f.getRobotPos(number, jr), valid);
            QCOMPARE(jr, valid ? j : JointPoint{});
        } else {
            QCOMPARE(f.setCameraPos(number, c), valid);
            QCOMPARE(f.getCameraPos(number, cr), valid);
            QCOMPARE(cr, valid ? c : CameraPoint{});
        }
        if (!valid) {
            // Nothing stored anywhere.
            const VisionCoorCfg& now = f.current();
            // All three lists are compared, not just the one addressed, so a write that strays
            // into another list is noticed. A new object works on entry 0.
            QVERIFY(now.ListBasePoint == before.entries[0].ListBasePoint);
            QVERIFY(now.ListRobotPoint == before.entries[0].ListRobotPoint);
            QVERIFY(now.ListVisionPoint == before.entries[0].ListVisionPoint);
        }
    }

    void cameraInfoClamp_data()
    {
        QTest::addColumn<int>("output");
        QTest::addColumn<int>("stored");
        QTest::newRow("300") << 300 << 255;
        QTest::newRow("-5") << -5 << 0;
        QTest::newRow("70") << 70 << 70;
    }

    void cameraInfoClamp()
    {
        QFETCH(int, output);
        QFETCH(int, stored);
        CVisionCalibrationFunc f;
        CameraInfo c;
        // The output number is limited to 0..255 when it is stored: 300 becomes 255, -5 becomes 0
        // and 70 stays. The value is adjusted without an error.
        c.TriggerIoId = output;
        f.setCameraInfo(c);
        QCOMPARE(f.cameraInfo().TriggerIoId, stored);
    }

    // --- the exchange -------------------------------------------------------------------

    // Download: with or without a previous local copy and "./tmp", with or without the
    // controller's copy.  A failed download leaves exactly what was there before.
    void download_data()
    {
        QTest::addColumn<bool>("localBefore");
        QTest::addColumn<bool>("tmpBefore");
        QTest::addColumn<bool>("remote");
        QTest::addColumn<int>("result");
        // The result depends only on whether the controller has the file: 0 with it, -2 without.
        // The other two columns vary what has to be put back or created on the way.
        QTest::newRow("ok, replaces the local copy") << true << true << true << 0;
        QTest::newRow("ok, no local copy before") << false << true << true << 0;
        QTest::newRow("ok, ./tmp missing") << true << false << true << 0;
        QTest::newRow("fails, local copy restored") << true << true << false << -2;
        QTest::newRow("fails, ./tmp missing, local copy restored") << true << false << false << -2;
        QTest::newRow("fails, no local copy before") << false << true << false << -2;
    }

    void download()
    {
        QFETCH(bool, localBefore);
        QFETCH(bool, tmpBefore);
        QFETCH(bool, remote);
        QFETCH(int, result);
        // Differs from the fresh copy in every respect, so the comparison at the end tells which
        // of the two is on disk.
        const QByteArray old("{\"RobotName\":\"old local\"}");
        const QByteArray fresh = controllerCopy();
        QVERIFY(!fresh.isEmpty());
        if (localBefore)
            QVERIFY(writeAll(localFile(), old));
        if (tmpBefore)
            QVERIFY(QDir().mkpath(m_work + "/tmp"));
        if (remote)
            QVERIFY(writeAll(storeFile(), fresh));

        CVisionCalibrationFunc f;
        QCOMPARE(f.downloadCalibCfgFile(), result);
        // The backup exists only during the download; it must be gone after success and after
        // failure alike.
        QVERIFY(!QFile::exists(backupFile()));
        if (result == 0) {
            QCOMPARE(readAll(localFile()), fresh);
            // The download has only replaced the file. Memory changes here, and the marks set in
            // controllerCopy() must come through: name, entry 3 and the camera's bytes.
            QCOMPARE(f.readCalibCfgFile(), 0);
            QCOMPARE(f.config().RobotName, std::string("R-ctrl"));
            QVERIFY(f.setCurCoordNo(3));
            QCOMPARE(f.getCameraInstallMethod(), 4);
            QCOMPARE(f.cameraInfo().Name, std::string("\xcf\xe0\xbb\xfa"));
        } else {
            QVERIFY(waitSaid(QStringLiteral("获取视觉标定配置文件失败,ftp下载文件失败")));
            // Without an earlier local copy a failed download must not leave an empty or partial
            // file behind, as a later read would take it for the configuration.
            QCOMPARE(QFile::exists(localFile()), localBefore);
            if (localBefore)
                QCOMPARE(readAll(localFile()), old);
        }
    }

    // A controller file past the size the pendant takes in is named as such; the local copy
    // stays as it was.
    void downloadTooLarge()
    {
        // Not JSON on purpose: the old copy is set aside and restored as bytes, without being
        // parsed.
        QVERIFY(writeAll(localFile(), "kept"));
        // One byte past the limit, the smallest size that must be refused.
        QVERIFY(writeAll(storeFile(), QByteArray(int(TarvixUtil::JsonObjOp::MaxFileBytes) + 1, ' ')));
        CVisionCalibrationFunc f;
        QCOMPARE(f.downloadCalibCfgFile(), -2);
        QVERIFY(waitSaid(QStringLiteral("获取视觉标定配置文件失败,文件过大")));
        // The result is the same -2 as for a failed transfer, so only the message tells the
        // operator the real reason; the general one must not appear as well.
        QVERIFY(!said(QStringLiteral("ftp下载文件失败")));
        QCOMPARE(readAll(localFile()), QByteArray("kept"));
        QVERIFY(!QFile::exists(backupFile()));
    }

    void downloadLoginFails()
    {
        CVisionCalibrationFunc f(CameraTransport::controller(), CalibFtpAccount{7777, "robot", "wrong"});
        QVERIFY(writeAll(localFile(), "kept"));
        // A refused login has its own code, -1, apart from -2 for a transfer that failed after
        // logging in.
        QCOMPARE(f.downloadCalibCfgFile(), -1);
        QVERIFY(waitSaid(QStringLiteral("获取视觉标定配置文件失败,ftp登录失败")));
        QCOMPARE(readAll(localFile()), QByteArray("kept"));
        // The yes/no question answers "no" here although nothing is known about the file.
        // calibCfgFileOnController() is the one that keeps "absent" and "unknown" apart.
        QVERIFY(!f.isCalibCfgFileOnController());
    }

    void writeAndUpload()
    {
        CVisionCalibrationFunc f;
        QVERIFY(!f.isCalibCfgFileOnController());
        // Entry 9 rather than the default 0, so the round trip also shows that the value went into
        // the right entry.
        QVERIFY(f.setCurCoordNo(9));
        f.setPosDistance(12.5);
        QVERIFY(!QDir(m_work + "/config").exists());
        QCOMPARE(f.writeCalibCfgFile(), 0);   // "./config" made
        // Writing also fills in the controller's software version in the configuration held in
        // memory.
        QVERIFY(!f.config().ControllerSoftVersion.empty());
        QCOMPARE(f.uploadCalibCfgFile(), 0);
        QVERIFY(f.isCalibCfgFileOnController());
        QCOMPARE(readAll(storeFile()), readAll(localFile()));

        // The controller's copy comes back whole.
        CVisionCalibrationFunc back;
        // This object has never held 12.5 itself, so the value read back can only have come from
        // the controller's file.
        QCOMPARE(back.downloadCalibCfgFile(), 0);
        QCOMPARE(back.readCalibCfgFile(), 0);
        QVERIFY(back.setCurCoordNo(9));
        QCOMPARE(back.getPosDistance(), 12.5);
    }

    void uploadFails()
    {
        // A folder where the file should go: the controller refuses the transfer.
        QVERIFY(QDir().mkpath(storeFile()));
        CVisionCalibrationFunc f;
        QCOMPARE(f.writeCalibCfgFile(), 0);
        const QByteArray local = readAll(localFile());
        // Nothing tells whether that is still the file read (none): not sent.
        QCOMPARE(f.uploadCalibCfgFile(), -2);
        QVERIFY(waitSaid(QStringLiteral("无法确认控制器上的视觉标定配置文件是否已被修改，标定数据未下发")));
        QCOMPARE(readAll(localFile()), local);

        CVisionCalibrationFunc wrong(CameraTransport::controller(), CalibFtpAccount{7777, "robot", "wrong"});
        QCOMPARE(wrong.uploadCalibCfgFile(), -1);
        QVERIFY(waitSaid(QStringLiteral("下发视觉标定配置文件到控制器失败,ftp登录失败")));
        // Neither failure costs the operator the data: the local file still holds what was to be
        // sent and can be uploaded again.
        QCOMPARE(readAll(localFile()), local);
    }

    // "No file" is an answer; a refused login or a server that is gone is none.
    void controllerFileState_data()
    {
        QTest::addColumn<QString>("controller");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("answers");   // commands the server refuses, as others do
        using F = CVisionCalibrationFunc::ControllerFile;
        const QString unsure = QStringLiteral("获取视觉标定配置文件失败,无法确认控制器上是否有该文件");
        // With SIZE answering 550 both the "present" and the "no file" row must still come out
        // right, so that answer alone does not count as proof that the file is missing.
        const QStringList size550{"--answer", "SIZE=550"};
        // All the ways of asking are refused for the moment, which leaves the state unknown.
        // Taking this for "no file" would let a later step treat an existing calibration as
        // absent.
        const QStringList busy{"--answer", "SIZE=500", "--answer", "NLST=450", "--answer", "RETR=450"};
        QTest::newRow("file present") << "present" << int(F::Present) << "" << QStringList{};
        QTest::newRow("no file") << "absent" << int(F::Absent) << "" << QStringList{};
        QTest::newRow("login refused") << "password" << int(F::Unknown) << "获取视觉标定配置文件失败,ftp登录失败"
                                       << QStringList{};
        QTest::newRow("server gone") << "gone" << int(F::Unknown) << "获取视觉标定配置文件失败,ftp登录失败"
                                     << QStringList{};
        QTest::newRow("SIZE 550, file present") << "present" << int(F::Present) << "" << size550;
        QTest::newRow("SIZE 550, no file") << "absent" << int(F::Absent) << "" << size550;
        QTest::newRow("server busy, file present") << "present" << int(F::Unknown) << unsure << busy;
        QTest::newRow("server busy, no file") << "absent" << int(F::Unknown) << unsure << busy;
    }

    void controllerFileState()
    {
        QFETCH(QString, controller);
        QFETCH(int, state);
        QFETCH(QString, text);
        QFETCH(QStringList, answers);
        if (controller == "present")
            QVERIFY(writeAll(storeFile(), controllerCopy()));
        // Serves the same folder as the fixture's server but refuses the commands listed in the
        // row. It is started only for rows that have such answers, and stops when the case
        // returns.
        FtpTestServer other;
        // A port on which nobody listens, so the login fails for want of a server and not because
        // of the password.
        if (controller == "gone")
            ControllerFtpFixture::useServerPort(closedPort());
        if (!answers.isEmpty()) {
            QVERIFY2(other.start(m_fx.store, "robot", m_fx.Password, answers), qPrintable(other.error()));
            ControllerFtpFixture::useServerPort(other.port());
        }
        CVisionCalibrationFunc f(CameraTransport::controller(),
                                 CalibFtpAccount{7777, "robot", controller == "password" ? "wrong" : m_fx.Password});
        QCOMPARE(int(f.calibCfgFileOnController()), state);
        // The port setting outlives this case, so it goes back to the fixture's server for the
        // rows and cases that follow.
        ControllerFtpFixture::useServerPort(m_fx.server.port());
        if (!text.isEmpty())
            QVERIFY(waitSaid(text));
        QCOMPARE(f.cfgState(), CVisionCalibrationFunc::CfgState::NotRead);   // only asked
    }

    // The controller's file is replaced only by a complete upload: a transfer cut off half-way
    // (the server gone during a slow upload) leaves it whole, and no temporary name is left
    // once an upload completes.
    void cutOffUploadKeepsTheControllerCopy()
    {
        const QByteArray controller = controllerCopy();
        QVERIFY(writeAll(storeFile(), controller));
        CVisionCalibrationFunc f;
        QCOMPARE(f.downloadCalibCfgFile(), 0);
        // 2000 bytes of name in each of the entries 0 to 15 make 32000 bytes. At the slow server's
        // 8000 bytes per second the upload takes about four seconds, long enough to be caught
        // half-way.
        for (int i = 0; i < kCoorCount; ++i)
            f.config().entries[size_t(i)].Camera.Name = std::string(2000, 'n');   // a file big enough to be slow
        QCOMPARE(f.writeCalibCfgFile(), 0);
        QVERIFY(readAll(localFile()).size() > 30000);

        FtpTestServer slow;
        QVERIFY2(slow.start(m_store, "robot", m_fx.Password, {"--max-rate", "8000"}), qPrintable(slow.error()));
        ControllerFtpFixture::useServerPort(slow.port());
        const QString folder = m_store + "/TecParameter";
        // Written by the killer thread and read here only after join(), so it needs no lock.
        QString temporary;
        const pid_t pid = pid_t(slow.pid());
        // Polls every 10 ms, for 20 s at most, until the upload's temporary file shows up in the
        // folder. The server is killed even if none appears, so the upload below cannot go on
        // undisturbed. SIGKILL leaves the server no chance to tidy up.
        std::thread killer([&temporary, &folder, pid] {
            // Killed once the transfer is under way.
            for (int waited = 0; waited < 20000
                 && (temporary = arrivingTemporary(folder, "RuvareRezodCaliCfgV22.jsn")).isEmpty(); waited += 10)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ::kill(pid, SIGKILL);
        });
        const int sent = f.uploadCalibCfgFile();
        // Joined before the first check: a failing QCOMPARE returns at once, and destroying a
        // thread that is still joinable would end the whole program.
        killer.join();
        QCOMPARE(sent, -2);
        ControllerFtpFixture::useServerPort(m_fx.server.port());
        QVERIFY(waitSaid(QStringLiteral("下发视觉标定配置文件到控制器失败,控制器无应答")));
        // The bytes went to a temporary name, so the file under the real name is still the old
        // one, complete.
        QCOMPARE(readAll(storeFile()), controller);

        // The next upload replaces the file, and removes the cut-off bytes that the dead
        // server kept.
        QCOMPARE(f.uploadCalibCfgFile(), 0);
        QCOMPARE(readAll(storeFile()), readAll(localFile()));
        QVERIFY(!QFile::exists(temporary));
    }

    // The upload replaces the controller's file only while it is the one read: against
    // pyftpdlib and against Debian's pure-ftpd refusing names beginning with a dot.  Another
    // party's file survives, and nothing is left beside it.
    void uploadOnlyOverTheFileRead_data()
    {
        QTest::addColumn<bool>("pure");
        QTest::newRow("pyftpdlib") << false;
        QTest::newRow("pure-ftpd -x") << true;
    }
    void uploadOnlyOverTheFileRead()
    {
        QFETCH(bool, pure);
        QVERIFY(writeAll(storeFile(), controllerCopy()));
        PureFtpdServer pureServer;
        if (pure) {
            // This server is an installed program that may be missing; the row is then skipped
            // with the reason instead of failing.
            const QString why = PureFtpdServer::unavailableReason();
            if (!why.isEmpty())
                QSKIP_PEER(qPrintable(why));
            QVERIFY2(pureServer.start(m_store, m_work + "/../pure", "robot", m_fx.Password, {"-x"}),
                     qPrintable(pureServer.error()));
            ControllerFtpFixture::useServerPort(pureServer.port());
        }
        CVisionCalibrationFunc f;
        // Reading the file is what later entitles this object to replace it: the upload compares
        // the controller's file with the one read here.
        QCOMPARE(f.downloadCalibCfgFile(), 0);
        QCOMPARE(f.readCalibCfgFile(), 0);
        QVERIFY(f.setCurCoordNo(2));
        f.setPosDistance(7.5);
        QCOMPARE(f.writeCalibCfgFile(), 0);
        // Nobody has touched the file since, so this upload goes through. What it wrote then
        // counts as the known state for the next one.
        QCOMPARE(f.uploadCalibCfgFile(), 0);
        QCOMPARE(readAll(storeFile()), readAll(localFile()));

        // Another pendant's file: refused, kept byte for byte.
        // (The file carries GB2312 names, which a JSON parser of UTF-8 refuses: edited as bytes.)
        const QByteArray ours = readAll(storeFile());
        QByteArray theirs = ours;
        // The search text is 11 bytes long with its tab, which is the length replaced below. The
        // last match is changed from 0 to 21, so the file stays well formed and differs in a
        // single value.
        const int at = theirs.lastIndexOf("\"WobjNo\":\t0");
        QVERIFY(at > 0);
        theirs.replace(at, 11, "\"WobjNo\":\t21");
        QVERIFY(theirs != ours);
        QVERIFY(writeAll(storeFile(), theirs));
        if (pure)
            QVERIFY(pureServer.handOver());
        // A real change of our own, so that there is something to lose on either side when the
        // upload is refused.
        f.setPosDistance(8.0);
        QCOMPARE(f.writeCalibCfgFile(), 0);
        // A code of its own, apart from -1 and -2, since trying again does not help: the operator
        // has to read the controller's file anew.
        QCOMPARE(f.uploadCalibCfgFile(), int(CVisionCalibrationFunc::UploadFileChanged));
        QVERIFY(waitSaid(QStringLiteral("控制器上的视觉标定配置文件已被修改，标定数据未下发，请重新读取")));
        QCOMPARE(readAll(storeFile()), theirs);
        // Hidden files are listed too, so a temporary file whose name begins with a dot would show
        // up here.
        QCOMPARE(QDir(m_store + "/TecParameter").entryList(QDir::Files | QDir::Hidden),
                 QStringList{"RuvareRezodCaliCfgV22.jsn"});
        ControllerFtpFixture::useServerPort(m_fx.server.port());
    }

    // Another pendant is saving the calibration file (its lock beside the file): this save
    // waits, then sends nothing and says why; the controller's file and the other's lock stay.
    void anotherPendantSaving()
    {
        QVERIFY(writeAll(storeFile(), controllerCopy()));
        const QByteArray before = readAll(storeFile());
        CVisionCalibrationFunc f;
        QCOMPARE(f.downloadCalibCfgFile(), 0);
        QCOMPARE(f.readCalibCfgFile(), 0);
        f.setPosDistance(7.5);
        QCOMPARE(f.writeCalibCfgFile(), 0);
        // The lock is a folder beside the file, named with a leading dot and ".lock", and holds an
        // "owner" file. Here it belongs to "p2", another pendant.
        const QString lock = m_store + "/TecParameter/.RuvareRezodCaliCfgV22.jsn.lock";
        QVERIFY(QDir().mkpath(lock));
        QVERIFY(writeAll(lock + "/owner", "p2\n"));
        // The times apply to the whole process. The wait is cut to one second for this upload only
        // and put back before the first check, which may leave the function early.
        const ControllerFileLock::Times saved = ControllerFileLock::defaultTimes();
        ControllerFileLock::Times shortWait = saved;
        shortWait.waitMs = 1000;
        ControllerFileLock::setDefaultTimes(shortWait);
        const int rt = f.uploadCalibCfgFile();
        ControllerFileLock::setDefaultTimes(saved);
        // The same -2 as for other failures; the message is what tells the operator to try again
        // later.
        QCOMPARE(rt, -2);
        QVERIFY(waitSaid(QStringLiteral("另一台示教器正在保存视觉标定配置文件，标定数据未下发，请稍后重试")));
        QCOMPARE(readAll(storeFile()), before);
        QCOMPARE(uploadTemporaries(m_store + "/TecParameter", "RuvareRezodCaliCfgV22.jsn"), QStringList());
        // A lock that belongs to someone else must not be removed when the wait runs out.
        QVERIFY(QFileInfo::exists(lock + "/owner"));
        // init() does not clear this folder, so a lock left here would hold up the uploads of
        // later cases.
        QVERIFY(QDir(lock).removeRecursively());
    }

    void readDamagedKeepsMemory()
    {
        CVisionCalibrationFunc f;
        f.setPosDistance(3.0);
        // Planted after 3.0 was set in memory and never written to disk, so the value checked last
        // can only have survived in memory. A failed read must not leave a half-filled or reset
        // configuration.
        QVERIFY(writeAll(localFile(), "{ not json"));
        QVERIFY(f.readCalibCfgFile() != 0);
        QCOMPARE(f.getPosDistance(), 3.0);
    }
};

PENDARA_PEER_QTEST_GUILESS_MAIN(TestCalibConfigExchange)
#include "tst_CalibConfigExchange.moc"
