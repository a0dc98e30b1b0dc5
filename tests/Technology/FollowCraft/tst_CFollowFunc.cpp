// The belt store against the simulated controller and a real FTP server on 127.0.0.1: the
// configuration's load, save and group commit, the rollback of refused values, and the
// controller exchanges on a worker.

#include <CFollowFunc.h>
#include <FollowCraftFile.h>

#include <ControllerFtpFixture.h>
#include <HeldControllerCall.h>
#include <UploadTemporaries.h>
#include <Simulator/Conveyor/Conveyor.h>
#include <TarvixUtil/FileSystem.h>
#include <TarvixUtil/Serializers.h>
#include <TarvixUtil/Crc32.h>

#include <QtTest>
#include <QTimer>

#include <cstring>
#include <limits>
#include <csignal>
#include <thread>
#include <functional>
#include <atomic>

using namespace FollowCraft;
using TarvixLog::PrintInfo;

namespace {
const char* const kPassword = ControllerFtpFixture::Password;
const char kRemote[] = "TecParameter/FollowCraftCaliCfg.dat";
const int32_t kVersion[3] = {4, 24, 6};

std::vector<FollowCoorCfg> controllerRecords()
{
    std::vector<FollowCoorCfg> list(16);
    for (int i = 0; i < 16; ++i) {
        list[size_t(i)].CoorId = i;
        list[size_t(i)].BasicPara.WobjCoorId = int16_t(i + 1);
        list[size_t(i)].EncoderPara.EncoderResolutionRatio = 10.0 + i;
    }
    list[1].IsEnable = true;
    list[1].IsMonitor = true;
    return list;
}
} // namespace

class TestCFollowFunc : public QObject
{
    Q_OBJECT

    ControllerFtpFixture m_fx;
    QString &m_store = m_fx.store, &m_work = m_fx.work;
    QStringList &m_messages = m_fx.messages;

    QString storeFile() const { return m_store + "/" + kRemote; }

    void seedController(const std::vector<FollowCoorCfg>& records)
    {
        TarvixUtil::tagFileInfo none;
        const std::string text = FollowCraftFile::BuildText(records, "VR6", "V4R24C1", none, kVersion);
        QVERIFY(TarvixUtil::WriteAllTextToFile(storeFile().toStdString(), text));
    }

    std::vector<FollowCoorCfg> controllerFile()
    {
        std::vector<FollowCoorCfg> out(16);
        TarvixUtil::tagFileInfo info;
        const int rt = FollowCraftFile().GetIoObjFromFile(storeFile().toStdString(), &out, &info);
        if (rt != 0)
            qWarning("controller file unreadable: %d", rt);
        return out;
    }

