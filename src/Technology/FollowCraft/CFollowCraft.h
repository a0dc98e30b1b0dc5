#pragma once

// Root object of the conveyor-tracking plug-in, published to QML as "_follow". The tracking
// pages come with their own work; this is the plug-in's identity and menu entry.

#include "CPluginBase2.h"

namespace FollowCraft {

class CFollowCraft : public CPluginBase2<CFollowCraft>
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "TP.CFollowCraft")
    Q_INTERFACES(IPlugin)

public:
    explicit CFollowCraft(QObject *parent = nullptr);
    ~CFollowCraft() override;
};

} // namespace FollowCraft
