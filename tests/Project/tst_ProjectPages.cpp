// The project library's pages on a real QML engine against the simulated controller and its
// project store: the project list and its operations, the open project's files of every
// category, tasks, the parse wait, unsafe names, and a controller lost midway.  Pictures of
// the pages go into the sandbox when a real X server runs the test (xvfb-run).

#include "ProjectTestStart.h"

#include <MessageRecorder.h>
#include <OperatorTap.h>
#include <ShellStandIn.h>

#include <CProjectDetails.h>
#include <CProjectManage.h>
#include <Quillan/QuillanPages.h>
#include <InitLog.h>
#include <Resources.h>

#include <Ambrel/GlobalContext.h>
#include <Simulator/Sim.h>
#include <TarvixBusiness/IProject.h>
#include <TarvixBusiness/IProjectCollections.h>
#include <TarvixLog/Knobs.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QTimer>
#include <QtTest>

#include <memory>

// The shell's objects with the PC file dialogs and the layout values the project pages read.
class ShellObjects : public ShellStandIn
{
    Q_OBJECT
public:
    QString nextFile, nextFolder;

    // Both dialogs ignore their arguments and answer at once, so a tap on an import or export
    // button runs on without a modal dialog that would wait for a user.
    Q_INVOKABLE QString openFileDialog(const QString &, const QString &, const QString &) { return nextFile; }
    Q_INVOKABLE QString openDirectoryDialog(const QString &, const QString &) { return nextFolder; }
    // Looks only at the value's name and ignores the first argument. A name not listed here yields
    // an invalid QVariant, so a layout value that the pages start to need has to be added below.
    QVariant get(const QString &, const QString &name) override
    {
        if (name == QLatin1String("newProHeight"))
            return 300;
        if (name == QLatin1String("newProColumns"))
            return 3;
        if (name == QLatin1String("newProRows"))
            return 1;
        return {};
    }
};

// Stands in for the panel the pages know as m_VPanel. It parses nothing: it counts the requests,
// so that the task case can tell that a save asked for exactly one parse.
class VirtualPanel : public QObject
{
    Q_OBJECT
public:
    int parses = 0;
    // The comma operator raises the count first and then hands back 0, whatever argument came in.
    Q_INVOKABLE int controllerParseProject(bool) { return ++parses, 0; }
};

namespace {
const std::string kAddr = "127.0.0.1";
using ProjectTest::sandbox;

// A snapshot of the whole project store: path relative to the root, mapped to the file's bytes.
// Two snapshots are equal only if no file was added, removed, renamed or altered between them,
// which is how the cases show that a refused operation left nothing behind. Folders without files
// do not appear in it.
QMap<QString, QByteArray> storeFiles()
{
    QMap<QString, QByteArray> out;
    const QString root = sim::projects::storeRoot();
    // Hidden files are taken in as well, so a leftover whose name starts with a dot would also
    // make two snapshots differ.
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        QFile f(p);
        f.open(QIODevice::ReadOnly);
        out.insert(QDir(root).relativeFilePath(p), f.readAll());
    }
    return out;
}

// The count runs from the last sim::clearCalls(), which init() makes before each row, so the
// numbers expected in the cases are per row and not per run.
int calls(const char *name) { return sim::callCount(name); }
}

// Qt Test runs the private slots in the order they are declared, with init() before and cleanup()
// after each data row. All cases share one engine, one window and one project store, so the order
// matters: the first case counts on exactly three projects, and later ones use projects and files
// that earlier ones made.
class tst_ProjectPages : public QObject
{
    Q_OBJECT

    std::unique_ptr<CProjectManage> m_manage;
    // Borrowed from m_manage in initTestCase() and not deleted here. It must not be used once
    // m_manage is reset.
    CProjectDetails *m_details = nullptr;
    ShellObjects m_shell;
    VirtualPanel m_panel;
    std::unique_ptr<QObject> m_window;
    std::unique_ptr<CEditorProxy> m_editorPage;
    QObject *m_editor = nullptr;

    QQuickWindow *window() const { return qobject_cast<QQuickWindow *>(m_window.get()); }
    // Searches the object tree by objectName on every call and gives null while the object does
    // not exist. The result is deliberately not kept: dialogs and the details page are made on
    // first use, and freshManagerPage() replaces the whole manager page, so a stored pointer could
    // go stale.
    QObject *find(const char *name) const { return m_window->findChild<QObject *>(QLatin1String(name)); }
    // Calls a QML function, whose parameters and result are all QVariant. The number of valid
    // arguments picks the form: save() goes out with none, setRow with three. An invalid QVariant
    // therefore cannot be passed as a real argument, as it ends the list. The success of
    // invokeMethod is not looked at; a function that is missing gives an invalid result, which
    // reads as false or 0.
    QVariant call(QObject *o, const char *method, QVariant a = {}, QVariant b = {}, QVariant c = {})
    {
        QVariant r;
        if (c.isValid())
            QMetaObject::invokeMethod(o, method, Q_RETURN_ARG(QVariant, r), Q_ARG(QVariant, a), Q_ARG(QVariant, b),
                                      Q_ARG(QVariant, c));
        else if (!a.isValid())
            QMetaObject::invokeMethod(o, method, Q_RETURN_ARG(QVariant, r));
        else if (!b.isValid())
            QMetaObject::invokeMethod(o, method, Q_RETURN_ARG(QVariant, r), Q_ARG(QVariant, a));
        else
            QMetaObject::invokeMethod(o, method, Q_RETURN_ARG(QVariant, r), Q_ARG(QVariant, a), Q_ARG(QVariant, b));
        return r;
    }
    static bool picturesTaken() { return Operator::picturesTaken(); }
    // QVERIFY returns from this helper only. A picture that fails marks the case as failed, but
    // the calling case goes on with its next line.
    void picture(const QString &name) { QVERIFY(Operator::picture(window(), name)); }
    // Reads the rows of the list's own model and not the proxy's answer, so it tells what the page
    // has really been given to show.
    QStringList shownNames()
    {
        QObject *page = find("projectManagePage");
        QStringList out;
        const QVariantList rows = page->findChild<QObject *>("projectList")->property("listModel").value<QObject *>()->property("rows").toList();
        for (const QVariant &r : rows)
            out << r.toMap().value("name").toString();
        return out;
    }
    // Fills one row of the task page: program file and task type. The result says whether the page
    // took the change; row 0, the main task, is refused.
    bool setRow(QObject *page, int row, const char *program, int type)
    {
        return call(page, "setRow", row, QString::fromLatin1(program), type).toBool();
    }
    QVariantList names(const QVariantList &reply) { return reply.isEmpty() ? QVariantList{} : reply.at(0).toList(); }