    // The controller's file with `from` replaced by `to` in its JSON text, the header's CRC
    // made to match, so that only the changed value decides.
    void seedControllerEdited(const std::string& from, const std::string& to)
    {
        TarvixUtil::tagFileInfo none;
        const std::string text = FollowCraftFile::BuildText(controllerRecords(), "VR6", "V4R24C1", none, kVersion);
        const std::string marker = "EndFileInfo\r\n";
        std::string json = text.substr(text.find(marker) + marker.size());
        const size_t at = json.find(from);
        QVERIFY(at != std::string::npos);
        json.replace(at, from.size(), to);
        TarvixUtil::tagFileInfo header = TarvixUtil::StrSerFileInfo::FromStr(text);
        header.Crc = TarvixUtil::Crc32().FromString(json, 0xFFFFFFFFu);
        QVERIFY(TarvixUtil::WriteAllTextToFile(storeFile().toStdString(),
                                               TarvixUtil::StrSerFileInfo::ToStr(header) + json));
    }
    QByteArray storeBytes() const
    {
        QFile f(storeFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    bool said(const QString& text) const { return m_fx.said(text); }
    bool waitSaid(const QString& text) { return m_fx.waitSaid(text); }


private slots:
    void initTestCase()
    {
        QString why;
        QVERIFY2(m_fx.start(&why), qPrintable(why));
    }

    void init()
    {
        simtest::resetConnected();
        sim::conveyor::clearExchanges();
        m_messages.clear();
        QFile::remove(m_work + "/tmp/FollowCraftCaliCfg.dat");
        seedController(controllerRecords());
    }

    void selectBelt()
    {
        CFollowFunc store;
        QVERIFY(store.selectBelt(15));
        QVERIFY(!store.selectBelt(16));
        QCOMPARE(store.getCurrentBelt(), 15);
    }

    // Another party removes the file after the read: the next read finds none, memory goes
    // back to the defaults (never the fifteen other belts of the file that is gone), and a
    // save of one value writes a file of defaults and that value.
    void removedFileStartsFromDefaults()
    {
        CFollowFunc store;
        QCOMPARE(store.readFollowCraftCfg(), 0);
        QCOMPARE(store.records()[3].BasicPara.WobjCoorId, int16_t(4));
        QVERIFY(QFile::remove(storeFile()));
        store.setConfigLoaded(false);
        QCOMPARE(store.readFollowCraftCfg(), -2);
        QVERIFY(waitSaid(QStringLiteral("跟随工艺配置文件不存在")));
        QVERIFY(store.knowsControllerConfig());
        const std::vector<FollowCoorCfg> defaults(16);
        for (size_t i = 0; i < 16; ++i) {
            QCOMPARE(store.records()[i].BasicPara.WobjCoorId, defaults[i].BasicPara.WobjCoorId);
            QCOMPARE(store.records()[i].EncoderPara.EncoderResolutionRatio, defaults[i].EncoderPara.EncoderResolutionRatio);
            QCOMPARE(store.isBeltEnabled(unsigned(i)), false);
        }
        QVERIFY(store.selectBelt(2));
        store.setCapPosComp(7, 0, 0, 0, 0, 0);
        QCOMPARE(store.saveFollowCraftCfg(), 0);
        const std::vector<FollowCoorCfg> saved = controllerFile();
        for (size_t i = 0; i < 16; ++i) {
            QCOMPARE(saved[i].BasicPara.WobjCoorId, defaults[i].BasicPara.WobjCoorId);
            QCOMPARE(saved[i].IsMonitor, false);
            QCOMPARE(saved[i].CapPosCompPara.dX, i == 2 ? 7.0 : 0.0);
        }
    }

    // Loaded once; a disconnect makes the next read download again.
    void loadsOnceUntilDisconnect()
    {
        CFollowFunc store;
        QCOMPARE(store.readFollowCraftCfg(), 0);
        QCOMPARE(store.records()[3].BasicPara.WobjCoorId, int16_t(4));
        QVERIFY(store.isBeltMonitored(1));
        const QString local = m_work + "/tmp/FollowCraftCaliCfg.dat";
        QVERIFY(QFile::remove(local));
        QCOMPARE(store.readFollowCraftCfg(), 0);
        QVERIFY(!QFile::exists(local));   // no second download

        sim::link::drop();
        QTRY_VERIFY_WITH_TIMEOUT(!store.isConfigLoaded(), 10000);
        sim::link::connectNow();
        QCOMPARE(store.readFollowCraftCfg(), 0);
        QVERIFY(QFile::exists(local));
    }

    void loadFailures_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("message");
        QTest::newRow("no file on the controller") << 0 << -2 << QStringLiteral("跟随工艺配置文件不存在");
        QTest::newRow("damaged file") << 1 << -3 << QStringLiteral("跟随工艺数据读取失败");
        QTest::newRow("data service not ready") << 2 << -1 << QString();
        QTest::newRow("no address") << 3 << -2 << QStringLiteral("ip为空");
    }

    void loadFailures()
    {
        QFETCH(int, fault);
        QFETCH(int, result);
        QFETCH(QString, message);
        CFollowFunc store;
        store.setBeltType(1);   // a value in memory that a failed load must not lose
        if (fault == 0)
            QVERIFY(QFile::remove(storeFile()));
        if (fault == 1) {
            QFile f(storeFile());
            QVERIFY(f.open(QIODevice::ReadWrite));
            f.seek(f.size() - 20);
            f.write("#");
        }
        if (fault == 2)
            sim::update([](sim::State& s) { s.conveyor.dataServiceReady = false; });
        if (fault == 3)
            sim::update([](sim::State& s) { s.address.clear(); });
        QCOMPARE(store.readFollowCraftCfg(), result);
        QVERIFY(!store.isConfigLoaded());
        // A file proven gone takes memory back to the defaults; any other failure keeps it.
        QCOMPARE(int(store.getBeltType()), message.contains(QStringLiteral("不存在")) ? 0 : 1);
        if (!message.isEmpty())
            QVERIFY2(waitSaid(message), qPrintable(m_messages.join('|')));
    }

    // A download broken off by the controller keeps the previous local copy whole.
    void brokenDownloadKeepsLocalCopy()
    {
        const QString local = m_work + "/tmp/FollowCraftCaliCfg.dat";
        {
            QFile f(local);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("previous");
            QFile big(storeFile());
            QVERIFY(big.open(QIODevice::WriteOnly));
            big.write(QByteArray(4 * 1024 * 1024, 'x'));
        }
        FtpTestServer slow;
        QVERIFY2(slow.start(m_store, "robot", kPassword, {"--max-rate", "100000"}), qPrintable(slow.error()));
        const ftp::client_settings saved = ftp::get_client_settings();
        ftp::client_settings settings = saved;
        settings.portMap[7777] = slow.port();
        ftp::set_client_settings(settings);

        CFollowFunc store;
        int rt = 0;
        std::thread reader([&] { rt = store.readFollowCraftCfg(); });
        // Killed once the transfer is under way (the partial file lies beside the local copy).
        const bool started = simtest::waitUntil([&] {
            return QDir(m_work + "/tmp").entryList(QDir::Files | QDir::Hidden).size() > 1;
        }, 30000);
        slow.kill();
        reader.join();
        ftp::set_client_settings(saved);
        QVERIFY(started);
        QCOMPARE(rt, -2);
        QFile f(local);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("previous"));
        QCOMPARE(QDir(m_work + "/tmp").entryList(QDir::Files | QDir::Hidden), QStringList{"FollowCraftCaliCfg.dat"});
        // The service that went away is said as such.
        QVERIFY(waitSaid(QStringLiteral("获取跟随工艺配置文件失败,控制器无应答")));
    }

