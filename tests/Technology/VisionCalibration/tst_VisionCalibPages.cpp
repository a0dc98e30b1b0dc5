// The vision plug-in's page object and its camera and point pages on a real QML engine, with
// the simulated controller and a real FTP server (pyftpdlib) behind them: the list-size
// checks of the setters, the offline answers, the camera page driving connect and test, the
// base-point and nine-point pages showing the current entry.  Under xvfb-run the pages are
// also pictured into the sandbox.

#include <ControllerFtpFixture.h>
#include <HeldControllerCall.h>
#include <OperatorCancel.h>
#include <OperatorTap.h>
#include <ShellStandIn.h>
#include <Resources.h>
#include <SimTestSupport.h>
#include <Simulator/Vision/VisionCamera.h>
#include <Simulator/FtpStore.h>
#include <TarvixUtil/Ftp.h>
#include <UploadTemporaries.h>

#include <QGuiApplication>
#include <QPluginLoader>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace {

} // namespace

class TestVisionCalibPages : public QObject
{
    Q_OBJECT

    QQmlEngine* m_engine = nullptr;
    QObject* m_calib = nullptr;
    ShellStandIn m_shell;
    ControllerFtpFixture m_fx;
    std::unique_ptr<QObject> m_window;
    QString m_sandbox;

    QQuickWindow* window() const { return qobject_cast<QQuickWindow*>(m_window.get()); }
    // By object name, through the visual tree too (a Repeater's items have no QObject parent).
    QObject* find(const char* name) const { return Operator::findInWindow(window(), QLatin1String(name)); }

    // An invokable called from a QML expression, the way the pages call it.
    QVariant call(const char* method, const QVariant& a = {}, const QVariant& b = {})
    {
        QStringList args;
        for (const QVariant& v : {a, b})
            if (v.isValid())
                args << (v.type() == QVariant::String ? "'" + v.toString() + "'" : v.toString());
        return qml(QStringLiteral("_calib.%1(%2)").arg(QLatin1String(method), args.join(",")));
    }

    QVariant qml(const QString& expression)
    {
        QQmlExpression e(m_engine->rootContext(), nullptr, expression);
        const QVariant v = e.evaluate();
        if (e.hasError())
            qWarning("%s", qPrintable(e.error().toString()));
        return v;
    }

    bool showPage(const QString& file, const char* pageName)
    {
        QObject* loader = find("pageLoader");
        loader->setProperty("source", QString());
        loader->setProperty("source", "qrc:/VisionCalibration/View/" + file);
        return simtest::waitUntil([&] { return find(pageName) != nullptr; }, 10000);
    }

    static bool picturesTaken() { return Operator::picturesTaken(); }
    static QByteArray fileBytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    bool restartServer(const QStringList& options)
    {
        m_fx.server.stop();
        if (!m_fx.server.start(m_fx.store, "robot", m_fx.Password, options)) {
            qWarning("%s", qPrintable(m_fx.server.error()));
            return false;
        }
        ControllerFtpFixture::useServerPort(m_fx.server.port());
        return true;
    }
    void picture(const QString& name) { QVERIFY(Operator::picture(window(), name)); }

    void edit(const char* field, const QString& text)
    {
        QObject* f = find(field);
        QVERIFY2(f, field);
        f->setProperty("text", text);
        QVERIFY(QMetaObject::invokeMethod(f, "editingFinished"));
    }


private slots:
    void initTestCase()
    {
        m_sandbox = QString::fromLocal8Bit(qgetenv("PENDARA_SANDBOX"));
        pendaraInitResources();   // the shell's shared QML (the hold-to-run press area)
        QString why;
        QVERIFY2(m_fx.start(&why), qPrintable(why));
        simtest::resetConnected();
        m_engine = new QQmlEngine(this);
        sim::setQmlEngine(m_engine);
        m_shell.publish(m_engine, {"TR", "_log"});

        QPluginLoader loader(QStringLiteral(TERNOVAL_FILE));
        m_calib = loader.instance();
        QVERIFY2(m_calib, qPrintable(loader.errorString()));
        QCOMPARE(m_engine->rootContext()->contextProperty("_calib").value<QObject*>(), m_calib);

        QQmlComponent component(m_engine);
        component.setData("import QtQuick 2.14\nimport QtQuick.Window 2.14\n"
                          "Window { width: 800; height: 480; visible: true; color: 'white'\n"
                          "  Loader { objectName: 'pageLoader'; x: 0; y: 92; width: 800; height: 338 } }",
                          QUrl(QStringLiteral("qrc:/tst_VisionCalibPages.qml")));
        m_window.reset(component.create());
        QVERIFY2(m_window, qPrintable(component.errorString()));
    }

