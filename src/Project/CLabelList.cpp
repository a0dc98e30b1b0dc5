/*
 * Sets up the label list page with its titles, QML and published name, and owns the label editor
 * created beside it.
 */
#include "CLabelList.h"

#include "CLabelEditor.h"

CLabelList::CLabelList(QObject *parent)
    : GProxyBase(parent)
{
    m_title = ProjectPage::tr("标签列表");
    m_titleName = ProjectPage::tr("标签");
    m_ownQml = QStringLiteral("qrc:/Label/LabelList.qml");
    m_qml = m_ownQml;
    ProjectPage::publish(this, QStringLiteral("m_labelList"));
    m_editor = new CLabelEditor(this);
}

CLabelList::~CLabelList()
{
    delete m_editor;
}