    // An upload cut off halfway (the controller's FTP service killed while it trickles in)
    // leaves the controller's file whole: the file travels under a temporary name.
    void killedUploadKeepsControllerFile()
    {
        CFollowFunc store;
        QCOMPARE(store.readFollowCraftCfg(), 0);
        const QByteArray before = storeBytes();
        FtpTestServer slow;
        // Slow enough to be killed mid-upload; the check before it fetches the file at the
        // same rate.
        QVERIFY2(slow.start(m_store, "robot", kPassword, {"--max-rate", "20000"}), qPrintable(slow.error()));
        const ftp::client_settings saved = ftp::get_client_settings();
        ftp::client_settings settings = saved;
        settings.portMap[7777] = slow.port();
        ftp::set_client_settings(settings);

        store.setCapPosComp(4, 0, 0, 0, 0, 0);
        int rt = 0;
        std::thread writer([&] { rt = store.saveFollowCraftCfg(); });
        QString temporary;
        const bool started = simtest::waitUntil([&] {
            temporary = arrivingTemporary(m_store + "/TecParameter", "FollowCraftCaliCfg.dat");
            return !temporary.isEmpty();
        }, 30000);
        slow.kill();
        writer.join();
        ftp::set_client_settings(saved);
        QVERIFY(started);
        QCOMPARE(rt, -2);
        QCOMPARE(storeBytes(), before);
        QVERIFY(waitSaid(QStringLiteral("上传跟随工艺配置文件失败")));

        // The next save replaces the file whole.
        QCOMPARE(store.saveFollowCraftCfg(), 0);
        QCOMPARE(controllerFile()[0].CapPosCompPara.dX, 4.0);
        QVERIFY(!QFile::exists(temporary));
    }

    void saveAsksTheControllerOffThePanelThread_data()
    {
        QTest::addColumn<QString>("call");
        QTest::newRow("version") << "Technology::Monitor_GetRcVersionNum";
        QTest::newRow("robot name") << "Technology::System_GetRobotName";
    }
    void saveAsksTheControllerOffThePanelThread()
    {
        QFETCH(QString, call);
        CFollowFunc store;
        QCOMPARE(store.readFollowCraftCfg(), 0);
        store.setCapPosComp(3, 0, 0, 0, 0, 0);
        int rt = -9;
        QVERIFY(simtest::heldCallLeavesThePanelFree(call.toStdString(), [&] { return store.saveFollowCraftCfg(); }, rt));
        QCOMPARE(rt, 0);
        QCOMPARE(controllerFile()[0].CapPosCompPara.dX, 3.0);
    }

    void angle()
    {
        // pi is taken as 3.141592653589, so 45 degrees is not exactly 45.
        QCOMPARE(CFollowFunc::angleOf(1.0, 1.0), 45.00000000001136);
        QCOMPARE(CFollowFunc::angleOf(-1.0, 0.0), 180.0 * 3.141592653589793 / 3.141592653589);
    }

