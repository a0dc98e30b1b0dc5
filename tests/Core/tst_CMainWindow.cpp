// The main window controller with the real QML engine, against the simulated controller.

#include "CMainWindow.h"
#include "Proxy/FileDialogProxy.h"

#include <ShellTestKit.h>

#include <Ambrel/GlobalContext.h>
#include <Simulator/Sim.h>
#include <TarvixLog/CaptureSink.h>
#include <TarvixLog/GlobalTip.h>
#include <TarvixLog/PrintInfo.h>
#include <TarvixLog/TarvixLog.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QScreen>
#include <QStyleHints>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace ShellTest;

// Starts one shell with its QML engine and window in initTestCase and shares it, the simulated
// controller and the log capture among the cases. Qt Test runs the slots in declared order and the
// cases lean on that: the first needs a loader that is still empty, the dialog case needs the
// content the first one waited for, and the exit and destruction cases end the program. Cases
// steer the controller through the sim functions, then read the result from QML properties,
// signals, recorded calls or captured log lines. A new case belongs before the exit case and
// should put back whatever shared state it changes.
class TestCMainWindow : public QObject
{
    Q_OBJECT

private:
    // Attached once in initTestCase and filled for the whole run, so a case that looks for a line
    // an earlier one may also have caused calls clear() first.
    std::shared_ptr<TarvixLog::CaptureSink> m_capture;
    // Stopped by destructionReleasesTheProxies, so no case after that one may use the engine, the
    // window or the main window object.
    ShellTest::Shell m_shell;

    // Looks only at the logger named "default"; the level has to match as well as the text.
    bool logged(spdlog::level::level_enum level, const std::string& text) const
    {
        return m_capture->contains("default", level, text);
    }

    // Makes the simulated link connected, with the close behaviour the case asks for.
    static void setLink(int state, int closeDelayMs, bool closeNever)
    {
        // Both close settings are written on each call and before the link changes, so a value
        // left by an earlier case or data row cannot leak into this one.
        sim::update([=](sim::State& s) {
            s.closeDelayMs = closeDelayMs;
            s.closeNever = closeNever;
        });
        // Callers pass 2 for connected and 0 for not connected; anything other than 2 takes the
        // drop branch.
        if (state == 2)
            sim::link::connectNow();
        else
            sim::link::drop();
        // The status is polled through the program's own connection interface, so the case goes on
        // only once the program sees the new state, not merely the simulator.
        QTRY_COMPARE_WITH_TIMEOUT(
            TarvixBusiness::business<TarvixBusiness::IConnection>(g_pContext->GetController(), 0)->connectionStatus(),
            state, 3000);
    }

private slots:
    void initTestCase()
    {
        // No working folder: the cases end before the boot would check one.
        ShellTest::Options options;
        options.workFolder = false;
        options.bootRetryMs.clear();
        QVERIFY2(m_shell.prepare(options), qPrintable(m_shell.error()));
        // Attached before the shell starts, so that lines logged during start-up are captured too.
        m_capture = TarvixLog::CaptureSink::attach();

        sim::Config config = sim::defaultConfig();
        // The run begins without a connection; a case that needs one raises it itself with
        // setLink().
        config.state.link = 0;
        QVERIFY2(m_shell.start(config), qPrintable(m_shell.error()));
    }