    MessageRecorder m_messages;
    // The texts that reached the message bar or a tip since the last clear.
    QStringList said()
    {
        // Lets the message bar finish before its texts are read. The function clears nothing, so
        // it can be called over and over in a waiting loop, and the texts of the bar come before
        // those of the tips.
        m_messages.settleBar();
        QStringList out;
        for (const auto &m : m_messages.bar)
            out << QString::fromStdString(m.second);
        for (const auto &m : m_messages.tips)
            out << QString::fromStdString(m.second);
        return out;
    }
    // The details page on the given sub-page (0 programs, 1 robot point files), as the menu
    // shows it; the page object of that sub-page.
    QObject *showSubPage(int index, const char *pageName)
    {
        // The caller reads the project first; this only walks the pages. It answers null with a
        // warning instead of using QVERIFY, because that macro returns without a value and cannot
        // stand in a function that returns a pointer. Callers check the result with their own
        // QVERIFY.
        QObject *page = find("projectManagePage");
        QMetaObject::invokeMethod(page, "refreshList");
        QMetaObject::invokeMethod(page, "openProject", Q_ARG(QVariant, QStringLiteral("Demo")));
        // Looked up only after openProject, since that call may be the one that makes the details
        // page; before it the result could be null.
        QObject *details = find("projectDetailsPage");
        if (!QTest::qWaitFor([&] { return details->property("visible").toBool(); }, 10000)) {
            qWarning("the details page did not show");
            return nullptr;
        }
        find("detailsMenu")->setProperty("currentIndex", index);
        QObject *sub = nullptr;
        // The sub-page is searched for again in each round, as it may not exist yet when the menu
        // index changes. Existing is not enough, it must also be visible before a case can tap its
        // buttons.
        if (!QTest::qWaitFor([&] { return (sub = find(pageName)) && sub->property("visible").toBool(); }, 10000)) {
            qWarning("the sub-page %s did not show", pageName);
            return nullptr;
        }
        return sub;
    }
    QObject *singleton() const
    {
        // The module, version and name have to match the registration in initTestCase(), or the id
        // is negative and the result null. The engine keeps one instance per singleton type, so a
        // signal sent on this object reaches the same instance the pages import.
        const int id = qmlTypeId("TPSingleton", 1, 0, "Singleton");
        return id < 0 ? nullptr : g_pContext->GetQmlEngin()->singletonInstance<QObject *>(id);
    }
    // The manager page loaded anew, so that it has not made its details page yet.
    QObject *freshManagerPage()
    {
        QObject *loader = find("pageLoader");
        loader->setProperty("source", QUrl());
        // The old page must be gone before the source is set again. Otherwise the search below
        // could find the old page, together with the details page it had already made.
        if (!QTest::qWaitFor([&] { return !find("projectManagePage"); }, 5000))
            return nullptr;
        loader->setProperty("source", QUrl(QStringLiteral("qrc:/ProjectManage.qml")));
        QObject *page = nullptr;
        if (!QTest::qWaitFor([&] { return (page = find("projectManagePage")) != nullptr; }, 5000))
            qWarning("the manager page did not load again");
        return page;
    }
    void leaveDetails()
    {
        // Needs a details page that exists, because the result of find() is used without a check;
        // cleanup() therefore tests for it first.
        emit m_details->sigGoBackProjectManage();
        QTRY_VERIFY(!find("projectDetailsPage")->property("visible").toBool());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(!sandbox().isEmpty());
        qputenv("PENDARA_IS_PENDANT", "0");
        QVERIFY(ProjectTest::start([](sim::Config &config) { config.state.parseTimeMs = 100; }));
        setLogLevel(0);
        // The cases take Demo as the active project from here on. init() does not set it again, so
        // a case that opens or renames another project has to bring Demo back itself.
        sim::update([](sim::State &s) { s.activeProject = "Demo"; });

        QQmlEngine *engine = g_pContext->GetQmlEngin();
        QVERIFY(engine);
        // Registered before any page loads, because the import of TPSingleton 1.0 is resolved
        // while a page's QML is being compiled.
        qmlRegisterSingletonType(QUrl(QStringLiteral("qrc:/Qml/Singleton.qml")), "TPSingleton", 1, 0, "Singleton");
        m_shell.publish(engine, {"TR", "_log", "_printInfo", "_fileDialog", "Cfg"});
        // A context property does not pass ownership to the engine. The panel is a plain member of
        // the test object and so outlives the window, which cleanupTestCase() takes down.
        engine->rootContext()->setContextProperty(QStringLiteral("m_VPanel"), &m_panel);
        // The program editor comes before the project pages, as in the shell's page list.
        m_editorPage = std::make_unique<CEditorProxy>();
        m_editor = engine->rootContext()->contextProperty("_editor").value<QObject *>();
        QVERIFY(m_editor);

        // The two names the pages use, m_projectManage and m_projectDetails, are expected in the
        // root context as soon as the proxy exists. They are checked before the window is built,
        // so that a missing name fails here and not as a puzzling QML error later.
        m_manage = std::make_unique<CProjectManage>();
        m_details = m_manage->details();
        QVERIFY(m_details);
        QCOMPARE(engine->rootContext()->contextProperty("m_projectManage").value<QObject *>(), m_manage.get());
        QCOMPARE(engine->rootContext()->contextProperty("m_projectDetails").value<QObject *>(), m_details);

        // A small real window with a Loader, the place where the shell would show the manager
        // page. The Loader has an object name so that freshManagerPage() can unload the page and
        // load it again within the same window.
        QQmlComponent component(engine);
        component.setData("import QtQuick 2.14\nimport QtQuick.Window 2.14\n"
                          "Window { width: 800; height: 480; visible: true; color: 'white'\n"
                          "  Item { id: winRect; objectName: 'winRect'; anchors.fill: parent\n"
                          "    Loader { objectName: 'pageLoader'; anchors.fill: parent; source: 'qrc:/ProjectManage.qml' } } }",
                          QUrl(QStringLiteral("qrc:/tst_ProjectPages.qml")));
        // The caller owns what create() returns, hence the unique_ptr. On a QML error it is null,
        // and the next line puts the component's error text into the failure message.
        m_window.reset(component.create());
        QVERIFY2(m_window, qPrintable(component.errorString()));
        // Taps and the visible checks need a window that is on the screen, so no case starts
        // before it is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        QTRY_VERIFY_WITH_TIMEOUT(find("projectManagePage"), 5000);
    }

    void cleanupTestCase()
    {
        // The window goes first: its pages hold bindings to the proxies, and these would be
        // evaluated against objects already gone if the proxies were destroyed before it.
        // m_details points nowhere once m_manage is reset.
        m_window.reset();
        m_manage.reset();
        m_editorPage.reset();
    }

    // Brings the simulator back to a known state before each row: link up, scripts of three calls
    // removed, parse time, parse result and project limits at their defaults. It does not touch
    // the active project, the GBK switch, other scripts or the dialog answers; the cases that
    // change those look after them.
    void init()
    {
        m_messages.clear();
        sim::clearCalls();
        sim::link::restore();
        for (const char *s : {"IProject::newProject", "IProject::importProjectFile", "IProject::addTask"})
            sim::script(s).clear();
        sim::update([](sim::State &s) {
            s.link = 2;
            s.parseTimeMs = 100;
            s.parseResult = 0;
            s.projectSide = sim::ProjectSettings{};
        });
        // A parse started by the row before may still be running. Without this wait it could run
        // into the next row, which may check that no parse is running or give the parse another
        // result.
        QTRY_VERIFY_WITH_TIMEOUT(!sim::projects::parseRunning(), 10000);
    }
    // A case that failed half-way leaves neither the details page nor a changed sample for
    // the next one.
    void cleanup()
    {
        // Runs after failed rows too. A details page left open would cover the manager's buttons
        // that the next case taps. The page may not have been made at all, hence the null check.
        QObject *details = find("projectDetailsPage");
        if (details && details->property("visible").toBool())
            leaveDetails();
        sim::projects::seedSample();
    }

    // --- the project list ----------------------------------------------------------------

    void listIsSortedByNameOrTime_data()
    {
        // Only the value 1 sorts by name. Others sort by change time, newest first: with the times
        // set in the case, Beta (1750000000000) comes before Demo (1700000000000) and Alpha
        // (1600000000000).
        QTest::addColumn<int>("sortType");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("by name") << 1 << QStringList{"Alpha", "Beta", "Demo"};
        QTest::newRow("by time") << 0 << QStringList{"Beta", "Demo", "Alpha"};
        QTest::newRow("other values sort by time") << 7 << QStringList{"Beta", "Demo", "Alpha"};
    }

    void listIsSortedByNameOrTime()
    {
        QFETCH(int, sortType);
        QFETCH(QStringList, expected);
        for (const char *n : {"Alpha", "Beta"})
            if (!sim::projects::exists(n))
                QVERIFY(m_manage->createProject(QLatin1String(n)));
        // The times are set by hand so that the order by time differs from the order by name and
        // does not hang on how fast the projects were created.
        QVERIFY(sim::projects::setChangeTime("Alpha", 1600000000000));
        QVERIFY(sim::projects::setChangeTime("Demo", 1700000000000));
        QVERIFY(sim::projects::setChangeTime("Beta", 1750000000000));
        // The reply holds two lists of equal length, the names first and one entry per project in
        // the second. The call also fixes the order that projectName() and projectIndex() answer
        // by, which is why the checks below come after it.
        const QVariantList reply = m_manage->readProjectList(sortType);
        QCOMPARE(reply.size(), 2);
        QCOMPARE(reply.at(0).toStringList(), expected);
        QCOMPARE(reply.at(1).toStringList().size(), expected.size());
        QCOMPARE(m_manage->projectName(0), expected.at(0));
        // Indexes just outside the list on both sides, -1 and the size itself, give an empty name
        // and do not fail; a name not in the list gives the index -1.
        QCOMPARE(m_manage->projectName(-1), QString());
        QCOMPARE(m_manage->projectName(expected.size()), QString());
        QCOMPARE(m_manage->projectIndex(expected.at(2)), 2);
        QCOMPARE(m_manage->projectIndex("Nope"), -1);
        QCOMPARE(m_manage->getProjectCount(), 3);
        // The answer goes by the file name in the path, compared with the projects on the
        // controller: Demo.prj matches the project Demo, Other.prj matches none.
        QVERIFY(m_manage->checkPathProExisted(sandbox() + "/usb/Demo.prj"));
        QVERIFY(!m_manage->checkPathProExisted(sandbox() + "/usb/Other.prj"));
    }

