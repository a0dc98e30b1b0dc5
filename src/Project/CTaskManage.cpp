/*
 * Gives the project configuration page its titles and QML address and publishes it to the pages as
 * m_taskManage.
 */
#include "CTaskManage.h"

CTaskManage::CTaskManage(QObject *parent)
    : GProxyBase(parent)
{
    m_title = ProjectPage::tr("工程配置");
    m_titleName = ProjectPage::tr("工程配置");
    m_ownQml = QStringLiteral("qrc:/TaskManage/TaskManage.qml");
    m_qml = m_ownQml;
    ProjectPage::publish(this, QStringLiteral("m_taskManage"));
}

CTaskManage::~CTaskManage() = default;
