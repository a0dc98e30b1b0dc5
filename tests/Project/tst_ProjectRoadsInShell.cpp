// The project's file roads inside the running shell at 800 x 480 (pendant layout), driven as
// the operator drives them: taps, the on-screen keyboard, the file dialog and the boxes, with
// the simulated controller refusing saves and reading a damaged file as long as the road
// needs.  After each road the controller's files are compared byte for byte with what they
// were.  Pictures go into the sandbox's "roads/" folder under a real X server (xvfb-run).

#include <MessageRecorder.h>
#include "PointTableInShell.h"
#include <ShellTestKit.h>

#include <Simulator/Sim.h>
#include <TarvixBusiness/Types.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QListView>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QTimer>
#include <QTreeView>
#include <QFile>
#include <QMap>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QtTest>

using namespace ShellTest;
using namespace PointTableInShell;

class tst_ProjectRoadsInShell : public QObject
{
    Q_OBJECT

    ShellTest::Shell m_shell;

    // --- the controller's files ---------------------------------------------------------------

    static QString projectFolder() { return sim::projects::storeRoot() + QStringLiteral("/Project/Demo"); }
    static QByteArray storeBytes(const QString &relative)
    {
        QFile f(projectFolder() + QLatin1Char('/') + relative);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static bool writeStore(const QString &relative, const QByteArray &bytes)
    {
        QFile f(projectFolder() + QLatin1Char('/') + relative);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    }
    // Every file of the project as the controller holds it, but the configuration, whose
    // change time every write renews (its lists are compared on their own).
    static QMap<QString, QByteArray> storeFiles()
    {
        QMap<QString, QByteArray> out;
        QDirIterator it(projectFolder(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString relative = QDir(projectFolder()).relativeFilePath(path);
            if (relative == QLatin1String("project.json"))
                continue;
            QFile f(path);
            if (f.open(QIODevice::ReadOnly))
                out.insert(relative, f.readAll());
        }
        return out;
    }
    static QByteArray differences(const QMap<QString, QByteArray> &before, const QMap<QString, QByteArray> &now)
    {
        QStringList out;
        for (auto it = before.begin(); it != before.end(); ++it)
            if (now.value(it.key()) != it.value())
                out << it.key();
        for (auto it = now.begin(); it != now.end(); ++it)
            if (!before.contains(it.key()))
                out << it.key() + QStringLiteral(" (new)");
        return out.join(QStringLiteral(", ")).toUtf8();
    }
    // The controller's own refusal of every save: a plain file where it stages the project.
    static bool refuseControllerSaves(bool on)
    {
        QFile block(sim::projects::storeRoot() + QStringLiteral("/Project/.saving-Demo"));
        if (!on)
            return !block.exists() || block.remove();
        return block.open(QIODevice::WriteOnly | QIODevice::Truncate);
    }
    // Back to the sample project, read afresh by the library.
    static bool freshProject()
    {
        sim::script("IProject::downloadCategory").clear();
        if (!refuseControllerSaves(false))
            return false;
        sim::projects::seedSample();
        bool read = false;
        QMetaObject::invokeMethod(proxy("m_projectDetails"), "readProject", Q_RETURN_ARG(bool, read),
                                  Q_ARG(QString, QStringLiteral("Demo")), Q_ARG(bool, true));
        return read;
    }

    // --- what the operator sees ---------------------------------------------------------------

    static bool said(MessageRecorder &messages, const QString &text)
    {
        messages.settleBar();
        for (const auto &m : messages.bar)
            if (QString::fromStdString(m.second).contains(text))
                return true;
        return false;
    }
    static QString barText(MessageRecorder &messages)
    {
        messages.settleBar();
        QStringList out;
        for (const auto &m : messages.bar)
            out << QString::fromStdString(m.second);
        return out.join(QStringLiteral(" | "));
    }
    static int countStartingWith(const QStringList &texts, const QString &start)
    {
        int n = 0;
        for (const QString &t : texts)
            n += t.startsWith(start) ? 1 : 0;
        return n;
    }
    static bool anyStartsWith(const QStringList &texts, const QString &start) { return countStartingWith(texts, start) > 0; }
    static bool picture(const QString &name) { return ShellTest::picture(QStringLiteral("roads/") + name + ".png"); }
    // The tip of the column that says `text`; null while none does.  Tips of earlier steps may
    // still stand beside it (an information tip stays for its lifetime).
    static QQuickItem *tipSaying(const QString &text)
    {
        for (const QVariant &tip : find("globalTipPopup")->property("tipObjects").toList()) {
            auto *t = qvariant_cast<QQuickItem *>(tip);
            if (t && t->property("tipInfo").toString() == text)
                return t;
        }
        return nullptr;
    }
    static bool noOverlay()
    {
        return QTest::qWaitFor([] { return !shown(item("waiting")) && !item("waiting")->property("isOpened").toBool(); },
                               30000);
    }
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
    // The details' menu entry of a sub-page, tapped; the sub-page when it shows.
    static QQuickItem *showSubPage(const QString &title, const char *pageName)
    {
        QQuickItem *menu = item("detailsMenu");
        QQuickItem *entry = nullptr;
        for (QQuickItem *text : textsIn(menu, title))
            for (QQuickItem *p = text; p && p != menu && !entry; p = p->parentItem())
                if (p->property("selected").isValid())
                    entry = p;
        if (!entry || !tap(entry))
            return nullptr;
        QQuickItem *page = nullptr;
        return QTest::qWaitFor([&] { return shown(page = item(pageName)); }, 10000) ? page : nullptr;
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
    // 导入 on a sub-page's tool bar, the stick's file tapped in the dialog, 确定.
    static bool importThroughTheDialog(QQuickItem *page, const QString &file)
    {
        if (!tap(itemIn(page, QStringLiteral("detailsImportButton"))))
            return false;
        QQuickItem *dialog = nullptr;
        if (!QTest::qWaitFor([&] { return (dialog = shownFileDialog(window()->contentItem())) != nullptr; }, 10000))
            return false;
        QQuickItem *name = nullptr;
        if (!QTest::qWaitFor([&] { return (name = textsIn(dialog, file).value(0)) != nullptr; }, 10000) || !tap(name))
            return false;
        if (!QTest::qWaitFor([&] { return dialog->property("fullFilePathName").toString().endsWith(file); }, 10000))
            return false;
        return tap(itemIn(dialog, QStringLiteral("okButton"))) && noOverlay();
    }

    // X of the point in row `row` typed into the edit panel, then 确定.
    static bool editX(QQuickItem *page, int row, const QString &x)
    {
        if (!selectRow(itemIn(page, QStringLiteral("robotPointTable")), row)
            || !tap(itemIn(page, QStringLiteral("pointEditButton"))))
            return false;
        QQuickItem *panel = item("robotPointSetting");
        return QTest::qWaitFor([&] { return shown(panel); }, 10000) && enterText(item("pointValue_X"), x)
               && tap(item("pointSettingOk")) && QTest::qWaitFor([&] { return !shown(panel); }, 10000);
    }
    static bool robotModified(const QString &file)
    {
        bool modified = false;
        QMetaObject::invokeMethod(proxy("m_robotPointEditor"), "isModified", Q_RETURN_ARG(bool, modified),
                                  Q_ARG(QString, file));
        return modified;
    }
    static bool closeRobotTabs()
    {
        if (!shown(item("robotPointTabPage")))
            return true;
        if (!tap(item("robotPointCloseButton")))
            return false;
        QQuickItem *box = item("robotPointCloseBox");
        if (QTest::qWaitFor([&] { return shown(box); }, 2000) && !tap(itemIn(box, QStringLiteral("cancelButton"))))
            return false;
        return QTest::qWaitFor([] { return !shown(item("robotPointTabPage")); }, 10000);
    }
    static double storedX(const QString &file, int number)
    {
        for (const auto &p : sim::projects::robotPoints("Demo", file.toStdString()))
            if (p.number == number)
                return p.x;
        return -1e9;
    }

    // tray.pts P[0003] X 590 -> 777, saved with `saveButton` while the controller refuses saves
    // and cannot read its tray.pts ("下发失败"); the tab closed and the edit dropped (取消),
    // which says it cannot read the file.  Saves are taken again afterwards, the file stays
    // unreadable.
    static bool dropTrayEditUnread(MessageRecorder &messages, const QString &saveButton)
    {
        QQuickItem *page = openPointFile(QStringLiteral("tray.pts"), 60);
        if (!page || rowOf(page, 2).value("n").toString() != QStringLiteral("P[0003]")
            || !editX(page, 2, QStringLiteral("777")) || !robotModified(QStringLiteral("tray.pts")))
            return false;
        if (!refuseControllerSaves(true) || !writeStore(QStringLiteral("points/tray.pts"), "{ damaged"))
            return false;
        messages.clear();
        if (!tap(item(saveButton)) || !QTest::qWaitFor([&] { return said(messages, QStringLiteral("下发失败")); }, 20000))
            return false;
        const int tab = call(item("robotPointTabPage"), "indexOf", QStringLiteral("tray.pts")).toInt();
        QQuickItem *box = item("robotPointCloseBox");
        if (tab < 0 || !tap(item(QStringLiteral("pointTabClose_%1").arg(tab)))
            || !QTest::qWaitFor([&] { return shown(box); }, 10000))
            return false;
        messages.clear();
        if (!tap(itemIn(box, QStringLiteral("cancelButton"))) || !QTest::qWaitFor([&] { return !shown(box); }, 10000))
            return false;
        if (!said(messages, QStringLiteral("未能从控制器读回tray.pts"))) {
            qWarning("the discard said: %s", qPrintable(barText(messages)));
            return false;
        }
        return refuseControllerSaves(false);
    }
    // The details page's sub-page `title` and the tap on its row naming `name`.
    static QQuickItem *selectInSubPage(const QString &title, const char *pageName, const QString &name)
    {
        QQuickItem *page = showSubPage(title, pageName);
        if (!page)
            return nullptr;
        // The page's list remakes its rows for the list just read when it next lays out; the
        // rows it had go only once their deletion has run, and until then two rows carry the
        // name. The row tapped is the one left.
        QQuickItem *list = itemIn(page, QStringLiteral("body"));
        if (!list || !settle(list))
            return nullptr;
        QList<QQuickItem *> rows;
        if (!QTest::qWaitFor([&] { return (rows = textsIn(list, name)).size() == 1; }, 10000)) {
            qWarning("%d rows say %s", int(rows.size()), qPrintable(name));
            return nullptr;
        }
        if (!tap(rows.first()) || !QTest::qWaitFor([&] { return page->property("selectName").toString() == name; }, 10000))
            return nullptr;
        return page;
    }
    // 导出 of the selected file into the stick's folder as the dialog offers it.
    static bool exportToTheStick(QQuickItem *page)
    {
        if (!tap(itemIn(page, QStringLiteral("detailsExportButton"))))
            return false;
        QQuickItem *dialog = nullptr;
        return QTest::qWaitFor([&] { return (dialog = shownFileDialog(window()->contentItem())) != nullptr; }, 10000)
               && tap(itemIn(dialog, QStringLiteral("okButton"))) && noOverlay();
    }
    // The "切换" of the project list's row of `project` (the row of the project not open).
    static QQuickItem *switchCellOf(const QString &project)
    {
        const QList<QQuickItem *> names = textsIn(item("projectList"), project);
        if (names.size() != 1)
            return nullptr;
        const qreal y = names.first()->mapToScene(QPointF(0, names.first()->height() / 2)).y();
        for (QQuickItem *cell : textsIn(item("projectList"), QStringLiteral("切换"))) {
            const QRectF box = cell->mapRectToScene(QRectF(0, 0, cell->width(), cell->height()));
            if (y >= box.top() && y <= box.bottom())
                return cell;
        }
        return nullptr;
    }
    // 新建 in the project manager with `name` typed, 确定; then back into the active project's
    // details, as the other roads start from them.
    static bool createThroughTheDialog(const QString &name)
    {
        if (!tap(item("switchProjectButton")))
            return false;
        QQuickItem *manager = item("projectManagePage");
        if (!QTest::qWaitFor([&] { return shown(manager) && !shown(item("projectDetailsPage")); }, 20000) || !noOverlay()
            || !tap(itemIn(manager, QStringLiteral("newButton"))))
            return false;
        QQuickItem *dialog = nullptr;   // made when 新建 opens it
        return QTest::qWaitFor([&] { return (dialog = item("createDialog")) && shown(dialog); }, 10000)
               && enterText(itemIn(dialog, QStringLiteral("editField")), name) && tap(itemIn(dialog, QStringLiteral("okButton")))
               && QTest::qWaitFor([&] { return !shown(dialog); }, 10000) && noOverlay() && tap(item("activeBar"))
               && QTest::qWaitFor([] { return shown(item("projectDetailsPage")); }, 20000) && noOverlay();
    }
    // 保存 on the task page (工程配置); `answer` taps the question about unsaved edits when it
    // is asked ("" when none may be asked).
    static bool saveTasks(const QString &answer = QString())
    {
        QQuickItem *page = showSubPage(QStringLiteral("工程配置"), "taskManagePage");
        if (!page || !tap(itemIn(page, QStringLiteral("taskSaveButton"))))
            return false;
        QQuickItem *box = item("taskUnsavedBox");
        if (answer.isEmpty())
            return noOverlay() && !shown(box);
        return QTest::qWaitFor([&] { return shown(box); }, 10000) && tap(itemIn(box, answer))
               && QTest::qWaitFor([&] { return !shown(box); }, 10000) && noOverlay();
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
        QDir(sandbox() + QStringLiteral("/mnt/udisk")).removeRecursively();
        QVERIFY(QDir().mkpath(sandbox() + QStringLiteral("/mnt/udisk")));   // the pendant's USB disk
        sim::Config config = sim::defaultConfig();
        config.state.link = 0;
        config.state.activeProject = "Demo";
        QVERIFY2(m_shell.start(config), qPrintable(m_shell.error()));
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        QCOMPARE(window()->size(), QSize(800, 480));
        QVERIFY2(m_shell.waitForBody(), qPrintable(m_shell.error()));
        QVERIFY(QMetaObject::invokeMethod(item("mainView"), "openPage", Q_ARG(QVariant, QStringLiteral("工程管理"))));
        QTRY_VERIFY_WITH_TIMEOUT(shown(item("activeBar")), 20000);
        QVERIFY(noOverlay());
        QVERIFY(tap(item("activeBar")));
        QTRY_VERIFY_WITH_TIMEOUT(shown(item("projectDetailsPage")), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(shown(item("programList")), 20000);
        QVERIFY(noOverlay());
    }

    void cleanupTestCase()
    {
        refuseControllerSaves(false);
        m_shell.stop();
    }

    void cleanup()
    {
        // A case that failed half-way leaves no dialog open for the next one.
        for (const char *name : {"newProgramDialog", "robotPointFileNameDialog"})
            if (shown(item(name)))
                QMetaObject::invokeMethod(item(name), "close");
        QVERIFY(closeRobotTabs());
        QVERIFY(freshProject());
        // Nor a tip that stays until its close mark.
        QObject *tips = find("globalTipPopup");
        while (tips->property("tipCount").toInt() > 0)
            QVERIFY(QMetaObject::invokeMethod(tips, "removeTip", Q_ARG(QVariant, 0)));
    }

    // A taught position the operator dropped while the controller could neither take the
    // save nor give its tray.pts back never reaches the controller: the discard says so, the
    // reopening shows nothing rather than the dropped edit, every download (保存 of another
    // file, 新建 on the details page) waits and says why, and once the file reads again the
    // next save sends only what the operator kept.
    void aDroppedPositionNeverReachesTheController_data()
    {
        QTest::addColumn<QString>("save");
        QTest::newRow("保存") << "robotPointSaveButton";
        QTest::newRow("全部保存") << "robotPointSaveAllButton";
    }
    void aDroppedPositionNeverReachesTheController()
    {
        QFETCH(QString, save);
        MessageRecorder messages;
        const QMap<QString, QByteArray> held = storeFiles();
        const QByteArray tray = storeBytes(QStringLiteral("points/tray.pts"));
        const double x3 = storedX(QStringLiteral("tray.pts"), 3);
        const std::vector<std::string> listed = sim::projects::robotPointFiles("Demo");
        QVERIFY(dropTrayEditUnread(messages, save));
        QVERIFY(picture(QStringLiteral("dropped_unreadable")));

        // Reopened while still unreadable: no dropped edit shown as the controller's.
        messages.clear();
        QQuickItem *page = openPointFile(QStringLiteral("tray.pts"), 0);
        QVERIFY(page);
        QVERIFY2(said(messages, QStringLiteral("仍未能从控制器读取tray.pts")), qPrintable(barText(messages)));
        QVERIFY(!robotModified(QStringLiteral("tray.pts")));
        QVERIFY(picture(QStringLiteral("reopened_unreadable")));

        // Another file's 保存 sends every file's copy: it waits, and says why.
        page = openPointFile(QStringLiteral("P.pts"), 240);
        QVERIFY(page);
        QVERIFY(editX(page, 1, QStringLiteral("12.5")));
        messages.clear();
        QVERIFY(tap(item("robotPointSaveButton")));
        QTRY_VERIFY_WITH_TIMEOUT(said(messages, QStringLiteral("下发失败：未能从控制器读回tray.pts")), 20000);
        QVERIFY(picture(QStringLiteral("blocked_download")));
        QVERIFY(robotModified(QStringLiteral("P.pts")));   // the operator's edit stays, unsaved
        QVERIFY(closeRobotTabs());
        QCOMPARE(storeBytes(QStringLiteral("points/tray.pts")), QByteArray("{ damaged"));
        {
            QMap<QString, QByteArray> now = storeFiles(), before = held;
            now.remove(QStringLiteral("points/tray.pts"));
            before.remove(QStringLiteral("points/tray.pts"));
            QVERIFY2(now == before, differences(before, now));
        }

        // 新建 on the details page downloads the robot point files too: it waits as well.
        QQuickItem *list = showSubPage(QStringLiteral("位置点文件"), "robotPointListPage");
        QVERIFY(list);
        QVERIFY(tap(itemIn(list, QStringLiteral("detailsNewButton"))));
        QQuickItem *dialog = item("robotPointFileNameDialog");
        QTRY_VERIFY_WITH_TIMEOUT(shown(dialog), 10000);
        QVERIFY(enterText(itemIn(dialog, QStringLiteral("editField")), QStringLiteral("extra")));
        messages.clear();
        QVERIFY(tap(itemIn(dialog, QStringLiteral("okButton"))));
        QTRY_VERIFY_WITH_TIMEOUT(said(messages, QStringLiteral("未能从控制器读回tray.pts")), 20000);
        QVERIFY(noOverlay());
        QCOMPARE(storeBytes(QStringLiteral("points/tray.pts")), QByteArray("{ damaged"));
        QVERIFY(!QFile::exists(projectFolder() + QStringLiteral("/points/extra.pts")));

        // Readable again: the reopening shows the controller's P[0003]; the next save of
        // P[0005] leaves P[0003] as the controller held it.
        const QString stillUnread = QStringLiteral("仍未能从控制器读取tray.pts");
        QVERIFY2(anyStartsWith(barLines(), stillUnread), qPrintable(barLines().join(" | ")));
        QVERIFY(writeStore(QStringLiteral("points/tray.pts"), tray));
        QCOMPARE(sim::projects::robotPointFiles("Demo"), listed);
        page = openPointFile(QStringLiteral("tray.pts"), 60);
        QVERIFY(page);
        QCOMPARE(rowOf(page, 2).value("x").toString().toDouble(), x3);
        // Read again: the words that it could not be read leave the bar and the tips.
        for (const QString &unread : {QStringLiteral("未能从控制器读回tray.pts"), stillUnread}) {
            QTRY_VERIFY2_WITH_TIMEOUT(!anyStartsWith(barLines(), unread), qPrintable(barLines().join(" | ")), 10000);
            QTRY_VERIFY2_WITH_TIMEOUT(!anyStartsWith(tipTexts(), unread), qPrintable(tipTexts().join(" | ")), 10000);
        }
        QVERIFY(picture(QStringLiteral("read_again")));
        QVERIFY(editX(page, 4, QStringLiteral("555")));
        messages.clear();
        QVERIFY(tap(item("robotPointSaveButton")));
        QTRY_VERIFY_WITH_TIMEOUT(said(messages, QStringLiteral("保存成功")), 20000);
        QCOMPARE(storedX(QStringLiteral("tray.pts"), 3), x3);
        QCOMPARE(storedX(QStringLiteral("tray.pts"), 5), 555.0);
        QMap<QString, QByteArray> now = storeFiles(), before = held;
        now.remove(QStringLiteral("points/tray.pts"));
        before.remove(QStringLiteral("points/tray.pts"));
        QVERIFY2(now == before, differences(before, now));
    }

    // After the same discard no other road carries the dropped X 777 out: the task page's
    // 保存 (the whole project) and 导出 of tray.pts wait and say why while the controller's
    // file cannot be read; once it reads, the save sends the controller's own X and the export
    // writes the controller's file to the stick.
    void aDroppedPositionLeavesByNoOtherRoad_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<bool>("readable");
        QTest::newRow("工程配置 保存, still unreadable") << "save" << false;
        QTest::newRow("工程配置 保存, readable again") << "save" << true;
        QTest::newRow("导出, still unreadable") << "export" << false;
        QTest::newRow("导出, readable again") << "export" << true;
    }
    void aDroppedPositionLeavesByNoOtherRoad()
    {
        QFETCH(QString, road);
        QFETCH(bool, readable);
        MessageRecorder messages;
        const QMap<QString, QByteArray> held = storeFiles();
        const QByteArray tray = storeBytes(QStringLiteral("points/tray.pts"));
        const QString stick = sandbox() + QStringLiteral("/mnt/udisk/tray.pts");
        QFile::remove(stick);
        QVERIFY(dropTrayEditUnread(messages, QStringLiteral("robotPointSaveButton")));
        QVERIFY(closeRobotTabs());
        if (readable)
            QVERIFY(writeStore(QStringLiteral("points/tray.pts"), tray));
        const QMap<QString, QByteArray> before = storeFiles();

        for (int time = 0; time < (readable && road == "save" ? 2 : 1); ++time) {
            messages.clear();
            if (road == "save") {
                QVERIFY(saveTasks());
                const QString answer = readable ? QStringLiteral("全部保存成功") : QStringLiteral("下发失败：未能从控制器读回tray.pts");
                QTRY_VERIFY2_WITH_TIMEOUT(said(messages, answer), qPrintable(barText(messages)), 20000);
            } else {
                QQuickItem *page = selectInSubPage(QStringLiteral("位置点文件"), "robotPointListPage", QStringLiteral("tray.pts"));
                QVERIFY(page);
                QVERIFY(exportToTheStick(page));
                const QString answer = readable ? QStringLiteral("导出成功") : QStringLiteral("导出失败：未能从控制器读回tray.pts");
                QTRY_VERIFY2_WITH_TIMEOUT(said(messages, answer), qPrintable(barText(messages)), 20000);
            }
            QVERIFY(picture(QStringLiteral("dropped_then_") + QString(QTest::currentDataTag()).replace(' ', '_')));
            QVERIFY2(storeFiles() == before, differences(before, storeFiles()));
            QCOMPARE(storeBytes(QStringLiteral("points/tray.pts")), readable ? tray : QByteArray("{ damaged"));
        }
        if (road == "export") {
            QFile f(stick);
            QCOMPARE(f.exists(), readable);
            if (readable) {
                QVERIFY(f.open(QIODevice::ReadOnly));
                QCOMPARE(f.readAll(), tray);
                f.close();
            }
            QFile::remove(stick);   // the stick as the other cases' dialogs expect it
        }
        if (readable)
            QVERIFY2(storeFiles() == held, differences(held, storeFiles()));
    }

    // A failure stands only until its operation goes well.  With the controller refusing, the
    // road says that it failed and why, as the bar's newest line and as a tip; run again with
    // the controller accepting, its success is the bar's newest line, and neither the bar nor
    // the tips hold the failure any more (the tips stay for minutes here: only the success
    // can have taken the failure's away).
    void aFailureGivesWayToItsSuccess_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("refusing");   // the controller call that refuses
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("success");
        QTest::addColumn<bool>("successOnBar");   // else a tip alone: the failure's line just goes
        const QString saveFailed = QStringLiteral("保存失败：控制器拒绝写入");
        QTest::newRow("工程配置 保存, configuration refused") << "tasks" << "IProject::writeProjectConfig" << saveFailed << "全部保存成功" << true;
        QTest::newRow("工程配置 保存, project refused") << "tasks" << "IProject::storeProject" << saveFailed << "全部保存成功" << true;
        QTest::newRow("工程配置 保存, task refused") << "tasks" << "IProject::removeTask" << saveFailed << "全部保存成功" << true;
        QTest::newRow("点位 保存, download refused") << "points" << "IProject::downloadCategory" << "下发失败" << "保存成功" << true;
        QTest::newRow("点位文件 导入, download refused") << "import" << "IProject::downloadCategory"
                                                   << "导入失败：控制器拒绝写入" << "导入成功" << true;
        QTest::newRow("程序 导出, refused") << "export" << "IProgramFiles::exportFiles" << "导出失败，返回值-1001" << "导出成功" << true;
        QTest::newRow("新建工程, refused") << "create" << "IProject::newProject" << "新建工程失败：控制器拒绝写入" << "新建成功"
                                       << false;
        // The page's own refusal: the label P[0001] holds, then one nobody holds (the write
        // says nothing; the failure just goes).
        QTest::newRow("点位编辑, a label another point holds") << "label" << "" << "存在同名标签" << "" << false;
    }
    void aFailureGivesWayToItsSuccess()
    {
        QFETCH(QString, road);
        QFETCH(QString, refusing);
        QFETCH(QString, failure);
        QFETCH(QString, success);
        QFETCH(bool, successOnBar);
        QObject *tips = find("globalTipPopup");
        const int lifetime = tips->property("infoLifetimeMs").toInt();
        tips->setProperty("infoLifetimeMs", 600000);
        const QString stick = sandbox() + QStringLiteral("/mnt/udisk/");
        // The stick as the other cases' dialogs expect it, whatever this one finds.
        const auto restore = qScopeGuard([&] {
            tips->setProperty("infoLifetimeMs", lifetime);
            if (!refusing.isEmpty())
                sim::script(refusing.toStdString()).clear();
            QFile::remove(stick + QStringLiteral("main.pro"));
            QFile::remove(stick + QStringLiteral("retry.pts"));
            if (road == "label") {
                if (shown(item("robotPointSetting")))
                    tap(item("pointSettingCancel"));
                closeRobotTabs();   // the label typed is dropped
            }
        });
        QFile::remove(stick + QStringLiteral("main.pro"));
        QFile imported(stick + QStringLiteral("retry.pts"));
        QVERIFY(imported.open(QIODevice::WriteOnly | QIODevice::Truncate));
        imported.write(storeBytes(QStringLiteral("points/tray.pts")));
        imported.close();
        QQuickItem *page = nullptr;
        if (road == "points") {
            QVERIFY((page = openPointFile(QStringLiteral("P.pts"), 240)));
            QVERIFY(editX(page, 1, QStringLiteral("12.5")));
        } else if (road == "import") {
            QVERIFY((page = showSubPage(QStringLiteral("位置点文件"), "robotPointListPage")));
        } else if (road == "export") {
            QVERIFY((page = selectInSubPage(QStringLiteral("程序"), "programListPage", QStringLiteral("main.pro"))));
        } else if (road == "label") {
            QVERIFY((page = openPointFile(QStringLiteral("P.pts"), 240)));
            QVERIFY(PointTableInShell::selectRow(itemIn(page, QStringLiteral("robotPointTable")), 1));
            QVERIFY(tap(itemIn(page, QStringLiteral("pointEditButton"))));
            QTRY_VERIFY_WITH_TIMEOUT(shown(item("robotPointSetting")), 10000);
        }
        bool refused = true;
        auto run = [&] {
            if (road == "label") {
                // The panel stays open on the refusal: the second label is typed into it.
                QQuickItem *panel = item("robotPointSetting");
                return enterText(item("pointLabelField"), refused ? QStringLiteral("pick_1") : QStringLiteral("pick_2b"))
                       && tap(item("pointSettingOk"))
                       && (refused || QTest::qWaitFor([&] { return !shown(panel); }, 10000));
            }
            if (road == "tasks")
                return saveTasks();
            if (road == "points")
                return tap(item("robotPointSaveButton")) && noOverlay();
            if (road == "import")
                return importThroughTheDialog(page, QStringLiteral("retry.pts"));
            if (road == "create")
                return createThroughTheDialog(QStringLiteral("fresh"));
            return exportToTheStick(page);
        };
        auto newest = [] { return barLines().value(barLines().size() - 1); };
        const QString tag = QString(QTest::currentDataTag()).replace(' ', '_');

        // Lines of earlier cases may say the same of other operations: they stay as they are.
        const int before = countStartingWith(barLines(), failure);
        if (!refusing.isEmpty())
            sim::script(refusing.toStdString()).failAlways();
        QVERIFY(run());
        QTRY_VERIFY2_WITH_TIMEOUT(newest().startsWith(failure), qPrintable(barLines().join(" | ")), 20000);
        QTRY_VERIFY2_WITH_TIMEOUT(anyStartsWith(tipTexts(), failure), qPrintable(tipTexts().join(" | ")), 10000);
        QVERIFY(ShellTest::pictureWithBar(QStringLiteral("roads/refused_") + tag + QStringLiteral(".png")));

        if (!refusing.isEmpty())
            sim::script(refusing.toStdString()).clear();
        refused = false;
        QVERIFY(run());
        if (success.isEmpty())
            ;   // nothing said: the failure's going below is the answer
        else if (successOnBar)
            QTRY_VERIFY2_WITH_TIMEOUT(newest() == success, qPrintable(barLines().join(" | ")), 20000);
        else
            QTRY_VERIFY2_WITH_TIMEOUT(tipTexts().contains(success), qPrintable(tipTexts().join(" | ")), 20000);
        QTRY_VERIFY2_WITH_TIMEOUT(countStartingWith(barLines(), failure) <= before, qPrintable(barLines().join(" | ")), 10000);
        QTRY_VERIFY2_WITH_TIMEOUT(!anyStartsWith(tipTexts(), failure), qPrintable(tipTexts().join(" | ")), 10000);
        QVERIFY(success.isEmpty() || tipTexts().contains(success));
        QVERIFY(ShellTest::pictureWithBar(QStringLiteral("roads/then_accepted_") + tag + QStringLiteral(".png")));
    }

    // The key switch turned to automatic with an edit of P.pts unsaved: the save box before the
    // change of mode names the file whose edit the save will send, as the task page's box
    // does.  取消 sends nothing; the key switch back in the middle closes what is left.
    void theModeChangeSaveNamesTheUnsavedFiles()
    {
        const QMap<QString, QByteArray> held = storeFiles();
        QQuickItem *page = openPointFile(QStringLiteral("P.pts"), 240);
        QVERIFY(page);
        QVERIFY(editX(page, 1, QStringLiteral("121")));
        const auto middle = qScopeGuard([] { sim::device::turnKeySwitch(1); });
        sim::device::turnKeySwitch(3);
        QQuickItem *autoBox = item("autoBox");
        QTRY_VERIFY_WITH_TIMEOUT(shown(autoBox), 10000);
        QVERIFY(tap(itemIn(autoBox, QStringLiteral("okButton"))));
        QQuickItem *box = item("saveBox");
        QTRY_VERIFY_WITH_TIMEOUT(shown(box), 10000);
        QCOMPARE(box->property("content1").toString(), QStringLiteral("检测到工程有修改，是否执行保存?"));
        QCOMPARE(box->property("content2").toString(),
                 QStringLiteral("以下点位文件有未保存的修改，保存工程将一并下发到控制器：\nP.pts\n若取消，将不继续执行切换模式的操作"));
        QVERIFY(picture(QStringLiteral("mode_change_save_names_files")));
        QVERIFY(tap(itemIn(box, QStringLiteral("cancelButton"))));
        QTRY_VERIFY_WITH_TIMEOUT(!shown(box), 10000);
        sim::device::turnKeySwitch(1);
        QTRY_VERIFY_WITH_TIMEOUT(!shown(item("modeFailedBox")), 10000);
        QVERIFY2(storeFiles() == held, differences(held, storeFiles()));
        QVERIFY(robotModified(QStringLiteral("P.pts")));
        QCOMPARE(sim::state().deviceMode, 1);
    }

    // The same from the project manager: another project opened with an edit of P.pts unsaved.
    // Its save box names the file, in the task page's words; 确定 saves it with the project
    // (nothing else changes on the controller) and opens the other project.
    void openingAnotherProjectNamesTheUnsavedFiles()
    {
        MessageRecorder messages;
        sim::projects::seedSample("Other");
        const QMap<QString, QByteArray> held = storeFiles();
        QQuickItem *page = openPointFile(QStringLiteral("P.pts"), 240);
        QVERIFY(page);
        QVERIFY(editX(page, 1, QStringLiteral("131")));
        QVERIFY(robotModified(QStringLiteral("P.pts")));
        auto openName = [] {
            QString name;
            QMetaObject::invokeMethod(proxy("m_projectDetails"), "getProjectName", Q_RETURN_ARG(QString, name));
            return name;
        };
        // Away from the open tab as the operator goes: the home page's 工程管理.
        QVERIFY(QMetaObject::invokeMethod(item("mainView"), "openPage", Q_ARG(QVariant, QStringLiteral("首页"))));
        QTRY_VERIFY_WITH_TIMEOUT(shown(item("projectCard")), 20000);
        QVERIFY(tap(item("projectCard")));
        QQuickItem *manager = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(shown(manager = item("projectManagePage")) && !shown(item("projectDetailsPage")), 20000);
        QVERIFY(noOverlay());
        QVERIFY(settle(itemIn(item("projectList"), QStringLiteral("body"))));
        QQuickItem *cell = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((cell = switchCellOf(QStringLiteral("Other"))) != nullptr, 10000);
        QVERIFY(tap(cell));
        QQuickItem *box = nullptr;   // made when it is first asked
        QTRY_VERIFY_WITH_TIMEOUT((box = itemIn(manager, QStringLiteral("saveBox"))) && shown(box), 10000);
        QCOMPARE(box->property("content1").toString(), QStringLiteral("检测到工程有修改，是否执行保存?"));
        QCOMPARE(box->property("content2").toString(),
                 QStringLiteral("以下点位文件有未保存的修改，保存工程将一并下发到控制器：\nP.pts\n取消将会丢失已修改的内容"));
        QVERIFY(picture(QStringLiteral("open_other_project_names_files")));
        QVERIFY(tap(itemIn(box, QStringLiteral("okButton"))));
        QTRY_VERIFY_WITH_TIMEOUT(!shown(box), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(shown(item("projectDetailsPage")), 20000);
        QVERIFY(noOverlay());
        QTRY_COMPARE_WITH_TIMEOUT(openName(), QStringLiteral("Other"), 20000);
        QCOMPARE(storedX(QStringLiteral("P.pts"), 2), 131.0);
        QMap<QString, QByteArray> now = storeFiles(), before = held;
        now.remove(QStringLiteral("points/P.pts"));
        before.remove(QStringLiteral("points/P.pts"));
        QVERIFY2(now == before, differences(before, now));

        // Back to Demo the same way: nothing unsaved, nothing asked.
        QVERIFY(tap(item("switchProjectButton")));
        QTRY_VERIFY_WITH_TIMEOUT(shown(manager) && !shown(item("projectDetailsPage")), 20000);
        QVERIFY(noOverlay());
        QVERIFY(settle(itemIn(item("projectList"), QStringLiteral("body"))));
        QTRY_VERIFY_WITH_TIMEOUT((cell = switchCellOf(QStringLiteral("Demo"))) != nullptr, 10000);
        QVERIFY(tap(cell));
        QTRY_VERIFY_WITH_TIMEOUT(shown(item("projectDetailsPage")), 20000);
        QVERIFY(noOverlay());
        QVERIFY(!shown(box));
        QTRY_COMPARE_WITH_TIMEOUT(openName(), QStringLiteral("Demo"), 20000);
    }

    // The task page's 保存 sends every file's working copy: an open file's unsaved edit is
    // named and asked about first.  取消 sends nothing and the edit stays unsaved; 确定 sends it.
    void aProjectSaveAsksBeforeSendingUnsavedEdits()
    {
        MessageRecorder messages;
        const QMap<QString, QByteArray> held = storeFiles();
        QQuickItem *page = openPointFile(QStringLiteral("P.pts"), 240);
        QVERIFY(page);
        QCOMPARE(rowOf(page, 1).value("n").toString(), QStringLiteral("P[0002]"));
        QVERIFY(editX(page, 1, QStringLiteral("111")));
        QVERIFY(robotModified(QStringLiteral("P.pts")));
        // Away from the open tab as the operator goes: the home page's 工程管理, back into the
        // details.
        QVERIFY(QMetaObject::invokeMethod(item("mainView"), "openPage", Q_ARG(QVariant, QStringLiteral("首页"))));
        QTRY_VERIFY_WITH_TIMEOUT(shown(item("projectCard")), 20000);
        QVERIFY(tap(item("projectCard")));
        QTRY_VERIFY_WITH_TIMEOUT(shown(item("activeBar")) && !shown(item("projectDetailsPage")), 20000);
        QVERIFY(noOverlay());
        QVERIFY(tap(item("activeBar")));
        QTRY_VERIFY_WITH_TIMEOUT(shown(item("projectDetailsPage")), 20000);
        QVERIFY(noOverlay());

        QQuickItem *tasks = showSubPage(QStringLiteral("工程配置"), "taskManagePage");
        QVERIFY(tasks);
        QVERIFY(tap(itemIn(tasks, QStringLiteral("taskSaveButton"))));
        QQuickItem *box = item("taskUnsavedBox");
        QTRY_VERIFY_WITH_TIMEOUT(shown(box), 10000);
        QCOMPARE(box->property("content2").toString(), QStringLiteral("P.pts"));
        QVERIFY(picture(QStringLiteral("project_save_asks")));
        QVERIFY(tap(itemIn(box, QStringLiteral("cancelButton"))));
        QTRY_VERIFY_WITH_TIMEOUT(!shown(box), 10000);
        QVERIFY(noOverlay());
        QVERIFY2(storeFiles() == held, differences(held, storeFiles()));
        QVERIFY(robotModified(QStringLiteral("P.pts")));

        messages.clear();
        QVERIFY(saveTasks(QStringLiteral("okButton")));
        QTRY_VERIFY2_WITH_TIMEOUT(said(messages, QStringLiteral("全部保存成功")), qPrintable(barText(messages)), 20000);
        QCOMPARE(storedX(QStringLiteral("P.pts"), 2), 111.0);
        QMap<QString, QByteArray> now = storeFiles(), before = held;
        now.remove(QStringLiteral("points/P.pts"));
        before.remove(QStringLiteral("points/P.pts"));
        QVERIFY2(now == before, differences(before, now));
        QVERIFY(!robotModified(QStringLiteral("P.pts")));
        QVERIFY(openPointFile(QStringLiteral("P.pts"), 240));
        QVERIFY(closeRobotTabs());
    }

    // A hot modification goes down with the file's whole working copy: while another point of
    // the file is edited and unsaved it is refused with the reason, and nothing reaches the
    // controller; saved first, only what the operator saved and the modified point go down.
    void aHotModificationSendsNoUnsavedEdit()
    {
        MessageRecorder messages;
        const QMap<QString, QByteArray> held = storeFiles();
        const double x3 = storedX(QStringLiteral("tray.pts"), 3);
        QQuickItem *page = openPointFile(QStringLiteral("tray.pts"), 60);
        QVERIFY(page);
        QVERIFY(editX(page, 4, QStringLiteral("555")));
        QVERIFY(robotModified(QStringLiteral("tray.pts")));
        auto run = [](bool on) {
            sim::update([on](sim::State &s) {
                s.programRunning = on;
                s.debugMode = on ? TarvixBusiness::Debug_Debugging : TarvixBusiness::Debug_Programming;
            });
            return sim::flush();
        };
        QVERIFY(run(true));
        QQuickItem *table = itemIn(page, QStringLiteral("robotPointTable"));
        QQuickItem *panel = item("robotPointSetting");
        auto hotModifyX3 = [&](double x) {
            if (!settle(table))
                return false;
            const QPoint row = table->mapToScene(rowAt(2)).toPoint();
            QTest::mouseMove(window(), row);
            QTest::mouseDClick(window(), Qt::LeftButton, Qt::NoModifier, row);
            return QTest::qWaitFor([&] { return shown(panel); }, 10000) && panel->property("isHotModify").toBool()
                   && enterText(item("pointValue_X"), QString::number(x, 'f', 3)) && tap(item("pointSettingOk"))
                   && QTest::qWaitFor([&] { return !shown(panel); }, 10000) && noOverlay();
        };
        const int calls = sim::callCount("IDebuger::hotModifyPoint");
        messages.clear();
        QVERIFY(hotModifyX3(x3 + 1));
        QTRY_VERIFY2_WITH_TIMEOUT(said(messages, QStringLiteral("热修改未执行：tray.pts有未保存的修改")), qPrintable(barText(messages)), 20000);
        QVERIFY(picture(QStringLiteral("hot_modification_refused")));
        QCOMPARE(sim::callCount("IDebuger::hotModifyPoint"), calls);
        QVERIFY2(storeFiles() == held, differences(held, storeFiles()));
        QCOMPARE(rowOf(page, 2).value("x").toString().toDouble(), x3);
        QVERIFY(robotModified(QStringLiteral("tray.pts")));

        QVERIFY(run(false));
        messages.clear();
        QVERIFY(tap(item("robotPointSaveButton")));
        QTRY_VERIFY_WITH_TIMEOUT(said(messages, QStringLiteral("保存成功")), 20000);
        QVERIFY(run(true));
        QVERIFY(hotModifyX3(x3 + 1));
        QTRY_COMPARE_WITH_TIMEOUT(storedX(QStringLiteral("tray.pts"), 3), x3 + 1, 20000);
        QCOMPARE(storedX(QStringLiteral("tray.pts"), 5), 555.0);
        QVERIFY(run(false));
        QMap<QString, QByteArray> now = storeFiles(), before = held;
        now.remove(QStringLiteral("points/tray.pts"));
        before.remove(QStringLiteral("points/tray.pts"));
        QVERIFY2(now == before, differences(before, now));
    }

    // A hot modification turned down says why, as the bar's newest line and as a tip, and the
    // panel keeps the values typed; the same point modified as it may be goes down, and
    // neither the bar nor the tips hold the refusal any more.
    void aHotModificationRefusalGivesWayToItsSuccess_data()
    {
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("failure");
        QTest::newRow("the run ended before 确定") << "mode" << "当前模式不允许使用该功能";
        QTest::newRow("beyond the hot limits") << "range" << "修改范围超出限制";
        QTest::newRow("the controller refuses") << "controller" << "热修改失败：控制器拒绝写入";
    }
    void aHotModificationRefusalGivesWayToItsSuccess()
    {
        QFETCH(QString, refusal);
        QFETCH(QString, failure);
        QObject *tips = find("globalTipPopup");
        const int lifetime = tips->property("infoLifetimeMs").toInt();
        tips->setProperty("infoLifetimeMs", 600000);
        auto run = [](bool on) {
            sim::update([on](sim::State &s) {
                s.programRunning = on;
                s.debugMode = on ? TarvixBusiness::Debug_Debugging : TarvixBusiness::Debug_Programming;
            });
            return sim::flush();
        };
        const auto restore = qScopeGuard([&] {
            tips->setProperty("infoLifetimeMs", lifetime);
            sim::script("IDebuger::hotModifyPoint").clear();
            run(false);
            if (shown(item("robotPointSetting")))
                (void)tap(item("pointSettingCancel"));
        });
        const double x3 = storedX(QStringLiteral("tray.pts"), 3);
        QQuickItem *page = openPointFile(QStringLiteral("tray.pts"), 60);
        QVERIFY(page);
        QVERIFY(run(true));
        QQuickItem *table = itemIn(page, QStringLiteral("robotPointTable"));
        QQuickItem *panel = item("robotPointSetting");
        QVERIFY(settle(table));
        const QPoint row = table->mapToScene(rowAt(2)).toPoint();
        QTest::mouseMove(window(), row);
        QTest::mouseDClick(window(), Qt::LeftButton, Qt::NoModifier, row);
        QTRY_VERIFY_WITH_TIMEOUT(shown(panel), 10000);
        QVERIFY(panel->property("isHotModify").toBool());
        auto newest = [] { return barLines().value(barLines().size() - 1); };
        const int before = countStartingWith(barLines(), failure);
        const QString tag = QString(QTest::currentDataTag()).replace(' ', '_');

        if (refusal == "mode")
            QVERIFY(run(false));
        if (refusal == "controller")
            sim::script("IDebuger::hotModifyPoint").failAlways();
        QVERIFY(enterText(item("pointValue_X"), QString::number(x3 + (refusal == "range" ? 10 : 1), 'f', 3)));
        QVERIFY(tap(item("pointSettingOk")));
        QVERIFY(noOverlay());
        QTRY_VERIFY2_WITH_TIMEOUT(newest().startsWith(failure), qPrintable(barLines().join(" | ")), 20000);
        QTRY_VERIFY2_WITH_TIMEOUT(anyStartsWith(tipTexts(), failure), qPrintable(tipTexts().join(" | ")), 10000);
        QCOMPARE(storedX(QStringLiteral("tray.pts"), 3), x3);
        QVERIFY(ShellTest::pictureWithBar(QStringLiteral("roads/hot_refused_") + tag + QStringLiteral(".png")));

        // As it may be: the run on, the controller accepting, within the limits.
        QVERIFY(run(true));
        sim::script("IDebuger::hotModifyPoint").clear();
        if (!shown(panel)) {
            QVERIFY(settle(table));
            QTest::mouseMove(window(), row);
            QTest::mouseDClick(window(), Qt::LeftButton, Qt::NoModifier, row);
            QTRY_VERIFY_WITH_TIMEOUT(shown(panel), 10000);
        }
        QVERIFY(enterText(item("pointValue_X"), QString::number(x3 + 1, 'f', 3)));
        QVERIFY(tap(item("pointSettingOk")));
        QTRY_VERIFY_WITH_TIMEOUT(!shown(panel), 10000);
        QVERIFY(noOverlay());
        QTRY_COMPARE_WITH_TIMEOUT(storedX(QStringLiteral("tray.pts"), 3), x3 + 1, 20000);
        QTRY_VERIFY2_WITH_TIMEOUT(countStartingWith(barLines(), failure) <= before, qPrintable(barLines().join(" | ")), 10000);
        QTRY_VERIFY2_WITH_TIMEOUT(!anyStartsWith(tipTexts(), failure), qPrintable(tipTexts().join(" | ")), 10000);
        QVERIFY(ShellTest::pictureWithBar(QStringLiteral("roads/hot_then_accepted_") + tag + QStringLiteral(".png")));
    }

    // The same for the joint point file: a point added with 新增点, refused, 关闭 and 取消 with
    // JP.pts unreadable; nothing of it ever reaches the controller's JP.pts.
    void aDroppedJointPointNeverReachesTheController()
    {
        MessageRecorder messages;
        const QByteArray joints = storeBytes(QStringLiteral("points/JP.pts"));
        const int count = int(sim::projects::jointPoints("Demo").size());
        QMetaObject::invokeMethod(proxy("m_projectDetails"), "openJPosView", Q_ARG(QString, QStringLiteral("JP.pts")));
        QQuickItem *page = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(shown(page = item("jointPointEditorPage")), 20000);
        QQuickItem *table = itemIn(page, QStringLiteral("jointPointTable"));
        QTRY_VERIFY_WITH_TIMEOUT(table && table->property("rowCount").toInt() == count, 20000);
        QVERIFY(noOverlay());
        QVERIFY(selectRow(table, 2));
        QVERIFY(tap(itemIn(page, QStringLiteral("pointAddButton"))));
        QTRY_COMPARE_WITH_TIMEOUT(table->property("rowCount").toInt(), count + 1, 10000);

        QVERIFY(refuseControllerSaves(true));
        QVERIFY(writeStore(QStringLiteral("points/JP.pts"), "{ damaged"));
        messages.clear();
        QVERIFY(tap(item("jointPointSaveButton")));
        QTRY_VERIFY_WITH_TIMEOUT(said(messages, QStringLiteral("下发失败")), 20000);
        QQuickItem *box = item("jointPointCloseBox");
        QVERIFY(tap(item("jointPointCloseButton")));
        QTRY_VERIFY_WITH_TIMEOUT(shown(box), 10000);
        messages.clear();
        QVERIFY(tap(itemIn(box, QStringLiteral("cancelButton"))));
        QTRY_VERIFY_WITH_TIMEOUT(!shown(item("jointPointTabPage")), 10000);
        QVERIFY2(said(messages, QStringLiteral("未能从控制器读回JP.pts")), qPrintable(barText(messages)));
        QVERIFY(refuseControllerSaves(false));

        messages.clear();
        QMetaObject::invokeMethod(proxy("m_projectDetails"), "openJPosView", Q_ARG(QString, QStringLiteral("JP.pts")));
        QTRY_VERIFY_WITH_TIMEOUT(shown(page), 20000);
        QVERIFY(noOverlay());
        QTRY_VERIFY_WITH_TIMEOUT(said(messages, QStringLiteral("仍未能从控制器读取JP.pts")), 20000);
        QCOMPARE(table->property("rowCount").toInt(), 0);
        QVERIFY(tap(item("jointPointCloseButton")));
        QTRY_VERIFY_WITH_TIMEOUT(!shown(item("jointPointTabPage")), 10000);

        QVERIFY(writeStore(QStringLiteral("points/JP.pts"), joints));
        QMetaObject::invokeMethod(proxy("m_projectDetails"), "openJPosView", Q_ARG(QString, QStringLiteral("JP.pts")));
        QTRY_VERIFY_WITH_TIMEOUT(shown(page), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(table->property("rowCount").toInt(), count, 20000);
        QVERIFY(noOverlay());
        messages.clear();
        QVERIFY(tap(item("jointPointSaveButton")));
        QTRY_VERIFY_WITH_TIMEOUT(said(messages, QStringLiteral("下发成功")), 20000);
        QCOMPARE(storeBytes(QStringLiteral("points/JP.pts")), joints);
        QVERIFY(tap(item("jointPointCloseButton")));
        QTRY_VERIFY_WITH_TIMEOUT(!shown(item("jointPointTabPage")), 10000);
    }

    // A joint point import says "导入成功" only when the controller's JP.pts is the imported
    // file; a refused commit says why and leaves both the controller's file and the table as
    // they were, unmarked.
    void aJointImportIsWhatTheControllerHolds_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("accepted") << false;
        QTest::newRow("refused") << true;
    }
    void aJointImportIsWhatTheControllerHolds()
    {
        QFETCH(bool, refused);
        MessageRecorder messages;
        const QByteArray joints = storeBytes(QStringLiteral("points/JP.pts"));
        const auto held = sim::projects::jointPoints("Demo");
        QFile stick(sandbox() + QStringLiteral("/mnt/udisk/JP.pts"));
        QVERIFY(stick.open(QIODevice::WriteOnly | QIODevice::Truncate));
        stick.write(R"({"format":"pendara-joint-points","version":1,"points":[
            {"no":1,"label":"","remark":"","joints":[11,12,13,14,15,16,0,0],"ext":[0,0,0,0,0,0]},
            {"no":2,"label":"","remark":"","joints":[21,22,23,24,25,26,0,0],"ext":[0,0,0,0,0,0]},
            {"no":7,"label":"","remark":"","joints":[71,72,73,74,75,76,0,0],"ext":[0,0,0,0,0,0]}]})");
        stick.close();
        QQuickItem *list = showSubPage(QStringLiteral("关节点文件"), "jointPointListPage");
        QVERIFY(list);
        QVERIFY(refuseControllerSaves(refused));
        messages.clear();
        QVERIFY(importThroughTheDialog(list, QStringLiteral("JP.pts")));
        QVERIFY(refuseControllerSaves(false));
        if (refused) {
            QTRY_VERIFY2_WITH_TIMEOUT(said(messages, QStringLiteral("导入失败：控制器拒绝写入")), qPrintable(barText(messages)), 20000);
            QCOMPARE(storeBytes(QStringLiteral("points/JP.pts")), joints);
        } else {
            QTRY_VERIFY2_WITH_TIMEOUT(said(messages, QStringLiteral("导入成功")), qPrintable(barText(messages)), 20000);
            const auto now = sim::projects::jointPoints("Demo");
            QCOMPARE(int(now.size()), 3);
            QCOMPARE(now.at(2).number, 7);
            QCOMPARE(now.at(2).joints[0], 71.0);
        }
        QVERIFY(!said(messages, QStringLiteral("返回值")));
        // The table shows what the controller holds, with nothing marked unsaved.
        QMetaObject::invokeMethod(proxy("m_projectDetails"), "openJPosView", Q_ARG(QString, QStringLiteral("JP.pts")));
        QQuickItem *page = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(shown(page = item("jointPointEditorPage")), 20000);
        QQuickItem *table = itemIn(page, QStringLiteral("jointPointTable"));
        QTRY_COMPARE_WITH_TIMEOUT(table->property("rowCount").toInt(), refused ? int(held.size()) : 3, 20000);
        bool modified = true;
        QMetaObject::invokeMethod(proxy("m_jointPointEditor"), "isModified", Q_RETURN_ARG(bool, modified));
        QVERIFY(!modified);
        QVERIFY(picture(refused ? QStringLiteral("joint_import_refused") : QStringLiteral("joint_import")));
        QVERIFY(tap(item("jointPointCloseButton")));
        QTRY_VERIFY_WITH_TIMEOUT(!shown(item("jointPointTabPage")), 10000);
    }

    // A robot point file or program import the controller did not take leaves the project
    // as it was: the reason in words, the file not in the list, the controller's files as
    // they were, and the next download that goes does not carry it.
    void aFailedImportLeavesTheProjectAsItWas_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("pageName");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("from");      // the controller's file it copies, or "" (damaged)
        QTest::addColumn<QString>("refusal");   // "saves", "download" or ""
        QTest::addColumn<QString>("reason");
        QTest::newRow("point file, configuration refused")
            << "位置点文件" << "robotPointListPage" << "tray9.pts" << "points/tray.pts" << "saves" << "控制器拒绝写入";
        QTest::newRow("point file, download refused")
            << "位置点文件" << "robotPointListPage" << "tray9.pts" << "points/tray.pts" << "download" << "控制器拒绝写入";
        QTest::newRow("point file, damaged")
            << "位置点文件" << "robotPointListPage" << "junk.pts" << "" << "" << "文件已损坏或格式不对：junk.pts";
        QTest::newRow("program, download refused")
            << "程序" << "programListPage" << "sorter.pro" << "programs/pick.pro" << "download" << "控制器拒绝写入";
    }
    void aFailedImportLeavesTheProjectAsItWas()
    {
        QFETCH(QString, menu);
        QFETCH(QString, pageName);
        QFETCH(QString, file);
        QFETCH(QString, from);
        QFETCH(QString, refusal);
        QFETCH(QString, reason);
        MessageRecorder messages;
        const QMap<QString, QByteArray> held = storeFiles();
        const std::vector<std::string> pointFiles = sim::projects::robotPointFiles("Demo");
        const size_t programs = sim::projects::programs("Demo").size();
        QFile stick(sandbox() + QStringLiteral("/mnt/udisk/") + file);
        QVERIFY(stick.open(QIODevice::WriteOnly | QIODevice::Truncate));
        stick.write(from.isEmpty() ? QByteArray("{}") : storeBytes(from));
        stick.close();
        QQuickItem *page = showSubPage(menu, pageName.toLatin1().constData());
        QVERIFY(page);
        if (refusal == "saves")
            QVERIFY(refuseControllerSaves(true));
        else if (refusal == "download")
            sim::script("IProject::downloadCategory").failNext(1, 6);
        messages.clear();
        QVERIFY(importThroughTheDialog(page, file));
        QTRY_VERIFY2_WITH_TIMEOUT(said(messages, QStringLiteral("导入失败：") + reason), qPrintable(barText(messages)), 20000);
        QVERIFY(!said(messages, QStringLiteral("返回值")));
        QVERIFY(refuseControllerSaves(false));
        QVERIFY(picture(QStringLiteral("import_failed_") + QString(QTest::currentDataTag()).replace(' ', '_')));
        QTRY_VERIFY_WITH_TIMEOUT(textsIn(page, file).isEmpty(), 10000);
        QVERIFY2(storeFiles() == held, differences(held, storeFiles()));
        QCOMPARE(sim::projects::robotPointFiles("Demo"), pointFiles);
        QCOMPARE(sim::projects::programs("Demo").size(), programs);

        // The next download that goes: a new file of the page.
        const bool points = pageName == "robotPointListPage";
        QVERIFY(tap(itemIn(page, QStringLiteral("detailsNewButton"))));
        QQuickItem *dialog = item(points ? "robotPointFileNameDialog" : "newProgramDialog");
        QTRY_VERIFY_WITH_TIMEOUT(shown(dialog), 10000);
        QVERIFY(enterText(itemIn(dialog, points ? QStringLiteral("editField") : QStringLiteral("programNameField")),
                          QStringLiteral("later")));
        QVERIFY(tap(itemIn(dialog, points ? QStringLiteral("okButton") : QStringLiteral("newProgramOk"))));
        QVERIFY(noOverlay());
        if (points) {
            QTRY_COMPARE_WITH_TIMEOUT(sim::projects::robotPointFiles("Demo").size(), pointFiles.size() + 1, 20000);
            QCOMPARE(sim::projects::robotPointFiles("Demo").back(), std::string("later.pts"));
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(sim::projects::programs("Demo").size(), programs + 1, 20000);
            QCOMPARE(sim::projects::programs("Demo").back().file, std::string("later.pro"));
        }
        QVERIFY(!QFile::exists(projectFolder() + (points ? "/points/" : "/programs/") + file));
    }

