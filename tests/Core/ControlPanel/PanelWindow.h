#pragma once

// The whole program's window against the simulated controller, for the motion panels'
// tests: the real main window controller with its proxies, the real QML, the real pendant
// device, started through the shell kit.  Helpers find items by object name and press them
// as an operator would.

#include "CMainWindow.h"

#include <OperatorTap.h>
#include <ShellTestKit.h>

#include <Ambrel/GlobalContext.h>
#include <Hardel/Device.h>
#include <Simulator/Sim.h>
#include <TarvixBusiness/IController.h>
#include <TarvixBusiness/IJogService.h>

#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <memory>

namespace paneltest {

inline QQuickWindow *rootWindow() { return ShellTest::window(); }

// By object name, through the kit's search of the window (Loaders and Repeaters included).
inline QQuickItem *item(const char *name) { return ShellTest::item(QString::fromLatin1(name)); }

inline QObject *contextObject(const char *name) { return ShellTest::proxy(name); }

inline QPoint centreOf(QQuickItem *it)
{
    return it->mapToScene(QPointF(it->width() / 2, it->height() / 2)).toPoint();
}

// The press and the tap land where the operator sees the control (its layout drawn); the
// release goes where the press went.
inline void pressOn(QQuickItem *it) { QVERIFY(Operator::pressOn(it)); }
inline void releaseOn(QQuickItem *it) { QTest::mouseRelease(rootWindow(), Qt::LeftButton, {}, centreOf(it)); }
inline void clickOn(QQuickItem *it) { QVERIFY(Operator::tap(it)); }

inline bool isPC() { return qgetenv("PENDARA_IS_PENDANT") == "0"; }

inline int moving()
{
    auto *jog = TarvixBusiness::business<TarvixBusiness::IJogService>(g_pContext->GetController(),
                                                                      TarvixBusiness::Service_Jog);
    int out = 1;
    jog->movingState(&out);
    return out;
}

// The calls of one operation, their arguments in order.
inline QStringList argsOf(const char *name)
{
    QStringList out;
    for (const sim::Call &c : sim::calls())
        if (!c.signal && c.name == name)
            out << QString::fromStdString(c.args);
    return out;
}

inline QStringList violations()
{
    QStringList out;
    for (const std::string &v : sim::holdToRunViolations())
        out << QString::fromStdString(v);
    return out;
}

// Starts the shell through the kit (the log, the working folder with the layout files) with
// the simulated controller connected, in manual low speed with the enabling on; true when the
// main window frame is up.  The tests log everything (trace); a benchmark passes the
// program's default level.
inline bool startWindow(ShellTest::Shell &shell, const std::function<void(sim::Config &)> &tune = {},
                        int logLevel = 0)
{
    ShellTest::Options options;
    options.logLevel = logLevel;
    options.bootRetryMs.clear();
    options.contextReady = [] {
        if (std::shared_ptr<Device> device = Device::getInstance())
            device->setInitFinished();
    };
    if (!shell.prepare(options))
        return false;
    sim::Config config = sim::defaultConfig();
    config.state.link = 2;
    config.state.enabled = true;
    if (tune)
        tune(config);
    if (!shell.start(config))
        return false;
    // Past the boot screen: the operator's view is up.
    return QTest::qWaitFor([] { return item("mainView") && item("mainView")->property("page").toInt() == 1; }, 30000);
}

} // namespace paneltest
