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

// The plug-in classes are never named as C++ types here. Each test resolves qt_plugin_instance
// from the built library and works on the bare QObject it returns, so signals and methods are
// reached by string through the meta-object. The one engine is shared by all tests, and each test
// deletes its root object itself.
class TestFollowCraftPlugin : public QObject
{
    Q_OBJECT

    QQmlEngine* m_engine = nullptr;

private slots:
    // QtTest runs this before the other slots and skips them if it fails. The engine has to be
    // registered before a root object is created, because the tests expect that object in this
    // engine's root context straight after instance() returns.
    void initTestCase()
    {
        QVERIFY(simtest::start());
        m_engine = new QQmlEngine(this);
        sim::setQmlEngine(m_engine);
    }

    // One row per library. The file paths are macros supplied from outside this source; the other
    // columns are the exact strings that entryPoints compares.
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

        // The plug-in metadata can be read from the file without loading the library, so these
        // checks come before any plug-in code runs.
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
        // A second call while the object lives must give the same pointer, not a second root
        // object. It has no parent, so nothing else deletes it and the test has to.
        QCOMPARE(instance(), root);
        QVERIFY(!root->parent());

        void* iface = root->qt_metacast(IPlugin_iid);
        QVERIFY(iface);
        // The interface is a separate base with its own address inside the object. The cast from
        // void* below is therefore only valid on the pointer that qt_metacast returned, never on
        // root itself.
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

