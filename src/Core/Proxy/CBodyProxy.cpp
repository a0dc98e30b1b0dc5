/*
 * Fills the menu registry at construction and answers QML's questions from it afterwards. Layout,
 * paths and proxies live in the shared context and are looked up there by translated title; this
 * class mainly keeps the pages and plug-in loaders it has to clean up. Releasing pages is a
 * separate path: QML asks whether it may, drops them, reports it, and a short timer then gives the
 * memory back. On destruction the pages go first and the plug-in libraries last.
 */
#include "CBodyProxy.h"
#include "CPluginListProxy.h"
#include "CVersionProxy.h"
#include "PageMemory.h"
#include "PendaraTr.h"

#include <CPluginBase.h>
#include <CProjectManage.h>
#include <LogHelper.h>

#include <Ambrel/GlobalContext.h>
#include <Confira/ConfiraPages.h>
#include <Quillan/QuillanPages.h>
#include <Survan/SurvanPages.h>
#include <TarvixBusiness/ILanguage.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QPluginLoader>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>

#include <functional>
#include <map>

namespace {

struct HomeGroup {
    const char *title;
    const char *icon;
    const char *area;
};

// The rows are registered in this order with no QML file and no proxy, so an entry carries just a
// title, an icon and an area. Titles are keys for pendaraTr(), while icon and area must stay plain
// ASCII because they are read as Latin-1.
const HomeGroup kHomeGroups[] = {
    {"全局变量", ":/../../resource/home/global_var.png", "MonitorArea"},
    {"IO监控", ":/../../resource/home/io_monitor.png", "MonitorArea"},
    {"通信状态", ":/../../resource/home/state_monitor.png", "MonitorArea"},
    {"伺服状态", ":/../../resource/home/servo_state.png", "MonitorArea"},
    {"工况监控", ":/../../resource/home/condition.png", "MonitorArea"},
    {"文件管理", ":/../../resource/home/document_manage.png", "MonitorArea"},
    {"系统设置", ":/../../resource/set.png", "SettingArea"},
    {"机器人设置", ":/../../resource/home/robot_set.png", "SettingArea"},
    {"零点设置", ":/../../resource/home/zero_point.png", "SettingArea"},
    {"安装参数", ":/../../resource/home/install_param.png", "SettingArea"},
    {"外设配置", ":/../../resource/home/perphera.png", "SettingArea"},
    {"运动参数", ":/../../resource/home/motion.png", "SettingArea"},
    {"工作空间", ":/../../resource/home/work_space.png", "SettingArea"},
    {"调试", ":/../../resource/home/debug.png", "SettingArea"},
    {"开发者调试", ":/../../resource/set.png", "SettingArea"},
    {"功能安全", ":/../../resource/home/function_safe.png", "SettingArea"},
};

struct PluginFile {
    const char *title;
    const char *baseName;
};

// The translated title becomes the key in m_loaders and m_plugins, so two rows must not translate
// to the same text: the later loader would replace the earlier one.
const PluginFile kPluginFiles[] = {
    {"视觉标定", "Ternoval"},
    {"跟随工艺", "Marlish"},
};

// Asked once, while the pages are being created. A language service that becomes ready later does
// not add the page to an existing registry.
bool languagePageWanted()
{
    TarvixBusiness::ILanguage *language = g_pContext->getLanguage();
    return language && language->isReady();
}

using PageFactory = std::function<IPlugin *(QObject *)>;

// Page needs a constructor taking the parent and a conversion to IPlugin. The explicit return type
// makes the lambda do that conversion, so the caller gets a pointer to the interface part of the
// object, wherever that lies in Page.
template <typename Page>
PageFactory page()
{
    return [](QObject *parent) -> IPlugin * { return new Page(parent); };
}

// The built-in pages in menu order.
std::vector<PageFactory> pageFactories()
{
    // Building this list constructs no page; each one is made when createPages() calls its
    // factory. Moving an entry therefore moves the moment its page registers itself, and with it
    // its place in the menu.
    return {
        page<CVersionProxy>(),
        page<CEditorProxy>(), page<CProjectManage>(),
        page<CGlobalVar>(), page<CMonitorIO>(), page<CCommunicationStatus>(),
        page<CMonitorServoStatus>(), page<CMonitorCondition>(), page<CDocumentsManage>(),
        page<CConnectController>(), page<CCommunicationProxy>(), page<CSystemBackupAndLoading>(),
        page<CTimeSetProxy>(), page<CStartAndRelease>(), page<CSafeDoorProxy>(),
        page<CEmgTrigTypeProxy>(), page<CTPPortTypeProxy>(), page<CEmgStopTypeProxy>(),
        page<CFlyShotIOProxy>(), page<CArmOffsetProxyProxy>(), page<CProgramMaxNumProxy>(),
        page<CRmtRunLineResetProxy>(), page<CRmtStopProxy>(), page<CMaintenanceProxy>(),
        page<CRobotSettingProxy>(), page<CAbsoluteZeroPoint>(), page<CWorkOriginProxy>(),
        page<CHomeCalibrateParentProxy>(), page<CZeroPointRepairProxy>(), page<CToolSettingProxy>(),
        page<CWobjSettingProxy>(), page<CLoadSettingProxy>(), page<CLoadIdentifyProxy>(),
        page<CArmLoadSettingProxy>(), page<CEnviromentParamProxy>(), page<CAutoWarmUpMachineProxy>(),
        page<CSetRobotInstallParaProxy>(), page<CFieldBusSwitchProxy>(), page<CAddressAssignProxy>(),
        page<CIOMapProxy>(), page<CCorvaneProxy>(), page<CMechUnitProxy>(),
        page<CProjectIndexConfigProxy>(), page<CRPFileIndexConfigProxy>(), page<CSafeIOActionProxy>(),
        page<CTeachParamSettingProxy>(), page<COperationParamProxy>(), page<CAxisParamSettingProxy>(),
        page<CCrashDetectionProxy>(), page<CSelfLearnVibrationProxy>(), page<CVibraSuppressProxy>(),
        page<CTorqueModelRectifyProxy>(), page<CSoftMove>(), page<CSetRecoveryThreshold>(),
        // Only with a ready language service.
        [](QObject *parent) -> IPlugin * {
            return languagePageWanted() ? new CLanguageSetProxy(parent) : nullptr;
        },
        page<CAxisLimitSettingProxy>(), page<CInterferenceAreaProxy>(), page<CNetDebugProxy>(),
        page<CControllerDebugProxy>(), page<CSystemDiagnoseProxy>(), page<CComSwitchProxy>(),
        page<CLogLevelSetProxy>(), page<CGeneralMatchProxy>(), page<CReleaseBrakeProxy>(),
        page<CEMMCConfigProxy>(), page<CShellProxy>(), page<CTestProxy>(),
        page<CServoCheckProxy>(), page<CSafeAxisRangeProxy>(), page<CSafeInterferenceAreaProxy>(),
        page<CSafeAxisSpeedProxy>(), page<CSafeCartesianSpeedProxy>(), page<CSafeLowSpeedProxy>(),
        page<CSafeIOSettingProxy>(), page<CSafeStopCatSettingProxy>(), page<CSafeToolModeProxy>(),
        page<CSafeCardInfoProxy>(),
    };
}

} // namespace

