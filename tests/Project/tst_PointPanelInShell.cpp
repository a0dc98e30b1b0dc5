// The point edit panel inside the running shell at 800 x 480: the project opened from the
// project manager, a robot point file's table, and the panel of a point in each of its
// layouts (six axes, four axes, hot modification).  Every button of the panel and of the tab
// bar must stay clear of the header, the tab bar and the message bar; the fields that do not
// fit scroll between the title and the buttons.  Pictures go into the sandbox's "panel/"
// folder under a real X server (xvfb-run).

#include <MessageRecorder.h>
#include <PointRecordsCompare.h>
#include "PointTableInShell.h"
#include <ShellTestKit.h>

#include <Simulator/Sim.h>
#include <TarvixBusiness/IDebuger.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <memory>

using namespace ShellTest;
using namespace PointTableInShell;

class tst_PointPanelInShell : public QObject
{
    Q_OBJECT

    ShellTest::Shell m_shell;

    // The file dialog a page made for the operator (it has no name of its own).
    static QQuickItem *shownFileDialog(QQuickItem *from)
    {
        if (!from)
            return nullptr;
        if (from->isVisible() && from->property("dialogType").isValid() && from->property("fileFolderPath").isValid())
            return from;
        for (QQuickItem *child : from->childItems())
            if (QQuickItem *o = shownFileDialog(child))
                return o;
        return nullptr;
    }
    static bool picture(const QString &name) { return ShellTest::picture(QStringLiteral("panel/") + name + ".png"); }
    // Row 2 of a point table in the table's own coordinates: below the 40-pixel header row,
    // in the middle of the 40-pixel row.
    static bool said(MessageRecorder &messages, const QString &text)
    {
        messages.settleBar();
        for (const auto &m : messages.bar)
            if (QString::fromStdString(m.second).contains(text))
                return true;
        return false;
    }
    // The controller's own refusal of a save: a plain file where it stages the project.
    static bool refuseControllerSaves(bool on)
    {
        QFile block(sim::projects::storeRoot() + QStringLiteral("/Project/.saving-Demo"));
        if (!on)
            return !block.exists() || block.remove();
        return block.open(QIODevice::WriteOnly | QIODevice::Truncate);
    }

private slots:
    void initTestCase()
    {
        ShellTest::Options options;
        options.logLevel = -1;
        options.contextReady = [] {
            sim::projects::clear();
            sim::projects::seedSample();
        };
        QVERIFY2(m_shell.prepare(options), qPrintable(m_shell.error()));
        QDir().mkpath(sandbox() + QStringLiteral("/mnt/udisk"));   // the pendant's USB disk, plugged in
        sim::Config config = sim::defaultConfig();
        config.state.link = 0;
        config.state.activeProject = "Demo";
        QVERIFY2(m_shell.start(config), qPrintable(m_shell.error()));
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        QCOMPARE(window()->size(), QSize(800, 480));
        QVERIFY2(m_shell.waitForBody(), qPrintable(m_shell.error()));
    }

    void cleanupTestCase() { m_shell.stop(); }

    // Back to the picture the first case leaves, whatever a case did or where it failed: the
    // active project's details page with no point tab, panel, dialog, box or keyboard over
    // it, the controller taking saves in programming mode, with the sample's files.
    void cleanup()
    {
        QVERIFY(refuseControllerSaves(false));
        sim::update([](sim::State &s) {
            s.robotType = 6;
            s.programRunning = false;
            s.debugMode = TarvixBusiness::Debug_Programming;
        });
        sim::flush();
        QGuiApplication::inputMethod()->hide();
        for (const char *name : {"locatePointDialog", "renamePointDialog", "robotPointCloseBox", "jointPointCloseBox",
                                 "robotPointSetting", "jointPointSetting"})
            if (QObject *o = find(QString::fromLatin1(name)))
                QMetaObject::invokeMethod(o, "close");
        if (QQuickItem *dialog = shownFileDialog(window()->contentItem()))
            QMetaObject::invokeMethod(dialog, "close");
        if (QQuickItem *tabs = item(QStringLiteral("robotPointTabPage"))) {
            call(tabs, "dropAll");
            if (tabs->isVisible())
                call(tabs, "finishClose");
        }
        QQuickItem *joints = item(QStringLiteral("jointPointTabPage"));
        if (joints && joints->isVisible())
            call(joints, "finishClose");
        sim::projects::seedSample();
        QTRY_VERIFY(!shown(item(QStringLiteral("SoftKeyboard"))));
        QTRY_VERIFY_WITH_TIMEOUT(!shown(item(QStringLiteral("robotPointTabPage"))), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!shown(item(QStringLiteral("jointPointTabPage"))), 10000);
        QVERIFY(showActiveProject());
    }

