// The page and menu registry: menu building, proxies, paths and boot checks.

#include <GProxyBase.h>
#include <MenuRegistry_p.h>

#include "LogSandbox.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QPointer>
#include <QtCore/QTranslator>
#include <QtGui/QGuiApplication>
#include <QtTest/QtTest>

#include <map>

using namespace TarvixLog;

namespace {

// Adds nothing to the base; the tests create instances to compare their addresses with what
// getProxy() returns.
class Page : public GProxyBase
{
    Q_OBJECT
public:
    using GProxyBase::GProxyBase;
};

// Stands where the boot proxy does: takes the checks by meta-object invocation.
class BootTaker : public GProxyBase
{
    Q_OBJECT
public:
    // Q_INVOKABLE gives the method its meta-object entry; without it this class would behave like
    // NoBootMethod below.
    Q_INVOKABLE int registerBootFunction(BootCallback callback, void *userData)
    {
        // The check is kept, not run, so that bootChecks() can call it later and count the calls.
        callbacks.push_back(std::move(callback));
        lastUserData = userData;
        return result;
    }
    std::vector<BootCallback> callbacks;
    // Starts as a non-null address that is never dereferenced, so an untouched field differs from
    // a null passed in.
    void *lastUserData = reinterpret_cast<void *>(1);
    int result = 0;
};

// A real proxy that lacks registerBootFunction(), so the lookup by name has to fail; the "plain"
// row expects -1 and a logged error.
class NoBootMethod : public GProxyBase
{
    Q_OBJECT
};

// Translates two area captions in the context "Pendara" and leaves other texts to Qt.
class Captions : public QTranslator
{
public:
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        // A null string means "no translation here": Qt then asks the next translator and finally
        // falls back to the source text.
        if (qstrcmp(context, "Pendara") != 0)
            return QString();
        if (QString::fromUtf8(source) == QStringLiteral("设置"))
            return QStringLiteral("Settings");
        if (QString::fromUtf8(source) == QStringLiteral("监控"))
            return QStringLiteral("Monitoring");
        return QString();
    }
    // The base class reports empty while no file is loaded, and Qt sends no language change event
    // for an empty translator.
    bool isEmpty() const override { return false; }
};

// Turns a layout into one comparable string: QJsonObject sorts its keys and the compact form has
// no whitespace. A value that is no map becomes "{}".
QString compact(const QVariant &layout)
{
    return QString::fromUtf8(
        QJsonDocument(QJsonObject::fromVariantMap(layout.toMap())).toJson(QJsonDocument::Compact));
}

// The parameters run info, core, monitor, setting, but the text lists the keys alphabetically as
// compact() does. So areas("a", "b", "", "") puts b under CoreArea and a under InfoArea.
QString areas(const QString &info, const QString &core, const QString &monitor,
              const QString &setting)
{
    return QStringLiteral("{\"CoreArea\":[%1],\"InfoArea\":[%2],\"MonitorArea\":[%3],\"SettingArea\":[%4]}")
        .arg(core, info, monitor, setting);
}

// The keys must stay in alphabetical order to match compact(). Arguments are inserted without JSON
// escaping, so they must not contain quotes or backslashes.
QString page(const QString &title, const QString &icon, const QString &qml)
{
    return QStringLiteral("{\"icon\":\"%1\",\"qml\":\"%2\",\"title\":\"%3\",\"visibled\":true}")
        .arg(icon, qml, title);
}

// A group has "items" where a page has "qml". The items are finished page() texts, joined with ","
// by the caller.
QString group(const QString &title, const QString &icon, const QString &items)
{
    return QStringLiteral("{\"icon\":\"%1\",\"items\":[%2],\"title\":\"%3\",\"visibled\":true}")
        .arg(icon, items, title);
}

} // namespace

class TestMenuRegistry : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void registrations_data();
    void registrations();
    void captionsAreTranslated();
    void proxiesThatAreNoProxiesOrAreGone();
    void bootChecks_data();
    void bootChecks();

