// The page and plug-in registry against the real placeholder pages, the real plug-in files
// and the simulated controller. Cases that need a fresh menu run in a child process of this
// program (the menu registry lives for the process).

#include "Proxy/CBodyProxy.h"
#include "ProxyTestSupport.h"

#include <Ambrel/GlobalContext.h>
#include <Confira/ConfiraPages.h>
#include <GProxyBase.h>
#include <Simulator/Sim.h>
#include <TarvixLog/CaptureSink.h>
#include <TarvixLog/Knobs.h>
#include <TarvixLog/TarvixLog.h>

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <cstdio>
#include <memory>

namespace {

// The simulated controller gets its configuration before InitContext() runs, and both callers
// create the registry only after this function has returned. Keep that order when adding steps.
void startLogAndController(bool languageReady)
{
    startTestLog();
    sim::Config config = sim::defaultConfig();
    config.state.languageReady = languageReady;
    sim::configure(config);
    g_pContext->InitContext();
}

// Keeps the lines in the order they were logged, because pluginFiles() compares the whole list,
// order included. The blank at the end of the prefix keeps out words that merely begin with
// "plugin".
QStringList pluginLines(const TarvixLog::CaptureSink &capture)
{
    QStringList lines;
    for (const auto &entry : capture.entries("default")) {
        const QString text = QString::fromStdString(entry.text);
        if (text.startsWith(QLatin1String("plugin ")))
            lines << text;
    }
    return lines;
}

// Works for an area as well as for the "items" of a group. A missing area arrives as an invalid
// variant and gives an empty list; an entry without a title gives an empty string, so positions
// still match the entries.
QStringList titlesOf(const QVariant &items)
{
    QStringList titles;
    for (const QVariant &item : items.toList())
        titles << item.toMap().value(QStringLiteral("title")).toString();
    return titles;
}

// The child: build the registry in the current folder and report what it made.
int runChild()
{
    // Only the exact value "0" turns the language service off; an unset variable counts as ready.
    startLogAndController(qgetenv("TEST_LANGUAGE_READY") != "0");
    // The program's own translation, installed the way the start-up installs it.
    QTranslator translator;
    const QString translation = qEnvironmentVariable("TEST_TRANSLATION");
    // An empty path means no translation. If loading or installing fails, exit code 3 makes
    // runChildIn() return an empty report, so the case fails instead of silently testing
    // untranslated titles.
    if (!translation.isEmpty() && !(translator.load(translation) && QCoreApplication::installTranslator(&translator)))
        return 3;
    // Attached before the registry is built, since the plug-in lines are logged during the
    // construction that follows.
    auto capture = TarvixLog::CaptureSink::attach();
    // Held by a plain pointer so that it can be deleted below while the capture is still attached
    // and can record the destructor's line.
    auto *body = new CBodyProxy;
    const QVariantMap layout = body->getBodyAreaData().toMap();
    QJsonObject report;
    report.insert(QStringLiteral("layout"), QJsonObject::fromVariantMap(layout));
    report.insert(QStringLiteral("pages"), body->pageCount());
    report.insert(QStringLiteral("setting"), QJsonArray::fromStringList(titlesOf(layout.value("SettingArea"))));
    report.insert(QStringLiteral("logs"), QJsonArray::fromStringList(pluginLines(*capture)));
    delete body;
    bool destroyedLogged = false;
    // rfind() with position 0 can match only at the start of the text, so this is a prefix test.
    // Once one entry matches, the flag stays true.
    for (const auto &entry : capture->entries("default"))
        destroyedLogged |= entry.text.rfind("func:~CBodyProxy", 0) == 0;
    report.insert(QStringLiteral("destroyed"), destroyedLogged);
    // The marker lets runChildIn() find the JSON among other output. Nothing may be printed to
    // stdout after it, because the parent parses everything that follows the marker.
    std::fputs(("REPORT:" + QJsonDocument(report).toJson(QJsonDocument::Compact)).constData(), stdout);
    std::fflush(stdout);
    return 0;
}

// Puts the named plug-in files into a working folder.
enum PluginFiles { Both, MarlishMissing, TernovalNotPlugin, TernovalText, Neither };

// Paths from pluginFilePath() are relative and are joined to the given folder. QFile::copy() does
// not overwrite, so the folder must not hold these files yet. With Neither, nothing is written;
// the two broken variants still get a good Marlish file, which shows that one bad file does not
// stop the other from loading.
void preparePlugins(const QString &folder, PluginFiles files)
{
    auto copy = [&](const char *from, const char *baseName) {
        QVERIFY(QFile::copy(QString::fromLocal8Bit(from),
                            folder + QLatin1Char('/') + CBodyProxy::pluginFilePath(QLatin1String(baseName))));
    };
    if (files == Both || files == TernovalNotPlugin || files == TernovalText)
        copy(MARLISH_FILE, "Marlish");
    if (files == Both || files == MarlishMissing)
        copy(TERNOVAL_FILE, "Ternoval");
    if (files == TernovalNotPlugin)
        copy(NOT_A_PLUGIN_FILE, "Ternoval"); // a real shared library without plug-in data
    if (files == TernovalText) {
        // Takes the name of the real library, so that the load is attempted and fails on the
        // content. The file is closed, and its text written out, when it leaves this scope, before
        // any child starts.
        QFile text(folder + QLatin1Char('/') + CBodyProxy::pluginFilePath(QStringLiteral("Ternoval")));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a library\n");
    }
}

// A page of the test whose translated title holds a "/".
class SlashPage : public GProxyBase
{
public:
    // The "->" divides the group from the page title, so the page belongs to 系统设置 under the title
    // "IO/Bus". pathByName() expects that title back as one path element, not split at the slash.
    SlashPage() { context()->RegisterUI(QStringLiteral("SettingArea"), QStringLiteral("qrc:/x.qml"),
                                         QStringLiteral("系统设置->IO/Bus"), QString(), this); }
};

} // namespace

