// The page interface and its template base, on real proxies of the one QML engine.

#include "CPluginBase.h"

#include <GProxyBase.h>

#include <QtCore/QPointer>
#include <QtGui/QGuiApplication>
#include <QtTest/QtTest>

namespace {

// Exercises the IPlugin interface as CPluginBase implements it, on small classes that each vary
// one thing: a page with texts, a page with its own name, an object that declares the interface to
// Qt, and a plain struct. The tests mostly call through an IPlugin pointer, so they see what a
// caller knowing just the interface gets. They cover the defaults, the texts, destruction, Qt's
// casts and copying.
class PlainPage : public GProxyBase, public CPluginBase<PlainPage>
{
    Q_OBJECT
public:
    explicit PlainPage(bool *destroyed = nullptr, QObject *parent = nullptr)
        : GProxyBase(parent), m_destroyed(destroyed)
    {
        m_titleName = QStringLiteral("版本信息");
        m_icon = QStringLiteral(":/resource/version.svg");
        m_area = QStringLiteral("InfoArea");
        m_qml = QStringLiteral("qrc:/Qml/VersionInfo.qml");
    }
    ~PlainPage() override
    {
        if (m_destroyed)
            *m_destroyed = true;
    }

private:
    // Not owned and may be null. The destructor writes through it, so the flag has to outlive the
    // page.
    bool *m_destroyed;
};

// Overrides the name alone and sets no texts, so it also serves as the page whose title, icon,
// area and QML path are empty.
class RenamedPage : public GProxyBase, public CPluginBase<RenamedPage>
{
    Q_OBJECT
public:
    QString pluginName() const override { return QStringLiteral("renamed"); }
};

// A plug-in file's root object declares the interface; built-in pages do not.
class PluginRoot : public QObject, public CPluginBase<PluginRoot>
{
    Q_OBJECT
    Q_INTERFACES(IPlugin)
};

// Has no QObject base, because a QObject cannot be copied; this is what lets copiesCarryTheTexts()
// copy and assign it.
struct TextsOnly : CPluginBase<TextsOnly> {
    void set(const QString &t) { m_titleName = t; m_qml = t + ".qml"; }
};

} // namespace

class TestPluginBase : public QObject
{
    Q_OBJECT

private slots:
    void defaultsOfAPageThatOverridesNothing();
    void pageTextsComeFromTheConstructor();
    void pluginInfoFollowsAnOverriddenName();
    void deletingThroughTheInterfaceDestroysTheWholePage();
    void metaCastsToTheInterface();
    void copiesCarryTheTexts();
};

void TestPluginBase::defaultsOfAPageThatOverridesNothing()
{
    PlainPage page;
    IPlugin *plugin = &page;
    QVERIFY(plugin->PluginInit());
    QVERIFY(plugin->PluginUnInit());
    QVERIFY(plugin->SetData({1, 2}, "key"));
    QVERIFY(plugin->GetData("key").isEmpty());
    QCOMPARE(plugin->PluginVersion(), QStringLiteral("undefined"));
    QVERIFY(!plugin->invokeFunc("anything", {}).isValid());
    QVERIFY(plugin->reservedText().isEmpty());
    // These three return nothing to compare; the test just needs the default versions to be
    // callable.
    plugin->OnInvokeFunc("anything", {});
    plugin->NotifyStatus(QVariant(3));
    plugin->OnNotifyed("x");
    // The run-time name of the whole object, not of the interface part.
    QVERIFY2(plugin->pluginName().contains("PlainPage"), qPrintable(plugin->pluginName()));
    QCOMPARE(plugin->pluginInfo(), plugin->pluginName());
}

void TestPluginBase::pageTextsComeFromTheConstructor()
{
    PlainPage page;
    IPlugin *plugin = &page;
    QCOMPARE(plugin->titleName(), QStringLiteral("版本信息"));
    QCOMPARE(plugin->iCon(), QStringLiteral(":/resource/version.svg"));
    QCOMPARE(plugin->getArea(), QStringLiteral("InfoArea"));
    QCOMPARE(plugin->getQml(), QStringLiteral("qrc:/Qml/VersionInfo.qml"));

    RenamedPage empty;
    QVERIFY(empty.titleName().isEmpty());
    QVERIFY(empty.iCon().isEmpty());
    QVERIFY(empty.getArea().isEmpty());
    QVERIFY(empty.getQml().isEmpty());
}

void TestPluginBase::pluginInfoFollowsAnOverriddenName()
{
    RenamedPage page;
    const IPlugin *plugin = &page;
    QCOMPARE(plugin->pluginName(), QStringLiteral("renamed"));
    QCOMPARE(plugin->pluginInfo(), QStringLiteral("renamed"));
}

void TestPluginBase::deletingThroughTheInterfaceDestroysTheWholePage()
{
    bool destroyed = false;
    // Created without a parent, so the delete below is the one place that destroys it.
    auto *page = new PlainPage(&destroyed);
    QPointer<QObject> context(page);
    QVERIFY(page->engine());
    IPlugin *plugin = page;
    // IPlugin is not the page's first base, so this works only through a virtual destructor. The
    // flag proves that ~PlainPage ran, and the cleared QPointer that the QObject part went too.
    delete plugin;
    QVERIFY(destroyed);
    QVERIFY(context.isNull());
}

void TestPluginBase::metaCastsToTheInterface()
{
    PlainPage page;
    // moc answers to the base classes named in the class declaration, here the template base under
    // its written name. The interface identifier is known to it only through Q_INTERFACES, so
    // PlainPage gives null for it and for qobject_cast, while PluginRoot below answers both.
    QCOMPARE(page.qt_metacast("CPluginBase<PlainPage>"),
             static_cast<void *>(static_cast<IPlugin *>(&page)));
    QCOMPARE(page.qt_metacast("PlainPage"), static_cast<void *>(&page));
    QVERIFY(page.qt_metacast("GProxyBase"));
    QVERIFY(!page.qt_metacast(IPlugin_iid));
    QVERIFY(!qobject_cast<IPlugin *>(&page));

    PluginRoot root;
    QCOMPARE(root.qt_metacast("TP.Plugin.PluginInterface"),
             static_cast<void *>(static_cast<IPlugin *>(&root)));
    QCOMPARE(qobject_cast<IPlugin *>(&root), static_cast<IPlugin *>(&root));
}

void TestPluginBase::copiesCarryTheTexts()
{
    TextsOnly a;
    a.set("甲");
    TextsOnly b(a);
    QCOMPARE(b.titleName(), QStringLiteral("甲"));
    QCOMPARE(b.getQml(), QStringLiteral("甲.qml"));
    TextsOnly c;
    c = a;
    // Changing the source after the assignment shows that c holds its own texts instead of sharing
    // them with a.
    a.set("乙");
    QCOMPARE(c.titleName(), QStringLiteral("甲"));
    QCOMPARE(a.titleName(), QStringLiteral("乙"));
}

QTEST_MAIN(TestPluginBase)
#include "tst_pluginbase.moc"