    void cleanupTestCase()
    {
        m_window.reset();
        // The root object takes its name off the engine while the engine still exists.
        delete m_calib;
        sim::setQmlEngine(nullptr);
    }

    void init()
    {
        simtest::resetConnected();
        m_shell.operations.clear();
        call("setCurCoordNo", 0);
    }

    void counts()
    {
        QCOMPARE(call("getCameraInfoParamsCount").toInt(), 10);
        QCOMPARE(call("getJPosParamsCount").toInt(), 6);
        QCOMPARE(call("getCameraPosParamsCount").toInt(), 2);
        QCOMPARE(call("getCalibPosCount").toInt(), 9);
    }

    // A list of the wrong length changes nothing; the right length is stored.
    void listSizes_data()
    {
        QTest::addColumn<QString>("setter");
        QTest::addColumn<QString>("getter");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("taken");
        const struct { const char* set; const char* get; int length; } rows[] = {
            {"setBasePoint(1, %1)", "getBasePoint(1)", 6},
            {"setCameraPos(4, %1)", "getCameraPos(4)", 2},
            {"setRobotPos(8, %1)", "getRobotPos(8)", 6},
        };
        for (const auto& r : rows) {
            for (int n : {r.length - 1, r.length + 1, 0})
                QTest::addRow("%s with %d", r.get, n) << r.set << r.get << n << false;
            QTest::addRow("%s with %d", r.get, r.length) << r.set << r.get << r.length << true;
        }
    }

    void listSizes()
    {
        QFETCH(QString, setter);
        QFETCH(QString, getter);
        QFETCH(int, length);
        QFETCH(bool, taken);
        const QVariant before = qml("_calib." + getter);
        // The values as they were for the next row, whatever this one finds.
        const auto putBack = qScopeGuard([&] { qml("_calib." + setter.arg("[" + before.toStringList().join(",") + "]")); });
        QStringList values;
        for (int i = 0; i < length; ++i)
            values << QString::number(i + 1.25);
        qml("_calib." + setter.arg("[" + values.join(",") + "]"));
        const QStringList after = qml("_calib." + getter).toStringList();
        if (taken) {
            QStringList want;
            for (int i = 0; i < length; ++i)
                want << QString::number(i + 1.25, 'f', 3);
            QCOMPARE(after, want);
        } else {
            QCOMPARE(QVariant(after), QVariant(before.toStringList()));
        }
    }

    // A value that is not a finite number is refused at the setter with its field named,
    // and the stored value stays: the controller's file never gets a null or an infinity.
    // The refusal stands until a value of the same setter is stored; a value stored by
    // another setter leaves it.
    void nonFiniteRefused_data()
    {
        QTest::addColumn<QString>("setter");
        QTest::addColumn<QString>("getter");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("stored");   // a finite value of the same setter
        QTest::newRow("spacing NaN") << "setPosDistance(NaN)" << "getPosDistance()" << "点阵列间距" << "setPosDistance(3)";
        QTest::newRow("spacing infinite") << "setPosDistance(-Infinity)" << "getPosDistance()" << "点阵列间距"
                                          << "setPosDistance(4)";
        QTest::newRow("robot point NaN") << "setRobotPos(2, [1, 2, NaN, 4, 5, 6])" << "getRobotPos(2)"
                                         << "机器人示教点3 J3" << "setRobotPos(2, [1, 2, 3, 4, 5, 6])";
        QTest::newRow("robot point 1e400") << "setRobotPos(0, [1, 2, 3, 4, 5, '1e400'])" << "getRobotPos(0)"
                                           << "机器人示教点1 J6" << "setRobotPos(0, [1, 2, 3, 4, 5, 6])";
        QTest::newRow("base point infinite") << "setBasePoint(1, [Infinity, 2, 3, 4, 5, 6])" << "getBasePoint(1)"
                                             << "基准点2 J1" << "setBasePoint(1, [1, 2, 3, 4, 5, 6])";
        QTest::newRow("camera point NaN") << "setCameraPos(4, [1.5, 0/0])" << "getCameraPos(4)"
                                          << "相机示教点5 相机Y" << "setCameraPos(4, [1.5, 2])";
        QTest::newRow("camera point text") << "setCameraPos(4, ['inf', 2])" << "getCameraPos(4)"
                                           << "相机示教点5 相机X" << "setCameraPos(4, [1.5, 2])";
        QTest::newRow("camera port NaN") << "setCameraInfo(['c', '10.0.0.1', parseInt(''), 1, '', 0, 0, '', '', ''])"
                                         << "getCameraInfo()" << "端口号"
                                         << "setCameraInfo(['c', '10.0.0.1', 2000, 1, '', 0, 0, '', '', ''])";
        QTest::newRow("trigger output infinite")
            << "setCameraInfo(['c', '10.0.0.1', 2000, 0, '', Infinity, 0, '', '', ''])" << "getCameraInfo()"
            << "输出I/O号" << "setCameraInfo(['c', '10.0.0.1', 2000, 0, '', 3, 0, '', '', ''])";
    }