    // A program import that replaced a program of its name and was then refused cannot give
    // the old text back: the operator is told that the project holds the imported text and
    // the controller did not confirm it.
    void aRefusedImportOverAProgramSaysWhatTheProjectHolds()
    {
        MessageRecorder messages;
        QFile stick(sandbox() + QStringLiteral("/mnt/udisk/pick.pro"));
        QVERIFY(stick.open(QIODevice::WriteOnly | QIODevice::Truncate));
        stick.write("PROC pick()\n  ! imported\nENDPROC\n");
        stick.close();
        QQuickItem *page = showSubPage(QStringLiteral("程序"), "programListPage");
        QVERIFY(page);
        sim::script("IProject::downloadCategory").failNext(1, 6);
        QVERIFY(importThroughTheDialog(page, QStringLiteral("pick.pro")));
        QQuickItem *box = item("programImportReplaceBox");
        QTRY_VERIFY_WITH_TIMEOUT(shown(box), 10000);
        messages.clear();
        QVERIFY(tap(itemIn(box, QStringLiteral("okButton"))));
        QVERIFY(noOverlay());
        QTRY_VERIFY2_WITH_TIMEOUT(said(messages, QStringLiteral("导入失败：控制器拒绝写入。工程中的pick.pro已是导入的内容，但控制器未确认收到，请重新导入")),
                                  qPrintable(barText(messages)), 20000);
        QVERIFY(picture(QStringLiteral("import_over_a_program_refused")));
        QVERIFY(!textsIn(page, QStringLiteral("pick.pro")).isEmpty());
    }

