// The point edit panel inside the running shell at 800 x 480: the project opened from the
// project manager, a robot point file's table, and the panel of a point in each of its
// layouts (six axes, four axes, hot modification).  Every button of the panel and of the tab
// bar must stay clear of the header, the tab bar and the message bar; the fields that do not
// fit scroll between the title and the buttons.  Pictures go into the sandbox's "panel/"
// folder under a real X server (xvfb-run).

#include "CMainWindow.h"
#include "InitLog.h"
#include "Resources.h"

#include <MessageRecorder.h>

#include <Ambrel/GlobalContext.h>
#include <Simulator/Sim.h>
#include <TarvixBusiness/IDebuger.h>
#include <TarvixLog/Knobs.h>

#include <QApplication>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <memory>

class tst_PointPanelInShell : public QObject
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
    static QQuickItem *findIn(QQuickItem *from, const QString &name)
    {
        if (!from)
            return nullptr;
        if (from->objectName() == name)
            return from;
        for (QQuickItem *child : from->childItems())
            if (QQuickItem *o = findIn(child, name))
                return o;
        return nullptr;
    }
    static QQuickItem *item(const char *name)
    {
        if (auto *o = rootWindow()->findChild<QQuickItem *>(QLatin1String(name)))
            return o;
        return findIn(rootWindow()->contentItem(), QLatin1String(name));
    }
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
    static void click(QQuickItem *it)
    {
        QVERIFY2(shown(it), "nothing shown to click");
        QTest::mouseClick(rootWindow(), Qt::LeftButton, Qt::NoModifier, scene(it).center().toPoint());
    }
    static QObject *proxy(const char *name)
    {
        return engine()->rootContext()->contextProperty(QLatin1String(name)).value<QObject *>();
    }
    static QRectF scene(QQuickItem *it) { return it->mapRectToScene(QRectF(0, 0, it->width(), it->height())); }
    static bool shown(QQuickItem *it) { return it && it->isVisible(); }
    void picture(const QString &name)
    {
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            return;
        QSignalSpy frames(rootWindow(), &QQuickWindow::frameSwapped);
        rootWindow()->update();
        frames.wait(5000);
        QDir().mkpath(m_sandbox + QStringLiteral("/panel"));
        QVERIFY(rootWindow()->grabWindow().save(m_sandbox + QStringLiteral("/panel/") + name + QStringLiteral(".png")));
    }