    void nonFiniteRefused()
    {
        QFETCH(QString, setter);
        QFETCH(QString, getter);
        QFETCH(QString, field);
        QFETCH(QString, stored);
        using TarvixLog::PrintInfo;
        QString refusedUnder;
        QStringList withdrawn;
        const QString refusal = field + QStringLiteral("的数值无效，未保存");
        const QMetaObject::Connection said = connect(
            PrintInfo::getInstance(), &PrintInfo::printInfoSignal, this,
            [&](PrintInfo::InfoType, const std::string &text, const std::string &key) {
                if (QString::fromStdString(text).startsWith(refusal))
                    refusedUnder = QString::fromStdString(key);
            });
        const QMetaObject::Connection gone = connect(
            PrintInfo::getInstance(), &PrintInfo::printInfoWithdrawnSignal, this,
            [&](const std::string &key) { withdrawn << QString::fromStdString(key); });
        const auto disconnectBoth = qScopeGuard([&] {
            disconnect(said);
            disconnect(gone);
        });
        // Whether the refusal left the bar: its key, or an operation that takes it in, withdrawn.
        auto refusalWithdrawn = [&] {
            for (const QString &key : withdrawn)
                if (refusedUnder == key || refusedUnder.startsWith(key + QLatin1Char('/')))
                    return true;
            return false;
        };
        call("setCurCoordNo", 9);
        qml("_calib.setPosDistance(12.5)");
        qml("_calib.setRobotPos(2, [7, 7, 7, 7, 7, 7])");
        const QString before = qml("JSON.stringify(_calib." + getter + ")").toString();
        QVERIFY(!before.isEmpty());
        m_fx.messages.clear();
        qml("_calib." + setter);
        QCOMPARE(qml("JSON.stringify(_calib." + getter + ")").toString(), before);
        QVERIFY2(m_fx.waitSaid(refusal), qPrintable(m_fx.messages.join('|')));
        // Queued to this thread after the fixture's own record of it.
        QTRY_VERIFY2_WITH_TIMEOUT(!refusedUnder.isEmpty(), "the refusal is said about no operation", 10000);

        // Another setter's value leaves it; the same setter's finite value takes it away.
        withdrawn.clear();
        qml(setter.startsWith(QLatin1String("setPosDistance")) ? QStringLiteral("_calib.setRobotPos(2, [7, 7, 7, 7, 7, 7])")
                                                               : QStringLiteral("_calib.setPosDistance(12.5)"));
        // The channel delivers in order: once a marker's withdrawal has arrived, so has
        // anything the other setter withdrew.
        PrintInfo::getInstance()->withdrawMessages("\x01marker");
        QTRY_VERIFY_WITH_TIMEOUT(withdrawn.contains(QStringLiteral("\x01marker")), 10000);
        QVERIFY2(!refusalWithdrawn(), qPrintable(withdrawn.join('|')));
        qml("_calib." + stored);
        QTRY_VERIFY2_WITH_TIMEOUT(refusalWithdrawn(), qPrintable(refusedUnder + " : " + withdrawn.join('|')), 10000);
        call("setCurCoordNo", 0);
    }

