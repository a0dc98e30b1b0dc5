// The conveyor page inside the running program, as the README's run starts it: a fresh
// working folder without "tmp/", a controller that has no belt file yet, its FTP service a
// real server on 127.0.0.1.  A conveyor parameter saved from the home page creates the
// controller's file; a wizard step the operator cancelled never reaches it, nor a save while
// the file service is gone; the accuracy check scrolls its lower rows out from under the
// message and position bars.  Pictures of the page go into the sandbox under xvfb-run.

#include <FollowCraftFile.h>
#include <FtpTestServer.h>
#include <ShellTestKit.h>
#include <UploadTemporaries.h>

#include <Simulator/Conveyor/Conveyor.h>
#include <Simulator/FtpStore.h>
#include <Simulator/Sim.h>
#include <TarvixLog/PrintInfo.h>
#include <TarvixUtil/Ftp.h>

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace FollowCraft;
using namespace ShellTest;

namespace {
const char kPassword[] = "Qs-7m2x";
} // namespace

class TestFollowCraftShell : public QObject
{
    Q_OBJECT

    FtpTestServer m_server;
    ShellTest::Shell m_shell;
    QString m_store, m_work;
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
        QFile f(m_store + "/TecParameter/FollowCraftCaliCfg.dat");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    bool startServer(const QStringList &options = {})
    {
        if (!m_server.start(m_store, "robot", kPassword, options)) {
            qWarning("%s", qPrintable(m_server.error()));
            return false;
        }
        ftp::client_settings settings = ftp::get_client_settings();
        settings.portMap[7777] = m_server.port();
        settings.loopbackOnly = true;
        settings.timeoutMs = 10000;
        ftp::set_client_settings(settings);
        return true;
    }
    std::vector<FollowCoorCfg> controllerFile() const
    {
        std::vector<FollowCoorCfg> out(16);
        TarvixUtil::tagFileInfo info;
        if (FollowCraftFile().GetIoObjFromFile((m_store + "/TecParameter/FollowCraftCaliCfg.dat").toStdString(),
                                               &out, &info)
            != 0)
            out.clear();
        return out;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(!sandbox().isEmpty());
        m_store = sandbox() + "/store";
        QDir(m_store).removeRecursively();
        QVERIFY(QDir().mkpath(m_store + "/TecParameter"));
        // The working folder as the README's run lays it out: layout files and plug-ins, no tmp/.
        ShellTest::Options options;
        options.workPath = sandbox() + "/work";
        options.plugins = QStringList{QStringLiteral(MARLISH_FILE), QStringLiteral(TERNOVAL_FILE)};
        options.contextReady = [this] {
            // Every message as it is popped, not only those the bar gets round to showing.
            TarvixLog::PrintInfo::getInstance()->setDelivery(TarvixLog::PrintInfo::Delivery::Single);
            connect(TarvixLog::PrintInfo::getInstance(), &TarvixLog::PrintInfo::printInfoSignal, this,
                    [this](TarvixLog::PrintInfo::InfoType, std::string text) {
                        m_messages << QString::fromStdString(text);
                    });
        };
        QVERIFY2(m_shell.prepare(options), qPrintable(m_shell.error()));
        m_work = m_shell.workPath();

        sim::ftp::setStoreRoot(m_store);
        qputenv("PENDARA_FTP_PASSWORD", kPassword);
        QVERIFY(startServer());

        sim::Config config = sim::defaultConfig();
        config.state.link = 0;
        QVERIFY2(m_shell.start(config), qPrintable(m_shell.error()));
        QVERIFY2(m_shell.waitForBody(), qPrintable(m_shell.error()));
        sim::update([](sim::State &s) { s.userMode = 3; });

        QVariant switched;
        QVERIFY(QMetaObject::invokeMethod(find("mainView"), "switchWindowsByName", Q_RETURN_ARG(QVariant, switched),
                                          Q_ARG(QVariant, QStringLiteral("跟随工艺"))));
        QVERIFY(switched.toBool());
        if (!QTest::qWaitFor([] { return shown(find("followMain")); }, 20000))
            QVERIFY(picture(QStringLiteral("shell_follow_missing.png")));
        QVERIFY(shown(find("followMain")));
        // The controller has no belt file yet, and says so.
        QTRY_VERIFY_WITH_TIMEOUT(said(QStringLiteral("跟随工艺配置文件不存在")), 20000);
    }

    void cleanupTestCase() { m_shell.stop(); }

