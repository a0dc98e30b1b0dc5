#pragma once

// The plug-in manager page, published to QML as "m_pluginList": a table of plug-ins with
// install, upgrade and uninstall. It answers with sample rows and refuses every change; the
// registry creates it without a menu entry.

#include <CPluginBase.h>
#include <GProxyBase.h>

#include <QStringList>
#include <QVariantList>

class CPluginListProxy : public GProxyBase, public CPluginBase<CPluginListProxy>
{
    Q_OBJECT

public:
    explicit CPluginListProxy(QObject *parent = nullptr);
    ~CPluginListProxy() override;

    QString getQml() const override;

    Q_INVOKABLE QStringList getData();
    Q_INVOKABLE QVariantList getPluginList();
    Q_INVOKABLE bool pluginInstall(QString pluginPackagePath);
    Q_INVOKABLE bool pluginUpgrade(QString pluginID, QString pluginPackagePath);
    Q_INVOKABLE bool pluginUnInstall(QString pluginID);
};
