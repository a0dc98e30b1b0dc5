// The vision-calibration plug-in's pages on a real QML engine against the simulated
// controller: the home page, the wizard's steps, the mounting and method pages, the
// nine-point page with its hold-to-run move and its run, the waiting overlay and the result.
// The hold-to-run move stops on every road by which a press can end.  The controller's file
// service is a real FTP server (pyftpdlib) over the sandbox.  Pictures of every page go into
// the sandbox when a real X server runs the test (xvfb-run).

#include <FtpTestServer.h>
#include <HoldToRunLine.h>
#include <OperatorTap.h>
#include <ShellStandIn.h>
#include <ShellTestKit.h>

#include <Ambrel/GlobalContext.h>
#include <Simulator/Sim.h>
#include <Simulator/Vision/Vision.h>
#include <TarvixLog/GlobalTip.h>
#include <TarvixUtil/Ftp.h>

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPluginLoader>
#include <QSaveFile>
#include <QScopeGuard>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <cmath>
#include <memory>
#include <mutex>

namespace {
QString sandbox() { return QString::fromLocal8Bit(qgetenv("PENDARA_SANDBOX")); }
int calls(const char *name) { return sim::callCount(name); }
const char kFtpPassword[] = "Wz-5k2p";   // the tests' own
const char kCfgFile[] = "/TecParameter/RuvareRezodCaliCfgV22.jsn";
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
}

class tst_VisionCalibWizard : public QObject
{
    Q_OBJECT

    ShellTest::Shell m_program;   // the log and the controller context
    ShellStandIn m_shell;
    QPluginLoader m_loader{QStringLiteral(TERNOVAL_FILE)};
    QObject *m_calib = nullptr;
    std::unique_ptr<QObject> m_window;
    std::mutex m_tipMutex;
    QStringList m_tips;
    FtpTestServer m_ftp;
    QString m_store;   // the controller's side of the file service

    bool startFtp(const QStringList &options = {})
    {
        if (!m_ftp.start(m_store, QStringLiteral("robot"), QLatin1String(kFtpPassword), options)) {
            qWarning("%s", qPrintable(m_ftp.error()));
            return false;
        }
        ftp::client_settings settings = ftp::get_client_settings();
        settings.portMap[7777] = m_ftp.port();
        settings.loopbackOnly = true;
        settings.timeoutMs = 3000;
        ftp::set_client_settings(settings);
        return true;
    }
    void refreshHome() { QMetaObject::invokeMethod(item("visionCalibrationPage"), "refresh"); }

    QQuickWindow *window() const { return qobject_cast<QQuickWindow *>(m_window.get()); }
    // By object name over the visual tree (a repeater's items have no QObject parent).
    static QQuickItem *findItem(QQuickItem *from, const QString &name)
    {
        if (from->objectName() == name)
            return from;
        for (QQuickItem *c : from->childItems())
            if (QQuickItem *hit = findItem(c, name))
                return hit;
        return nullptr;
    }
    QQuickItem *item(const QString &name) const { return findItem(window()->contentItem(), name); }
    QObject *wizard() const { return item("calibWizard"); }

    QVariant call(QObject *o, const char *method, QVariant a = {}, QVariant b = {})
    {
        QVariant r;
        bool ok = false;
        if (!a.isValid())
            ok = QMetaObject::invokeMethod(o, method, Q_RETURN_ARG(QVariant, r));
        else if (!b.isValid())
            ok = QMetaObject::invokeMethod(o, method, Q_RETURN_ARG(QVariant, r), Q_ARG(QVariant, a));
        else
            ok = QMetaObject::invokeMethod(o, method, Q_RETURN_ARG(QVariant, r), Q_ARG(QVariant, a), Q_ARG(QVariant, b));
        if (!ok)
            qWarning("call of %s failed", method);
        return r;
    }
    // An invokable of the root object with a typed result (no argument, or one list).
    template <class R>
    R invoke(const char *method, const QVariantList *list = nullptr)
    {
        R r{};
        const QReturnArgument<R> ret(QMetaType::typeName(qMetaTypeId<R>()), r);
        const bool ok = list ? QMetaObject::invokeMethod(m_calib, method, ret, Q_ARG(QVariantList, *list))
                             : QMetaObject::invokeMethod(m_calib, method, ret);
        if (!ok)
            qWarning("call of %s failed", method);
        return r;
    }
    QStringList tips()
    {
        std::lock_guard<std::mutex> lock(m_tipMutex);
        return m_tips;
    }
    QPoint centre(QQuickItem *i) const { return i->mapToScene(QPointF(i->width() / 2, i->height() / 2)).toPoint(); }
    void click(const QString &name)
    {
        QVERIFY2(Operator::tap(item(name)), qPrintable(name));
    }

    static bool picturesTaken() { return Operator::picturesTaken(); }
    void picture(const QString &name) { QVERIFY(Operator::picture(window(), name)); }

    void openWizardAt(int step)
    {
        if (!wizard()->property("visible").toBool())
            click("openWizardButton");
        QTRY_VERIFY(wizard()->property("visible").toBool());
        QMetaObject::invokeMethod(wizard(), "setCurrentStep", Q_ARG(QVariant, step));
        QTRY_COMPARE(wizard()->property("currentStep").toInt(), step);
        settle();
    }
    // Rows and grids place their items when the frame is prepared: one frame after a change.
    void settle()
    {
        QSignalSpy swapped(window(), &QQuickWindow::frameSwapped);
        window()->update();
        QVERIFY(swapped.wait(5000));
    }
    void closeWizard() { wizard()->setProperty("visible", false); }

