/*
 * Sets up the robot point file list page and creates the point editor as its child, so the editor
 * is deleted with the list.
 */
#include "CRobotPointList.h"

#include "CRobotPointEditor.h"

CRobotPointList::CRobotPointList(QObject *parent)
    : GProxyBase(parent)
{
    m_title = ProjectPage::tr("位置点文件列表");
    m_titleName = ProjectPage::tr("位置点文件");
    m_ownQml = QStringLiteral("qrc:/RobotPoint/RobotPointList.qml");
    m_qml = m_ownQml;
    ProjectPage::publish(this, QStringLiteral("m_robotPointList"));
    m_editor = new CRobotPointEditor(this);
}

CRobotPointList::~CRobotPointList() = default;