    // On the camera page: an emptied port field is named, the page's other values stay.
    void cameraPortEmptied()
    {
        call("setCurCoordNo", 10);
        qml("_calib.setCameraInfo(['', '127.0.0.1', 6001, 1, '', 0, 0, '', '', ''])");
        QVERIFY(showPage("CameraParams.qml", "cameraParamsPage"));
        QTRY_COMPARE_WITH_TIMEOUT(find("cameraPort")->property("text").toString(), QStringLiteral("6001"), 5000);
        m_fx.messages.clear();
        edit("cameraPort", "");
        QVERIFY2(m_fx.waitSaid(QStringLiteral("端口号的数值无效，未保存")), qPrintable(m_fx.messages.join('|')));
        QCOMPARE(call("getCameraInfo").toList().at(2).toInt(), 6001);
        picture("vision_camera_port_emptied.png");
        call("setCurCoordNo", 0);
    }

    void cameraInfo()
    {
        const QVariantList before = call("getCameraInfo").toList();
        QCOMPARE(before.size(), 10);
        QCOMPARE(call("getCameraName").toString(), QStringLiteral("未定义"));
        // Nine values: refused.
        qml("_calib.setCameraInfo(['x', '1.2.3.4', 1, 0, '', 1, 0, '', '', ''].slice(0, 9))");
        QCOMPARE(call("getCameraInfo").toList(), before);

        qml(QStringLiteral("_calib.setCameraInfo(['相机一', '10.1.2.3', 5000, 0, 'T', 300, 1, 'H:', ',', ';'])"));
        const QVariantList info = call("getCameraInfo").toList();
        QCOMPARE(info, (QVariantList{QStringLiteral("相机一"), "10.1.2.3", 5000, 0, "T", 255, 1, "H:", ",", ";"}));
        QCOMPARE(call("getCameraName").toString(), QStringLiteral("相机一"));
        qml("_calib.setCameraInfo(['', '127.0.0.1', 60000, 1, '', 0, 0, '', '', ''])");
    }

    void offline()
    {
        sim::link::drop();
        QCOMPARE(call("readAllCalibConfig").toInt(), 0);
        // Nothing sent, and the operator is told: the wizard keeps its step on this.
        m_fx.messages.clear();
        QCOMPARE(call("writeAllCalibConfig").toInt(), -1);
        QVERIFY(m_fx.waitSaid(QStringLiteral("控制器未连接，视觉标定数据未下发")));
        QCOMPARE(call("isCameraConnected").toBool(), false);
        QCOMPARE(call("connectCamera").toInt(), 0);
        QVERIFY(!sim::ftp::exists("TecParameter/RuvareRezodCaliCfgV22.jsn"));
        sim::link::restore();
    }

    void configRoundTrip()
    {
        // No file on the controller: nothing read, memory kept.
        call("setPosDistance", 42.5);
        QCOMPARE(call("readAllCalibConfig").toInt(), 0);
        QCOMPARE(call("getPosDistance").toDouble(), 42.5);
        // Written and sent; a later read brings the same values back.
        QCOMPARE(call("writeAllCalibConfig").toInt(), 0);
        QVERIFY(sim::ftp::exists("TecParameter/RuvareRezodCaliCfgV22.jsn"));
        call("setPosDistance", 1.0);
        QCOMPARE(call("readAllCalibConfig").toInt(), 0);
        QCOMPARE(call("getPosDistance").toDouble(), 42.5);
    }

    // Another party removes the file after the page read it: the next read finds none and
    // memory starts from the defaults, so the next save does not bring the removed entries
    // back.
    void removedFileStartsFromDefaults()
    {
        const double kDefaultPosDistance = 0.0;
        // Read first, whatever rows ran before: a page saves only what it has read.
        QCOMPARE(call("readAllCalibConfig").toInt(), 0);
        call("setCurCoordNo", 3);
        call("setPosDistance", 17.5);
        QCOMPARE(call("writeAllCalibConfig").toInt(), 0);
        QCOMPARE(call("readAllCalibConfig").toInt(), 0);
        QCOMPARE(call("getPosDistance").toDouble(), 17.5);
        QVERIFY(QFile::remove(m_fx.store + "/TecParameter/RuvareRezodCaliCfgV22.jsn"));
        QCOMPARE(call("readAllCalibConfig").toInt(), 0);
        QCOMPARE(call("getCalibCfgState").toInt(), 1);
        QCOMPARE(call("getPosDistance").toDouble(), kDefaultPosDistance);
        call("setCurCoordNo", 0);
        QCOMPARE(call("writeAllCalibConfig").toInt(), 0);
        call("setCurCoordNo", 3);
        call("setPosDistance", 1.0);
        QCOMPARE(call("readAllCalibConfig").toInt(), 0);
        QCOMPARE(call("getPosDistance").toDouble(), kDefaultPosDistance);
        call("setCurCoordNo", 0);
    }

