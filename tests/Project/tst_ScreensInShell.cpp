// What the operator reads on the project's screens inside the running shell, in the layout
// the environment chooses (pendant 800 x 480, PC 1022 x 530): names from outside drawn as
// they are, Chinese words where the panel had programmer words, nothing cut or covered that
// has room, the wheel kept to the panel under it. Pictures go into the sandbox's "screens/"
// folder under a real X server (xvfb-run).

#include <MessageRecorder.h>
#include "PointTableInShell.h"
#include <ShellTestKit.h>

#include <Ambrel/GlobalContext.h>
#include <Simulator/Sim.h>

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QtTest>


namespace {

const char kProject[] = "焊接一号工作站";
// A name a USB stick may well hold: markup and an entity, to be shown as they stand.
const QString kStyledName = QStringLiteral("<font color=red size=7>大字&amp;.pts");

} // namespace

using namespace ShellTest;

class tst_ScreensInShell : public QObject
{
    Q_OBJECT

    ShellTest::Shell m_shell;
    QString m_drive;

    // The shown text items below `from` whose text is `text`.
    static QList<QQuickItem *> textsIn(QQuickItem *from, const QString &text)
    {
        QList<QQuickItem *> found;
        if (!from)
            return found;
        if (from->isVisible() && from->property("textFormat").isValid() && from->property("text").toString() == text)
            found << from;
        for (QQuickItem *child : from->childItems())
            found << textsIn(child, text);
        return found;
    }
    static bool isPC()
    {
        QObject *frame = find(QStringLiteral("mainWindowFrame"));
        return frame && frame->property("isPC").toBool();
    }
    static void waitForNoOverlay()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!item("waiting")->property("isOpened").toBool(), 30000);
    }
    static bool anyStartsWith(const QStringList &texts, const QString &start)
    {
        for (const QString &t : texts)
            if (t.startsWith(start))
                return true;
        return false;
    }
    static bool picture(const QString &name)
    {
        const QString layout = isPC() ? QStringLiteral("pc_") : QStringLiteral("pendant_");
        return ShellTest::picture(QStringLiteral("screens/") + layout + name + QStringLiteral(".png"));
    }
    // Shows the details' sub-page whose page item has this name.
    QQuickItem *subPage(const char *pageName)
    {
        QQuickItem *menu = item("detailsMenu");
        for (int i = 0; i < 6; ++i) {
            auto *loader = item(QStringLiteral("subPage%1").arg(i));
            auto *page = loader ? loader->property("item").value<QQuickItem *>() : nullptr;
            if (page && page->objectName() == QLatin1String(pageName)) {
                menu->setProperty("currentIndex", i);
                return QTest::qWaitFor([page] { return page->isVisible(); }, 10000) ? page : nullptr;
            }
        }
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        ShellTest::Options options;
        options.contextReady = [] {
            sim::projects::clear();
            sim::projects::seedSample(kProject);
        };
        QVERIFY2(m_shell.prepare(options), qPrintable(m_shell.error()));
        // The USB stick the file dialog lists, in either layout.
        m_drive = sandbox() + QStringLiteral("/stick");
        QDir(m_drive).removeRecursively();
        QVERIFY(QDir().mkpath(m_drive));
        for (const QString &name : {kStyledName, QStringLiteral("P.pts"), QStringLiteral("焊接.prj")}) {
            QFile file(m_drive + QLatin1Char('/') + name);
            QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(name));
        }
        qputenv("PENDARA_MEDIA_ROOT", m_drive.toLocal8Bit());
        sim::Config config = sim::defaultConfig();
        config.state.link = 0;
        config.state.activeProject = kProject;
        QVERIFY2(m_shell.start(config), qPrintable(m_shell.error()));
        QVERIFY2(m_shell.waitForBody(), qPrintable(m_shell.error()));
        QCOMPARE(window()->size(), isPC() ? QSize(1022, 530) : QSize(800, 480));

        // The active project's details, from the project manager.
        QVERIFY(QMetaObject::invokeMethod(item("mainView"), "openPage", Q_ARG(QVariant, QStringLiteral("工程管理"))));
        QTRY_VERIFY_WITH_TIMEOUT(shown(item("projectManagePage")), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(shown(item("activeBar")), 20000);
        waitForNoOverlay();
        QVERIFY(tap(item("activeBar")));
        QTRY_VERIFY_WITH_TIMEOUT(shown(item("projectDetailsPage")), 20000);
        waitForNoOverlay();
    }

    void cleanupTestCase() { m_shell.stop(); }

    // The file dialog lists the stick's names as the stick holds them, and their kinds in
    // Chinese.
    void fileDialogShowsNamesAsTheyAre()
    {
        QQmlComponent component(engine());
        component.setData("import TPControls 1.0; GFileDialog { nameFilters: [\"*.pts\", \"*.prj\"] }", QUrl());
        QQuickItem *dialog = qobject_cast<QQuickItem *>(component.create());
        QVERIFY2(dialog, qPrintable(component.errorString()));
        if (!dialog->parentItem())
            dialog->setParentItem(window()->contentItem());
        QVERIFY(QMetaObject::invokeMethod(dialog, "open"));
        QList<QQuickItem *> names;
        QTRY_VERIFY_WITH_TIMEOUT(!(names = textsIn(dialog, kStyledName)).isEmpty(), 10000);
        QQuickItem *name = names.first();
        QCOMPARE(name->property("textFormat").toInt(), 0);   // Text.PlainText
        // Drawn as one line of the row's font, not as the styled, seven times larger "大字&.pts";
        // ended inside its own column.
        const QFont font = name->property("font").value<QFont>();
        QVERIFY(name->property("contentHeight").toReal() < 1.6 * QFontMetricsF(font).height());
        QQuickItem *type = textsIn(dialog, QStringLiteral("点文件")).value(0);
        QTRY_VERIFY(type);
        QVERIFY(sceneRect(name).right() <= sceneRect(type).left());
        QTRY_COMPARE(textsIn(dialog, QStringLiteral("点文件")).size(), 2);
        QCOMPARE(textsIn(dialog, QStringLiteral("工程配置文件")).size(), 1);
        QVERIFY(textsIn(dialog, QStringLiteral("pts File")).isEmpty());
        QVERIFY(picture(QStringLiteral("file_dialog")));
        QVERIFY(QMetaObject::invokeMethod(dialog, "close"));
        delete dialog;
    }

    // The project's whole name stands in the details' tool bar where it has room; the
    // name pop-up shows it plain.
    void detailsToolBarShowsTheWholeName()
    {
        QQuickItem *label = nullptr;
        QTRY_VERIFY((label = item("projectNameLabel")) && shown(label));
        QTRY_COMPARE(label->property("text").toString(), QStringLiteral("工程: ") + QString::fromUtf8(kProject));
        QVERIFY(!label->property("truncated").toBool());
        QVERIFY(!sceneRect(label).intersects(sceneRect(item("switchProjectButton"))));
        QVERIFY(picture(QStringLiteral("details_name")));
    }

    // 工程配置: rows without a program or a type read 无.
    void taskRowsSayNone()
    {
        QQuickItem *page = subPage("taskManagePage");
        QVERIFY(page);
        // The details' first sub-page for the next case, whatever this one finds.
        const auto firstSubPage = qScopeGuard([] { item("detailsMenu")->setProperty("currentIndex", 0); });
        waitForNoOverlay();
        QQuickItem *program = itemIn(page, QStringLiteral("taskProgram3"));
        QQuickItem *type = itemIn(page, QStringLiteral("taskType3"));
        QVERIFY(program && type);
        QTRY_COMPARE(program->property("displayText").toString(), QStringLiteral("无"));
        QCOMPARE(type->property("displayText").toString(), QStringLiteral("无"));
        QVERIFY(textsIn(page, QStringLiteral("NULL")).isEmpty());
        QVERIFY(picture(QStringLiteral("task_manage")));
    }

    // The user warnings' tab has a Chinese title.
    void warningTabHasAChineseTitle()
    {
        QVERIFY(QMetaObject::invokeMethod(proxy("m_projectDetails"), "sigOpenDefineWarningView"));
        QQuickItem *tab = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(shown(tab = item("warningTab")), 10000);
        waitForNoOverlay();
        QTRY_VERIFY(!textsIn(tab, QStringLiteral("[自定义报警]")).isEmpty() || !textsIn(tab, QStringLiteral("自定义报警")).isEmpty());
        QVERIFY(textsIn(tab, QStringLiteral("[UserDefineWaining]")).isEmpty());
        QVERIFY(picture(QStringLiteral("warning_tab")));
        QVERIFY(QMetaObject::invokeMethod(item("projectDetailsPage"), "hideTabs"));
        QTRY_VERIFY(!shown(tab));
    }

    // The point table's first header keeps clear of the paging arrow at its end.
    void pointTableHeaderKeepsClearOfTheArrow()
    {
        QVERIFY(QMetaObject::invokeMethod(proxy("m_projectDetails"), "openRPosView", Q_ARG(QString, QStringLiteral("P.pts"))));
        QQuickItem *page = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(shown(page = item("robotPointEditorPage")), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(page->property("rowCount").toInt() > 0, 20000);
        waitForNoOverlay();
        QQuickItem *table = item("robotPointTable");
        QQuickItem *arrow = itemIn(table, QStringLiteral("pageLeft"));
        QVERIFY(arrow && shown(arrow));
        const QList<QQuickItem *> headers = textsIn(table, QStringLiteral("变量名"));
        QVERIFY(!headers.isEmpty());
        for (QQuickItem *header : headers) {
            const QRectF box = sceneRect(header);
            const qreal left = header->property("horizontalAlignment").toInt() == Qt::AlignHCenter
                    ? box.center().x() - header->property("contentWidth").toReal() / 2 : box.left();
            const QRectF drawn(left, box.top(), header->property("contentWidth").toReal(), box.height());
            QVERIFY2(!drawn.intersects(sceneRect(arrow)), qPrintable(QStringLiteral("header text %1..%2, arrow from %3")
                                                                   .arg(drawn.left()).arg(drawn.right()).arg(sceneRect(arrow).left())));
        }
        QVERIFY(picture(QStringLiteral("point_table")));
    }

    // The wheel over the point edit panel stays with the panel; over the table it scrolls
    // the table.
    void wheelOverThePanelLeavesTheTable()
    {
        QQuickItem *table = item("robotPointTable");
        QQuickItem *body = itemIn(table, QStringLiteral("body"));
        QVERIFY(body);
        QTRY_VERIFY(table->property("rowCount").toInt() > 20);
        const QPoint overTable = sceneRect(body).center().toPoint();
        QWheelEvent down(QPointF(overTable), QPointF(window()->mapToGlobal(overTable)), QPoint(), QPoint(0, -120),
                         Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QGuiApplication::sendEvent(window(), &down);
        QTRY_VERIFY(body->property("contentY").toReal() > 0);
        body->setProperty("contentY", 0);
        // Row 2, as the operator taps it (once: a tap an overlay took is a failure), then 编辑.
        QVERIFY(tapAt(table, QPointF(40, 40 + 40 * 2 + 20)));
        QTRY_COMPARE_WITH_TIMEOUT(table->property("selectRow").toInt(), 2, kWaitMs);
        QVERIFY(tap(itemIn(item("pointEditorToolBar"), QStringLiteral("pointEditButton"))));
        QQuickItem *panel = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(shown(panel = item("robotPointSetting")), 10000);
        // Over the panel's bottom-left corner beside its buttons, where no field scrolls and
        // the table's rows lie below.
        const QPoint overPanel = sceneRect(panel).bottomLeft().toPoint() + QPoint(24, -16);
        QVERIFY(sceneRect(body).contains(overPanel));
        for (int i = 0; i < 3; ++i) {
            QWheelEvent again(QPointF(overPanel), QPointF(window()->mapToGlobal(overPanel)), QPoint(),
                              QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QGuiApplication::sendEvent(window(), &again);
        }
        QTest::qWait(200);
        QCOMPARE(body->property("contentY").toReal(), 0.0);
        QVERIFY(picture(QStringLiteral("point_panel")));
        QVERIFY(tap(item("pointSettingCancel")));
        QTRY_VERIFY(!shown(panel));
        if (shown(item("robotPointCloseButton")))
            QVERIFY(tap(item("robotPointCloseButton")));
        QTRY_VERIFY_WITH_TIMEOUT(!shown(item("robotPointTab")), 10000);
    }

    // The labels' close box proposes 保存 as its main button.
    void labelCloseBoxProposesSave()
    {
        QVERIFY(QMetaObject::invokeMethod(proxy("m_projectDetails"), "sigOpenLabelView", Q_ARG(int, 0)));
        QQuickItem *tab = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(shown(tab = item("labelTab")), 10000);
        waitForNoOverlay();
        QQuickItem *box = item("labelCloseBox");
        QVERIFY(box);
        QVERIFY(QMetaObject::invokeMethod(box, "open"));
        QQuickItem *save = itemIn(box, QStringLiteral("firstButton"));
        QTRY_VERIFY(shown(save));
        QCOMPARE(save->property("text").toString(), QStringLiteral("保存"));
        QVERIFY(QByteArray(save->metaObject()->className()).startsWith("GMainButton"));
        for (const char *other : {"secondButton", "thirdButton"})
            QVERIFY2(QByteArray(itemIn(box, QLatin1String(other))->metaObject()->className()).startsWith("GGeneralButton"),
                     other);
        QVERIFY(picture(QStringLiteral("label_close_box")));
        QVERIFY(tap(itemIn(box, QStringLiteral("thirdButton"))));   // 取消
        QTRY_VERIFY(!shown(save));
        QVERIFY(QMetaObject::invokeMethod(item("projectDetailsPage"), "hideTabs"));
        QTRY_VERIFY(!shown(tab));
    }

    // A batch offset the controller refused says so and why, as the newest line of the
    // message bar and as a tip; the points and the offsets shown keep their old values.  Applied
    // again with the controller accepting, the success takes the refusal's place.
    void aRefusedBatchOffsetSaysWhy()
    {
        MessageRecorder messages;
        // Tips stay for minutes here: only the success can take the refusal's away.
        QObject *tips = find("globalTipPopup");
        const int lifetime = tips->property("infoLifetimeMs").toInt();
        tips->setProperty("infoLifetimeMs", 600000);
        const auto restore = qScopeGuard([&] { tips->setProperty("infoLifetimeMs", lifetime); });
        const QString store = sim::projects::storeRoot() + QStringLiteral("/Project/") + QString::fromUtf8(kProject);
        QFile tray(store + QStringLiteral("/points/tray.pts"));
        QVERIFY(tray.open(QIODevice::ReadOnly));
        const QByteArray held = tray.readAll();
        tray.close();
        QQuickItem *page = PointTableInShell::openPointFile(QStringLiteral("tray.pts"), 60);
        QVERIFY(page);
        // The controller's own refusal of every save: a plain file where it stages the project.
        QFile block(sim::projects::storeRoot() + QStringLiteral("/Project/.saving-") + QString::fromUtf8(kProject));
        QVERIFY(block.open(QIODevice::WriteOnly | QIODevice::Truncate));
        block.close();
        QVERIFY(PointTableInShell::tapOperateEntry(page, QStringLiteral("批量点位编辑")));
        QQuickItem *list = item("robotPointsModifyList");
        QTRY_VERIFY_WITH_TIMEOUT(shown(list), 10000);
        QQuickItem *tick = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(shown(tick = itemIn(list, QStringLiteral("tick_2"))), 10000);
        QVERIFY(tap(tick));
        QTRY_COMPARE_WITH_TIMEOUT(list->property("chosen").toList().size(), 1, 10000);
        const int number = list->property("chosen").toList().value(0).toMap().value("no").toInt();
        auto offsetShown = [number] {
            QString offset;
            QMetaObject::invokeMethod(proxy("m_robotPointEditor"), "getOffsetMsg", Q_RETURN_ARG(QString, offset),
                                      Q_ARG(int, number));
            return offset;
        };
        const QString offsetBefore = offsetShown();
        QVERIFY(tap(itemIn(list, QStringLiteral("batchEditButton"))));
        QQuickItem *editor = item("robotPointsModifyEditor");
        QTRY_VERIFY_WITH_TIMEOUT(shown(editor), 10000);
        QVERIFY(tap(itemIn(editor, QStringLiteral("plus_X"))));
        QQuickItem *apply = itemIn(editor, QStringLiteral("applyOffsetsButton"));
        QTRY_VERIFY_WITH_TIMEOUT(apply->isEnabled(), 10000);
        QVERIFY(tap(apply));
        QQuickItem *box = item("applyOffsetsBox");
        QTRY_VERIFY_WITH_TIMEOUT(shown(box), 10000);
        messages.clear();
        QVERIFY(tap(itemIn(box, QStringLiteral("okButton"))));
        waitForNoOverlay();
        const QString said = QStringLiteral("批量修改未执行：控制器拒绝写入");
        QTRY_VERIFY_WITH_TIMEOUT([&] {
            for (const QVariant &tip : find("globalTipPopup")->property("tipObjects").toList())
                if (qvariant_cast<QObject *>(tip)->property("tipInfo").toString().startsWith(said))
                    return true;
            return false;
        }(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!messages.bar.empty() && QString::fromStdString(messages.bar.back().second).startsWith(said),
                                 20000);
        QVERIFY(picture(QStringLiteral("batch_offset_refused")));
        // Nothing said after it: it is the bar's newest line.
        QVERIFY(messages.settleBar());
        QVERIFY(QString::fromStdString(messages.bar.back().second).startsWith(said));
        QVERIFY(block.remove());
        QVERIFY(tray.open(QIODevice::ReadOnly));
        QCOMPARE(tray.readAll(), held);
        tray.close();
        QCOMPARE(offsetShown(), offsetBefore);

        // The same offset again with the controller accepting: it goes down and says so in
        // the refusal's place, the bar's newest line, and the refusal's tip goes with it.
        QTRY_VERIFY_WITH_TIMEOUT(apply->isEnabled(), 10000);
        QVERIFY(tap(apply));
        QTRY_VERIFY_WITH_TIMEOUT(shown(box), 10000);
        QVERIFY(tap(itemIn(box, QStringLiteral("okButton"))));
        waitForNoOverlay();
        QTRY_VERIFY_WITH_TIMEOUT(offsetShown() != offsetBefore, 20000);
        QTRY_VERIFY2_WITH_TIMEOUT(barLines().value(barLines().size() - 1) == QStringLiteral("批量修改成功"),
                                  qPrintable(barLines().join(" | ")), 20000);
        QVERIFY2(!anyStartsWith(barLines(), said), qPrintable(barLines().join(" | ")));
        QTRY_VERIFY_WITH_TIMEOUT(!anyStartsWith(tipTexts(), said), 10000);
        QVERIFY(ShellTest::pictureWithBar(QStringLiteral("screens/") + (isPC() ? QStringLiteral("pc_") : QStringLiteral("pendant_"))
                                         + QStringLiteral("batch_offset_then_accepted.png")));
        QVERIFY(tap(itemIn(editor, QStringLiteral("modifyEditorBack"))));
        QTRY_VERIFY_WITH_TIMEOUT(!shown(editor), 10000);
        QVERIFY(tap(itemIn(list, QStringLiteral("modifyListClose"))));
        QTRY_VERIFY_WITH_TIMEOUT(!shown(list), 10000);
        QVERIFY(tap(item("robotPointCloseButton")));
        QTRY_VERIFY_WITH_TIMEOUT(!shown(item("robotPointTab")), 10000);
    }

    // Quick navigation leads away from an open point page: 工程管理 shows the project list,
    // 工程详情 the details without the point page over them.
    void quickNavigationLeavesAnOpenPointPage_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("pageName");
        QTest::newRow("工程管理") << "工程管理" << "projectManagePage";
        QTest::newRow("工程详情") << "工程详情" << "projectDetailsPage";
    }
    void quickNavigationLeavesAnOpenPointPage()
    {
        QFETCH(QString, entry);
        QFETCH(QString, pageName);
        QQuickItem *point = PointTableInShell::openPointFile(QStringLiteral("P.pts"), 240);
        QVERIFY(point);
        QQuickItem *navigation = item("quickNavigation");
        QVERIFY(QMetaObject::invokeMethod(item("mainView"), "openNavigation"));
        QTRY_VERIFY_WITH_TIMEOUT(shown(navigation) && sceneRect(navigation).x() == 0.0, 10000);
        QQuickItem *row = nullptr;
        for (int i = 0; i < 3 && !row; ++i) {
            QQuickItem *r = itemIn(navigation, QStringLiteral("recentRow%1").arg(i));
            if (r && !textsIn(r, entry).isEmpty())
                row = r;
        }
        QVERIFY2(row, qPrintable(navigation->property("latestPagePathName").toStringList().join('|')));
        QVERIFY(tap(row));
        QTRY_VERIFY_WITH_TIMEOUT(!shown(navigation), 10000);
        QQuickItem *page = item(pageName);
        QTRY_VERIFY_WITH_TIMEOUT(shown(page) && !shown(point) && !shown(item("robotPointTab")), 10000);
        if (entry == QLatin1String("工程管理"))
            QVERIFY(!shown(item("projectDetailsPage")));
        QVERIFY(picture(QStringLiteral("navigation_from_point_page_") + entry));
        if (!shown(item("projectDetailsPage"))) {
            QVERIFY(tap(item("activeBar")));
            QTRY_VERIFY_WITH_TIMEOUT(shown(item("projectDetailsPage")), 20000);
            waitForNoOverlay();
        }
    }

    // The speed slider's 1% and 5% labels stand apart.
    void speedSliderLabelsApart()
    {
        QQuickItem *panel = item("controlPanel");
        const auto panelHidden = qScopeGuard([panel] { panel->setProperty("visible", false); });
        panel->setProperty("visible", true);
        QVERIFY(QMetaObject::invokeMethod(panel, "switchControlPanalPage", Q_ARG(QVariant, 0)));
        QQuickItem *slider = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(shown(slider = item("speedSlider")), 10000);
        QQuickItem *one = itemIn(slider, QStringLiteral("sliderLabel0"));
        QQuickItem *five = itemIn(slider, QStringLiteral("sliderLabel1"));
        QVERIFY(one && five);
        const qreal gap = sceneRect(five).left() - (sceneRect(one).left() + one->property("contentWidth").toReal());
        QVERIFY2(gap >= 10, qPrintable(QStringLiteral("1%% and 5%% are %1 px apart").arg(gap)));
        QVERIFY(picture(QStringLiteral("speed_slider")));
    }
};

QTEST_MAIN(tst_ScreensInShell)
#include "tst_ScreensInShell.moc"
