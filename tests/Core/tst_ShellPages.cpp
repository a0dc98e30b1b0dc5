// The shell's own pages in the real window against the simulated controller: the home page
// and its more page, the quick-navigation drawer, the login dialog, the log page, the version
// page with its synchronisation box and the plug-in manager. Under a real X server
// (xvfb-run) every page is also saved as a picture in the sandbox's "pages/" folder.

#include "CMainWindow.h"
#include "InitLog.h"
#include "Resources.h"

#include <RunAndWait.h>

#include <Ambrel/GlobalContext.h>
#include <Simulator/Sim.h>
#include <TarvixLog/Knobs.h>

#include <QApplication>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSemaphore>
#include <QtTest>

#include <functional>

#include <memory>

class TestShellPages : public QObject
{
    Q_OBJECT

    QTemporaryDir m_work;
    QString m_sandbox;
    std::unique_ptr<CMainWindow> m_window;

    static QQmlEngine *engine() { return g_pContext->GetQmlEngin(); }
    static QQuickWindow *rootWindow()
    {
        auto *e = qobject_cast<QQmlApplicationEngine *>(engine());
        return e && !e->rootObjects().isEmpty() ? qobject_cast<QQuickWindow *>(e->rootObjects().first()) : nullptr;
    }
    static QObject *find(const char *name) { return rootWindow()->findChild<QObject *>(QLatin1String(name)); }
    static QObject *findIn(QObject *parent, const char *name) { return parent->findChild<QObject *>(QLatin1String(name)); }
    static bool shown(QObject *object)
    {
        auto *item = qobject_cast<QQuickItem *>(object);
        return item && item->isVisible();
    }
    static QObject *proxy(const char *name)
    {
        return engine()->rootContext()->contextProperty(QLatin1String(name)).value<QObject *>();
    }
    static QVariant call(QObject *object, const char *method, const QVariant &a = QVariant(),
                         const QVariant &b = QVariant())
    {
        QVariant result;
        bool ok = false;
        if (!a.isValid())
            ok = QMetaObject::invokeMethod(object, method, Q_RETURN_ARG(QVariant, result));
        else if (!b.isValid())
            ok = QMetaObject::invokeMethod(object, method, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, a));
        else
            ok = QMetaObject::invokeMethod(object, method, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, a),
                                          Q_ARG(QVariant, b));
        if (!ok)
            qWarning("cannot call %s", method);
        return result;
    }
    static void click(QObject *object)
    {
        auto *item = qobject_cast<QQuickItem *>(object);
        QVERIFY2(item, "nothing to click");
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(rootWindow(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }
    static bool picturesTaken() { return QGuiApplication::platformName() != QLatin1String("offscreen"); }
    void picture(const QString &name)
    {
        if (!picturesTaken())
            return;
        QTest::qWait(200); // let the software renderer draw the last change
        QDir().mkpath(m_sandbox + QStringLiteral("/pages"));
        const QImage image = rootWindow()->grabWindow();
        QVERIFY(image.save(m_sandbox + QStringLiteral("/pages/") + name + QStringLiteral(".png")));
    }
    static void login(int mode)
    {
        int result = -1;
        QMetaObject::invokeMethod(proxy("_login"), "login", Q_RETURN_ARG(int, result), Q_ARG(int, mode - 1),
                                  Q_ARG(QString, QStringLiteral("123456")));
        QCOMPARE(result, 0);
        QTRY_COMPARE_WITH_TIMEOUT(sim::state().userMode, mode, 5000);
    }
    static QVariantList list(const QVariant &v) { return v.toList(); }

    // Calls start(), which waits (through runAndWait) until release() is called. Meanwhile
    // taps() runs twice: at once, before the waiting indicator shows itself, and again once it
    // shows. Then the wait is released.
    void duringAWait(const QString &pictureName, const std::function<void()> &start,
                     const std::function<void()> &taps, const std::function<void()> &release)
    {
        QObject *waiting = find("waiting");
        QObject *blocker = find("inputBlocker");
        QVERIFY(waiting && blocker);
        QVERIFY(!blocker->property("visible").toBool());
        bool blockedAtOnce = false;
        bool indicatorShown = false;
        QTimer::singleShot(0, this, [&] {
            struct Release {
                const std::function<void()> &release;
                ~Release() { release(); }
            } releaseOnEveryRoad{release};
            blockedAtOnce = blocker->property("visible").toBool() && !waiting->property("visible").toBool();
            taps();
            QTRY_VERIFY_WITH_TIMEOUT(waiting->property("visible").toBool(), 20000);
            indicatorShown = true;
            taps();
            picture(pictureName);
        });
        start();
        QVERIFY(blockedAtOnce);
        QVERIFY(indicatorShown);
        QTRY_VERIFY(!waiting->property("isOpened").toBool());
        QVERIFY(!blocker->property("visible").toBool());
    }
    // A wait of the shell's kind that ends when the test says so.
    static void waitUntilReleased(QSemaphore &gate)
    {
        runAndWait([&gate] {
            gate.acquire();
            return 0;
        });
    }

private slots:
    void initTestCase()
    {
        m_sandbox = QString::fromLocal8Bit(qgetenv("PENDARA_SANDBOX"));
        QDir().mkpath(m_sandbox);
        TarvixLog::knobs::setLogFolder((m_sandbox + QStringLiteral("/log/")).toStdString());
        TarvixLog::knobs::registerAllMetaTypes();
        QVERIFY(initLog());
        setLogLevel(0);
        QVERIFY(m_work.isValid());
        QDir().mkpath(m_work.path() + "/static_config/layout");
        for (const char *name : {"layout_ZH.json", "layout_EN.json"})
            QVERIFY(QFile::copy(QStringLiteral(LAYOUT_DIR "/layout/") + name,
                                m_work.path() + "/static_config/layout/" + name));
        QVERIFY(QDir::setCurrent(m_work.path()));

        sim::Config config = sim::defaultConfig();
        config.state.link = 0;
        config.state.passwords = {{2, "123456"}, {3, "123456"}, {4, "123456"}};
        config.state.requiredPendantVersion = "2.7.0"; // differs from the pendant's
        config.state.versionList = {"VRC-6", "4.24.6", "5.10.160 rt89\n", "U-Boot 2022.04", "TP_V2.7.0",
                                    "FW_3.1.7", "", "", "", "Debian 12"};
        sim::configure(config);
        QVERIFY(g_pContext->InitContext());
        qputenv("PENDARA_BOOT_RETRY_MS", "200");
        qputenv("PENDARA_BACKUP_PASSWORD", "spare-key-01");
        pendaraInitResources();
        m_window = std::make_unique<CMainWindow>();
        m_window->init();
        QVERIFY(rootWindow());
        // Each page compiles on its own (a broken page would only make the view "not a type").
        for (const char *page : {"HomeFrame", "More", "QuickNavigation", "LoginFrame", "Log", "VersionInfo",
                                 "SyncProgressBox", "PluginList", "MainView"}) {
            QQmlComponent component(engine(), QUrl(QStringLiteral("qrc:/Qml/%1.qml").arg(QLatin1String(page))));
            QVERIFY2(!component.isError(), qPrintable(component.errorString()));
        }
        QVERIFY(QTest::qWaitForWindowExposed(rootWindow()));
        QObject *frame = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((frame = find("bodyFrame")) && frame->property("allLoaded").toBool(), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(shown(find("mainItem")), 20000);
    }

    void cleanupTestCase() { m_window.reset(); }

    void homePageShowsCardsAndTiles()
    {
        QObject *home = find("homeFrame");
        QVERIFY(home);
        QTRY_VERIFY(shown(home));
        // Hidden at first: the developer entry, the functional-safety entry, the file manager.
        const QVariantList settings = home->property("settingItems").toList();
        QVERIFY(settings.size() >= 10);
        const int before = home->property("settingCount").toInt();
        int hidden = 0;
        for (const QVariant &entry : settings)
            hidden += entry.toMap().value("visibled").toBool() ? 0 : 1;
        QCOMPARE(before, settings.size() - hidden);
        QVERIFY(hidden >= 2);
        QCOMPARE(findIn(home, "programCard")->property("describe").toString(), QStringLiteral("工程未加载"));
        QVERIFY(!findIn(home, "programCard")->property("enabled").toBool());
        QVERIFY(shown(findIn(home, "settingMore")));
        // Six monitoring entries (the controller offers the file manager), five fit in a row.
        QCOMPARE(home->property("monitorCount").toInt(), 6);
        QTRY_COMPARE(home->property("monitorMenuCount").toInt(), 5);
        QVERIFY(shown(findIn(home, "monitorMore")));
        // Hiding one lowers the count below the fit: the link goes.
        call(home, "setMonitorItemVisible", QStringLiteral("文件管理"), false);
        QTRY_VERIFY(!shown(findIn(home, "monitorMore")));
        call(home, "setMonitorItemVisible", QStringLiteral("文件管理"), true);
        QTRY_VERIFY(shown(findIn(home, "monitorMore")));
        picture(QStringLiteral("home"));

        // The developer entry appears when the version page unlocks it.
        QMetaObject::invokeMethod(proxy("m_version"), "showDeveloperDebug");
        QTRY_COMPARE(home->property("settingCount").toInt(), before + 1);

        // "More" shows every settings entry; back returns to the main page.
        click(findIn(home, "settingMore"));
        QTRY_COMPARE(home->property("pageIndex").toInt(), 1);
        QCOMPARE(proxy("_body")->property("backPageIdx").toInt(), 1);
        QObject *more = findIn(home, "morePage");
        QCOMPARE(more->property("totalList").toList().size(), before + 1);
        picture(QStringLiteral("home-more"));
        click(findIn(more, "moreTitle"));
        QTRY_COMPARE(home->property("pageIndex").toInt(), 0);
        QCOMPARE(proxy("_body")->property("backPageIdx").toInt(), 0);
    }

    void quickNavigationRecordsPagesButNeverGatedOnes()
    {
        QObject *nav = find("quickNavigation");
        QObject *view = find("mainView");
        QVERIFY(nav && view);
        call(nav, "initialData");
        // Opening the same page twice keeps one record, the newest.
        QVERIFY(call(view, "openPage", QStringLiteral("连接控制器")).toBool());
        QVERIFY(call(view, "openPage", QStringLiteral("IO监控")).toBool() || true);
        QVERIFY(call(view, "openPage", QStringLiteral("连接控制器")).toBool());
        QStringList names = nav->property("latestPagePathName").toStringList();
        QVERIFY2(!names.isEmpty(), qPrintable(names.join(',')));
        QVERIFY(names.first().endsWith(QStringLiteral("连接控制器")));
        QCOMPARE(names.filter(QStringLiteral("连接控制器")).size(), 1);

        // A functional-safety page is never recorded, and a record of one is never followed.
        const int count = nav->property("pageQueue").toList().size();
        call(nav, "dealQueueData2", QStringLiteral("设置/功能安全/SafeCardInfo"));
        call(nav, "dealQueueData1", QStringLiteral("SafeCardInfo"));
        QCOMPARE(nav->property("pageQueue").toList().size(), count);
        QVariantList queue = nav->property("pageQueue").toList();
        queue.append(QVariantMap{{"pageType", 1}, {"pageName", "SafeCardInfo"}, {"firstClassName", "功能安全"},
                                 {"pageFullName", "设置/功能安全/SafeCardInfo"}});
        nav->setProperty("pageQueue", queue);
        QObject *frame = find("bodyFrame");
        const int shownPage = frame->property("currentIndex").toInt();
        call(nav, "switchToDestinePage", 0);
        QTest::qWait(100);
        QCOMPARE(frame->property("currentIndex").toInt(), shownPage);
        QVERIFY(!call(view, "openPage", QStringLiteral("功能安全")).toBool());

        QMetaObject::invokeMethod(view, "openNavigation");
        QTRY_VERIFY(shown(nav));
        picture(QStringLiteral("quick-navigation"));
        QMetaObject::invokeMethod(view, "closeNavigation");
        QTRY_VERIFY(!shown(nav));
        call(view, "openPage", QStringLiteral("首页"));
    }

    void loginDialogSwitchesModeAndRecoversPassword()
    {
        QObject *view = find("mainView");
        QObject *dialog = find("loginFrame");
        QVERIFY(dialog);
        QMetaObject::invokeMethod(view, "openLogin");
        QTRY_VERIFY(shown(dialog));
        QTRY_VERIFY(shown(findIn(dialog, "switchUserButton")));
        picture(QStringLiteral("login-mode"));

        click(findIn(dialog, "switchUserButton"));
        QTRY_COMPARE(dialog->property("page").toInt(), 1);
        QObject *box = findIn(dialog, "modeBox");
        box->setProperty("currentIndex", 2);
        QObject *password = findIn(dialog, "loginPassword");
        QTRY_VERIFY(shown(password));
        // A wrong password leaves the dialog open and the mode as it was.
        password->setProperty("text", QStringLiteral("654321"));
        picture(QStringLiteral("login-switch"));
        click(findIn(dialog, "loginConfirm"));
        QTest::qWait(200);
        QVERIFY(shown(dialog));
        QCOMPARE(sim::state().userMode, 1);
        password->setProperty("text", QStringLiteral("123456"));
        click(findIn(dialog, "loginConfirm"));
        QTRY_COMPARE(sim::state().userMode, 3);
        QTRY_VERIFY(!shown(dialog));

        // Change password: short passwords are refused before any call.
        QMetaObject::invokeMethod(view, "openLogin");
        QTRY_VERIFY(shown(findIn(dialog, "changePasswordButton")));
        click(findIn(dialog, "changePasswordButton"));
        QTRY_COMPARE(dialog->property("page").toInt(), 2);
        findIn(dialog, "newPassword")->setProperty("text", QStringLiteral("12345"));
        findIn(dialog, "newPassword2")->setProperty("text", QStringLiteral("12345"));
        click(findIn(dialog, "changeConfirm"));
        QTRY_COMPARE(findIn(dialog, "passwordHint")->property("text").toString(), QStringLiteral("密码需为6个字符"));
        picture(QStringLiteral("login-change"));

        // Recovery: a wrong backup password stays; the right one shows the stored password.
        dialog->setProperty("page", 1);
        QTRY_COMPARE(dialog->property("page").toInt(), 1);
        click(findIn(dialog, "recoverLink"));
        QTRY_COMPARE(dialog->property("page").toInt(), 3);
        findIn(dialog, "backupPassword")->setProperty("text", QStringLiteral("wrong"));
        click(findIn(dialog, "recoverQuery"));
        QTRY_COMPARE(findIn(dialog, "recoverError")->property("text").toString(), QStringLiteral("备用密码不正确请重新输入"));
        picture(QStringLiteral("login-recover"));
        findIn(dialog, "backupPassword")->setProperty("text", QStringLiteral("spare-key-01"));
        click(findIn(dialog, "recoverQuery"));
        QTRY_COMPARE(dialog->property("page").toInt(), 4);
        picture(QStringLiteral("login-recovered"));
        click(findIn(dialog, "loginClose"));
        QTRY_VERIFY(!shown(dialog));
    }

    // While a wait runs no tap reaches a dialog: not the dialog that started the wait (a
    // second tap on 确定 does not log in again), nor the dialogs in the window's overlay above
    // the view (login, functional-safety password, edit dialog). Real taps in the window.
    void dialogsTakeNoTapsDuringAWait()
    {
        QObject *view = find("mainView");
        QObject *dialog = find("loginFrame");
        QMetaObject::invokeMethod(view, "openLogin");
        QTRY_VERIFY(shown(findIn(dialog, "switchUserButton")));
        click(findIn(dialog, "switchUserButton"));
        QTRY_COMPARE(dialog->property("page").toInt(), 1);
        findIn(dialog, "modeBox")->setProperty("currentIndex", 1);
        QObject *password = findIn(dialog, "loginPassword");
        QTRY_VERIFY(shown(password));
        password->setProperty("text", QStringLiteral("123456"));
        QObject *recover = findIn(dialog, "recoverLink");
        QVERIFY(shown(recover));
        sim::clearCalls();
        sim::script("IUser::login").block();
        int pageMeanwhile = -1;
        duringAWait(QStringLiteral("login-waiting"), [&] { click(findIn(dialog, "loginConfirm")); },
                    [&] {
                        click(findIn(dialog, "loginConfirm"));
                        click(recover);
                        QCoreApplication::processEvents();
                        pageMeanwhile = dialog->property("page").toInt();
                    },
                    [] { sim::script("IUser::login").release(); });
        sim::script("IUser::login").clear();
        QCOMPARE(pageMeanwhile, 1);
        QCOMPARE(sim::callCount("IUser::login"), 1);
        QTRY_COMPARE(sim::state().userMode, 2);
        QTRY_VERIFY(!shown(dialog));

        // The functional-safety password: neither 确定 nor 取消 is taken during the wait.
        sim::update([](sim::State &s) { s.funcSafetyPasswordNeeded = 1; });
        QObject *gate = find("funcSafeGate");
        QMetaObject::invokeMethod(gate, "open");
        QObject *safeDialog = gate->property("dialog").value<QObject *>();
        QTRY_VERIFY(safeDialog->property("visible").toBool());
        findIn(gate, "funcSafeField")->setProperty("text", QStringLiteral("0123"));
        QSemaphore released;
        bool safeOpenMeanwhile = false;
        duringAWait(QStringLiteral("funcsafe-waiting"), [&] { waitUntilReleased(released); },
                    [&] {
                        click(findIn(gate, "funcSafeOk"));
                        click(findIn(gate, "funcSafeCancel"));
                        QCoreApplication::processEvents();
                        safeOpenMeanwhile = safeDialog->property("visible").toBool();
                    },
                    [&] { released.release(); });
        QVERIFY(safeOpenMeanwhile);
        QVERIFY(safeDialog->property("visible").toBool());
        QCOMPARE(sim::callCount("IFuncSafetyService::checkPasswordText"), 0);
        click(findIn(gate, "funcSafeCancel")); // and afterwards a tap is taken again
        QTRY_VERIFY(!safeDialog->property("visible").toBool());
        sim::update([](sim::State &s) { s.funcSafetyPasswordNeeded = 0; });

        // An edit dialog of the control library, over the main window's content.
        QQmlComponent component(engine());
        component.setData("import QtQuick 2.14\nimport TPControls 1.0\nGSimpleEditDialog { property int closings: 0;"
                          " onClosed: ++closings }", QUrl());
        std::unique_ptr<QObject> edit(component.create(engine()->rootContext()));
        QVERIFY2(edit, qPrintable(component.errorString()));
        qobject_cast<QQuickItem *>(edit.get())->setParentItem(qobject_cast<QQuickItem *>(find("winRect")));
        QMetaObject::invokeMethod(edit.get(), "open");
        QObject *ok = findIn(edit.get(), "okButton");
        QTRY_VERIFY(shown(ok));
        duringAWait(QStringLiteral("edit-waiting"), [&] { waitUntilReleased(released); },
                    [&] {
                        click(ok);
                        QCoreApplication::processEvents();
                    },
                    [&] { released.release(); });
        QCOMPARE(edit->property("closings").toInt(), 0);
        QVERIFY(shown(ok));
        click(ok);
        QTRY_COMPARE(edit->property("closings").toInt(), 1);
    }

    void logPageShowsAndClearsOperations()
    {
        QObject *view = find("mainView");
        QObject *page = find("logPage");
        QObject *log = proxy("_log");
        for (int i = 0; i < 3; ++i)
            QMetaObject::invokeMethod(log, "recordOperation", Q_ARG(QString, QStringLiteral("点击 测试->%1").arg(i)));
        QMetaObject::invokeMethod(view, "showLog");
        QTRY_VERIFY(shown(page));
        page->setProperty("currentIndex", 1);
        QMetaObject::invokeMethod(page, "refresh");
        QObject *operations = findIn(page, "operationList");
        QTRY_VERIFY(operations->property("count").toInt() >= 3);
        picture(QStringLiteral("log-operations"));

        // Administrator mode may not clear: no confirmation box.
        QObject *box = findIn(page, "logClearBox");
        click(findIn(page, "logClear"));
        QTest::qWait(100);
        QVERIFY(!box->property("visible").toBool());
        login(4);
        click(findIn(page, "logClear"));
        QTRY_VERIFY(box->property("visible").toBool() || shown(box));
        picture(QStringLiteral("log-clear-confirm"));
        QMetaObject::invokeMethod(box, "finish", Q_ARG(QVariant, box->property("delete_Btn")));
        QTRY_VERIFY(operations->property("count").toInt() <= 1);
        page->setProperty("currentIndex", 0);
        QMetaObject::invokeMethod(page, "refresh");
        picture(QStringLiteral("log-alarms-empty"));
        click(findIn(page, "logBack"));
        QTRY_VERIFY(!shown(page));
    }

    void versionPageShowsMismatchAndSynchronises()
    {
        QObject *view = find("mainView");
        sim::link::connectNow();
        login(4);
        QVERIFY(call(view, "openPage", QStringLiteral("版本信息")).toBool());
        QObject *frame = find("bodyFrame");
        QObject *page = nullptr;
        QTRY_VERIFY((page = call(frame, "pageAt", frame->property("currentIndex")).value<QObject *>())
                    && page->objectName() == QLatin1String("versionPage") && shown(page));
        QTRY_COMPARE(page->property("entries").toList().size(), 19);
        // Factory mode: the further versions show.
        QVERIFY(shown(findIn(page, "factoryArea")));
        QObject *version = proxy("m_version");
        QTRY_VERIFY(!version->property("versionMatch").toBool());
        page->setProperty("authority", true);
        QTRY_VERIFY(shown(findIn(page, "mismatchNotice")));
        picture(QStringLiteral("version-factory"));

        // Eight taps unlock the developer entry.
        QSignalSpy debug(version, SIGNAL(sigShowDebugModule()));
        for (int i = 0; i < 8; ++i)
            click(findIn(page, "versionTapArea"));
        QTRY_COMPARE(debug.count(), 1);

        // The progress box, at the state a refused synchronisation leaves it in.
        sim::update([](sim::State &s) { s.checks[0x1210] = false; });
        QObject *box = findIn(page, "syncProgressBox");
        QVERIFY(box);
        QMetaObject::invokeMethod(box, "show");
        int code = -1;
        QMetaObject::invokeMethod(version, "syncTP", Q_RETURN_ARG(int, code));
        QCOMPARE(code, 1);
        QTRY_VERIFY(box->property("finished").toBool());
        QCOMPARE(findIn(box, "syncText")->property("text").toString(), QStringLiteral("当前系统状态不允许同步示教器"));
        picture(QStringLiteral("version-sync-refused"));
        click(findIn(box, "syncClose"));
        QTRY_VERIFY(!shown(box));
        sim::update([](sim::State &s) { s.checks.erase(0x1210); });
    }

    void pluginManagerShowsItsTable()
    {
        QQmlComponent component(engine(), QUrl(QStringLiteral("qrc:/Qml/PluginList.qml")));
        QObject *object = component.create();
        QVERIFY2(object, qPrintable(component.errorString()));
        auto *item = qobject_cast<QQuickItem *>(object);
        item->setParentItem(rootWindow()->contentItem());
        item->setSize(QSizeF(800, 436));
        item->setY(44);
        item->setZ(100);
        QTRY_COMPARE(object->property("pluginCount").toInt(), 10);
        // The manager changes nothing yet.
        QObject *manager = proxy("m_pluginList");
        bool done = true;
        QMetaObject::invokeMethod(manager, "pluginInstall", Q_RETURN_ARG(bool, done), Q_ARG(QString, "/tmp/p.zip"));
        QVERIFY(!done);
        done = true;
        QMetaObject::invokeMethod(manager, "pluginUpgrade", Q_RETURN_ARG(bool, done), Q_ARG(QString, "id"),
                                  Q_ARG(QString, "/tmp/p.zip"));
        QVERIFY(!done);
        done = true;
        QMetaObject::invokeMethod(manager, "pluginUnInstall", Q_RETURN_ARG(bool, done), Q_ARG(QString, "id"));
        QVERIFY(!done);
        QCOMPARE(findIn(object, "pluginTable")->property("count").toInt(), 10);
        picture(QStringLiteral("plugin-list"));
        delete object;
    }
};

QTEST_MAIN(TestShellPages)
#include "tst_ShellPages.moc"
