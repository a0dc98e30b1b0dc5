// The robot and joint point pages on a real QML engine against the simulated controller and
// its project store: the file tabs and their limit, point edits from the tool bar on files of
// 1, 100 and 10,000 points, closing tabs with edits, the edit panel's arm parameters, the batch
// page's choice and offsets, and the move to a point, which must stop on every road a press
// can end with the simulated joints standing still.  Pictures of every page go into the
// sandbox when a real X server runs the test (xvfb-run).

#include "ProjectTestStart.h"

#include <MessageRecorder.h>
#include <OperatorTap.h>
#include <PointRecordsCompare.h>
#include <ShellStandIn.h>

#include <CProjectDetails.h>
#include <CProjectManage.h>
#include <HoldToRunLine.h>
#include <InitLog.h>
#include <Quillan/QuillanPages.h>
#include <Resources.h>

#include <Ambrel/GlobalContext.h>
#include <Simulator/Sim.h>
#include <TarvixBusiness/IController.h>
#include <TarvixBusiness/IJogService.h>
#include <TarvixBusiness/IProject.h>
#include <TarvixLog/Knobs.h>

#include <QPointer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QWindow>
#include <QtTest>
#include <qpa/qwindowsysteminterface.h>

#include <memory>

namespace {
using ProjectTest::sandbox;

// Asks the controller through the jog service, the way the panel itself would. The cases read 0 as
// standing still and 1 as a move under way.
int moving()
{
    auto *jog = TarvixBusiness::business<TarvixBusiness::IJogService>(g_pContext->GetController(),
                                                                      TarvixBusiness::Service_Jog);
    // Starts at 1, so a call that writes nothing reads as still moving, and a wait for 0 runs into
    // its timeout instead of passing by accident.
    int out = 1;
    jog->movingState(&out);
    return out;
}
// The simulator's record of broken hold-to-run rules, turned into Qt strings so that cleanup() can
// join them into the failure text. An empty list is the only accepted result after a case.
QStringList violations()
{
    QStringList out;
    for (const std::string &v : sim::holdToRunViolations())
        out << QString::fromStdString(v);
    return out;
}

// Numbers run from 0 to count - 1 without gaps, so the next free number equals count, and 10000
// fills every number from 0 to 9999. The positions form a grid of 100 columns: i = 234 gives x =
// 400 + 34 = 434 and y = -100 + 2 * 2 = -96.
std::vector<TarvixBusiness::RobotPointRecord> robotPoints(int count)
{
    std::vector<TarvixBusiness::RobotPointRecord> out;
    for (int i = 0; i < count; ++i) {
        TarvixBusiness::RobotPointRecord p;
        p.number = i;
        p.x = 400.0 + (i % 100) * 1.0;
        p.y = -100.0 + (i / 100) * 2.0;
        p.z = 200.0;
        p.a = 180.0;
        out.push_back(p);
    }
    return out;
}
} // namespace

// One engine, one window and one set of proxies serve every case. They are made in initTestCase(),
// init() puts the simulator into a known state before each case, and cleanup() closes the pages
// and restores the sample files. Qt Test runs the private slots as cases, so a helper has to stay
// above that section or it would be run as one.
class tst_PointPages : public QObject
{
    Q_OBJECT

    std::unique_ptr<CProjectManage> m_manage;
    // Borrowed from m_manage and valid only as long as that object lives; nothing here deletes it.
    CProjectDetails *m_details = nullptr;
    // The two editors are fetched from the engine's context properties by name, so the cases call
    // them as plain QObjects through the meta-object system.
    QObject *m_points = nullptr;        // m_robotPointEditor
    QObject *m_joints = nullptr;        // m_jointPointEditor
    ShellStandIn m_shell;
    std::unique_ptr<CEditorProxy> m_editorPage;
    std::unique_ptr<QObject> m_window;
    QWindow m_other;                    // takes the focus away for the focus roads

    // Null until initTestCase() has built the window, and null again after cleanupTestCase().
    QQuickWindow *window() const { return qobject_cast<QQuickWindow *>(m_window.get()); }
    // The kit's search: items made by repeaters have no QObject parent and hang in the item
    // tree only.
    static QObject *findIn(QQuickItem *from, const QString &name) { return Operator::findIn(from, name); }
    // Searches afresh on every call and keeps nothing, because pages and boxes can appear later. A
    // caller that needs an item which may not exist yet has to wait for a result that is not null.
    QObject *find(const char *name) const { return Operator::findInWindow(window(), QLatin1String(name)); }
    QQuickItem *item(const char *name) const { return qobject_cast<QQuickItem *>(find(name)); }
    QObject *details() const { return find("projectDetailsPage"); }
    QObject *tabPage() const { return find("robotPointTabPage"); }
    QObject *pointPage() const { return find("robotPointEditorPage"); }
    QObject *tableModel(QObject *page) const { return page->property("tableModel").value<QObject *>(); }
    int rows(QObject *page) const { return page->property("rowCount").toInt(); }
    // Calls an untyped QML function, whose parameters and result are all QVariant. The result of
    // invokeMethod is not looked at: a wrong name or argument count leaves r invalid, which reads
    // as false, 0 or an empty list in the checks that follow.
    QVariant js(QObject *o, const char *method, QVariant a = {}, QVariant b = {}, QVariant c = {})
    {
        QVariant r;
        // The last valid argument decides how many are passed, since a default QVariant is
        // invalid. js(list, "openFile", 16, 1) has a valid b and no c, so the form with two
        // arguments is called. An invalid QVariant can therefore not be passed as the final
        // argument.
        if (c.isValid())
            QMetaObject::invokeMethod(o, method, Q_RETURN_ARG(QVariant, r), Q_ARG(QVariant, a), Q_ARG(QVariant, b),
                                      Q_ARG(QVariant, c));
        else if (b.isValid())
            QMetaObject::invokeMethod(o, method, Q_RETURN_ARG(QVariant, r), Q_ARG(QVariant, a), Q_ARG(QVariant, b));
        else if (a.isValid())
            QMetaObject::invokeMethod(o, method, Q_RETURN_ARG(QVariant, r), Q_ARG(QVariant, a));
        else
            QMetaObject::invokeMethod(o, method, Q_RETURN_ARG(QVariant, r));
        return r;
    }
    // Does not go through js(), because getRow takes an int and invokeMethod matches the argument
    // types exactly; a QVariant argument would not find it.
    QVariantMap row(QObject *page, int r)
    {
        QVariant out;
        QMetaObject::invokeMethod(tableModel(page), "getRow", Q_RETURN_ARG(QVariant, out), Q_ARG(int, r));
        return out.toMap();
    }
    // Scene coordinates are the window's own, which is what QTest::mouseRelease expects. The point
    // is worked out at the time of the call, so an item that has moved since the press gives a
    // different one.
    static QPoint centreOf(QQuickItem *it) { return it->mapToScene(QPointF(it->width() / 2, it->height() / 2)).toPoint(); }
    // Waits until a newly requested frame is on the screen, so that positions and visibility are
    // current before a press. The spy has to exist before update(), or a quick frame could pass
    // unseen. Returns false after 5 s without a frame.
    bool settle()
    {
        QSignalSpy frames(window(), &QQuickWindow::frameSwapped);
        window()->update();
        return frames.wait(5000);
    }
    // A QVERIFY inside a helper marks the case as failed but returns only from the helper. The
    // calling case runs on, so a later failure can be a mere consequence of the first one
    // reported.
    void picture(const QString &name) { QVERIFY(Operator::picture(window(), name)); }
    // The project read afresh from the store, as opening it on the manager does.
    void openDemo() { QVERIFY(m_details->readProject(QStringLiteral("Demo"), true)); }
    // Opens the file by the signal the page listens to, without a click in the list. The wait
    // covers only the tab page becoming visible: with a file already open it ends at once, so
    // callers wait for the expected row count on their own. Returns null, after a warning, when
    // nothing shows within 5 s.
    QObject *openRobotFile(const QString &name)
    {
        details()->setProperty("visible", true);
        emit m_details->sigOpenRPosView(name);
        if (!QTest::qWaitFor([&] { return tabPage() && tabPage()->property("visible").toBool(); }, 5000)) {
            qWarning("the robot point file %s did not open", qPrintable(name));
            return nullptr;
        }
        return tabPage();
    }
    QObject *openJointFile()
    {
        details()->setProperty("visible", true);
        emit m_details->sigOpenJPosView(QStringLiteral("JP.pts"));
        QObject *page = nullptr;
        // The lambda assigns page on every poll, so the object returned is the one that was seen
        // visible.
        if (!QTest::qWaitFor([&] { page = find("jointPointTabPage"); return page && page->property("visible").toBool(); }, 5000)) {
            qWarning("the joint point file did not open");
            return nullptr;
        }
        return page;
    }
    // Takes the pages down without answering any question. The boxes are hidden first, then
    // dropAll removes the robot tabs without asking about edits, and only then the views and the
    // whole page are hidden. Boxes and pages that were never created are skipped, so it can be
    // called from any state.
    void closeEverything()
    {
        for (const char *name : {"robotPointCloseBox", "jointPointCloseBox", "robotPointsModifyList", "openLimitBox"})
            if (QObject *o = find(name))
                o->setProperty("visible", false);
        if (tabPage())
            js(tabPage(), "dropAll");
        details()->setProperty("rpViewVisible", false);
        details()->setProperty("jpViewVisible", false);
        details()->setProperty("visible", false);
    }
    // Calls of the proxies, with their own argument types.
    bool fileModified(const QString &name)
    {
        // Stays false if the call does not get through, so a check for "not modified" alone would
        // not notice a renamed method. The cases also check for true after an edit.
        bool out = false;
        QMetaObject::invokeMethod(m_points, "isModified", Q_RETURN_ARG(bool, out), Q_ARG(QString, name));
        return out;
    }
    // One entry per point, and each entry is itself a list of that point's values;
    // editPanelArmParameters relies on 19 of them and on their order.
    QVariantList readRows(const QString &name)
    {
        QVariantList out;
        QMetaObject::invokeMethod(m_points, "readPoints", Q_RETURN_ARG(QVariantList, out), Q_ARG(QString, name));
        return out;
    }
    QString offsetText(int number)
    {
        QString out;
        QMetaObject::invokeMethod(m_points, "getOffsetMsg", Q_RETURN_ARG(QString, out), Q_ARG(int, number));
        return out;
    }
    bool jointsModified()
    {
        bool out = false;
        QMetaObject::invokeMethod(m_joints, "isModified", Q_RETURN_ARG(bool, out));
        return out;
    }
    // Throws away the editor's copy of a file together with its unsaved edits. Cases that end with
    // an edit still open use it, so that nothing is left flagged for the next one.
    void dropFile(const QString &name) { QMetaObject::invokeMethod(m_points, "delViewPoints", Q_ARG(QString, name)); }
    bool deleteFile(const QString &name)
    {
        // doDel is given only a name, so the sub index has to be set before it. 1 is also the menu
        // index under which the cases find the robot point file list.
        m_details->setCurSubIndex(1);
        return m_details->doDel(name);
    }
    // Calls the page's function instead of sending a mouse click, so the row does not have to be
    // scrolled into view; the added row 100 of a file of 100 points can be chosen directly.
    void clickRow(QObject *page, int r) { js(page, "clickRow", r, 0); }
    // Row index and point number are different things: the sample's P[0003] sits in row 2, and a
    // renumbered point can move to another row. Returns the first row with that name, or -1, which
    // the cases also use to prove that a name is gone.
    int rowOfName(QObject *page, const QString &name)
    {
        const QVariantList all = tableModel(page)->property("rows").toList();
        for (int i = 0; i < all.size(); ++i)
            if (all.at(i).toMap().value("n").toString() == name)
                return i;
        return -1;
    }