// One registry lives through all the cases of this process, so a case that changes it has to put
// it back, as enabledStates() and backPageIndex() do. Cases that vary the plug-in files, the
// translation or the language service use runChildIn() instead.
class TestCBodyProxy : public QObject
{
    Q_OBJECT

    QTemporaryDir m_work;
    std::unique_ptr<CBodyProxy> m_body;
    // Exists only in this process, so the reports of the children never contain its page.
    std::unique_ptr<SlashPage> m_slash;

private slots:
    void initTestCase()
    {
        QVERIFY(m_work.isValid());
        preparePlugins(m_work.path(), Both);
        // The plug-in paths are relative, so the working folder must be set before the registry is
        // constructed. For a child, setWorkingDirectory() does the same job.
        QVERIFY(QDir::setCurrent(m_work.path()));
        startLogAndController(true);
        m_body = std::make_unique<CBodyProxy>();
        m_slash = std::make_unique<SlashPage>();
    }

    void cleanupTestCase()
    {
        // Taken down in the reverse order of creation, the page before the registry.
        m_slash.reset();
        m_body.reset();
    }

    void pluginFiles_data()
    {
        QTest::addColumn<int>("files");
        QTest::addColumn<QStringList>("pluginTitles");
        QTest::addColumn<QStringList>("lines");
        // The loaders name the files in the working folder.
        const QString marlish = QStringLiteral("%DIR%/") + QFileInfo(CBodyProxy::pluginFilePath("Marlish")).fileName();
        // Ternoval is the file behind 视觉标定 and Marlish the one behind 跟随工艺. In the rows below,
        // Ternoval's load lines come first, then Marlish's, and the qml lines follow after both. A
        // plug-in that fails leaves a single "load failed" line and no qml line.
        const QString ternoval = QStringLiteral("%DIR%/") + QFileInfo(CBodyProxy::pluginFilePath("Ternoval")).fileName();
        QTest::newRow("both present") << int(Both) << QStringList{"视觉标定", "跟随工艺"}
            << QStringList{"plugin load successed:视觉标定", "plugin instantiation successed:" + ternoval,
                           "plugin load successed:跟随工艺", "plugin instantiation successed:" + marlish,
                           "plugin qml:qrc:/VisionCalibration/View/VisionCalibration.qml titleName:视觉标定",
                           "plugin qml:qrc:/FollowCraft/View/FollowCraft.qml titleName:跟随工艺"};
        QTest::newRow("one missing") << int(MarlishMissing) << QStringList{"视觉标定"}
            << QStringList{"plugin load successed:视觉标定", "plugin instantiation successed:" + ternoval,
                           "plugin load failed:跟随工艺",
                           "plugin qml:qrc:/VisionCalibration/View/VisionCalibration.qml titleName:视觉标定"};
        QTest::newRow("library that is no plug-in") << int(TernovalNotPlugin) << QStringList{"跟随工艺"}
            << QStringList{"plugin load failed:视觉标定",
                           "plugin load successed:跟随工艺", "plugin instantiation successed:" + marlish,
                           "plugin qml:qrc:/FollowCraft/View/FollowCraft.qml titleName:跟随工艺"};
        QTest::newRow("text file") << int(TernovalText) << QStringList{"跟随工艺"}
            << QStringList{"plugin load failed:视觉标定",
                           "plugin load successed:跟随工艺", "plugin instantiation successed:" + marlish,
                           "plugin qml:qrc:/FollowCraft/View/FollowCraft.qml titleName:跟随工艺"};
        QTest::newRow("neither") << int(Neither) << QStringList{}
            << QStringList{"plugin load failed:视觉标定", "plugin load failed:跟随工艺"};
    }

