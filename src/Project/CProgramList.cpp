/*
 * Sets up the program list page: its titles, its QML address and the name under which it is
 * published.
 */
#include "CProgramList.h"

CProgramList::CProgramList(QObject *parent)
    : GProxyBase(parent)
{
    m_title = ProjectPage::tr("程序列表");
    m_titleName = ProjectPage::tr("程序");
    m_ownQml = QStringLiteral("qrc:/Program/ProgramList.qml");
    m_qml = m_ownQml;
    ProjectPage::publish(this, QStringLiteral("m_programList"));
}

CProgramList::~CProgramList() = default;
