#include "CFollowCraft.h"

#include <CZondrel.h>

#include <QCoreApplication>
#include <QQmlContext>
#include <QQmlEngine>

namespace FollowCraft {

CFollowCraft::CFollowCraft(QObject *parent)
    : CPluginBase2<CFollowCraft>(parent)
{
    m_titleName = QCoreApplication::translate("Pendara", "跟随工艺");
    m_icon = QStringLiteral("qrc:/FollowCraft/resource/follow.svg");
    m_area = QStringLiteral("SettingArea");
    m_qml = QStringLiteral("qrc:/FollowCraft/View/FollowCraft.qml");
    if (QQmlEngine *engine = CZondrel::Instance()->qmlEngin())
        engine->rootContext()->setContextProperty(QStringLiteral("_follow"), this);
}

CFollowCraft::~CFollowCraft()
{
    // The engine outlives the plug-in: leave no name behind that points at a freed object.
    if (QQmlEngine *engine = CZondrel::Instance()->qmlEngin())
        engine->rootContext()->setContextProperty(QStringLiteral("_follow"), nullptr);
}

} // namespace FollowCraft