    // The operator's hand: a click at an item's centre, keys into the focused field.
    void click(QQuickItem *it) { QVERIFY2(Operator::tap(it), "nothing shown to click"); }
    // Replaces a dialog field's text by typing, as on the digit keyboard: every key passes
    // the field's validator.
    void typeInto(QObject *dialog, const QString &text)
    {
        // The dialog names its own input through textField, so the same helper serves the rename
        // and the locate dialog.
        auto *field = qobject_cast<QQuickItem *>(dialog->property("textField").value<QObject *>());
        QVERIFY(field);
        click(field);
        // Key events go to whichever item holds the focus, so without this wait the first keys
        // could be lost or land in another field.
        QTRY_VERIFY_WITH_TIMEOUT(field->hasActiveFocus(), 5000);
        // Select all and delete clear the old text; otherwise the new digits would be added to the
        // number the dialog opened with.
        QTest::keyClick(window(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(window(), Qt::Key_Delete);
        // toLatin1() turns any character outside Latin-1 into 0, so this helper is for digits and
        // plain letters. Chinese text is set through the text property instead.
        for (const QChar c : text)   // one key a character, as typed
            QTest::keyClick(window(), c.toLatin1());
    }
    // Looks only below the given item, which matters because names repeat: the robot and the joint
    // page both have a pointEditorToolBar, and several dialogs have an okButton.
    QQuickItem *childItem(QObject *in, const char *name)
    {
        return qobject_cast<QQuickItem *>(findIn(qobject_cast<QQuickItem *>(in), QLatin1String(name)));
    }
    // The controller's own refusal of a save: a plain file where it stages the project.
    static QString savingBlock() { return sim::projects::storeRoot() + QStringLiteral("/Project/.saving-Demo"); }
    static bool refuseControllerSaves(bool on)
    {
        // Both directions can be repeated without harm. Switching on leaves an empty file behind,
        // closed when the QFile goes out of scope; switching off also counts as a success when
        // there is no file to remove.
        QFile block(savingBlock());
        if (!on)
            return !block.exists() || block.remove();
        return block.open(QIODevice::WriteOnly | QIODevice::Truncate);
    }
    QQuickItem *toolBar(QObject *tabs) { return childItem(tabs, "pointEditorToolBar"); }
    // The tool bar of the joint point table.
    QQuickItem *jointToolBar() { return childItem(find("jointPointEditorPage"), "pointEditorToolBar"); }
    // A tap on one of the tool bar's buttons ("pointAddButton", "pointEditButton",
    // "pointLocateButton", "pointMoveButton").
    [[nodiscard]] bool tapTool(QObject *bar, const char *button) { return Operator::tap(childItem(bar, button)); }
    // A tap on 操作, then, once its menu has opened, on the entry of that text ("重命名").
    [[nodiscard]] bool tapMenuEntry(QObject *bar, const QString &entry)
    {
        if (!tapTool(bar, "pointOperateButton"))
            return false;
        // The menu is a popup and not an item below the tool bar, so it is searched among the
        // QObject children. Its entries do hang in the item tree, below the popup's contentItem,
        // and are looked up there.
        QObject *menu = bar ? bar->findChild<QObject *>(QStringLiteral("pointOperateMenu")) : nullptr;
        // "opened" becomes true only when the opening transition has ended. With "visible" alone
        // the tap could hit an entry that is still moving.
        if (!menu || !QTest::qWaitFor([&] { return menu->property("opened").toBool(); }, Operator::kWaitMs)) {
            qWarning("the operate menu did not open");
            return false;
        }
        auto *content = menu->property("contentItem").value<QQuickItem *>();
        return Operator::tap(findIn(content, QStringLiteral("menuItem_") + entry));
    }
    // An edit through the panel, as typed on the keyboard: P[0003]'s remark and X.
    void editThroughThePanel(QObject *page, const QString &name, const QString &remark, const QString &x)
    {
        // The row is looked up before the edit and checked again under the same index afterwards,
        // which holds because remark and X do not change the point's number.
        const int r = rowOfName(page, name);
        QVERIFY(r >= 0);
        clickRow(page, r);
        QVERIFY(tapTool(toolBar(tabPage()), "pointEditButton"));
        QObject *panel = find("robotPointSetting");
        QTRY_VERIFY_WITH_TIMEOUT(panel->property("visible").toBool(), 5000);
        // The texts are set as properties, so they take the field's text-change handling but not
        // the key handling that typeInto() exercises.
        find("pointRemarkField")->setProperty("text", remark);
        find("pointValue_X")->setProperty("text", x);
        click(item("pointSettingOk"));
        QTRY_VERIFY_WITH_TIMEOUT(!panel->property("visible").toBool(), 5000);
        // Only the remark is compared here. A case that cares about the X value has to check it
        // itself.
        QCOMPARE(row(page, r).value("d").toString(), remark);
    }
    // The box's answer by a tap on its button ("cancelButton", "okButton", "closeMark").
    void answer(QObject *box, const char *button)
    {
        // Waiting for the box, then for a drawn frame, makes sure the button has its final place
        // before it is tapped. The last wait proves that the answer closed the box, so callers can
        // check the result straight away.
        QTRY_VERIFY_WITH_TIMEOUT(box->property("visible").toBool(), 5000);
        QVERIFY(settle());
        click(childItem(box, button));
        QTRY_VERIFY_WITH_TIMEOUT(!box->property("visible").toBool(), 5000);
    }
    MessageRecorder m_messages;
    bool said(const QString &text)
    {
        m_messages.settleBar();
        for (const auto &m : m_messages.bar)
            if (QString::fromStdString(m.second).contains(text))
                return true;
        for (const auto &m : m_messages.tips)
            if (QString::fromStdString(m.second).contains(text))
                return true;
        // The separator keeps the end of one message and the start of the next from forming a
        // match together.
        return m_shell.shown().join('|').contains(text);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(ProjectTest::start());
        // The active project is set before the manager is created below, so that the manager finds
        // Demo from its first query on.
        sim::update([](sim::State &s) { s.activeProject = "Demo"; });

        QQmlEngine *engine = g_pContext->GetQmlEngin();
        QVERIFY(engine);
        // The singleton type and the names published by the shell have to be known to the engine
        // before ProjectDetails.qml is loaded, since its imports and bindings are resolved then.
        qmlRegisterSingletonType(QUrl(QStringLiteral("qrc:/Qml/Singleton.qml")), "TPSingleton", 1, 0, "Singleton");
        m_shell.publish(engine, {"TR", "_log", "_globalTipPopup", "_printInfo", "Cfg"});
        // The editor proxy and the manager are created before the two context properties are read
        // below; the checks on m_points and m_joints fail if either name is still unset.
        m_editorPage = std::make_unique<CEditorProxy>();
        m_manage = std::make_unique<CProjectManage>();
        m_details = m_manage->details();
        QVERIFY(m_details);
        m_points = engine->rootContext()->contextProperty("m_robotPointEditor").value<QObject *>();
        m_joints = engine->rootContext()->contextProperty("m_jointPointEditor").value<QObject *>();
        QVERIFY(m_points);
        QVERIFY(m_joints);

        QQmlComponent component(engine);
        // The scene is given as text with a made-up qrc address, so that relative paths resolve
        // inside the resources. The object name winRect is needed later: newPointDialog() hangs
        // its dialog below that item.
        component.setData("import QtQuick 2.14\nimport QtQuick.Window 2.14\n"
                          "Window { width: 800; height: 480; visible: true; color: 'white'\n"
                          "  Item { id: winRect; objectName: 'winRect'; anchors.fill: parent\n"
                          "    Loader { anchors.fill: parent; source: 'qrc:/ProjectDetails.qml' } } }",
                          QUrl(QStringLiteral("qrc:/tst_PointPages.qml")));
        m_window.reset(component.create());
        QVERIFY2(m_window, qPrintable(component.errorString()));
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        // The page is created by a Loader, so it is waited for separately from the window.
        QTRY_VERIFY_WITH_TIMEOUT(details(), 5000);
        // Only sized here and not shown; the focus roads show it when they need a second window,
        // and cleanup() hides it again.
        m_other.resize(40, 40);
        window()->requestActivate();
        // Keyboard focus, and with it typeInto(), works only in an active window.
        QTRY_VERIFY_WITH_TIMEOUT(window()->isActive(), 5000);
    }

    void cleanupTestCase()
    {
        // The window goes first because its QML items still have bindings to the manager and the
        // editors. Once m_manage is reset, m_details points to nothing usable.
        m_window.reset();
        m_manage.reset();
        m_editorPage.reset();
    }

    void init()
    {
        // The link comes back before anything else, since everything below talks to the simulated
        // controller.
        sim::link::restore();
        QVERIFY(refuseControllerSaves(false));
        // Failures scripted by a case that ended early would otherwise hit the next one. A case
        // that scripts a call not in this list, such as IRobotPointFiles::saveAllFiles, has to
        // clear it itself.
        for (const char *s : {"IRobotPointFiles::saveFile", "IJointPointFiles::saveFile", "IProject::downloadCategory", "IRobotPointFiles::writePoint", "IJointPointFiles::writePoint", "IRobotPointFiles::loadPointFile", "IJointPointFiles::loadPointFile"})
            sim::script(s).clear();
        sim::update([](sim::State &s) {
            s.link = 2;
            s.enabled = true;
            s.programRunning = false;
            s.stopTimeMs = 100;
            s.robotType = 6;
            s.toolId = 0;
            s.wobjId = 0;
            s.debugMode = TarvixBusiness::Debug_Programming;
            // moveStopsOnEveryRoad compares the second joint with the -20 given here to see that
            // the robot has moved, so the two numbers have to be changed together.
            double joints[14] = {0, -20, 30, 0, 80, 0, 0, 0, 0, 0, 0, 0, 0, 0};
            std::copy(joints, joints + 14, s.joints);
        });
        sim::flush();
        // Standstill is reached before the call record is cleared, so that a late stop of the
        // previous case is not counted in this one.
        QTRY_COMPARE_WITH_TIMEOUT(moving(), 0, 5000);
        sim::clearCalls();
        m_shell.clear();
        m_messages.clear();
        // Comes last, so that the project is read with the link up, the scripts cleared and the
        // sample files of the last cleanup() in the store.
        openDemo();
    }
    void cleanup()
    {
        // The block is removed before anything that may touch the store, also when the case failed
        // between setting and removing it.
        refuseControllerSaves(false);
        closeEverything();
        // The sample's files as the next case expects them, also after a case that failed
        // before it put them back.
        sim::projects::seedSample();
        // Runs after the pages are hidden, so a move that hiding did not end shows up here as a
        // failure of this very case.
        QTRY_COMPARE_WITH_TIMEOUT(moving(), 0, 5000);
        // The hold-to-run rules are checked after every case and not just the ones about moving,
        // so a stray start or a missing stop anywhere is caught.
        QVERIFY2(violations().isEmpty(), qPrintable(violations().join("; ")));
        // Back to the start picture: the window active (without a window manager the
        // activation is handed to Qt as the window system would).
        m_other.hide();
        if (!window()->isActive()) {
            window()->requestActivate();
            QWindowSystemInterface::handleWindowActivated(window());
            QWindowSystemInterface::flushWindowSystemEvents();
            QTRY_VERIFY_WITH_TIMEOUT(window()->isActive(), 5000);
        }
        // The "application focus" road tells Qt that no window is active. Without waiting for the
        // active state here, the next case could begin with an application that still counts as
        // being in the background.
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::applicationState(), Qt::ApplicationActive, 5000);
    }

    // --- file list and tabs ----------------------------------------------------------------

    void tabsOpenSelectAndDropVanishedFiles()
    {
        // Follows the list of tab titles through opening, selecting, a deletion and a project
        // switch. The titles are compared as whole lists, so a wrong order or a duplicate tab
        // fails as well as a missing one.
        QObject *page = openRobotFile(QStringLiteral("P.pts"));
        QVERIFY(page);
        // openRobotFile() waits only for the page to show, so the rows are waited for on their
        // own.
        QTRY_COMPARE_WITH_TIMEOUT(rows(pointPage()), 240, 10000);
        QCOMPARE(row(pointPage(), 0).value("n").toString(), QStringLiteral("P[0001]"));
        picture("points_robot_table.png");
        QVERIFY(openRobotFile(QStringLiteral("tray.pts")));
        QCOMPARE(rows(pointPage()), 60);
        QCOMPARE(js(page, "titles").toStringList(), (QStringList{"P.pts", "tray.pts"}));
        // Opening an open file only selects its tab.
        QVERIFY(openRobotFile(QStringLiteral("P.pts")));
        QCOMPARE(page->property("currentIndex").toInt(), 0);
        QCOMPARE(js(page, "titles").toStringList(), (QStringList{"P.pts", "tray.pts"}));
        QCOMPARE(m_details->getRPosViewNumber(), 2);
        // A file deleted elsewhere loses its tab on the next opening.
        QVERIFY(deleteFile(QStringLiteral("tray.pts")));
        QVERIFY(openRobotFile(QStringLiteral("P.pts")));
        QCOMPARE(js(page, "titles").toStringList(), QStringList{"P.pts"});
        // The project switched: every tab goes.
        emit m_manage->sigProjectSwitched();
        QCOMPARE(js(page, "titles").toStringList(), QStringList());
        QCOMPARE(rows(pointPage()), 0);
        picture("points_no_file.png");
        sim::projects::seedSample();   // tray.pts back
    }

    // The limit is 16 open files. The case creates one file more than that, opens 16 from the
    // list, and expects the next to be refused with the box while an already open one can still be
    // selected.
    void seventeenthFileIsRefused()
    {
        // The names run from f00.pts to f16.pts; the zero padding keeps them in number order when
        // they are sorted as text.
        for (int i = 0; i < 17; ++i)
            sim::projects::setRobotPoints("Demo", QStringLiteral("f%1.pts").arg(i, 2, 10, QLatin1Char('0')).toStdString(),
                                          robotPoints(2));
        openDemo();
        details()->setProperty("visible", true);
        QObject *menu = find("detailsMenu");
        menu->setProperty("currentIndex", 1);
        QObject *list = nullptr;
        QTRY_VERIFY(list = find("robotPointListPage"));
        QTRY_VERIFY(list->property("visible").toBool());
        js(list, "refresh");
        picture("points_file_list.png");
        const int files = list->property("tableModel").value<QObject *>()->property("rowCount").toInt();
        // The 17 new files plus at least one of the sample's. Row 16 must exist for the refused
        // opening below.
        QVERIFY(files >= 18);
        // Opens whatever files stand in the first 16 rows. The case depends on the row numbers
        // only and not on how the sample's files sort among the new ones.
        for (int r = 0; r < 16; ++r)
            js(list, "openFile", r, 0);
        QCOMPARE(m_details->getRPosViewNumber(), 16);
        details()->setProperty("rpViewVisible", false);   // back on the list
        // The only call with 1 as its last argument, and it is the refused one. The 双击 entry
        // checked at the end must therefore come from this call, which means a refused opening is
        // logged too.
        js(list, "openFile", 16, 1);
        QCOMPARE(m_details->getRPosViewNumber(), 16);
        QVERIFY(find("openLimitBox")->property("visible").toBool());
        picture("points_open_limit.png");
        find("openLimitBox")->setProperty("visible", false);
        // An open one is only selected again.
        js(list, "openFile", 3, 0);
        QCOMPARE(m_details->getRPosViewNumber(), 16);
        // Row 3 was the fourth file opened, so its tab has index 3, and no seventeenth tab was
        // added.
        QCOMPARE(tabPage()->property("currentIndex").toInt(), 3);
        QVERIFY(!m_shell.operations.filter("单击 全局位置点位文件列表->查看数据").isEmpty());
        QVERIFY(!m_shell.operations.filter("双击 全局位置点位文件列表->查看数据").isEmpty());
        for (int i = 0; i < 17; ++i)
            QVERIFY(deleteFile(QStringLiteral("f%1.pts").arg(i, 2, 10, QLatin1Char('0'))));
    }

    // --- point edits from the tool bar -----------------------------------------------------

    void pointEditsOnFilesOfEverySize_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("1 point") << 1;
        QTest::newRow("100 points") << 100;
        QTest::newRow("10000 points") << 10000;
    }
    // Runs one chain of edits on a single file: add, delete, renumber twice, copy and paste,
    // locate, save. Each step builds on the rows the one before left behind, so inserting a step
    // changes the counts and names expected further down.
    void pointEditsOnFilesOfEverySize()
    {
        QFETCH(int, count);
        sim::projects::setRobotPoints("Demo", "sized.pts", robotPoints(count));
        openDemo();
        QVERIFY(openRobotFile(QStringLiteral("sized.pts")));
        QObject *page = pointPage();
        // Allows 20 s, because the largest file has 10,000 rows to read and show.
        QTRY_COMPARE_WITH_TIMEOUT(rows(page), count, 20000);
        QObject *bar = find("pointEditorToolBar");

        // Add: a full file (numbers 0..9999 taken) refuses it and the table stays.
        QVERIFY(tapTool(bar, "pointAddButton"));
        QCOMPARE(rows(page), count == 10000 ? count : count + 1);
        if (count < 10000) {
            // The new point gets the next number and stands in the last row. With 100 points,
            // numbered 0 to 99, that is 100, shown as P[0100]; with a single point 0 it is
            // P[0001].
            QCOMPARE(row(page, rows(page) - 1).value("n").toString(), QStringLiteral("P[%1]").arg(count, 4, 10, QLatin1Char('0')));
            // Delete it again.
            clickRow(page, rows(page) - 1);
            QVERIFY(tapMenuEntry(bar, QStringLiteral("删除")));
            QObject *box = find("deletePointBox");
            QVERIFY(box->property("visible").toBool());
            click(childItem(box, "deleteButton"));
            QCOMPARE(rows(page), count);
        }

        // Renumber the first point to a free number, then once more to one typed with a leading zero.
        if (count < 10000) {
            clickRow(page, 0);
            QVERIFY(tapMenuEntry(bar, QStringLiteral("重命名")));
            QObject *dialog = find("renamePointDialog");
            QVERIFY(dialog->property("visible").toBool());
            // Gives 9001 for one point and 9100 for a hundred. Both are above every number in the
            // file, so after the renumbering the point must stand in the last row.
            const QString typed = QStringLiteral("%1").arg(9000 + count, 4, 10, QLatin1Char('0'));
            typeInto(dialog, typed);
            click(childItem(dialog, "okButton"));
            QTRY_VERIFY_WITH_TIMEOUT(!dialog->property("visible").toBool(), 5000);
            QCOMPARE(rows(page), count);
            QCOMPARE(row(page, rows(page) - 1).value("n").toString(), QStringLiteral("P[%1]").arg(9000 + count));
            // "0007"-style numbers are read in base 10.
            clickRow(page, rows(page) - 1);
            QVERIFY(tapMenuEntry(bar, QStringLiteral("重命名")));
            QVERIFY(dialog->property("visible").toBool());
            // Gives "08" for one point and "0107" for a hundred. Read as octal, the first would be
            // invalid and the second would become 71; read in base 10 they are 8 and 107, so the
            // table must show P[0008] and P[0107].
            typeInto(dialog, QStringLiteral("0%1").arg(count + 7));
            click(childItem(dialog, "okButton"));
            QTRY_VERIFY_WITH_TIMEOUT(!dialog->property("visible").toBool(), 5000);
            QVERIFY(rowOfName(page, QStringLiteral("P[%1]").arg(count + 7, 4, 10, QLatin1Char('0'))) >= 0);
            // The old name must be gone as well, which tells a renumbering from a copy.
            QCOMPARE(rowOfName(page, QStringLiteral("P[%1]").arg(9000 + count)), -1);
        }

        // Copy and paste the selected point: one new row.
        clickRow(page, 0);
        QVERIFY(tapMenuEntry(bar, QStringLiteral("复制")));
        QVERIFY(page->property("pasteEnabled").toBool());
        QVERIFY(tapMenuEntry(bar, QStringLiteral("粘贴")));
        // Pasting needs a free number for the copy. The file of 10,000 points has none, so its row
        // count stays the same.
        QCOMPARE(rows(page), count == 10000 ? count : count + 1);

        // Locate a point that does not exist: the dialog reopens with the text.
        QVERIFY(tapTool(bar, "pointLocateButton"));
        QObject *locate = find("locatePointDialog");
        QVERIFY(locate->property("visible").toBool());
        typeInto(locate, QStringLiteral("9999"));
        click(childItem(locate, "okButton"));
        // With 10,000 points the number 9999 exists and there is no message to check. In the
        // smaller files it is free, so the dialog has to come back with its explanation.
        if (count < 10000) {
            QTRY_VERIFY_WITH_TIMEOUT(locate->property("visible").toBool(), 5000);
            QCOMPARE(locate->property("desLabel").toString(), QStringLiteral("该点位不存在！"));
            QMetaObject::invokeMethod(locate, "close");
        }

        // Save: the store holds what the table shows.
        QVERIFY(js(tabPage(), "save").toBool());
        // Compared with the rows now shown and not with count, since the pasted point is expected
        // in the store too.
        QCOMPARE(int(sim::projects::robotPoints("Demo", "sized.pts").size()), rows(page));
        QVERIFY(!fileModified(QStringLiteral("sized.pts")));
        closeEverything();
        // The file does not belong to the sample, so the case removes it itself, after its tab has
        // been closed.
        QVERIFY(deleteFile(QStringLiteral("sized.pts")));
    }