    // An export over a file of the same name on the stick asks first: 取消 leaves the stick's
    // file as it was, 确定 replaces it.
    void anExportAsksBeforeReplacingAFile()
    {
        MessageRecorder messages;
        const QString target = sandbox() + QStringLiteral("/mnt/udisk/tray.pts");
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
        old.write("the operator's own copy");
        old.close();
        QQuickItem *page = selectInSubPage(QStringLiteral("位置点文件"), "robotPointListPage", QStringLiteral("tray.pts"));
        QVERIFY(page);
        // Every sub-page has its tool bar and its box: this page's.
        QQuickItem *box = qobject_cast<QQuickItem *>(findIn(page, QStringLiteral("exportReplaceBox")));
        QVERIFY(box);
        for (const char *answer : {"cancelButton", "okButton"}) {
            messages.clear();
            QVERIFY(exportToTheStick(page));
            QTRY_VERIFY_WITH_TIMEOUT(shown(box), 10000);
            if (QByteArray(answer) == "cancelButton")
                QVERIFY(picture(QStringLiteral("export_asks")));
            QVERIFY(tap(itemIn(box, QString::fromLatin1(answer))));
            QTRY_VERIFY_WITH_TIMEOUT(!shown(box), 10000);
            QVERIFY(noOverlay());
            QFile f(target);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray bytes = f.readAll();
            if (QByteArray(answer) == "cancelButton") {
                QCOMPARE(bytes, QByteArray("the operator's own copy"));
                QVERIFY(!said(messages, QStringLiteral("导出")));
            } else {
                QTRY_VERIFY_WITH_TIMEOUT(said(messages, QStringLiteral("导出成功")), 10000);
                QCOMPARE(bytes, storeBytes(QStringLiteral("points/tray.pts")));
            }
        }
    }

