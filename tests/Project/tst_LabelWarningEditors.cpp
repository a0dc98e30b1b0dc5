// The label tables' and the user-defined warnings' editors on a real QML engine against the
// simulated controller's project store: label edits of every kind with their index limits,
// warning texts at and over their limits, failed saves, closing with edits not saved, and
// Chinese texts through a controller that hands its texts out in GBK.  Pictures of both
// editors go into the sandbox when a real X server runs the test (xvfb-run).

#include "ProjectTestStart.h"

#include <MessageRecorder.h>
#include <OperatorTap.h>
#include <ShellStandIn.h>

#include <CDefineWarningEditor.h>
#include <CLabelEditor.h>
#include <CProjectDetails.h>
#include <CProjectManage.h>
#include <InitLog.h>
#include <Resources.h>

#include <Ambrel/GlobalContext.h>
#include <Simulator/Sim.h>
#include <TarvixBusiness/IProject.h>
#include <TarvixLog/Knobs.h>
#include <TarvixLog/PrintInfo.h>

#include <QQmlComponent>
#include <QScopeGuard>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <memory>

using TarvixBusiness::LabelType;

namespace {
using ProjectTest::sandbox;
using Labels = std::map<std::pair<int, int>, std::pair<std::string, std::string>>;
// Reads the simulator's own store, not the editor's copy, so comparing two of these snapshots
// shows what really reached the controller. The key is {label type, absolute index}, the value
// {label, description}; {8, 7} is entry 7 of the B table.
Labels storedLabels() { return sim::projects::labels("Demo"); }
// Gives a literal the std::string type that QCOMPARE needs on both sides. The bytes pass through
// unchanged.
std::string u8(const char *s) { return std::string(s); }
}

// Drives both editors in two ways: straight through their C++ methods, and through the QML pages
// that sit on top of them. One engine, one manager and one window serve all the cases. init()
// reads the project again but does not seed it again, so what a case saves is still there for the
// next one. That is why cases take a snapshot of the store first and compare against it instead of
// against fixed contents.
class tst_LabelWarningEditors : public QObject
{
    Q_OBJECT

    std::unique_ptr<CProjectManage> m_manage;
    // None of these three raw pointers is deleted here. This one is handed out by m_manage, and
    // the two editors are taken from the engine's root context once m_manage exists.
    CProjectDetails *m_details = nullptr;
    CLabelEditor *m_labels = nullptr;              // m_labelEditor
    CDefineWarningEditor *m_warnings = nullptr;    // m_defineWarningEditor
    ShellStandIn m_shell;
    std::unique_ptr<QObject> m_window;

    QQuickWindow *window() const { return qobject_cast<QQuickWindow *>(m_window.get()); }
    QObject *find(const char *name) const { return m_window->findChild<QObject *>(QLatin1String(name)); }
    QObject *details() const { return find("projectDetailsPage"); }
    // Calls a QML function with none, two or four arguments, chosen by which of b and d are valid.
    // A single argument or a third one is not passed on, so callers use just those three forms. A
    // null QString still makes a valid QVariant, so edit(1, "") keeps both its arguments. If the
    // call cannot be made the result stays invalid and reads as false.
    QVariant js(QObject *o, const char *method, QVariant a = {}, QVariant b = {}, QVariant c = {}, QVariant d = {})
    {
        QVariant r;
        if (d.isValid())
            QMetaObject::invokeMethod(o, method, Q_RETURN_ARG(QVariant, r), Q_ARG(QVariant, a), Q_ARG(QVariant, b),
                                      Q_ARG(QVariant, c), Q_ARG(QVariant, d));
        else if (b.isValid())
            QMetaObject::invokeMethod(o, method, Q_RETURN_ARG(QVariant, r), Q_ARG(QVariant, a), Q_ARG(QVariant, b));
        else
            QMetaObject::invokeMethod(o, method, Q_RETURN_ARG(QVariant, r));
        return r;
    }
    // QVERIFY in a helper like this one returns from the helper only. The case is marked as
    // failed, but its next lines still run.
    void picture(const QString &name) { QVERIFY(Operator::picture(window(), name)); }
    // The project is read afresh from the store, as the details page does on opening it.
    void openDemo()
    {
        // Rereading also throws away label edits an earlier case left unsaved. When a check fails
        // here during init(), Qt Test skips the test function itself.
        QVERIFY(m_details->readProject(QStringLiteral("Demo"), false));
        QVERIFY(m_labels->readAllLabels());
        QCOMPARE(m_warnings->readWarnings(), 0);
    }
    QObject *openLabelTab(int tab)
    {
        // labelEditsSurviveEveryRoadOut hides the details page, so it is shown again before the
        // signal asks for a tab. The tab numbers used in this suite are 0 for the inputs, 2 for AD
        // and 4 for B.
        details()->setProperty("visible", true);
        emit m_details->sigOpenLabelView(tab);
        // The page is looked up anew on every poll, because it may not exist until the signal has
        // been handled. On a timeout the result is null, which each caller that goes on to use the
        // page checks first.
        if (!QTest::qWaitFor([&] { return find("labelTabPage") && find("labelTabPage")->property("visible").toBool(); }, 5000)) {
            qWarning("the label tab did not open");
            return nullptr;
        }
        return find("labelTabPage");
    }
    // Follows the same steps as openLabelTab. An open page does not mean its texts were read: with
    // the link down it opens with an empty list, so the cases that need the texts wait for all 100
    // of them.
    QObject *openWarningTab()
    {
        details()->setProperty("visible", true);
        emit m_details->sigOpenDefineWarningView();
        if (!QTest::qWaitFor([&] { return find("warningTabPage") && find("warningTabPage")->property("visible").toBool(); }, 5000)) {
            qWarning("the warning tab did not open");
            return nullptr;
        }
        return find("warningTabPage");
    }