    // --- closing with edits -----------------------------------------------------------------

    void closingAModifiedTab_data()
    {
        QTest::addColumn<int>("answer");      // 1 OK (save), 2 cancel
        QTest::addColumn<bool>("saveFails");
        QTest::addColumn<bool>("tabStays");
        QTest::addColumn<int>("storedOffset"); // points added that reach the store
        QTest::newRow("save succeeds") << 1 << false << false << 1;
        QTest::newRow("save fails: tab and flag stay") << 1 << true << true << 0;
        QTest::newRow("cancel drops the edit") << 2 << false << false << 0;
    }
    // Adds one point to tray.pts, asks for the tab to be closed and gives the box its answer. The
    // tab, the modified flag and the stored file are then checked together: after a failed save,
    // tab and flag must both stay while the store still has 60 points.
    void closingAModifiedTab()
    {
        QFETCH(int, answer);
        QFETCH(bool, saveFails);
        QFETCH(bool, tabStays);
        QFETCH(int, storedOffset);
        QObject *page = openRobotFile(QStringLiteral("tray.pts"));
        QVERIFY(page);
        QTRY_COMPARE_WITH_TIMEOUT(rows(pointPage()), 60, 10000);
        QVERIFY(tapTool(find("pointEditorToolBar"), "pointAddButton"));
        QCOMPARE(rows(pointPage()), 61);
        QVERIFY(fileModified(QStringLiteral("tray.pts")));
        // Fails only the next save, so the script is used up by the answer below.
        if (saveFails)
            sim::script("IRobotPointFiles::saveFile").failNext(1, 6);
        js(page, "requestCloseTab", 0);
        QObject *box = find("robotPointCloseBox");
        QVERIFY(box->property("visible").toBool());
        picture("points_close_modified.png");
        // Answers through the box's own finish function with the code from the data row, so this
        // case depends on the result of the answer and not on the buttons.
        QMetaObject::invokeMethod(box, "finish", Q_ARG(QVariant, answer));
        QCOMPARE(js(page, "titles").toStringList().contains("tray.pts"), tabStays);
        QCOMPARE(fileModified(QStringLiteral("tray.pts")), tabStays);
        QCOMPARE(int(sim::projects::robotPoints("Demo", "tray.pts").size()), 60 + storedOffset);
        // The failed save left the edit open. A second request answered with 2 drops it, so that
        // the case does not end with a modified file.
        if (tabStays) {
            js(page, "requestCloseTab", 0);
            QMetaObject::invokeMethod(box, "finish", Q_ARG(QVariant, 2));
        }
        sim::projects::seedSample();   // back to the sample's 60 points
    }