CBodyProxy::CBodyProxy(QObject *parent)
    : GProxyBase(parent)
{
    // The order matters: groups are registered before the built-in pages and those before the
    // plug-ins. "_body" is published last because its layout property is CONSTANT, so QML may read
    // it once and would not be told of later entries.
    registerHomeGroups();
    createPages();
    m_pluginList = new CPluginListProxy(this);
    loadPlugins();
    engine()->rootContext()->setContextProperty(QStringLiteral("_body"), this);
    // The loaders delete what they let go of later, from the event loop.
    m_giveBack.setSingleShot(true);
    // Every pagesReleased() restarts this wait. Releases at 0 ms and 150 ms thus lead to a single
    // give-back at about 350 ms, not to two.
    m_giveBack.setInterval(200);
    connect(&m_giveBack, &QTimer::timeout, this, [this] {
        Pendara::giveBackPageMemory(engine());
        emit sigPageMemoryGivenBack();
    });
}

CBodyProxy::~CBodyProxy()
{
    writeLog<spdlog::level::trace>("func:{} ({}:{})", "~CBodyProxy",
                                   QFileInfo(QStringLiteral(__FILE__)).fileName(), __LINE__);
    // Pages and the plug-in manager are deleted by hand so that they are gone before any library
    // is unloaded below, not later when the base class destructor deletes remaining children.
    for (IPlugin *page : qAsConst(m_pages))
        delete page;
    m_pages.clear();
    delete m_pluginList;
    m_pluginList = nullptr;

    // Unloading frees the plug-ins' code and root objects; while the engine still holds QML
    // that may use them, they stay loaded until the process ends.
    QQmlEngine *qmlEngine = engine();
    // Just a QQmlApplicationEngine can list its root objects. With any other engine, or none, the
    // cast gives null and the plug-ins are unloaded.
    auto *appEngine = qobject_cast<QQmlApplicationEngine *>(qmlEngine);
    const bool qmlAlive = appEngine && !appEngine->rootObjects().isEmpty();
    for (auto it = m_loaders.begin(); it != m_loaders.end(); ++it) {
        if (qmlAlive) {
            writeLog<spdlog::level::warn>("plugin kept loaded while its QML lives:{}", it.key());
            continue;
        }
        it.value()->unload();
    }
    // After unload() the root objects are gone, so these pointers must not outlive the loop.
    // Clearing the loaders does not unload what was kept above: destroying a QPluginLoader leaves
    // its library in memory.
    m_plugins.clear();
    m_loaders.clear();
}