    // Has to stay the first case: its opening checks hold only while no event loop has run since
    // the shell started.
    void startPictureUntilTheContentLoads()
    {
        QQuickWindow* window = ShellTest::window();
        // Nothing has run yet: the loader is still empty and the picture is on show.
        QObject* loader = find("winRect");
        QObject* picture = find("startPicture");
        QVERIFY(loader && picture);
        QCOMPARE(loader->property("source").toUrl(), QUrl());
        QVERIFY(picture->property("visible").toBool());
        // The pendant's fixed 800 x 480 window at the origin; on the PC 1022 x 530, centred,
        // with the view inside the PC frame's margins.
        const bool pc = qgetenv("PENDARA_IS_PENDANT") == "0";
        // Only the exact value "0" selects the PC layout; an unset variable or any other value
        // counts as the pendant.
        const QSize size = pc ? QSize(1022, 530) : QSize(800, 480);
        // On the PC the 800 x 480 view at (13, 34) leaves 1022 - 13 - 800 = 209 pixels to its
        // right and 530 - 34 - 480 = 16 below it.
        QCOMPARE(picture->property("x").toReal(), pc ? 13.0 : 0.0);
        QCOMPARE(picture->property("y").toReal(), pc ? 34.0 : 0.0);
        QCOMPARE(picture->property("width").toReal(), 800.0);
        QCOMPARE(picture->property("height").toReal(), 480.0);
        QCOMPARE(picture->property("source").toUrl(), QUrl(QStringLiteral("qrc:/Resource/startWallpaper.png")));
        QCOMPARE(picture->property("status").toInt(), 1); // Image.Ready: the picture is compiled in

        QCOMPARE(window->size(), size);
        // Equal minimum and maximum sizes are what keep the window from being resized.
        QCOMPARE(window->minimumSize(), size);
        QCOMPARE(window->maximumSize(), size);
        const QSize screen = window->screen()->size();
        // Integer division: on a 1920 x 1080 screen the PC window is expected at ((1920 - 1022) /
        // 2, (1080 - 530) / 2) = (449, 275).
        QCOMPARE(window->position(), pc ? QPoint((screen.width() - size.width()) / 2, (screen.height() - size.height()) / 2)
                                        : QPoint(0, 0));
        QVERIFY(window->flags() & Qt::FramelessWindowHint);
        QVERIFY(window->isVisible());

        QElapsedTimer timer;
        timer.start();
        QTRY_COMPARE_WITH_TIMEOUT(loader->property("source").toUrl(),
                                  QUrl(QStringLiteral("qrc:/Qml/MainWindow.qml")), 3000);
        // The lower bound fails a loader that is filled as soon as events run. The timer starts
        // only after the checks above, so the measured time is a little shorter than the real
        // delay.
        QVERIFY(timer.elapsed() >= 45);
    }

    // The frame's dialogs sit in the operator view (inside the PC frame's margins); a box
    // that attaches itself to the whole window cannot be operated while a wait blocks input.
    void dialogsSitInTheViewAndWaitBlocksThem()
    {
        // The case before saw only the loader's source being set; the boxes can be found once the
        // content is built, hence the polling.
        QTRY_VERIFY_WITH_TIMEOUT(find("kswMismatchBox"), 5000);
        const bool pc = qgetenv("PENDARA_IS_PENDANT") == "0";
        for (const char* name : {"manualHighBox", "autoBox", "modeFailedBox", "saveBox", "trajectoryInfoBox"}) {
            auto* box = qobject_cast<QQuickItem*>(find(name));
            QVERIFY2(box, name);
            QCOMPARE(ShellTest::sceneRect(box), QRectF(pc ? 13 : 0, pc ? 34 : 0, 800, 480));
        }

        auto* box = qobject_cast<QQuickItem*>(find("kswMismatchBox"));
        QObject* waiting = find("waiting");
        QVERIFY(box && waiting);
        box->setZ(box->z() + 1); // above any other box of the window (the boot's own, say)
        QVERIFY(QMetaObject::invokeMethod(box, "open"));
        QTRY_VERIFY(box->isVisible());
        auto* ok = box->findChild<QQuickItem*>(QStringLiteral("okButton"));
        QVERIFY(ok && ok->isVisible());

        // A wait that shows its indicator a moment later: input is blocked from the start.
        QVERIFY(QMetaObject::invokeMethod(waiting, "open", Q_ARG(QVariant, QStringLiteral("Waiting")),
                                          Q_ARG(QVariant, 1), Q_ARG(QVariant, QVariant())));
        QVERIFY(find("mainView")->property("waitIsOpen").toBool());
        QVERIFY(ShellTest::tap(ok));
        // Delivers whatever the tap may have queued; without this the box could look open merely
        // because the tap had not been handled yet.
        QCoreApplication::processEvents();
        QVERIFY(box->isVisible());
        QVERIFY(QMetaObject::invokeMethod(waiting, "hide"));

        // A tap on the same button without a wait closes the box (away from the first tap, so
        // that the two do not make a double click).
        const int away = QGuiApplication::styleHints()->mouseDoubleClickDistance() + 10;
        // Keeps the second tap inside the button. With a double click distance of 5, away is 15
        // and half the width must exceed 17, so the button has to be wider than 34.
        QVERIFY(ok->width() / 2 > away + 2);
        QVERIFY(ShellTest::tapAt(ok, QPointF(ok->width() / 2 + away, ok->height() / 2)));
        QTRY_VERIFY(!box->isVisible());
    }