    // The home page's capture compensation, saved with the 保存 button, reaches the controller
    // in a new belt file: the working folder's tmp/ is made on the way.
    void saveOnFreshFolder()
    {
        QVERIFY(!QDir(m_work + "/tmp").exists());
        QObject *dx = find("followCompDX");
        QVERIFY(dx);
        dx->setProperty("text", "1.250");
        QTRY_VERIFY_WITH_TIMEOUT(item("followSave") && item("followSave")->isEnabled(), 20000);
        QVERIFY(tap(item("followSave")));
        QTRY_VERIFY_WITH_TIMEOUT(controllerFile().size() == 16, 20000);
        QCOMPARE(controllerFile()[0].CapPosCompPara.dX, 1.25);
        QVERIFY(QFile::exists(m_work + "/tmp/FollowCraftCaliCfg.dat"));
        QVERIFY(!said(QStringLiteral("写入文件失败")));
        QVERIFY(!said(QStringLiteral("不能下发")));
        QVERIFY(picture(QStringLiteral("shell_follow_home.png")));
    }

    // The accuracy check in the body area: its lower rows (the taught A, the errors in Y and
    // A) scroll up above the message bar, which covers the page's bottom.
    void accuracyPageScrolls()
    {
        QVERIFY(tap(item("followAccuracy")));
        QTRY_VERIFY_WITH_TIMEOUT(shown(find("accuracyVerification")), 20000);
        QVERIFY(picture(QStringLiteral("shell_follow_accuracy.png")));
        auto *scroll = item("accuracyScroll");
        QVERIFY(scroll);
        // The message bar shown in its one-line form, as it lies over the pages while the
        // operator works: with the position bar it covers the body area's bottom.
        QQuickItem *bar = item("printInfoBar");
        QVERIFY(bar);
        bar->setVisible(true);
        bar->setProperty("isExpanded", false);
        QTRY_VERIFY(shown(bar));
        QVERIFY(picture(QStringLiteral("shell_follow_accuracy_bar.png")));
        const qreal covered = sceneRect(bar).top();
        const qreal viewTop = sceneRect(scroll).top();
        for (const char *name : {"teachA", "errY", "errA", "calculate"}) {
            auto *row = qobject_cast<QQuickItem *>(findIn(find("accuracyVerification"), QLatin1String(name)));
            QVERIFY2(row, name);
            // Scrolled so that the row's bottom meets the message bar's top, as far as the view goes.
            const qreal end = scroll->property("contentHeight").toReal() - scroll->height();
            QVERIFY(end > 0);
            const qreal want = sceneRect(row).bottom() + scroll->property("contentY").toReal() - covered;
            scroll->setProperty("contentY", qBound(0.0, want, end));
            QTRY_VERIFY(sceneRect(row).bottom() <= covered + 0.5);
            QVERIFY2(sceneRect(row).top() >= viewTop - 0.5, name);
        }
        scroll->setProperty("contentY", scroll->property("contentHeight").toReal() - scroll->height());
        QVERIFY(picture(QStringLiteral("shell_follow_accuracy_lower.png")));
        bar->setVisible(false);
        QVERIFY(tap(qobject_cast<QQuickItem *>(findIn(find("accuracyVerification"), QStringLiteral("close")))));
        QTRY_VERIFY_WITH_TIMEOUT(!shown(find("accuracyVerification")), 10000);
    }