    void pluginFiles()
    {
        QFETCH(int, files);
        QFETCH(QStringList, pluginTitles);
        QFETCH(QStringList, lines);
        QTemporaryDir work;
        preparePlugins(work.path(), PluginFiles(files));
        const QJsonObject report = runChildIn(work.path(), true);
        // The temporary folder is known only now, so the rows carry a placeholder. The canonical
        // path is used because a temporary folder may be reached through a symbolic link, while
        // the child reports its resolved working folder.
        lines.replaceInStrings(QStringLiteral("%DIR%"), QFileInfo(work.path()).canonicalFilePath());
        QCOMPARE(report.value("logs").toVariant().toStringList(), lines);
        const QStringList setting = report.value("setting").toVariant().toStringList();
        // The home groups first, in table order; the plug-in pages last, by title.
        QCOMPARE(setting.mid(10), pluginTitles);
        // The same number holds for each row, even with no plug-in file, so plug-in pages are not
        // part of pageCount().
        QCOMPARE(report.value("pages").toInt(), 77);
        QVERIFY(report.value("destroyed").toBool());
    }

    // With the program's English translation installed, the home groups and the pages that
    // register under them meet under the same translated group title, and the plug-in is
    // named by its translated title.
    void groupsAndPluginsAreTranslatedLikeTheirPages()
    {
        QTemporaryDir work;
        preparePlugins(work.path(), Both);
        const QJsonObject report = runChildIn(work.path(), true, QStringLiteral(PENDARA_TEST_TRANSLATION));
        const QVariantMap layout = report.value("layout").toObject().toVariantMap();
        QVERIFY(!layout.isEmpty());
        const QStringList setting = titlesOf(layout.value("SettingArea"));
        QVERIFY2(setting.contains("System settings"), qPrintable(setting.join('|')));
        // Checking that the Chinese title is gone, besides finding the English one, rules out a
        // group that appears twice, once per language.
        QVERIFY(!setting.contains("系统设置"));
        QVERIFY(groupItems(layout, "System settings").contains("LanguageSet"));
        QVERIFY(titlesOf(layout.value("MonitorArea")).contains("IO monitor"));
        QVERIFY(groupItems(layout, "IO monitor", "MonitorArea").contains("MonitorIO"));
        QVERIFY(setting.contains("Vision calibration"));
        QVERIFY(report.value("logs").toVariant().toStringList().contains("plugin load successed:Vision calibration"));
    }

    void languagePageNeedsReadyService()
    {
        QTemporaryDir work;
        const QJsonObject report = runChildIn(work.path(), false);
        // One less than the 77 pages seen with a ready service. The folder has no plug-in files,
        // but the "neither" row of pluginFiles() shows that this does not change the count.
        QCOMPARE(report.value("pages").toInt(), 76);
        const QVariantMap layout = m_body->getBodyAreaData().toMap();
        // In this process the service is ready: the page is in the system settings group.
        QVERIFY(groupItems(layout, "系统设置").contains("LanguageSet"));
        QCOMPARE(m_body->pageCount(), 77);
    }