    void rootContextObjects()
    {
        QQmlContext* root = engine()->rootContext();
        QCOMPARE(root->contextProperty(QStringLiteral("_mainWindow")).value<QObject*>(), m_shell.mainWindow());
        auto* fileDialog = qobject_cast<FileDialogProxy*>(root->contextProperty(QStringLiteral("_fileDialog")).value<QObject*>());
        QVERIFY(fileDialog);
        // As a QObject child of the main window the proxy is deleted along with it, which
        // destructionReleasesTheProxies checks at the end.
        QCOMPARE(fileDialog->parent(), m_shell.mainWindow());
        QCOMPARE(fileDialog->engine(), engine());
        // The page interface part answers by its template name, not by the plug-in identifier.
        QVERIFY(fileDialog->qt_metacast("CPluginBase<FileDialogProxy>"));
        QVERIFY(!fileDialog->qt_metacast("TP.Plugin.PluginInterface"));
        QCOMPARE(fileDialog->PluginVersion(), QStringLiteral("undefined"));
        QVERIFY(fileDialog->titleName().isEmpty());
    }

    void singletonType()
    {
        QQmlComponent component(engine());
        // The probe reads the singleton through a QML import, as a page would, so the
        // registration, the enum values and the change signal are all tested from the QML side.
        component.setData("import QtQml 2.14\nimport TPSingleton 1.0\nQtObject {\n"
                          "  property string name: Singleton.curWindowName\n"
                          "  property int noCtrl: Singleton.NOCTRL\n"
                          "  property int ipad: Singleton.TEACHPAD\n"
                          "  property var authority: Singleton.curCtrlAuthority\n"
                          "  property string editor: Singleton.editorWindowName\n"
                          "  property string seen\n"
                          "  property var conn: Connections { target: Singleton\n"
                          "      function onSigCurWindowChanged(name) { seen = name } }\n"
                          "  function show(n) { Singleton.curWindowName = n }\n"
                          "}\n",
                          QUrl(QStringLiteral("qrc:/probe.qml")));
        std::unique_ptr<QObject> probe(component.create());
        QVERIFY2(probe, qPrintable(component.errorString()));
        // The spelling is the value the singleton really starts with, so the comparison must keep
        // it letter for letter.
        QCOMPARE(probe->property("name").toString(), QStringLiteral("Unkonw"));
        QCOMPARE(probe->property("noCtrl").toInt(), 6);
        QCOMPARE(probe->property("ipad").toInt(), 0);
        QCOMPARE(probe->property("authority").toInt(), 0);
        QCOMPARE(probe->property("editor").toString(), QStringLiteral("编程"));
        QMetaObject::invokeMethod(probe.get(), "show", Q_ARG(QVariant, QStringLiteral("版本信息")));
        // No event loop runs between the write and this check, so the change signal must reach the
        // handler within the assignment itself.
        QCOMPARE(probe->property("seen").toString(), QStringLiteral("版本信息"));
        // The singleton outlives the probe, so its starting value is put back for the cases that
        // follow.
        QMetaObject::invokeMethod(probe.get(), "show", Q_ARG(QVariant, QStringLiteral("Unkonw")));
    }

    void qtMessagesGoToTheLog_data()
    {
        // QtFatalMsg has no row because a fatal message ends the process.
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("level");
        QTest::newRow("debug") << int(QtDebugMsg) << int(spdlog::level::debug);
        QTest::newRow("warning") << int(QtWarningMsg) << int(spdlog::level::warn);
        QTest::newRow("critical") << int(QtCriticalMsg) << int(spdlog::level::err);
        QTest::newRow("info") << int(QtInfoMsg) << int(spdlog::level::info);
    }