    // The message bar shown as its one line, as the operator leaves it after opening it and
    // folding the list of messages away; null (with a warning) when it does not come so.
    static QQuickItem *showMessageLine()
    {
        QQuickItem *bar = item("printInfoBar");
        if (!bar)
            return nullptr;
        if (!shown(bar))
            QMetaObject::invokeMethod(proxy("_printInfo"), "changePrintInfoBarVisibleSig");
        if (!QTest::qWaitFor([&] { return shown(bar); }, 10000)
            || (bar->property("isExpanded").toBool() && !tap(item("printInfoExpand")))
            || !QTest::qWaitFor([&] { return bar->height() == 35.0; }, 10000)) {
            qWarning("the message bar is not its one line (shown %d, height %g)", int(shown(bar)), bar->height());
            return nullptr;
        }
        return bar;
    }

    // The active project's details page, opened from the manager where it is not shown: the
    // picture every case but the first opening starts from, whichever case ran before.
    static bool showActiveProject()
    {
        if (!shown(item(QStringLiteral("projectDetailsPage")))) {
            if (!QMetaObject::invokeMethod(item("mainView"), "openPage", Q_ARG(QVariant, QStringLiteral("工程管理"))))
                return false;
            QQuickItem *bar = nullptr;
            if (!QTest::qWaitFor([&] { return shown(bar = item("activeBar")); }, 20000) || !tap(bar))
                return false;
        }
        if (QTest::qWaitFor([] { return shown(item(QStringLiteral("projectDetailsPage"))); }, 20000))
            return true;
        qWarning("the active project's details page did not show");
        return false;
    }

