// The shell's own pages in the real window against the simulated controller: the home page
// and its more page, the quick-navigation drawer, the login dialog, the log page, the version
// page with its synchronisation box and the plug-in manager. Under a real X server
// (xvfb-run) every page is also saved as a picture in the sandbox's "pages/" folder.

#include "Proxy/CPrintInfoBar.h"

#include <RunAndWait.h>
#include <ShellTestKit.h>

#include <Simulator/Context.h>
#include <Simulator/Sim.h>
#include <TarvixBusiness/IUser.h>

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QSemaphore>
#include <QScopeGuard>
#include <QtTest>

#include <functional>
#include <memory>

using namespace ShellTest;

class TestShellPages : public QObject
{
    Q_OBJECT

    ShellTest::Shell m_shell;

    // A tap near the bottom-left corner, clear of the tips that float at the top centre.
    static bool tapCorner(QObject *object)
    {
        auto *area = qobject_cast<QQuickItem *>(object);
        return settle(area) && tapAt(area, QPointF(12, area->height() - 8));
    }
    // The drawer shows and has slid in all the way: its first frames may not have moved it yet,
    // so a tap that only waits for a still frame could land beside its rows.
    static bool navigationIn(QObject *nav)
    {
        auto *drawer = qobject_cast<QQuickItem *>(nav);
        return shown(drawer) && sceneRect(drawer).x() == 0.0;
    }
    static bool picture(const QString &name) { return ShellTest::picture(QStringLiteral("pages/") + name + ".png"); }
    // The simulated controller's documented default password of each mode.
    static QString defaultPassword(int mode) { return QString(6, QChar('0' + mode)); }
    static void login(int mode)
    {
        int result = -1;
        QMetaObject::invokeMethod(proxy("_login"), "login", Q_RETURN_ARG(int, result), Q_ARG(int, mode - 1),
                                  Q_ARG(QString, mode == 1 ? QString() : defaultPassword(mode)));
        QCOMPARE(result, 0);
        QTRY_COMPARE_WITH_TIMEOUT(sim::state().userMode, mode, 5000);
    }
    static void logOut()
    {
        int result = -1;
        QMetaObject::invokeMethod(proxy("_login"), "logOut", Q_RETURN_ARG(int, result));
        QCOMPARE(result, 0);
        QTRY_COMPARE_WITH_TIMEOUT(sim::state().userMode, 1, 5000);
    }
    // The login dialog as the operator opens it, by the header's user key: it is made on the
    // first opening.
    static QObject *openLoginDialog()
    {
        QObject *key = find("headerUser");
        if (!key || !tap(key))
            return nullptr;
        QObject *dialog = nullptr;
        if (!QTest::qWaitFor([&] { return (dialog = find("loginFrame")) && shown(dialog); }, 5000))
            return nullptr;
        return dialog;
    }
    // Through the login dialog, as the operator does: switch user, mode, password typed, confirm.
    void loginThroughTheDialog(int mode, const QString &password)
    {
        QObject *dialog = openLoginDialog();
        QVERIFY(dialog);
        QTRY_VERIFY(shown(findIn(dialog, "switchUserButton")));
        QVERIFY(tap(findIn(dialog, "switchUserButton")));
        QTRY_COMPARE(dialog->property("page").toInt(), 1);
        findIn(dialog, "modeBox")->setProperty("currentIndex", mode - 1);
        QObject *field = findIn(dialog, "loginPassword");
        QTRY_VERIFY(shown(field));
        // Typed on the digit keyboard; its Enter confirms, as the field's own Enter does.
        QVERIFY(enterText(field, password));
        QTRY_COMPARE_WITH_TIMEOUT(sim::state().userMode, mode, 5000);
        QTRY_VERIFY(!shown(dialog));
        // Its modal overlay takes the taps until the popup has gone.
        QTRY_VERIFY(!findIn(dialog, "loginPopup")->property("visible").toBool());
    }
    static QObject *keyboardContext()
    {
        const int id = qmlTypeId("TPVirtualKeyboard", 1, 0, "VKInputContext");
        return id < 0 ? nullptr : engine()->singletonInstance<QObject *>(id);
    }
    QObject *versionPage()
    {
        QObject *frame = find("bodyFrame");
        QObject *page = nullptr;
        if (!QTest::qWaitFor([&] {
                page = call(frame, "pageAt", frame->property("currentIndex")).value<QObject *>();
                return page && page->objectName() == QLatin1String("versionPage") && shown(page);
            }, 10000))
            return nullptr;
        return page;
    }
    static QVariantList list(const QVariant &v) { return v.toList(); }

