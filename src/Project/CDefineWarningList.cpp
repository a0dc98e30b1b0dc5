/*
 * Fills in the page's titles and QML address, publishes the page, then creates the warning texts'
 * editor, which lives until the destructor deletes it.
 */
#include "CDefineWarningList.h"

#include "CDefineWarningEditor.h"

CDefineWarningList::CDefineWarningList(QObject *parent)
    : GProxyBase(parent)
{
    m_title = ProjectPage::tr("自定义报警列表");
    m_titleName = ProjectPage::tr("自定义报警");
    m_ownQml = QStringLiteral("qrc:/DefineWarning/DefineWarningList.qml");
    m_qml = m_ownQml;
    ProjectPage::publish(this, QStringLiteral("m_defineWarningList"));
    m_editor = new CDefineWarningEditor(this);
}

CDefineWarningList::~CDefineWarningList()
{
    delete m_editor;
}