private:
    std::unique_ptr<LogSandbox> m_logs;
    CaptureSink *m_capture = nullptr;
};

// Qt Test calls this before each test function and each data row, so log lines of one row cannot
// satisfy the next.
void TestMenuRegistry::init()
{
    m_logs = std::make_unique<LogSandbox>();
    m_capture = &m_logs->capture();
}

// Runs after a failed row too. m_capture is not reset here, so it must not be used until init()
// sets it again.
void TestMenuRegistry::cleanup()
{
    m_logs.reset();
}

void TestMenuRegistry::registrations_data()
{
    // Each registration: "area|qml|title|icon|proxy name ('' for none)".
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QStringList>("proxies");  // "title=proxy name", "title=" for none
    QTest::addColumn<QStringList>("paths");    // "title=path"
    // Compared as a whole map, so an empty list demands that there are no groups; proxies and
    // paths check just the titles they name.
    QTest::addColumn<QStringList>("groups");   // "group=title,title"
    QTest::addColumn<QStringList>("logs");     // "level|text", each must be logged

    QTest::newRow("nothing registered")
        << QStringList{} << areas("", "", "", "") << QStringList{"boot="}
        << QStringList{"系统设置="} << QStringList{} << QStringList{};

    // The first call has no qml and so declares a group with its own icon; the later page does not
    // replace sys.svg with lang.svg. Paths in this area start with the caption 设置.
    QTest::newRow("home group, then a page in it")
        << QStringList{"SettingArea||系统设置|sys.svg|", "SettingArea|qrc:/Lang.qml|系统设置->语言设置|lang.svg|P1"}
        << areas("", "", "", group("系统设置", "sys.svg", page("语言设置", "lang.svg", "qrc:/Lang.qml")))
        << QStringList{"语言设置=P1", "系统设置="}
        << QStringList{"语言设置=设置/系统设置/语言设置", "系统设置=设置/系统设置"}
        << QStringList{"系统设置=语言设置"}
        << QStringList{"2|RegisterUI  Area:SettingArea Qml:qrc:/Lang.qml Title:系统设置->语言设置",
                       "1|Create group 系统设置 value 语言设置"};

    QTest::newRow("a new group takes its first page's icon")
        << QStringList{"MonitorArea|qrc:/IO.qml|IO监控->数字IO|io.svg|P1"}
        << areas("", "", group("IO监控", "io.svg", page("数字IO", "io.svg", "qrc:/IO.qml")), "")
        << QStringList{"数字IO=P1"}
        << QStringList{"数字IO=监控/IO监控/数字IO", "IO监控=监控/IO监控"}
        << QStringList{"IO监控=数字IO"} << QStringList{"1|Add group:IO监控", "1|Add title:数字IO qml:qrc:/IO.qml"};

    // The second call changes the proxy to P2 but leaves the menu entry as it was, with a.qml and
    // no icon. CoreArea adds no caption, so the path is the bare title.
    QTest::newRow("the same page twice")
        << QStringList{"CoreArea|a.qml|工程管理||P1", "CoreArea|b.qml|工程管理|x.svg|P2"}
        << areas("", page("工程管理", "", "a.qml"), "", "")
        << QStringList{"工程管理=P2"} << QStringList{"工程管理=工程管理"} << QStringList{}
        << QStringList{"1|exist title:工程管理"};

    // One "->" at most is accepted. The whole registration is refused: no menu entry, no proxy and
    // no path for the parts, and an error in the log (level 4).
    QTest::newRow("two separators")
        << QStringList{"InfoArea|a.qml|A->B->C||P1"} << areas("", "", "", "")
        << QStringList{"C=", "B=", "A->B->C="} << QStringList{"C=", "A=", "B="} << QStringList{}
        << QStringList{"4|title 'A->B->C' invalid"};

    // The page does reach the menu, yet looking up the empty title gives neither proxy P1 nor a
    // path.
    QTest::newRow("empty title")
        << QStringList{"CoreArea|e.qml|||P1"} << areas("", page("", "", "e.qml"), "", "")
        << QStringList{"="} << QStringList{"=", "x="} << QStringList{} << QStringList{};

    // Here the empty title does have a path, the group's name plus a slash. The expected "组="
    // splits into a list of one empty title, not an empty list.
    QTest::newRow("empty page part of a group")
        << QStringList{"CoreArea|e.qml|组->||P1"} << areas("", group("组", "", page("", "", "e.qml")), "", "")
        << QStringList{"=", "组="} << QStringList{"=组/"} << QStringList{"组="}
        << QStringList{"1|Create group 组 value "};

    // Area names are case-sensitive: "settingarea" counts as unknown just like "empty", and both
    // pages land in SettingArea.
    QTest::newRow("an unknown area files under settings")
        << QStringList{"empty|p.qml|页面||", "settingarea|q.qml|页面二||"}
        << areas("", "", "", page("页面", "", "p.qml") + "," + page("页面二", "", "q.qml"))
        << QStringList{} << QStringList{"页面=设置/页面"} << QStringList{} << QStringList{};

    QTest::newRow("a group without pages stays out of the menu")
        << QStringList{"SettingArea||机器人设置|r.svg|"} << areas("", "", "", "")
        << QStringList{} << QStringList{"机器人设置=设置/机器人设置"} << QStringList{} << QStringList{};

    // The page 版本 already holds the name, so no group is made and 详情 gets no path or menu entry.
    // Its proxy P2 can still be looked up.
    QTest::newRow("a group named like a page")
        << QStringList{"InfoArea|v.qml|版本||P1", "InfoArea|w.qml|版本->详情||P2"}
        << areas(page("版本", "", "v.qml"), "", "", "")
        << QStringList{"版本=P1", "详情=P2"} << QStringList{"详情=", "版本=版本"} << QStringList{}
        << QStringList{"3|------current item name:版本 return"};

    QTest::newRow("menu order is registration order")
        << QStringList{"CoreArea|b.qml|乙||", "CoreArea|a.qml|甲||", "InfoArea|i.qml|信息->状态||"}
        << areas(group("信息", "", page("状态", "", "i.qml")), page("乙", "", "b.qml") + "," + page("甲", "", "a.qml"), "", "")
        << QStringList{} << QStringList{"状态=信息/状态", "甲=甲"} << QStringList{} << QStringList{};

    // The group keeps a.svg from its first page. Registering B again changes its proxy to P3 but
    // not its b.qml. C is in the menu but not in groups(), because it came without a proxy.
    QTest::newRow("pages appended to a group")
        << QStringList{"SettingArea|a.qml|G->A|a.svg|P1", "SettingArea|b.qml|G->B|b.svg|P2",
                       "SettingArea|b2.qml|G->B||P3", "SettingArea|c.qml|G->C||"}
        << areas("", "", "", group("G", "a.svg", page("A", "a.svg", "a.qml") + "," + page("B", "b.svg", "b.qml") + "," + page("C", "", "c.qml")))
        << QStringList{"A=P1", "B=P3", "C="} << QStringList{"B=设置/G/B"} << QStringList{"G=A,B"}
        << QStringList{"1|Append B to G", "1|exist title:B"};

    // Without care the group's title would enter the menu order twice, and a menu order
    // longer than its table empties the whole area.
    QTest::newRow("a group given a page of its own name")
        << QStringList{"SettingArea||组||", "SettingArea|x.qml|组->页||", "SettingArea|g.qml|组|g.svg|"}
        << areas("", "", "", group("组", "g.svg", page("页", "", "x.qml")))
        << QStringList{} << QStringList{"页=设置/组/页"} << QStringList{} << QStringList{"1|Modify 组 "};

    // Both pages stay in the menu, but getPath() knows the title alone and can return one path:
    // here that of MonitorArea, registered first.
    QTest::newRow("the same page title in two areas")
        << QStringList{"MonitorArea|m.qml|日志||", "CoreArea|c.qml|日志||"}
        << areas("", page("日志", "", "c.qml"), page("日志", "", "m.qml"), "")
        << QStringList{} << QStringList{"日志=监控/日志"} << QStringList{} << QStringList{};
}

