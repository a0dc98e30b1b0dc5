// The boot screen's language step in the real window against the simulated controller: a
// missing language pack stops the boot with its error box, and a language change whose
// restart fails leaves the program running. Each case builds the one window of a process,
// so CTest runs each case in a process of its own (the case's name as the argument).

#include "CMainWindow.h"
#include "InitLog.h"
#include "Resources.h"
#include "RestartProgram.h"

#include <Ambrel/GlobalContext.h>
#include <Simulator/Sim.h>
#include <TarvixLog/Knobs.h>

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class TestBootScreen : public QObject
{
    Q_OBJECT

    QTemporaryDir m_work;
    QString m_sandbox;
    std::unique_ptr<CMainWindow> m_window;

    static QQmlApplicationEngine *engine()
    {
        return qobject_cast<QQmlApplicationEngine *>(g_pContext->GetQmlEngin());
    }
    static QQuickWindow *rootWindow()
    {
        QQmlApplicationEngine *e = engine();
        return e && !e->rootObjects().isEmpty() ? qobject_cast<QQuickWindow *>(e->rootObjects().first()) : nullptr;
    }
    static QQuickItem *find(const char *name)
    {
        QQuickWindow *window = rootWindow();
        return window ? window->findChild<QQuickItem *>(QLatin1String(name)) : nullptr;
    }
    static bool shown(const char *name)
    {
        QQuickItem *item = find(name);
        return item && item->isVisible();
    }
    static void tap(QQuickItem *item)
    {
        QTest::mouseClick(rootWindow(), Qt::LeftButton, Qt::NoModifier,
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }
    void picture(const QString &name)
    {
        // The offscreen platform gives no window pictures; a real X server (xvfb-run) does.
        if (QGuiApplication::platformName() != QLatin1String("offscreen"))
            rootWindow()->grabWindow().save(m_sandbox + QLatin1Char('/') + name);
    }
    void startWindow(const sim::Config &config)
    {
        sim::configure(config);
        QVERIFY(g_pContext->InitContext());
        m_window = std::make_unique<CMainWindow>();
        m_window->init();
        QVERIFY(rootWindow());
    }

private slots:
    void initTestCase()
    {
        m_sandbox = QString::fromLocal8Bit(qgetenv("PENDARA_SANDBOX"));
        QDir().mkpath(m_sandbox);
        TarvixLog::knobs::setLogFolder((m_sandbox + QStringLiteral("/log/")).toStdString());
        TarvixLog::knobs::registerAllMetaTypes();
        QVERIFY(initLog());
        setLogLevel(0);
        // The working folder with the layout files, so that the boot's own checks pass.
        QVERIFY(m_work.isValid());
        QDir().mkpath(m_work.path() + QStringLiteral("/static_config/layout"));
        for (const char *name : {"layout_ZH.json", "layout_EN.json"})
            QVERIFY(QFile::copy(QStringLiteral(LAYOUT_DIR "/layout/") + QLatin1String(name),
                                m_work.path() + QStringLiteral("/static_config/layout/") + QLatin1String(name)));
        QVERIFY(QDir::setCurrent(m_work.path()));
        qputenv("PENDARA_BOOT_RETRY_MS", "200");
        pendaraInitResources();
    }

    void cleanupTestCase() { m_window.reset(); }

    void languagePackMissing()
    {
        sim::Config config = sim::defaultConfig();
        config.state.languages = {{"ZH-CN", L"简体中文"}};
        startWindow(config);
        QSignalSpy quit(engine(), &QQmlEngine::quit);
        QTRY_VERIFY_WITH_TIMEOUT(shown("bootMessageBox"), 15000);
        QQuickItem *box = find("bootMessageBox");
        QCOMPARE(box->property("content1").toString(), QStringLiteral("语言包缺失"));
        QCOMPARE(box->property("content2").toString(), QStringLiteral("需重新安装软件，点击确认退出"));
        QVERIFY(!shown("languageSelect"));
        QTest::qWait(200);
        picture(QStringLiteral("language-missing.png"));
        // The boot went no further: no checks, no pages, no connection.
        QCOMPARE(sim::callCount("IConnection::tryConnect"), 0);
        QVERIFY(!find("bodyFrame"));

        QQuickItem *ok = box->findChild<QQuickItem *>(QStringLiteral("okButton"));
        QVERIFY(ok && ok->isVisible());
        tap(ok);
        QTRY_COMPARE_WITH_TIMEOUT(quit.count(), 1, 5000);
    }

    void restartFailureStays()
    {
        int restarts = 0;
        Pendara::setRestartProgramFunction([&restarts]() { ++restarts; return false; });
        sim::Config config = sim::defaultConfig();
        config.state.languageChosen = false;
        startWindow(config);
        QSignalSpy quit(engine(), &QQmlEngine::quit);
        QTRY_VERIFY_WITH_TIMEOUT(shown("languageSelect"), 15000);
        QQuickItem *confirm = find("confirmButton");
        QVERIFY(confirm && confirm->isVisible());
        tap(confirm);
        // On the pendant the choice follows a second of the wait view.
        QTRY_COMPARE_WITH_TIMEOUT(restarts, 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!shown("languageSelect"), 5000);
        QVERIFY(!QFile::exists(QStringLiteral("./wait.flag")));
        // The program stays and boots on.
        QTRY_VERIFY_WITH_TIMEOUT(find("bodyFrame") && find("bodyFrame")->property("allLoaded").toBool(), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(shown("mainItem"), 30000);
        picture(QStringLiteral("restart-failed.png"));
        QCOMPARE(quit.count(), 0);
        Pendara::setRestartProgramFunction({});
    }
};

QTEST_MAIN(TestBootScreen)
#include "tst_BootScreen.moc"
