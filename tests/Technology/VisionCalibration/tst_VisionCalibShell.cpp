// The vision-calibration page inside the running program, its controller's file service a
// real FTP server on 127.0.0.1, across link drops during which another pendant writes the
// controller's file: the page reads it again before the wizard opens, and a wizard left open
// across a drop saves nothing over the other pendant's file.  Pictures of the page go into
// the sandbox under xvfb-run.

#include <FtpTestServer.h>
#include <ShellTestKit.h>
#include <VisionCalibFile.h>

#include <Simulator/Conveyor/Conveyor.h>
#include <Simulator/FtpStore.h>
#include <Simulator/Sim.h>
#include <Simulator/Vision/VisionCamera.h>
#include <TarvixLog/PrintInfo.h>
#include <TarvixUtil/Ftp.h>

#include <QQuickItem>
#include <QSaveFile>
#include <QScopeGuard>
#include <QtTest>

#include <functional>

using namespace ShellTest;
using namespace VisionCalibration;

namespace {
const char kPassword[] = "Vs-3n8c";
const char kCfgFile[] = "/TecParameter/RuvareRezodCaliCfgV22.jsn";
} // namespace

class TestVisionCalibShell : public QObject
{
    Q_OBJECT

    FtpTestServer m_server;
    ShellTest::Shell m_shell;
    QString m_store;
    QStringList m_messages;