    // A tip lies over the tool bars at the top of the pages; a tap there reaches the control
    // under it: 新建 on the program list opens its dialog, 保存 on the point page saves.
    void aTapUnderATipReachesTheControl_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("新建 on the program list") << "detailsNewButton";
        QTest::newRow("保存 on the point page") << "robotPointSaveButton";
    }
    void aTapUnderATipReachesTheControl()
    {
        QFETCH(QString, button);
        MessageRecorder messages;
        const bool save = button == "robotPointSaveButton";
        QQuickItem *target = nullptr;
        if (save) {
            QQuickItem *page = openPointFile(QStringLiteral("tray.pts"), 60);
            QVERIFY(page);
            QVERIFY(editX(page, 3, QStringLiteral("401.5")));
            target = item(button);
        } else {
            QQuickItem *page = showSubPage(QStringLiteral("程序"), "programListPage");
            QVERIFY(page);
            target = itemIn(page, button);
        }
        QVERIFY(settle(target));
        // A tip that stays until its close mark, as wide as a tip grows.  The tip asked for, at
        // the end of its slide: a tip of the case before (导出成功) may still stand.
        const QString text(40, QChar(0x9519));
        QMetaObject::invokeMethod(proxy("_globalTipPopup"), "addGlobalTipPopup", Q_ARG(int, 1), Q_ARG(int, 3),
                                  Q_ARG(QString, text));
        QQuickItem *tip = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((tip = tipSaying(text)) && tip->property("offset").toReal() == 48.0, 10000);
        QVERIFY(settle(tip));
        const QRectF under = sceneRect(tip).intersected(sceneRect(target));
        QVERIFY2(!under.isEmpty(), "the tip does not lie over the control");
        QVERIFY(picture(QStringLiteral("tip_over_") + button));
        messages.clear();
        QVERIFY(tapAt(target, target->mapFromScene(under.center())));
        if (save) {
            QTRY_VERIFY_WITH_TIMEOUT(said(messages, QStringLiteral("保存成功")), 20000);
            QCOMPARE(storedX(QStringLiteral("tray.pts"), 4), 401.5);
        } else {
            QQuickItem *dialog = item("newProgramDialog");
            QTRY_VERIFY_WITH_TIMEOUT(shown(dialog), 10000);
            QVERIFY(tap(itemIn(dialog, QStringLiteral("newProgramCancel"))));
            QTRY_VERIFY_WITH_TIMEOUT(!shown(dialog), 10000);
        }
        QVERIFY(shown(tip));   // the tap went through it: the tip still stands
        QVERIFY(tap(tip->findChild<QQuickItem *>(QStringLiteral("tipClose"))));
        QTRY_VERIFY_WITH_TIMEOUT(!tipSaying(text), 10000);
    }

    // What the project screens show: the warning file by the page's name, the point table's
    // paging arrows over no column title, the rename title as the table names the point,
    // a point-number keypad without sign and decimal point, a tip for a new program, and no
    // arrow on an empty row of 最近打开.
    void theProjectScreensSayWhatTheyMean()
    {
        QQuickItem *warnings = showSubPage(QStringLiteral("自定义报警"), "defineWarningListPage");
        QVERIFY(warnings);
        QTRY_VERIFY_WITH_TIMEOUT(!textsIn(warnings, QStringLiteral("自定义报警")).isEmpty(), 10000);
        QVERIFY(textsIn(warnings, QStringLiteral("UserDefineWarning")).isEmpty());
        QVERIFY(picture(QStringLiteral("warning_list")));

        QQuickItem *page = openPointFile(QStringLiteral("tray.pts"), 60);
        QVERIFY(page);
        QQuickItem *table = itemIn(page, QStringLiteral("robotPointTable"));
        QQuickItem *arrow = itemIn(table, QStringLiteral("pageLeft"));
        QVERIFY(shown(arrow) && settle(arrow));
        const QList<QQuickItem *> titles = textsIn(table, QStringLiteral("变量名"));
        QVERIFY(!titles.isEmpty());
        for (QQuickItem *title : titles)
            QVERIFY2(!sceneRect(title->parentItem()).intersects(sceneRect(arrow)), "the arrow lies over 变量名");

        QVERIFY(selectRow(table, 1));
        QVERIFY(tapOperateEntry(page, QStringLiteral("重命名")));
        QQuickItem *box = item("renamePointDialog");
        QTRY_VERIFY_WITH_TIMEOUT(shown(box), 5000);
        QCOMPARE(box->property("title").toString(), QStringLiteral("重命名P[0002]"));
        window()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window()));
        QVERIFY(tap(qobject_cast<QQuickItem *>(box->property("textField").value<QObject *>())));
        QTRY_VERIFY_WITH_TIMEOUT(shown(item("digitKeyboard")), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!item("digitMinus")->isEnabled() && !item("digitDot")->isEnabled(), 5000);
        QVERIFY(picture(QStringLiteral("point_number_keypad")));
        QGuiApplication::inputMethod()->hide();
        QTRY_VERIFY(!shown(item("digitKeyboard")));
        QMetaObject::invokeMethod(box, "close");
        // A coordinate takes both.
        QVERIFY(tap(itemIn(page, QStringLiteral("pointEditButton"))));
        QQuickItem *panel = item("robotPointSetting");
        QTRY_VERIFY_WITH_TIMEOUT(shown(panel), 10000);
        QVERIFY(tap(item("pointValue_X")));
        QTRY_VERIFY_WITH_TIMEOUT(shown(item("digitKeyboard")), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(item("digitMinus")->isEnabled() && item("digitDot")->isEnabled(), 5000);
        QGuiApplication::inputMethod()->hide();
        QTRY_VERIFY(!shown(item("digitKeyboard")));
        QVERIFY(tap(item("pointSettingCancel")));
        QTRY_VERIFY_WITH_TIMEOUT(!shown(panel), 10000);
        QVERIFY(closeRobotTabs());

        QQuickItem *programs = showSubPage(QStringLiteral("程序"), "programListPage");
        QVERIFY(programs);
        QVERIFY(tap(itemIn(programs, QStringLiteral("detailsNewButton"))));
        QQuickItem *dialog = item("newProgramDialog");
        QTRY_VERIFY_WITH_TIMEOUT(shown(dialog), 10000);
        QVERIFY(enterText(itemIn(dialog, QStringLiteral("programNameField")), QStringLiteral("welding")));
        QVERIFY(tap(itemIn(dialog, QStringLiteral("newProgramOk"))));
        QTRY_VERIFY_WITH_TIMEOUT(tipSaying(QStringLiteral("新建成功")), 10000);
        QCOMPARE(sim::projects::programs("Demo").back().file, std::string("welding.pro"));

        QObject *navigation = find("quickNavigation");
        QVERIFY(QMetaObject::invokeMethod(item("mainView"), "openNavigation"));
        // Slid in: at the window's left edge.
        QTRY_VERIFY_WITH_TIMEOUT(shown(navigation) && sceneRect(qobject_cast<QQuickItem *>(navigation)).x() == 0.0, 10000);
        const int recent = navigation->property("latestPagePathName").toStringList().size();
        QVERIFY(recent < 3);   // an empty row to look at
        for (int i = 0; i < 3; ++i)
            QCOMPARE(shown(findIn(navigation, QStringLiteral("recentArrow%1").arg(i))), i < recent);
        QVERIFY(picture(QStringLiteral("quick_navigation")));
        QVERIFY(QMetaObject::invokeMethod(item("mainView"), "closeNavigation"));
        QTRY_VERIFY_WITH_TIMEOUT(!shown(navigation), 10000);
    }

    // The PC layout's chooser (Qt's own dialog) speaks the panel's language: its buttons,
    // labels, column titles and kinds; its side pane shows its places' names whole, and it
    // opens where it was asked to, else where the last one was left, never in the program's
    // working folder.
    void thePcFileChooserSpeaksThePanelsLanguage_data()
    {
        QTest::addColumn<bool>("folders");
        QTest::addColumn<bool>("startGiven");
        QTest::addColumn<QString>("kind");
        QTest::newRow("file, in the stick") << false << true << "点文件 (*.pts)";
        QTest::newRow("folder, where the last was left") << true << false << "文件夹";
    }
    void thePcFileChooserSpeaksThePanelsLanguage()
    {
        QFETCH(bool, folders);
        QFETCH(bool, startGiven);
        QFETCH(QString, kind);
        const QString stick = sandbox() + QStringLiteral("/mnt/udisk");
        QStringList shownTexts, kinds, cutPlaces;
        QString openedIn;
        QImage shot;
        bool met = false;
        QElapsedTimer waited;
        waited.start();
        QTimer poll;
        poll.setInterval(20);
        connect(&poll, &QTimer::timeout, this, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog) {
                if (waited.elapsed() > 30000 && QApplication::activeModalWidget())
                    QApplication::activeModalWidget()->close();
                return;
            }
            if (met || !dialog->isVisible())
                return;
            met = true;
            for (QAbstractButton *b : dialog->findChildren<QAbstractButton *>())
                if (b->isVisible() && !b->text().isEmpty())
                    shownTexts << b->text();
            for (QLabel *l : dialog->findChildren<QLabel *>())
                if (l->isVisible() && !l->text().isEmpty())
                    shownTexts << l->text();
            for (QTreeView *view : dialog->findChildren<QTreeView *>())
                for (int c = 0; view->model() && c < view->model()->columnCount(); ++c)
                    shownTexts << view->model()->headerData(c, Qt::Horizontal).toString();
            if (auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo")))
                for (int i = 0; i < types->count(); ++i)
                    kinds << types->itemText(i);
            // Each place of the side pane drawn whole.
            if (auto *side = dialog->findChild<QListView *>(QStringLiteral("sidebar")))
                for (int row = 0; side->model() && row < side->model()->rowCount(); ++row) {
                    const QModelIndex place = side->model()->index(row, 0);
                    const QString name = place.data().toString();
                    const int room = side->viewport()->width() - side->iconSize().width() - 12;
                    if (side->fontMetrics().horizontalAdvance(name) > room)
                        cutPlaces << name;
                }
            openedIn = dialog->directory().absolutePath();
            if (picturesTaken())
                shot = dialog->grab().toImage();
            dialog->reject();
        });
        poll.start();
        QString path;
        if (folders)
            QVERIFY(QMetaObject::invokeMethod(proxy("_fileDialog"), "openDirectoryDialog", Q_RETURN_ARG(QString, path),
                                              Q_ARG(QString, QStringLiteral("选择导出文件夹")),
                                              Q_ARG(QString, startGiven ? stick : QString())));
        else
            QVERIFY(QMetaObject::invokeMethod(proxy("_fileDialog"), "openFileDialog", Q_RETURN_ARG(QString, path),
                                              Q_ARG(QString, QStringLiteral("选择文件")),
                                              Q_ARG(QString, startGiven ? stick : QString()),
                                              Q_ARG(QString, QStringLiteral("*.pts"))));
        poll.stop();
        QVERIFY(met);
        QVERIFY(path.isEmpty());
        for (const char *english : {"&Open", "Open", "Cancel", "&Cancel", "Look in:", "File &name:", "File name:",
                                    "Files of type:", "Name", "Size", "Type", "Date Modified", "&Choose", "Choose"})
            QVERIFY2(!shownTexts.contains(QString::fromLatin1(english)), english);
        QVERIFY2(shownTexts.contains(folders ? QStringLiteral("选择") : QStringLiteral("打开"))
                     && shownTexts.contains(QStringLiteral("取消")),
                 qPrintable(shownTexts.join('|')));
        QCOMPARE(kinds, QStringList{kind});
        QVERIFY2(cutPlaces.isEmpty(), qPrintable(cutPlaces.join('|')));
        // The first row opened in the stick; the second, given no folder, where that was left.
        QCOMPARE(QDir(openedIn).canonicalPath(), QDir(stick).canonicalPath());
        if (!shot.isNull()) {
            QDir().mkpath(sandbox() + QStringLiteral("/roads"));
            QVERIFY(shot.save(sandbox() + QStringLiteral("/roads/pc_file_chooser_") + (folders ? "folder" : "file") + ".png"));
        }
    }

    // The project manager's export asks as well before it replaces the project's file on the
    // stick (the last case: it leaves the details page).
    void aProjectExportAsksBeforeReplacingItsFile()
    {
        const QString target = sandbox() + QStringLiteral("/mnt/udisk/Demo.prj");
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
        old.write("an older export");
        old.close();
        QVERIFY(tap(item("switchProjectButton")));
        QQuickItem *manager = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(shown(manager = item("projectManagePage")) && !shown(item("projectDetailsPage")), 20000);
        QVERIFY(noOverlay());
        // The list's table remakes its rows for the list just read when it next lays out; the
        // rows it had go only once their deletion has run, and until then two rows say "Demo".
        QVERIFY(settle(itemIn(item("projectList"), QStringLiteral("body"))));
        QList<QQuickItem *> demo;
        QTRY_COMPARE_WITH_TIMEOUT((demo = textsIn(item("projectList"), QStringLiteral("Demo"))).size(), 1, 10000);
        QQuickItem *row = demo.first();
        QVERIFY(tap(row));
        QTRY_COMPARE_WITH_TIMEOUT(manager->property("selectedName").toString(), QStringLiteral("Demo"), 10000);
        QVERIFY(tap(itemIn(manager, QStringLiteral("exportButton"))));
        QQuickItem *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = shownFileDialog(window()->contentItem())) != nullptr, 10000);
        QVERIFY(tap(itemIn(dialog, QStringLiteral("okButton"))));
        QQuickItem *box = nullptr;   // made when it is first asked
        QTRY_VERIFY_WITH_TIMEOUT((box = item("projectExportReplaceBox")) && shown(box), 10000);
        QVERIFY(picture(QStringLiteral("project_export_asks")));
        QVERIFY(tap(itemIn(box, QStringLiteral("cancelButton"))));
        QTRY_VERIFY_WITH_TIMEOUT(!shown(box), 10000);
        QFile f(target);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("an older export"));
        // Back into the details, as the other cases left them.
        QVERIFY(noOverlay());
        QVERIFY(tap(item("activeBar")));
        QTRY_VERIFY_WITH_TIMEOUT(shown(item("projectDetailsPage")), 20000);
        QVERIFY(noOverlay());
    }
};

QTEST_MAIN(tst_ProjectRoadsInShell)
#include "tst_ProjectRoadsInShell.moc"