    void menuHasSixteenGroups()
    {
        const QVariantMap layout = m_body->getBodyAreaData().toMap();
        // QVariantMap keeps its keys sorted, so the expected list has to be alphabetical.
        QCOMPARE(layout.keys(), (QStringList{"CoreArea", "InfoArea", "MonitorArea", "SettingArea"}));
        // The version page is the registry's first page.
        QCOMPARE(titlesOf(layout.value("CoreArea")), (QStringList{"版本信息", "编程", "工程管理"}));
        QCOMPARE(titlesOf(layout.value("MonitorArea")),
                 (QStringList{"全局变量", "IO监控", "通信状态", "伺服状态", "工况监控", "文件管理"}));
        QCOMPARE(titlesOf(layout.value("SettingArea")),
                 (QStringList{"系统设置", "外设配置", "机器人设置", "运动参数", "零点设置", "安装参数",
                              "工作空间", "开发者调试", "调试", "功能安全", "视觉标定", "跟随工艺"}));
        int groups = 0;
        for (const QString area : {"MonitorArea", "SettingArea"}) {
            for (const QVariant &item : layout.value(area).toList())
                groups += item.toMap().contains(QStringLiteral("items")) ? 1 : 0;
        }
        // A group is an entry with "items". The six monitoring entries and the ten home groups of
        // the settings make 6 + 10 = 16; the two plug-in pages are plain pages and add nothing.
        QCOMPARE(groups, 16);
        QCOMPARE(groupItems(layout, "功能安全").size(), 9);
        QCOMPARE(m_body->property("layout"), m_body->getBodyAreaData());
    }

    // A path runs from the area's shown name through the group to the page. A top-level page skips
    // the group, and a core page has no area name in front. An unknown name gives a list with one
    // empty string, not an empty list.
    void pathByName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("path");
        QTest::newRow("page in a settings group") << "连接控制器" << QStringList{"设置", "系统设置", "连接控制器"};
        QTest::newRow("page in a monitoring group") << "MonitorIO" << QStringList{"监控", "IO监控", "MonitorIO"};
        QTest::newRow("top-level settings page") << "跟随工艺" << QStringList{"设置", "跟随工艺"};
        QTest::newRow("core page") << "编程" << QStringList{"编程"};
        QTest::newRow("not registered") << "无此页面" << QStringList{""};
        QTest::newRow("slash in the title") << "IO/Bus" << QStringList{"设置", "系统设置", "IO/Bus"};
    }

    void pathByName()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, path);
        QCOMPARE(m_body->getPathByName(name), path);
    }

    void enabledStates()
    {
        auto *connect = qobject_cast<CConnectController *>(m_body->getObj(QStringLiteral("连接控制器")));
        auto *comSwitch = qobject_cast<PageKit::PlaceholderPageBase *>(m_body->getObj(QStringLiteral("ComSwitch")));
        // qobject_cast gives null for a missing object as well as for one of another class, so
        // this covers both before the pointers are used.
        QVERIFY(connect && comSwitch);
        // Default: no report, so enabled.
        QCOMPARE(m_body->getEnable(QStringLiteral("ComSwitch")), QVariant(true));
        QCOMPARE(m_body->getEnable(QStringLiteral("无此页面")), QVariant(true));

        QSignalSpy changed(comSwitch, &GProxyBase::sigEnabledChanged);
        // A proxy that reports two pages: the flag of the title asked for, and both in a list.
        comSwitch->setEnabledReport({{QStringLiteral("A"), true}, {QStringLiteral("ComSwitch"), false}});
        // One report naming two pages raises a single signal, not one for each page.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(m_body->getEnable(QStringLiteral("ComSwitch")), QVariant(false));
        // The result can be longer than the list of titles, because a page adds every flag it
        // reports. Here 连接控制器 gives true by default, ComSwitch gives true for "A" and false for
        // itself, and the unknown title gives true: four values for three titles.
        QCOMPARE(m_body->getEnableList({"连接控制器", "ComSwitch", "无此页面"}),
                 (QVariantList{true, true, false, true}));
        connect->setEnabledReport({{QStringLiteral("连接控制器"), false}});
        QCOMPARE(m_body->getEnable(QStringLiteral("连接控制器")), QVariant(false));
        QCOMPARE(m_body->getEnableList({"连接控制器"}), QVariantList{false});
        // An empty report brings back the enabled default, which later cases on the shared
        // registry can then rely on.
        connect->setEnabledReport({});
        comSwitch->setEnabledReport({});
        QCOMPARE(m_body->getEnable(QStringLiteral("ComSwitch")), QVariant(true));
    }

    // An empty pageClass stands for a null object, since objectsForQml() turns null into an empty
    // string before comparing.
    void objectsForQml_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("pageClass");
        QTest::newRow("settings page") << "SafeCardInfo" << "CSafeCardInfoProxy";
        QTest::newRow("editor") << "编程" << "CEditorProxy";
        QTest::newRow("home group") << "系统设置" << "";
        QTest::newRow("project manager, no proxy") << "工程管理" << "";
        QTest::newRow("plug-in page, no proxy") << "跟随工艺" << "";
    }

    void objectsForQml()
    {
        QFETCH(QString, title);
        QFETCH(QString, pageClass);
        QObject *object = m_body->getObj(title);
        QCOMPARE(object ? object->property("pageClass").toString() : QString(), pageClass);
        // Without explicit C++ ownership, the QML engine may take over a parentless object
        // returned from an invokable method and delete it while C++ still uses it.
        if (object)
            QCOMPARE(QQmlEngine::objectOwnership(object), QQmlEngine::CppOwnership);
    }

    // Writes through the property and reads through the getter, then the other way round, and
    // leaves the index at 0 as it was found.
    void backPageIndex()
    {
        QCOMPARE(m_body->getBackPageIdx(), 0);
        QVERIFY(m_body->setProperty("backPageIdx", 1));
        QCOMPARE(m_body->getBackPageIdx(), 1);
        m_body->setBackPageIdx(0);
        QCOMPARE(m_body->property("backPageIdx").toInt(), 0);
    }