    bool said(const QString &text) const
    {
        for (const QString &m : m_messages)
            if (m.contains(text))
                return true;
        return false;
    }
    QByteArray controllerBytes() const
    {
        QFile f(m_store + kCfgFile);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // The controller's file as a pendant writes it, entry `entry` on work object `wobj`.
    QByteArray writeController(int entry, int wobj)
    {
        VisionCalibConfig cfg;
        cfg.reset();
        cfg.RobotName = "VR6";
        cfg.entries[size_t(entry)].WobjNo = wobj;
        const QString scratch = sandbox() + "/scratch.jsn";
        if (VisionCalibFile::writeFile(scratch.toStdString(), cfg) != VisionCalibFile::Ok)
            return QByteArray();
        QFile in(scratch);
        if (!in.open(QIODevice::ReadOnly))
            return QByteArray();
        const QByteArray bytes = in.readAll();
        // Replaced whole, as an FTP server's rename does.
        QSaveFile out(m_store + kCfgFile);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
            return QByteArray();
        return bytes;
    }

    QByteArray m_theirs;

    int cfgState() const { return find("visionCalibrationPage")->property("cfgState").toInt(); }
    int controllerEntryWobj(int entry) const
    {
        VisionCalibConfig cfg;
        if (VisionCalibFile::readFile((m_store + kCfgFile).toStdString(), cfg) != VisionCalibFile::Ok)
            return -1;
        return cfg.entries[size_t(entry)].WobjNo;
    }
    // The link drops; the page hears of it (it shows the controller offline); `meanwhile`;
    // the link returns.
    void dropWhile(const std::function<void()>& meanwhile)
    {
        sim::link::drop();
        QVERIFY(sim::conveyor::flushEvents(10000));
        QTRY_COMPARE_WITH_TIMEOUT(cfgState(), 2, 20000);
        meanwhile();
        sim::link::restore();
        QVERIFY(sim::conveyor::flushEvents(10000));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(!sandbox().isEmpty());
        m_store = sandbox() + "/store";
        QDir(m_store).removeRecursively();
        QVERIFY(QDir().mkpath(m_store + "/TecParameter"));
        QVERIFY(!writeController(0, 5).isEmpty());
        ShellTest::Options options;
        options.workPath = sandbox() + "/work";
        options.plugins = QStringList{QStringLiteral(MARLISH_FILE), QStringLiteral(TERNOVAL_FILE)};
        options.contextReady = [this] {
            TarvixLog::PrintInfo::getInstance()->setDelivery(TarvixLog::PrintInfo::Delivery::Single);
            connect(TarvixLog::PrintInfo::getInstance(), &TarvixLog::PrintInfo::printInfoSignal, this,
                    [this](TarvixLog::PrintInfo::InfoType, std::string text) {
                        m_messages << QString::fromStdString(text);
                    });
        };
        QVERIFY2(m_shell.prepare(options), qPrintable(m_shell.error()));

        sim::ftp::setStoreRoot(m_store);
        qputenv("PENDARA_FTP_PASSWORD", kPassword);
        QVERIFY2(m_server.start(m_store, "robot", kPassword), qPrintable(m_server.error()));
        ftp::client_settings settings = ftp::get_client_settings();
        settings.portMap[7777] = m_server.port();
        settings.loopbackOnly = true;
        settings.timeoutMs = 10000;
        ftp::set_client_settings(settings);

        sim::Config config = sim::defaultConfig();
        config.state.link = 0;
        QVERIFY2(m_shell.start(config), qPrintable(m_shell.error()));
        QVERIFY2(m_shell.waitForBody(), qPrintable(m_shell.error()));
        sim::update([](sim::State &s) { s.userMode = 3; });
    }

    void cleanupTestCase() { m_shell.stop(); }

    // The page has read the controller's file and stays on screen; the link drops, another
    // pendant writes the file, the link returns.  打开 reads the file again before the wizard
    // opens, and the step's save keeps the other pendant's entry.
    void pageOnScreenReadsAgainAfterADrop()
    {
        QVariant switched;
        QVERIFY(QMetaObject::invokeMethod(find("mainView"), "switchWindowsByName", Q_RETURN_ARG(QVariant, switched),
                                          Q_ARG(QVariant, QStringLiteral("视觉标定"))));
        QVERIFY(switched.toBool());
        QTRY_VERIFY_WITH_TIMEOUT(shown(find("visionCalibrationPage")), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(cfgState(), 0, 20000);   // the controller's own copy
        QVERIFY(picture(QStringLiteral("shell_vision_home.png")));

        dropWhile([this] { m_theirs = writeController(3, 21); });
        QVERIFY(!m_theirs.isEmpty());
        QVERIFY(picture(QStringLiteral("shell_vision_after_drop.png")));

        m_messages.clear();
        QVERIFY(tap(item("openWizardButton")));
        QTRY_VERIFY_WITH_TIMEOUT(shown(find("calibWizard")), 20000);
        QCOMPARE(cfgState(), 0);
        QCOMPARE(find("calibWizard")->property("currentStep").toInt(), 0);
        QVERIFY(tap(item("nextButton")));
        QTRY_COMPARE_WITH_TIMEOUT(find("calibWizard")->property("currentStep").toInt(), 1, 30000);
        QVERIFY(!said(QStringLiteral("未下发")));
        QCOMPARE(controllerEntryWobj(3), 21);
    }

    // The camera page of the wizard: a camera the controller cannot reach says so, as the
    // bar's newest line and as a tip; connected once it can be reached, the success stands
    // in the failure's place and the tips no longer hold it (they stay for minutes here:
    // only the success can have taken the failure's away).
    void aCameraFailureGivesWayToItsSuccess_data()
    {
        QTest::addColumn<int>("mode");   // the controller's communication mode: 0 client, 1 server
        QTest::addColumn<QString>("failure");
        QTest::newRow("camera unreachable") << 0 << "相机连接失败";
        QTest::newRow("controller the server") << 1 << "相机连接失败，请确保机器人当前为客户端";
    }
    void aCameraFailureGivesWayToItsSuccess()
    {
        QFETCH(int, mode);
        QFETCH(QString, failure);
        QVERIFY(shown(find("calibWizard")));
        QObject *wizard = find("calibWizard");
        while (wizard->property("currentStep").toInt() > 0) {
            const int step = wizard->property("currentStep").toInt();
            QVERIFY(tap(item("previousButton")));
            QTRY_COMPARE_WITH_TIMEOUT(wizard->property("currentStep").toInt(), step - 1, 20000);
        }
        QObject *column = find("globalTipPopup");
        const int lifetime = column->property("infoLifetimeMs").toInt();
        column->setProperty("infoLifetimeMs", 600000);
        const auto restore = qScopeGuard([&] {
            column->setProperty("infoLifetimeMs", lifetime);
            sim::vision::setCameraReachable(true);
            sim::update([](sim::State &s) { s.visionCamera.communicationMode = 0; });
            while (column->property("tipCount").toInt() > 0)
                QMetaObject::invokeMethod(column, "removeTip", Q_ARG(QVariant, 0));
        });
        auto newest = [] { return barLines().value(barLines().size() - 1); };
        auto count = [](const QStringList &lines, const QString &text) { return lines.filter(text).size(); };
        QQuickItem *button = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(shown(button = item("cameraConnectButton")), 20000);
        const int before = count(barLines(), failure);

        sim::vision::setCameraReachable(false);
        sim::update([mode](sim::State &s) { s.visionCamera.communicationMode = mode; });
        QVERIFY(tap(button));
        QTRY_VERIFY2_WITH_TIMEOUT(newest().startsWith(failure), qPrintable(barLines().join(" | ")), 30000);
        QTRY_VERIFY2_WITH_TIMEOUT(count(tipTexts(), failure) > 0, qPrintable(tipTexts().join(" | ")), 10000);
        QVERIFY(pictureWithBar(QStringLiteral("shell_vision_camera_refused_")
                               + QString(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')) + QStringLiteral(".png")));

        sim::vision::setCameraReachable(true);
        sim::update([](sim::State &s) { s.visionCamera.communicationMode = 0; });
        QVERIFY(tap(button));
        QTRY_VERIFY2_WITH_TIMEOUT(newest() == QStringLiteral("相机连接成功"), qPrintable(barLines().join(" | ")), 30000);
        QVERIFY2(count(barLines(), failure) <= before, qPrintable(barLines().join(" | ")));
        QTRY_VERIFY2_WITH_TIMEOUT(count(tipTexts(), failure) == 0, qPrintable(tipTexts().join(" | ")), 10000);
        const QString tag = QString(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
        QVERIFY(pictureWithBar(QStringLiteral("shell_vision_camera_then_connected_") + tag + QStringLiteral(".png")));

        // Disconnected again, as the next case expects the camera.
        QTRY_COMPARE_WITH_TIMEOUT(button->property("text").toString(), QStringLiteral("断开连接"), 10000);
        QVERIFY(tap(button));
        QTRY_VERIFY2_WITH_TIMEOUT(newest() == QStringLiteral("相机已断开连接"), qPrintable(barLines().join(" | ")), 30000);
    }

    // The wizard is open when the link drops and another pendant writes the file: the next
    // step writes nothing, the operator reads why, and the other pendant's file stays byte for
    // byte.
    void wizardOpenAcrossADropSavesNothing()
    {
        QVERIFY(shown(find("calibWizard")));
        const int step = find("calibWizard")->property("currentStep").toInt();
        dropWhile([this] { m_theirs = writeController(4, 31); });
        QVERIFY(!m_theirs.isEmpty());
        m_messages.clear();
        QVERIFY(tap(item("nextButton")));
        QTRY_VERIFY_WITH_TIMEOUT(said(QStringLiteral("未能读取控制器上的视觉标定配置文件，标定数据未下发")), 30000);
        QVERIFY(!said(QStringLiteral("下发成功")));
        QCOMPARE(find("calibWizard")->property("currentStep").toInt(), step);
        QCOMPARE(controllerBytes(), m_theirs);
        QVERIFY(picture(QStringLiteral("shell_vision_refused.png")));
    }
};

QTEST_MAIN(TestVisionCalibShell)
#include "tst_VisionCalibShell.moc"