    // The operator ends a slow read or save with the waiting indicator's cancel key while the
    // bytes are on their way: the controller's file stays byte for byte with nothing beside
    // it, the operator reads that it was cancelled, and the page is not read (no save until a
    // read succeeds).
    void cancelledTransferLeavesTheFile_data()
    {
        QTest::addColumn<bool>("save");
        QTest::addColumn<QString>("told");
        QTest::newRow("read") << false << QStringLiteral("获取视觉标定配置文件失败,操作已取消");
        QTest::newRow("save") << true << QStringLiteral("下发视觉标定配置文件到控制器失败,操作已取消");
    }
    void cancelledTransferLeavesTheFile()
    {
        QFETCH(bool, save);
        QFETCH(QString, told);
        const QString folder = m_fx.store + "/TecParameter";
        const QString file = folder + "/RuvareRezodCaliCfgV22.jsn";
        QCOMPARE(call("readAllCalibConfig").toInt(), 0);
        call("setPosDistance", 23.5);
        QCOMPARE(call("writeAllCalibConfig").toInt(), 0);
        QCOMPARE(call("getCalibCfgState").toInt(), 0);
        const QByteArray before = fileBytes(file);
        QVERIFY(!before.isEmpty());
        call("setPosDistance", 7.0);
        QVERIFY(restartServer({save ? "--max-rate-in" : "--max-rate", "2000"}));
        bool throttled = true;
        const auto restore = qScopeGuard([&] {
            if (throttled)
                restartServer({});
        });
        m_fx.messages.clear();
        OperatorCancel key([&] {
            return save ? !arrivingTemporary(folder, "RuvareRezodCaliCfgV22.jsn").isEmpty()
                        : downloadArriving(m_fx.work + "/config", "RuvareRezodCaliCfgV22.jsn");
        });
        QVERIFY(call(save ? "writeAllCalibConfig" : "readAllCalibConfig").toInt() != 0);
        QCOMPARE(key.taps(), 1);
        QVERIFY(m_fx.waitSaid(told));
        QCOMPARE(fileBytes(file), before);
        QCOMPARE(call("getCalibCfgState").toInt(), -1);
        QTRY_COMPARE_WITH_TIMEOUT(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                                  QStringList{"RuvareRezodCaliCfgV22.jsn"}, 20000);
        QCOMPARE(call("writeAllCalibConfig").toInt(), -3);
        QCOMPARE(fileBytes(file), before);
        // Read again at the full rate: the page holds the controller's file once more.
        restartServer({});
        throttled = false;
        QCOMPARE(call("readAllCalibConfig").toInt(), 0);
        QCOMPARE(call("getCalibCfgState").toInt(), 0);
    }

