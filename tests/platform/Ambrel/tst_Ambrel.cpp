// The controller context stand-in: readiness as configured, one engine with the UI context,
// and accessors that hand out the simulated controller's objects.

#include <Ambrel/GlobalContext.h>
#include <CZondrel.h>
#include <Simulator/Context.h>
#include <Simulator/Sim.h>
#include <TarvixBusiness/IController.h>

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QtTest>

#include <stdexcept>

// Drives the simulator through sim::configure and sim::setQmlEngine and checks what the global
// g_pContext then answers. The slots share that one context and run in the order they are
// declared, each setting up the simulator state it needs. Objects returned by the accessors are
// compared by address, because callers rely on getting the same instance each time.
class TestAmbrel : public QObject
{
    Q_OBJECT

private slots:
    void contextPointerExistsBeforeMain()
    {
        QVERIFY(g_pContext != nullptr);
    }

    void initContextAsConfigured_data()
    {
        QTest::addColumn<int>("init");
        QTest::addColumn<int>("expected"); // 1 true, 0 false, -1 throws
        QTest::newRow("ready") << int(sim::InitResult::Ready) << 1;
        QTest::newRow("fail") << int(sim::InitResult::Fail) << 0;
        QTest::newRow("throw") << int(sim::InitResult::Throw) << -1;
        // Comes after the failing and throwing rows to show that neither leaves the context unable
        // to start.
        QTest::newRow("ready again") << int(sim::InitResult::Ready) << 1;
    }

    void initContextAsConfigured()
    {
        QFETCH(int, init);
        QFETCH(int, expected);
        sim::Config config = sim::defaultConfig();
        config.init = static_cast<sim::InitResult>(init);
        sim::configure(config);
        // The three outcomes fold into one number the table can hold; an exception other than
        // std::runtime_error is not caught and so fails the test.
        int result = 0;
        try {
            result = g_pContext->InitContext() ? 1 : 0;
        } catch (const std::runtime_error&) {
            result = -1;
        }
        QCOMPARE(result, expected);
    }

    void engineIsTheUiContextsEngine()
    {
        QQmlEngine* engine = g_pContext->GetQmlEngin();
        QVERIFY(engine);
        QCOMPARE(engine, CZondrel::Instance()->qmlEngin());
        // The getter returns the base type, so the cast proves that the object behind it is an
        // application engine.
        QVERIFY(qobject_cast<QQmlApplicationEngine*>(engine));
        QCOMPARE(g_pContext->GetQmlEngin(), engine);
    }

    void engineOverrideForPluginTests()
    {
        QQmlEngine own;
        // The override points at a local engine, so it has to be cleared before this function
        // returns or the context would keep a dangling pointer.
        sim::setQmlEngine(&own);
        QCOMPARE(g_pContext->GetQmlEngin(), &own);
        sim::setQmlEngine(nullptr);
        // Clearing the override brings back the UI context's own engine rather than a null or new
        // one.
        QCOMPARE(g_pContext->GetQmlEngin(), CZondrel::Instance()->qmlEngin());
    }

    void accessorsHandOutOneSetOfObjects()
    {
        TarvixBusiness::IController* controller = g_pContext->GetController();
        QVERIFY(controller);
        QCOMPARE(g_pContext->GetController(), controller);
        QVERIFY(g_pContext->getLanguage());
        QVERIFY(g_pContext->getUser());
        QVERIFY(g_pContext->GetProject());
        // The user and project objects are the controller's services 30 and 31.
        QCOMPARE(static_cast<QObject*>(g_pContext->getUser()), controller->getBusiness(30));
        QCOMPARE(static_cast<QObject*>(g_pContext->GetProject()), controller->getBusiness(31));
    }
};

QTEST_MAIN(TestAmbrel)
#include "tst_Ambrel.moc"