    // The visible item of that name below `from` whose row (its delegate's rowIndex) is `row`.
    static QQuickItem *findCell(QQuickItem *from, const QString &name, int row)
    {
        // A view that find() did not turn up arrives here as null, and the search then simply
        // finds nothing.
        if (!from)
            return nullptr;
        // The row number sits on the cell's parent, the delegate. A parent without a rowIndex
        // property reads as 0, so such an item counts as a cell of row 0.
        if (from->objectName() == name && from->isVisible() && from->parentItem()
            && from->parentItem()->property("rowIndex").toInt() == row)
            return from;
        // Walks the visual tree, not the QObject tree that find() uses, since items created by a
        // view's delegate need not be QObject children of that view. The search goes depth first
        // and the first match wins.
        for (QQuickItem *child : from->childItems())
            if (QQuickItem *o = findCell(child, name, row))
                return o;
        return nullptr;
    }
    QQuickItem *cellIn(const char *in, const char *name, int row = 0) const
    {
        return findCell(qobject_cast<QQuickItem *>(find(in)), QLatin1String(name), row);
    }
    // The operator's road into a table cell: a click, the text typed, Enter.
    void typeIntoCell(QQuickItem *cell, const QString &text)
    {
        QVERIFY(Operator::tap(cell));
        // Key events go to whichever item holds the focus, so typing has to wait until the cell
        // has it.
        QTRY_VERIFY_WITH_TIMEOUT(cell->hasActiveFocus(), 5000);
        // Selects the old text, so the first key typed replaces it instead of adding to it.
        QTest::keyClick(window(), Qt::Key_A, Qt::ControlModifier);
        // toLatin1() gives 0 for a character outside Latin-1, so this road takes Latin-1 text
        // only. Chinese texts are entered through the page's or the editor's functions instead.
        for (const QChar c : text)   // one key a character, as typed
            QTest::keyClick(window(), c.toLatin1());
        QTest::keyClick(window(), Qt::Key_Return);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(ProjectTest::start());
        sim::update([](sim::State &s) { s.activeProject = "Demo"; });

        QQmlEngine *engine = g_pContext->GetQmlEngin();
        QVERIFY(engine);
        // The singleton type has to be registered before the component below is loaded, because
        // the imports of a QML file are resolved at that point.
        qmlRegisterSingletonType(QUrl(QStringLiteral("qrc:/Qml/Singleton.qml")), "TPSingleton", 1, 0, "Singleton");
        m_shell.publish(engine, {"TR", "_log", "_globalTipPopup", "Cfg"});
        m_manage = std::make_unique<CProjectManage>();
        m_details = m_manage->details();
        QVERIFY(m_details);
        // An unset context property yields an invalid QVariant, and that ends up as a null pointer
        // here. The two checks below therefore also catch an editor that was not published under
        // this name.
        m_labels = qobject_cast<CLabelEditor *>(engine->rootContext()->contextProperty("m_labelEditor").value<QObject *>());
        m_warnings = qobject_cast<CDefineWarningEditor *>(engine->rootContext()->contextProperty("m_defineWarningEditor").value<QObject *>());
        QVERIFY(m_labels);
        QVERIFY(m_warnings);

        QQmlComponent component(engine);
        // A bare window stands in for the shell and loads the real details page. The winRect item
        // between them lets labelEditsSurviveEveryRoadOut hide everything below it, as a page
        // switch in the shell would.
        component.setData("import QtQuick 2.14\nimport QtQuick.Window 2.14\n"
                          "Window { width: 800; height: 480; visible: true; color: 'white'\n"
                          "  Item { id: winRect; objectName: 'winRect'; anchors.fill: parent\n"
                          "    Loader { anchors.fill: parent; source: 'qrc:/ProjectDetails.qml' } } }",
                          QUrl(QStringLiteral("qrc:/tst_LabelWarningEditors.qml")));
        m_window.reset(component.create());
        QVERIFY2(m_window, qPrintable(component.errorString()));
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        // The helpers and cleanup() use details() without a null check, so no case may start
        // before the page can be found.
        QTRY_VERIFY_WITH_TIMEOUT(details(), 5000);
    }

