/*
 * Checks how absolute paths are moved under the folder named by PENDARA_SANDBOX, and that a
 * restart request reaches a replaceable function. The mapping rows each set or clear that
 * variable, call pendantPath once and compare the result. Both cases change process-wide state, so
 * each undoes its change before the next runs.
 */
#include "PendantPath.h"
#include "RestartProgram.h"

#include <QScopeGuard>
#include <QtTest>

using Pendara::pendantPath;

class TestPendantPath : public QObject
{
    Q_OBJECT

private slots:
    void mapping_data()
    {
        QTest::addColumn<QByteArray>("sandbox");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");

        QTest::newRow("pendant identity") << QByteArray() << QStringLiteral("/home/vyx/vyxcfg/upgradeTag")
                                          << QStringLiteral("/home/vyx/vyxcfg/upgradeTag");
        QTest::newRow("home") << QByteArray("/sb") << QStringLiteral("/home/vyx/vyxcfg/upgradeTag")
                              << QStringLiteral("/sb/home/vyx/vyxcfg/upgradeTag");
        // The sandbox's trailing slash must not double: "/sb/" and "/tmp/..." join with a single
        // one.
        QTest::newRow("tmp") << QByteArray("/sb/") << QStringLiteral("/tmp/TeachPandent.zip")
                             << QStringLiteral("/sb/tmp/TeachPandent.zip");
        QTest::newRow("folder keeps its slash") << QByteArray("/sb") << QStringLiteral("/mnt/udisk/")
                                                << QStringLiteral("/sb/mnt/udisk/");
        // The dots must collapse before the prefix goes on: "/home/../.." stops at "/", giving
        // "/sb/etc/passwd". Joining first would collapse "/sb/home/../../etc/passwd" to
        // "/etc/passwd", outside the sandbox.
        QTest::newRow("dot dot stays inside") << QByteArray("/sb") << QStringLiteral("/home/../../etc/passwd")
                                              << QStringLiteral("/sb/etc/passwd");
        QTest::newRow("relative untouched") << QByteArray("/sb") << QStringLiteral("./config/LogLevel.json")
                                            << QStringLiteral("./config/LogLevel.json");
        QTest::newRow("root") << QByteArray("/sb") << QStringLiteral("/") << QStringLiteral("/sb/");
    }

    void mapping()
    {
        QFETCH(QByteArray, sandbox);
        QFETCH(QString, path);
        QFETCH(QString, expected);
        const QByteArray saved = qgetenv("PENDARA_SANDBOX");
        // An empty column removes the variable, so the identity row runs with it unset, not set to
        // nothing.
        if (sandbox.isEmpty())
            qunsetenv("PENDARA_SANDBOX");
        else
            qputenv("PENDARA_SANDBOX", sandbox);
        const QString mapped = pendantPath(path);
        // Written back before the comparison, because a failing QCOMPARE returns from the case at
        // once.
        qputenv("PENDARA_SANDBOX", saved);
        QCOMPARE(mapped, expected);
    }

    void restartGoesThroughTheSeam()
    {
        // Declared ahead of the guard, so it outlives the function that counts into it.
        int calls = 0;
        // Never left behind: it counts into this case's frame.
        const auto noSeam = qScopeGuard([] { Pendara::setRestartProgramFunction({}); });
        // True on the first call and false on the second, so both results are seen to come through
        // restartProgram.
        Pendara::setRestartProgramFunction([&calls] { ++calls; return calls == 1; });
        QVERIFY(Pendara::restartProgram());
        QVERIFY(!Pendara::restartProgram());
        QCOMPARE(calls, 2);
    }
};

QTEST_GUILESS_MAIN(TestPendantPath)
#include "tst_PendantPath.moc"