    // --- what the operator drops never reaches the controller ---------------------------------

    // An edit whose save the controller refused, then dropped, is gone: reopened, the file
    // shows what the controller holds, and the next successful save of another file does not
    // carry it down.  Every road by which an edit is dropped.
    void droppedEditsNeverReachTheController_data()
    {
        QTest::addColumn<QString>("edit");       // "panel" (P[0003]'s remark and X) or "add" (新增点)
        QTest::addColumn<QString>("save");       // the button the refused save went through
        QTest::addColumn<QString>("drop");       // "tab" (its ✕) or "page" (关闭)
        QTest::addColumn<int>("unreadable");     // reads of the controller's file that fail after the refusal
        QTest::newRow("保存 refused, tab ✕, 取消") << "panel" << "robotPointSaveButton" << "tab" << 0;
        QTest::newRow("保存 refused, 关闭, 取消") << "panel" << "robotPointSaveButton" << "page" << 0;
        QTest::newRow("全部保存 refused, 关闭, 取消") << "panel" << "robotPointSaveAllButton" << "page" << 0;
        QTest::newRow("全部保存 refused, tab ✕, 取消") << "panel" << "robotPointSaveAllButton" << "tab" << 0;
        QTest::newRow("新增点, 保存 refused, tab ✕, 取消") << "add" << "robotPointSaveButton" << "tab" << 0;
        QTest::newRow("新增点, 全部保存 refused, 关闭, 取消") << "add" << "robotPointSaveAllButton" << "page" << 0;
        // The refusal, the 取消 and the tab's closing each find the controller unreadable: the
        // reopening reads it.
        QTest::newRow("controller unreadable until the reopening") << "panel" << "robotPointSaveButton" << "tab" << 3;
    }
    // Follows one edit from the refused save to the drop, then through a reopening and a save of
    // another file. The last step is needed because an edit left in the editor's working copy
    // could go unnoticed until some later save carries it down.
    void droppedEditsNeverReachTheController()
    {
        QFETCH(QString, edit);
        QFETCH(QString, save);
        QFETCH(QString, drop);
        QFETCH(int, unreadable);
        // Taken before anything is edited; each later comparison with the store is made against
        // this copy.
        const auto held = sim::projects::robotPoints("Demo", "tray.pts");
        QObject *tabs = openRobotFile(QStringLiteral("tray.pts"));
        QVERIFY(tabs);
        QObject *page = pointPage();
        QTRY_COMPARE_WITH_TIMEOUT(rows(page), 60, 10000);
        if (edit == "panel")
            editThroughThePanel(page, QStringLiteral("P[0003]"), QStringLiteral("丢弃的备注"), QStringLiteral("123.456"));
        else
            QVERIFY(tapTool(toolBar(tabs), "pointAddButton"));
        QVERIFY(fileModified(QStringLiteral("tray.pts")));

        // Put in place after the edit, so that the refusal meets the save and not the editing
        // before it.
        QVERIFY(refuseControllerSaves(true));
        // Only the data row "controller unreadable until the reopening" gets here, with three
        // failing reads. The reads before this point have already succeeded.
        if (unreadable)
            sim::script("IRobotPointFiles::loadPointFile").failNext(unreadable, 6);
        m_messages.clear();
        click(item(save.toLatin1().constData()));
        // The failure text lists what the operator log and the shell hold, because the message
        // that came instead usually tells which step went wrong.
        QTRY_VERIFY2_WITH_TIMEOUT(said(QStringLiteral("下发失败")), qPrintable(m_shell.operations.join('|') + " / " + m_shell.shown().join('|')), 10000);
        QVERIFY(fileModified(QStringLiteral("tray.pts")));
        QCOMPARE(PointRecords::difference(sim::projects::robotPoints("Demo", "tray.pts"), held), QString());
        QCOMPARE(rows(page), edit == "add" ? 61 : 60);   // the edits stay shown

        QObject *box = find("robotPointCloseBox");
        // tray.pts is the only open file, so its tab has index 0.
        if (drop == "tab")
            click(childItem(tabs, "pointTabClose_0"));
        else
            click(item("robotPointCloseButton"));
        answer(box, "cancelButton");
        QVERIFY(!fileModified(QStringLiteral("tray.pts")));
        // The saves are allowed again before the reopening, so that what follows tests the dropped
        // edit and no longer the refusal.
        QVERIFY(refuseControllerSaves(false));

        // Reopened: what the controller holds, nothing flagged.
        QVERIFY(openRobotFile(QStringLiteral("tray.pts")));
        page = pointPage();
        QTRY_COMPARE_WITH_TIMEOUT(rows(page), 60, 10000);
        // Index 2 of the stored points is P[0003], as the sample's numbers start at 1. After the
        // "panel" edit this is where the dropped remark would show up.
        QCOMPARE(row(page, rowOfName(page, QStringLiteral("P[0003]"))).value("d").toString(),
                 QString::fromStdString(held.at(2).description));
        QVERIFY(!fileModified(QStringLiteral("tray.pts")));

        // The next save of another file goes down alone.
        QVERIFY(openRobotFile(QStringLiteral("P.pts")));
        QTRY_VERIFY_WITH_TIMEOUT(rows(pointPage()) > 0, 10000);
        // Gives P.pts a change of its own, so that the save below has something to send while
        // tray.pts must stay as it was.
        QVERIFY(tapTool(toolBar(tabs), "pointAddButton"));
        m_messages.clear();
        click(item("robotPointSaveButton"));
        QTRY_VERIFY_WITH_TIMEOUT(said(QStringLiteral("保存成功")), 10000);
        // A dropped edit never reaches the controller's tray.pts.
        QCOMPARE(PointRecords::difference(sim::projects::robotPoints("Demo", "tray.pts"), held), QString());
        sim::projects::seedSample();
    }

    // The same for the joint point file.
    void droppedJointEditsNeverReachTheController()
    {
        // The joint file has no tabs to choose between, so there is only one road here: a refused
        // save followed by 关闭 and 取消.
        const auto held = sim::projects::jointPoints("Demo");
        QObject *tab = openJointFile();
        QVERIFY(tab);
        QObject *page = find("jointPointEditorPage");
        QTRY_COMPARE_WITH_TIMEOUT(rows(page), int(held.size()), 10000);
        QVERIFY(tapTool(jointToolBar(), "pointAddButton"));
        QCOMPARE(rows(page), int(held.size()) + 1);
        QVERIFY(jointsModified());
        QVERIFY(refuseControllerSaves(true));
        m_messages.clear();
        click(item("jointPointSaveButton"));
        QTRY_VERIFY_WITH_TIMEOUT(said(QStringLiteral("下发失败")), 10000);
        QVERIFY(jointsModified());
        QCOMPARE(PointRecords::difference(sim::projects::jointPoints("Demo"), held), QString());
        click(item("jointPointCloseButton"));
        answer(find("jointPointCloseBox"), "cancelButton");
        // For the joint file, dropping the edits closes the whole page.
        QVERIFY(!tab->property("visible").toBool());
        QVERIFY(refuseControllerSaves(false));

        QVERIFY(openJointFile());
        QTRY_COMPARE_WITH_TIMEOUT(rows(page), int(held.size()), 10000);
        QVERIFY(!jointsModified());
        // Clears the earlier refusal, so that the success text below can come only from the second
        // save.
        m_messages.clear();
        click(item("jointPointSaveButton"));   // a save of the file as the controller holds it
        QTRY_VERIFY_WITH_TIMEOUT(said(QStringLiteral("下发成功")), 10000);
        // A dropped edit never reaches the controller's JP.pts.
        QCOMPARE(PointRecords::difference(sim::projects::jointPoints("Demo"), held), QString());
        // Nothing is modified any more, so this closes the page without a question.
        click(item("jointPointCloseButton"));
        sim::projects::seedSample();
    }