private:
    // Group titles are read as UTF-8 because they may be Chinese; area keys are plain ASCII. An
    // unknown area or group gives an empty list, so a contains() check on it fails.
    static QStringList groupItems(const QVariantMap &layout, const char *group, const char *area = "SettingArea")
    {
        for (const QVariant &item : layout.value(QString::fromLatin1(area)).toList()) {
            if (item.toMap().value("title").toString() == QString::fromUtf8(group))
                return titlesOf(item.toMap().value("items"));
        }
        return {};
    }

    // Starts this same program again with the given folder as working folder. A timeout, a
    // non-zero exit code or a missing marker gives an empty object, with a warning in the test
    // output; the callers' comparisons then fail.
    QJsonObject runChildIn(const QString &folder, bool languageReady, const QString &translation = QString())
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Must equal the childName that main() passes, otherwise the child would run the test
        // cases and start children of its own.
        env.insert(QStringLiteral("TEST_CHILD"), QStringLiteral("1"));
        env.insert(QStringLiteral("TEST_LANGUAGE_READY"), languageReady ? "1" : "0");
        env.insert(QStringLiteral("TEST_TRANSLATION"), translation);
        // A sandbox inside the case's own folder keeps the child's log apart from that of the
        // parent and of other children.
        env.insert(QStringLiteral("PENDARA_SANDBOX"), folder + QStringLiteral("/sandbox"));
        child.setProcessEnvironment(env);
        child.setWorkingDirectory(folder);
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        if (!child.waitForFinished(30000)) {
            child.kill();
            // Waits for the killed process to end before the QProcess object is destroyed.
            child.waitForFinished();
            qWarning("child did not end");
            return {};
        }
        const QByteArray out = child.readAllStandardOutput();
        // Searches from the end, so an earlier occurrence of the marker in other output is passed
        // over.
        const int start = out.lastIndexOf("REPORT:");
        if (child.exitCode() != 0 || start < 0) {
            qWarning("child failed: %s %s", out.constData(), child.readAllStandardError().constData());
            return {};
        }
        // 7 is the length of "REPORT:", so parsing starts at the opening brace.
        return QJsonDocument::fromJson(out.mid(start + 7)).object();
    }
};

int main(int argc, char **argv)
{
    return runTestsOrChild<TestCBodyProxy>(argc, argv, "1", runChild);
}

#include "tst_CBodyProxy.moc"
