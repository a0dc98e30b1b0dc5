#pragma once

// The conveyor plug-in's pages as the program shows them: the simulated controller connected,
// the program's context and QML engine with the shell's objects the pages call, "_follow"
// made by the plug-in file, and a page in an 800 x 480 window under the shell's "winRect".
// The belt file on the controller's FTP store is read and written byte for byte here, not
// through the page.  Shared by the page, calibration-page and file-road suites.

#include <OperatorTap.h>
#include <ShellStandIn.h>
#include <ShellTestKit.h>

#include <FollowCraftFile.h>

#include <Ambrel/GlobalContext.h>
#include <Simulator/FtpStore.h>
#include <Simulator/Sim.h>
#include <TarvixLog/PrintInfo.h>
#include <TarvixUtil/FileSystem.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLibrary>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <memory>
#include <vector>

namespace ConveyorPages {

using Operator::sandbox;
inline QString storeRoot() { return sandbox() + QStringLiteral("/store"); }
inline QString storeFile() { return storeRoot() + QStringLiteral("/TecParameter/FollowCraftCaliCfg.dat"); }

// The controller's belt file as it lies in its store; empty when there is none.
inline QByteArray storeBytes()
{
    QFile f(storeFile());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The sixteen belts of the controller's file; none when it cannot be read.
inline std::vector<FollowCraft::FollowCoorCfg> controllerFile()
{
    std::vector<FollowCraft::FollowCoorCfg> out(16);
    TarvixUtil::tagFileInfo info;
    if (FollowCraft::FollowCraftFile().GetIoObjFromFile(storeFile().toStdString(), &out, &info) != 0)
        out.clear();
    return out;
}

// Belt `index` of the controller's file; a default belt (with a warning) when the file
// cannot be read.
inline FollowCraft::FollowCoorCfg controllerBelt(size_t index)
{
    const std::vector<FollowCraft::FollowCoorCfg> belts = controllerFile();
    if (index < belts.size())
        return belts[index];
    qWarning("the controller's belt file cannot be read");
    return {};
}

// What the suites' controller files share: sixteen belts numbered 0 to 15 on work objects
// 1 to 16; belt 0 enabled, with a capture compensation, ordinary bounds and camera trigger
// output 17.
inline std::vector<FollowCraft::FollowCoorCfg> seedBelts()
{
    std::vector<FollowCraft::FollowCoorCfg> list(16);
    for (int i = 0; i < 16; ++i) {
        list[size_t(i)].CoorId = i;
        list[size_t(i)].BasicPara.WobjCoorId = int16_t(i + 1);
    }
    list[0].IsEnable = true;
    list[0].CapPosCompPara = {1.5, -2.25, 0, 0.5, 0, -0.125};
    list[0].BoundaryPara.OrdinaryBoundaryPara = {-120, 380, 150, 25, 0, 0, 0};
    list[0].DetectPara.VisionPara.CameraBasicPara.TriggerDoId = 17;
    return list;
}

// The file another pendant (or a restored backup) leaves on the controller.
inline QByteArray controllerFileText(const std::vector<FollowCraft::FollowCoorCfg> &records)
{
    const int32_t version[3] = {4, 24, 6};
    TarvixUtil::tagFileInfo none;
    return QByteArray::fromStdString(FollowCraft::FollowCraftFile::BuildText(records, "VR6", "V4R24C1", none, version));
}
inline bool writeControllerFile(const QByteArray &text)
{
    return TarvixUtil::WriteAllTextToFile(storeFile().toStdString(), text.toStdString());
}

// Empty store and working folders (the working folder current), the store the simulator's
// FTP root, and the tests' FTP password for the pages' account.
inline bool prepareSandbox(const char *ftpPassword)
{
    const QString work = sandbox() + QStringLiteral("/work");
    if (sandbox().isEmpty())
        return false;
    QDir(storeRoot()).removeRecursively();
    QDir(work).removeRecursively();
    sim::ftp::setStoreRoot(storeRoot());
    qputenv("PENDARA_FTP_PASSWORD", ftpPassword);
    return QDir().mkpath(storeRoot() + QStringLiteral("/TecParameter")) && QDir().mkpath(work + QStringLiteral("/tmp"))
        && QDir::setCurrent(work);
}

// Through the shell kit's start-up without the main window: the log in the sandbox, the
// controller connected, the program's context and engine; then the shell's singleton and its
// objects' stand-in ("TR", "_log", "_globalTipPopup", "Cfg").  False when a part did not start.
inline bool startProgram(ShellStandIn *shell)
{
    // The log and the context live as long as the suite.
    static ShellTest::Shell program;
    ShellTest::Options options;
    options.workFolder = false;   // prepareSandbox() made and entered the working folder
    options.logLevel = -1;
    options.bootRetryMs.clear();
    sim::Config config = sim::defaultConfig();
    config.state.link = 2;
    if (!program.prepare(options) || !program.startContext(config)) {
        qWarning("%s", qPrintable(program.error()));
        return false;
    }
    QQmlEngine *engine = g_pContext->GetQmlEngin();
    // The shell's shared singleton, as the main window registers it (the slave page uses it).
    qmlRegisterSingletonType(QUrl(QStringLiteral("qrc:/Qml/Singleton.qml")), "TPSingleton", 1, 0, "Singleton");
    shell->publish(engine, {"TR", "_log", "_globalTipPopup", "Cfg"});
    return true;
}

// A new "_follow" from the loaded plug-in file, which sets it on the engine.
inline QObject *newFollow(QLibrary &plugin)
{
    using InstanceFn = QObject *(*)();
    auto instance = reinterpret_cast<InstanceFn>(plugin.resolve("qt_plugin_instance"));
    QObject *follow = instance ? instance() : nullptr;
    if (follow && g_pContext->GetQmlEngin()->rootContext()->contextProperty("_follow").value<QObject *>() != follow)
        return nullptr;
    return follow;
}

// "_follow" as the shell makes it: the plug-in file loaded and its instance.  Null (with
// `error`) when the file does not load or the instance is not set on the engine.
inline QObject *loadPlugin(QLibrary &plugin, QString *error)
{
    plugin.setFileName(QStringLiteral(MARLISH_FILE));
    if (!plugin.load()) {
        *error = plugin.errorString();
        return nullptr;
    }
    QObject *follow = newFollow(plugin);
    if (!follow)
        *error = QStringLiteral("the plug-in did not set _follow");
    return follow;
}

// Every text of the message bar, appended to `into` (which lives as long as `context`).
inline void collectMessages(QObject *context, QStringList &into)
{
    TarvixLog::PrintInfo::getInstance()->setDelivery(TarvixLog::PrintInfo::Delivery::Single);
    QObject::connect(TarvixLog::PrintInfo::getInstance(), &TarvixLog::PrintInfo::printInfoSignal, context,
                     [&into](TarvixLog::PrintInfo::InfoType, std::string text) { into << QString::fromStdString(text); });
}

// An 800 x 480 window whose "winRect" holds `content` (QML items); null (with `error`) when
// it cannot be made.  Wait for its exposure before a case uses it.
inline std::unique_ptr<QObject> openWindow(const QByteArray &content, const QString &name, QString *error)
{
    QQmlComponent component(g_pContext->GetQmlEngin());
    component.setData("import QtQuick 2.14\nimport QtQuick.Window 2.14\n"
                      "Window { width: 800; height: 480; visible: true; color: 'white'\n"
                      "  Item { id: winRect; objectName: 'winRect'; anchors.fill: parent\n"
                          + content + " } }",
                      QUrl(QStringLiteral("qrc:/%1.qml").arg(name)));
    std::unique_ptr<QObject> window(component.create());
    if (!window)
        *error = component.errorString();
    return window;
}

// An object of the window by its name (the kit's search), and whether an item is shown.
inline QObject *findInWindow(QObject *window, const QString &name)
{
    return Operator::findInWindow(qobject_cast<QQuickWindow *>(window), name);
}
using Operator::shown;

// Whether some message of `messages` holds `text`.
inline bool said(const QStringList &messages, const QString &text)
{
    for (const QString &m : messages)
        if (m.contains(text))
            return true;
    return false;
}

// The window as the operator sees it, saved as `name` in the sandbox (on a real X server:
// xvfb-run); a picture that cannot be saved fails the case.
inline void picture(QQuickWindow *window, const QString &name) { QVERIFY(Operator::picture(window, name)); }

// The conveyor page itself, as the shell's menu loads it.
constexpr const char ConveyorPage[] =
    "Loader { anchors.fill: parent; source: 'qrc:/FollowCraft/View/FollowCraft.qml' }";

} // namespace ConveyorPages
