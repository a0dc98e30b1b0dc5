#pragma once

// The whole program's window against the simulated controller, for the motion panels'
// tests: the real main window controller with its proxies, the real QML, the real pendant
// device.  Helpers find items by object name and press them as an operator would.

#include "CMainWindow.h"
#include "InitLog.h"
#include "Resources.h"

#include <OperatorTap.h>

#include <Ambrel/GlobalContext.h>
#include <Hardel/Device.h>
#include <Simulator/Sim.h>
#include <TarvixBusiness/IController.h>
#include <TarvixBusiness/IJogService.h>
#include <TarvixLog/Knobs.h>

#include <QQmlApplicationEngine>
#include <QTemporaryDir>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <memory>

namespace paneltest {

inline QQuickWindow *rootWindow()
{
    auto *engine = qobject_cast<QQmlApplicationEngine *>(g_pContext->GetQmlEngin());
    return engine && !engine->rootObjects().isEmpty() ? qobject_cast<QQuickWindow *>(engine->rootObjects().first())
                                                       : nullptr;
}

// Depth-first through the item tree (Loaders and Repeaters included).
inline QQuickItem *findItem(QQuickItem *from, const QString &name)
{
    if (!from)
        return nullptr;
    if (from->objectName() == name)
        return from;
    for (QQuickItem *child : from->childItems())
        if (QQuickItem *hit = findItem(child, name))
            return hit;
    return nullptr;
}

inline QQuickItem *item(const char *name)
{
    QQuickWindow *w = rootWindow();
    return w ? findItem(w->contentItem(), QString::fromLatin1(name)) : nullptr;
}

inline QObject *contextObject(const char *name)
{
    return g_pContext->GetQmlEngin()->rootContext()->contextProperty(QString::fromLatin1(name)).value<QObject *>();
}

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

// Starts the log, the simulated controller (connected, manual low speed, enabling on) and
// the window; true when the main window frame is up.  The tests log everything (trace); a
// benchmark passes the program's default level.
inline bool startWindow(std::unique_ptr<CMainWindow> &window, const std::function<void(sim::Config &)> &tune = {},
                        int logLevel = 0)
{
    const QString sandbox = QString::fromLocal8Bit(qgetenv("PENDARA_SANDBOX"));
    QDir().mkpath(sandbox);
    TarvixLog::knobs::setLogFolder((sandbox + QStringLiteral("/log/")).toStdString());
    TarvixLog::knobs::registerAllMetaTypes();
    initLog();
    setLogLevel(logLevel);
    sim::Config config = sim::defaultConfig();
    config.state.link = 2;
    config.state.enabled = true;
    if (tune)
        tune(config);
    sim::configure(config);
    if (!g_pContext->InitContext())
        return false;
    // The working folder holds the layout files, as the build prepares them beside the program.
    static QTemporaryDir work;
    for (const char *name : {"layout_ZH.json", "layout_EN.json"}) {
        QDir().mkpath(work.path() + "/static_config/layout");
        QFile::copy(QStringLiteral(LAYOUT_DIR "/layout/") + name, work.path() + "/static_config/layout/" + name);
    }
    QDir::setCurrent(work.path());
    pendaraInitResources();
    if (std::shared_ptr<Device> device = Device::getInstance())
        device->setInitFinished();
    window = std::make_unique<CMainWindow>();
    window->init();
    if (!rootWindow())
        return false;
    // Past the boot screen: the operator's view is up.
    return QTest::qWaitFor([] { return item("mainView") && item("mainView")->property("page").toInt() == 1; }, 30000);
}

} // namespace paneltest