        // Deleting the root must not leave the library with a stale instance. The next instance()
        // call has to build a new object and publish it under the same property name; once that
        // one is deleted too, the property reads as null.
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
        // Each round creates a root object, lets the main thread handle events already queued for
        // it, then deletes it while the other thread may be in the middle of a delivery.
        for (int i = 0; i < 100; ++i) {
            QObject* root = instance();
            QVERIFY(root);
            QCoreApplication::processEvents();
            delete root;
        }
        // The thread captures stop by reference, so it must be joined before this function
        // returns. The last flush then runs with no root object alive and must still report
        // success.
        stop = true;
        firing.join();
        QVERIFY(sim::conveyor::flushEvents());
    }

    // The encoder resolution through "_follow": 2600 counts over the 13 mm diagonal of a
    // 3-4-12 box on the default line belt, then its check with 50 mm along Y at 10000 counts.
    void encoderResolutionThroughTheRootObject()
    {
        QLibrary lib(MARLISH_FILE);
        QVERIFY(lib.load());
        auto instance = reinterpret_cast<InstanceFn>(lib.resolve("qt_plugin_instance"));
        QObject* root = instance();
        QVERIFY(root);
        QSignalSpy value(root, SIGNAL(sigEncoderResValue(QVariant)));
        QSignalSpy direction(root, SIGNAL(sigchangeEncoderDirection(bool)));
        QSignalSpy check(root, SIGNAL(sigEncoderVerValue(QVariant,QVariant,QVariant)));

        // The lists are wrapped in QVariant because invokeMethod matches arguments by type name.
        // The result starts at 99, which no case expects, so a call that was never made cannot
        // pass as 0, -1 or -2.
        const auto call = [root](const char* method, const QVariantList& a, const QVariantList& b) {
            int result = 99;
            QMetaObject::invokeMethod(root, method, Q_RETURN_ARG(int, result),
                                      Q_ARG(QVariant, QVariant(a)), Q_ARG(QVariant, QVariant(b)));
            return result;
        };
        // Counts falling while the position rises: a negative resolution shown positive.
        QCOMPARE(call("calEncoderRatio", {"10", "20", "30", "3600"}, {"13", "24", "42", "1000"}), 0);
        // The deltas 3, 4 and 12 give a distance of 13, and the counts go from 3600 to 1000, which
        // is -2600. -2600 / 13 = -200, shown as 200.000 with the direction signal carrying false.
        QCOMPARE(value.size(), 1);
        QCOMPARE(value.at(0).at(0).toString(), QStringLiteral("200.000"));
        QCOMPARE(direction.at(0).at(0).toBool(), false);
        // A list with three entries and an entry that is not a number both give -1. A move of only
        // 0.05 mm gives -2, even with 900 counts. None of the three emits a value, so the spy
        // still holds one entry.
        QCOMPARE(call("calEncoderRatio", {"1", "2", "3"}, {"1", "2", "3", "4"}), -1);
        QCOMPARE(call("calEncoderRatio", {"1", "2", "3", "oops"}, {"1", "2", "3", "4"}), -1);
        QCOMPARE(call("calEncoderRatio", {1, 1, 1, 0}, {1.05, 1, 1, 900}), -2);
        QCOMPARE(value.size(), 1);

        QCOMPARE(call("calEncoderVerification", {0, 0, 0, 0}, {0, 50, 0, -10000}), 0);
        QCOMPARE(check.size(), 1);
        // Here the sign is kept: -10000 counts over 50 mm is -200.000, the signed form of the
        // resolution stored above.
        QCOMPARE(check.at(0).at(0).toString(), QStringLiteral("-200.000"));
        QCOMPARE(check.at(0).at(1).toString(), QStringLiteral("0.000"));
        QCOMPARE(check.at(0).at(2).toString(), QStringLiteral("90.000"));
        delete root;
    }

    // The calibration reads and the teach-point offset with its two signals through "_follow".
    void calibrationThroughTheRootObject()
    {
        simtest::resetConnected();
        QLibrary lib(MARLISH_FILE);
        QVERIFY(lib.load());
        auto instance = reinterpret_cast<InstanceFn>(lib.resolve("qt_plugin_instance"));
        QObject* root = instance();
        QVERIFY(root);
        QSignalSpy changed(root, SIGNAL(sigOffsetChanged(bool)));
        QSignalSpy value(root, SIGNAL(sigOffsetValue(QString,QString)));

        // The list is seeded with "x" so that an empty result proves the call replaced it.
        QStringList list{"x"};
        QVERIFY(QMetaObject::invokeMethod(root, "getCurPointXY", Q_RETURN_ARG(QStringList, list), Q_ARG(int, 9)));
        QVERIFY(list.isEmpty());
        list = QStringList{"x"};
        QVERIFY(QMetaObject::invokeMethod(root, "getCurPos", Q_RETURN_ARG(QStringList, list), Q_ARG(int, 4)));
        QVERIFY(list.isEmpty());
        QVariantList pos;
        QVERIFY(QMetaObject::invokeMethod(root, "getConveyorPos", Q_RETURN_ARG(QVariantList, pos)));
        QCOMPARE(pos.size(), 4);

        const auto offset = [root](double beltPosition) {
            QVariant answer;
            QMetaObject::invokeMethod(root, "setOffset", Q_RETURN_ARG(QVariant, answer), Q_ARG(bool, true),
                                      Q_ARG(double, beltPosition));
            return answer.toMap();
        };
        // No resolution yet: refused before any value is shown.
        QVERIFY(!offset(1500).contains("robotPoints"));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(0).toBool(), false);
        QCOMPARE(value.size(), 0);

        int result = 99;
        QMetaObject::invokeMethod(root, "calEncoderRatio", Q_RETURN_ARG(int, result),
                                  Q_ARG(QVariant, QVariant(QVariantList{0, 0, 0, 0})),
                                  Q_ARG(QVariant, QVariant(QVariantList{10, 0, 0, 100})));
        // 100 counts over 10 mm sets 10 counts per mm, so a belt position of 1500 becomes 150.000
        // mm. The first of the nine points carries that distance negated in its first coordinate.
        QCOMPARE(result, 0);
        const QVariantList points = offset(1500).value("robotPoints").toList();
        QCOMPARE(points.size(), 9);
        QCOMPARE(points.at(0).toList().value(0).toString(), QStringLiteral("-150.000"));
        QCOMPARE(value.size(), 1);
        QCOMPARE(value.at(0).at(0).toString(), QStringLiteral("150.000"));
        QCOMPARE(value.at(0).at(1).toString(), QStringLiteral("mm"));
        QCOMPARE(changed.last().at(0).toBool(), true);
        delete root;
    }
};

// Creates a QCoreApplication without a GUI, which is enough for processEvents and the QML engine.
// The moc include is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestFollowCraftPlugin)
#include "tst_FollowCraftPlugin.moc"