// The name stays relative to the working folder: "Marlish" gives "./Marlish.dll" on Windows,
// "./libMarlish.dylib" on macOS and "./libMarlish.so" elsewhere. loadPlugins() makes it absolute.
QString CBodyProxy::pluginFilePath(const QString &baseName)
{
#if defined(Q_OS_WIN)
    return QStringLiteral("./") + baseName + QStringLiteral(".dll");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("./lib") + baseName + QStringLiteral(".dylib");
#else
    return QStringLiteral("./lib") + baseName + QStringLiteral(".so");
#endif
}

void CBodyProxy::registerHomeGroups()
{
    // The title is translated here, once, so the registry holds the text of the language active at
    // construction.
    for (const HomeGroup &group : kHomeGroups) {
        context()->RegisterUI(QString::fromLatin1(group.area), QString(), pendaraTr(group.title),
                              QString::fromLatin1(group.icon), nullptr);
    }
}

void CBodyProxy::createPages()
{
    for (const PageFactory &factory : pageFactories()) {
        // A factory may return null to leave its page out, as the language page does; null must
        // not enter m_pages, whose entries are used unchecked.
        if (IPlugin *created = factory(this))
            m_pages.append(created);
    }
}

// Works in three passes: make the loaders, load the libraries and fetch their root objects, then
// register the menu entries. A plug-in that fails in the second pass is logged and skipped without
// stopping the others, and since it never reaches m_plugins it gets no menu entry.
void CBodyProxy::loadPlugins()
{
    for (const PluginFile &file : kPluginFiles) {
        // Made absolute here: Qt looks up a relative plug-in name on its library paths, not in
        // the working folder.
        const QString path = QFileInfo(pluginFilePath(QString::fromLatin1(file.baseName))).absoluteFilePath();
        m_loaders.insert(pendaraTr(file.title), std::make_shared<QPluginLoader>(path));
    }
    for (auto it = m_loaders.begin(); it != m_loaders.end(); ++it) {
        QPluginLoader &loader = *it.value();
        if (!loader.load()) {
            writeLog<spdlog::level::debug>("plugin load failed:{}", it.key());
            writeLog<spdlog::level::debug>("loader: {}", loader.errorString());
            continue;
        }
        writeLog<spdlog::level::debug>("plugin load successed:{}", it.key());
        QObject *root = loader.instance();
        // qt_metacast() returns the address of the IPlugin part of the root object, or null if the
        // root does not implement that interface. Only because the address is already adjusted may
        // the void pointer be cast statically; casting root itself that way would be wrong.
        void *cast = root ? root->qt_metacast(IPlugin_iid) : nullptr;
        if (!cast) {
            writeLog<spdlog::level::debug>("plugin instantiation failed:{}", loader.fileName());
            continue;
        }
        m_plugins.insert(it.key(), static_cast<IPlugin *>(cast));
        writeLog<spdlog::level::debug>("plugin instantiation successed:{}", loader.fileName());
    }
    // QMap iterates by key, so plug-ins enter the menu sorted by translated title, not in the
    // order of kPluginFiles.
    for (auto it = m_plugins.begin(); it != m_plugins.end(); ++it) {
        IPlugin *plugin = it.value();
        const QString icon = plugin->iCon();
        const QString title = plugin->titleName();
        const QString qml = plugin->getQml();
        const QString area = plugin->getArea();
        writeLog<spdlog::level::debug>("plugin qml:{} titleName:{}", qml, title);
        context()->RegisterUI(area, qml, title, icon, nullptr);
    }
}

QVariant CBodyProxy::getBodyAreaData()
{
    return context()->getLayout();
}