private slots:
    void initTestCase()
    {
        m_sandbox = QString::fromLocal8Bit(qgetenv("PENDARA_SANDBOX"));
        QDir().mkpath(m_sandbox);
        TarvixLog::knobs::setLogFolder((m_sandbox + QStringLiteral("/log/")).toStdString());
        TarvixLog::knobs::registerAllMetaTypes();
        QVERIFY(initLog());
        QDir().mkpath(m_sandbox + QStringLiteral("/mnt/udisk"));   // the pendant's USB disk, plugged in
        QVERIFY(m_work.isValid());
        QDir().mkpath(m_work.path() + "/static_config/layout");
        for (const char *name : {"layout_ZH.json", "layout_EN.json"})
            QVERIFY(QFile::copy(QStringLiteral(LAYOUT_DIR "/layout/") + name,
                                m_work.path() + "/static_config/layout/" + name));
        QVERIFY(QDir::setCurrent(m_work.path()));
        sim::Config config = sim::defaultConfig();
        config.state.link = 0;
        config.state.activeProject = "Demo";
        sim::configure(config);
        QVERIFY(g_pContext->InitContext());
        sim::projects::clear();
        sim::projects::seedSample();
        qputenv("PENDARA_BOOT_RETRY_MS", "200");
        pendaraInitResources();
        m_window = std::make_unique<CMainWindow>();
        m_window->init();
        QVERIFY(rootWindow());
        QVERIFY(QTest::qWaitForWindowExposed(rootWindow()));
        QCOMPARE(rootWindow()->size(), QSize(800, 480));
        QQuickItem *frame = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((frame = item("bodyFrame")) && frame->property("allLoaded").toBool(), 90000);
        QTRY_VERIFY_WITH_TIMEOUT(shown(item("mainItem")), 30000);
    }

    void cleanupTestCase() { m_window.reset(); }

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
        picture(QStringLiteral("project_manager"));
        QTest::mouseClick(rootWindow(), Qt::LeftButton, Qt::NoModifier, scene(item("activeBar")).center().toPoint());
        QTRY_VERIFY_WITH_TIMEOUT(shown(item("projectDetailsPage")), 20000);
        QObject *details = proxy("m_projectDetails");
        QString loaded;
        QMetaObject::invokeMethod(details, "loadedProjectName", Q_RETURN_ARG(QString, loaded));
        QCOMPARE(loaded, QStringLiteral("Demo"));
        QQuickItem *programs = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(shown(programs = item("programList")), 20000);
        picture(QStringLiteral("active_project_programs"));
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
        QFETCH(bool, hot);
        sim::update([&](sim::State &s) {
            s.robotType = robotType;
            s.programRunning = hot;
            s.debugMode = hot ? TarvixBusiness::Debug_Debugging : TarvixBusiness::Debug_Programming;
        });
        sim::flush();
        // The message bar shown as its one line (the operator opens it, then folds the list of
        // messages away); the panel must keep clear of it.
        QQuickItem *bar = item("printInfoBar");
        QVERIFY(bar);
        if (!shown(bar))
            QMetaObject::invokeMethod(proxy("_printInfo"), "changePrintInfoBarVisibleSig");
        QTRY_VERIFY(shown(bar));
        if (bar->property("isExpanded").toBool()) {
            QQuickItem *fold = item("printInfoExpand");
            QTest::mouseClick(rootWindow(), Qt::LeftButton, Qt::NoModifier, scene(fold).center().toPoint());
        }
        QTRY_COMPARE(bar->height(), 35.0);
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
        const QRectF t = scene(table);
        const QPoint row2(int(t.left() + 40), int(t.top() + 40 + 40 * 2 + 20));
        QTest::mouseMove(rootWindow(), row2);
        if (hot) {
            QTest::mouseDClick(rootWindow(), Qt::LeftButton, Qt::NoModifier, row2);
        } else {
            // A tap that a just-closed overlay swallowed is tapped again, as an operator would
            // (a second apart, so never a double tap).
            bool selected = false;
            for (int tap = 0; tap < 3 && !selected; ++tap) {
                QTest::mouseClick(rootWindow(), Qt::LeftButton, Qt::NoModifier, row2);
                selected = QTest::qWaitFor([&] { return table->property("selectRow").toInt() == 2; }, 1000);
            }
            QVERIFY(selected);
            QMetaObject::invokeMethod(item("pointEditorToolBar"), "editClicked");
        }
        QQuickItem *panel = item("robotPointSetting");
        QTRY_VERIFY_WITH_TIMEOUT(shown(panel), 10000);
        QCOMPARE(panel->property("isHotModify").toBool(), hot);

        const QRectF p = scene(panel);
        picture(QStringLiteral("panel_%1%2").arg(robotType).arg(hot ? "_hot" : ""));
        const QRectF header = scene(item("headerFrame"));
        const QRectF message = scene(bar);
        // The panel keeps below the tab bar's buttons and above the message bar.
        for (const char *name : {"robotPointSaveButton", "robotPointSaveAllButton", "robotPointCloseButton"}) {
            QQuickItem *b = item(name);
            if (shown(b))
                QVERIFY2(!scene(b).intersects(p), name);
        }
        QVERIFY(p.top() >= header.bottom());
        for (const char *name : {"pointSettingOk", "pointSettingCancel"}) {
            const QRectF b = scene(item(name));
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
        const QRectF f = scene(fields), e = scene(last);
        QVERIFY2(f.contains(e), qPrintable(QStringLiteral("E6 at %1,%2 outside the field area").arg(e.top()).arg(e.bottom())));
        QVERIFY(scene(item("pointSettingOk")).bottom() <= message.top());
        picture(QStringLiteral("panel_%1%2_scrolled").arg(robotType).arg(hot ? "_hot" : ""));

        QTest::mouseClick(rootWindow(), Qt::LeftButton, Qt::NoModifier, scene(item("pointSettingCancel")).center().toPoint());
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
        if (shown(item("robotPointCloseButton")))
            click(item("robotPointCloseButton"));
        QTRY_VERIFY_WITH_TIMEOUT(!shown(item("robotPointTabPage")), 10000);
        QMetaObject::invokeMethod(proxy("m_projectDetails"), "openJPosView", Q_ARG(QString, QStringLiteral("JP.pts")));
        QQuickItem *page = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(shown(page = item("jointPointEditorPage")), 20000);
        QQuickItem *table = findIn(page, QStringLiteral("jointPointTable"));
        QTRY_VERIFY_WITH_TIMEOUT(table && table->property("rowCount").toInt() == 20, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!shown(item("waiting")) && !item("waiting")->property("isOpened").toBool(), 20000);
        const QRectF t = scene(table);
        const QPoint row2(int(t.left() + 40), int(t.top() + 40 + 40 * 2 + 20));
        QTest::mouseMove(rootWindow(), row2);
        bool selected = false;
        for (int tap = 0; tap < 3 && !selected; ++tap) {
            QTest::mouseClick(rootWindow(), Qt::LeftButton, Qt::NoModifier, row2);
            selected = QTest::qWaitFor([&] { return table->property("selectRow").toInt() == 2; }, 1000);
        }
        QVERIFY(selected);
        QMetaObject::invokeMethod(findIn(page, QStringLiteral("pointEditorToolBar")), "editClicked");
        QQuickItem *panel = item("jointPointSetting");
        QTRY_VERIFY_WITH_TIMEOUT(shown(panel), 10000);
        const QRectF p = scene(panel);
        const QRectF message = scene(item("printInfoBar"));
        QVERIFY(shown(item("printInfoBar")));
        for (const char *name : {"jointPointSaveButton", "jointPointCloseButton"}) {
            QQuickItem *b = item(name);
            if (shown(b))
                QVERIFY2(!scene(b).intersects(p), name);
        }
        for (const char *name : {"jointSettingOk", "jointSettingCancel"})
            QVERIFY2(scene(item(name)).bottom() <= message.top(), name);
        picture(QStringLiteral("joint_panel"));
        QQuickItem *fields = item("jointSettingFields");
        fields->setProperty("contentY", qMax<qreal>(0, fields->property("contentHeight").toReal() - fields->height()));
        QVERIFY(scene(fields).contains(scene(item("jointValue_E6"))));
        picture(QStringLiteral("joint_panel_scrolled"));
        click(item("jointSettingCancel"));
        QTRY_VERIFY(!shown(panel));
        click(item("jointPointCloseButton"));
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
        const int id = qmlTypeId("TPVirtualKeyboard", 1, 0, "VKInputContext");
        QObject *context = id < 0 ? nullptr : engine()->singletonInstance<QObject *>(id);
        QVERIFY(context);
        rootWindow()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(rootWindow()));
        QTRY_VERIFY_WITH_TIMEOUT(shown(item("projectDetailsPage")), 20000);
        QMetaObject::invokeMethod(proxy("m_projectDetails"), "openRPosView", Q_ARG(QString, QStringLiteral("tray.pts")));
        QQuickItem *page = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(shown(page = item("robotPointEditorPage")), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(page->property("rowCount").toInt() == 60, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!shown(item("waiting")) && !item("waiting")->property("isOpened").toBool(), 20000);
        QMetaObject::invokeMethod(page, "clickRow", Q_ARG(QVariant, 0), Q_ARG(QVariant, 0));
        QQuickItem *bar = findIn(page, QStringLiteral("pointEditorToolBar"));
        if (dialog == "locatePointDialog")
            click(findIn(bar, QStringLiteral("pointLocateButton")));
        else
            QMetaObject::invokeMethod(bar, "renameClicked");   // 操作 -> 重命名
        QQuickItem *box = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(shown(box = item(dialog.toLatin1().constData())), 5000);
        click(qobject_cast<QQuickItem *>(box->property("textField").value<QObject *>()));   // in the dialog's pop-up
        QTRY_VERIFY_WITH_TIMEOUT(shown(item("SoftKeyboard")), 5000);
        QTRY_COMPARE(context->property("digitKeyboard").toBool(), true);
        picture(QStringLiteral("digit_keyboard_") + dialog);
        QGuiApplication::inputMethod()->hide();
        QTRY_VERIFY(!shown(item("SoftKeyboard")));
        QMetaObject::invokeMethod(box, "close");
        click(item("robotPointCloseButton"));
        QTRY_VERIFY_WITH_TIMEOUT(!shown(item("robotPointTabPage")), 10000);
    }

    // The pendant's dialog of an export asks for a folder by that name, and 确定 with no row
    // chosen exports into the folder it shows: the root of the stick.
    void theExportDialogAsksForAFolder()
    {
        MessageRecorder messages;
        if (shown(item("robotPointCloseButton")))
            click(item("robotPointCloseButton"));
        QTRY_VERIFY_WITH_TIMEOUT(!shown(item("robotPointTabPage")), 10000);
        item("detailsMenu")->setProperty("currentIndex", 1);
        QQuickItem *list = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(shown(list = item("robotPointListPage")), 10000);
        list->setProperty("selectName", QStringLiteral("tray.pts"));
        const QString stick = m_sandbox + QStringLiteral("/mnt/udisk");
        QFile::remove(stick + QStringLiteral("/tray.pts"));
        click(findIn(list, QStringLiteral("detailsExportButton")));
        QQuickItem *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = shownFileDialog(rootWindow()->contentItem())), 10000);
        QCOMPARE(dialog->property("title").toString(), QStringLiteral("选择导出文件夹"));
        QCOMPARE(dialog->property("dialogType").toInt(), 1);
        picture(QStringLiteral("export_folder_dialog"));
        messages.clear();
        click(findIn(dialog, QStringLiteral("okButton")));
        QVERIFY(messages.settleBar());
        bool done = false;
        for (const auto &m : messages.bar)
            done = done || QString::fromStdString(m.second).contains(QStringLiteral("导出成功"));
        QVERIFY(done);
        QVERIFY(QFile::exists(stick + QStringLiteral("/tray.pts")));
    }
};

QTEST_MAIN(tst_PointPanelInShell)
#include "tst_PointPanelInShell.moc"