    void cameraPage()
    {
        call("setCurCoordNo", 5);
        qml(QStringLiteral("_calib.setCameraInfo(['顶部相机', '192.168.10.20', 6001, 1, 'TRG', 12, 0, 'A', ',', ';'])"));
        sim::vision::setCameraReply("A,321.5,654.25;", 200);
        QVERIFY(showPage("CameraParams.qml", "cameraParamsPage"));
        QTRY_COMPARE_WITH_TIMEOUT(find("cameraName")->property("text").toString(), QStringLiteral("顶部相机"), 5000);
        QCOMPARE(find("cameraIp0")->property("text").toString(), QStringLiteral("192"));
        QCOMPARE(find("cameraIp3")->property("text").toString(), QStringLiteral("20"));
        QCOMPARE(find("cameraPort")->property("text").toString(), QStringLiteral("6001"));
        QCOMPARE(find("cameraSendText")->property("text").toString(), QStringLiteral("TRG"));
        QCOMPARE(find("cameraConnectButton")->property("text").toString(), QStringLiteral("连接相机"));
        picture("vision_camera_params.png");

        // An edit saves the whole page at once.
        edit("cameraPort", "6100");
        QCOMPARE(call("getCameraInfo").toList().at(2).toInt(), 6100);

        QVERIFY(Operator::tap(find("cameraConnectButton")));
        QVERIFY(sim::state().visionCamera.connected);
        QCOMPARE(sim::state().visionCamera.port, 6100u);
        QCOMPARE(find("cameraConnectButton")->property("text").toString(), QStringLiteral("断开连接"));
        QCOMPARE(find("cameraName")->property("enabled").toBool(), false);
        QVERIFY(m_shell.operations.contains(QStringLiteral("点击 视觉标定->相机基本参数->连接相机")));

        QVERIFY(Operator::tap(find("cameraTestButton")));
        const QString shown = find("cameraTestResult")->property("text").toString();
        QVERIFY2(shown.endsWith(QStringLiteral(" A,321.5,654.25;")), qPrintable(shown));
        QCOMPARE(find("cameraTestButton")->property("enabled").toBool(), true);
        picture("vision_camera_params_connected.png");

        // I/O trigger shows the output and its edge.
        QObject* trigger = find("cameraTrigger");
        QVERIFY(Operator::choose(trigger, 0));
        QTRY_COMPARE(call("getCameraInfo").toList().at(3).toInt(), 0);
        QVERIFY(find("cameraIoNumber")->property("visible").toBool());
        picture("vision_camera_params_io.png");

        QVERIFY(Operator::tap(find("cameraConnectButton")));
        QVERIFY(!sim::state().visionCamera.connected);
    }

    // 连接相机 writes the settings into the controller's file first: when that fails the
    // camera is not connected (its live settings would differ from the file), and the
    // operator reads why.
    void cameraNotConnectedWithoutTheFile()
    {
        QCOMPARE(call("readAllCalibConfig").toInt(), 0);
        QVERIFY(showPage("CameraParams.qml", "cameraParamsPage"));
        QTRY_COMPARE_WITH_TIMEOUT(find("cameraConnectButton")->property("text").toString(), QStringLiteral("连接相机"),
                                  5000);
        m_fx.server.stop();
        m_fx.messages.clear();
        QVERIFY(Operator::tap(find("cameraConnectButton")));
        QVERIFY(m_fx.waitSaid(QStringLiteral("下发视觉标定配置文件到控制器失败,ftp登录失败")));
        QVERIFY(m_fx.waitSaid(QStringLiteral("标定数据未下发到控制器，未连接相机")));
        QVERIFY(!sim::state().visionCamera.connected);
        QCOMPARE(find("cameraConnectButton")->property("text").toString(), QStringLiteral("连接相机"));
        picture("vision_camera_not_connected.png");

        QVERIFY2(m_fx.server.start(m_fx.store, "robot", m_fx.Password), qPrintable(m_fx.server.error()));
        ControllerFtpFixture::useServerPort(m_fx.server.port());
        QVERIFY(Operator::tap(find("cameraConnectButton")));
        QTRY_VERIFY_WITH_TIMEOUT(sim::state().visionCamera.connected, 10000);
        QVERIFY(Operator::tap(find("cameraConnectButton")));
        QVERIFY(!sim::state().visionCamera.connected);
    }

    void writeAllAsksTheControllerOffThePanelThread()
    {
        QCOMPARE(call("readAllCalibConfig").toInt(), 0);
        int rt = -9;
        QVERIFY(simtest::heldCallLeavesThePanelFree("Technology::System_GetRobotName",
                                               [&] { return call("writeAllCalibConfig").toInt(); }, rt));
        QCOMPARE(rt, 0);
    }

