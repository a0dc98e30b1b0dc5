// The boot screen's language step in the real window against the simulated controller: a
// missing language pack stops the boot with its error box, and a language change whose
// restart fails leaves the program running. Each case builds the one window of a process,
// so CTest runs each case in a process of its own (the case's name as the argument).

#include "RestartProgram.h"

#include <ShellTestKit.h>

#include <Simulator/Sim.h>

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace ShellTest;

class TestBootScreen : public QObject
{
    Q_OBJECT

    ShellTest::Shell m_shell;

    static bool shownNamed(const char *name) { return shown(item(name)); }

private slots:
    void initTestCase()
    {
        // The working folder with the layout files, so that the boot's own checks pass.
        QVERIFY2(m_shell.prepare(), qPrintable(m_shell.error()));
    }

    void cleanupTestCase() { m_shell.stop(); }

    void languagePackMissing()
    {
        sim::Config config = sim::defaultConfig();
        config.state.languages = {{"ZH-CN", L"简体中文"}};
        QVERIFY2(m_shell.start(config), qPrintable(m_shell.error()));
        QSignalSpy quit(engine(), &QQmlEngine::quit);
        QTRY_VERIFY_WITH_TIMEOUT(shownNamed("bootMessageBox"), 15000);
        QQuickItem *box = item("bootMessageBox");
        QCOMPARE(box->property("content1").toString(), QStringLiteral("语言包缺失"));
        QCOMPARE(box->property("content2").toString(), QStringLiteral("需重新安装软件，点击确认退出"));
        QVERIFY(!shownNamed("languageSelect"));
        QVERIFY(picture(QStringLiteral("language-missing.png")));
        // The boot went no further: no checks, no pages, no connection.
        QCOMPARE(sim::callCount("IConnection::tryConnect"), 0);
        QVERIFY(!item("bodyFrame"));

        QQuickItem *ok = box->findChild<QQuickItem *>(QStringLiteral("okButton"));
        QVERIFY(ok && ok->isVisible());
        QVERIFY(tap(ok));
        QTRY_COMPARE_WITH_TIMEOUT(quit.count(), 1, 5000);
    }

    void restartFailureStays()
    {
        int restarts = 0;
        // Never left behind: it counts into this case's frame.
        const auto noSeam = qScopeGuard([] { Pendara::setRestartProgramFunction({}); });
        Pendara::setRestartProgramFunction([&restarts]() { ++restarts; return false; });
        sim::Config config = sim::defaultConfig();
        config.state.languageChosen = false;
        QVERIFY2(m_shell.start(config), qPrintable(m_shell.error()));
        QSignalSpy quit(engine(), &QQmlEngine::quit);
        QTRY_VERIFY_WITH_TIMEOUT(shownNamed("languageSelect"), 15000);
        QQuickItem *confirm = item("confirmButton");
        QVERIFY(confirm && confirm->isVisible());
        QVERIFY(tap(confirm));
        // On the pendant the choice follows a second of the wait view.
        QTRY_COMPARE_WITH_TIMEOUT(restarts, 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!shownNamed("languageSelect"), 5000);
        QVERIFY(!QFile::exists(QStringLiteral("./wait.flag")));
        // The program stays and boots on.
        QTRY_VERIFY_WITH_TIMEOUT(item("bodyFrame") && item("bodyFrame")->property("allLoaded").toBool(), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(shownNamed("mainItem"), 30000);
        QVERIFY(picture(QStringLiteral("restart-failed.png")));
        QCOMPARE(quit.count(), 0);
    }
};

QTEST_MAIN(TestBootScreen)
#include "tst_BootScreen.moc"
