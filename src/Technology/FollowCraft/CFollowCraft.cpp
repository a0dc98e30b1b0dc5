#include "CFollowCraft.h"

#include "Data/CFollowFunc.h"

#include <Ambrel/GlobalContext.h>
#include <LogHelper.h>
#include <PendaraTr.h>

#include <QQmlContext>
#include <QQmlEngine>

namespace FollowCraft {

CFollowCraft::CFollowCraft(QObject *parent)
    : CPluginBase2(parent), m_qml(QStringLiteral("qrc:/FollowCraft/View/FollowCraft.qml")),
      m_store(std::make_unique<CFollowFunc>())
{
    title = pendaraTr("跟随工艺");
    icon = QStringLiteral("qrc:/FollowCraft/resource/follow.svg");
    if (QQmlEngine *engine = g_pContext->GetQmlEngin())
        engine->rootContext()->setContextProperty(QStringLiteral("_follow"), this);
}

CFollowCraft::~CFollowCraft()
{
    // The engine outlives the plug-in: leave no name behind that points at a freed object.
    if (QQmlEngine *engine = g_pContext->GetQmlEngin())
        engine->rootContext()->setContextProperty(QStringLiteral("_follow"), nullptr);
}

bool CFollowCraft::PluginInit()
{
    writeLog<spdlog::level::trace>("({})", "PluginInit");
    return true;
}

QString CFollowCraft::getQml() const
{
    writeLog<spdlog::level::trace>("func:{} ({}:{})", "getQml", __FILE__, __LINE__);
    return m_qml;
}

} // namespace FollowCraft