    // On the wizard's basic step the operator picks another belt type (the combo box writes
    // the belt at once), taps 上一步 and cancels the question: the home page still shows the
    // controller's belt, and its save carries only the typed compensation.  With the file
    // service gone the save is refused and the controller's file stays byte for byte.
    void cancelledStepAndLostServiceReachNothing()
    {
        const QByteArray before = controllerBytes();
        QCOMPARE(controllerFile().at(0).BasicPara.BeltType, int16_t(0));
        QVERIFY(tap(item("followParamSetting")));
        QTRY_VERIFY_WITH_TIMEOUT(shown(find("followBeltType")), 20000);
        QVERIFY(pick(item("followBeltType"), 1));
        QCOMPARE(item("followBeltType")->property("currentIndex").toInt(), 1);
        QVERIFY(tap(item("followLastStep")));
        QObject *box = find("followConfirmBox");
        QTRY_VERIFY_WITH_TIMEOUT(shown(box), 20000);
        QCOMPARE(box->property("content1").toString(), QStringLiteral("当前页面数据存在修改,是否保存?"));
        QVERIFY(picture(QStringLiteral("shell_follow_cancel_question.png")));
        QVERIFY(tap(itemIn(box, QStringLiteral("cancelButton"))));
        QTRY_VERIFY_WITH_TIMEOUT(shown(find("followMain")) && !shown(box), 20000);
        QCOMPARE(find("followBeltTypeLine")->property("value").toString(), QStringLiteral("直线型"));
        QCOMPARE(controllerBytes(), before);

        QObject *dx = find("followCompDX");
        QVERIFY(enterText(dx->property("edit").value<QObject *>(), QStringLiteral("2.5")));
        const int successes = m_messages.filter(QStringLiteral("下发成功")).size();
        QVERIFY(tap(item("followSave")));
        QTRY_COMPARE_WITH_TIMEOUT(controllerFile().size(), size_t(16), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(controllerFile()[0].CapPosCompPara.dX, 2.5, 20000);
        QCOMPARE(controllerFile()[0].BasicPara.BeltType, int16_t(0));
        QCOMPARE(int(sim::state().conveyor.belts[0].beltType), 0);
        // The operator reads the result before going on.
        QTRY_VERIFY_WITH_TIMEOUT(m_messages.filter(QStringLiteral("下发成功")).size() > successes, 20000);
        QVERIFY(picture(QStringLiteral("shell_follow_after_cancel.png")));

        const QByteArray saved = controllerBytes();
        const int commits = sim::state().conveyor.belts[0].commits;
        m_server.stop();
        m_messages.clear();
        QVERIFY(enterText(dx->property("edit").value<QObject *>(), QStringLiteral("3.75")));
        QVERIFY(tap(item("followSave")));
        QTRY_VERIFY_WITH_TIMEOUT(said(QStringLiteral("跟随工艺文件下发控制器失败")), 30000);
        QVERIFY(!said(QStringLiteral("下发成功")));
        QCOMPARE(controllerBytes(), saved);
        QCOMPARE(sim::state().conveyor.belts[0].commits, commits);
        QTRY_VERIFY_WITH_TIMEOUT(barLines().filter(QStringLiteral("跟随工艺文件下发控制器失败")).size() == 1, 10000);
        QVERIFY(startServer());

        // The same save with the service back: its success stands in the failure's place, and
        // the bar no longer says the controller has no belt file either.
        QVERIFY(tap(item("followSave")));
        QTRY_VERIFY_WITH_TIMEOUT(controllerFile().size() == 16 && controllerFile()[0].CapPosCompPara.dX == 3.75, 20000);
        QTRY_VERIFY2_WITH_TIMEOUT(barLines().value(barLines().size() - 1) == QStringLiteral("下发成功"),
                                  qPrintable(barLines().join(" | ")), 20000);
        QVERIFY2(barLines().filter(QStringLiteral("跟随工艺文件下发控制器失败")).isEmpty(), qPrintable(barLines().join(" | ")));
        QVERIFY2(barLines().filter(QStringLiteral("跟随工艺配置文件不存在")).isEmpty(), qPrintable(barLines().join(" | ")));
        QVERIFY(picture(QStringLiteral("shell_follow_save_again.png")));
    }

    // A failure stands only until its operation goes well.  Refused (by the controller, or by
    // the page for a step the operator skipped), the road's failure is the bar's newest line
    // and a tip; run again as it should be, its success is the newest line (or, for a change
    // that says nothing, just the absence of the failure), and the tips no longer hold it
    // (they stay for minutes here: only the success can have taken the failure's away).
    // Roads on a sub-page open it first and close it after: 精度验证 from the home page, the
    // vision link's page as the wizard's 通讯配置 opens it.  The link's status is polled while
    // its page shows: the road is the page itself, and however many polls fail the bar holds
    // one line of it.
    void aFailureGivesWayToItsSuccess_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("refusing");   // the controller call that refuses, if any
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("success");     // empty: the change says nothing
        QTest::addColumn<bool>("tipped");         // whether the failure is a tip too
        QTest::newRow("保存, the belt's commit refused") << "save" << "Technology::Command.1553"
                                                   << "传送带参数设置通讯失败" << "下发成功" << false;
        QTest::newRow("监控 before 使能") << "monitor" << "" << "请先使能" << "" << true;
        QTest::newRow("精度验证 拍照位置, the belt's position unread")
            << "photo" << "Technology::Command.1554" << "获取当前编码器位置失败" << "" << true;
        QTest::newRow("精度验证 示教位置, the belt's position unread")
            << "teach" << "Technology::Command.1554" << "获取当前编码器位置失败" << "" << true;
        QTest::newRow("相机通讯测试, the block's write refused")
            << "test" << "Technology::BulkWrite.1559" << "传送带视觉通讯参数设置失败" << "" << false;
        QTest::newRow("视觉通讯配置, the link's status unread")
            << "status" << "Technology::BulkRead.1559" << "获取连接状态失败" << "" << false;
    }
    void aFailureGivesWayToItsSuccess()
    {
        QFETCH(QString, road);
        QFETCH(QString, refusing);
        QFETCH(QString, failure);
        QFETCH(QString, success);
        QFETCH(bool, tipped);
        QObject *column = find("globalTipPopup");
        const int lifetime = column->property("infoLifetimeMs").toInt();
        column->setProperty("infoLifetimeMs", 600000);
        const auto restore = qScopeGuard([&] {
            column->setProperty("infoLifetimeMs", lifetime);
            if (!refusing.isEmpty())
                sim::script(refusing.toStdString()).clear();
            while (column->property("tipCount").toInt() > 0)
                QMetaObject::invokeMethod(column, "removeTip", Q_ARG(QVariant, 0));
        });
        auto newest = [] { return barLines().value(barLines().size() - 1); };
        auto count = [](const QStringList &lines, const QString &part) { return lines.filter(part).size(); };
        QObject *dx = find("followCompDX");
        QVERIFY(dx);
        double value = 5.0;
        const bool onVisionPage = road == "test" || road == "status";
        const char *subPage = road == "photo" || road == "teach" ? "accuracyVerification"
                              : onVisionPage                     ? "visionCommunicationPage"
                                                                 : nullptr;
        // A camera the controller plays as linked, answering the test.
        if (onVisionPage)
            sim::update([](sim::State &s) { s.conveyor.cameraConnected = true; });
        const auto homeAgain = qScopeGuard([&] {
            if (onVisionPage)
                sim::update([](sim::State &s) { s.conveyor.cameraConnected = false; });
            if (subPage && shown(find(subPage)))
                QMetaObject::invokeMethod(find("followCraftPage"), "closeSubPage", Q_ARG(QVariant, 0));
        });
        if (subPage) {
            if (onVisionPage)
                QVERIFY(QMetaObject::invokeMethod(find("followCraftPage"), "showSubPage", Q_ARG(QVariant, 4)));
            else
                QVERIFY(tap(item("followAccuracy")));
            QTRY_VERIFY_WITH_TIMEOUT(shown(find(subPage)), 20000);
        }
        auto onSubPage = [&](const char *name) {
            return tap(qobject_cast<QQuickItem *>(findIn(find(subPage), QLatin1String(name))));
        };
        // The status polls of the page since `from`.
        auto polls = [](size_t from) {
            const std::vector<sim::Call> all = sim::calls();
            int n = 0;
            for (size_t i = from; i < all.size(); ++i)
                n += all[i].name == "Technology::BulkRead.1559" ? 1 : 0;
            return n;
        };
        size_t pollsFrom = 0;
        auto run = [&](bool refused) {
            if (road == "photo")
                return onSubPage("takePhoto");
            if (road == "teach")
                return onSubPage("takeTeach");
            if (road == "test")
                return onSubPage("visionTestButton");
            if (road == "status") {
                // Three polls answered as the road wants (the page polls every 800 ms).
                pollsFrom = sim::calls().size();
                return QTest::qWaitFor([&] { return polls(pollsFrom) >= 3; }, 20000);
            }
            if (road == "save") {
                value += 0.25;
                return enterText(dx->property("edit").value<QObject *>(), QString::number(value, 'f', 2))
                       && tap(item("followSave"));
            }
            // The belt's monitor flag, refused while the belt is not enabled; enabled first
            // the second time.
            if (!refused && !tap(item("followEnable0")))
                return false;
            return tap(item("followMonitor0"));
        };
        const QString tag = QString(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
        const int before = count(barLines(), failure);

        if (!refusing.isEmpty())
            sim::script(refusing.toStdString()).failAlways();
        QVERIFY(run(true));
        QTRY_VERIFY2_WITH_TIMEOUT(newest().contains(failure), qPrintable(barLines().join(" | ")), 20000);
        if (tipped)
            QTRY_VERIFY2_WITH_TIMEOUT(count(tipTexts(), failure) > 0, qPrintable(tipTexts().join(" | ")), 10000);
        // One standing line of the failure, however often it was said.
        QVERIFY2(count(barLines(), failure) == before + 1, qPrintable(barLines().join(" | ")));
        QVERIFY(pictureWithBar(QStringLiteral("shell_follow_refused_") + tag + QStringLiteral(".png")));

        if (!refusing.isEmpty())
            sim::script(refusing.toStdString()).clear();
        QVERIFY(run(false));
        if (!success.isEmpty())
            QTRY_VERIFY2_WITH_TIMEOUT(newest() == success, qPrintable(barLines().join(" | ")), 20000);
        QTRY_VERIFY2_WITH_TIMEOUT(count(barLines(), failure) <= before, qPrintable(barLines().join(" | ")), 10000);
        QTRY_VERIFY2_WITH_TIMEOUT(count(tipTexts(), failure) == 0, qPrintable(tipTexts().join(" | ")), 10000);
        if (road == "test")   // the camera's answer is what went well
            QTRY_COMPARE_WITH_TIMEOUT(findIn(find(subPage), QStringLiteral("visionAnswer"))->property("text").toString(),
                                      QString::fromStdString(sim::state().conveyor.cameraReply), 10000);
        QVERIFY(pictureWithBar(QStringLiteral("shell_follow_then_accepted_") + tag + QStringLiteral(".png")));
        if (road == "monitor") {
            // The belt as the other cases expect it.
            QVERIFY(tap(item("followMonitor0")));
            QVERIFY(tap(item("followEnable0")));
            QTRY_VERIFY_WITH_TIMEOUT(!item("followEnable0")->property("checked").toBool(), 10000);
        }
    }

    // The operator ends a slow save from the waiting indicator: one tap on 取消, while the
    // bytes are on their way, ends the transfer; the controller's file stays as it was with
    // nothing beside it, the operator is told it was cancelled, and the page is read again
    // before anything is saved.
    void cancelledSaveLeavesTheFile()
    {
        m_server.stop();
        QVERIFY(startServer({"--max-rate-in", "2000"}));
        const QString folder = m_store + "/TecParameter";
        const QByteArray before = controllerBytes();
        QVERIFY(!before.isEmpty());
        const int commits = sim::state().conveyor.belts[0].commits;
        m_messages.clear();
        QObject *dx = find("followCompDX");
        QVERIFY(enterText(dx->property("edit").value<QObject *>(), QStringLiteral("4.5")));
        // The save waits for its transfer inside the tap's handler: the operator's tap on 取消
        // comes in while it waits, once the key is drawn and the bytes are arriving.
        int cancelTaps = 0;
        bool cancelTapped = false;
        QTimer operatorHand;
        operatorHand.setInterval(50);
        connect(&operatorHand, &QTimer::timeout, this, [&] {
            if (!shown(find("waitingCancel")) || arrivingTemporary(folder, "FollowCraftCaliCfg.dat").isEmpty())
                return;
            operatorHand.stop();
            ++cancelTaps;
            cancelTapped = picture(QStringLiteral("shell_follow_cancel_offered.png")) && tap(item("waitingCancel"));
        });
        operatorHand.start();
        QVERIFY(tap(item("followSave")));
        QTRY_COMPARE_WITH_TIMEOUT(cancelTaps, 1, 60000);
        QVERIFY(cancelTapped);
        QTRY_VERIFY_WITH_TIMEOUT(said(QStringLiteral("上传跟随工艺配置文件失败,操作已取消")), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!shown(find("waitingCancel")), 30000);
        QVERIFY(!said(QStringLiteral("下发成功")));
        QCOMPARE(controllerBytes(), before);
        QCOMPARE(sim::state().conveyor.belts[0].commits, commits);
        QTRY_COMPARE_WITH_TIMEOUT(uploadTemporaries(folder, "FollowCraftCaliCfg.dat"), QStringList(), 20000);
        QCOMPARE(QDir(folder).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());

        // Not read any more: the next save is refused until the page reads the file again.
        m_server.stop();
        QVERIFY(startServer());
        m_messages.clear();
        QVERIFY(enterText(dx->property("edit").value<QObject *>(), QStringLiteral("4.75")));
        QVERIFY(tap(item("followSave")));
        QTRY_VERIFY_WITH_TIMEOUT(said(QStringLiteral("不能下发")), 30000);
        QCOMPARE(controllerBytes(), before);
    }
};

QTEST_MAIN(TestFollowCraftShell)
#include "tst_FollowCraftShell.moc"