    // The group commit: file written, uploaded byte for byte, command 1553 sent, and the
    // controller takes over the belt from the uploaded file.
    void groupCommit()
    {
        CFollowFunc store;
        QCOMPARE(store.readFollowCraftCfg(), 0);
        QVERIFY(store.selectBelt(2));
        QCOMPARE(store.setBasicPara(1, 3, 7, 2), 0);

        const auto sent = sim::conveyor::exchanges(1553);
        QCOMPARE(int(sent.size()), 1);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(sent[0].request.data()), 10).toHex(),
                 QByteArray("1106020000000200" "0100"));
        const sim::State s = sim::state();
        QCOMPARE(int(s.conveyor.belts[2].wobjCoorId), 7);
        QCOMPARE(int(s.conveyor.belts[2].beltType), 1);
        QCOMPARE(s.conveyor.belts[2].resolution, 12.0);
        QCOMPARE(s.conveyor.belts[2].lastGroup, 1);

        // Binary transfer: the controller's copy is the local file, CR LF and all.
        QFile local(m_work + "/tmp/FollowCraftCaliCfg.dat"), remote(storeFile());
        QVERIFY(local.open(QIODevice::ReadOnly) && remote.open(QIODevice::ReadOnly));
        const QByteArray bytes = local.readAll();
        QVERIFY(bytes.contains("EndFileInfo\r\n"));
        QCOMPARE(remote.readAll(), bytes);
        QCOMPARE(int(controllerFile()[2].BasicPara.DetectType), 2);
    }

    // While the controller holds the group command, the panel goes on: the commit waits in a
    // local event loop, and a timer of the same thread releases the controller.
    void commitWaitsWithEventsRunning()
    {
        CFollowFunc store;
        QCOMPARE(store.readFollowCraftCfg(), 0);
        sim::script("Technology::Command.1553").block();
        const int calls = sim::callCount("Technology::Command.1553");
        bool timerRan = false;
        // The file's upload waits in such a loop too: the timer releases the command once
        // the controller holds it.
        QTimer poll;
        poll.setInterval(5);
        connect(&poll, &QTimer::timeout, this, [&] {
            if (sim::callCount("Technology::Command.1553") > calls) {
                poll.stop();
                timerRan = true;
                sim::script("Technology::Command.1553").release();
            }
        });
        poll.start();
        QCOMPARE(store.setBasicPara(0, 1, 2, 0), 0);
        QVERIFY(timerRan);
        sim::script("Technology::Command.1553").clear();
        QCOMPARE(int(sim::state().conveyor.belts[0].wobjCoorId), 2);
    }

    // A refused commit: the setter gives -2, memory holds the old values, and they do not
    // reach the controller with the next commit of another group.
    void refusedCommitRollsBack()
    {
        CFollowFunc store;
        QCOMPARE(store.readFollowCraftCfg(), 0);
        QVERIFY(store.selectBelt(4));
        sim::script("Technology::Command.1553").failNext(1, 0x77);
        QCOMPARE(store.setBasicPara(1, 2, 9, 3), -2);
        QVERIFY(waitSaid(QStringLiteral("传送带参数设置通讯失败 rt:119")));
        BasicPara basic;
        QCOMPARE(store.getBasicPara(basic), 0);
        QCOMPARE(int(basic.WobjCoorId), 5);
        QCOMPARE(int(basic.BeltType), 0);

        // Plain setters followed by a refused commit: also back.
        sim::script("Technology::Command.1553").failNext(1, 0x78);
        store.setOrdinaryBoundary(1, 2, 3, 4);
        QCOMPARE(store.commitBeltParam(CFollowFunc::Group_Boundary), -3);
        BoundaryPara boundary;
        store.getBoundaryPara(boundary);
        QCOMPARE(boundary.OrdinaryBoundaryPara.StopLen, 0.0);

        EncoderPara enc;
        store.getEncoderPara(enc);
        enc.EncoderResolutionRatio = -4.5;
        QCOMPARE(store.setEncoderPara(enc), 0);
        const auto onController = controllerFile();
        QCOMPARE(int(onController[4].BasicPara.WobjCoorId), 5);
        QCOMPARE(onController[4].BoundaryPara.OrdinaryBoundaryPara.StopLen, 0.0);
        QCOMPARE(onController[4].EncoderPara.EncoderResolutionRatio, -4.5);
        QCOMPARE(sim::state().conveyor.belts[4].resolution, -4.5);
    }

    void refusedUploadRollsBack()
    {
        CFollowFunc store;
        QCOMPARE(store.readFollowCraftCfg(), 0);
        sim::update([](sim::State& s) { s.address = "127.0.0.2"; });   // nobody listens there
        ftp::client_settings settings = ftp::get_client_settings();
        const auto saved = settings;
        settings.portMap[7777] = closedPort();
        ftp::set_client_settings(settings);
        SensorPara sensor;
        sensor.TriggerDiId = 12;
        const int rt = store.setSensorPara(sensor);
        ftp::set_client_settings(saved);
        QCOMPARE(rt, -2);
        SensorPara now;
        store.getSensorPara(now);
        QCOMPARE(int(now.TriggerDiId), 0);
        QVERIFY(sim::conveyor::exchanges(1553).empty());
        QVERIFY(waitSaid(QStringLiteral("跟随工艺文件下发控制器失败 rt:-1")));
    }

    // Another pendant is saving the belt file (its lock beside the file): this save waits,
    // saying what for and for how long, then sends nothing and says why; the controller's
    // file and the other's lock stay.
    void anotherPendantSaving()
    {
        QStringList waiting;
        QObject receiver;
        connect(TarvixLog::PrintInfo::getInstance(), &TarvixLog::PrintInfo::waitingInfoSignal, &receiver,
                [&](std::string text) { waiting << QString::fromStdString(text); });
        CFollowFunc store;
        QCOMPARE(store.readFollowCraftCfg(), 0);
        const QByteArray before = storeBytes();
        const QString lock = QFileInfo(storeFile()).absolutePath() + "/.FollowCraftCaliCfg.dat.lock";
        QVERIFY(QDir().mkpath(lock));
        QVERIFY(TarvixUtil::WriteAllTextToFile((lock + "/owner").toStdString(), "p2\n"));
        const ControllerFileLock::Times saved = ControllerFileLock::defaultTimes();
        ControllerFileLock::Times shortWait = saved;
        shortWait.waitMs = 1000;
        ControllerFileLock::setDefaultTimes(shortWait);
        SensorPara sensor;
        sensor.TriggerDiId = 12;
        const int rt = store.setSensorPara(sensor);
        ControllerFileLock::setDefaultTimes(saved);
        QCOMPARE(rt, -2);
        QVERIFY(waitSaid(QStringLiteral("另一台示教器正在保存跟随工艺配置文件，未下发，请稍后重试")));
        QVERIFY2(waiting.contains(QStringLiteral("正在等待另一台示教器保存完跟随工艺配置文件，最多1秒")),
                 qPrintable(waiting.join('|')));
        QCOMPARE(storeBytes(), before);
        QVERIFY(sim::conveyor::exchanges(1553).empty());
        QVERIFY(QFileInfo::exists(lock + "/owner"));
        QVERIFY(QDir(lock).removeRecursively());
    }

    // Memory that never held the controller's configuration is never saved over it: after a
    // failed load every commit is refused with the reason, and the controller's file stays.
    // A controller that says it has no file gets one from the first save.
    void commitRefusedUntilLoaded_data()
    {
        QTest::addColumn<int>("fault");
        QTest::newRow("never asked") << 0;
        QTest::newRow("damaged file") << 1;
        QTest::newRow("login refused") << 2;
    }
    void commitRefusedUntilLoaded()
    {
        QFETCH(int, fault);
        FtpAccount account = FtpAccount::fromSettings();
        if (fault == 2)
            account.password = "wrong-pw";
        CFollowFunc store(RecordTransport::controller(), account);
        if (fault == 1) {
            QFile f(storeFile());
            QVERIFY(f.open(QIODevice::ReadWrite));
            f.seek(f.size() - 20);
            f.write("#");
        }
        const QByteArray before = storeBytes();
        if (fault != 0)
            QVERIFY(store.readFollowCraftCfg() != 0);
        QVERIFY(!store.knowsControllerConfig());
        QCOMPARE(store.setBasicPara(1, 2, 3, 0), -2);
        QCOMPARE(store.commitBeltParam(CFollowFunc::Group_CapPosComp), -2);
        VisionConnectPara link{};
        link.PortNum = 3000;
        QCOMPARE(store.setVisionConnectPara(link), -2);
        QCOMPARE(store.saveFollowCraftCfg(), -3);
        QVERIFY(waitSaid(QStringLiteral("跟随工艺配置未能从控制器读取，为免覆盖控制器中的配置，不能下发")));
        QVERIFY(sim::conveyor::exchanges(1553).empty());
        QCOMPARE(storeBytes(), before);
        BasicPara basic;
        store.getBasicPara(basic);
        QCOMPARE(int(basic.WobjCoorId), 0);
    }
    void firstSaveOnControllerWithoutFile()
    {
        QVERIFY(QFile::remove(storeFile()));
        CFollowFunc store;
        QCOMPARE(store.readFollowCraftCfg(), -2);
        QVERIFY(store.knowsControllerConfig());
        QVERIFY(store.selectBelt(3));
        QCOMPARE(store.setBasicPara(0, 1, 4, 1), 0);
        QCOMPARE(int(controllerFile()[3].BasicPara.WobjCoorId), 4);
    }

    // A refused commit puts back only what it carried: what lives in memory until the next
    // commit (a calculated resolution, a calibration matrix) stays, and reaches the
    // controller with the next commit that goes through.
    void refusedCommitKeepsMemoryOnlyValues()
    {
        CFollowFunc store;
        QCOMPARE(store.readFollowCraftCfg(), 0);
        QVERIFY(store.selectBelt(2));
        std::array<double, 9> matrix{0.5, 0, 10, 0, 0.5, 20, 0, 0, 1};
        store.setCaliMat(matrix);
        store.setEncoderResolutionRatio(-3.25);
        std::array<PointXY, 9> robot{};
        robot[0] = {11, 12};
        QCOMPARE(store.setRobotPoints(robot), 0);

        sim::script("Technology::Command.1553").failNext(1, 0x71);
        QCOMPARE(store.setBasicPara(1, 2, 9, 3), -2);
        std::array<double, 9> now{};
        store.getCaliMat(now);
        QCOMPARE(now[0], 0.5);
        QCOMPARE(store.getEncoderResolutionRatio(), -3.25);
        BasicPara basic;
        store.getBasicPara(basic);
        QCOMPARE(int(basic.WobjCoorId), 3);

        // The teach points' commit refused: the points go back, the matrix stays.
        sim::script("Technology::Command.1553").failNext(1, 0x72);
        QCOMPARE(store.commitBeltParam(CFollowFunc::Group_Points), -3);
        std::array<PointXY, 9> points{};
        store.getRobotPoints(points);
        QCOMPARE(points[0].X, 0.0);
        store.getCaliMat(now);
        QCOMPARE(now[0], 0.5);

        // A refused encoder group goes back to what it held before, calculated ratio included.
        EncoderPara typed;
        store.getEncoderPara(typed);
        typed.EncoderResolutionRatio = 99.0;
        sim::script("Technology::Command.1553").failNext(1, 0x73);
        QCOMPARE(store.setEncoderPara(typed), -2);
        QCOMPARE(store.getEncoderResolutionRatio(), -3.25);

        QCOMPARE(store.setObjHeights({1.0, 2.0}), 0);
        const FollowCoorCfg onController = controllerFile()[2];
        QCOMPARE(onController.DetectPara.VisionPara.CaliMat[0], 0.5);
        QCOMPARE(onController.EncoderPara.EncoderResolutionRatio, -3.25);
        QCOMPARE(int(onController.BasicPara.WobjCoorId), 3);
        QCOMPARE(onController.ObjCaliPara.HightList[1], 2.0);
    }

    // The fresh working folder of the README's run has no tmp folder: the load and the
    // save make it.
    void freshWorkingFolder()
    {
        QVERIFY(QDir(m_work + "/tmp").removeRecursively());
        CFollowFunc store;
        QCOMPARE(store.readFollowCraftCfg(), 0);
        QVERIFY(QFile::exists(m_work + "/tmp/FollowCraftCaliCfg.dat"));
        QVERIFY(QDir(m_work + "/tmp").removeRecursively());
        QCOMPARE(store.setBasicPara(0, 1, 6, 1), 0);
        QCOMPARE(int(controllerFile()[0].BasicPara.WobjCoorId), 6);
        QVERIFY(!said(QStringLiteral("写入文件失败")));
    }

    // A controller's file far larger than any belt configuration is refused while it
    // arrives, and the previous local copy stays; one that was left locally is not read.
    void oversizedFileRefused()
    {
        CFollowFunc store;
        QCOMPARE(store.readFollowCraftCfg(), 0);
        const QString local = m_work + "/tmp/FollowCraftCaliCfg.dat";
        const QByteArray previous = [&] { QFile f(local); f.open(QIODevice::ReadOnly); return f.readAll(); }();
        {
            QFile big(storeFile());
            QVERIFY(big.open(QIODevice::WriteOnly));
            QVERIFY(big.resize(qint64(FollowCraftFile::MaxFileBytes) * 64));
        }
        store.setConfigLoaded(false);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(store.readFollowCraftCfg(), -2);
        QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(waitSaid(QStringLiteral("获取跟随工艺配置文件失败,文件过大")));
        QFile f(local);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), previous);
        f.close();
        QCOMPARE(QDir(m_work + "/tmp").entryList(QDir::Files | QDir::Hidden), QStringList{"FollowCraftCaliCfg.dat"});

        QVERIFY(f.open(QIODevice::Append));
        QVERIFY(f.resize(qint64(FollowCraftFile::MaxFileBytes) + 1));
        f.close();
        QCOMPARE(store.loadFollowCraftCfgFile(), 0);
        // The first load no longer counts: the last read failed, so nothing may be saved.
        QVERIFY(!store.knowsControllerConfig());
        QCOMPARE(store.saveFollowCraftCfg(), -3);
    }

    // A number beyond the double range is refused on reading (the records stay), and a
    // value that is not finite is never written: the controller's file stays readable.
    void nonFiniteNumbers()
    {
        CFollowFunc store;
        QCOMPARE(store.readFollowCraftCfg(), 0);
        seedControllerEdited("\"EncoderResolutionRatio\":\t12", "\"EncoderResolutionRatio\":\t1e400");
        store.setConfigLoaded(false);
        QCOMPARE(store.readFollowCraftCfg(), -3);
        QVERIFY(waitSaid(QStringLiteral("跟随工艺数据读取失败")));
        QCOMPARE(store.records()[2].EncoderPara.EncoderResolutionRatio, 12.0);

        seedController(controllerRecords());
        // Read again, or the save would be refused before the writer sees the value.
        store.setConfigLoaded(false);
        QCOMPARE(store.readFollowCraftCfg(), 0);
        const QByteArray before = storeBytes();
        store.setEncoderResolutionRatio(std::numeric_limits<double>::infinity());
        QCOMPARE(store.saveFollowCraftCfg(), -1);
        QVERIFY(waitSaid(QStringLiteral("跟随工艺数据写入文件失败 rt:-2")));
        QCOMPARE(storeBytes(), before);
        std::vector<FollowCoorCfg> back(16);
        TarvixUtil::tagFileInfo info;
        QCOMPARE(FollowCraftFile().GetIoObjFromFile(storeFile().toStdString(), &back, &info), 0);
    }

    void heightsBounded()
    {
        CFollowFunc store;
        QCOMPARE(store.setObjHeights(std::vector<double>(17, 1.0)), -1);
        QVERIFY(sim::conveyor::exchanges(1553).empty());
        std::vector<double> heights;
        store.getObjHeights(heights);
        QCOMPARE(heights, std::vector<double>(16, 0.0));
    }

    // Without the controller's version no file is written, the old one stays, and the
    // save is reported as failed.
    void versionReadFailure()
    {
        CFollowFunc store;
        QCOMPARE(store.readFollowCraftCfg(), 0);
        std::string before;
        QVERIFY(TarvixUtil::ReadAllTextFromFile("tmp/FollowCraftCaliCfg.dat", before));
        sim::update([](sim::State& s) { s.conveyor.versionResult = 0x31; });
        QCOMPARE(store.writeFollowCraftCfgFile(store.records()), -3);
        QCOMPARE(store.saveFollowCraftCfg(), -1);
        std::string after;
        QVERIFY(TarvixUtil::ReadAllTextFromFile("tmp/FollowCraftCaliCfg.dat", after));
        QVERIFY(before == after);
        QVERIFY(waitSaid(QStringLiteral("跟随工艺数据写入文件失败 rt:-3")));
    }

    void flags()
    {
        CFollowFunc store;
        QCOMPARE(store.readFollowCraftCfg(), 0);
        QVERIFY(store.isBeltMonitored(1));
        QVERIFY(store.setBeltEnableFlag(1, false));
        QVERIFY(!store.isBeltMonitored(1));
        QVERIFY(store.setBeltMonitorFlag(1, true));
        QVERIFY(store.setBeltEnableFlag(1, true));
        QVERIFY(store.isBeltMonitored(1));
        QVERIFY(!store.setBeltEnableFlag(16, true));

        // Changed only in memory, then replaced by a reload: the operator is told.
        QVERIFY(store.setBeltEnableFlag(5, true));
        QVERIFY(store.unsavedFlagBelts().test(5));
        store.setConfigLoaded(false);
        QCOMPARE(store.readFollowCraftCfg(), 0);
        QVERIFY(!store.isBeltEnabled(5));
        QVERIFY(store.unsavedFlagBelts().none());
        QVERIFY(waitSaid(QStringLiteral("未保存的传送带启用或监控设置已被控制器中的配置替换")));

        // Saved flags travel and raise nothing.
        m_messages.clear();
        QVERIFY(store.setBeltEnableFlag(6, true));
        QCOMPARE(store.saveFollowCraftCfg(), 0);
        QVERIFY(controllerFile()[6].IsEnable);
        store.setConfigLoaded(false);
        QCOMPARE(store.readFollowCraftCfg(), 0);
        QVERIFY(store.isBeltEnabled(6));
        QVERIFY(!said(QStringLiteral("未保存")));
    }

    void onlineGuard()
    {
        CFollowFunc store;
        sim::update([](sim::State& s) { s.onlineOverride = 0; });
        std::array<std::string, 4> a;
        std::array<uint32_t, 4> p{};
        std::array<uint8_t, 4> c{};
        QCOMPARE(store.readMasterConnectInfo(a, p, c), -1);
        QCOMPARE(store.setMonitorBelt(2), -1);
        QVERIFY(waitSaid(QStringLiteral("控制器未连接，操作无效")));
        QVERIFY(sim::conveyor::exchanges().empty());

        sim::update([](sim::State& s) { s.onlineOverride = -1; });
        QCOMPARE(store.readMasterConnectInfo(a, p, c), 0);
        QCOMPARE(QString::fromStdString(a[0]), QStringLiteral("192.168.1.21"));
        QCOMPARE(p[1], 6000u);
    }

    void oneToMoreStates_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("s0");
        QTest::addColumn<int>("s1");
        QTest::newRow("0 1 1 2 0") << QByteArray::fromHex("0001010200") << 3 << 3;
        QTest::newRow("0 0 0 0 1") << QByteArray::fromHex("0000000001") << 0 << 1;
        QTest::newRow("1 0 0 0 0") << QByteArray::fromHex("0100000000") << 1 << 0;
        QTest::newRow("0 0 1 1 0") << QByteArray::fromHex("0000010100") << 2 << 2;
        QTest::newRow("0 0 1 1 1") << QByteArray::fromHex("0000010101") << 2 << 4;
        QTest::newRow("0 0 1 3 0") << QByteArray::fromHex("0000010300") << 2 << 5;
        QTest::newRow("0 1 0 0 0") << QByteArray::fromHex("0001000000") << 1 << 0;
    }

    void oneToMoreStates()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, s0);
        QFETCH(int, s1);
        sim::update([&](sim::State& s) { std::memcpy(s.conveyor.oneToMore.config.data(), bytes.constData(), 5); });
        CFollowFunc store;
        std::array<uint8_t, 2> states{};
        QCOMPARE(store.getOneToMoreState(states), 0);
        QCOMPARE(int(states[0]), s0);
        QCOMPARE(int(states[1]), s1);
    }

    void beltPositionAndSensor()
    {
        CFollowFunc store;
        sim::conveyor::setBeltSpeed(2, 5000.0);
        int64_t first = 0, later = 0;
        uint16_t triggers = 0;
        QCOMPARE(store.readBeltPosition(2, 0, first, triggers), 0);
        QTRY_VERIFY_WITH_TIMEOUT((store.readBeltPosition(2, 0, later, triggers), later > first), 10000);
        sim::conveyor::triggerSensor(2);
        int64_t latched = -1;
        QCOMPARE(store.readBeltPosition(2, 1, latched, triggers), 0);
        QCOMPARE(int(triggers), 1);
        QVERIFY(latched >= later);
        QVERIFY(store.readBeltPosition(16, 0, latched, triggers) != 0);
    }

    void calibration()
    {
        CFollowFunc store;
        std::array<double, 36> points{};
        for (int i = 0; i < 9; ++i) {
            const double x = 100.0 * (i % 3), y = 50.0 * (i / 3);
            points[size_t(2 * i)] = x;
            points[size_t(2 * i + 1)] = y;
            points[size_t(18 + 2 * i)] = 2.0 * x + 5.0;
            points[size_t(18 + 2 * i + 1)] = y - 6.0;
        }
        std::array<double, 17> result{};
        QCOMPARE(store.calibrateBelt(points, result), 0);
        const double expected[9] = {2, 0, 5, 0, 1, -6, 0, 0, 1};
        for (int i = 0; i < 9; ++i)
            QVERIFY2(std::fabs(result[size_t(i)] - expected[i]) < 1e-9, qPrintable(QString::number(i)));
        QVERIFY(result[11] < 1e-9);   // largest distance error

        sim::script("Technology::BulkRead.1558").failNext(1, 0x42);
        QCOMPARE(store.calibrateBelt(points, result), 0x42);
        QVERIFY(waitSaid(QStringLiteral("读取标定矩阵和误差失败,错误码66")));
    }

    // The vision monitor through the controller: header, then the slave list over pages.
    void visionMonitorPages_data()
    {
        QTest::addColumn<int>("skip");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("kept");
        QTest::newRow("sixty items") << 0 << 0 << 50;
        QTest::newRow("page out of sequence") << 1 << -7 << 20;
    }

    void visionMonitorPages()
    {
        QFETCH(int, skip);
        QFETCH(int, result);
        QFETCH(int, kept);
        sim::update([skip](sim::State& s) {
            auto& o = s.conveyor.oneToMore;
            o.monitorBelt = 3;
            o.headerValues = {0, 26, 12};
            o.slaveItems.clear();
            for (int i = 0; i < 60; ++i)
                o.slaveItems.push_back(std::vector<uint8_t>(12, uint8_t(i + 1)));
            o.pageIndexSkip = skip;
        });
        CFollowFunc store;
        uint8_t belt = 0;
        uint16_t count = 0;
        std::vector<uint16_t> values(8);
        QCOMPARE(store.readVisionMonitorHeader(belt, count, values, 2), 0);
        QCOMPARE(int(belt), 3);
        QCOMPARE(int(count), 3);
        std::vector<uint8_t> items(1 + 50 * 50, 0);
        QCOMPARE(store.readSlaveVisionData(items, values), result);
        QCOMPARE(int(items[0]), 60);
        for (int k = 0; k < 50; ++k)
            QCOMPARE(int(items[size_t(1 + 50 * k)]), k < kept ? k + 1 : 0);
    }

    void forcedIoAndCamera()
    {
        CFollowFunc store;
        QCOMPARE(store.writeForcedIo(1, 2, 0x10, 0x20), 0);
        uint64_t w[4] = {};
        QCOMPARE(store.readForcedIo(w[0], w[1], w[2], w[3]), 0);
        QCOMPARE(w[2], uint64_t(0x10));
        uint64_t io0 = 0, io1 = 0;
        QCOMPARE(store.readIoData(io0, io1), 0);
        QVERIFY(io1 & 0x10);

        VisionConnectPara block;
        block.SendRcvFlag = 5;
        QCOMPARE(store.writeVisionCommParam(block), 0);
        block.SendRcvFlag = 2;
        QCOMPARE(store.readVisionCommParam(block), 0);
        QCOMPARE(block.TcpState, 1);
        QCOMPARE(QByteArray(block.Data), QByteArray("1,100.000,200.000,0.000"));
    }
};

QTEST_GUILESS_MAIN(TestCFollowFunc)
#include "tst_CFollowFunc.moc"