void TestMenuRegistry::registrations()
{
    QFETCH(QStringList, calls);
    QFETCH(QString, layout);
    QFETCH(QStringList, proxies);
    QFETCH(QStringList, paths);
    QFETCH(QStringList, groups);
    QFETCH(QStringList, logs);

    MenuRegistry registry;
    // Owns the proxies by name until the comparisons are done. Declared after the registry, so the
    // pages are destroyed before it.
    std::map<QString, std::unique_ptr<Page>> made;
    for (const QString &call : calls) {
        const QStringList f = call.split('|');
        // split() keeps empty fields, so "CoreArea|e.qml|||P1" still gives five. The check guards
        // the indexing below.
        QCOMPARE(f.size(), 5);
        Page *proxy = nullptr;
        if (!f[4].isEmpty()) {
            // A name used twice in one row would destroy the earlier page, so each registration
            // with a proxy needs its own name.
            made[f[4]] = std::make_unique<Page>();
            proxy = made[f[4]].get();
        }
        registry.RegisterUI(f[0], f[1], f[2], f[3], proxy);
    }

    QCOMPARE(compact(registry.getLayout()), layout);

    for (const QString &p : proxies) {
        const QString title = p.section('=', 0, 0);
        const QString name = p.section('=', 1);
        // An empty name expects null; at() throws if a row names a proxy that its calls did not
        // create.
        GProxyBase *expected = name.isEmpty() ? nullptr : made.at(name).get();
        QCOMPARE(registry.getProxy(title), expected);
    }
    for (const QString &p : paths)
        QCOMPARE(registry.getPath(p.section('=', 0, 0)), p.section('=', 1));

    std::map<QString, QStringList> expectedGroups;
    for (const QString &g : groups)
        expectedGroups[g.section('=', 0, 0)] = g.section('=', 1).split(',');
    QCOMPARE(registry.groups(), expectedGroups);

    for (const QString &line : logs) {
        // The number before the first "|" is an spdlog level: 1 debug, 2 info, 3 warn, 4 err.
        // Further log lines do not fail the row.
        const auto level = spdlog::level::level_enum(line.section('|', 0, 0).toInt());
        const std::string text = line.section('|', 1).toStdString();
        QVERIFY2(m_capture->contains("default", level, text), text.c_str());
    }
}