    void qtMessagesGoToTheLog()
    {
        QFETCH(int, type);
        QFETCH(int, level);
        // Braces in a message are text, never a format.
        const QString text = QStringLiteral("probe {} {0} %1 的").arg(type);
        // noquote() keeps the stream from putting quotes round the string. The type number in the
        // text differs per row (a warning gives "probe {} {0} 1 的"), so a line from an earlier row
        // cannot satisfy this one.
        switch (type) {
        case QtDebugMsg: qDebug().noquote() << text; break;
        case QtWarningMsg: qWarning().noquote() << text; break;
        case QtCriticalMsg: qCritical().noquote() << text; break;
        default: qInfo().noquote() << text; break;
        }
        QVERIFY(logged(static_cast<spdlog::level::level_enum>(level), "v:" + text.toStdString()));
    }

    void qmlErrorsAreLoggedAsWarnings()
    {
        QQmlComponent component(engine());
        // The unknown name fails when the binding is evaluated, not when the component is
        // compiled, so the error arises inside create() and the log can be read straight after it.
        component.setData("import QtQuick 2.14\nItem { width: undefinedName.width }\n",
                          QUrl(QStringLiteral("qrc:/broken.qml")));
        std::unique_ptr<QObject> broken(component.create());
        bool found = false;
        for (const auto& entry : m_capture->entries("default"))
            found |= entry.level == spdlog::level::warn && entry.text.rfind("v:qrc:/broken.qml", 0) == 0;
        QVERIFY(found);
    }

    void lostConnectionWarnsTheOperator()
    {
        // Connected before the receivers are hooked up, so that the drop below is a real change of
        // state and nothing from coming up is counted.
        setLink(2, 0, false);
        std::vector<std::string> tips;
        std::vector<std::pair<int, std::string>> entries;
        // Context object for both connections: the lambdas run in this thread. Being declared
        // after the two vectors it is destroyed before them, which cuts the connections while
        // their targets still exist.
        QObject receiver;
        connect(TarvixLog::GlobalTip::getInstance(), &TarvixLog::GlobalTip::popupTipSignal, &receiver,
                [&](TarvixLog::GlobalTip::TipType, std::string text) { tips.push_back(text); });
        connect(TarvixLog::PrintInfo::getInstance(), &TarvixLog::PrintInfo::printInfoSignal, &receiver,
                [&](TarvixLog::PrintInfo::InfoType type, std::string text) { entries.emplace_back(type, text); });
        TarvixLog::PrintInfo::getInstance()->setDelivery(TarvixLog::PrintInfo::Delivery::Single);
        m_capture->clear();

        sim::link::drop(); // from the controller thread
        // The drop happens on another thread, so the tip arrives only while this thread handles
        // events; the polling does that.
        QTRY_COMPARE_WITH_TIMEOUT(tips.size(), std::size_t(1), 3000);
        QCOMPARE(tips.at(0), std::string("控制器断开连接"));
        QTRY_COMPARE_WITH_TIMEOUT(entries.size(), std::size_t(1), 3000);
        QCOMPARE(entries.at(0).first, int(TarvixLog::PrintInfo::Warning));
        QCOMPARE(entries.at(0).second, std::string("控制器断开连接"));
        // Nothing in the log but the trace lines.
        QVERIFY(logged(spdlog::level::trace, "CMainWindow::onConnectionStatusChanged, start"));
        QVERIFY(logged(spdlog::level::trace, "CMainWindow::onConnectionStatusChanged, end"));
        for (const auto& entry : m_capture->entries("default"))
            QVERIFY(entry.text.find("控制器断开连接") == std::string::npos);

        // A connection coming up is no warning.
        m_capture->clear();
        // The log was cleared just before, so the "end" line awaited next can only come from a
        // status change after that point.
        sim::link::connectNow();
        QTRY_VERIFY_WITH_TIMEOUT(logged(spdlog::level::trace, "CMainWindow::onConnectionStatusChanged, end"), 30000);
        QCoreApplication::sendPostedEvents(); // a tip it raised would be on its way to us
        QCOMPARE(tips.size(), std::size_t(1));
    }

