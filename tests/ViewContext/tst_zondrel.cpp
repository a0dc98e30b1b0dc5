// The UI context's one engine, the proxy base on it, and the process-wide registry.

#include <CZondrel.h>
#include <GProxyBase.h>

#include <QtCore/QDir>
#include <QtCore/QPointer>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlContext>
#include <QtTest/QtTest>

namespace {

// Publishes itself to QML under "_probe" for as long as it lives, and passes on the base's
// registry access so the tests can reach it.
class Probe : public GProxyBase
{
    Q_OBJECT
public:
    explicit Probe(QObject *parent = nullptr) : GProxyBase(parent)
    {
        m_title = QStringLiteral("探针");
        // The root context is shared, so "_probe" is a single slot: the Probe built last holds it.
        engine()->rootContext()->setContextProperty(QStringLiteral("_probe"), this);
    }
    // Clears the name so that QML does not keep a destroyed object. The base part still exists
    // here, so engine() can be used.
    ~Probe() override { engine()->rootContext()->setContextProperty(QStringLiteral("_probe"), nullptr); }

    Q_INVOKABLE int twice(int value) const { return 2 * value; }
    Q_INVOKABLE QString title() const { return m_title; }
    // Static, so the registry can be reached before a proxy exists.
    static IZondrel *registry() { return context(); }
};

} // namespace

// The tests share one engine and one registry for the whole process, with no reset in between;
// what one test registers is still there for the next.
class TestZondrel : public QObject
{
    Q_OBJECT

private slots:
    void oneInstanceOneEngine();
    void proxiesLiveOnTheOneEngine();
    void qmlReachesAPublishedProxy();
    void baseReportsNoEnabledStates();
    void metaObjectOfTheBase();
    void oneRegistryForTheProcess();
};

void TestZondrel::oneInstanceOneEngine()
{
    QVERIFY(g_pZondrel);
    QCOMPARE(g_pZondrel, CZondrel::Instance());
    QQmlEngine *engine = CZondrel::Instance()->qmlEngin();
    QVERIFY(engine);
    QCOMPARE(CZondrel::Instance()->qmlEngin(), engine);
    QVERIFY(qobject_cast<QQmlApplicationEngine *>(engine));
    // Without a Qt parent, no other object deletes the engine along with its children.
    QVERIFY(!engine->parent());
}

void TestZondrel::proxiesLiveOnTheOneEngine()
{
    QObject owner;
    auto *a = new Probe(&owner);
    Probe b;
    QCOMPARE(a->engine(), CZondrel::Instance()->qmlEngin());
    QCOMPARE(b.engine(), CZondrel::Instance()->qmlEngin());
    QCOMPARE(a->parent(), &owner);
    // A proxy is itself a QQmlContext, placed directly below the engine's root context.
    QCOMPARE(a->parentContext(), CZondrel::Instance()->qmlEngin()->rootContext());

    // A proxy goes with its Qt parent; the engine stays.
    QPointer<Probe> watch(a);
    {
        QObject temporary;
        watch = new Probe(&temporary);
    }
    // QPointer turns null when its object is destroyed, here by the end of the block that held the
    // parent.
    QVERIFY(watch.isNull());
    QVERIFY(CZondrel::Instance()->qmlEngin());
}

void TestZondrel::qmlReachesAPublishedProxy()
{
    // Must exist before create(), since the bindings look up "_probe" when the object is built.
    Probe probe;
    QQmlEngine *engine = CZondrel::Instance()->qmlEngin();
    QQmlComponent component(engine);
    // The QML comes from this string; the URL merely names it, and no probe.qml has to exist.
    component.setData("import QtQml 2.14\n"
                      "QtObject { property int doubled: _probe.twice(21)\n"
                      "           property string title: _probe.title() }",
                      QUrl::fromLocalFile(QDir::current().absoluteFilePath("probe.qml")));
    QVERIFY2(component.isReady(), qPrintable(component.errorString()));
    // create() hands ownership to the caller.
    std::unique_ptr<QObject> object(component.create());
    QVERIFY(object);
    QCOMPARE(object->property("doubled").toInt(), 42);
    QCOMPARE(object->property("title").toString(), QStringLiteral("探针"));
}

void TestZondrel::baseReportsNoEnabledStates()
{
    Probe probe;
    std::map<QString, bool> enabled{{"keep", true}};
    // -1 stands for "no states", and the caller's map must come back untouched.
    QCOMPARE(probe.onGetEnabled(enabled), -1);
    QCOMPARE(enabled.size(), std::size_t(1));
    QCOMPARE(enabled["keep"], true);

    QSignalSpy spy(&probe, &GProxyBase::sigEnabledChanged);
    emit probe.sigEnabledChanged(QStringLiteral("页面"));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("页面"));
}

void TestZondrel::metaObjectOfTheBase()
{
    const QMetaObject &meta = GProxyBase::staticMetaObject;
    QCOMPARE(meta.className(), "GProxyBase");
    QCOMPARE(meta.superClass(), &QQmlContext::staticMetaObject);
    // methodCount() includes inherited methods, so the offset is subtracted. The one left is the
    // signal, which means onGetEnabled() is not callable through the meta-object.
    QCOMPARE(meta.methodCount() - meta.methodOffset(), 1);
    QCOMPARE(meta.method(meta.methodOffset()).methodSignature(), QByteArray("sigEnabledChanged(QString)"));
    QCOMPARE(meta.propertyCount() - meta.propertyOffset(), 0);
    Probe probe;
    QVERIFY(probe.qt_metacast("GProxyBase"));
}

void TestZondrel::oneRegistryForTheProcess()
{
    IZondrel *registry = Probe::registry();
    QVERIFY(registry);
    QCOMPARE(Probe::registry(), registry);
    Probe probe;
    registry->RegisterUI("CoreArea", "qrc:/probe.qml", "探针", "", &probe);
    QCOMPARE(registry->getProxy("探针"), &probe);
    QCOMPARE(registry->getPath("探针"), QStringLiteral("探针"));
    const QVariantMap layout = registry->getLayout().toMap();
    // QVariantMap sorts its keys, and the four areas are present even when empty.
    QCOMPARE(layout.keys(), (QStringList{"CoreArea", "InfoArea", "MonitorArea", "SettingArea"}));
    // Holds as long as nothing else in this process registers a page in CoreArea.
    QCOMPARE(layout["CoreArea"].toList().size(), 1);
}

QTEST_MAIN(TestZondrel)
#include "tst_zondrel.moc"
