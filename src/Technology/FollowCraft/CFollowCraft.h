#pragma once

// Root object of the conveyor-tracking plug-in, published to QML as "_follow".  It owns the
// plug-in's one belt parameter store, created before anything that uses it.

#include "CPluginBase2.h"

#include <memory>

namespace FollowCraft {

class CFollowFunc;

class CFollowCraft : public CPluginBase2
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "TP.CFollowCraft")
    Q_INTERFACES(IPlugin)

public:
    explicit CFollowCraft(QObject *parent = nullptr);
    ~CFollowCraft() override;

    bool PluginInit() override;
    QString pluginName() const override { return QStringLiteral("FollowCraft"); }
    QString getQml() const override;
    QString getArea() override { return QStringLiteral("SettingArea"); }

    CFollowFunc *store() const { return m_store.get(); }

private:
    QString m_qml;
    std::unique_ptr<CFollowFunc> m_store;
};

} // namespace FollowCraft