    void loadOverRemovesTheOverlayFilter()
    {
        QQuickWindow* window = ShellTest::window();
        // Stands in for the overlay object: it counts the user events that pass its filter and
        // returns false, so the window still receives them.
        struct Counter : QObject {
            int seen = 0;
            bool eventFilter(QObject*, QEvent* e) override { if (e->type() == QEvent::User) ++seen; return false; }
        } overlay;
        window->installEventFilter(&overlay);
        // Qt Quick Controls keeps a window's overlay under this property name; pointing it at the
        // counter makes the counter the object whose filter is to be removed.
        window->setProperty("_q_QQuickOverlay", QVariant::fromValue<QObject*>(&overlay));
        QEvent probe(QEvent::User);
        QCoreApplication::sendEvent(window, &probe);
        QCOMPARE(overlay.seen, 1);
        m_shell.mainWindow()->processAferMainWindowLoadOver();
        QCoreApplication::sendEvent(window, &probe);
        // Still 1: sendEvent() runs the filters before it returns, so a filter left in place would
        // have made it 2.
        QCOMPARE(overlay.seen, 1);
        // The counter is a local object; the property must not go on pointing at it after the case
        // returns.
        window->setProperty("_q_QQuickOverlay", QVariant());
    }

    // Last: the engine's quit request ends the run.
    void exitWaitsForTheConnectionToClose_data()
    {
        QTest::addColumn<int>("link");
        QTest::addColumn<int>("closeDelayMs");
        QTest::addColumn<bool>("closeNever");
        QTest::addColumn<int>("closeRequests");
        QTest::addColumn<int>("minMs");
        QTest::addColumn<int>("maxMs");
        QTest::newRow("not connected") << 0 << 0 << false << 0 << 0 << 90;
        // The upper bound of 800 ms lies below the second spent on a link that never closes, so
        // this row shows that the wait ends with the close and not with the time limit.
        QTest::newRow("closes after 300 ms") << 2 << 300 << false << 1 << 290 << 800;
        QTest::newRow("never closes") << 2 << 0 << true << 1 << 990 << 1600;
    }

    void exitWaitsForTheConnectionToClose()
    {
        QFETCH(int, link);
        QFETCH(int, closeDelayMs);
        QFETCH(bool, closeNever);
        QFETCH(int, closeRequests);
        QFETCH(int, minMs);
        QFETCH(int, maxMs);
        setLink(link, closeDelayMs, closeNever);
        // Runs even when a check below returns early, so the link can close again for the teardown
        // that follows.
        const auto closesAgain = qScopeGuard([] { sim::update([](sim::State& s) { s.closeNever = false; }); });
        QQuickWindow* window = ShellTest::window();
        // The row before left the window hidden, so it is shown again to make the hiding visible
        // as a change.
        window->show();
        QVERIFY(window->isVisible());
        // Cleared after setLink(), so only close requests made by the quit itself are counted.
        sim::clearCalls();

        QElapsedTimer timer;
        timer.start();
        // The signal's handlers run inside this call, so the time measured around it is the time
        // the exit blocks while waiting for the connection.
        emit engine()->quit();
        const qint64 elapsed = timer.elapsed();

        QVERIFY(!window->isVisible());
        QCOMPARE(sim::callCount("IConnection::closeConnection"), closeRequests);
        QVERIFY2(elapsed >= minMs && elapsed <= maxMs, qPrintable(QString::number(elapsed)));
    }

    void destructionReleasesTheProxies()
    {
        // A QPointer turns null when its object is deleted. It is fetched before stop(), while the
        // engine and its root context can still be asked.
        QPointer<QObject> fileDialog =
            engine()->rootContext()->contextProperty(QStringLiteral("_fileDialog")).value<QObject*>();
        QVERIFY(fileDialog);
        m_shell.stop();
        QVERIFY(!fileDialog);
    }

    void cleanupTestCase()
    {
        // Qt's own message handler is restored before the log goes down, so late Qt messages are
        // no longer sent to a log that has been shut.
        qInstallMessageHandler(nullptr);
        m_capture->detach();
        TarvixLog::shutdownLog();
    }
};

QTEST_MAIN(TestCMainWindow)
#include "tst_CMainWindow.moc"
