#include "ConfiraPages.h"

#include <Ambrel/GlobalContext.h>
#include <TarvixBusiness/IConnection.h>
#include <TarvixBusiness/IController.h>
#include <TarvixBusiness/ILanguage.h>
#include <TarvixBusiness/IProject.h>
#include <TarvixUtil/StringUtil.h>

CConnectController::CConnectController(QObject *parent)
    : PageKit::PlaceholderPage<CConnectController>("CConnectController", "Confira", parent)
{
    m_connection = TarvixBusiness::business<TarvixBusiness::IConnection>(
        g_pContext->GetController(), TarvixBusiness::Service_Connection);
    m_project = g_pContext->GetProject();
    if (m_connection) {
        connect(m_connection, &TarvixBusiness::IConnection::connnectSuccess, this, [this]() {
            if (m_project && !m_project->activeProjectName().empty())
                emit sigReadProjectStatusChanged(1);
        });
    }
    publish("m_connect");
}

CConnectController::~CConnectController() = default;

bool CConnectController::getConnectStatus()
{
    return m_connection && m_connection->connectionStatus() == TarvixBusiness::ConnStatus_Connected;
}

CLanguageSetProxy::CLanguageSetProxy(QObject *parent)
    : PageKit::PlaceholderPage<CLanguageSetProxy>("CLanguageSetProxy", "Confira", parent)
{
    m_language = g_pContext->getLanguage();
    publish("_lanset");
}

CLanguageSetProxy::~CLanguageSetProxy() = default;

QStringList CLanguageSetProxy::languageNameList()
{
    QStringList names;
    if (!m_language || !m_language->isReady())
        return names;
    TarvixBusiness::LanguageInfo info;
    m_language->getLanguageInfo(&info);
    for (const auto &entry : info.all)
        names << QString::fromStdString(TarvixUtil::wstringToString(entry.second.displayName));
    return names;
}

QString CLanguageSetProxy::currentLanguageName()
{
    if (!m_language || !m_language->isReady())
        return QString();
    TarvixBusiness::LanguageInfo info;
    m_language->getLanguageInfo(&info);
    return QString::fromStdString(TarvixUtil::wstringToString(info.current.displayName));
}