    // The box's close mark decides nothing: the tab (or the page) stays open with its edits
    // and its flag; only 取消 drops them.
    void theBoxCloseMarkKeepsTheEdits_data()
    {
        QTest::addColumn<QString>("road");   // "tab", "page", "joint"
        QTest::newRow("tab ✕") << "tab";
        QTest::newRow("关闭") << "page";
        QTest::newRow("JP.pts 关闭") << "joint";
    }
    // Each road adds a point, asks to close and uses the close mark. Page, flag and added row must
    // all still be there. A second request answered with 取消 then shows that the box works again
    // and leaves no edit behind.
    void theBoxCloseMarkKeepsTheEdits()
    {
        QFETCH(QString, road);
        if (road == "joint") {
            QObject *tab = openJointFile();
            QVERIFY(tab);
            QObject *page = find("jointPointEditorPage");
            QTRY_VERIFY_WITH_TIMEOUT(rows(page) > 0, 10000);
            const int before = rows(page);
            QVERIFY(tapTool(jointToolBar(), "pointAddButton"));
            click(item("jointPointCloseButton"));
            answer(find("jointPointCloseBox"), "closeMark");
            QVERIFY(tab->property("visible").toBool());
            QVERIFY(jointsModified());
            QCOMPARE(rows(page), before + 1);
            click(item("jointPointCloseButton"));
            answer(find("jointPointCloseBox"), "cancelButton");
            QVERIFY(!jointsModified());
            // Ends this data row only; the joint page has its own names for the box and the
            // buttons, so the robot part below does not apply to it.
            return;
        }
        QObject *tabs = openRobotFile(QStringLiteral("tray.pts"));
        QVERIFY(tabs);
        QTRY_COMPARE_WITH_TIMEOUT(rows(pointPage()), 60, 10000);
        QVERIFY(tapTool(toolBar(tabs), "pointAddButton"));
        QObject *box = find("robotPointCloseBox");
        if (road == "tab")
            click(childItem(tabs, "pointTabClose_0"));
        else
            click(item("robotPointCloseButton"));
        answer(box, "closeMark");
        QVERIFY(tabs->property("visible").toBool());
        QCOMPARE(js(tabs, "titles").toStringList(), QStringList{"tray.pts"});
        QVERIFY(fileModified(QStringLiteral("tray.pts")));
        QCOMPARE(rows(pointPage()), 61);
        click(childItem(tabs, "pointTabClose_0"));
        answer(box, "cancelButton");
        QCOMPARE(js(tabs, "titles").toStringList(), QStringList());
        QCOMPARE(int(sim::projects::robotPoints("Demo", "tray.pts").size()), 60);
    }

    // Every tab marks a file with unsaved edits ("*" before its name) until it is saved or
    // the edits are dropped.
    void tabsMarkUnsavedEdits()
    {
        // tray.pts is opened second and gets tab 1, P.pts keeps tab 0. Only tray.pts is edited, so
        // each check on tab 0 shows that the mark does not spread to other files.
        QObject *tabs = openRobotFile(QStringLiteral("P.pts"));
        QVERIFY(tabs);
        QVERIFY(openRobotFile(QStringLiteral("tray.pts")));
        QTRY_COMPARE_WITH_TIMEOUT(rows(pointPage()), 60, 10000);
        // Reads the label as the tab's first child item, so an item added before it in the tab's
        // QML would break this. A tab that does not exist gives an empty text, which matches no
        // expected name.
        auto tabText = [&](int i) {
            QQuickItem *tab = childItem(tabs, QStringLiteral("pointTab_%1").arg(i).toLatin1().constData());
            return tab ? tab->childItems().at(0)->property("text").toString() : QString();
        };
        QCOMPARE(tabText(0), QStringLiteral("P.pts"));
        QCOMPARE(tabText(1), QStringLiteral("tray.pts"));
        editThroughThePanel(pointPage(), QStringLiteral("P[0003]"), QStringLiteral("改过"), QStringLiteral("1.000"));
        QTRY_COMPARE_WITH_TIMEOUT(tabText(1), QStringLiteral("*tray.pts"), 5000);
        QCOMPARE(tabText(0), QStringLiteral("P.pts"));
        picture("points_tab_unsaved_mark.png");
        QVERIFY(refuseControllerSaves(true));   // refused: still unsaved
        click(item("robotPointSaveButton"));
        // The button being enabled again is taken as the end of the save; only then does a mark
        // that is still there mean that the refused save kept it.
        QTRY_VERIFY_WITH_TIMEOUT(item("robotPointSaveButton")->isEnabled(), 10000);
        QCOMPARE(tabText(1), QStringLiteral("*tray.pts"));
        QVERIFY(refuseControllerSaves(false));
        click(item("robotPointSaveButton"));
        QTRY_COMPARE_WITH_TIMEOUT(tabText(1), QStringLiteral("tray.pts"), 10000);

        QObject *joint = openJointFile();
        QVERIFY(joint);
        QQuickItem *jointTab = childItem(joint, "jointPointTab");
        QTRY_VERIFY_WITH_TIMEOUT(rows(find("jointPointEditorPage")) > 0, 10000);
        QCOMPARE(jointTab->childItems().at(0)->property("text").toString(), QStringLiteral("JP.pts"));
        QVERIFY(tapTool(jointToolBar(), "pointAddButton"));
        QCOMPARE(jointTab->childItems().at(0)->property("text").toString(), QStringLiteral("*JP.pts"));
        picture("points_joint_tab_unsaved_mark.png");
        click(item("jointPointCloseButton"));
        answer(find("jointPointCloseBox"), "cancelButton");
        QCOMPARE(jointTab->childItems().at(0)->property("text").toString(), QStringLiteral("JP.pts"));
        sim::projects::seedSample();
    }