    void setCorners()
    {
        QMetaObject::invokeMethod(m_calib, "setCalibMethod", Q_ARG(int, 1));
        const QVariantList corners[3] = {{-10, -10, 20, 0, 80, 0}, {-10, 10, 0, 0, 80, 0}, {10, 10, 0, 0, 80, 0}};
        const int at[3] = {0, 6, 8};
        for (int i = 0; i < 3; ++i)
            QMetaObject::invokeMethod(m_calib, "setRobotPos", Q_ARG(int, at[i]), Q_ARG(QVariantList, corners[i]));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(!sandbox().isEmpty());
        QVERIFY(QDir::setCurrent(sandbox()));   // the plug-in's working files go there
        QDir().mkpath(QStringLiteral("tmp"));
        m_store = sandbox() + QStringLiteral("/store");
        QDir(m_store).removeRecursively();
        QVERIFY(QDir().mkpath(m_store + QStringLiteral("/TecParameter")));
        qputenv("PENDARA_FTP_PASSWORD", kFtpPassword);   // before the plug-in reads its account
        QVERIFY(startFtp());
        qputenv("PENDARA_IS_PENDANT", "0");
        ShellTest::Options options;
        options.workFolder = false;   // the working folder is the sandbox, entered above
        options.bootRetryMs.clear();
        QVERIFY2(m_program.prepare(options), qPrintable(m_program.error()));
        sim::Config config = sim::defaultConfig();
        config.state.link = 2;
        config.state.enabled = true;
        QVERIFY2(m_program.startContext(config), qPrintable(m_program.error()));
        QObject::connect(TarvixLog::GlobalTip::getInstance(), &TarvixLog::GlobalTip::popupTipSignal, this,
                         [this](TarvixLog::GlobalTip::TipType, std::string text) {
                             std::lock_guard<std::mutex> lock(m_tipMutex);
                             m_tips << QString::fromStdString(text);
                         }, Qt::DirectConnection);

        QQmlEngine *engine = g_pContext->GetQmlEngin();
        QVERIFY(engine);
        m_shell.publish(engine, {"TR", "_log"});
        m_calib = m_loader.instance();
        QVERIFY2(m_calib, qPrintable(m_loader.errorString()));
        QCOMPARE(engine->rootContext()->contextProperty("_calib").value<QObject *>(), m_calib);

        QQmlComponent component(engine);
        component.setData("import QtQuick 2.14\nimport QtQuick.Window 2.14\n"
                          "Window { width: 800; height: 480; visible: true; color: 'white'\n"
                          "  Item { id: winRect; objectName: 'winRect'; anchors.fill: parent\n"
                          "    Loader { anchors.fill: parent; source: 'qrc:/VisionCalibration/View/VisionCalibration.qml' } } }",
                          QUrl(QStringLiteral("qrc:/tst_VisionCalibWizard.qml")));
        m_window.reset(component.create());
        QVERIFY2(m_window, qPrintable(component.errorString()));
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        QTRY_VERIFY_WITH_TIMEOUT(item("visionCalibrationPage"), 5000);
    }

    void cleanupTestCase()
    {
        m_window.reset();
        // As the page registry does: the plug-in goes before the context it published into.
        QVERIFY(m_loader.unload());
        m_calib = nullptr;
        sim::vision::setClock({});
    }

    void init()
    {
        sim::update([](sim::State &s) {
            s.link = 2;
            s.enabled = true;
            s.robotAxisCount = 6;
            s.vision = sim::VisionSimState{};
            s.conveyor.checks.clear();
        });
        sim::vision::reset();
        sim::clearCalls();
        m_shell.operations.clear();
        std::lock_guard<std::mutex> lock(m_tipMutex);
        m_tips.clear();
    }

    void cleanup()
    {
        QTest::mouseRelease(window(), Qt::LeftButton);
        closeWizard();
        std::string violations;
        for (const auto &v : sim::holdToRunViolations())
            violations += v + "; ";
        QVERIFY2(violations.empty(), violations.c_str());
    }

    // --- home page and wizard frame --------------------------------------------------------

    void homePage()
    {
        QTRY_VERIFY(item("cameraNameText"));
        QCOMPARE(item("cameraNameText")->property("text").toString(), QStringLiteral("未定义"));
        QCOMPARE(item("resultRow0")->property("value").toString(), QStringLiteral("0.000"));
        picture("home.png");
        // The wizard is made when it first opens, and each of its pages when first shown: none
        // with the page.
        QVERIFY(item("calibWizard"));
        QVERIFY(!item("wizardContent"));
        for (int p = 0; p < 7; ++p)
            QVERIFY(!item(QString("wizardPage%1").arg(p)));
    }

