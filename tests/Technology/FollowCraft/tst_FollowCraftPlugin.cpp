// The two technology plug-ins as the shell's loader sees them: entry points, metadata, the
// page interface reached through qt_metacast, the base's defaults, and the root object
// published to QML; and a root object destroyed while its controller event is delivered.

#include <IPlugin.h>

#include <SimTestSupport.h>
#include <Simulator/Conveyor/Conveyor.h>

#include <QJsonObject>
#include <QLibrary>
#include <QPluginLoader>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtTest>

#include <atomic>
#include <thread>

namespace {
using InstanceFn = QObject* (*)();
}

class TestFollowCraftPlugin : public QObject
{
    Q_OBJECT

    QQmlEngine* m_engine = nullptr;

private slots:
    void initTestCase()
    {
        QVERIFY(simtest::start());
        m_engine = new QQmlEngine(this);
        sim::setQmlEngine(m_engine);
    }

    void entryPoints_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("iid");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("qml");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("title");
        QTest::newRow("Marlish") << MARLISH_FILE << "TP.CFollowCraft" << "CFollowCraft" << "FollowCraft"
                                 << "qrc:/FollowCraft/View/FollowCraft.qml" << "_follow" << "跟随工艺";
        QTest::newRow("Ternoval") << TERNOVAL_FILE << "TP.CVisionCalibration" << "CVisionCalibration"
                                  << "VisionCalibration" << "qrc:/VisionCalibration/View/VisionCalibration.qml"
                                  << "_calib" << "视觉标定";
    }

    void entryPoints()
    {
        QFETCH(QString, file);
        QFETCH(QString, iid);
        QFETCH(QString, className);
        QFETCH(QString, name);
        QFETCH(QString, qml);
        QFETCH(QString, property);
        QFETCH(QString, title);

        QPluginLoader loader(file);
        const QJsonObject meta = loader.metaData();
        QCOMPARE(meta.value("IID").toString(), iid);
        QCOMPARE(meta.value("className").toString(), className);
        QVERIFY(meta.value("MetaData").toObject().isEmpty());

        QLibrary lib(file);
        QVERIFY2(lib.load(), qPrintable(lib.errorString()));
        auto instance = reinterpret_cast<InstanceFn>(lib.resolve("qt_plugin_instance"));
        QVERIFY(instance);
        QObject* root = instance();
        QVERIFY(root);
        QCOMPARE(instance(), root);
        QVERIFY(!root->parent());

        void* iface = root->qt_metacast(IPlugin_iid);
        QVERIFY(iface);
        QVERIFY(iface != static_cast<void*>(root));
        QVERIFY(!root->qt_metacast(nullptr));
        auto* page = static_cast<IPlugin*>(iface);
        QCOMPARE(page->pluginName(), name);
        QCOMPARE(page->pluginInfo(), name);
        QCOMPARE(page->PluginVersion(), QStringLiteral("undefined"));
        QCOMPARE(page->titleName(), title);
        QCOMPARE(page->getArea(), QStringLiteral("SettingArea"));
        QCOMPARE(page->getQml(), qml);
        QVERIFY(page->GetData("x").isEmpty());
        QVERIFY(!page->invokeFunc("x", {}).isValid());
        QVERIFY(page->PluginInit());
        QVERIFY(page->SetData({1}, "k"));
        QCOMPARE(m_engine->rootContext()->contextProperty(property).value<QObject*>(), root);

        delete root;
        QObject* again = instance();
        QVERIFY(again);
        QCOMPARE(m_engine->rootContext()->contextProperty(property).value<QObject*>(), again);
        delete again;
        QVERIFY(!m_engine->rootContext()->contextProperty(property).value<QObject*>());
    }

    // The conveyor root object subscribes to "disconnect" through its belt store; root
    // objects made and destroyed while that event is delivered without pause never get a
    // callback after their end.
    void destroyedWhileEventsArrive()
    {
        QLibrary lib(MARLISH_FILE);
        QVERIFY(lib.load());
        auto instance = reinterpret_cast<InstanceFn>(lib.resolve("qt_plugin_instance"));
        std::atomic<bool> stop{false};
        std::thread firing([&] {
            while (!stop) {
                sim::conveyor::fireEvent("disconnect");
                sim::conveyor::flushEvents();
            }
        });
        for (int i = 0; i < 100; ++i) {
            QObject* root = instance();
            QVERIFY(root);
            QCoreApplication::processEvents();
            delete root;
        }
        stop = true;
        firing.join();
        QVERIFY(sim::conveyor::flushEvents());
    }
};

QTEST_GUILESS_MAIN(TestFollowCraftPlugin)
#include "tst_FollowCraftPlugin.moc"