    void cleanupTestCase()
    {
        // The window goes first, while the objects whose signals its QML answers are still alive.
        // Both are reset here and not left to the destructor, so they are gone while the engine,
        // which lives as long as the suite, still exists.
        m_window.reset();
        m_manage.reset();
    }

    void init()
    {
        sim::clearCalls();
        sim::link::restore();
        // A case that stopped early may leave a scripted failure unused, and it would then hit the
        // next case. These are the calls that cases in this suite script, so a case that scripts
        // another one has to add it to this list.
        for (const char *s : {"ILabelCollection::saveLabels", "IProject::downloadCategory", "IWarningCollection::storeWarnings"})
            sim::script(s).clear();
        // The GBK case switches localTextsInGbk on and leaves it on; this line is what switches it
        // off again.
        sim::update([](sim::State &s) { s.link = 2; s.localTextsInGbk = false; });
        m_shell.tips.clear();
        // Has to come last, since the read goes through the link and the settings restored above.
        openDemo();
    }
    // A case that failed half-way leaves no box or editor view open for the next one.
    void cleanup()
    {
        for (const char *name : {"labelCloseBox", "warningReadFailedBox"}) {
            QObject *box = find(name);
            if (box && box->property("visible").toBool())
                QMetaObject::invokeMethod(box, "close");
        }
        details()->setProperty("labelViewVisible", false);
        details()->setProperty("warningViewVisible", false);
    }

    // --- labels ------------------------------------------------------------------------------

    void labelEditsOfEveryKind_data()
    {
        QTest::addColumn<QString>("family");   // io, adda, other
        QTest::addColumn<int>("labelType");
        QTest::addColumn<int>("group");        // I/O group or AD/DA link
        QTest::addColumn<int>("width");        // I/O data width
        QTest::addColumn<int>("column");       // 1 label, 2 description
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("absolute");     // where it lands; -1 refused
        QTest::newRow("IN bit, standard, first row") << "io" << 0 << 0 << 0 << 1 << 0 << "start_x" << 0;
        QTest::newRow("OUT bit, memory, first row") << "io" << 1 << 3 << 0 << 1 << 0 << "lamp" << 160;
        // Group 1 with width 1 starts at 4, as startIndexes() checks, so row 7 lands at 4 + 7 =
        // 11. Eight rows are numbered 0 to 7, which makes row 8 in the next line the first one
        // refused.
        QTest::newRow("OUT byte, slave, last row") << "io" << 3 << 1 << 1 << 1 << 7 << "valves" << 11;
        QTest::newRow("OUT byte, slave, past the last row") << "io" << 3 << 1 << 1 << 1 << 8 << "valves" << -1;
        QTest::newRow("IN word, memory, last row") << "io" << 4 << 3 << 2 << 2 << 7 << "计数字" << 17;
        QTest::newRow("IN word, memory, past the last row") << "io" << 4 << 3 << 2 << 2 << 8 << "x" << -1;
        QTest::newRow("IN bit, slave, a row before the group") << "io" << 0 << 1 << 0 << 2 << -1 << "x" << -1;
        QTest::newRow("IN bit, no such group") << "io" << 0 << 4 << 0 << 1 << 0 << "x" << -1;
        QTest::newRow("description may repeat a label") << "io" << 0 << 0 << 0 << 2 << 2 << "start_btn" << 2;
        QTest::newRow("label refused by the controller") << "io" << 0 << 0 << 0 << 1 << 3 << "1st" << -1;
        // Link 1 starts at 64, so channel 15 lands at 64 + 15 = 79. Channel 16 is refused and not
        // carried on to index 80.
        QTest::newRow("AD, EtherCAT, channel 15") << "adda" << 7 << 1 << 0 << 1 << 15 << "flow" << 79;
        QTest::newRow("AD, EtherCAT, channel 16") << "adda" << 7 << 1 << 0 << 1 << 16 << "flow" << -1;
        QTest::newRow("AD, no such link") << "adda" << 7 << 2 << 0 << 1 << 0 << "flow" << -1;
        QTest::newRow("DA, Corvane, description") << "adda" << 6 << 0 << 0 << 2 << 3 << "比例阀" << 3;
        // The B, D and R tables have no groups, so the row is already the absolute index. Valid
        // rows run from 0 to 99.
        QTest::newRow("B, label") << "other" << 8 << 0 << 0 << 1 << 5 << "parts" << 5;
        QTest::newRow("D, last entry") << "other" << 10 << 0 << 0 << 2 << 99 << "offset" << 99;
        QTest::newRow("R, past the last entry") << "other" << 9 << 0 << 0 << 1 << 100 << "speed" << -1;
    }