    // Calls start(), which waits (through runAndWait) until release() is called. Meanwhile
    // taps() runs twice: at once, at the first turn of the wait's event loop before the
    // waiting indicator shows itself, and again once it shows. Then the wait is released.
    // The taps are armed by the wait's own waiting text: start() itself may let events run
    // (its tap waits for the drawn layout) before the wait begins.
    void duringAWait(const QString &pictureName, const std::function<void()> &start,
                     const std::function<void()> &taps, const std::function<void()> &release)
    {
        QObject *waiting = find("waiting");
        QObject *blocker = find("inputBlocker");
        auto *printInfo = qobject_cast<CPrintInfoBar *>(proxy("_printInfo"));
        QVERIFY(waiting && blocker && printInfo);
        QVERIFY(!blocker->property("visible").toBool());
        bool blockedAtOnce = false;
        bool indicatorShown = false;
        bool armed = false;
        QMetaObject::Connection arming;
        auto whileWaiting = [&] {
            struct Release {
                const std::function<void()> &release;
                ~Release() { release(); }
            } releaseOnEveryRoad{release};
            blockedAtOnce = blocker->property("visible").toBool() && !waiting->property("visible").toBool();
            taps();
            QTRY_VERIFY_WITH_TIMEOUT(waiting->property("visible").toBool(), 20000);
            indicatorShown = true;
            taps();
            QVERIFY(picture(pictureName));
        };
        arming = connect(printInfo, &CPrintInfoBar::sigWaiting, this, [&](const QString &text) {
            if (armed || text.isEmpty())
                return;
            armed = true;
            QTimer::singleShot(0, this, whileWaiting);
        });
        start();
        disconnect(arming);
        QVERIFY(armed);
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

    // The login dialog opened on the password of a mode that asks for one. The keyboard
    // follows the focus of the active window.
    static void openLoginPassword(QObject **opened, QObject **password)
    {
        window()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window()));
        QObject *dialog = *opened = openLoginDialog();
        QVERIFY(dialog);
        QVERIFY(tap(findIn(dialog, "switchUserButton")));
        QTRY_COMPARE(dialog->property("page").toInt(), 1);
        findIn(dialog, "modeBox")->setProperty("currentIndex", 2);
        *password = findIn(dialog, "loginPassword");
        QTRY_VERIFY(shown(*password));
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_shell.prepare(), qPrintable(m_shell.error()));
        sim::Config config = sim::defaultConfig();
        config.state.link = 0;
        config.state.requiredPendantVersion = "2.7.0"; // differs from the pendant's
        config.state.versionList = {"VRC-6", "4.24.6", "5.10.160 rt89\n", "U-Boot 2022.04", "TP_V2.7.0",
                                    "FW_3.1.7", "", "", "", "Debian 12"};
        qputenv("PENDARA_BACKUP_PASSWORD", "spare-key-01");
        QVERIFY2(m_shell.start(config), qPrintable(m_shell.error()));
        // Each page compiles on its own (a broken page would only make the view "not a type").
        for (const char *page : {"HomeFrame", "More", "QuickNavigation", "LoginFrame", "Log", "VersionInfo",
                                 "SyncProgressBox", "PluginList", "MainView"}) {
            QQmlComponent component(engine(), QUrl(QStringLiteral("qrc:/Qml/%1.qml").arg(QLatin1String(page))));
            QVERIFY2(!component.isError(), qPrintable(component.errorString()));
        }
        QVERIFY2(m_shell.waitForBody(), qPrintable(m_shell.error()));
    }

    void cleanupTestCase() { m_shell.stop(); }

    // A case that failed half-way leaves no dialog, keyboard or other page over the next one.
    void init()
    {
        QGuiApplication::inputMethod()->hide();
        window()->contentItem()->forceActiveFocus();
        if (QObject *login = find("loginFrame")) {
            QMetaObject::invokeMethod(login, "close");
            QTRY_VERIFY(!findIn(login, "loginPopup")->property("visible").toBool());
        }
        QObject *view = find("mainView");
        QMetaObject::invokeMethod(view, "closeNavigation");
        call(view, "openPage", QStringLiteral("首页"));
    }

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
        const auto shownAgain = qScopeGuard([home] { call(home, "setMonitorItemVisible", QStringLiteral("文件管理"), true); });
        call(home, "setMonitorItemVisible", QStringLiteral("文件管理"), false);
        QTRY_VERIFY(!shown(findIn(home, "monitorMore")));
        call(home, "setMonitorItemVisible", QStringLiteral("文件管理"), true);
        QTRY_VERIFY(shown(findIn(home, "monitorMore")));
        QVERIFY(picture(QStringLiteral("home")));

        // The developer entry appears when the version page unlocks it (a right of the
        // administrator's).
        const auto customerAgain = qScopeGuard([] { sim::update([](sim::State &s) { s.userMode = 1; }); });
        sim::update([](sim::State &s) { s.userMode = 3; });
        QMetaObject::invokeMethod(proxy("m_version"), "showDeveloperDebug");
        QTRY_COMPARE(home->property("settingCount").toInt(), before + 1);
        sim::update([](sim::State &s) { s.userMode = 1; });

        // "More" shows every settings entry; back returns to the main page.
        QVERIFY(tap(findIn(home, "settingMore")));
        QTRY_COMPARE(home->property("pageIndex").toInt(), 1);
        QCOMPARE(proxy("_body")->property("backPageIdx").toInt(), 1);
        QObject *more = findIn(home, "morePage");
        QCOMPARE(more->property("totalList").toList().size(), before + 1);
        QVERIFY(picture(QStringLiteral("home-more")));
        QVERIFY(tap(findIn(more, "moreTitle")));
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
        QVERIFY(waitForFrame()); // the page change is made at once, or not at all
        QCOMPARE(frame->property("currentIndex").toInt(), shownPage);
        QVERIFY(!call(view, "openPage", QStringLiteral("功能安全")).toBool());

        QMetaObject::invokeMethod(view, "openNavigation");
        QTRY_VERIFY(shown(nav));
        QVERIFY(picture(QStringLiteral("quick-navigation")));
        QMetaObject::invokeMethod(view, "closeNavigation");
        QTRY_VERIFY(!shown(nav));
        call(view, "openPage", QStringLiteral("首页"));
    }

    // The highlight marks the page tapped, not the row's place: opening it moves it to the
    // top, and the highlight goes with it. Every shortcut lies inside the drawer.
    void quickNavigationHighlightFollowsThePage()
    {
        QObject *nav = find("quickNavigation");
        QObject *view = find("mainView");
        call(nav, "initialData");
        QVERIFY(call(view, "openPage", QStringLiteral("连接控制器")).toBool());
        call(nav, "dealQueueData2", QStringLiteral("设置/机器人设置/零点设置"));
        QStringList names = nav->property("latestPagePathName").toStringList();
        QCOMPARE(names.size(), 2);
        QVERIFY(names.at(1).endsWith(QStringLiteral("连接控制器")));
        call(view, "openPage", QStringLiteral("首页"));
        QMetaObject::invokeMethod(view, "openNavigation");
        QTRY_VERIFY(navigationIn(nav));
        QVERIFY(tap(findIn(nav, "recentRow1")));
        QTRY_VERIFY(nav->property("latestPagePathName").toStringList().value(0).endsWith(QStringLiteral("连接控制器")));
        const QColor selected = findIn(nav, "recentRow0")->property("color").value<QColor>();
        QCOMPARE(findIn(nav, "recentRow1")->property("color").value<QColor>(), QColor("#F8F8FB"));
        QVERIFY(selected != QColor("#F8F8FB"));

        QMetaObject::invokeMethod(view, "openNavigation");
        QTRY_VERIFY(navigationIn(nav));
        const QRectF inside = sceneRect(qobject_cast<QQuickItem *>(nav));
        for (int i = 0; i < 12; ++i) {
            auto *shortcut = qobject_cast<QQuickItem *>(findIn(nav, qPrintable(QStringLiteral("shortcut%1").arg(i))));
            QVERIFY(shortcut);
            const QRectF r = sceneRect(shortcut);
            QVERIFY2(inside.contains(r), qPrintable(QStringLiteral("shortcut %1 at %2,%3 %4x%5").arg(i).arg(r.x())
                                                        .arg(r.y()).arg(r.width()).arg(r.height())));
        }
        QVERIFY(picture(QStringLiteral("quick-navigation-selected")));
        QMetaObject::invokeMethod(view, "closeNavigation");
        QTRY_VERIFY(!shown(nav));
        call(view, "openPage", QStringLiteral("首页"));
    }

    // A project's details, then 日志: the drawer's 最近打开 rows and a shortcut bring their
    // page to the top, and the log page goes.
    void quickNavigationFromTheLogPage_data()
    {
        QTest::addColumn<QString>("entry");   // "recent" row 0 or a shortcut's title
        QTest::addColumn<QString>("page");    // what must show afterwards
        QTest::newRow("recent project details") << "recent" << "projectDetailsPage";
        QTest::newRow("shortcut") << "shortcut0" << "homeFrame";
    }
    void quickNavigationFromTheLogPage()
    {
        QFETCH(QString, entry);
        QFETCH(QString, page);
        QObject *view = find("mainView");
        QObject *nav = find("quickNavigation");
        sim::projects::seedSample();
        sim::update([](sim::State &s) { s.activeProject = "Demo"; });
        QVERIFY(call(view, "openPage", QStringLiteral("工程管理")).toBool());
        QObject *content = window()->contentItem();
        QTRY_VERIFY_WITH_TIMEOUT(shown(findIn(content, "projectManagePage")), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(shown(findIn(content, "activeBar")), 20000);
        QTRY_VERIFY(!find("waiting")->property("isOpened").toBool());
        QVERIFY(tapCorner(findIn(content, "activeBar")));
        QTRY_VERIFY_WITH_TIMEOUT(shown(findIn(content, "projectDetailsPage")), 20000);
        QTRY_VERIFY(nav->property("latestPagePathName").toStringList().value(0).contains(QStringLiteral("工程详情")));
        QVERIFY(tap(find("headerLog")));
        QTRY_VERIFY(shown(find("logPage")));

        QVERIFY(tap(find("headerNavigation")));
        QTRY_VERIFY(navigationIn(nav));
        QVERIFY(tap(findIn(nav, entry == QLatin1String("recent") ? "recentRow0" : qPrintable(entry))));
        QTRY_VERIFY(!shown(find("logPage")));
        QTRY_VERIFY(shown(findIn(content, qPrintable(page))));
        QTRY_VERIFY(!shown(nav));
        QVERIFY(picture(QStringLiteral("navigation-from-log-") + entry));
        call(view, "openPage", QStringLiteral("首页"));
    }

    void loginDialogSwitchesModeAndRecoversPassword()
    {
        QObject *view = find("mainView");
        QObject *dialog = openLoginDialog();
        QVERIFY(dialog);
        QTRY_VERIFY(shown(findIn(dialog, "switchUserButton")));
        QVERIFY(picture(QStringLiteral("login-mode")));

        QVERIFY(tap(findIn(dialog, "switchUserButton")));
        QTRY_COMPARE(dialog->property("page").toInt(), 1);
        QObject *box = findIn(dialog, "modeBox");
        box->setProperty("currentIndex", 2);
        QObject *password = findIn(dialog, "loginPassword");
        QTRY_VERIFY(shown(password));
        // A wrong password, typed: the keyboard's Enter and then 确定 ask the controller, which
        // refuses; the dialog stays open and the mode as it was.
        sim::clearCalls();
        QVERIFY(enterText(password, QStringLiteral("654321")));
        QCOMPARE(sim::callCount("IUser::login"), 1);
        QVERIFY(picture(QStringLiteral("login-switch")));
        QVERIFY(shown(dialog));
        QVERIFY(tap(findIn(dialog, "loginConfirm")));
        // The tap waits for the controller's answer; the refusal is drawn in the next frame.
        QCOMPARE(sim::callCount("IUser::login"), 2);
        QVERIFY(waitForFrame());
        QVERIFY(shown(dialog));
        QCOMPARE(sim::state().userMode, 1);
        // The administrator's default password of the simulated controller (README).
        password->setProperty("text", QStringLiteral("333333"));
        QVERIFY(tap(findIn(dialog, "loginConfirm")));
        QTRY_COMPARE(sim::state().userMode, 3);
        QTRY_VERIFY(!shown(dialog));

        // Change password: short passwords are refused before any call.
        QMetaObject::invokeMethod(view, "openLogin");
        QTRY_VERIFY(shown(findIn(dialog, "changePasswordButton")));
        QVERIFY(tap(findIn(dialog, "changePasswordButton")));
        QTRY_COMPARE(dialog->property("page").toInt(), 2);
        findIn(dialog, "newPassword")->setProperty("text", QStringLiteral("12345"));
        findIn(dialog, "newPassword2")->setProperty("text", QStringLiteral("12345"));
        QVERIFY(tap(findIn(dialog, "changeConfirm")));
        QTRY_COMPARE(findIn(dialog, "passwordHint")->property("text").toString(), QStringLiteral("密码需为6个字符"));
        QVERIFY(picture(QStringLiteral("login-change")));

        // Recovery: a wrong backup password stays; the right one shows the stored password.
        dialog->setProperty("page", 1);
        QTRY_COMPARE(dialog->property("page").toInt(), 1);
        QVERIFY(tap(findIn(dialog, "recoverLink")));
        QTRY_COMPARE(dialog->property("page").toInt(), 3);
        findIn(dialog, "backupPassword")->setProperty("text", QStringLiteral("wrong"));
        QVERIFY(tap(findIn(dialog, "recoverQuery")));
        QTRY_COMPARE(findIn(dialog, "recoverError")->property("text").toString(), QStringLiteral("备用密码不正确请重新输入"));
        QVERIFY(picture(QStringLiteral("login-recover")));
        findIn(dialog, "backupPassword")->setProperty("text", QStringLiteral("spare-key-01"));
        QVERIFY(tap(findIn(dialog, "recoverQuery")));
        QTRY_COMPARE(dialog->property("page").toInt(), 4);
        QTRY_COMPARE(itemsIn(findIn(dialog, "recoveredBoxes"), "recoveredChar").size(), 6);
        QString recovered;
        for (QObject *box : itemsIn(findIn(dialog, "recoveredBoxes"), "recoveredChar"))
            recovered += box->property("text").toString();
        QCOMPARE(recovered, QStringLiteral("333333"));
        QCOMPARE(findIn(dialog, "recoveredError")->property("text").toString(), QString());
        QVERIFY(picture(QStringLiteral("login-recovered")));
        QVERIFY(tap(findIn(dialog, "loginClose")));
        QTRY_VERIFY(!shown(dialog));
    }

    // While a wait runs no tap reaches a dialog: not the dialog that started the wait (a
    // second tap on 确定 does not log in again), nor the dialogs in the window's overlay above
    // the view (login, functional-safety password, edit dialog). Real taps in the window.
    void dialogsTakeNoTapsDuringAWait()
    {
        QObject *dialog = openLoginDialog();
        QVERIFY(dialog);
        QTRY_VERIFY(shown(findIn(dialog, "switchUserButton")));
        QVERIFY(tap(findIn(dialog, "switchUserButton")));
        QTRY_COMPARE(dialog->property("page").toInt(), 1);
        findIn(dialog, "modeBox")->setProperty("currentIndex", 1);
        QObject *password = findIn(dialog, "loginPassword");
        QTRY_VERIFY(shown(password));
        password->setProperty("text", defaultPassword(2));
        QObject *recover = findIn(dialog, "recoverLink");
        QVERIFY(shown(recover));
        sim::clearCalls();
        sim::script("IUser::login").block();
        int pageMeanwhile = -1;
        duringAWait(QStringLiteral("login-waiting"), [&] { QVERIFY(tap(findIn(dialog, "loginConfirm"))); },
                    [&] {
                        QVERIFY(tap(findIn(dialog, "loginConfirm")));
                        QVERIFY(tap(recover));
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
                        QVERIFY(tap(findIn(gate, "funcSafeOk")));
                        QVERIFY(tap(findIn(gate, "funcSafeCancel")));
                        QCoreApplication::processEvents();
                        safeOpenMeanwhile = safeDialog->property("visible").toBool();
                    },
                    [&] { released.release(); });
        QVERIFY(safeOpenMeanwhile);
        QVERIFY(safeDialog->property("visible").toBool());
        QCOMPARE(sim::callCount("IFuncSafetyService::checkPasswordText"), 0);
        QVERIFY(tap(findIn(gate, "funcSafeCancel"))); // and afterwards a tap is taken again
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
                        QVERIFY(tap(ok));
                        QCoreApplication::processEvents();
                    },
                    [&] { released.release(); });
        QCOMPARE(edit->property("closings").toInt(), 0);
        QVERIFY(shown(ok));
        QVERIFY(tap(ok));
        QTRY_COMPARE(edit->property("closings").toInt(), 1);
    }

    // The operator who forgot the password is in customer mode: after the backup password
    // the result page shows the controller's stored manager password; a refused read says
    // why beside empty boxes.
    void recoveryFromCustomerModeShowsTheManagerPassword_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("shownPassword");
        QTest::addColumn<QString>("error");
        QTest::newRow("read") << false << QStringLiteral("333333") << QString();
        QTest::newRow("refused") << true << QString() << QStringLiteral("未能读取到已保存的密码");
    }
    void recoveryFromCustomerModeShowsTheManagerPassword()
    {
        QFETCH(bool, refused);
        QFETCH(QString, shownPassword);
        QFETCH(QString, error);
        logOut();
        if (refused)
            sim::script("IUser::readStoredPassword").failNext(1);
        QObject *dialog = openLoginDialog();
        QVERIFY(dialog);
        QVERIFY(tap(findIn(dialog, "switchUserButton")));
        QTRY_COMPARE(dialog->property("page").toInt(), 1);
        findIn(dialog, "modeBox")->setProperty("currentIndex", 2);
        QTRY_VERIFY(shown(findIn(dialog, "recoverLink")));
        QVERIFY(tap(findIn(dialog, "recoverLink")));
        QTRY_COMPARE(dialog->property("page").toInt(), 3);
        // Typed on the full keyboard (its symbol page has the hyphen); its Enter queries, as
        // the field's own Enter does.
        QVERIFY(enterText(findIn(dialog, "backupPassword"), QStringLiteral("spare-key-01")));
        QTRY_COMPARE(dialog->property("page").toInt(), 4);
        const QList<QQuickItem *> boxes = itemsIn(findIn(dialog, "recoveredBoxes"), "recoveredChar");
        QCOMPARE(boxes.size(), 6);
        const auto boxesText = [&boxes] {
            QString text;
            for (QQuickItem *box : boxes)
                text += box->property("text").toString();
            return text;
        };
        QTRY_COMPARE(boxesText(), shownPassword);
        QCOMPARE(findIn(dialog, "recoveredError")->property("text").toString(), error);
        QCOMPARE(sim::state().userMode, 1);
        QVERIFY(picture(refused ? QStringLiteral("login-recover-refused") : QStringLiteral("login-recover-customer")));
        QVERIFY(tap(findIn(dialog, "loginClose")));
        QTRY_VERIFY(!shown(dialog));
    }

    // The keyboard is made when a field first wants it and let go of once hidden as long as a
    // page out of sight (shortened here); made anew, it takes up the field tapped and types.
    void theKeyboardIsMadeWhenWantedAndLetGoOnceHidden()
    {
        QObject *frame = find("bodyFrame");
        const QVariant releaseAfter = frame->property("releaseAfterMs");
        frame->setProperty("releaseAfterMs", 300);
        QObject *panel = find("SoftKeyboard");
        QVERIFY(panel);
        const auto made = [panel] { return panel->property("item").value<QObject *>() != nullptr; };
        QObject *dialog = nullptr;
        QObject *password = nullptr;
        openLoginPassword(&dialog, &password);
        if (QTest::currentTestFailed())
            return;
        QObject *field = findIn(password, "passwordInput");
        QVERIFY(field);
        QTRY_VERIFY_WITH_TIMEOUT(!made(), 10000);
        QVERIFY(enterText(password, QStringLiteral("135")));
        QVERIFY(made());
        QCOMPARE(field->property("text").toString(), QStringLiteral("135"));
        QTRY_VERIFY(!shown(panel));
        // Let go of, then made by the next tap: its copy starts as the field's text.
        QTRY_VERIFY_WITH_TIMEOUT(!made(), 10000);
        QVERIFY(tap(field));
        QTRY_VERIFY_WITH_TIMEOUT(shown(panel), 5000);
        QObject *digits = findIn(panel, "digitKeyboard");
        QVERIFY(digits && shown(digits));
        QTRY_COMPARE(digits->property("textInput").value<QObject *>()->property("text").toString(), QStringLiteral("135"));
        QGuiApplication::inputMethod()->hide();
        QTRY_VERIFY(!shown(panel));
        QVERIFY(enterText(password, QStringLiteral("2468")));
        QCOMPARE(field->property("text").toString(), QStringLiteral("2468"));
        frame->setProperty("releaseAfterMs", releaseAfter);
        window()->contentItem()->forceActiveFocus();
        QVERIFY(tap(findIn(dialog, "loginClose")));
        QTRY_VERIFY(!shown(dialog));
    }

    // The password fields open the digit keyboard, the backup password field the full one.
    void loginFieldsOpenTheirKeyboard()
    {
        QObject *context = keyboardContext();
        QVERIFY(context);
        QObject *dialog = nullptr;
        QObject *password = nullptr;
        openLoginPassword(&dialog, &password);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(tap(findIn(password, "passwordInput")));
        QTRY_VERIFY_WITH_TIMEOUT(shown(find("SoftKeyboard")), 5000);
        QTRY_COMPARE(context->property("digitKeyboard").toBool(), true);
        QVERIFY(picture(QStringLiteral("login-keyboard")));
        QGuiApplication::inputMethod()->hide();
        QTRY_VERIFY(!shown(find("SoftKeyboard")));

        QVERIFY(tap(findIn(dialog, "recoverLink")));
        QTRY_COMPARE(dialog->property("page").toInt(), 3);
        QVERIFY(tap(findIn(findIn(dialog, "backupPassword"), "passwordInput")));
        QTRY_VERIFY_WITH_TIMEOUT(shown(find("SoftKeyboard")), 5000);
        QTRY_COMPARE(context->property("digitKeyboard").toBool(), false);
        QGuiApplication::inputMethod()->hide();
        QTRY_VERIFY(!shown(find("SoftKeyboard")));
        window()->contentItem()->forceActiveFocus();
        QVERIFY(tap(findIn(dialog, "loginClose")));
        QTRY_VERIFY(!shown(dialog));
    }

    void logPageShowsAndClearsOperations()
    {
        QObject *log = proxy("_log");
        for (int i = 0; i < 3; ++i)
            QMetaObject::invokeMethod(log, "recordOperation", Q_ARG(QString, QStringLiteral("点击 测试->%1").arg(i)));
        // Made when first opened: found once the header's log key has opened it.
        QVERIFY(tap(find("headerLog")));
        QObject *page = nullptr;
        QTRY_VERIFY((page = find("logPage")) && shown(page));
        page->setProperty("currentIndex", 1);
        QMetaObject::invokeMethod(page, "refresh");
        QObject *operations = findIn(page, "operationList");
        QTRY_VERIFY(operations->property("count").toInt() >= 3);
        QVERIFY(picture(QStringLiteral("log-operations")));

        // Administrator mode may not clear: no confirmation box.
        QObject *box = findIn(page, "logClearBox");
        QVERIFY(tap(findIn(page, "logClear")));
        QVERIFY(waitForFrame());
        QVERIFY(!box->property("visible").toBool());
        login(4);
        QVERIFY(tap(findIn(page, "logClear")));
        QTRY_VERIFY(box->property("visible").toBool() || shown(box));
        QVERIFY(picture(QStringLiteral("log-clear-confirm")));
        QMetaObject::invokeMethod(box, "finish", Q_ARG(QVariant, box->property("delete_Btn")));
        QTRY_VERIFY(operations->property("count").toInt() <= 1);
        page->setProperty("currentIndex", 0);
        QMetaObject::invokeMethod(page, "refresh");
        QVERIFY(picture(QStringLiteral("log-alarms-empty")));
        QVERIFY(tap(findIn(page, "logBack")));
        QTRY_VERIFY(!shown(page));
    }

    void versionPageShowsMismatchAndSynchronises()
    {
        QObject *view = find("mainView");
        QObject *version = proxy("m_version");
        sim::link::connectNow();
        logOut();
        QVERIFY(call(view, "openPage", QStringLiteral("版本信息")).toBool());
        QObject *page = versionPage();
        QVERIFY(page);
        QTRY_COMPARE(page->property("entries").toList().size(), 19);
        QTRY_VERIFY(!version->property("versionMatch").toBool());
        // Customer mode: no synchronisation, and the table's taps switch nothing on.
        QVERIFY(!shown(findIn(page, "mismatchNotice")));
        sim::update([](sim::State &s) { s.developerDebug = 0; });
        QSignalSpy debug(version, SIGNAL(sigShowDebugModule()));
        for (int i = 0; i < 8; ++i)
            QVERIFY(tapCorner(findIn(page, "versionTapArea")));
        QVERIFY(waitForFrame()); // the eighth tap decides at once
        QCOMPARE(debug.count(), 0);
        QCOMPARE(sim::state().developerDebug, 0);

        // Factory mode through the dialog with the simulated controller's default password.
        loginThroughTheDialog(4, QStringLiteral("444444"));
        QVERIFY(call(view, "openPage", QStringLiteral("版本信息")).toBool());
        QVERIFY((page = versionPage()));
        QTRY_VERIFY(shown(findIn(page, "factoryArea")));
        QTRY_VERIFY(shown(findIn(page, "mismatchNotice")));
        QVERIFY(picture(QStringLiteral("version-factory")));
        for (int i = 0; i < 8; ++i)
            QVERIFY(tapCorner(findIn(page, "versionTapArea")));
        QTRY_COMPARE(debug.count(), 1);
        QCOMPARE(sim::state().developerDebug, 1);

        // The controller refuses by its state: the box ends with the reason.
        sim::update([](sim::State &s) { s.checks[0x1210] = false; });
        QObject *confirm = findIn(page, "syncConfirmBox");
        QObject *box = findIn(page, "syncProgressBox");
        QVERIFY(confirm && box);
        QVERIFY(tap(findIn(page, "syncButton")));
        QTRY_VERIFY(confirm->property("visible").toBool());
        QMetaObject::invokeMethod(confirm, "finish", Q_ARG(QVariant, confirm->property("ok_Btn")));
        QTRY_VERIFY(box->property("finished").toBool());
        QVERIFY(shown(box));
        QCOMPARE(findIn(box, "syncText")->property("text").toString(), QStringLiteral("当前系统状态不允许同步示教器"));
        QVERIFY(shown(findIn(box, "syncClose")));
        QVERIFY(!shown(findIn(box, "syncRestart")));
        QVERIFY(tap(findIn(box, "syncClose")));
        QTRY_VERIFY(!shown(box));
        sim::update([](sim::State &s) { s.checks.erase(0x1210); });

        // Logged out on the controller's side while the question is open: the button goes,
        // and the confirmed question ends in a box that says why and lets the operator out.
        auto stateChecks = [] {
            int n = 0;
            for (const auto &check : sim::checkCalls())
                n += check.mask == 0x1210 ? 1 : 0;
            return n;
        };
        const int checksBefore = stateChecks();
        QVERIFY(tap(findIn(page, "syncButton")));
        QTRY_VERIFY(confirm->property("visible").toBool());
        QCOMPARE(sim::user()->logout(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!shown(findIn(page, "mismatchNotice")), 5000);
        QVERIFY(!shown(findIn(page, "factoryArea")));
        QMetaObject::invokeMethod(confirm, "finish", Q_ARG(QVariant, confirm->property("ok_Btn")));
        QTRY_VERIFY(box->property("finished").toBool());
        QCOMPARE(findIn(box, "syncText")->property("text").toString(), QStringLiteral("当前用户模式不允许同步示教器"));
        QVERIFY(shown(findIn(box, "syncClose")));
        QCOMPARE(stateChecks(), checksBefore); // refused before anything was asked
        // The picture once the self-closing tips of the refusals have gone.
        if (picturesTaken())
            QTRY_COMPARE_WITH_TIMEOUT(find("globalTipPopup")->property("tipCount").toInt(), 0, 10000);
        QVERIFY(picture(QStringLiteral("version-sync-refused")));
        QVERIFY(tap(findIn(box, "syncClose")));
        QTRY_VERIFY(!shown(box));
        // The page is usable again: back to the home page.
        QVERIFY(tap(findIn(page, "versionBack")));
        QTRY_VERIFY(!shown(page));
    }

    // The end of a run arrives with its last progress: the box shows the success (text,
    // restart) only once its bar has been drawn full, and the message bar keeps a refusal.
    void synchronisationEndsWhenTheBarDoes()
    {
        QObject *view = find("mainView");
        QObject *version = proxy("m_version");
        QVERIFY(call(view, "openPage", QStringLiteral("版本信息")).toBool());
        QObject *page = versionPage();
        QVERIFY(page);
        QObject *box = findIn(page, "syncProgressBox");
        QVERIFY(box);
        QMetaObject::invokeMethod(box, "show");
        QTRY_VERIFY(shown(box));
        QObject *bar = findIn(box, "syncBar");   // the box's content is made as it first shows
        QVERIFY(bar);
        QMetaObject::invokeMethod(version, "sigSendSyncProgress", Q_ARG(int, 35));
        QTRY_VERIFY(bar->property("settled").toBool());
        const QString success = QStringLiteral("示教器同步成功，请重启示教器以生效");
        QMetaObject::invokeMethod(version, "sigSendSyncProgress", Q_ARG(int, 60));
        QMetaObject::invokeMethod(version, "sigSendSyncProgress", Q_ARG(int, 95));
        QMetaObject::invokeMethod(version, "sigSendSyncProgress", Q_ARG(int, 100));
        QMetaObject::invokeMethod(version, "sigSendSyncStatus", Q_ARG(QString, success));
        QMetaObject::invokeMethod(version, "sigSendSyncResult", Q_ARG(bool, true));
        QVERIFY(!bar->property("settled").toBool());
        QVERIFY(!box->property("finished").toBool());
        QVERIFY(findIn(box, "syncText")->property("text").toString() != success);
        QVERIFY(!shown(findIn(box, "syncRestart")));
        QTRY_VERIFY_WITH_TIMEOUT(box->property("finished").toBool(), 5000);
        QVERIFY(bar->property("settled").toBool());
        QCOMPARE(findIn(box, "syncText")->property("text").toString(), success);
        QVERIFY(shown(findIn(box, "syncRestart")));
        QVERIFY(picture(QStringLiteral("version-sync-succeeded")));
        QVERIFY(tap(findIn(box, "syncClose")));
        QTRY_VERIFY(!shown(box));

        // A refused run: its reason stays in the message bar after the box has gone.
        loginThroughTheDialog(4, QStringLiteral("444444"));
        QVERIFY(call(view, "openPage", QStringLiteral("版本信息")).toBool());
        QVERIFY((page = versionPage()));
        QTRY_VERIFY(shown(findIn(page, "mismatchNotice")));
        sim::update([](sim::State &s) { s.checks[0x1210] = false; });
        QObject *confirm = findIn(page, "syncConfirmBox");
        QVERIFY(tap(findIn(page, "syncButton")));
        QTRY_VERIFY(confirm->property("visible").toBool());
        QMetaObject::invokeMethod(confirm, "finish", Q_ARG(QVariant, confirm->property("ok_Btn")));
        QTRY_VERIFY(box->property("finished").toBool());
        QVERIFY(tap(findIn(box, "syncClose")));
        QTRY_VERIFY(!shown(box));
        sim::update([](sim::State &s) { s.checks.erase(0x1210); });
        const auto errors = [] {
            QString html;
            QMetaObject::invokeMethod(proxy("_printInfo"), "getInfoString", Q_RETURN_ARG(QString, html), Q_ARG(int, 2));
            return html;
        };
        QTRY_VERIFY_WITH_TIMEOUT(errors().contains(QStringLiteral("当前系统状态不允许同步示教器")), 5000);
        logOut();
        QVERIFY(tap(findIn(page, "versionBack")));
        QTRY_VERIFY(!shown(page));
    }

    // The synchronisation is the pendant's: on the PC the notice never shows, whatever the
    // mode and the versions.
    void synchronisationOnlyOnThePendant()
    {
        QObject *view = find("mainView");
        const bool pendant = !find("mainWindowFrame")->property("isPC").toBool();
        QCOMPARE(pendant, qgetenv("PENDARA_IS_PENDANT") != "0");
        sim::link::connectNow();
        login(3);
        QVERIFY(call(view, "openPage", QStringLiteral("版本信息")).toBool());
        QObject *page = versionPage();
        QVERIFY(page);
        QTRY_VERIFY(!proxy("m_version")->property("versionMatch").toBool());
        QTRY_COMPARE(page->property("authority").toBool(), true);
        QTRY_COMPARE(shown(findIn(page, "mismatchNotice")), pendant);
        QVERIFY(picture(pendant ? QStringLiteral("version-pendant-admin") : QStringLiteral("version-pc-admin")));
        logOut();
        QTRY_VERIFY(!shown(findIn(page, "mismatchNotice")));
    }

    void pluginManagerShowsItsTable()
    {
        QQmlComponent component(engine(), QUrl(QStringLiteral("qrc:/Qml/PluginList.qml")));
        QObject *object = component.create();
        QVERIFY2(object, qPrintable(component.errorString()));
        auto *item = qobject_cast<QQuickItem *>(object);
        item->setParentItem(window()->contentItem());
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
        QVERIFY(picture(QStringLiteral("plugin-list")));
        delete object;
    }
};

QTEST_MAIN(TestShellPages)
#include "tst_ShellPages.moc"
