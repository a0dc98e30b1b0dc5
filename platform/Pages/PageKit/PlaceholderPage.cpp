/*
 * Gives a page its place in the menu while it is being constructed: the class name leads to a
 * table row, and the translated texts go to RegisterUI together with the page itself. Afterwards a
 * page can be published to QML and can report enabled flags.
 */
#include "PlaceholderPage.h"

#include <LogHelper.h>

#include <QCoreApplication>
#include <QQmlContext>
#include <QQmlEngine>

namespace PageKit {

PlaceholderPageBase::PlaceholderPageBase(const char *className, QObject *parent)
    : GProxyBase(parent), m_class(QString::fromLatin1(className))
{
}

bool PlaceholderPageBase::registerEntry(const char *library, QString &title, QString &area,
                                        QString &qml)
{
    const PageEntry *entry = pageEntry(m_class.toLatin1().constData());
    if (!entry) {
        writeLog<spdlog::level::err>("page {} is not in the page table", m_class);
        return false;
    }
    title = QCoreApplication::translate("Pendara", entry->title);
    area = QString::fromLatin1(entry->area);
    qml = QStringLiteral("qrc:/%1/Placeholder.qml").arg(QString::fromLatin1(library));
    m_title = title;

    // An empty group leaves the title alone; otherwise CTimeSetProxy gives "系统设置->TimeSet" before
    // translation.
    QString menuTitle = title;
    if (*entry->group)
        menuTitle = QCoreApplication::translate("Pendara", entry->group) + QStringLiteral("->") + title;
    context()->RegisterUI(area, qml, menuTitle, QString(), this);
    return true;
}

void PlaceholderPageBase::publish(const char *name)
{
    if (QQmlEngine *qmlEngine = engine())
        qmlEngine->rootContext()->setContextProperty(QString::fromLatin1(name), this);
}

void PlaceholderPageBase::setEnabledReport(const std::map<QString, bool> &flags)
{
    // Stored before the signal, so a directly connected slot that calls onGetEnabled gets the new
    // flags.
    m_enabled = flags;
    emit sigEnabledChanged(m_title);
}

int PlaceholderPageBase::onGetEnabled(std::map<QString, bool> &enabled)
{
    if (m_enabled.empty())
        return -1;
    enabled = m_enabled;
    return 0;
}

} // namespace PageKit