    void pageShowsTheListAndTheActiveProject()
    {
        QObject *page = find("projectManagePage");
        QMetaObject::invokeMethod(page, "refreshList");
        // Compared with the simulator's own list and not with a fixed number, as earlier cases
        // leave projects of their own behind.
        QTRY_COMPARE(page->property("projectNumber").toInt(), int(sim::projects::list().size()));
        QCOMPARE(find("activeName")->property("text").toString(), QStringLiteral("Demo"));
        QVERIFY(shownNames().contains("Demo"));
        picture("project_manager.png");
    }

    void createChecksTheNameFirst_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("created");
        QTest::newRow("plain") << "Cell_7" << true;
        QTest::newRow("chinese") << "焊接工位" << true;
        QTest::newRow("separator") << "a/b" << false;
        QTest::newRow("up the tree") << ".." << false;
        QTest::newRow("up and over") << "../Demo" << false;
        QTest::newRow("backslash") << "x\\y" << false;
        QTest::newRow("exists") << "Demo" << false;
    }

    void createChecksTheNameFirst()
    {
        QFETCH(QString, name);
        QFETCH(bool, created);
        // Made when 新建 opens it.
        QVERIFY(Operator::tap(find("newButton")));
        QObject *dialog = nullptr;
        QTRY_VERIFY((dialog = find("createDialog")) && dialog->property("visible").toBool());
        // Taken after the dialog is open and before it is confirmed, so that a difference can only
        // come from the attempt to create the project.
        const auto before = storeFiles();
        dialog->setProperty("editText", name);
        // Answers the dialog as its buttons do: 1 is OK, 2 is cancel. The result is checked
        // straight afterwards without waiting, so the creation has to be done when finish returns.
        QMetaObject::invokeMethod(dialog, "finish", Q_ARG(QVariant, 1));
        // The row with the name Demo is refused, but the project is there all the same because it
        // existed before; hence the second half of the expected value.
        QCOMPARE(sim::projects::exists(name.toStdString()), created || name == "Demo");
        if (!created) {
            QCOMPARE(storeFiles(), before);
            QTRY_VERIFY(dialog->property("visible").toBool());          // reopened
            QVERIFY(!dialog->property("desLabel").toString().isEmpty()); // with the reason
            // The refused dialog has opened again, so it is cancelled here and the next row finds
            // it closed.
            QMetaObject::invokeMethod(dialog, "finish", Q_ARG(QVariant, 2));
        } else {
            QCOMPARE(find("projectManagePage")->property("selectedName").toString(), name);
            QVERIFY(m_shell.operations.contains("点击 工程管理->新建->确认"));
        }
        // The proxy refuses unsafe names on its own, whatever the dialog let through.
        if (name.contains('/') || name.contains(".."))
            QVERIFY(!m_manage->createProject(name));
    }

    void copyPasteRenameDelete()
    {
        m_manage->readProjectList(0);
        m_manage->copyProject("Demo");
        QCOMPARE(m_manage->getCopiedProjectName(), QStringLiteral("Demo"));
        // The default name is the given beginning with a number that is still free: from Demo_ it
        // becomes Demo_1, as no project of that name exists at this point.
        const QString pasted = m_manage->getDefaultName(m_manage->getCopiedProjectName() + "_");
        QCOMPARE(pasted, QStringLiteral("Demo_1"));
        QVERIFY(m_manage->pasteProject(pasted));
        // The copy is checked by its content: all 240 points of P.pts have to be in the pasted
        // project, not only its name in the list.
        QCOMPARE(sim::projects::robotPoints("Demo_1", "P.pts").size(), std::size_t(240));
        QVERIFY(m_manage->renameProject("Demo_1", "Demo_copy"));
        // Demo_1 is not the active project, so its renaming must not wait for a parse. The case
        // below checks the opposite for the active one.
        QCOMPARE(calls("IParseService::waitProjectParsed"), 0);
        QVERIFY(m_manage->delProject("Demo_copy"));
        QVERIFY(!sim::projects::exists("Demo_copy"));
        QVERIFY(!m_manage->delProject("Demo"));   // the active project stays
        QVERIFY(!m_manage->createProject("abcdefghijklmnopqrs"));   // 19 characters
    }

    void renamingTheActiveProjectWaitsForTheParse()
    {
        QObject *page = find("projectManagePage");
        QMetaObject::invokeMethod(page, "refreshList");
        const int row = m_manage->projectIndex("Demo");
        QVERIFY(row >= 0);
        // The menu's rename entry works on the selected row, so the row is chosen before the menu
        // opens.
        QMetaObject::invokeMethod(page, "selectRow", Q_ARG(QVariant, row));
        // Long enough to tell waiting from not waiting: if the dialog came back at once, the parse
        // would still be running at the check further down and the case would fail.
        sim::update([](sim::State &s) { s.parseTimeMs = 400; });
        // Made when 操作 -> 重命名 opens it.
        QVERIFY(Operator::tap(find("operateButton")));
        QObject *entry = nullptr;
        QTRY_VERIFY((entry = Operator::itemInWindow(qobject_cast<QQuickWindow *>(m_window.get()), QStringLiteral("menuItem_重命名"))));
        QVERIFY(Operator::tap(entry));
        QObject *dialog = nullptr;
        QTRY_VERIFY((dialog = find("renameDialog")) && dialog->property("visible").toBool());
        dialog->setProperty("editText", QStringLiteral("DemoCell"));
        QMetaObject::invokeMethod(dialog, "finish", Q_ARG(QVariant, 1));
        QCOMPARE(calls("IParseService::waitProjectParsed"), 1);
        QVERIFY(!sim::projects::parseRunning());
        QCOMPARE(m_manage->getActiveProjectName(), QStringLiteral("DemoCell"));
        // Brings the old name back for the later cases. This goes straight to the proxy and not
        // through the page, so the parse it causes is waited for by hand.
        QVERIFY(m_manage->renameProject("DemoCell", "Demo"));
        QVERIFY(m_manage->waitControllerParseProjcet());
    }

    void parseFailureIsReported()
    {
        // Set before the switch, because the parse that the switch starts is the one that has to
        // end with this result.
        sim::update([](sim::State &s) { s.parseResult = 5; });
        QVERIFY(m_details->readProject("Demo", true));
        // Cell_7 is the project made by the plain row of createChecksTheNameFirst, so this case
        // depends on that one having run.
        QVERIFY(m_details->readProject("Cell_7", false));   // switches: the controller parses
        QVERIFY(!m_manage->waitControllerParseProjcet());
        sim::update([](sim::State &s) { s.parseResult = 0; });
        // Going back to Demo starts a second parse, now with result 0. It shows that one failed
        // parse does not stick, and it makes Demo the active project again.
        QVERIFY(m_details->readProject("Demo", false));
        QVERIFY(m_manage->waitControllerParseProjcet());
    }

    void exportThenImport()
    {
        const QString usb = sandbox() + "/usb";
        // Starts from an empty folder, as QFile::copy refuses to write over an existing file and
        // would fail on the remains of an earlier run.
        QDir(usb).removeRecursively();
        QDir().mkpath(usb);
        QVERIFY(m_manage->exportProject("Demo", usb));
        QVERIFY(QFile::exists(usb + "/Demo.prj"));
        // The project takes its name from the file, not from what was exported: the copy called
        // Imported.prj becomes the project Imported beside Demo.
        QVERIFY(QFile::copy(usb + "/Demo.prj", usb + "/Imported.prj"));
        m_shell.nextFile = usb + "/Imported.prj";
        QVERIFY(Operator::tap(find("importButton")));
        QTRY_VERIFY(sim::projects::exists("Imported"));
        QCOMPARE(sim::projects::programs("Imported").size(), std::size_t(2));
        // The same file again: the page asks before it replaces.
        QVERIFY(Operator::tap(find("importButton")));
        QTRY_VERIFY(find("replaceBox") && find("replaceBox")->property("visible").toBool());
        QMetaObject::invokeMethod(find("replaceBox"), "finish", Q_ARG(QVariant, 1));
        // One import for the new project and one for the confirmed replacement. The question
        // itself must not have called the controller.
        QCOMPARE(calls("IProject::importProjectFile"), 2);
    }

    void failedImportCleansUpOnlyOnTheController()
    {
        const QString usb = sandbox() + "/usb";
        QDir().mkpath(usb);
        QFile bad(usb + "/Broken.prj");
        QVERIFY(bad.open(QIODevice::WriteOnly | QIODevice::Truncate));
        bad.write("not a project");
        bad.close();
        // The clean-up on the controller is made to fail as well, so that the import has to report
        // its failure even when the delete goes wrong.
        sim::script("ProjectHelper::DelFileInController").returns(3);
        QVERIFY(!m_manage->importProject(bad.fileName()));
        // init() does not clear this script, so it is taken off here as soon as the import is
        // done.
        sim::script("ProjectHelper::DelFileInController").clear();
        bool sawDelete = false;
        for (const sim::Call &c : sim::calls())
            if (c.name == "ProjectHelper::DelFileInController") {
                sawDelete = true;
                // The recorded arguments have to name the copy in the controller's import folder,
                // here ./Import/Broken.prj, and must not hold the stick's path. A delete with the
                // stick's path would remove the user's own file.
                QVERIFY2(c.args.find("\"./Import/Broken.prj\"") != std::string::npos, c.args.c_str());
                QVERIFY2(c.args.find(usb.toStdString()) == std::string::npos, c.args.c_str());
            }
        QVERIFY(sawDelete);
        QVERIFY(QFile::exists(bad.fileName()));   // the stick's file is never touched
        QVERIFY(!sim::projects::exists("Broken"));
    }

    void importRefusesUnsafeFileNames_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("dots") << "..prj";
        QTest::newRow("space") << "a b.prj";
        QTest::newRow("too long") << "abcdefghijklmnopqrstuvwxyz.prj";
    }

    void importRefusesUnsafeFileNames()
    {
        QFETCH(QString, file);
        // No such file is written to the stick. The refusal has to come from the name alone, which
        // the two counts confirm: nothing is imported, and so nothing needs to be deleted
        // afterwards.
        QVERIFY(!m_manage->importProject(sandbox() + "/usb/" + file));
        QCOMPARE(calls("IProject::importProjectFile"), 0);
        QCOMPARE(calls("ProjectHelper::DelFileInController"), 0);
    }

    void controllerLostMidCreate()
    {
        const auto before = storeFiles();
        // Holds the call inside the controller, so that the link can be cut at a moment when the
        // creation is surely under way.
        sim::script("IProject::newProject").block();
        // createProject() blocks this function, so the cut is queued beforehand and runs from the
        // event loop that has to turn while the call is waiting. It first makes sure that the call
        // has arrived; a link dropped earlier would only test a controller that is not there.
        QTimer::singleShot(0, [] {
            if (sim::waitForCall("IProject::newProject", 10000))
                sim::link::drop();
        });
        QVERIFY(!m_manage->createProject("Lost"));
        QCOMPARE(storeFiles(), before);
        // Without a controller the count is -1 and the list reply has no elements at all, which
        // keeps "cannot tell" apart from "no projects", where the count would be 0.
        QCOMPARE(m_manage->getProjectCount(), -1);
        QCOMPARE(m_manage->readProjectList(0), QVariantList());
        // The link is brought back here and connected at once, so that the next row does not begin
        // while the connection is still missing.
        sim::link::restore();
        sim::link::connectNow();
    }

    // --- the open project -------------------------------------------------------------------

    void contentOfEveryCategory_data()
    {
        // The category is the index given to setCurSubIndex(). Programs and point files list file
        // names, labels list their fixed groups, and a task is a list of four values, of which the
        // first two are its id and type. An index outside the known ones gives an empty list and
        // not the content of the category before.
        QTest::addColumn<int>("category");
        QTest::addColumn<QVariantList>("expected");
        QTest::newRow("programs") << 0 << QVariantList{"main.pro", "pick.pro"};
        QTest::newRow("robot points, P.pts first") << 1 << QVariantList{"P.pts", "tray.pts"};
        QTest::newRow("joint points") << 2 << QVariantList{"JP.pts"};
        QTest::newRow("labels") << 3 << QVariantList{"IN", "OUT", "AD", "DA", "B", "R", "D"};
        QTest::newRow("warnings") << 4 << QVariantList{"UserDefineWarning"};
        QTest::newRow("tasks") << 5 << QVariantList{QVariant(QVariantList{1, 1, "pick.pro", true})};
        QTest::newRow("no such category") << 6 << QVariantList{};
    }

    void contentOfEveryCategory()
    {
        QFETCH(int, category);
        QFETCH(QVariantList, expected);
        QVERIFY(m_details->readProject("Demo", true));
        // Chooses the category that readContent() and the doNew, doCopy, doPaste, doRename, doDel,
        // doImport and doExport calls work on. It has to be set before them, because it stays at
        // whatever the last case chose.
        m_details->setCurSubIndex(category);
        QCOMPARE(m_details->readContent(), expected);
    }

    void filesOfProgramsAndPointFiles_data()
    {
        QTest::addColumn<int>("category");
        QTest::addColumn<QString>("created");
        QTest::addColumn<QString>("listed");
        QTest::newRow("program") << 0 << "weld" << "weld.pro";
        QTest::newRow("robot point file") << 1 << "fixture" << "fixture.pts";
    }

    void filesOfProgramsAndPointFiles()
    {
        QFETCH(int, category);
        QFETCH(QString, created);
        QFETCH(QString, listed);
        QVERIFY(m_details->readProject("Demo", true));
        m_details->setCurSubIndex(category);
        // New files are named without an extension and listed with one: weld becomes weld.pro,
        // fixture becomes fixture.pts. Copying and deleting take the listed name, pasting and
        // renaming the bare one.
        QVERIFY(m_details->doNew(created));
        QVERIFY(!m_details->isModified());   // downloaded at once
        QVERIFY(m_details->readContent().contains(listed));
        QVERIFY(m_details->doCopy(listed));
        QCOMPARE(m_details->getCopiedName(), listed);
        QVERIFY(m_details->doPaste(created + "_2"));
        QVERIFY(m_details->doRename(created + "_2", created + "_3"));
        QVERIFY(m_details->doDel(listed));
        // The extension is cut from the listed name at its dot, so the same line serves both rows:
        // weld_3 with .pro, fixture_3 with .pts.
        QVERIFY(m_details->doDel(created + "_3" + listed.mid(listed.indexOf('.'))));
        // Closing the project makes the next read fetch it from the controller again. Only so does
        // the last check show that the deletion was stored and not merely done in memory.
        sim::projects::closeOpenProject();
        QVERIFY(m_details->readProject("Demo", false));
        QVERIFY(!m_details->readContent().contains(listed));
    }

    void programPageDrivesTheEditor()
    {
        QVERIFY(m_details->readProject("Demo", true));
        QObject *page = showSubPage(0, "programListPage");
        QVERIFY(page);
        QMetaObject::invokeMethod(page, "refresh");
        // Index 1 is pick.pro, the second of the sample's two programs; the editor is then
        // expected to report it as project/file.
        QMetaObject::invokeMethod(page, "openProgram", Q_ARG(QVariant, 1), Q_ARG(QVariant, 1));
        QString opened;
        // Called directly and not through call(), as this method returns a QString and the helper
        // only takes a QVariant back.
        QMetaObject::invokeMethod(m_editor, "openedProgram", Q_RETURN_ARG(QString, opened));
        QCOMPARE(opened, QStringLiteral("Demo/pick.pro"));
        QVERIFY(m_shell.operations.contains("双击 程序文件列表->查看程序pick.pro"));
        leaveDetails();
    }

    void unhandledCategoriesReportFailure_data()
    {
        QTest::addColumn<int>("category");
        QTest::newRow("labels") << 3;
        QTest::newRow("warnings") << 4;
        QTest::newRow("tasks") << 5;
    }

    // Labels, warnings and tasks have no file operations. Each request must answer false, so that
    // the page can never report a success for something that was not done.
    void unhandledCategoriesReportFailure()
    {
        QFETCH(int, category);
        m_details->setCurSubIndex(category);
        QVERIFY(!m_details->doNew("x"));
        QVERIFY(!m_details->doCopy("x"));
        QVERIFY(!m_details->doPaste("x"));
        QVERIFY(!m_details->doRename("x", "y"));
        QVERIFY(!m_details->doDel("x"));
        QVERIFY(!m_details->doImport(sandbox() + "/usb/x.pro"));
        QVERIFY(!m_details->doExport("x", sandbox()));
    }

    void namesOfFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("plain") << "sort_parts" << true;
        QTest::newRow("chinese") << "码垛" << true;
        QTest::newRow("separator") << "a/b" << false;
        QTest::newRow("dotdot") << ".." << false;
        QTest::newRow("conflict") << "pick" << false;
        QTest::newRow("reserved") << "PROC" << false;
    }

    void namesOfFiles()
    {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        QVERIFY(m_details->readProject("Demo", true));
        // The checks return the reason for a refusal, and an empty text means the name is
        // accepted. Both kinds of file go through the same rows, so pick, which exists only as a
        // program, is refused for a point file as well.
        QCOMPARE(m_details->isProgramNameValid(name).isEmpty(), accepted);
        QCOMPARE(m_details->isRPFileNameValid(name).isEmpty(), accepted);
        // The index is looked up by the program's bare name. With the extension the name is not
        // found and the result is -1.
        QCOMPARE(m_details->programIndex("pick"), 1);
        QCOMPARE(m_details->programIndex("pick.pro"), -1);
    }

    void importsOfEveryFileCategory()
    {
        QVERIFY(m_details->readProject("Demo", true));
        const QString usb = sandbox() + "/usb";
        QDir().mkpath(usb);
        m_details->setCurSubIndex(0);
        QVERIFY(m_details->doExport("pick.pro", usb));
        // QFile::copy does not overwrite, so a file left from an earlier run has to go first. The
        // same holds for tray2.pts below.
        QFile::remove(usb + "/sorter.pro");
        QVERIFY(QFile::copy(usb + "/pick.pro", usb + "/sorter.pro"));
        QVERIFY(m_details->doImport(usb + "/sorter.pro"));
        QCOMPARE(sim::projects::programs("Demo").back().file, std::string("sorter.pro"));

        m_details->setCurSubIndex(1);
        QVERIFY(m_details->doExport("tray.pts", usb));
        QFile::remove(usb + "/tray2.pts");
        QVERIFY(QFile::copy(usb + "/tray.pts", usb + "/tray2.pts"));
        QVERIFY(m_details->doImport(usb + "/tray2.pts"));
        QCOMPARE(sim::projects::robotPoints("Demo", "tray2.pts").size(), std::size_t(60));
        // The successful imports above have refreshed the file list already, so only the increase
        // caused by the failed import is checked.
        const int refreshes = calls("IProject::refreshProjectFiles");
        QFile junk(usb + "/junk.pts");
        QVERIFY(junk.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Valid JSON, but with nothing of a point file in it, so the import has to look at the
        // content and cannot be satisfied by a file that merely parses.
        junk.write("{}");
        junk.close();
        QVERIFY(!m_details->doImport(junk.fileName()));
        QCOMPARE(calls("IProject::refreshProjectFiles"), refreshes + 1);   // even after a failure

        // The joint point file: a file that does not import is not committed.
        m_details->setCurSubIndex(2);
        QVERIFY(!m_details->doImport(junk.fileName()));
        QCOMPARE(calls("IJointPointFiles::commitFile"), 0);
        QVERIFY(m_details->doExport("JP.pts", usb));
        QVERIFY(m_details->doImport(usb + "/JP.pts"));
        QCOMPARE(calls("IJointPointFiles::commitFile"), 1);
    }

    void cannotAddStopsBeforeTheController()
    {
        QVERIFY(m_details->readProject("Demo", true));
        // The sample already has two programs, so a limit of 1 leaves no room. It is set after the
        // project is read, and init() puts the default limits back for the next row.
        sim::update([](sim::State &s) { s.projectSide.maxPrograms = 1; });
        m_details->setCurSubIndex(0);
        const auto before = storeFiles();
        QVERIFY(!m_details->doNew("more"));
        QVERIFY(!m_details->doImport(sandbox() + "/usb/sorter.pro"));
        QCOMPARE(calls("IProgramFiles::newFile"), 0);
        QCOMPARE(calls("IProgramFiles::importFile"), 0);
        QCOMPARE(storeFiles(), before);
    }

    void pointTextsRoundTrip()
    {
        QVERIFY(m_details->readProject("Demo", true));
        // An accepted text gives a list with one empty string. A refused one gives two elements,
        // the second being the number of characters that would fit.
        QCOMPARE(m_details->isPointDescriptionValid("取料点上方"), QVariantList{QString()});
        const QVariantList tooLong = m_details->isPointDescriptionValid(QString(60, QChar(0x4E2D)));
        QCOMPARE(tooLong.size(), 2);
        QCOMPARE(tooLong.at(1).toInt(), 33);   // characters: the limit is 100 bytes, three a character
        QVERIFY(sim::projects::setLabel("Demo", TarvixBusiness::Label_D, 3, "温度", "炉温上限"));
        // The label was changed in the store behind the proxy's back, so the project is closed to
        // have the next read bring it in.
        sim::projects::closeOpenProject();
        QVERIFY(m_details->readProject("Demo", false));
        TarvixBusiness::IProject *project = g_pContext->GetProject();
        std::vector<TarvixBusiness::LabelItem> items;
        QCOMPARE(project->labelCollection()->getOtherLabelItems(TarvixBusiness::Label_D, items), 1);
        // The collections hold their texts as bytes in the local encoding, hence fromLocal8Bit;
        // comparing the decoded text shows that Chinese survives the way from the store to the
        // client.
        QCOMPARE(QString::fromLocal8Bit(items.at(0).label.c_str()), QStringLiteral("温度"));
        QCOMPARE(QString::fromLocal8Bit(items.at(0).description.c_str()), QStringLiteral("炉温上限"));
        QCOMPARE(QString::fromLocal8Bit(project->robotPointFiles()->getFilePoint("P.pts", 10).description.c_str()),
                 QStringLiteral("取料点"));
    }

    void detailsPageShowsTheProject()
    {
        QVERIFY(m_details->readProject("Demo", true));
        QObject *page = find("projectManagePage");
        QMetaObject::invokeMethod(page, "refreshList");
        QMetaObject::invokeMethod(page, "openProject", Q_ARG(QVariant, QStringLiteral("Demo")));
        QObject *details = find("projectDetailsPage");
        QTRY_VERIFY(details->property("visible").toBool());
        QObject *menu = find("detailsMenu");
        QCOMPARE(menu->property("menuList").toStringList(),
                 (QStringList{"程序", "位置点文件", "关节点文件", "标签", "自定义报警", "工程配置"}));
        menu->setProperty("currentIndex", 0);
        QTRY_VERIFY(find("programListPage") && find("programListPage")->property("visible").toBool());
        QMetaObject::invokeMethod(find("programListPage"), "refresh");
        picture("project_programs.png");
        QMetaObject::invokeMethod(find("newProgramDialog"), "openWith", Q_ARG(QVariant, QStringLiteral("program1")),
                                  Q_ARG(QVariant, QString()));
        picture("project_new_program.png");
        // Cancelled, so the dialog that was opened for the picture creates no program and does not
        // cover the pages that follow.
        QMetaObject::invokeMethod(find("newProgramDialog"), "finish", Q_ARG(QVariant, 2));
        menu->setProperty("currentIndex", 1);
        QTRY_VERIFY(find("robotPointListPage") && find("robotPointListPage")->property("visible").toBool());
        picture("project_point_files.png");
        // The sixth entry of the menu, 工程配置, is the one that shows the task page.
        menu->setProperty("currentIndex", 5);
        QTRY_VERIFY(find("taskManagePage") && find("taskManagePage")->property("visible").toBool());
        picture("project_tasks.png");
        // Back to the manager through the tool bar's switch button.
        emit m_details->sigGoBackProjectManage();
        QTRY_VERIFY(!details->property("visible").toBool());
    }

    // The details page is made on the first road into it, whichever that is, and each road
    // still ends where it did when the page was made at start.  Each row starts from a
    // manager page that has not made it yet.
    void everyRoadIntoTheDetailsMakesIt_data()
    {
        // A road is either a word or "switch" with the number handed to the window switch signal.
        // A page can be made without being shown: the four view requests only prepare it with
        // their tab open, while the roads through the list and the switch also bring it to the
        // front, except number 3, which leads to the manager and makes nothing.
        QTest::addColumn<QString>("road");
        QTest::addColumn<bool>("made");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<int>("backView");
        QTest::addColumn<QString>("tab");      // the tab over the page that the road opens
        QTest::addColumn<int>("pointViews");   // robot point views open at the end

        QTest::newRow("opening from the list") << "open" << true << true << 0 << "" << 0;
        QTest::newRow("editor's project view") << "switch 0" << true << true << 1 << "" << 0;
        QTest::newRow("editor's robot points") << "switch 1" << true << true << 2 << "rpViewVisible" << 1;
        QTest::newRow("editor's joint points") << "switch 2" << true << true << 2 << "jpViewVisible" << 0;
        QTest::newRow("back to the manager") << "switch 3" << false << false << 0 << "" << 0;
        QTest::newRow("from the home page") << "switch 4" << true << true << 3 << "" << 0;
        QTest::newRow("robot point view asked") << "rpos" << true << false << 0 << "rpViewVisible" << 1;
        QTest::newRow("joint point view asked") << "jpos" << true << false << 0 << "jpViewVisible" << 0;
        QTest::newRow("label view asked") << "label" << true << false << 0 << "labelViewVisible" << 0;
        QTest::newRow("warning view asked") << "warning" << true << false << 0 << "warningViewVisible" << 0;
    }
    void everyRoadIntoTheDetailsMakesIt()
    {
        QFETCH(QString, road);
        QFETCH(bool, made);
        QFETCH(bool, shown);
        QFETCH(int, backView);
        QFETCH(QString, tab);
        QFETCH(int, pointViews);
        QVERIFY(m_details->readProject("Demo", true));
        QObject *page = freshManagerPage();
        QVERIFY(page);
        // Proves that the row starts without the page; if it were there already, the checks below
        // would say nothing about the road.
        QVERIFY(!find("projectDetailsPage"));

        if (road == QLatin1String("open")) {
            QMetaObject::invokeMethod(page, "refreshList");
            QMetaObject::invokeMethod(page, "openProject", Q_ARG(QVariant, QStringLiteral("Demo")));
        } else if (road.startsWith(QLatin1String("switch "))) {
            // "switch " is seven characters long, so mid(7) leaves the number: "switch 4" sends 4.
            QVERIFY(QMetaObject::invokeMethod(singleton(), "sigSwitchWindow", Q_ARG(QVariant, QStringLiteral("工程管理")),
                                              Q_ARG(QVariant, road.mid(7).toInt())));
        } else if (road == QLatin1String("rpos")) {
            m_details->openRPosView(m_details->robotPointFileName());
        } else if (road == QLatin1String("jpos")) {
            m_details->openJPosView(m_details->jointPointFileName());
        } else if (road == QLatin1String("label")) {
            emit m_details->sigOpenLabelView(1);
        } else {
            emit m_details->sigOpenDefineWarningView();
        }

        // Looked up without waiting. The page has to be complete when the signal or call returns,
        // since whoever asked for a view uses it right away.
        QObject *details = find("projectDetailsPage");
        QCOMPARE(details != nullptr, made);
        // For the road that makes no page, the remaining columns of the row have no meaning.
        if (!made)
            return;
        QCOMPARE(details->property("visible").toBool(), shown);
        QCOMPARE(details->property("backView").toInt(), backView);
        // Exactly the tab named in the row may be open. An empty name matches none of the four, so
        // in those rows all of them have to be closed.
        for (const char *name : {"rpViewVisible", "jpViewVisible", "labelViewVisible", "warningViewVisible"})
            QCOMPARE(details->property(name).toBool(), tab == QLatin1String(name));
        QCOMPARE(call(details, "getRPViewNumber").toInt(), pointViews);
        // The label request was sent with 1, and the label page has to end on that tab and not on
        // its first one.
        if (tab == QLatin1String("labelViewVisible"))
            QTRY_COMPARE(find("labelTabPage")->property("currentTab").toInt(), 1);
        QCOMPARE(find("detailsMenu")->property("menuList").toStringList().size(), 6);
    }

    // Once made the page stays made: hiding it keeps the open views and whatever they hold.
    void hidingTheDetailsKeepsThePage()
    {
        QVERIFY(m_details->readProject("Demo", true));
        QVERIFY(freshManagerPage());
        QVERIFY(QMetaObject::invokeMethod(singleton(), "sigSwitchWindow", Q_ARG(QVariant, QStringLiteral("工程管理")),
                                          Q_ARG(QVariant, 1)));
        // A QPointer turns null when its object is deleted, so the checks after the page was
        // hidden and opened again notice a page that was destroyed and rebuilt under the same
        // name.
        QPointer<QObject> details = find("projectDetailsPage");
        QVERIFY(details);
        QPointer<QObject> points = find("robotPointTabPage");
        QVERIFY(points);
        QCOMPARE(call(details, "getRPViewNumber").toInt(), 1);
        emit m_details->sigGoBackProjectManage();
        QTRY_VERIFY(!details->property("visible").toBool());
        QMetaObject::invokeMethod(find("projectManagePage"), "openProject", Q_ARG(QVariant, QStringLiteral("Demo")));
        QTRY_VERIFY(details && details->property("visible").toBool());
        // The same object and not just one of the same name; together with the view count still
        // being 1, this shows that nothing was built twice.
        QCOMPARE(find("projectDetailsPage"), details.data());
        QVERIFY(points);
        QCOMPARE(call(details, "getRPViewNumber").toInt(), 1);
        // The tab it opened would lie over the lists the next rows tap.
        QVERIFY(QMetaObject::invokeMethod(details, "hideTabs"));
        QTRY_VERIFY(!points->property("visible").toBool());
        leaveDetails();
    }

    // An import whose file exists in the project asks first, as projects do; only OK replaces
    // it, and the open tab's unsaved edits of it are named in the question.
    void importOverAFileOfTheSameNameAsks_data()
    {
        QTest::addColumn<int>("subPage");
        QTest::addColumn<QString>("pageName");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("boxName");
        QTest::newRow("robot point file") << 1 << "robotPointListPage" << "tray.pts" << "robotPointImportReplaceBox";
        QTest::newRow("program") << 0 << "programListPage" << "pick.pro" << "programImportReplaceBox";
    }
    void importOverAFileOfTheSameNameAsks()
    {
        QFETCH(int, subPage);
        QFETCH(QString, pageName);
        QFETCH(QString, file);
        QFETCH(QString, boxName);
        // Starts from the untouched sample, so that the store really differs from the stick's file
        // and a replacement can be seen.
        sim::projects::seedSample();
        QVERIFY(m_details->readProject("Demo", true));
        // A one-point tray (or an empty program) on the stick, named like the project's file.
        const QString usb = sandbox() + "/usb-replace";
        QDir(usb).removeRecursively();
        QDir().mkpath(usb);
        m_details->setCurSubIndex(subPage);
        QVERIFY(m_details->doExport(file, usb));
        // The exported file is changed and written back, so it keeps the form an import accepts
        // and differs from the controller's only in its points: all but the first are dropped. A
        // program is plain text and can simply be written anew.
        if (subPage == 1) {
            QFile f(usb + "/" + file);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
            QJsonArray points = o.value("points").toArray();
            while (points.size() > 1)
                points.removeLast();
            o.insert("points", points);
            // Empties the file before the shorter text goes in; without it the end of the old JSON
            // would stay behind the new one and spoil the file.
            f.resize(0);
            f.write(QJsonDocument(o).toJson());
        } else {
            QFile f(usb + "/" + file);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("PROC pick()\nENDPROC\n");
        }
        const auto before = storeFiles();
        QObject *page = showSubPage(subPage, pageName.toLatin1().constData());
        QVERIFY(page);
        // Searched for below the page and not in the whole window, because the sub-pages use the
        // same object name for their import buttons and find() could return that of a hidden one.
        QObject *importButton = page->findChild<QObject *>("detailsImportButton");
        QVERIFY(importButton);
        QObject *box = find(boxName.toLatin1().constData());
        QVERIFY(box);
        m_shell.nextFile = usb + "/" + file;

        // Cancel leaves the controller's file.
        QVERIFY(Operator::tap(importButton));
        QTRY_VERIFY(box->property("visible").toBool());
        QVERIFY(box->property("content1").toString().startsWith(QStringLiteral("存在同名")));
        QMetaObject::invokeMethod(box, "finish", Q_ARG(QVariant, 2));
        // Cancelling has to leave the store unchanged byte for byte, and the import must not even
        // have been called.
        QCOMPARE(storeFiles(), before);
        QCOMPARE(calls(subPage == 1 ? "IRobotPointFiles::importFile" : "IProgramFiles::importFile"), 0);

        // OK replaces it.
        QVERIFY(Operator::tap(importButton));
        QTRY_VERIFY(box->property("visible").toBool());
        // Uses the box's own value for OK, where the cancel above passes 2 directly.
        QMetaObject::invokeMethod(box, "finish", Q_ARG(QVariant, box->property("ok_Btn")));
        if (subPage == 1)
            QTRY_COMPARE(int(sim::projects::robotPoints("Demo", "tray.pts").size()), 1);
        else
            QTRY_COMPARE(QString::fromStdString(sim::projects::programs("Demo").at(1).text), QStringLiteral("PROC pick()\nENDPROC\n"));
        leaveDetails();
        sim::projects::seedSample();
    }

    // Every export says how it went; a failure never passes for success.
    void exportsSayHowTheyWent_data()
    {
        QTest::addColumn<QString>("what");     // project, point file
        QTest::addColumn<QString>("folder");   // below the sandbox; "" none chosen
        QTest::addColumn<bool>("ok");
        // A path that runs through plain.txt cannot be made into a folder, as a file stands in its
        // way. That gives a write failure without relying on access rights, which a test run as
        // root would not be held back by.
        QTest::newRow("project to a stick") << "project" << "usb-export" << true;
        QTest::newRow("project where a file stands") << "project" << "usb-export/plain.txt/sub" << false;
        QTest::newRow("project, no folder chosen") << "project" << "" << false;
        QTest::newRow("point file to a stick") << "point file" << "usb-export" << true;
        QTest::newRow("point file where a file stands") << "point file" << "usb-export/plain.txt/sub" << false;
        QTest::newRow("point file, no folder chosen") << "point file" << "" << false;
    }
    void exportsSayHowTheyWent()
    {
        QFETCH(QString, what);
        QFETCH(QString, folder);
        QFETCH(bool, ok);
        QDir().mkpath(sandbox() + "/usb-export");
        QFile plain(sandbox() + "/usb-export/plain.txt");   // a file where a folder should be
        QVERIFY(plain.open(QIODevice::WriteOnly | QIODevice::Truncate));
        plain.close();
        // With no folder chosen the path is left empty and not turned into the sandbox itself,
        // which would be a valid target.
        const QString path = folder.isEmpty() ? QString() : sandbox() + "/" + folder;
        // A file of the name there would first be asked about (the shell suite asks it).
        QFile::remove(sandbox() + "/usb-export/Demo.prj");
        QFile::remove(sandbox() + "/usb-export/tray.pts");
        m_messages.clear();
        if (what == "project") {
            QObject *page = find("projectManagePage");
            QMetaObject::invokeMethod(page, "refreshList");
            // The export button works on the selected project. The list is refreshed first so that
            // the index belongs to the rows the page shows.
            QMetaObject::invokeMethod(page, "selectRow", Q_ARG(QVariant, m_manage->projectIndex("Demo")));
            if (path.isEmpty()) {
                // What the pendant's folder dialog hands on when 确定 is pressed with none chosen.
                QVERIFY(!m_manage->exportProject("Demo", path));
            } else {
                m_shell.nextFolder = path;
                QVERIFY(Operator::tap(find("exportButton")));
            }
        } else {
            QObject *list = showSubPage(1, "robotPointListPage");
            QVERIFY(list);
            list->setProperty("selectName", QStringLiteral("tray.pts"));
            QObject *bar = list->findChild<QObject *>("robotPointFileToolBar");
            if (path.isEmpty()) {
                // Sends the tool bar's signal with an empty folder directly, as the answer of a
                // dialog that was confirmed without a choice.
                QMetaObject::invokeMethod(bar, "exportBtnClicked", Q_ARG(QString, QString()));
            } else {
                m_shell.nextFolder = path;
                QVERIFY(Operator::tap(list->findChild<QObject *>("detailsExportButton")));
            }
            leaveDetails();
        }
        const QStringList texts = said();
        // Only binding for the good rows, where the success text must be there word for word. The
        // two lines below hold for all rows: a success shows no failure text, and a failure shows
        // at least one and no success text.
        QVERIFY2(texts.contains(ok ? QStringLiteral("导出成功") : QString()) || !ok, qPrintable(texts.join('|')));
        QCOMPARE(texts.filter(QStringLiteral("导出失败")).isEmpty(), ok);
        QCOMPARE(texts.filter(QStringLiteral("导出成功")).isEmpty(), !ok);
    }

    // Every import says how it went, through the page's import button: "导入成功", or
    // "导入失败" with the reason; never both, never nothing.
    void importsSayHowTheyWent_data()
    {
        QTest::addColumn<int>("subPage");       // -1 the project manager
        QTest::addColumn<QString>("pageName");
        QTest::addColumn<QString>("file");      // on the stick
        QTest::addColumn<QString>("from");      // exported file it copies; "" damaged bytes
        QTest::addColumn<bool>("ok");
        QTest::newRow("point file") << 1 << "robotPointListPage" << "tray4.pts" << "tray.pts" << true;
        QTest::newRow("damaged point file") << 1 << "robotPointListPage" << "bad.pts" << "" << false;
        QTest::newRow("program") << 0 << "programListPage" << "sorter2.pro" << "pick.pro" << true;
        QTest::newRow("joint point file") << 2 << "jointPointListPage" << "JP.pts" << "JP.pts" << true;
        QTest::newRow("damaged joint point file") << 2 << "jointPointListPage" << "bad.pts" << "" << false;
        QTest::newRow("project") << -1 << "projectManagePage" << "Imported2.prj" << "Demo.prj" << true;
        QTest::newRow("damaged project") << -1 << "projectManagePage" << "Broken2.prj" << "" << false;
    }
    void importsSayHowTheyWent()
    {
        QFETCH(int, subPage);
        QFETCH(QString, pageName);
        QFETCH(QString, file);
        QFETCH(QString, from);
        QFETCH(bool, ok);
        sim::projects::seedSample();
        QVERIFY(m_details->readProject("Demo", true));
        const QString usb = sandbox() + "/usb-import";
        QDir(usb).removeRecursively();
        // The exports go into a folder of their own, so that a file can be copied under the very
        // same name: JP.pts goes from export/JP.pts to JP.pts.
        QDir().mkpath(usb + "/export");
        if (from.isEmpty()) {
            // The file is closed when it goes out of scope at the end of this branch, so its bytes
            // are on the disk before the page opens it.
            QFile bad(usb + "/" + file);
            QVERIFY(bad.open(QIODevice::WriteOnly | QIODevice::Truncate));
            bad.write("not JSON, not a project");
        } else if (subPage < 0) {
            QVERIFY(m_manage->exportProject("Demo", usb + "/export"));
            QVERIFY(QFile::copy(usb + "/export/" + from, usb + "/" + file));
        } else {
            m_details->setCurSubIndex(subPage);
            QVERIFY(m_details->doExport(from, usb + "/export"));
            QVERIFY(QFile::copy(usb + "/export/" + from, usb + "/" + file));
        }
        QObject *button = nullptr;
        if (subPage < 0) {
            QMetaObject::invokeMethod(find("projectManagePage"), "refreshList");
            button = find("importButton");
        } else {
            QObject *page = showSubPage(subPage, pageName.toLatin1().constData());
            QVERIFY(page);
            button = page->findChild<QObject *>("detailsImportButton");
        }
        QVERIFY(button);
        m_shell.nextFile = usb + "/" + file;
        // Cleared after the walk to the page, so that only texts caused by the import itself are
        // judged.
        m_messages.clear();
        QVERIFY(Operator::tap(button));
        QStringList texts;
        // Waits for either outcome and not for the expected one, so a wrong message fails at the
        // checks below with a clear reason instead of running into the time limit.
        QTRY_VERIFY_WITH_TIMEOUT(!(texts = said()).filter(QRegularExpression("^导入(成功|失败)")).isEmpty(), 10000);
        QCOMPARE(texts.filter(QStringLiteral("导入成功")).isEmpty(), !ok);
        QCOMPARE(texts.filter(QStringLiteral("导入失败")).isEmpty(), ok);
        // At least one character has to follow 导入失败: the bare words without a reason are not
        // enough.
        if (!ok)
            QVERIFY2(!texts.filter(QRegularExpression("^导入失败.+")).isEmpty(), qPrintable(texts.join('|')));
        if (subPage >= 0)
            leaveDetails();
        // Takes the extra project away again, so that it does not stay in the list for the cases
        // that follow.
        if (subPage < 0 && ok)
            QVERIFY(m_manage->delProject(QStringLiteral("Imported2")));
        sim::projects::seedSample();
    }

    // A refresh keeps the selection on the project's name, wherever its row went.
    void refreshKeepsTheSelectedName()
    {
        for (const char *n : {"Beta", "Alpha"})
            if (!sim::projects::exists(n))
                QVERIFY(m_manage->createProject(QLatin1String(n)));
        QObject *page = find("projectManagePage");
        // The list's order of the start, and no project of this case's own, for the next one.
        const auto asBefore = qScopeGuard([this, page] {
            if (sim::projects::exists("Aardvark"))
                m_manage->delProject(QStringLiteral("Aardvark"));
            page->setProperty("sortType", 0);
        });
        page->setProperty("sortType", 1);   // by name: Alpha, Beta, Demo
        QMetaObject::invokeMethod(page, "refreshList");
        QMetaObject::invokeMethod(page, "selectRow", Q_ARG(QVariant, m_manage->projectIndex("Beta")));
        QCOMPARE(page->property("selectedName").toString(), QStringLiteral("Beta"));
        // By name, Aardvark sorts before Alpha and Beta, so Beta moves one row down. A selection
        // kept by row number would now stand on the project before it.
        QVERIFY(m_manage->createProject(QStringLiteral("Aardvark")));   // lands before Beta
        QVERIFY(Operator::tap(find("refreshButton")));
        QTRY_COMPARE(page->property("selectedName").toString(), QStringLiteral("Beta"));
        QCOMPARE(find("projectList")->property("selectRow").toInt(), m_manage->projectIndex("Beta"));
        QVERIFY(m_manage->delProject(QStringLiteral("Aardvark")));
        QVERIFY(Operator::tap(find("refreshButton")));
        // With Aardvark gone, Beta moves up again, so the selection has to follow the name in both
        // directions.
        QTRY_COMPARE(find("projectList")->property("selectRow").toInt(), m_manage->projectIndex("Beta"));
    }

    // The active project named but not loaded (after a start, or an import over it) opens
    // with its files, and an import over it shows the imported files.
    void theActiveProjectAlwaysShowsItsFiles()
    {
        sim::projects::seedSample();
        // Leaves Demo active by name while none of its files are loaded, the state the first half
        // of this case is about; the next checks confirm both sides of it.
        sim::projects::closeOpenProject();
        QObject *page = find("projectManagePage");
        QMetaObject::invokeMethod(page, "refreshList");
        QCOMPARE(page->property("activeName").toString(), QStringLiteral("Demo"));
        QVERIFY(m_details->loadedProjectName().isEmpty());
        QMetaObject::invokeMethod(page, "openOrAskToSave", Q_ARG(QVariant, QStringLiteral("Demo")));
        QTRY_VERIFY(find("projectDetailsPage")->property("visible").toBool());
        QCOMPARE(m_details->loadedProjectName(), QStringLiteral("Demo"));
        m_details->setCurSubIndex(0);
        QCOMPARE(m_details->readContent().size(), 2);
        leaveDetails();

        // The project on the stick has 60 tray points; the controller's copy is cut to 5.
        const QString usb = sandbox() + "/usb-active";
        QDir(usb).removeRecursively();
        QDir().mkpath(usb);
        QVERIFY(m_manage->exportProject("Demo", usb));
        // The store is cut to five points and read again, so that both the controller and the open
        // project hold 5 while the stick still has 60. An import that replaced the store but kept
        // the loaded project would show up as 5 in the last check.
        std::vector<TarvixBusiness::RobotPointRecord> five = sim::projects::robotPoints("Demo", "tray.pts");
        five.resize(5);
        QVERIFY(sim::projects::setRobotPoints("Demo", "tray.pts", five));
        QVERIFY(m_details->readProject("Demo", true));
        auto *points = g_pContext->GetProject()->robotPointFiles();
        QCOMPARE(int(points->listFilePoints("tray.pts").size()), 5);
        m_shell.nextFile = usb + "/Demo.prj";
        QVERIFY(Operator::tap(find("importButton")));
        QTRY_VERIFY(find("replaceBox") && find("replaceBox")->property("visible").toBool());
        QMetaObject::invokeMethod(find("replaceBox"), "finish", Q_ARG(QVariant, 1));
        QTRY_COMPARE(int(sim::projects::robotPoints("Demo", "tray.pts").size()), 60);
        QCOMPARE(int(points->listFilePoints("tray.pts").size()), 60);   // what the details page shows
    }

    // A controller that hands its names out in GBK: Chinese project names show, are found and
    // open by their names like any other.
    void chineseProjectNamesFromAGbkController()
    {
        const QString name = QStringLiteral("料盘工程");
        // Created while the controller still uses its normal encoding, so only the reading of
        // names is tried with GBK.
        if (!sim::projects::exists(name.toStdString()))
            QVERIFY(m_manage->createProject(name));
        sim::update([](sim::State &s) { s.localTextsInGbk = true; });
        QObject *page = find("projectManagePage");
        QMetaObject::invokeMethod(page, "refreshList");
        QVERIFY2(shownNames().contains(name), qPrintable(shownNames().join(',')));
        QVERIFY(m_manage->projectIndex(name) >= 0);
        QVERIFY(m_manage->isProjectExisted(name));
        QVERIFY(m_manage->checkPathProExisted(sandbox() + "/usb/" + name + ".prj"));
        QMetaObject::invokeMethod(page, "openOrAskToSave", Q_ARG(QVariant, name));
        QTRY_VERIFY(find("projectDetailsPage")->property("visible").toBool());
        QCOMPARE(m_details->getProjectName(), name);
        QCOMPARE(m_details->loadedProjectName(), name);
        leaveDetails();
        // init() resets neither of these two, so the encoding and the active project are put back
        // here.
        sim::update([](sim::State &s) {
            s.localTextsInGbk = false;
            s.activeProject = "Demo";
        });
        // The project just opened must not be the active one when it is deleted, because the
        // active project is refused. Reading Demo first switches away from it.
        QVERIFY(m_details->readProject("Demo", false));
        QVERIFY(m_manage->delProject(name));
    }

    // A refused import names the file, not the stick's whole path.
    void aRefusedImportNamesTheFile()
    {
        // The space in the name is what gets the file refused. Neither the file nor its folders
        // exist, and the deep path is there only to see whether it turns up in the message.
        m_shell.nextFile = sandbox() + "/usb/deep/folder/a b.prj";
        QVERIFY(Operator::tap(find("importButton")));
        const QStringList texts = said();
        QVERIFY2(!texts.filter(QStringLiteral("a b.prj")).isEmpty(), qPrintable(texts.join('|')));
        QVERIFY2(texts.filter(QStringLiteral("deep/folder")).isEmpty(), qPrintable(texts.join('|')));
    }

    // --- tasks -------------------------------------------------------------------------------

    void taskPageSavesAndCompiles()
    {
        QVERIFY(m_details->readProject("Demo", true));
        QObject *page = find("taskManagePage");
        QVERIFY(page);
        QMetaObject::invokeMethod(page, "refresh");
        // Row numbers are task ids: this becomes task 2, next to the sample's task 1, which stays
        // as it is. Those two are all that may be left after the save.
        QVERIFY(setRow(page, 2, "main.pro", 2));
        QVERIFY(setRow(page, 3, "NULL", 1));        // a static task without a program goes
        QVERIFY(setRow(page, 5, "pick.pro", 0));    // a program without a type goes too
        QVERIFY(!setRow(page, 0, "pick.pro", 2));   // row 0 stays the main task
        // The panel's count is not reset between the rows, so the value before the save is kept to
        // compare with.
        const int parses = m_panel.parses;
        QVERIFY(call(page, "save").toBool());
        const auto tasks = sim::projects::tasks("Demo");
        QCOMPARE(tasks.size(), std::size_t(2));
        QCOMPARE(tasks.at(1).id, 2);
        QCOMPARE(tasks.at(1).type, 2);
        QCOMPARE(m_panel.parses, parses + 1);
        QCOMPARE(calls("IProject::removeTask"), 12);   // rows 3 to 14: none, or a program without a type
        // One save means one parse on the controller, however many tasks it added or removed.
        QCOMPARE(calls("IParseService::triggerProjectParse"), 1);
        QVERIFY(!m_shell.operations.filter("任务管理->保存").isEmpty());
    }

    void taskSaveStopsAtTheFirstRefusal()
    {
        QVERIFY(m_details->readProject("Demo", true));
        QVERIFY(m_details->delTask(2));
        QObject *page = find("taskManagePage");
        QMetaObject::invokeMethod(page, "refresh");
        // A valid row, so the save has something to add and really gets to the call that is
        // scripted to fail.
        QVERIFY(setRow(page, 4, "main.pro", 1));
        sim::script("IProject::addTask").failNext(1, 12);
        QVERIFY(!call(page, "save").toBool());
        // After the refused task neither the configuration is written nor a parse started, so the
        // controller does not take up a half-saved set of tasks.
        QCOMPARE(calls("IProject::writeProjectConfig"), 0);
        QCOMPARE(calls("IParseService::triggerProjectParse"), 0);
    }
};

// Supplies main() with the application object and runs the slots. The include after it is needed
// because the classes with Q_OBJECT stand in this source file and not in a header, so their
// generated code has to be compiled here.
QTEST_MAIN(tst_ProjectPages)
#include "tst_ProjectPages.moc"