// Area captions are translated, titles are not: 系统设置 stays as registered inside
// "Settings/系统设置/语言设置".
void TestMenuRegistry::captionsAreTranslated()
{
    Captions captions;
    QCoreApplication::installTranslator(&captions);
    MenuRegistry registry;
    registry.RegisterUI("SettingArea", "", "系统设置", "", nullptr);
    registry.RegisterUI("SettingArea", "l.qml", "系统设置->语言设置", "", nullptr);
    registry.RegisterUI("MonitorArea", "io.qml", "IO", "", nullptr);
    registry.RegisterUI("CoreArea", "c.qml", "编程", "", nullptr);
    QCOMPARE(registry.getPath("语言设置"), QStringLiteral("Settings/系统设置/语言设置"));
    QCOMPARE(registry.getPath("IO"), QStringLiteral("Monitoring/IO"));
    QCOMPARE(registry.getPath("编程"), QStringLiteral("编程"));
    // The path changes back without a new registration, which shows that the caption is translated
    // at each getPath() call and not stored.
    QCoreApplication::removeTranslator(&captions);
    QCOMPARE(registry.getPath("IO"), QStringLiteral("监控/IO"));
}

void TestMenuRegistry::proxiesThatAreNoProxiesOrAreGone()
{
    MenuRegistry registry;
    QObject plain;
    // A QObject that is no GProxyBase still registers its page, but getProxy() yields null for it.
    registry.RegisterUI("CoreArea", "p.qml", "普通", "", &plain);
    QVERIFY(!registry.getProxy("普通"));

    auto gone = std::make_unique<Page>();
    registry.RegisterUI("CoreArea", "g.qml", "已销毁", "", gone.get());
    QCOMPARE(registry.getProxy("已销毁"), gone.get());
    // The page dies while registered; getProxy() must then return null and not the old address.
    gone.reset();
    QVERIFY(!registry.getProxy("已销毁"));
    // The page itself stays in the menu.
    QVERIFY(compact(registry.getLayout()).contains("已销毁"));
}

