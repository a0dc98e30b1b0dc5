// The placeholder page libraries against the simulated controller: every class registers its
// menu entry from the one table, and the root-context objects the shell's QML uses answer
// from the controller.

#include <Confira/ConfiraPages.h>
#include <PageKit/PageTable.h>
#include <Quillan/QuillanPages.h>
#include <Survan/SurvanPages.h>

#include <Ambrel/GlobalContext.h>
#include <Simulator/Sim.h>
#include <TarvixBusiness/IConnection.h>
#include <TarvixBusiness/IController.h>

#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QtTest>

#include <set>

// Reads the page table directly, then creates some page proxies and follows their properties and
// signals while the simulator's state changes. The proxies register themselves in the root context
// of an engine they share, which is where the tests look them up. The context must be initialized
// before any page is made, and the link starts down so that connecting can be seen as a change.
// Changes made through sim::update reach the proxies later, so most results are awaited with the
// event loop running.
class TestPages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        sim::Config config = sim::defaultConfig();
        config.state.link = 0;
        sim::configure(config);
        QVERIFY(g_pContext->InitContext());
    }

    void tableNamesEachClassOnce()
    {
        int count = 0;
        const PageKit::PageEntry *entries = PageKit::pageEntries(&count);
        QCOMPARE(count, 75); // the editor, six monitoring and sixty-eight settings pages
        std::set<std::string> classes;
        std::set<std::string> titles;
        for (int i = 0; i < count; ++i) {
            classes.insert(entries[i].className);
            titles.insert(entries[i].title);
            // Compares addresses: the lookup has to return the table's own entry, not merely one
            // with equal text.
            QVERIFY(PageKit::pageEntry(entries[i].className) == &entries[i]);
        }
        QCOMPARE(int(classes.size()), count);
        QCOMPARE(int(titles.size()), count); // titles find proxies: they must not collide
        // An unknown class name gives null, which callers of the lookup have to expect.
        QVERIFY(!PageKit::pageEntry("CNoSuchPage"));
    }

    // One page from each of the three libraries, told apart by its area; the area also decides
    // which class the test creates.
    void pageTexts_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("area");
        QTest::addColumn<QString>("qml");
        QTest::newRow("editor") << "编程" << "CoreArea" << "qrc:/Quillan/Placeholder.qml";
        QTest::newRow("monitoring") << "MonitorIO" << "MonitorArea" << "qrc:/Survan/Placeholder.qml";
        QTest::newRow("settings") << "连接控制器" << "SettingArea" << "qrc:/Confira/Placeholder.qml";
    }

    void pageTexts()
    {
        QFETCH(QString, title);
        QFETCH(QString, area);
        QFETCH(QString, qml);
        std::unique_ptr<IPlugin> page;
        if (area == "CoreArea")
            page.reset(new CEditorProxy);
        else if (area == "MonitorArea")
            page.reset(new CMonitorIO);
        else
            page.reset(new CConnectController);
        QCOMPARE(page->titleName(), title);
        QCOMPARE(page->getArea(), area);
        QCOMPARE(page->getQml(), qml);
        // Dropping the four characters "qrc:" and putting ":" in front turns the URL into a
        // resource path, for example ":/Quillan/Placeholder.qml", which QFile can look up.
        QVERIFY(QFile::exists(":" + qml.mid(4))); // the page file is in the library
        QVERIFY(page->pluginName().startsWith('C'));
    }

    void rootContextObjects()
    {
        CEditorProxy editor;
        CConnectController connect;
        CLanguageSetProxy language;
        // Taken from the editor's engine, yet it must hold the objects of the other two pages as
        // well, so this also shows that they share one engine.
        QQmlContext *root = editor.engine()->rootContext();
        QCOMPARE(root->contextProperty("_editor").value<QObject *>(), &editor);
        QCOMPARE(root->contextProperty("m_connect").value<QObject *>(), &connect);
        QCOMPARE(root->contextProperty("_lanset").value<QObject *>(), &language);

        QCOMPARE(editor.getRunMode(), 0); // programming
        QVERIFY(!connect.getConnectStatus());
        // The spy has to exist before the link comes up, or the single signal sent on connecting
        // could be missed.
        QSignalSpy projectRead(&connect, &CConnectController::sigReadProjectStatusChanged);
        // The active project is set before connecting, so that the connection finds one and
        // reports status 1 exactly once.
        sim::update([](sim::State &s) { s.activeProject = "demo"; });
        sim::link::connectNow();
        QTRY_VERIFY(connect.getConnectStatus());
        QTRY_COMPARE(projectRead.count(), 1);
        QCOMPARE(projectRead.at(0).at(0).toInt(), 1);

        QCOMPARE(language.languageNameList(), (QStringList{"English", "简体中文"}));
        QCOMPARE(language.currentLanguageName(), QStringLiteral("简体中文"));
        // When the languages are not ready the page answers with an empty list and an empty name
        // rather than the earlier values.
        sim::update([](sim::State &s) { s.languageReady = false; });
        QCOMPARE(language.languageNameList(), QStringList());
        QCOMPARE(language.currentLanguageName(), QString());
    }

    // The editor's run mode: 0 editing, 1 debugging, 2 whenever the controller runs in
    // automatic mode; each change is reported once.
    void editorRunMode()
    {
        CEditorProxy editor;
        QSignalSpy changed(&editor, &CEditorProxy::sigRunModeChanged);
        // Puts the editor in a known state first. The flush lets the resulting signals arrive and
        // the clear drops them, so the count of one below belongs to the switch to automatic mode
        // alone.
        sim::update([](sim::State &s) { s.debugMode = 0; s.deviceMode = TarvixBusiness::DeviceMode_ManualLow; });
        sim::flush();
        changed.clear();
        sim::update([](sim::State &s) { s.deviceMode = TarvixBusiness::DeviceMode_Auto; });
        QTRY_COMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toInt(), 2);
        QCOMPARE(editor.getRunMode(), 2);
        // Both values change in one update: once automatic mode ends, the debug flag decides and
        // the mode goes from 2 to 1, not back to 0.
        sim::update([](sim::State &s) { s.deviceMode = TarvixBusiness::DeviceMode_ManualLow; s.debugMode = 1; });
        QTRY_COMPARE(editor.getRunMode(), 1);
        // Looks at the last value and not at the count, so this step does not depend on how many
        // signals came before it.
        QTRY_COMPARE(changed.last().at(0).toInt(), 1);
        sim::update([](sim::State &s) { s.debugMode = 0; });
        QTRY_COMPARE(changed.last().at(0).toInt(), 0);
        QVERIFY(editor.engine()->rootContext()->contextProperty("_instruction").value<QObject *>());
    }
};

int main(int argc, char **argv)
{
    // Declared ahead of the test object so that it exists before any page or engine is created and
    // is destroyed after them.
    QGuiApplication app(argc, argv);
    TestPages test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_Pages.moc"