    void labelEditsOfEveryKind()
    {
        QFETCH(QString, family);
        QFETCH(int, labelType);
        QFETCH(int, group);
        QFETCH(int, width);
        QFETCH(int, column);
        QFETCH(int, row);
        QFETCH(QString, text);
        QFETCH(int, absolute);
        // Earlier data rows have saved labels of their own, so the comparison starts from the
        // store as it is now.
        const Labels before = storedLabels();
        bool ok = false;
        const bool isLabel = column == 1;
        if (family == "io")
            ok = isLabel ? m_labels->modifyIoItemLabel(labelType, group, width, text, row)
                         : m_labels->modifyIoItemDescription(labelType, group, width, text, row);
        else if (family == "adda")
            ok = isLabel ? m_labels->modifyAdDaItemLable(labelType, group, text, row)
                         : m_labels->modifyAdDaItemDescription(labelType, group, text, row);
        else
            ok = isLabel ? m_labels->modifyOtherItemLabel(labelType, text, row)
                         : m_labels->modifyOtherItemDescription(labelType, text, row);
        // Each modify method reports by its return value whether it took the text. The modified
        // flag has to agree, because a refused edit must not leave the table marked as unsaved.
        QCOMPARE(ok, absolute >= 0);
        QCOMPARE(m_labels->property("modified").toBool(), ok);
        QCOMPARE(storedLabels(), before);   // nothing reaches the controller before a save
        // The save runs after a refused edit too: it has to succeed with nothing to write and
        // leave the store as it was.
        QVERIFY(m_labels->saveAllLabels());
        QVERIFY(!m_labels->property("modified").toBool());
        const Labels after = storedLabels();
        if (!ok) {
            QCOMPARE(after, before);
            return;
        }
        const auto it = after.find({labelType, absolute});
        QVERIFY(it != after.end());
        // toStdString() yields UTF-8, so this compares the stored bytes with the UTF-8 form of the
        // text.
        QCOMPARE(isLabel ? it->second.first : it->second.second, text.toStdString());
        // The rows of the view carry it at its absolute index.
        QVariantList rows = family == "io" ? m_labels->getIoItems(labelType, group, width)
                          : family == "adda" ? m_labels->getAdDaItems(labelType, group)
                                             : m_labels->getOtherItems(labelType);
        bool seen = false;
        // A row is a list with the absolute index at position 0, the label at 2 and the
        // description at 3. If no row has the index, seen stays false and the check below fails.
        for (const QVariant &r : rows)
            if (r.toList().at(0).toInt() == absolute)
                seen = r.toList().at(isLabel ? 2 : 3).toString() == text;
        QVERIFY(seen);
    }

    void startIndexes()
    {
        QCOMPARE(m_labels->getAdDaStartIndex(1), 64);
        QCOMPARE(m_labels->getAdDaStartIndex(0), 0);
        // An unknown AD/DA link gives 0, the same as link 0, so this result cannot tell whether a
        // link exists. The I/O lookup below answers -1 instead.
        QCOMPARE(m_labels->getAdDaStartIndex(5), 0);
        QCOMPARE(m_labels->getIoStartIndex(1, 1), 4);
        QCOMPARE(m_labels->getIoStartIndex(7, 0), -1);
        QCOMPARE(m_labels->getInitIoItems(3, 1, 1).size(), 8);
    }