void TestMenuRegistry::bootChecks_data()
{
    QTest::addColumn<QString>("bootKind");  // none, taker, plain, object
    QTest::addColumn<bool>("emptyCallback");
    QTest::addColumn<int>("takerResult");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("failureLogged");

    // A missing boot proxy gives -1 silently; an empty callback gives 0 whether or not there is a
    // boot proxy.
    QTest::newRow("no boot proxy") << "none" << false << 0 << -1 << false;
    QTest::newRow("empty callback, no boot proxy") << "none" << true << 0 << 0 << false;
    QTest::newRow("empty callback, boot proxy") << "taker" << true << 0 << 0 << false;
    QTest::newRow("boot proxy takes it") << "taker" << false << 0 << 0 << false;
    // The unusual 5 shows that the proxy's own result comes back unchanged, not just success or
    // failure.
    QTest::newRow("boot proxy result passed on") << "taker" << false << 5 << 5 << false;
    QTest::newRow("boot proxy without the method") << "plain" << false << 0 << -1 << true;
    // A plain QObject under "boot" counts as no boot proxy: -1, with no error logged, unlike the
    // row above.
    QTest::newRow("boot is no proxy") << "object" << false << 0 << -1 << false;
}

void TestMenuRegistry::bootChecks()
{
    QFETCH(QString, bootKind);
    QFETCH(bool, emptyCallback);
    QFETCH(int, takerResult);
    QFETCH(int, expected);
    QFETCH(bool, failureLogged);

    MenuRegistry registry;
    BootTaker taker;
    taker.result = takerResult;
    NoBootMethod plain;
    QObject object;
    // The boot proxy is found by the title "boot"; for "none" nothing is registered.
    if (bootKind == "taker")
        registry.RegisterUI("empty", "", "boot", "", &taker);
    else if (bootKind == "plain")
        registry.RegisterUI("empty", "", "boot", "", &plain);
    else if (bootKind == "object")
        registry.RegisterUI("empty", "", "boot", "", &object);
    // Drops the lines logged by RegisterUI, which would otherwise break the check for an empty log
    // below.
    m_capture->clear();

    int calls = 0;
    BootCallback check;
    if (!emptyCallback) {
        // The result tells which user data arrived: -2 for a pointer, -1 for null.
        check = [&calls](void *userData, QString &message) {
            ++calls;
            message = QStringLiteral("布局文件缺失");
            return userData ? -2 : -1;
        };
    }
    int marker = 0;
    QCOMPARE(registry.registerBootFunction(check, &marker), expected);
    QCOMPARE(m_capture->contains("default", spdlog::level::err, "register boot failed"),
             failureLogged);
    if (!failureLogged)
        QVERIFY(m_capture->entries().empty());

    // An empty callback must not reach the taker, even though the call reports 0.
    const bool taken = bootKind == "taker" && !emptyCallback;
    QCOMPARE(taker.callbacks.size(), std::size_t(taken ? 1 : 0));
    if (taken) {
        QCOMPARE(taker.lastUserData, static_cast<void *>(&marker));
        QString message;
        QCOMPARE(taker.callbacks[0](nullptr, message), -1);
        QCOMPARE(message, QStringLiteral("布局文件缺失"));
        // The direct call above is the one call counted; had registering run the check as well,
        // this would be 2.
        QCOMPARE(calls, 1);
    }
}

// The .moc include that follows is needed because the Q_OBJECT classes are defined in this source
// file.
QTEST_MAIN(TestMenuRegistry)
#include "tst_menuregistry.moc"
