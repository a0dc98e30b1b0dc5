/*
 * Backs a plug-in page with fixed answers: the table holds generated rows, the install, upgrade
 * and uninstall calls log their arguments and return false, and no state is kept beyond the titles
 * and the page address set in the constructor.
 */
#include "CPluginListProxy.h"
#include "PendaraTr.h"

#include <LogHelper.h>

#include <QFileInfo>
#include <QQmlContext>
#include <QQmlEngine>

namespace {

QString sourceFile()
{
    // __FILE__ names the file it is written in, so this helper gives that file's own name, without
    // its folders, for the trace lines.
    return QFileInfo(QStringLiteral(__FILE__)).fileName();
}

} // namespace

CPluginListProxy::CPluginListProxy(QObject *parent)
    : GProxyBase(parent)
{
    m_qml = QStringLiteral("qrc:/Qml/PluginList.qml");
    m_title = pendaraTr("插件管理");
    m_titleName = pendaraTr("插件管理");
    engine()->rootContext()->setContextProperty(QStringLiteral("m_pluginList"), this);
}

CPluginListProxy::~CPluginListProxy()
{
    writeLog<spdlog::level::trace>("func:{} ({}:{})", "~CPluginListProxy", sourceFile(), __LINE__);
}

QString CPluginListProxy::getQml() const
{
    writeLog<spdlog::level::trace>("func:{} ({}:{})", "getQml", sourceFile(), __LINE__);
    return m_qml;
}

QStringList CPluginListProxy::getData()
{
    writeLog<spdlog::level::trace>("func:{} ({}:{})", "getData", sourceFile(), __LINE__);
    return {};
}

QVariantList CPluginListProxy::getPluginList()
{
    writeLog<spdlog::level::trace>("func:{} ({}:{})", "getPluginList", sourceFile(), __LINE__);
    QStringList names;
    QStringList versions;
    QStringList describes;
    // Each pass adds one entry to all three lists, so one index holds one row across them: index 0
    // is name1, version1 and describe1.
    for (int i = 1; i <= 10; ++i) {
        names << QStringLiteral("name%1").arg(i);
        versions << QStringLiteral("version%1").arg(i);
        describes << QStringLiteral("describe%1").arg(i);
    }
    // QML gets three columns, not a list of rows.
    return {names, versions, describes};
}

bool CPluginListProxy::pluginInstall(QString pluginPackagePath)
{
    writeLog<spdlog::level::trace>("func:{} file:{} ({}:{})", "pluginInstall", pluginPackagePath, sourceFile(), __LINE__);
    return false;
}

bool CPluginListProxy::pluginUpgrade(QString pluginID, QString pluginPackagePath)
{
    writeLog<spdlog::level::trace>("func:{} pluginID:{} file:{} ({}:{})", "pluginUpgrade", pluginID,
                                   pluginPackagePath, sourceFile(), __LINE__);
    return false;
}

bool CPluginListProxy::pluginUnInstall(QString pluginID)
{
    writeLog<spdlog::level::trace>("func:{} pluginID:{} ({}:{})", "pluginUnInstall", pluginID, sourceFile(), __LINE__);
    return false;
}