    void aFailedLabelSaveKeepsTheEditsAndTheController_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::newRow("save refused") << "ILabelCollection::saveLabels";
        QTest::newRow("download refused") << "IProject::downloadCategory";
    }

    // A save has two stages that can be refused, storing the labels and downloading them.
    // Whichever one fails, the controller's table must be unchanged and the edit must stay in the
    // editor, so that saving again is enough.
    void aFailedLabelSaveKeepsTheEditsAndTheController()
    {
        QFETCH(QString, failing);
        const Labels before = storedLabels();
        QVERIFY(m_labels->modifyOtherItemLabel(8, QStringLiteral("batch"), 7));
        sim::script(failing.toStdString()).failNext(1, 6);
        QVERIFY(!m_labels->saveAllLabels());
        QCOMPARE(storedLabels(), before);
        QVERIFY(m_labels->property("modified").toBool());   // still shown as not saved
        MessageRecorder messages;
        // Lets the message of the failed save arrive before the list is cleared. Otherwise it
        // could be counted with the single success message expected below.
        QVERIFY(messages.settleBar());   // the failure's own line
        messages.clear();
        QVERIFY(m_labels->saveAllLabels());   // and a second try saves them, and says so
        QCOMPARE(storedLabels().at({8, 7}).first, u8("batch"));
        QVERIFY(messages.settleBar());
        QCOMPARE(messages.bar.size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(messages.bar.front().second), QStringLiteral("保存成功"));
        QCOMPARE(messages.tips.size(), std::size_t(1));
    }

    void closingWithEditsAsks_data()
    {
        QTest::addColumn<int>("button");       // the box's button: 4 save, 5 drop, 6 stay
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("stored");
        QTest::newRow("save") << 4 << true << true;
        QTest::newRow("drop") << 5 << true << false;
        QTest::newRow("stay") << 6 << false << false;
    }

    void closingWithEditsAsks()
    {
        QFETCH(int, button);
        QFETCH(bool, closed);
        QFETCH(bool, stored);
        QObject *page = openLabelTab(4);
        QVERIFY(page);
        QTRY_VERIFY(!find("bView")->property("rows").toList().isEmpty());
        // Each button gets its own entry: 14 for save, 15 for drop and 16 for stay. The text saved
        // at 14 stays in the store, so a shared entry would make the drop and stay rows find it
        // there.
        QVERIFY(m_labels->modifyOtherItemDescription(8, QStringLiteral("料盘计数"), 10 + button));
        js(page, "requestClose");
        QObject *box = find("labelCloseBox");
        QTRY_VERIFY(box->property("visible").toBool());
        QVERIFY(details()->property("labelViewVisible").toBool());
        // Calls the box's handler directly with the button number. The call returns once the
        // handler has run, so the checks below need no waiting.
        QMetaObject::invokeMethod(box, "finish", Q_ARG(QVariant, button));
        QCOMPARE(!details()->property("labelViewVisible").toBool(), closed);
        const Labels now = storedLabels();
        QCOMPARE(now.count({8, 10 + button}) == 1, stored);
        QCOMPARE(m_labels->property("modified").toBool(), !closed);
        if (button == 5) {   // dropped: the loaded table is the controller's again
            for (const QVariant &r : m_labels->getOtherItems(8))
                QVERIFY(r.toList().at(0).toInt() != 10 + button);
        }
        // After "stay" the view is still open and the edit still pending. Closing the view and
        // rereading the labels drops both before the next case.
        details()->setProperty("labelViewVisible", false);
        QVERIFY(m_labels->readAllLabels());
    }

    void closingWithoutEditsDoesNotAsk()
    {
        QObject *page = openLabelTab(0);
        QVERIFY(page);
        // Relies on init() having just read the labels, which leaves nothing modified for the page
        // to ask about.
        js(page, "requestClose");
        QVERIFY(!details()->property("labelViewVisible").toBool());
        QVERIFY(!find("labelCloseBox")->property("visible").toBool());
    }

    // ... and said, until a label is taken.
    void aRepeatedLabelIsUndoneOnThePage()
    {
        MessageRecorder messages;
        QStringList withdrawn;
        const QMetaObject::Connection gone = connect(
            TarvixLog::PrintInfo::getInstance(), &TarvixLog::PrintInfo::printInfoWithdrawnSignal, this,
            [&](const std::string &key) { withdrawn << QString::fromStdString(key); });
        // The lambda writes to a local list while the connection is tied to the test object, which
        // outlives this function. The guard cuts the connection on every way out, including a
        // failed QVERIFY, and runs before the list is destroyed.
        const auto disconnectIt = qScopeGuard([&] { disconnect(gone); });
        QObject *page = openLabelTab(0);
        QVERIFY(page);
        QObject *in = find("inView");
        QTRY_COMPARE(in->property("table").value<QObject *>()->property("rows").toList().size(), 32);
        js(page, "cellEdited", QVariant::fromValue(in), 5, 1, QStringLiteral("gripper"));   // DO[0]'s label
        QVERIFY(!m_labels->property("modified").toBool());
        QCOMPARE(storedLabels().count({0, 5}), 0u);
        QVERIFY(messages.settleBar());
        // Other messages may reach the bar as well, so it is enough that one of them is the
        // refusal.
        QVERIFY(std::any_of(messages.bar.begin(), messages.bar.end(),
                            [](const auto &m) { return m.second == "存在同名标签"; }));
        // While the refusal still applies its message must stay up, so no labelEdit/ key may have
        // been withdrawn yet. The accepted label below is what has to withdraw it.
        QVERIFY2(withdrawn.filter(QStringLiteral("labelEdit/")).isEmpty(), qPrintable(withdrawn.join('|')));
        // A label nobody holds is taken: the refusal goes.
        js(page, "cellEdited", QVariant::fromValue(in), 5, 1, QStringLiteral("clamp5"));
        QVERIFY(m_labels->property("modified").toBool());
        QTRY_VERIFY_WITH_TIMEOUT(!withdrawn.filter(QStringLiteral("labelEdit/")).isEmpty(), 10000);
        // Calling by name makes this check say only that the call could be made, not that the read
        // itself succeeded.
        QVERIFY(QMetaObject::invokeMethod(m_labels, "readAllLabels"));   // the edit dropped
        details()->setProperty("labelViewVisible", false);
    }

    void labelPicturesOfTheTabs()
    {
        QObject *page = openLabelTab(0);
        QVERIFY(page);
        QTRY_VERIFY(find("inView")->property("visible").toBool());
        picture("label_editor_in.png");
        page->setProperty("currentTab", 2);
        QTRY_VERIFY(find("adView")->property("visible").toBool());
        find("adView")->setProperty("addaType", 1);
        picture("label_editor_ad_ethercat.png");
        page->setProperty("currentTab", 4);
        QObject *b = find("bView");
        QTRY_VERIFY(b->property("visible").toBool());
        js(page, "cellEdited", QVariant::fromValue(b), 1, 1, QStringLiteral("托盘层数"));
        js(page, "cellEdited", QVariant::fromValue(b), 1, 2, QStringLiteral("当前托盘已码放的层数"));
        // The view keeps its own list of rows, so it is rebuilt from the editor before the new
        // label is looked for in it.
        js(b, "rebuild");
        QVERIFY(m_labels->property("modified").toBool());
        QCOMPARE(b->property("rows").toList().at(1).toMap().value("label").toString(), QStringLiteral("托盘层数"));
        picture("label_editor_b.png");
        js(page, "requestClose");
        QTRY_VERIFY(find("labelCloseBox")->property("visible").toBool());
        picture("label_editor_close_box.png");
        // Button 5 drops the edits, so the texts typed for the pictures never reach the store.
        QMetaObject::invokeMethod(find("labelCloseBox"), "finish", Q_ARG(QVariant, 5));
        QVERIFY(!details()->property("labelViewVisible").toBool());
    }

    // Label edits not saved survive every road out of the label page and back; only 关闭
    // asks.  The roads: the details page hidden (切换工程, 首页 from the editor), and the
    // page below it hidden by the shell (导航 to another page) and shown again.
    void labelEditsSurviveEveryRoadOut_data()
    {
        QTest::addColumn<QString>("road");
        QTest::newRow("details page hidden") << "details";
        QTest::newRow("shell page switched") << "shell";
    }
    void labelEditsSurviveEveryRoadOut()
    {
        QFETCH(QString, road);
        const Labels before = storedLabels();
        QObject *page = openLabelTab(4);
        QVERIFY(page);
        QTRY_VERIFY(!find("bView")->property("rows").toList().isEmpty());
        typeIntoCell(cellIn("bView", "cell_1"), QStringLiteral("stack_count"));
        QTRY_VERIFY(m_labels->property("modified").toBool());
        if (road == "details") {
            details()->setProperty("visible", false);
        } else {
            find("winRect")->setProperty("visible", false);
            // The label view has to close while the shell page is hidden. The check after the
            // branch then shows that it stays closed once the page is back.
            QTRY_VERIFY(!details()->property("labelViewVisible").toBool());
            find("winRect")->setProperty("visible", true);
        }
        QTRY_VERIFY(!details()->property("labelViewVisible").toBool());
        QVERIFY(openLabelTab(4));
        QTRY_COMPARE(find("bView")->property("rows").toList().at(0).toMap().value("label").toString(),
                     QStringLiteral("stack_count"));
        QVERIFY(m_labels->property("modified").toBool());
        QCOMPARE(storedLabels(), before);
        QVERIFY(js(find("labelTabPage"), "save").toBool());
        QCOMPARE(storedLabels().at({8, 0}).first, u8("stack_count"));
        details()->setProperty("labelViewVisible", false);
        // The store is shared with later cases, so the label saved above is taken out again by
        // saving an empty text.
        QVERIFY(m_labels->modifyOtherItemLabel(8, QString(), 0));
        QVERIFY(m_labels->saveAllLabels());
    }

    // --- user-defined warnings ---------------------------------------------------------------

    void warningTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("plain") << "Gripper open" << true;
        QTest::newRow("80 bytes") << QString(80, QLatin1Char('a')) << true;
        QTest::newRow("81 bytes") << QString(81, QLatin1Char('a')) << false;
        // The limit counts UTF-8 bytes, not characters. This character takes three, so 26 of them
        // make 78 bytes and fit into 80, while 27 make 81 and do not.
        QTest::newRow("26 Chinese characters, 78 bytes") << QString(26, QChar(0x6599)) << true;
        QTest::newRow("27 Chinese characters, 81 bytes") << QString(27, QChar(0x6599)) << false;
        // The hex escape ends before the n, which is no hex digit. The text is only 8 bytes long,
        // so it is the control character that gets it refused, not the length.
        QTest::newRow("a control character") << QStringLiteral("stop\x01now") << false;
        QTest::newRow("empty clears it") << QString() << true;
    }

    void warningTexts()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QObject *page = openWarningTab();
        QVERIFY(page);
        QTRY_COMPARE(page->property("texts").toList().size(), 100);
        const std::vector<std::string> before = sim::projects::warnings("Demo");
        // isWarningValid returns the reason for refusing a text, and an empty string when the text
        // is acceptable.
        QCOMPARE(m_warnings->isWarningValid(text).isEmpty(), accepted);
        js(page, "edit", 1, text);
        std::vector<std::string> expected = before;
        if (accepted)
            expected[1] = text.toStdString();
        // A warning has no separate save step on the page: edit() either brings the text into the
        // store at once or leaves the store as it was.
        QCOMPARE(sim::projects::warnings("Demo"), expected);
        QCOMPARE(page->property("texts").toList().at(1).toString(), QString::fromStdString(expected[1]));
        QCOMPARE(m_shell.tips.size(), accepted ? 0 : 1);
        details()->setProperty("warningViewVisible", false);
    }

    void aFailedWarningSaveShowsTheControllersText_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::newRow("store refused") << "IWarningCollection::storeWarnings";
        QTest::newRow("download refused") << "IProject::downloadCategory";
    }

    void aFailedWarningSaveShowsTheControllersText()
    {
        QFETCH(QString, failing);
        QObject *page = openWarningTab();
        QVERIFY(page);
        QTRY_COMPARE(page->property("texts").toList().size(), 100);
        const std::vector<std::string> before = sim::projects::warnings("Demo");
        sim::script(failing.toStdString()).failNext(1, 6);
        js(page, "edit", 0, QStringLiteral("新的报警"));
        QCOMPARE(sim::projects::warnings("Demo"), before);
        QCOMPARE(m_warnings->getWarnings().at(0).toString(), QString::fromStdString(before[0]));
        QCOMPARE(page->property("texts").toList().at(0).toString(), QString::fromStdString(before[0]));
        // When only the download fails, the new text has already passed the storing step. Another
        // save must therefore succeed without sending that text after all; the store is compared
        // once more below to prove it.
        QVERIFY(failing == "IProject::downloadCategory" ? m_warnings->saveWarnings() == 0 : true);
        QCOMPARE(sim::projects::warnings("Demo"), before);   // nothing stale went down later
        details()->setProperty("warningViewVisible", false);
    }

    // A refused or failed text typed into a cell: the cell shows what the controller holds.
    void theWarningCellShowsWhatTheControllerHolds_data()
    {
        QTest::addColumn<QString>("failing");   // "" the text is refused by the check
        QTest::newRow("a text over 80 bytes") << "";
        QTest::newRow("the save refused") << "IWarningCollection::storeWarnings";
        QTest::newRow("the download refused") << "IProject::downloadCategory";
    }
    void theWarningCellShowsWhatTheControllerHolds()
    {
        QFETCH(QString, failing);
        QObject *page = openWarningTab();
        QVERIFY(page);
        QTRY_COMPARE(page->property("texts").toList().size(), 100);
        const std::vector<std::string> before = sim::projects::warnings("Demo");
        const QString typed = failing.isEmpty() ? QString(81, QLatin1Char('a')) : QStringLiteral("fixture jammed");
        if (!failing.isEmpty())
            sim::script(failing.toStdString()).failNext(1, 6);
        QQuickItem *cell = cellIn("warningRows", "warningCell");
        typeIntoCell(cell, typed);
        QCOMPARE(sim::projects::warnings("Demo"), before);
        // The cell is looked up again, because refreshing the texts may rebuild the rows and leave
        // the earlier pointer without its item.
        QTRY_COMPARE(cellIn("warningRows", "warningCell")->property("text").toString(), QString::fromStdString(before[0]));
        if (failing == "IProject::downloadCategory")
            QCOMPARE(m_warnings->saveWarnings(), 0);   // nothing of the refused text goes down later
        QCOMPARE(sim::projects::warnings("Demo"), before);
        details()->setProperty("warningViewVisible", false);
    }

    void aFailedWarningReadSaysSo()
    {
        // The link drops after init() has read the project, so the read that fails is the one made
        // for the page. If the case stops early, the next init() restores the link.
        sim::link::drop();
        QObject *page = openWarningTab();
        QVERIFY(page);
        QTRY_VERIFY(find("warningReadFailedBox")->property("visible").toBool());
        QVERIFY(page->property("texts").toList().isEmpty());
        QMetaObject::invokeMethod(find("warningReadFailedBox"), "finish", Q_ARG(QVariant, 1));
        details()->setProperty("warningViewVisible", false);
        sim::link::restore();
    }

    void warningPicture()
    {
        QObject *page = openWarningTab();
        QVERIFY(page);
        QTRY_COMPARE(page->property("texts").toList().size(), 100);
        picture("warning_editor.png");
        details()->setProperty("warningViewVisible", false);
    }

    // --- Chinese texts through a GBK controller ----------------------------------------------

    void chineseTextsRoundTripByteForByte()
    {
        QVERIFY(sim::projects::setLabel("Demo", TarvixBusiness::Label_B, 5, u8("计数器"), u8("备注：满盘")));
        QVERIFY(sim::projects::setWarning("Demo", 7, u8("急停已按下")));
        // The texts go into the store first and the switch to GBK follows. init() has already read
        // the project by then, so only the openDemo() below fetches it in the new encoding.
        sim::update([](sim::State &s) { s.localTextsInGbk = true; });
        openDemo();
        const QByteArray storeBefore = QByteArray::fromStdString(sim::projects::labels("Demo").at({8, 5}).first);

        // The panel shows the texts the controller handed out in GBK.
        bool seen = false;
        for (const QVariant &r : m_labels->getOtherItems(8))
            if (r.toList().at(0).toInt() == 5)
                seen = r.toList().at(2).toString() == QStringLiteral("计数器")
                    && r.toList().at(3).toString() == QStringLiteral("备注：满盘");
        QVERIFY(seen);
        QCOMPARE(m_warnings->getWarnings().at(7).toString(), QStringLiteral("急停已按下"));

        // An edit of a neighbour and a save leave the controller's bytes as they were, and the
        // new text arrives as exactly its UTF-8 bytes.
        QVERIFY(m_labels->modifyOtherItemDescription(8, QStringLiteral("夹爪松开"), 6));
        QVERIFY(m_labels->modifyOtherItemLabel(8, QStringLiteral("计数器"), 5));   // rewritten as read
        QVERIFY(m_labels->saveAllLabels());
        const Labels after = storedLabels();
        QCOMPARE(QByteArray::fromStdString(after.at({8, 5}).first), storeBefore);
        // These are the UTF-8 bytes, three for each of the three characters. In GBK the same text
        // would take six bytes, so a label written back in the controller's output encoding would
        // fail here.
        QCOMPARE(QByteArray::fromStdString(after.at({8, 5}).first), QByteArray("\xe8\xae\xa1\xe6\x95\xb0\xe5\x99\xa8"));
        QCOMPARE(after.at({8, 5}).second, u8("备注：满盘"));
        QCOMPARE(after.at({8, 6}).second, u8("夹爪松开"));

        // A failed warning save puts the previous Chinese text back, byte for byte.
        QObject *page = openWarningTab();
        QVERIFY(page);
        QTRY_COMPARE(page->property("texts").toList().size(), 100);
        sim::script("IProject::downloadCategory").failNext(1, 6);
        js(page, "edit", 7, QStringLiteral("急停已复位"));
        QCOMPARE(page->property("texts").toList().at(7).toString(), QStringLiteral("急停已按下"));
        QCOMPARE(m_warnings->saveWarnings(), 0);
        QCOMPARE(sim::projects::warnings("Demo").at(7), u8("急停已按下"));
        // The scripted failure was used up by the first attempt, so the same edit now goes
        // through.
        js(page, "edit", 7, QStringLiteral("急停已复位"));
        QCOMPARE(sim::projects::warnings("Demo").at(7), u8("急停已复位"));
        picture("warning_editor_gbk.png");
        details()->setProperty("warningViewVisible", false);
    }
};

// Runs the slots in the order they are declared, with init() and cleanup() around every data row.
// As the store carries over between cases, moving a case changes what the later ones find in it.
QTEST_MAIN(tst_LabelWarningEditors)
#include "tst_LabelWarningEditors.moc"