    // One read of the file per opening: after 关闭, opening the same file or another reads
    // only that one.
    void reopeningReadsTheFileOnce_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("the same file") << "P.pts" << "P.pts";
        QTest::newRow("another file") << "P.pts" << "tray.pts";
    }
    // Opens a file from the list, closes the page and opens a second one, counting the
    // controller's reads separately for each opening.
    void reopeningReadsTheFileOnce()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QObject *list = nullptr;
        details()->setProperty("visible", true);
        find("detailsMenu")->setProperty("currentIndex", 1);
        QTRY_VERIFY(list = find("robotPointListPage"));
        QTRY_VERIFY(list->property("visible").toBool());
        js(list, "refresh");
        auto openFromList = [&](const QString &name) {
            // The position in readContent() is used as the row number in the list, so both have to
            // be in the same order. Should they differ, the currentName check below reports it.
            const int at = m_details->readContent().indexOf(name);
            QVERIFY(at >= 0);
            // Cleared directly before the opening, so that reads made by the list's refresh or by
            // the search above are not counted.
            sim::clearCalls();
            js(list, "openFile", at, 0);   // what 查看 in the row calls: the reads are counted here
            QTRY_VERIFY_WITH_TIMEOUT(tabPage() && tabPage()->property("visible").toBool(), 5000);
            QCOMPARE(tabPage()->property("currentName").toString(), name);
            QCOMPARE(sim::callCount("IRobotPointFiles::loadPointFile"), 1);
            std::vector<std::string> loaded;
            for (const sim::Call &c : sim::calls())
                if (c.name == "IRobotPointFiles::loadPointFile")
                    loaded.push_back(c.args);
            // QVERIFY2 evaluates its text also when the check passes, and the choice there keeps
            // front() away from an empty list.
            QVERIFY2(loaded.size() == 1 && loaded.front().find(name.toStdString()) != std::string::npos,
                     loaded.empty() ? "no read" : loaded.front().c_str());
        };
        openFromList(first);
        click(item("robotPointCloseButton"));
        QTRY_VERIFY_WITH_TIMEOUT(!tabPage()->property("visible").toBool(), 5000);
        openFromList(second);
    }

    // Renumbering to a number another point holds says so in the dialog, which keeps the text.
    void renamingToATakenNumberSaysWhy()
    {
        // The reverse of a successful renumbering: the dialog comes back with the reason and the
        // typed text, the point keeps its old name, and the file is not flagged as modified.
        QVERIFY(openRobotFile(QStringLiteral("tray.pts")));
        QObject *page = pointPage();
        QTRY_COMPARE_WITH_TIMEOUT(rows(page), 60, 10000);
        clickRow(page, rowOfName(page, QStringLiteral("P[0002]")));
        QVERIFY(tapMenuEntry(toolBar(tabPage()), QStringLiteral("重命名")));
        QObject *dialog = find("renamePointDialog");
        QVERIFY(dialog->property("visible").toBool());
        typeInto(dialog, QStringLiteral("0005"));
        click(childItem(dialog, "okButton"));
        QTRY_VERIFY_WITH_TIMEOUT(dialog->property("visible").toBool(), 5000);
        QCOMPARE(dialog->property("desLabel").toString(), QStringLiteral("P[0005]已存在！"));
        QCOMPARE(dialog->property("editText").toString(), QStringLiteral("0005"));
        picture("points_rename_taken.png");
        QVERIFY(rowOfName(page, QStringLiteral("P[0002]")) >= 0);
        QVERIFY(!fileModified(QStringLiteral("tray.pts")));
        QMetaObject::invokeMethod(dialog, "close");
    }

    // Point numbers are shown with leading zeros and typed that way (the fields ask for the
    // digit keyboard): every digit stays in the field, and 确定 renumbers or locates the point
    // by its value.
    void pointNumbersTypedWithLeadingZeros_data()
    {
        QTest::addColumn<QString>("action");     // 重命名 in the 操作 menu, or the 定位 button
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("selected");   // the name of the row selected afterwards
        QTest::newRow("rename to 0099") << "重命名" << "renamePointDialog" << "0099" << "P[0099]";
        QTest::newRow("rename to 0700") << "重命名" << "renamePointDialog" << "0700" << "P[0700]";
        QTest::newRow("rename to 99") << "重命名" << "renamePointDialog" << "99" << "P[0099]";
        QTest::newRow("locate 0005") << "定位" << "locatePointDialog" << "0005" << "P[0005]";
        QTest::newRow("locate 0060") << "定位" << "locatePointDialog" << "0060" << "P[0060]";
    }
    // Runs every data row on P[0001] of tray.pts, whose 60 points leave 99 and 700 free to rename
    // to, while 5 and 60 exist to be located. Both actions are checked the same way, by the name
    // of the row selected at the end.
    void pointNumbersTypedWithLeadingZeros()
    {
        QFETCH(QString, action);
        QFETCH(QString, dialog);
        QFETCH(QString, typed);
        QFETCH(QString, selected);
        QVERIFY(openRobotFile(QStringLiteral("tray.pts")));
        QObject *page = pointPage();
        QTRY_COMPARE_WITH_TIMEOUT(rows(page), 60, 10000);
        clickRow(page, 0);   // P[0001]
        QObject *bar = find("pointEditorToolBar");
        QVERIFY(action == QStringLiteral("定位") ? tapTool(bar, "pointLocateButton") : tapMenuEntry(bar, action));
        QObject *box = find(dialog.toLatin1().constData());
        QVERIFY(box->property("visible").toBool());
        QCOMPARE(box->property("textField").value<QObject *>()->property("keyboardHints").toInt(), 2);   // TP.KbDigits
        typeInto(box, typed);
        // Checked before 确定 is pressed, so a digit swallowed by the validator is told apart from
        // one lost in reading the number.
        QCOMPARE(box->property("editText").toString(), typed);
        QQuickItem *ok = childItem(box, "okButton");
        QVERIFY(ok && ok->isEnabled());
        click(ok);
        QTRY_VERIFY_WITH_TIMEOUT(!box->property("visible").toBool(), 5000);
        // The renamed point can end up in another row, so the selection has to follow it; the row
        // is asked from the table and not assumed to be 0 still.
        const int at = page->property("table").value<QObject *>()->property("selectRow").toInt();
        QCOMPARE(row(page, at).value("n").toString(), selected);
        QCOMPARE(rowOfName(page, QStringLiteral("P[0000]")), -1);   // never renumbered to 0
        QCOMPARE(rows(page), 60);
        // The rename rows leave an unsaved edit behind; without this it would stay with the
        // editor.
        dropFile(QStringLiteral("tray.pts"));
    }

    // A failed 全部保存 keeps every edited file marked, so that 关闭 still asks.
    void aFailedSaveAllKeepsEveryEdit_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::newRow("download refused") << "IProject::downloadCategory";
        QTest::newRow("save refused") << "IRobotPointFiles::saveAllFiles";
    }
    // Save-all can fail at the saving of the files or at the download. In both places both files
    // must stay flagged, because a file that lost its mark would be closed without a question and
    // its edits lost.
    void aFailedSaveAllKeepsEveryEdit()
    {
        QFETCH(QString, failing);
        QObject *tabs = nullptr;
        for (const char *file : {"P.pts", "tray.pts"}) {
            tabs = openRobotFile(QLatin1String(file));
            QVERIFY(tabs);
            QTRY_VERIFY_WITH_TIMEOUT(rows(pointPage()) > 0, 10000);
            QVERIFY(tapTool(find("pointEditorToolBar"), "pointAddButton"));
        }
        QVERIFY(fileModified(QStringLiteral("P.pts")));
        QVERIFY(fileModified(QStringLiteral("tray.pts")));
        // The name comes from the data row, so the same steps run against either point of failure.
        sim::script(failing.toStdString()).failNext(1, 6);
        click(item("robotPointSaveAllButton"));
        QTRY_VERIFY_WITH_TIMEOUT(item("robotPointSaveAllButton")->isEnabled(), 10000);
        QVERIFY(fileModified(QStringLiteral("P.pts")));
        QVERIFY(fileModified(QStringLiteral("tray.pts")));
        QCOMPARE(int(sim::projects::robotPoints("Demo", "tray.pts").size()), 60);
        // The question must still come up after the failure, which shows that the page works from
        // the same flags that were checked above.
        click(item("robotPointCloseButton"));
        QObject *box = find("robotPointCloseBox");
        QTRY_VERIFY_WITH_TIMEOUT(box->property("visible").toBool(), 5000);
        QMetaObject::invokeMethod(box, "finish", Q_ARG(QVariant, 2));   // drop them
        // init() does not clear IRobotPointFiles::saveAllFiles, so the case does.
        sim::script(failing.toStdString()).clear();
    }

    // The remark's limit counts bytes: a Chinese remark is cut in the field to what the
    // controller keeps (33 characters of three bytes), and 确定 stores it; a refusal of the
    // controller is said.
    void chineseRemarksAreCutByBytes()
    {
        QVERIFY(openRobotFile(QStringLiteral("P.pts")));
        QObject *page = pointPage();
        QTRY_VERIFY_WITH_TIMEOUT(rows(page) > 5, 10000);
        clickRow(page, 5);
        QVERIFY(tapTool(find("pointEditorToolBar"), "pointEditButton"));
        QObject *panel = find("robotPointSetting");
        QVERIFY(panel->property("visible").toBool());
        QObject *remark = find("pointRemarkField");
        // The character U+6599 takes three bytes in UTF-8. 40 of them are 120 bytes, 33 are 99,
        // and a 34th would make 102, so the cut has to fall after the 33rd and never inside a
        // character.
        remark->setProperty("text", QString(40, QChar(0x6599)));   // as the keyboard writes it back
        QCOMPARE(remark->property("text").toString(), QString(33, QChar(0x6599)));
        QVERIFY(m_shell.shown().join('|').contains(QStringLiteral("字节")));
        click(item("pointSettingOk"));
        QVERIFY(!panel->property("visible").toBool());
        QCOMPARE(row(page, 5).value("d").toString(), QString(33, QChar(0x6599)));
        QVERIFY(js(tabPage(), "save").toBool());
        // Row 5 of the table and index 5 of the stored points are the same point here, since P.pts
        // has not been renumbered.
        QCOMPARE(QString::fromStdString(sim::projects::robotPoints("Demo", "P.pts").at(5).description),
                 QString(33, QChar(0x6599)));

        // The controller refuses the next change: the row keeps its text and the operator is told.
        clickRow(page, 6);
        QVERIFY(tapTool(find("pointEditorToolBar"), "pointEditButton"));
        find("pointRemarkField")->setProperty("text", QStringLiteral("改"));
        // Fails the writing of the single point and not a save of the file, so the refusal has to
        // be reported already at 确定.
        sim::script("IRobotPointFiles::writePoint").failNext(1, 6);
        m_messages.clear();
        click(item("pointSettingOk"));
        QVERIFY(said(QStringLiteral("修改点位失败")));
        // The sample has no remark for this point, so an empty text shows that the refused change
        // did not reach the table.
        QCOMPARE(row(page, 6).value("d").toString(), QString());
        sim::projects::seedSample();
    }

    // 新增点 in a file whose every number is taken says so; the table stays.
    void addingToAFullFileSaysSo()
    {
        // 10,000 points take every number from 0 to 9999, so a new point has no number left to
        // get.
        sim::projects::setRobotPoints("Demo", "full.pts", robotPoints(10000));
        openDemo();
        QVERIFY(openRobotFile(QStringLiteral("full.pts")));
        QObject *page = pointPage();
        QTRY_COMPARE_WITH_TIMEOUT(rows(page), 10000, 20000);
        QVERIFY(tapTool(find("pointEditorToolBar"), "pointAddButton"));
        QCOMPARE(rows(page), 10000);
        QVERIFY(said(QStringLiteral("点位数量已达上限")));
        closeEverything();
        QVERIFY(deleteFile(QStringLiteral("full.pts")));
    }

    // --- edit panel -----------------------------------------------------------------------

    void editPanelArmParameters_data()
    {
        // The list of J4 ranges has 18 entries of 90° from -810° to 810°. A value n stands for the
        // range starting at n * 90°: -9 gives -810°~-720° and 8 gives 720°~810°. 12 starts at
        // 1080°, outside the list, so one entry is added and there are 19.
        QTest::addColumn<int>("robotType");
        QTest::addColumn<QString>("fourth");
        QTest::addColumn<QString>("range");     // the J4 entry chosen (four axes)
        QTest::addColumn<int>("entries");
        QTest::newRow("six axes, 1.000 reads 1") << 6 << "1.000" << "" << 18;
        QTest::newRow("four axes, -9 first range") << 4 << "-9" << "-810°~-720°" << 18;
        QTest::newRow("four axes, 8 last range") << 4 << "8" << "720°~810°" << 18;
        QTest::newRow("four axes, 12 adds a range") << 4 << "12" << "1080°~1170°" << 19;
        QTest::newRow("four axes, -12 adds a range") << 4 << "-12" << "-990°~-1080°" << 19;
    }
    // Opens the panel directly with changed values and reads them back without confirming, so the
    // file itself is not edited. Only four axes have a range box to check; for six axes the range
    // and entries columns are not used.
    void editPanelArmParameters()
    {
        QFETCH(int, robotType);
        QFETCH(QString, fourth);
        QFETCH(QString, range);
        QFETCH(int, entries);
        sim::update([=](sim::State &s) { s.robotType = robotType; });
        sim::flush();
        QVERIFY(openRobotFile(QStringLiteral("P.pts")));
        QObject *page = pointPage();
        QTRY_VERIFY_WITH_TIMEOUT(rows(page) > 0, 10000);
        QObject *panel = find("robotPointSetting");
        QVariantList values = readRows(QStringLiteral("P.pts")).value(0).toList();
        QCOMPARE(values.size(), 19);
        // Written as text with decimals on purpose. Such a text does not convert to an integer
        // directly, so a panel that passed it on unchanged would give 0 in the check below and not
        // 1.
        values[9] = QStringLiteral("1.000");
        values[12] = fourth;
        js(panel, "openWith", values, false, QStringLiteral("P.pts"));
        QVERIFY(panel->property("visible").toBool());
        const QVariantList out = js(panel, "values").toList();
        QCOMPARE(out.at(9).toInt(), 1);
        QCOMPARE(out.at(12).toInt(), qRound(fourth.toDouble()));
        // The first value goes in as the point's name and must come out as its bare number.
        QCOMPARE(out.at(0).toInt(), 1);   // "P[0001]"
        if (robotType == 4) {
            const QStringList model = panel->property("j4Model").toStringList();
            QCOMPARE(model.size(), entries);
            QObject *box = find("j4RangeBox");
            QCOMPARE(model.at(box->property("currentIndex").toInt()), range);
            picture(QStringLiteral("points_edit_panel_4axes_%1.png").arg(fourth));
        } else {
            picture("points_edit_panel.png");
        }
        js(panel, "close");
    }

    // The panel's change reaches the table row and the store after saving.
    void editPanelChangesOneRow()
    {
        // Takes a change all the way from the panel to the row and, after a save, to the store.
        // Row 4 and the stored index 4 are the same point, as the edit leaves the numbers alone.
        QVERIFY(openRobotFile(QStringLiteral("P.pts")));
        QObject *page = pointPage();
        QTRY_VERIFY_WITH_TIMEOUT(rows(page) > 0, 10000);
        clickRow(page, 4);
        QVERIFY(tapTool(find("pointEditorToolBar"), "pointEditButton"));
        QObject *panel = find("robotPointSetting");
        QVERIFY(panel->property("visible").toBool());
        find("pointValue_X")->setProperty("text", QStringLiteral("123.250"));
        find("pointRemarkField")->setProperty("text", QStringLiteral("抓取"));
        js(panel, "confirm");
        QVERIFY(!panel->property("visible").toBool());
        // The table holds texts with three decimals while the store holds a number, hence
        // "123.250" here and 123.25 further down.
        QCOMPARE(row(page, 4).value("x").toString(), QStringLiteral("123.250"));
        QCOMPARE(row(page, 4).value("d").toString(), QStringLiteral("抓取"));
        QVERIFY(js(tabPage(), "save").toBool());
        QCOMPARE(sim::projects::robotPoints("Demo", "P.pts").at(4).x, 123.25);
        sim::projects::seedSample();
    }

    // --- batch page -------------------------------------------------------------------------

    void batchRangeChoiceAndOffsets()
    {
        // Goes through the whole batch page on P.pts: choosing points, setting offsets, applying
        // them and returning to the tab. The offsets are applied to the points chosen in the first
        // part, so P[0003] has to stay among them.
        QObject *page = openRobotFile(QStringLiteral("P.pts"));
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(rows(pointPage()) > 0, 10000);
        js(page, "openModifyView", QStringLiteral("P.pts"));
        QObject *list = find("robotPointsModifyList");
        QTRY_VERIFY(list->property("visible").toBool());
        QCOMPARE(list->property("rows").toList().size(), 240);
        // A range from 5 to 3 is refused; 3 to 5 chooses points 3, 4 and 5.
        QVERIFY(!js(list, "selectRange", QStringLiteral("5"), QStringLiteral("3")).toBool());
        QVERIFY(m_shell.shown().contains("范围有误，起始值不可以大于结束值"));
        QVERIFY(js(list, "selectRange", QStringLiteral("3"), QStringLiteral("5")).toBool());
        QStringList chosen;
        for (const QVariant &c : list->property("chosen").toList())
            chosen << c.toMap().value("name").toString();
        QCOMPARE(chosen, (QStringList{"P[0003]", "P[0004]", "P[0005]"}));
        // One more ticked by hand lands in number order.
        js(list, "tick", 0, true);
        QCOMPARE(list->property("chosen").toList().value(0).toMap().value("name").toString(), QStringLiteral("P[0001]"));
        picture("points_batch_choice.png");

        QObject *editor = find("robotPointsModifyEditor");
        click(childItem(list, "batchEditButton"));
        QVERIFY(editor->property("visible").toBool());
        // Eleven steps of 0.5 in X stop at the limit with the tip.
        QVERIFY(Operator::pick(find("moveStepBox"), 1));
        // Ten steps reach 10 * 0.5 = 5.000, the upper end of the range. The eleventh would give
        // 5.5 and must leave the value alone and show the tip.
        for (int i = 0; i < 11; ++i)
            click(childItem(editor, "plus_X"));
        QCOMPARE(editor->property("robotOffsets").toList().value(0).toString(), QStringLiteral("5.000"));
        QVERIFY(m_shell.shown().contains("单次偏移量范围[-5~5]"));
        // Index 2 is the third external offset, and one step down changes it by 0.1, independently
        // of the 0.5 chosen for X.
        js(editor, "step", true, 2, -1);
        QCOMPARE(editor->property("eOffsets").toList().value(2).toString(), QStringLiteral("-0.100"));
        picture("points_batch_offsets.png");

        // Index 2 is P[0003], one of the chosen points. Applying the offsets must change it in the
        // store itself, as no save follows in this case.
        const double before = sim::projects::robotPoints("Demo", "P.pts").at(2).x;
        click(childItem(editor, "applyOffsetsButton"));
        QObject *apply = find("applyOffsetsBox");
        QTRY_VERIFY_WITH_TIMEOUT(apply->property("visible").toBool(), 5000);
        click(childItem(apply, "okButton"));
        QTRY_VERIFY_WITH_TIMEOUT(list->property("isModified").toBool(), 5000);
        QVERIFY(sim::projects::robotPoints("Demo", "P.pts").at(2).x != before);
        QVERIFY(!offsetText(3).isEmpty());
        click(childItem(editor, "modifyEditorBack"));
        QVERIFY(!editor->property("visible").toBool());
        // The offset texts are keyed by the point number written as text, so "3" belongs to
        // P[0003] and is not a row index.
        QTRY_VERIFY_WITH_TIMEOUT(!list->property("offsetTexts").toMap().value("3").toString().isEmpty(), 5000);
        picture("points_batch_after.png");
        js(list, "close");
        QVERIFY(!list->property("isModified").toBool());   // the tab reloaded the file
        sim::projects::seedSample();
    }

    // The batch page writes to the stored file, so it may not open while the tab holds edits the
    // store does not have. The refusal has to name the reason, and the added point is dropped at
    // the end.
    void batchRefusedWithUnsavedEdits()
    {
        QObject *page = openRobotFile(QStringLiteral("P.pts"));
        QTRY_VERIFY_WITH_TIMEOUT(rows(pointPage()) > 0, 10000);
        QVERIFY(tapTool(find("pointEditorToolBar"), "pointAddButton"));
        js(page, "openModifyView", QStringLiteral("P.pts"));
        QVERIFY(!find("robotPointsModifyList")->property("visible").toBool());
        QVERIFY(m_shell.shown().contains("文件已修改，请先保存文件后再执行该操作"));
        dropFile(QStringLiteral("P.pts"));
    }

    // --- move to a point: hold-to-run --------------------------------------------------------

    void moveStopsOnEveryRoad_data()
    {
        QTest::addColumn<QString>("road");
        for (const char *road : {"released", "cancelled", "panel closed", "tab switched", "tab closed", "page closed",
                                 "details hidden", "disabled", "window focus", "application focus", "tool changed"})
            QTest::newRow(road) << QString::fromLatin1(road);
    }
    // Presses the key, waits until the joints really move, then ends the press in the way the data
    // row names. Whatever the road, the result has to be the same: exactly one stop, no movement
    // left, the key no longer held and the release written to the operator log.
    void moveStopsOnEveryRoad()
    {
        QFETCH(QString, road);
        // Opened first so that it gets tab 0 and P.pts, opened next, is the current one; "tab
        // switched" needs another tab to go to.
        QObject *tabs = openRobotFile(QStringLiteral("tray.pts"));
        QVERIFY(openRobotFile(QStringLiteral("P.pts")));
        QObject *page = pointPage();
        QTRY_COMPARE_WITH_TIMEOUT(rows(page), 240, 10000);
        clickRow(page, 10);
        QVERIFY(tapTool(find("pointEditorToolBar"), "pointMoveButton"));
        QQuickItem *hold = item("moveToPointHold");
        QVERIFY(hold);
        // The key usable again for the next case, also when this one fails.
        const auto enableAgain = qScopeGuard([key = QPointer<QQuickItem>(hold)] {
            if (key)
                key->setEnabled(true);
        });
        QTRY_VERIFY_WITH_TIMEOUT(hold->isVisible(), 3000);
        // The key must have its final place before the press, or the press could miss it.
        QVERIFY(settle());
        picture("points_move_panel.png");
        sim::clearCalls();

        QVERIFY(Operator::pressOn(hold));
        QTRY_COMPARE_WITH_TIMEOUT(moving(), 1, 5000);
        QVERIFY(hold->property("held").toBool());
        QVERIFY(sim::callCount("IJogService::moveJToPoint") == 1);
        const double j1 = sim::state().joints[0];
        // A change in either of the first two joints is enough, as a move to a point need not turn
        // both. Without this wait the stop could come before any motion, and the case would prove
        // nothing.
        QTRY_VERIFY_WITH_TIMEOUT(sim::state().joints[0] != j1 || sim::state().joints[1] != -20.0, 5000);

        if (road == "released") {
            QTest::mouseRelease(window(), Qt::LeftButton, {}, centreOf(hold));
        } else if (road == "cancelled") {
            // Takes the mouse grab from the key without a release event, as happens when another
            // item takes over the touch.
            hold->ungrabMouse();
        } else if (road == "panel closed") {
            js(find("moveToPointPanel"), "close");
        } else if (road == "tab switched") {
            js(tabs, "switchTo", 0);
        } else if (road == "tab closed") {
            // P.pts has no edits, so the tab closes without a question that could delay the stop.
            js(tabs, "requestCloseTab", tabs->property("currentIndex"));
        } else if (road == "page closed") {
            js(tabs, "requestClose");
        } else if (road == "details hidden") {
            details()->setProperty("visible", false);
        } else if (road == "disabled") {
            hold->setEnabled(false);
        } else if (road == "window focus") {
            m_other.show();
            m_other.requestActivate();
            QTRY_VERIFY_WITH_TIMEOUT(!window()->isActive(), 5000);
        } else if (road == "application focus") {
            // A null window tells Qt that none of its windows is active any more, which puts the
            // whole application into the background and not just this window.
            QWindowSystemInterface::handleWindowActivated(nullptr);
            QWindowSystemInterface::flushWindowSystemEvents();
            QTRY_VERIFY_WITH_TIMEOUT(QGuiApplication::applicationState() != Qt::ApplicationActive, 5000);
        } else if (road == "tool changed") {
            // The tool changes on the controller during the move; init() had set it to 0, so 3 is
            // a real change.
            sim::update([](sim::State &s) { s.toolId = 3; });
            sim::flush();
        }

        QTRY_COMPARE_WITH_TIMEOUT(sim::callCount("IJogService::stopMotion"), 1, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(moving(), 0, 5000);
        // The joints stand still.
        const sim::State stopped = sim::state();
        QVERIFY(!hold->property("held").toBool());
        // On every road but "released" the button is still down as far as the test is concerned.
        // Letting it go now must not send a second stop, since one has already been sent.
        QTest::mouseRelease(window(), Qt::LeftButton, {}, centreOf(hold));
        QCOMPARE(sim::callCount("IJogService::stopMotion"), 1);   // a later release sends nothing
        // Compared with the state taken right after standstill was reported, so joints that
        // coasted on afterwards would be noticed.
        for (int i = 0; i < 6; ++i)
            QCOMPARE(sim::state().joints[i], stopped.joints[i]);
        QVERIFY(!m_shell.operations.filter("点击 运动到点->松开").isEmpty());
    }

    // A tool that does not match the controller's refuses the start.
    void moveWithMismatchedToolDoesNotStart()
    {
        // The panel is given tool 5 while the controller has tool 0, so the two do not match. The
        // press must be refused with a message, and its release must not send a stop for a move
        // that never began.
        QVERIFY(openRobotFile(QStringLiteral("P.pts")));
        QObject *page = pointPage();
        QTRY_VERIFY_WITH_TIMEOUT(rows(page) > 0, 10000);
        clickRow(page, 2);
        QVERIFY(tapTool(find("pointEditorToolBar"), "pointMoveButton"));
        QObject *panel = find("moveToPointPanel");
        js(panel, "setToolAndWobj", 5, 0);
        QVERIFY(!panel->property("isConsistent").toBool());
        picture("points_move_mismatch.png");
        QQuickItem *hold = item("moveToPointHold");
        sim::clearCalls();
        // Cleared just before the press, so that the text found below comes from this press.
        m_shell.clear();
        QVERIFY(Operator::pressOn(hold));
        QVERIFY(m_shell.shown().contains(QStringLiteral("使用的工具工件号与系统当前的不一致！")));   // the press refused
        QTest::mouseRelease(window(), Qt::LeftButton, {}, centreOf(hold));
        QCOMPARE(sim::callCount("IJogService::moveJToPoint"), 0);
        QCOMPARE(sim::callCount("IJogService::stopMotion"), 0);
        QCOMPARE(moving(), 0);
    }

    // A move the controller answers with a failure is said; the release stops it all the same
    // (it may have moved), and nothing is left running.
    void aRefusedMoveSaysSo()
    {
        // The controller reports a failure to the start, but a failed answer does not prove that
        // nothing moves. The release must therefore still send its one stop, and the start must
        // not be tried again.
        QVERIFY(openRobotFile(QStringLiteral("P.pts")));
        QObject *page = pointPage();
        QTRY_VERIFY_WITH_TIMEOUT(rows(page) > 0, 10000);
        clickRow(page, 2);
        QVERIFY(tapTool(find("pointEditorToolBar"), "pointMoveButton"));
        QQuickItem *hold = item("moveToPointHold");
        QVERIFY(settle());
        sim::script("IJogService::moveJToPoint").failNext(1);
        m_messages.clear();
        sim::clearCalls();
        QVERIFY(Operator::pressOn(hold));
        // The start out before the release: a press released before its start went out sends
        // nothing at all.
        QTRY_COMPARE_WITH_TIMEOUT(sim::callCount("IJogService::moveJToPoint"), 1, 10000);
        QTest::mouseRelease(window(), Qt::LeftButton, {}, centreOf(hold));
        QTRY_COMPARE_WITH_TIMEOUT(sim::callCount("IJogService::stopMotion"), 1, 10000);
        QCOMPARE(sim::callCount("IJogService::moveJToPoint"), 1);
        QCOMPARE(moving(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(said(QStringLiteral("控制器未确认运动到点的启动")), 10000);
        sim::script("IJogService::moveJToPoint").clear();
    }

    // The controller's state queries of a move take 2 s, or a program runs: the press
    // returns at once and asks them on the line's worker, before the start; the refusal the
    // operator reads comes back from there, and a refused press's release sends nothing.
    // Let go while the queries are under way, the press sends nothing either.
    void aMovePressAsksTheControllerNothingOnThePanelsThread_data()
    {
        QTest::addColumn<bool>("programRuns");
        QTest::addColumn<bool>("letGoAsking");
        QTest::newRow("queries take 2 s") << false << false;
        QTest::newRow("a program runs") << true << false;
        QTest::newRow("let go during the queries") << false << true;
    }
    // Slows the three state queries down and measures how long the press and the release keep the
    // panel's thread busy. The record of calls then shows which thread asked, and whether a start
    // or stop went out at all.
    void aMovePressAsksTheControllerNothingOnThePanelsThread()
    {
        QFETCH(bool, programRuns);
        QFETCH(bool, letGoAsking);
        QVERIFY(openRobotFile(QStringLiteral("P.pts")));
        QObject *page = pointPage();
        QTRY_VERIFY_WITH_TIMEOUT(rows(page) > 0, 10000);
        clickRow(page, 2);
        QVERIFY(tapTool(find("pointEditorToolBar"), "pointMoveButton"));
        QQuickItem *hold = item("moveToPointHold");
        QVERIFY(hold);
        QTRY_VERIFY_WITH_TIMEOUT(hold->isVisible(), 3000);
        QVERIFY(settle());
        const std::initializer_list<const char *> queries{"IMonitor::isProgramRunning", "IMonitor::currentToolId",
                                                           "IMonitor::currentWobjId"};
        // Each query takes 2 s on its own, so a press that waited for just one of them would
        // already exceed the 1000 ms allowed below.
        for (const char *query : queries)
            sim::script(query).delay(2000);
        sim::update([programRuns](sim::State &s) { s.programRunning = programRuns; });
        QVERIFY(sim::flush());
        // init() does not clear these scripts, so they are undone here on every way out. Ending
        // the simulated program also matters for cleanup(), which waits for the robot to stand
        // still and would otherwise wait for the program's own motion.
        auto restore = qScopeGuard([&] {
            for (const char *query : queries)
                sim::script(query).clear();
            sim::update([](sim::State &s) { s.programRunning = false; });
            sim::flush();
        });
        m_messages.clear();
        sim::clearCalls();
        QElapsedTimer press;
        press.start();
        QVERIFY(Operator::pressOn(hold));
        const qint64 handled = press.elapsed();
        QVERIFY2(handled < 1000, qPrintable(QString::number(handled)));   // not behind a 2 s query
        QVERIFY(hold->property("held").toBool());
        if (letGoAsking) {
            // The lambda is run again at every poll. The release below may come only once the
            // program query is on record from the line's worker; earlier, the press would be let
            // go before the asking had begun.
            QTRY_VERIFY_WITH_TIMEOUT(
                [] {
                    for (const sim::Call &c : sim::calls())
                        if (!c.signal && c.name == "IMonitor::isProgramRunning" && c.thread == "hold-to-run")
                            return true;
                    return false;
                }(),
                10000);
        } else if (programRuns) {
            // The long limit leaves room for several 2 s queries one after the other before the
            // refusal is known.
            QTRY_VERIFY_WITH_TIMEOUT(said(QStringLiteral("程序运行中禁止运动到点")), 20000);
            QCOMPARE(sim::callCount("IJogService::moveJToPoint"), 0);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(sim::callCount("IJogService::moveJToPoint"), 1, 20000);
        }
        press.restart();
        QTest::mouseRelease(window(), Qt::LeftButton, {}, centreOf(hold));
        const qint64 released = press.elapsed();
        QVERIFY2(released < 1000, qPrintable(QString::number(released)));
        // Waits until the worker has nothing left to do, so the counts below are final and a late
        // start or stop cannot slip past them.
        QTRY_VERIFY_WITH_TIMEOUT(HoldToRunLine::instance()->idle(), 20000);
        // A stop belongs only to a start that went out. A refused press and one let go during the
        // queries have none, so 0 is expected there and 1 for the plain slow case.
        QCOMPARE(sim::callCount("IJogService::stopMotion"), programRuns || letGoAsking ? 0 : 1);
        if (letGoAsking) {
            QVERIFY(said(QStringLiteral("运动到点已松开，未发送")));
            QVERIFY(sim::flush());
            QCOMPARE(sim::callCount("IJogService::moveJToPoint"), 0);
        }
        if (!programRuns)   // the program's own motion goes on
            QTRY_COMPARE_WITH_TIMEOUT(moving(), 0, 5000);
        // Goes through the whole record of calls; the query's name is the failure text and tells
        // which one was made on the panel's own thread.
        for (const sim::Call &c : sim::calls())
            for (const char *query : queries)
                if (!c.signal && c.name == query)
                    QVERIFY2(c.thread != "gui", query);
    }

    void jointMoveStopsOnRelease_data()
    {
        QTest::addColumn<QString>("road");
        for (const char *road : {"released", "cancelled", "page closed", "window focus"})
            QTest::newRow(road) << QString::fromLatin1(road);
    }
    // The joint page's counterpart of moveStopsOnEveryRoad, with the joint move as its start call.
    // Here too, one stop is expected however the press ends, and none for a release that comes
    // later.
    void jointMoveStopsOnRelease()
    {
        QFETCH(QString, road);
        QObject *tab = openJointFile();
        QVERIFY(tab);
        QObject *page = find("jointPointEditorPage");
        QTRY_COMPARE_WITH_TIMEOUT(rows(page), 20, 10000);
        picture("points_joint_table.png");
        clickRow(page, 5);
        QVERIFY(tapTool(jointToolBar(), "pointMoveButton"));
        QQuickItem *hold = nullptr;
        // The robot and the joint page each have a key of this name, so a plain search could
        // return the hidden one. The visible one is the key on the page now open.
        for (QQuickItem *h : m_window->findChildren<QQuickItem *>("moveToPointHold"))
            if (h->isVisible())
                hold = h;
        QVERIFY(hold);
        QVERIFY(settle());
        picture("points_joint_move.png");
        sim::clearCalls();
        QVERIFY(Operator::pressOn(hold));
        QTRY_COMPARE_WITH_TIMEOUT(moving(), 1, 5000);
        QCOMPARE(sim::callCount("IJogService::moveAbsJToPoint"), 1);
        if (road == "released") {
            QTest::mouseRelease(window(), Qt::LeftButton, {}, centreOf(hold));
        } else if (road == "cancelled") {
            hold->ungrabMouse();
        } else if (road == "page closed") {
            js(tab, "requestClose");
        } else {
            // The remaining road, "window focus": the second window takes the activation away
            // while the key is held.
            m_other.show();
            m_other.requestActivate();
            QTRY_VERIFY_WITH_TIMEOUT(!window()->isActive(), 5000);
        }
        QTRY_COMPARE_WITH_TIMEOUT(sim::callCount("IJogService::stopMotion"), 1, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(moving(), 0, 5000);
        QTest::mouseRelease(window(), Qt::LeftButton, {}, centreOf(hold));
        QCOMPARE(sim::callCount("IJogService::stopMotion"), 1);
        m_other.hide();
    }

    // Edits J2 of one point, then closes the page and drops the change. This covers the joint
    // panel's way into the table and shows that the flag goes with the edit.
    void jointEditKeepsTheRow()
    {
        QObject *tab = openJointFile();
        QVERIFY(tab);
        QObject *page = find("jointPointEditorPage");
        QTRY_COMPARE_WITH_TIMEOUT(rows(page), 20, 10000);
        clickRow(page, 1);
        QVERIFY(tapTool(jointToolBar(), "pointEditButton"));
        QObject *panel = find("jointPointSetting");
        QVERIFY(panel->property("visible").toBool());
        picture("points_joint_edit.png");
        find("jointValue_J2")->setProperty("text", QStringLiteral("-12.500"));
        js(panel, "confirm");
        QCOMPARE(row(page, 1).value("j2").toString(), QStringLiteral("-12.500"));
        QVERIFY(jointsModified());
        QObject *box = find("jointPointCloseBox");
        js(tab, "requestClose");
        QVERIFY(box->property("visible").toBool());
        QMetaObject::invokeMethod(box, "finish", Q_ARG(QVariant, 2));
        QVERIFY(!tab->property("visible").toBool());
        QVERIFY(!jointsModified());
    }

    // Creates the dialog on its own, without the page that normally holds it, and reads its
    // answers from the closed signal, which carries the button's code, the number and the remark.
    void newPointDialog()
    {
        QQmlComponent component(g_pContext->GetQmlEngin(), QUrl(QStringLiteral("qrc:/NewPointDialog.qml")));
        std::unique_ptr<QObject> dialog(component.create());
        QVERIFY2(dialog, qPrintable(component.errorString()));
        // A popup can open only inside a window, and the dialog gets one by having an item of the
        // test window as its visual parent. The unique_ptr still owns it and deletes it at the end
        // of the case.
        qobject_cast<QQuickItem *>(dialog.get())->setParentItem(item("winRect"));
        // The signal is declared in QML, so there is no C++ member to name, and the spy has to be
        // given its signature as text.
        QSignalSpy closed(dialog.get(), SIGNAL(closed(int, int, QString)));
        js(dialog.get(), "openWith", 1, 12, QStringLiteral("home"));
        QCOMPARE(dialog->property("prefix").toString(), QStringLiteral("JP"));
        picture("points_new_point_dialog.png");
        js(dialog.get(), "finish", 1);
        QCOMPARE(closed.count(), 1);
        QCOMPARE(closed.at(0).at(1).toInt(), 12);
        QCOMPARE(closed.at(0).at(2).toString(), QStringLiteral("home"));
        // Typed with leading zeros, the number must come out as 7 in the second signal.
        dialog->setProperty("numberText", QStringLiteral("0007"));
        js(dialog.get(), "finish", 2);
        QCOMPARE(closed.at(1).at(0).toInt(), 2);
        QCOMPARE(closed.at(1).at(1).toInt(), 7);
        // Opened again and again, the dialog makes nothing that stays with it (a modal
        // dimmer's context would, one an opening).
        QObject *popup = nullptr;
        // The popup is a child somewhere inside the dialog and has no name to search for, so it is
        // recognised by its class. If there were several, the last one found would be used.
        for (QObject *child : dialog->findChildren<QObject *>())
            popup = child->inherits("QQuickPopup") ? child : popup;
        QVERIFY(popup);
        const auto contexts = [popup] { return popup->findChildren<QQmlContext *>().size(); };
        // Counted after the dialog has been open once, so that what is made once at the first
        // opening is part of the starting figure and only growth per opening shows.
        const int before = contexts();
        for (int i = 0; i < 3; ++i) {
            js(dialog.get(), "openWith", 0, i, QString());
            // Each round waits for the fully open and then the fully closed state; without that,
            // the next opening could meet a transition still running and create nothing new to
            // count.
            QVERIFY(QTest::qWaitFor([popup] { return popup->property("opened").toBool(); }, 5000));
            js(dialog.get(), "finish", 0);
            QVERIFY(QTest::qWaitFor([popup] { return !popup->property("visible").toBool(); }, 5000));
        }
        QCOMPARE(contexts(), before);
    }
};

// Provides main() with the Qt application the windows need. The moc include after it is required
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_PointPages)
#include "tst_PointPages.moc"