// Splits a registered path into caption, group and title for QML. An unknown title gives a list
// holding one empty string, so the result is never an empty list. For the title "A/B" with the
// path "设置/G/A/B", the tail "/A/B" is cut off, leaving the head "设置/G", and the result is "设置",
// "G", "A/B".
QStringList CBodyProxy::getPathByName(QString name)
{
    const QString path = context()->getPath(name);
    if (path.isEmpty())
        return QStringList{QString()};
    // The registry joins the path with "/", which a translated title may hold too: the title
    // is the path's end, a caption ("设置" or "监控") its start, and what lies between is the
    // one group above the page.
    if (path == name)
        return QStringList{name};
    // The slash belongs to the tail so that a title matches only as a whole path part: "B" does
    // not match the end of "G/AB". A path that does not end in the title is simply split at each
    // slash.
    const QString tail = QLatin1Char('/') + name;
    if (!path.endsWith(tail))
        return path.split(QLatin1Char('/'), Qt::KeepEmptyParts);
    const QString head = path.left(path.size() - tail.size());
    // The first test handles a page directly under a caption: "监控/X" gives "监控", "X". The second
    // requires the slash after the caption, so a group whose name merely begins with the same
    // characters is not cut in two.
    for (const QString &caption : {pendaraTr("设置"), pendaraTr("监控")}) {
        if (head == caption)
            return QStringList{caption, name};
        if (head.startsWith(caption + QLatin1Char('/')))
            return QStringList{caption, head.mid(caption.size() + 1), name};
    }
    // A head without a known caption is kept whole, even if it contains slashes.
    return QStringList{head, name};
}

// Adds one flag per entry a proxy reports, in the key order of the map, so a proxy reporting three
// pages contributes three flags. A title without a proxy, a negative result or an empty report
// contributes a single true: what nobody restricts counts as enabled.
QVariantList CBodyProxy::getEnableList(QStringList titles)
{
    QVariantList flags;
    for (const QString &title : qAsConst(titles)) {
        GProxyBase *proxy = context()->getProxy(title);
        std::map<QString, bool> enabled;
        if (!proxy || proxy->onGetEnabled(enabled) < 0 || enabled.empty()) {
            flags.append(true);
            continue;
        }
        for (const auto &entry : enabled)
            flags.append(entry.second);
    }
    return flags;
}

// For a report of {"A": false, "B": true}, asking for "A" gives false and asking for "C" gives
// true. If the report holds just {"A": false}, asking for "C" gives false, since the single entry
// is taken as the answer.
QVariant CBodyProxy::getEnable(QString title)
{
    GProxyBase *proxy = context()->getProxy(title);
    if (!proxy)
        return true;
    std::map<QString, bool> enabled;
    if (proxy->onGetEnabled(enabled) < 0 || enabled.empty())
        return true;
    // The flag of the title asked for; a proxy that reports only other pages says nothing
    // about this one, and a proxy that reports one page reports its own.
    const auto found = enabled.find(title);
    if (found != enabled.end())
        return found->second;
    return enabled.size() == 1 ? enabled.begin()->second : true;
}

// Gives null for a title that has no proxy, so QML has to check the result before using it.
QObject *CBodyProxy::getObj(QString title)
{
    GProxyBase *proxy = context()->getProxy(title);
    // Handed to QML: the registry keeps it, the JavaScript collector must not take it.
    if (proxy)
        QQmlEngine::setObjectOwnership(proxy, QQmlEngine::CppOwnership);
    return proxy;
}

int CBodyProxy::getBackPageIdx()
{
    return m_backPageIdx;
}

// The property has no change signal, so QML bindings on backPageIdx are not re-evaluated after a
// write; read it when it is needed.
void CBodyProxy::setBackPageIdx(int idx)
{
    m_backPageIdx = idx;
}

bool CBodyProxy::mayReleasePages()
{
    return Pendara::mayReleasePagesNow();
}

// A null object, or one that is no QQuickItem, passes a null window on, as does an item not placed
// in a window yet.
void CBodyProxy::holdFrames(QObject *item)
{
    auto *quickItem = qobject_cast<QQuickItem *>(item);
    m_frameHold.hold(quickItem ? quickItem->window() : nullptr);
}

void CBodyProxy::releaseFrames() { m_frameHold.release(); }

// Call after the pages have been let go of. The work itself waits for the timer, because the items
// are still to be deleted by the event loop and their memory could not be given back yet.
void CBodyProxy::pagesReleased()
{
    m_giveBack.start();
}
