/*
 * Fills in the page's titles and QML address, publishes the page and creates the point editor as
 * its child, which Qt deletes.
 */
#include "CJointPointList.h"

#include "CJointPointEditor.h"

CJointPointList::CJointPointList(QObject *parent)
    : GProxyBase(parent)
{
    m_title = ProjectPage::tr("关节点文件列表");
    m_titleName = ProjectPage::tr("关节点文件");
    m_ownQml = QStringLiteral("qrc:/JointPoint/JointPointList.qml");
    m_qml = m_ownQml;
    ProjectPage::publish(this, QStringLiteral("m_jointPointList"));
    m_editor = new CJointPointEditor(this);
}

CJointPointList::~CJointPointList() = default;