    // After the start, the active project opens from the manager with its files: the start
    // opened it on the controller, and the page reads it when it was not; the details page
    // is made on that first opening.
    void theActiveProjectOpensWithItsFiles()
    {
        QVERIFY(QMetaObject::invokeMethod(item("mainView"), "openPage", Q_ARG(QVariant, QStringLiteral("工程管理"))));
        QQuickItem *manager = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(shown(manager = item("projectManagePage")), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(shown(item("activeBar")), 20000);
        // The details page is made only when a project is first opened.
        QVERIFY(!item("projectDetailsPage"));
        QVERIFY(picture(QStringLiteral("project_manager")));
        QVERIFY(tap(item("activeBar")));
        QTRY_VERIFY_WITH_TIMEOUT(shown(item("projectDetailsPage")), 20000);
        QObject *details = proxy("m_projectDetails");
        QString loaded;
        QMetaObject::invokeMethod(details, "loadedProjectName", Q_RETURN_ARG(QString, loaded));
        QCOMPARE(loaded, QStringLiteral("Demo"));
        QQuickItem *programs = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(shown(programs = item("programList")), 20000);
        QVERIFY(picture(QStringLiteral("active_project_programs")));
    }

    void theEditPanelFitsTheTableArea_data()
    {
        QTest::addColumn<int>("robotType");
        QTest::addColumn<bool>("hot");
        QTest::newRow("six axes") << 6 << false;
        QTest::newRow("four axes") << 4 << false;
        QTest::newRow("hot modification") << 6 << true;
    }
    void theEditPanelFitsTheTableArea()
    {
        QFETCH(int, robotType);
        QVERIFY(showActiveProject());
        QFETCH(bool, hot);
        sim::update([&](sim::State &s) {
            s.robotType = robotType;
            s.programRunning = hot;
            s.debugMode = hot ? TarvixBusiness::Debug_Debugging : TarvixBusiness::Debug_Programming;
        });
        sim::flush();
        // The panel must keep clear of the message bar.
        QQuickItem *bar = showMessageLine();
        QVERIFY(bar);
        QObject *details = proxy("m_projectDetails");
        QTRY_VERIFY_WITH_TIMEOUT(shown(item("projectDetailsPage")), 20000);
        QMetaObject::invokeMethod(details, "openRPosView", Q_ARG(QString, QStringLiteral("P.pts")));
        QQuickItem *page = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(shown(page = item("robotPointEditorPage")), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(page->property("rowCount").toInt() == 240, 20000);
        QQuickItem *table = item("robotPointTable");
        QVERIFY(table);
        // The loading overlay (shown late, closed with a transition) takes no taps.
        QTRY_VERIFY_WITH_TIMEOUT(!shown(item("waiting")) && !item("waiting")->property("isOpened").toBool(), 20000);
        // Row 2, as the operator taps it; then 编辑 (or, with a program running, a double tap).
        if (hot) {
            QVERIFY(settle(table));
            const QPoint row2 = table->mapToScene(rowAt(2)).toPoint();
            QTest::mouseMove(window(), row2);
            QTest::mouseDClick(window(), Qt::LeftButton, Qt::NoModifier, row2);
        } else {
            QVERIFY(selectRow(table, 2));
            QVERIFY(tap(itemIn(item("pointEditorToolBar"), QStringLiteral("pointEditButton"))));
        }
        QQuickItem *panel = item("robotPointSetting");
        QTRY_VERIFY_WITH_TIMEOUT(shown(panel), 10000);
        QCOMPARE(panel->property("isHotModify").toBool(), hot);

        const QRectF p = sceneRect(panel);
        QVERIFY(picture(QStringLiteral("panel_%1%2").arg(robotType).arg(hot ? "_hot" : "")));
        const QRectF header = sceneRect(item("headerFrame"));
        const QRectF message = sceneRect(bar);
        // The panel keeps below the tab bar's buttons and above the message bar.
        for (const char *name : {"robotPointSaveButton", "robotPointSaveAllButton", "robotPointCloseButton"}) {
            QQuickItem *b = item(name);
            if (shown(b))
                QVERIFY2(!sceneRect(b).intersects(p), name);
        }
        QVERIFY(p.top() >= header.bottom());
        for (const char *name : {"pointSettingOk", "pointSettingCancel"}) {
            const QRectF b = sceneRect(item(name));
            QVERIFY2(b.bottom() <= message.top() && b.top() >= header.bottom(), name);
            QVERIFY2(QRectF(0, 0, 800, 480).contains(b), name);
        }

        // The last value field is reachable: the fields scroll to it, the buttons stay put.
        QQuickItem *fields = item("pointSettingFields");
        QVERIFY(fields);
        const qreal end = qMax<qreal>(0, fields->property("contentHeight").toReal() - fields->height());
        fields->setProperty("contentY", end);
        QQuickItem *last = item("pointValue_E6");
        QVERIFY(last);
        const QRectF f = sceneRect(fields), e = sceneRect(last);
        QVERIFY2(f.contains(e), qPrintable(QStringLiteral("E6 at %1,%2 outside the field area").arg(e.top()).arg(e.bottom())));
        QVERIFY(sceneRect(item("pointSettingOk")).bottom() <= message.top());
        QVERIFY(picture(QStringLiteral("panel_%1%2_scrolled").arg(robotType).arg(hot ? "_hot" : "")));

        QVERIFY(tap(item("pointSettingCancel")));
        QTRY_VERIFY(!shown(panel));
        sim::update([](sim::State &s) {
            s.robotType = 6;
            s.programRunning = false;
            s.debugMode = TarvixBusiness::Debug_Programming;
        });
    }

    // The joint point panel keeps to the table area in the same way.
    void theJointEditPanelFitsTheTableArea()
    {
        QVERIFY(showActiveProject());
        QQuickItem *bar = showMessageLine();
        QVERIFY(bar);
        if (shown(item("robotPointCloseButton")))
            QVERIFY(tap(item("robotPointCloseButton")));
        QTRY_VERIFY_WITH_TIMEOUT(!shown(item("robotPointTabPage")), 10000);
        QMetaObject::invokeMethod(proxy("m_projectDetails"), "openJPosView", Q_ARG(QString, QStringLiteral("JP.pts")));
        QQuickItem *page = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(shown(page = item("jointPointEditorPage")), 20000);
        QQuickItem *table = itemIn(page, QStringLiteral("jointPointTable"));
        QTRY_VERIFY_WITH_TIMEOUT(table && table->property("rowCount").toInt() == 20, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!shown(item("waiting")) && !item("waiting")->property("isOpened").toBool(), 20000);
        QVERIFY(selectRow(table, 2));
        QVERIFY(tap(itemIn(itemIn(page, QStringLiteral("pointEditorToolBar")), QStringLiteral("pointEditButton"))));
        QQuickItem *panel = item("jointPointSetting");
        QTRY_VERIFY_WITH_TIMEOUT(shown(panel), 10000);
        const QRectF p = sceneRect(panel);
        const QRectF message = sceneRect(bar);
        for (const char *name : {"jointPointSaveButton", "jointPointCloseButton"}) {
            QQuickItem *b = item(name);
            if (shown(b))
                QVERIFY2(!sceneRect(b).intersects(p), name);
        }
        for (const char *name : {"jointSettingOk", "jointSettingCancel"})
            QVERIFY2(sceneRect(item(name)).bottom() <= message.top(), name);
        QVERIFY(picture(QStringLiteral("joint_panel")));
        QQuickItem *fields = item("jointSettingFields");
        fields->setProperty("contentY", qMax<qreal>(0, fields->property("contentHeight").toReal() - fields->height()));
        QVERIFY(sceneRect(fields).contains(sceneRect(item("jointValue_E6"))));
        QVERIFY(picture(QStringLiteral("joint_panel_scrolled")));
        QVERIFY(tap(item("jointSettingCancel")));
        QTRY_VERIFY(!shown(panel));
        QVERIFY(tap(item("jointPointCloseButton")));
        QTRY_VERIFY_WITH_TIMEOUT(!shown(item("jointPointTabPage")), 10000);
    }

    // The number fields of 定位 and 重命名 open the digit keyboard.
    void numberDialogsOpenTheDigitKeyboard_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::newRow("定位") << "locatePointDialog";
        QTest::newRow("重命名") << "renamePointDialog";
    }
    void numberDialogsOpenTheDigitKeyboard()
    {
        QFETCH(QString, dialog);
        QVERIFY(showActiveProject());
        const int id = qmlTypeId("TPVirtualKeyboard", 1, 0, "VKInputContext");
        QObject *context = id < 0 ? nullptr : engine()->singletonInstance<QObject *>(id);
        QVERIFY(context);
        window()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window()));
        QTRY_VERIFY_WITH_TIMEOUT(shown(item("projectDetailsPage")), 20000);
        QMetaObject::invokeMethod(proxy("m_projectDetails"), "openRPosView", Q_ARG(QString, QStringLiteral("tray.pts")));
        QQuickItem *page = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(shown(page = item("robotPointEditorPage")), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(page->property("rowCount").toInt() == 60, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!shown(item("waiting")) && !item("waiting")->property("isOpened").toBool(), 20000);
        QVERIFY(selectRow(itemIn(page, QStringLiteral("robotPointTable")), 2));
        QQuickItem *bar = itemIn(page, QStringLiteral("pointEditorToolBar"));
        if (dialog == "locatePointDialog") {
            QVERIFY(tap(itemIn(bar, QStringLiteral("pointLocateButton"))));
        } else {
            QVERIFY(tap(itemIn(bar, QStringLiteral("pointOperateButton"))));
            QQuickItem *rename = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT(shown(rename = item(QStringLiteral("menuItem_重命名"))), 5000);
            QVERIFY(tap(rename));
        }
        QQuickItem *box = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(shown(box = item(dialog.toLatin1().constData())), 5000);
        QVERIFY(tap(qobject_cast<QQuickItem *>(box->property("textField").value<QObject *>())));   // in the dialog's pop-up
        QTRY_VERIFY_WITH_TIMEOUT(shown(item("SoftKeyboard")), 5000);
        QTRY_COMPARE(context->property("digitKeyboard").toBool(), true);
        QVERIFY(picture(QStringLiteral("digit_keyboard_") + dialog));
        QGuiApplication::inputMethod()->hide();
        QTRY_VERIFY(!shown(item("SoftKeyboard")));
        QMetaObject::invokeMethod(box, "close");
        QVERIFY(tap(item("robotPointCloseButton")));
        QTRY_VERIFY_WITH_TIMEOUT(!shown(item("robotPointTabPage")), 10000);
    }

