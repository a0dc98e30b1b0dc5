#include "CProjectManage.h"
#include "CProjectDetails.h"

#include <Ambrel/GlobalContext.h>
#include <TarvixBusiness/IConnection.h>
#include <TarvixBusiness/IController.h>
#include <TarvixBusiness/IProject.h>

#include <QCoreApplication>
#include <QQmlEngine>

CProjectManage::CProjectManage(QObject *parent)
    : GProxyBase(parent)
{
    m_titleName = QCoreApplication::translate("Pendara", "工程管理");
    m_title = m_titleName;
    m_area = QStringLiteral("CoreArea");
    m_qml = QStringLiteral("qrc:/ProjectManage.qml");
    context()->RegisterUI(m_area, m_qml, m_titleName, QString(), nullptr);

    m_connection = TarvixBusiness::business<TarvixBusiness::IConnection>(
        g_pContext->GetController(), TarvixBusiness::Service_Connection);
    m_project = g_pContext->GetProject();
    m_details = new CProjectDetails(m_project, this);

    if (QQmlEngine *qmlEngine = engine())
        qmlEngine->rootContext()->setContextProperty(QStringLiteral("m_projectManage"), this);
}

CProjectManage::~CProjectManage() = default;

int CProjectManage::getProjectCount()
{
    if (!m_project || !m_connection
        || m_connection->connectionStatus() != TarvixBusiness::ConnStatus_Connected)
        return -1;
    return m_project->activeProjectName().empty() ? 0 : 1;
}