    // The controller keeps 16 bytes of the trigger text and 8 of the head, separator and
    // terminator: the fields take no more, and a character is kept whole or not at all.
    void cameraTextsFitTheirFields_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("index");   // in getCameraInfo
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("trigger, Chinese") << "cameraSendText" << 4 << QStringLiteral("触发相机-T1一二") << QStringLiteral("触发相机-T1");
        QTest::newRow("trigger, ASCII") << "cameraSendText" << 4 << "TRIGGER-TEXT-0123456" << "TRIGGER-TEXT-012";
        QTest::newRow("head, Chinese") << "cameraHead" << 7 << QStringLiteral("帧头:坐标") << QStringLiteral("帧头:");
        QTest::newRow("separator, fits") << "cameraSeparator" << 8 << QStringLiteral("，") << QStringLiteral("，");
        QTest::newRow("terminator, Chinese") << "cameraTerminator" << 9 << QStringLiteral("结束符") << QStringLiteral("结束");
        QTest::newRow("terminator, emoji") << "cameraTerminator" << 9 << QStringLiteral("ab😀cd") << QStringLiteral("ab😀cd");
        QTest::newRow("head, emoji cut") << "cameraHead" << 7 << QStringLiteral("abcde😀") << "abcde";
    }

    void cameraTextsFitTheirFields()
    {
        QFETCH(QString, field);
        QFETCH(int, index);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        call("setCurCoordNo", 6);
        qml("_calib.setCameraInfo(['', '127.0.0.1', 60000, 1, '', 0, 0, '', '', ''])");
        QVERIFY(showPage("CameraParams.qml", "cameraParamsPage"));
        const QByteArray name = field.toLatin1();
        QTRY_VERIFY_WITH_TIMEOUT(find(name.constData()), 5000);
        edit(name.constData(), typed);
        QCOMPARE(find(name.constData())->property("text").toString(), kept);
        QCOMPARE(call("getCameraInfo").toList().at(index).toString(), kept);
        call("setCurCoordNo", 0);
    }

    void datumPage()
    {
        call("setCurCoordNo", 2);
        call("setCameraInstallMethod", 2);   // on J2: the kind row is shown
        call("setBasePointType", 1);
        call("setWobjId", 3);
        qml("_calib.setBasePoint(1, [10.5, -20.25, 30, 40, 50, 60.125])");
        QVERIFY(showPage("DatumPoints.qml", "datumPointsPage"));
        QObject* page = find("datumPointsPage");
        QTRY_VERIFY_WITH_TIMEOUT(page->property("kindShown").toBool(), 5000);
        QCOMPARE(find("datumKind")->property("selectedIndex").toInt(), 1);
        QCOMPARE(find("datumWobj")->property("currentIndex").toInt(), 3);
        QCOMPARE(find("datumTabs")->property("titleList").toStringList().size(), 3);
        find("datumTabs")->setProperty("currentIndex", 1);
        QTRY_COMPARE_WITH_TIMEOUT(find("datumJoint0")->property("text").toString(), QStringLiteral("10.500"), 5000);
        QCOMPARE(find("datumJoint5")->property("text").toString(), QStringLiteral("60.125"));
        QVERIFY(m_shell.operations.contains(QStringLiteral("点击 视觉标定->基准点示教->基准点2")));
        picture("vision_datum_points.png");

        // An edit saves the point of the current tab.
        edit("datumJoint2", "33.5");
        QCOMPARE(call("getBasePoint", 1).toStringList().at(2), QStringLiteral("33.500"));

        // Fixed looking down: no kind row.
        call("setCameraInstallMethod", 0);
        QVERIFY(showPage("DatumPoints.qml", "datumPointsPage"));
        QTRY_VERIFY_WITH_TIMEOUT(!find("datumPointsPage")->property("kindShown").toBool(), 5000);
        picture("vision_datum_points_fixed.png");
    }

    void ninePointsPage()
    {
        call("setCurCoordNo", 7);
        for (int i = 0; i < 9; ++i) {
            qml(QString("_calib.setCameraPos(%1, [%2, %3])").arg(i).arg(100.5 + i).arg(200.25 + i));
            qml(QString("_calib.setRobotPos(%1, [%2, -45.5, 90, 0, 30.125, -179.999])").arg(i).arg(10 * i));
        }
        QVERIFY(showPage("NinePointsParams.qml", "ninePointsParamsPage"));
        QObject* page = find("ninePointsParamsPage");
        QTRY_COMPARE_WITH_TIMEOUT(page->property("rows").toList().size(), 9, 5000);
        const QStringList row8 = page->property("rows").toList().at(8).toStringList();
        QCOMPARE(row8, (QStringList{"9", "108.500", "208.250", "80.000", "-45.500", "90.000", "0.000", "30.125",
                                    "-179.999"}));
        picture("vision_nine_points_params.png");
    }
};

QTEST_MAIN(TestVisionCalibPages)
#include "tst_VisionCalibPages.moc"