    // A visit that could not read the controller's file: the home page says so, the wizard
    // stays closed, and a wizard step sends nothing over the controller's sixteen entries.
    // "No file" is different: the page says the first save makes it, and the wizard saves.
    void failedLoadSendsNothing_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("tip");
        QTest::newRow("damaged file") << "damaged" << "读取视觉标定配置文件失败";
        QTest::newRow("a list, not an object") << "list" << "解析视觉标定配置文件失败";
        QTest::newRow("file service gone") << "gone" << "获取视觉标定配置文件失败,ftp登录失败";
        QTest::newRow("past the size bound") << "large" << "获取视觉标定配置文件失败,文件过大";
    }

    void failedLoadSendsNothing()
    {
        QFETCH(QString, fault);
        QFETCH(QString, tip);
        const QString cfg = m_store + QLatin1String(kCfgFile);
        QByteArray controllerCopy = fault == "list" ? QByteArray("[{\"CoorId\": 1}]")
                                                    : QByteArray("{\"CoorCfgList\": [ {\"CoorId\": 3, ");
        if (fault == "large")   // one byte past what the pendant takes in
            controllerCopy = QByteArray("{\"CoorCfgList\": [] }").leftJustified(4 * 1024 * 1024 + 1, ' ');
        {
            QFile f(cfg);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(controllerCopy) == controllerCopy.size());
        }
        if (fault == "gone")
            m_ftp.stop();
        refreshHome();
        QTRY_VERIFY(tips().join('|').contains(tip));
        QQuickItem *state = item("cfgStateText");
        QVERIFY(state && state->isVisible());
        QCOMPARE(state->property("text").toString(),
                 QStringLiteral("未能读取控制器上的视觉标定配置文件，请检查与控制器的连接后重试"));
        picture(QString("home-load-failed-%1.png").arg(fault));

        click("openWizardButton");
        QVERIFY(!wizard()->property("visible").toBool());
        // Even a wizard that is open (opened before the controller's file went bad) sends nothing.
        wizard()->setProperty("visible", true);
        QMetaObject::invokeMethod(wizard(), "setCurrentStep", Q_ARG(QVariant, 0));
        settle();
        click("nextButton");
        QTRY_VERIFY(tips().contains("未能读取控制器上的视觉标定配置文件，标定数据未下发"));
        QCOMPARE(invoke<int>("writeAllCalibConfig"), -3);
        closeWizard();
        if (fault == "gone")
            QVERIFY(startFtp());
        QCOMPARE(fileBytes(cfg), controllerCopy);

        // The controller without a file: the first wizard step makes it.
        QVERIFY(QFile::remove(cfg));
        refreshHome();
        QTRY_COMPARE(item("cfgStateText")->property("text").toString(),
                     QStringLiteral("控制器上没有视觉标定配置文件，保存时将新建"));
        picture("home-no-file.png");
        openWizardAt(0);
        click("nextButton");
        QTRY_VERIFY(QFile::exists(cfg));
        closeWizard();
        refreshHome();
        QTRY_VERIFY(!item("cfgStateText")->isVisible());
    }

    // Servers answer the existence question in their own ways.  "No file" (and with it a
    // first save of all sixteen entries from memory) only when an answer proves it: a
    // listing without the name, or the download refused with 550.  SIZE refused (550, 500)
    // with a listing or a download that finds the file is a file, read as usual; a server
    // that refuses all three (busy, 450) or closes the connection (421) proves nothing: the
    // page stays not-read, the wizard stays closed and the controller's file is
    // byte-identical.
    void existenceOnlyOnProof_data()
    {
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<bool>("fileThere");
        QTest::addColumn<int>("state");   // getCalibCfgState after the visit
        const QStringList size550{"--answer", "SIZE=550"};
        const QStringList busy{"--answer", "SIZE=500", "--answer", "NLST=450"};
        const QStringList allBusy = busy + QStringList{"--answer", "RETR=450"};
        const QStringList closing{"--answer", "SIZE=421", "--answer", "NLST=421", "--answer", "RETR=421"};
        QTest::newRow("SIZE 550, file there: read") << size550 << true << 0;
        QTest::newRow("SIZE 550, no file: the listing proves it") << size550 << false << 1;
        QTest::newRow("SIZE 500 and NLST 450, file there: read") << busy << true << 0;
        QTest::newRow("SIZE 500 and NLST 450, no file: RETR 550 proves it") << busy << false << 1;
        QTest::newRow("SIZE 500, NLST and RETR 450, file there: unknown") << allBusy << true << -1;
        QTest::newRow("SIZE 500, NLST and RETR 450, no file: unknown") << allBusy << false << -1;
        QTest::newRow("server closing, file there: unknown") << closing << true << -1;
        QTest::newRow("server closing, no file: unknown") << closing << false << -1;
    }

    void existenceOnlyOnProof()
    {
        QFETCH(QStringList, answers);
        QFETCH(bool, fileThere);
        QFETCH(int, state);
        const QString cfg = m_store + QLatin1String(kCfgFile);
        // The controller's file, saved with work object 12 on entry 0 and 34 on entry 5.
        QFile::remove(cfg);
        refreshHome();
        QMetaObject::invokeMethod(m_calib, "setCurCoordNo", Q_ARG(int, 5));
        QMetaObject::invokeMethod(m_calib, "setWobjId", Q_ARG(int, 34));
        QMetaObject::invokeMethod(m_calib, "setCurCoordNo", Q_ARG(int, 0));
        QMetaObject::invokeMethod(m_calib, "setWobjId", Q_ARG(int, 12));
        QCOMPARE(invoke<int>("writeAllCalibConfig"), 0);
        if (!fileThere)
            QVERIFY(QFile::remove(cfg));
        const QByteArray controllerCopy = fileBytes(cfg);
        QMetaObject::invokeMethod(m_calib, "setWobjId", Q_ARG(int, 55));   // memory differs

        m_ftp.stop();
        QVERIFY(startFtp(answers));
        refreshHome();
        QTRY_COMPARE(invoke<int>("getCalibCfgState"), state);
        QQuickItem *text = item("cfgStateText");
        if (state == -1) {
            QTRY_VERIFY(tips().contains("获取视觉标定配置文件失败,无法确认控制器上是否有该文件")
                        || tips().contains("获取视觉标定配置文件失败,控制器无应答"));
            QCOMPARE(text->property("text").toString(),
                     QStringLiteral("未能读取控制器上的视觉标定配置文件，请检查与控制器的连接后重试"));
            picture(QStringLiteral("home-existence-unknown-%1.png").arg(answers.size()));
            click("openWizardButton");
            QVERIFY(!wizard()->property("visible").toBool());
            QCOMPARE(invoke<int>("writeAllCalibConfig"), -3);
            QCOMPARE(invoke<int>("getWobjId"), 55);   // nothing read over memory either
        } else if (state == 1) {
            QCOMPARE(text->property("text").toString(), QStringLiteral("控制器上没有视觉标定配置文件，保存时将新建"));
            // The file proved absent: memory starts from the defaults, not from the 55 it held.
            QCOMPARE(invoke<int>("getWobjId"), 0);
            // The first save makes a file that the next visit reads.
            openWizardAt(0);
            click("nextButton");
            QTRY_COMPARE(wizard()->property("currentStep").toInt(), 1);
            closeWizard();
            QVERIFY(QFile::exists(cfg));
            QMetaObject::invokeMethod(m_calib, "setWobjId", Q_ARG(int, 1));
            refreshHome();
            QTRY_COMPARE(invoke<int>("getCalibCfgState"), 0);
            QCOMPARE(invoke<int>("getWobjId"), 0);
        } else {
            QVERIFY(!text->isVisible());
            QCOMPARE(invoke<int>("getWobjId"), 12);   // the controller's file was read
            // A save sends exactly the change: entry 5 keeps its 34.
            openWizardAt(0);
            QMetaObject::invokeMethod(m_calib, "setWobjId", Q_ARG(int, 13));
            click("nextButton");
            QTRY_COMPARE(wizard()->property("currentStep").toInt(), 1);
            closeWizard();
            const QJsonArray list = QJsonDocument::fromJson(fileBytes(cfg)).object().value("CoorCfgList").toArray();
            QCOMPARE(list.at(0).toObject().value("WobjNo").toInt(), 13);
            QCOMPARE(list.at(5).toObject().value("WobjNo").toInt(), 34);
        }
        m_ftp.stop();
        QVERIFY(startFtp());
        if (state == -1)
            QCOMPARE(fileBytes(cfg), controllerCopy);
        QMetaObject::invokeMethod(m_calib, "setWobjId", Q_ARG(int, 0));
        refreshHome();
    }

    // A visit while the controller was offline reads nothing; the controller's file changes
    // meanwhile (a restored backup).  Back online, opening the wizard reads the file first,
    // so its first save sends the controller's values, not the memory of before.
    void offlineVisitReadsAgainBeforeTheWizard()
    {
        const QString cfg = m_store + QLatin1String(kCfgFile);
        QFile::remove(cfg);
        refreshHome();
        QMetaObject::invokeMethod(m_calib, "setWobjId", Q_ARG(int, 21));
        QCOMPARE(invoke<int>("writeAllCalibConfig"), 0);
        const QByteArray restored = fileBytes(cfg);
        QMetaObject::invokeMethod(m_calib, "setWobjId", Q_ARG(int, 12));
        QCOMPARE(invoke<int>("writeAllCalibConfig"), 0);
        refreshHome();
        QCOMPARE(invoke<int>("getWobjId"), 12);

        sim::link::drop();
        refreshHome();
        QCOMPARE(invoke<int>("getCalibCfgState"), 2);
        {
            QFile f(cfg);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(restored) == restored.size());
        }
        sim::link::restore();
        click("openWizardButton");
        QTRY_VERIFY(wizard()->property("visible").toBool());
        QCOMPARE(invoke<int>("getWobjId"), 21);
        click("nextButton");
        QTRY_COMPARE(wizard()->property("currentStep").toInt(), 1);
        const QJsonArray list = QJsonDocument::fromJson(fileBytes(cfg)).object().value("CoorCfgList").toArray();
        QCOMPARE(list.at(0).toObject().value("WobjNo").toInt(), 21);
        closeWizard();
        QMetaObject::invokeMethod(m_calib, "setWobjId", Q_ARG(int, 0));
    }

    void wizardClosedWhileTheStateForbidsIt()
    {
        sim::update([](sim::State &s) { s.conveyor.checks[0x12] = false; });
        click("openWizardButton");
        QVERIFY(!wizard()->property("visible").toBool());
        QVERIFY(m_shell.operations.contains("点击 视觉标定->打开设置页面->视觉坐标系0"));
    }

    void wizardSteps_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<QList<int>>("lit");
        QTest::addColumn<QStringList>("buttons");
        const QStringList all = {"previousButton", "nextButton", "computeButton", "applyButton"};
        QTest::newRow("camera") << 0 << QList<int>{0} << QStringList{"previousButton", "nextButton"};
        QTest::newRow("mounting") << 1 << QList<int>{1} << QStringList{"previousButton", "nextButton"};
        QTest::newRow("method") << 2 << QList<int>{2} << QStringList{"previousButton", "nextButton"};
        QTest::newRow("base points") << 3 << QList<int>{3} << QStringList{"previousButton", "nextButton"};
        QTest::newRow("nine points") << 4 << QList<int>{4} << QStringList{"previousButton", "nextButton"};
        QTest::newRow("nine-point table") << 5 << QList<int>{4} << QStringList{"previousButton", "computeButton"};
        QTest::newRow("result") << 6 << QList<int>{5} << QStringList{"previousButton", "applyButton"};
    }

    void wizardSteps()
    {
        QFETCH(int, step);
        QFETCH(QList<int>, lit);
        QFETCH(QStringList, buttons);
        openWizardAt(step);
        for (int i = 0; i < 6; ++i)
            QCOMPARE(call(wizard(), "stepLit", i).toBool(), lit.contains(i));
        for (const char *b : {"previousButton", "nextButton", "computeButton", "applyButton"})
            QCOMPARE(item(b)->isVisible(), buttons.contains(b));
        for (int p = 0; p < 7; ++p)
            QCOMPARE(item(QString("wizardPage%1").arg(p))->isVisible(), p == step);
        picture(QString("wizard-step-%1.png").arg(step));
    }

    void previousOnTheFirstPageOnlyHides()
    {
        openWizardAt(0);
        click("previousButton");
        QTRY_VERIFY(!wizard()->property("visible").toBool());
        QCOMPARE(calls("Technology::Monitor_GetRCVersionName"), 0);   // nothing was saved
    }

    void nextSavesAndMovesOn()
    {
        openWizardAt(1);
        click("nextButton");
        QTRY_COMPARE(wizard()->property("currentStep").toInt(), 2);
        QVERIFY(calls("Technology::Monitor_GetRCVersionName") >= 1);   // the file was written
    }

    // A step whose save the controller did not take keeps the operator on that step, with
    // the reason in the tip; the controller's file stays as it was.  Once the controller
    // answers again the same button saves exactly the change and moves on.
    void refusedSaveKeepsTheStep_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("tip");
        const struct { const char *name; int step; } buttons[] = {
            {"nextButton", 1}, {"previousButton", 2}, {"applyButton", 6}};
        for (const auto &b : buttons) {
            QTest::addRow("%s, controller offline", b.name) << "offline" << b.name << b.step
                                                             << "控制器未连接，视觉标定数据未下发";
            QTest::addRow("%s, file service gone", b.name) << "gone" << b.name << b.step
                                                            << "下发视觉标定配置文件到控制器失败,ftp登录失败";
        }
        QTest::addRow("nextButton, file service silent") << "silent" << "nextButton" << 3
                                                          << "下发视觉标定配置文件到控制器失败,ftp登录失败";
    }

    void refusedSaveKeepsTheStep()
    {
        QFETCH(QString, road);
        QFETCH(QString, button);
        QFETCH(int, step);
        QFETCH(QString, tip);
        const QString cfg = m_store + QLatin1String(kCfgFile);
        // The controller holds a file the page has read.
        QFile::remove(cfg);
        refreshHome();
        QCOMPARE(invoke<int>("writeAllCalibConfig"), 0);
        refreshHome();
        QCOMPARE(invoke<int>("getCalibCfgState"), 0);
        const QByteArray controllerCopy = fileBytes(cfg);
        QVERIFY(controllerCopy.contains("\"WobjNo\""));

        openWizardAt(step);
        QMetaObject::invokeMethod(m_calib, "setWobjId", Q_ARG(int, 7));   // the step's edit
        if (road == "offline")
            sim::link::drop();
        else if (road == "gone")
            m_ftp.stop();
        else
            m_ftp.pause();
        click(button);
        QTRY_VERIFY_WITH_TIMEOUT(tips().contains(tip), 30000);
        QCOMPARE(wizard()->property("currentStep").toInt(), step);
        QVERIFY(wizard()->property("visible").toBool());
        picture(QString("wizard-refused-save-%1-%2.png").arg(road, button));
        if (road == "offline")
            sim::link::restore();
        else if (road == "gone")
            QVERIFY(startFtp());
        else
            m_ftp.resume();
        QCOMPARE(fileBytes(cfg), controllerCopy);

        // The controller answers again: the same button saves the edit and moves on.
        click(button);
        if (button == "applyButton")
            QTRY_VERIFY(!wizard()->property("visible").toBool());
        else
            QTRY_COMPARE(wizard()->property("currentStep").toInt(), button == "nextButton" ? step + 1 : step - 1);
        const QJsonObject saved = QJsonDocument::fromJson(fileBytes(cfg)).object();
        QCOMPARE(saved.value("CoorCfgList").toArray().at(0).toObject().value("WobjNo").toInt(), 7);
        QMetaObject::invokeMethod(m_calib, "setWobjId", Q_ARG(int, 0));
    }

    // The page holds the controller's file as it read it; then another pendant writes it
    // (with the page left on screen, also while the link is down), or the server renames the
    // step's save and hangs up before it answers.  下一步 writes nothing over the other
    // party's file, the step stays and the operator reads why; no save goes out until the
    // file has been read again, and the save after that read keeps the other party's entry.
    void stepSaveKeepsAnotherPartysFile_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("tip");
        const QString changed = QStringLiteral("控制器上的视觉标定配置文件已被修改，标定数据未下发，请重新读取");
        QTest::newRow("another pendant writes") << "write" << changed;
        QTest::newRow("link drops, another pendant writes, link returns") << "drop" << changed;
        QTest::newRow("rename done, answer lost")
            << "hangup" << QStringLiteral("视觉标定配置文件已发出，但未收到控制器的确认，不知控制器是否已保存，请重新读取");
    }
    void stepSaveKeepsAnotherPartysFile()
    {
        QFETCH(QString, road);
        QFETCH(QString, tip);
        const QString cfg = m_store + QLatin1String(kCfgFile);
        QFile::remove(cfg);
        refreshHome();
        QCOMPARE(invoke<int>("writeAllCalibConfig"), 0);
        refreshHome();
        QCOMPARE(invoke<int>("getCalibCfgState"), 0);

        // The other party's file: entry 3 on work object 21.
        QJsonObject doc = QJsonDocument::fromJson(fileBytes(cfg)).object();
        QJsonArray entries = doc.value("CoorCfgList").toArray();
        QJsonObject third = entries.at(3).toObject();
        third.insert("WobjNo", 21);
        entries.replace(3, third);
        doc.insert("CoorCfgList", entries);
        const QByteArray theirs = QJsonDocument(doc).toJson();
        auto writeTheirs = [&] {
            QSaveFile f(cfg);
            return f.open(QIODevice::WriteOnly) && f.write(theirs) == theirs.size() && f.commit();
        };

        openWizardAt(1);
        QMetaObject::invokeMethod(m_calib, "setWobjId", Q_ARG(int, 7));   // the step's edit
        if (road == "write") {
            QVERIFY(writeTheirs());
        } else if (road == "drop") {
            sim::link::drop();
            QVERIFY(writeTheirs());
            sim::link::restore();
        } else {
            m_ftp.stop();
            QVERIFY(startFtp({"--answer", "RNTO=done-hangup"}));
        }
        click("nextButton");
        QTRY_VERIFY_WITH_TIMEOUT(tips().contains(tip), 30000);
        QVERIFY(!tips().contains(QStringLiteral("下发成功")));
        QCOMPARE(wizard()->property("currentStep").toInt(), 1);
        QCOMPARE(invoke<int>("getCalibCfgState"), -1);
        picture(QString("wizard-other-party-%1.png").arg(road));
        if (road == "hangup") {
            // The server did rename: the controller holds the step's file.
            const QJsonObject saved = QJsonDocument::fromJson(fileBytes(cfg)).object();
            QCOMPARE(saved.value("CoorCfgList").toArray().at(0).toObject().value("WobjNo").toInt(), 7);
            m_ftp.stop();
            QVERIFY(startFtp());
        } else {
            QCOMPARE(fileBytes(cfg), theirs);
        }
        QCOMPARE(QDir(m_store + "/TecParameter").entryList(QDir::Files | QDir::Hidden),
                 QStringList{"RuvareRezodCaliCfgV22.jsn"});
        const QByteArray left = fileBytes(cfg);
        const int leftThird =
            QJsonDocument::fromJson(left).object().value("CoorCfgList").toArray().at(3).toObject().value("WobjNo").toInt();

        // Not read since: refused.
        click("nextButton");
        QTRY_VERIFY_WITH_TIMEOUT(tips().contains(QStringLiteral("未能读取控制器上的视觉标定配置文件，标定数据未下发")), 30000);
        QCOMPARE(wizard()->property("currentStep").toInt(), 1);
        QCOMPARE(fileBytes(cfg), left);

        // Read again: the step's save keeps what the controller holds besides the edit.
        refreshHome();
        QCOMPARE(invoke<int>("getCalibCfgState"), 0);
        QMetaObject::invokeMethod(m_calib, "setCurCoordNo", Q_ARG(int, 0));
        QMetaObject::invokeMethod(m_calib, "setWobjId", Q_ARG(int, 8));
        click("nextButton");
        QTRY_COMPARE(wizard()->property("currentStep").toInt(), 2);
        const QJsonArray saved = QJsonDocument::fromJson(fileBytes(cfg)).object().value("CoorCfgList").toArray();
        QCOMPARE(saved.at(0).toObject().value("WobjNo").toInt(), 8);
        QCOMPARE(saved.at(3).toObject().value("WobjNo").toInt(), road == "hangup" ? leftThird : 21);
        QMetaObject::invokeMethod(m_calib, "setWobjId", Q_ARG(int, 0));
    }

    // --- mounting and method ---------------------------------------------------------------

    void mountingsByAxisCount_data()
    {
        QTest::addColumn<int>("axes");
        QTest::addColumn<QList<int>>("offered");
        QTest::newRow("four axes") << 4 << QList<int>{0, 1, 2, 3};
        QTest::newRow("six axes") << 6 << QList<int>{0, 1, 4, 5};
    }

    void mountingsByAxisCount()
    {
        QFETCH(int, axes);
        QFETCH(QList<int>, offered);
        sim::update([axes](sim::State &s) { s.robotAxisCount = axes; });
        QMetaObject::invokeMethod(m_calib, "setCameraInstallMethod", Q_ARG(int, 1));
        openWizardAt(1);
        for (int i = 0; i < 6; ++i)
            QCOMPARE(item(QString("installMethodButton%1").arg(i))->isVisible(), offered.contains(i));
        const QString drawing = item("installDrawing")->property("source").toString();
        QVERIFY2(drawing.endsWith(axes == 4 ? "fix_down_to_up.png" : "fix_down_to_up_axis6.png"), qPrintable(drawing));
        click(QString("installMethodButton%1").arg(offered.last()));
        QCOMPARE(invoke<int>("getCameraInstallMethod"), offered.last());
        picture(QString("wizard-mounting-%1-axes.png").arg(axes));
    }

    // The shell gives its pages 800 x 404 (between its header and bottom bars): the drawing
    // stays whole inside the wizard's content, at 800 x 480 as well.
    void mountingDrawingWholeInTheShellsPage_data()
    {
        QTest::addColumn<int>("height");
        QTest::newRow("shell page, 404") << 404;
        QTest::newRow("whole screen, 480") << 480;
    }

    void mountingDrawingWholeInTheShellsPage()
    {
        QFETCH(int, height);
        window()->resize(800, height);
        QTRY_COMPARE(int(item("visionCalibrationPage")->height()), height);
        openWizardAt(1);
        QQuickItem *drawing = item("installDrawing");
        QQuickItem *content = item("wizardContent");
        QVERIFY(drawing && content);
        QTRY_COMPARE(drawing->property("status").toInt(), 1);   // Image.Ready
        const QRectF shown = drawing->mapRectToItem(content, QRectF(0, 0, drawing->width(), drawing->height()));
        QVERIFY2(shown.top() >= 0 && shown.bottom() <= content->height(),
                 qPrintable(QString("drawing %1..%2 in a content of %3").arg(shown.top()).arg(shown.bottom()).arg(content->height())));
        // Drawn at its own size where the page has room for it.
        const QSizeF painted(drawing->property("paintedWidth").toReal(), drawing->property("paintedHeight").toReal());
        QVERIFY2(painted.height() >= (height == 480 ? 256 : 250), qPrintable(QString::number(painted.height())));
        picture(QString("wizard-mounting-%1.png").arg(height));
        closeWizard();
        window()->resize(800, 480);
        QTRY_COMPARE(int(item("visionCalibrationPage")->height()), 480);
    }

    void methodPage()
    {
        QMetaObject::invokeMethod(m_calib, "setCalibMethod", Q_ARG(int, 2));
        openWizardAt(2);
        QTRY_COMPARE(item("calibMethodRadio")->property("selectedIndex").toInt(), 2);
    }

    // --- nine points -----------------------------------------------------------------------

    void ninePointLabelsByMethod_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<int>("current");
        QTest::newRow("manual") << 0 << QStringList{"1", "2", "3", "6", "5", "4", "7", "8", "9"} << 1;
        QTest::newRow("semi-automatic") << 1 << QStringList{"1", "", "", "", "", "", "2", "", "3"} << 1;
        QTest::newRow("fully automatic") << 2 << QStringList{"", "", "", "", "1", "", "", "", ""} << 5;
    }

    void ninePointLabelsByMethod()
    {
        QFETCH(int, method);
        QFETCH(QStringList, labels);
        QFETCH(int, current);
        QMetaObject::invokeMethod(m_calib, "setCalibMethod", Q_ARG(int, method));
        openWizardAt(4);
        QQuickItem *page = item("ninePointsPage");
        QVERIFY(page);
        QTRY_COMPARE(page->property("method").toInt(), method);
        QCOMPARE(page->property("currentPoint").toInt(), current);
        for (int p = 1; p <= 9; ++p)
            QCOMPARE(item(QString("pointMarker%1").arg(p))->property("label").toString(), labels.at(p - 1));
        QCOMPARE(item("runCalibButton")->isVisible(), method != 0);
        QCOMPARE(item("cameraPointSwitch")->isVisible(), method == 0);
        QCOMPARE(item("spacingField")->isVisible(), method == 2);
        picture(QString("wizard-nine-points-method-%1.png").arg(method));
    }

    // A move the controller refuses says why, and its release sends no stop for a move that
    // never started; a start answered false is stopped all the same (it may have moved), and
    // a refused stop is sent again until taken.
    void refusedMoveSaysWhyAndStopsWhatWasSent_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("holdName");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("tip");
        QTest::addColumn<int>("stops");
        for (const auto &page : {qMakePair(4, QStringLiteral("moveToPointHold")), qMakePair(3, QStringLiteral("datumMoveHold"))}) {
            const char *name = page.first == 4 ? "nine points" : "base points";
            QTest::addRow("%s, move answered false", name) << page.first << page.second << "move"
                                                           << "控制器未确认运动到点的启动" << 1;
            QTest::addRow("%s, position unreadable", name) << page.first << page.second << "position"
                                                           << "运动到点失败，读取机器人当前位置失败" << 0;
            QTest::addRow("%s, stop refused", name) << page.first << page.second << "stop"
                                                    << "停止未被控制器接受" << 4;
        }
    }

    void refusedMoveSaysWhyAndStopsWhatWasSent()
    {
        QFETCH(int, step);
        QFETCH(QString, holdName);
        QFETCH(QString, refusal);
        QFETCH(QString, tip);
        QFETCH(int, stops);
        QMetaObject::invokeMethod(m_calib, "setCalibMethod", Q_ARG(int, 0));
        openWizardAt(step);
        QQuickItem *hold = item(holdName);
        QVERIFY(hold && hold->isVisible());
        const char *refused = refusal == "move"       ? "Technology::Motion_JointMoveToPointStart"
                              : refusal == "position" ? "Technology::GetCurJPos"
                                                      : "Technology::Motion_MoveToPointStop";
        if (refusal == "move")
            sim::script(refused).returns(false);
        else if (refusal == "position")
            sim::script(refused).failAlways();
        else
            sim::script(refused).failNext(3);
        QTest::mousePress(window(), Qt::LeftButton, {}, centre(hold));
        if (refusal != "stop")
            QTRY_VERIFY2(tips().join('|').contains(tip), qPrintable(tips().join('|')));
        else
            QTRY_COMPARE(calls("Technology::Motion_JointMoveToPointStart"), 1);
        QTest::mouseRelease(window(), Qt::LeftButton, {}, centre(hold));
        QTRY_VERIFY(!hold->property("held").toBool());
        QTRY_VERIFY_WITH_TIMEOUT(HoldToRunLine::instance()->idle(), 20000);
        if (refusal == "stop")
            QTRY_VERIFY2(tips().join('|').contains(tip), qPrintable(tips().join('|')));
        sim::script(refused).clear();
        QCOMPARE(calls("Technology::Motion_MoveToPointStop"), stops);
        QTRY_VERIFY(!sim::vision::moving());
    }

    void moveToPointRefusesFiveValues()
    {
        const QVariantList five{1, 2, 3, 4, 5};
        QCOMPARE(invoke<int>("moveToJPosStart", &five), -1);
        QCOMPARE(calls("Technology::Motion_JointMoveToPointStart"), 0);
        QCOMPARE(calls("Technology::GetCurJPos"), 0);
    }

    // The run from the page: the overlay shows its progress and its stop ends the run with
    // the robot at rest.
    // The stop during the first move, or while the controller still computes the grid (the
    // stop button is shown from the start): either way the robot ends at rest, and a stop
    // during the grid request starts no move at all.
    void runStoppedFromTheOverlay_data()
    {
        QTest::addColumn<bool>("duringGrid");
        QTest::newRow("during the first move") << false;
        QTest::newRow("during the grid request") << true;
    }

    void runStoppedFromTheOverlay()
    {
        QFETCH(bool, duringGrid);
        setCorners();
        sim::update([](sim::State &s) { s.vision.jointSpeed = 2.0; });   // a long first move
        // The controller holds its answer over the grid until the stop was tapped.
        if (duringGrid)
            sim::script("Technology::BulkRead.2320").block();
        openWizardAt(4);
        const QVariantList robotBefore = invoke<QVariantList>("getNineRobotPos");
        QSignalSpy progress(m_calib, SIGNAL(sigSendCalibMsg(QString)));
        bool stopped = false;
        QTimer watcher;
        watcher.setInterval(50);
        connect(&watcher, &QTimer::timeout, this, [&] {
            QQuickItem *stop = item("waitingStopButton");
            if (stopped || !stop || !stop->isVisible())
                return;
            // (During the grid: at once, while the controller still holds the grid.)
            if (!duringGrid && (!sim::vision::moving() || item("waitingProcessText")->property("text").toString().isEmpty()))
                return;
            stopped = true;
            picture(duringGrid ? "wizard-nine-points-grid.png" : "wizard-nine-points-running.png");
            QTest::mouseClick(window(), Qt::LeftButton, {}, centre(stop));
            if (duringGrid)
                sim::script("Technology::BulkRead.2320").release();
        });
        watcher.start();
        click("runCalibButton");   // returns when the run has ended
        watcher.stop();
        sim::script("Technology::BulkRead.2320").clear();
        if (duringGrid) {
            QVERIFY2(stopped, qPrintable(tips().join('|')));
            QCOMPARE(calls("Technology::Motion_MoveToPtInVC"), 0);
            QVERIFY(!sim::vision::moving());
            QVERIFY(!item("calibWaiting")->isVisible());
            QVERIFY(tips().contains("视觉标定已终止"));
            // Memory is as before the run: the taught corners, not the controller's grid,
            // and the next step sends them.
            QCOMPARE(invoke<QVariantList>("getNineRobotPos"), robotBefore);
            click("nextButton");
            QTRY_COMPARE(wizard()->property("currentStep").toInt(), 5);
            const QJsonArray saved = QJsonDocument::fromJson(fileBytes(m_store + QLatin1String(kCfgFile)))
                                         .object().value("CoorCfgList").toArray().at(0).toObject()
                                         .value("ListRobotPoint").toArray();
            QCOMPARE(saved.size(), 9);
            for (int k = 0; k < 9; ++k)
                for (int j = 0; j < 6; ++j)
                    QCOMPARE(QString::number(saved.at(k).toArray().at(j).toDouble(), 'f', 3),
                             robotBefore.at(k).toList().at(j).toString());
            return;
        }
        if (!stopped) {
            QStringList names;
            for (const auto &c : sim::calls())
                names << QString::fromStdString(c.name + "(" + c.args + ")");
            qWarning("%s", qPrintable(names.join(' ')));
        }
        QVERIFY2(stopped, qPrintable(tips().join('|')));
        QVERIFY(calls("Technology::Motion_StopMovingInVC") >= 1);
        QVERIFY(!sim::vision::moving());
        QVERIFY(!item("calibWaiting")->isVisible());
        QVERIFY(tips().contains("视觉标定已终止"));
        QCOMPARE(calls("Technology::Motion_MoveToPtInVC"), 1);
        QTRY_VERIFY(!progress.isEmpty());
        QCOMPARE(progress.first().first().toString(), QStringLiteral("开始运动到标定点1"));
    }

    void waitingOverlay()
    {
        openWizardAt(4);
        QQuickItem *waiting = item("calibWaiting");
        waiting->setProperty("attentionText", QStringLiteral("正在执行标定，请勿靠近机器人"));
        waiting->setProperty("processText", QStringLiteral("等待运动到标定点3到位"));
        waiting->setProperty("visible", true);
        QTRY_VERIFY(item("waitingStopButton"));
        picture("wizard-waiting.png");
        waiting->setProperty("visible", false);
    }

    // --- result ----------------------------------------------------------------------------

    void computeAndShowTheResult()
    {
        // Nine points the camera model sees, spread over the three first joints.
        for (int k = 0; k < 9; ++k) {
            const double j[14] = {-10.0 + 10 * (k % 3), -10.0 + 10 * (k / 3), 10, 0, 80, 0};
            double u = 0, v = 0;
            QVERIFY(sim::vision::pixelsAt(j, u, v));
            QMetaObject::invokeMethod(m_calib, "setRobotPos", Q_ARG(int, k),
                                      Q_ARG(QVariantList, (QVariantList{j[0], j[1], j[2], j[3], j[4], j[5]})));
            QMetaObject::invokeMethod(m_calib, "setCameraPos", Q_ARG(int, k), Q_ARG(QVariantList, (QVariantList{u, v})));
        }
        openWizardAt(5);
        click("computeButton");
        QTRY_COMPARE(wizard()->property("currentStep").toInt(), 6);
        QTRY_COMPARE(findItem(item("calibrationResultPage"), "resultRow4")->property("value").toString(),
                     QStringLiteral("0.050"));
        picture("wizard-result.png");
        QVERIFY(tips().contains("标定结果计算完成"));

        sim::update([](sim::State &s) { s.robotAxisCount = 5; });
        QMetaObject::invokeMethod(wizard(), "setCurrentStep", Q_ARG(QVariant, 5));
        click("computeButton");
        QCOMPARE(wizard()->property("currentStep").toInt(), 5);   // refused: stays
        QCOMPARE(invoke<QVariantList>("getCalibResult").value(4).toString(), QStringLiteral("0.050"));
    }

    // The robot's position the move starts from takes 2 s to read: the press returns at
    // once, its move and the release's stop still go out, and the position is read on the
    // line's worker, not on the page's thread.  Let go while the position is still being
    // read, the move never goes out, and neither does a stop.
    void aMovePressAsksTheControllerNothingOnThePagesThread_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("holdName");
        QTest::addColumn<bool>("letGoReading");
        QTest::newRow("nine points") << 4 << "moveToPointHold" << false;
        QTest::newRow("base points") << 3 << "datumMoveHold" << false;
        QTest::newRow("nine points, let go during the read") << 4 << "moveToPointHold" << true;
        QTest::newRow("base points, let go during the read") << 3 << "datumMoveHold" << true;
    }
    void aMovePressAsksTheControllerNothingOnThePagesThread()
    {
        QFETCH(int, step);
        QFETCH(QString, holdName);
        QFETCH(bool, letGoReading);
        QMetaObject::invokeMethod(m_calib, "setCalibMethod", Q_ARG(int, 0));
        openWizardAt(step);
        QQuickItem *hold = item(holdName);
        QVERIFY(hold && hold->isVisible());
        sim::script("Technology::GetCurJPos").delay(2000);
        auto restore = qScopeGuard([] { sim::script("Technology::GetCurJPos").clear(); });
        sim::clearCalls();
        QElapsedTimer clock;
        clock.start();
        QTest::mousePress(window(), Qt::LeftButton, {}, centre(hold));
        const qint64 pressed = clock.elapsed();
        QVERIFY2(pressed < 1000, qPrintable(QString::number(pressed)));   // not behind the 2 s read
        QVERIFY(hold->property("held").toBool());
        // The line of hold-to-run commands is reading the position for the press.
        const auto readOnTheLine = [] {
            for (const sim::Call &c : sim::calls())
                if (!c.signal && c.name == "Technology::GetCurJPos" && c.thread == "hold-to-run")
                    return true;
            return false;
        };
        if (letGoReading)
            QTRY_VERIFY_WITH_TIMEOUT(readOnTheLine(), 10000);
        else
            QTRY_COMPARE_WITH_TIMEOUT(calls("Technology::Motion_JointMoveToPointStart"), 1, 20000);
        clock.restart();
        QTest::mouseRelease(window(), Qt::LeftButton, {}, centre(hold));
        const qint64 released = clock.elapsed();
        QVERIFY2(released < 1000, qPrintable(QString::number(released)));
        QTRY_VERIFY(!hold->property("held").toBool());
        if (!letGoReading)
            QTRY_COMPARE_WITH_TIMEOUT(calls("Technology::Motion_MoveToPointStop"), 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(HoldToRunLine::instance()->idle(), 20000);
        if (letGoReading) {
            QCOMPARE(calls("Technology::Motion_JointMoveToPointStart"), 0);
            QCOMPARE(calls("Technology::Motion_MoveToPointStop"), 0);
        }
        for (const sim::Call &c : sim::calls())
            if (!c.signal && c.name == "Technology::GetCurJPos")
                QVERIFY2(c.thread != "gui", "the position was read on the page's thread");
        QTRY_VERIFY(!sim::vision::moving());
    }

    // --- hold-to-run (last: one road destroys the nine-point page) ----------------------

    void holdToMoveStopsOnEveryRoad_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("holdName");
        const QList<QPair<QString, QString>> roads = {
            {"released", "released"}, {"pointer taken away", "cancelled"},
            {"wizard moved to another page", "page"}, {"wizard closed", "closed"},
            {"button disabled", "disabled"}, {"window lost the focus", "focus"}, {"page destroyed", "destroyed"}};
        for (const auto &page : {qMakePair(4, QStringLiteral("moveToPointHold")), qMakePair(3, QStringLiteral("datumMoveHold"))})
            for (const auto &r : roads)
                QTest::newRow(qPrintable(QString("%1, %2").arg(page.first == 4 ? "nine points" : "base points", r.first)))
                    << r.second << page.first << page.second;
    }

    void holdToMoveStopsOnEveryRoad()
    {
        QFETCH(QString, road);
        QFETCH(int, step);
        QFETCH(QString, holdName);
        QMetaObject::invokeMethod(m_calib, "setCalibMethod", Q_ARG(int, 0));
        QMetaObject::invokeMethod(m_calib, "setRobotPos", Q_ARG(int, 0), Q_ARG(QVariantList, (QVariantList{5, -10, 20, 0, 70, 0})));
        QMetaObject::invokeMethod(m_calib, "setBasePoint", Q_ARG(int, 0), Q_ARG(QVariantList, (QVariantList{-5, -10, 20, 0, 70, 0})));
        openWizardAt(step);
        QQuickItem *hold = item(holdName);
        QVERIFY(hold && hold->isVisible());
        if (road == "focus") {
            window()->requestActivate();
            QTRY_VERIFY_WITH_TIMEOUT(window()->isActive() && hold->property("windowActive").toBool(), 5000);
        }
        QTest::mousePress(window(), Qt::LeftButton, {}, centre(hold));
        QTRY_COMPARE(calls("Technology::Motion_JointMoveToPointStart"), 1);
        QVERIFY(hold->property("held").toBool());
        QCOMPARE(calls("Technology::Motion_MoveToPointStop"), 0);
        if (road == "released")
            picture(step == 4 ? "wizard-nine-points-held.png" : "wizard-base-points-held.png");

        std::unique_ptr<QWindow> other;
        if (road == "released") {
            QTest::mouseRelease(window(), Qt::LeftButton, {}, centre(hold));
        } else if (road == "cancelled") {
            hold->ungrabMouse();
        } else if (road == "page") {
            QMetaObject::invokeMethod(wizard(), "setCurrentStep", Q_ARG(QVariant, step + 1));
        } else if (road == "closed") {
            closeWizard();
        } else if (road == "disabled") {
            hold->parentItem()->setEnabled(false);
        } else if (road == "focus") {
            other = std::make_unique<QWindow>();
            other->resize(100, 100);
            other->show();
            other->requestActivate();
            QTRY_VERIFY_WITH_TIMEOUT(other->isActive(), 5000);
        } else if (road == "destroyed") {
            item(QString("wizardPage%1").arg(step))->setProperty("source", QString());
        }
        QTRY_COMPARE_WITH_TIMEOUT(calls("Technology::Motion_MoveToPointStop"), 1, 5000);
        QCOMPARE(calls("Technology::Motion_JointMoveToPointStart"), 1);
        QTest::mouseRelease(window(), Qt::LeftButton);
        QCOMPARE(calls("Technology::Motion_MoveToPointStop"), 1);   // exactly one stop per press
        if (road == "disabled")
            hold->parentItem()->setEnabled(true);
        if (road == "destroyed")
            item(QString("wizardPage%1").arg(step))
                ->setProperty("source", QStringLiteral("qrc:/VisionCalibration/View/%1").arg(step == 4 ? "NinePoints.qml" : "DatumPoints.qml"));
        if (other) {
            other.reset();
            window()->requestActivate();
            QTRY_VERIFY(window()->isActive());
        }
    }
};

QTEST_MAIN(tst_VisionCalibWizard)
#include "tst_VisionCalibWizard.moc"