    // The pendant's dialog of an export asks for a folder by that name, and 确定 with no row
    // chosen exports into the folder it shows: the root of the stick.
    void theExportDialogAsksForAFolder()
    {
        QVERIFY(showActiveProject());
        MessageRecorder messages;
        if (shown(item("robotPointCloseButton")))
            QVERIFY(tap(item("robotPointCloseButton")));
        QTRY_VERIFY_WITH_TIMEOUT(!shown(item("robotPointTabPage")), 10000);
        QQuickItem *menu = item("detailsMenu");
        QVERIFY(menu);
        menu->setProperty("currentIndex", 1);
        QQuickItem *list = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(shown(list = item("robotPointListPage")), 10000);
        list->setProperty("selectName", QStringLiteral("tray.pts"));
        const QString stick = sandbox() + QStringLiteral("/mnt/udisk");
        QFile::remove(stick + QStringLiteral("/tray.pts"));
        QVERIFY(tap(itemIn(list, QStringLiteral("detailsExportButton"))));
        QQuickItem *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = shownFileDialog(window()->contentItem())), 10000);
        QCOMPARE(dialog->property("title").toString(), QStringLiteral("选择导出文件夹"));
        QCOMPARE(dialog->property("dialogType").toInt(), 1);
        QVERIFY(picture(QStringLiteral("export_folder_dialog")));
        messages.clear();
        QVERIFY(tap(itemIn(dialog, QStringLiteral("okButton"))));
        QVERIFY(messages.settleBar());
        bool done = false;
        for (const auto &m : messages.bar)
            done = done || QString::fromStdString(m.second).contains(QStringLiteral("导出成功"));
        QVERIFY(done);
        QVERIFY(QFile::exists(stick + QStringLiteral("/tray.pts")));
    }

    // An edit whose save the controller refused, dropped with the tab's ✕ and 取消, never
    // reaches the controller: typed into the edit panel on the keyboard, refused, dropped,
    // the file reopened shows the controller's point, and the next 全部保存 leaves the
    // controller's tray.pts as it was.
    void aDroppedEditNeverReachesTheController()
    {
        QVERIFY(showActiveProject());
        MessageRecorder messages;
        if (shown(item("robotPointCloseButton")))
            QVERIFY(tap(item("robotPointCloseButton")));
        QTRY_VERIFY_WITH_TIMEOUT(!shown(item("robotPointTabPage")), 10000);
        const auto held = sim::projects::robotPoints("Demo", "tray.pts");
        QCOMPARE(int(held.size()), 60);
        QQuickItem *page = openPointFile(QStringLiteral("tray.pts"), 60);
        QVERIFY(page);
        QQuickItem *table = itemIn(page, QStringLiteral("robotPointTable"));
        QVERIFY(selectRow(table, 2));
        QCOMPARE(rowOf(page, 2).value("n").toString(), QStringLiteral("P[0003]"));
        QVERIFY(tap(itemIn(page, QStringLiteral("pointEditButton"))));
        QQuickItem *panel = item("robotPointSetting");
        QTRY_VERIFY_WITH_TIMEOUT(shown(panel), 10000);
        QVERIFY(enterText(item("pointRemarkField"), QStringLiteral("dropped")));
        QVERIFY(enterText(item("pointValue_X"), QStringLiteral("123.456")));
        QVERIFY(tap(item("pointSettingOk")));
        QTRY_VERIFY_WITH_TIMEOUT(!shown(panel), 10000);

        QVERIFY(refuseControllerSaves(true));
        messages.clear();
        QVERIFY(tap(item("robotPointSaveButton")));
        QTRY_VERIFY_WITH_TIMEOUT(said(messages, QStringLiteral("下发失败")), 20000);
        QCOMPARE(PointRecords::difference(sim::projects::robotPoints("Demo", "tray.pts"), held), QString());
        QQuickItem *box = item("robotPointCloseBox");
        const int tab = call(item("robotPointTabPage"), "indexOf", QStringLiteral("tray.pts")).toInt();
        QVERIFY(tab >= 0);
        QVERIFY(tap(item(QStringLiteral("pointTabClose_%1").arg(tab))));
        QTRY_VERIFY_WITH_TIMEOUT(shown(box), 10000);
        QVERIFY(picture(QStringLiteral("drop_refused_edit")));
        QVERIFY(tap(itemIn(box, QStringLiteral("cancelButton"))));
        QTRY_VERIFY_WITH_TIMEOUT(!shown(box), 10000);
        QVERIFY(refuseControllerSaves(false));

        page = openPointFile(QStringLiteral("tray.pts"), 60);
        QVERIFY(page);
        QCOMPARE(rowOf(page, 2).value("n").toString(), QStringLiteral("P[0003]"));
        QCOMPARE(rowOf(page, 2).value("d").toString(), QString::fromStdString(held.at(2).description));
        messages.clear();
        QVERIFY(tap(item("robotPointSaveAllButton")));
        QTRY_VERIFY_WITH_TIMEOUT(said(messages, QStringLiteral("全部下发成功")), 20000);
        // A dropped edit never reaches the controller's tray.pts.
        QCOMPARE(PointRecords::difference(sim::projects::robotPoints("Demo", "tray.pts"), held), QString());
        QVERIFY(tap(item("robotPointCloseButton")));
        QTRY_VERIFY_WITH_TIMEOUT(!shown(item("robotPointTabPage")), 10000);
    }

    // The same for JP.pts: a point added with 新增点, its save refused, 关闭 and 取消; the
    // next 保存 leaves the controller's joint points as they were.
    void aDroppedJointPointNeverReachesTheController()
    {
        QVERIFY(showActiveProject());
        MessageRecorder messages;
        const auto held = sim::projects::jointPoints("Demo");
        QMetaObject::invokeMethod(proxy("m_projectDetails"), "openJPosView", Q_ARG(QString, QStringLiteral("JP.pts")));
        QQuickItem *page = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(shown(page = item("jointPointEditorPage")), 20000);
        QQuickItem *table = itemIn(page, QStringLiteral("jointPointTable"));
        QTRY_VERIFY_WITH_TIMEOUT(table && table->property("rowCount").toInt() == int(held.size()), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!shown(item("waiting")) && !item("waiting")->property("isOpened").toBool(), 20000);
        QVERIFY(selectRow(table, 2));
        QVERIFY(tap(itemIn(page, QStringLiteral("pointAddButton"))));
        QTRY_COMPARE_WITH_TIMEOUT(table->property("rowCount").toInt(), int(held.size()) + 1, 10000);

        QVERIFY(refuseControllerSaves(true));
        messages.clear();
        QVERIFY(tap(item("jointPointSaveButton")));
        QTRY_VERIFY_WITH_TIMEOUT(said(messages, QStringLiteral("下发失败")), 20000);
        QCOMPARE(sim::projects::jointPoints("Demo").size(), held.size());
        QQuickItem *box = item("jointPointCloseBox");
        QVERIFY(tap(item("jointPointCloseButton")));
        QTRY_VERIFY_WITH_TIMEOUT(shown(box), 10000);
        QVERIFY(tap(itemIn(box, QStringLiteral("cancelButton"))));
        QTRY_VERIFY_WITH_TIMEOUT(!shown(item("jointPointTabPage")), 10000);
        QVERIFY(refuseControllerSaves(false));

        QMetaObject::invokeMethod(proxy("m_projectDetails"), "openJPosView", Q_ARG(QString, QStringLiteral("JP.pts")));
        QTRY_VERIFY_WITH_TIMEOUT(shown(page), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(table->property("rowCount").toInt(), int(held.size()), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!shown(item("waiting")) && !item("waiting")->property("isOpened").toBool(), 20000);
        messages.clear();
        QVERIFY(tap(item("jointPointSaveButton")));
        QTRY_VERIFY_WITH_TIMEOUT(said(messages, QStringLiteral("下发成功")), 20000);
        // A dropped point never reaches the controller's JP.pts.
        QCOMPARE(PointRecords::difference(sim::projects::jointPoints("Demo"), held), QString());
        QVERIFY(tap(item("jointPointCloseButton")));
        QTRY_VERIFY_WITH_TIMEOUT(!shown(item("jointPointTabPage")), 10000);
    }
};

QTEST_MAIN(tst_PointPanelInShell)
#include "tst_PointPanelInShell.moc"
