/*
 * Chooses a QML component for each table cell by its column. m_columnType holds one kind per
 * column, and the choices, declared in QML and kept in order, each tie one kind to a component. A
 * lookup goes from the column to its kind and on to the first choice with an equal role value,
 * falling back to the first choice of all. When a choice changes, or the list grows or is cleared,
 * the chooser emits delegateChanged.
 */
#include "GTableDelegateChooser.h"

#include <QtQml/QJSValue>

GTableDelegateChoice::GTableDelegateChoice(QObject *parent) : QObject(parent) {}

GTableDelegateChoice::~GTableDelegateChoice() = default;

void GTableDelegateChoice::setRoleValue(const QVariant &roleValue)
{
    if (m_roleValue == roleValue)
        return;
    m_roleValue = roleValue;
    Q_EMIT roleValueChanged();
    // The chooser connects to this signal alone, so a setter that skipped it would leave the
    // chooser unaware of the edit.
    Q_EMIT changed();
}

void GTableDelegateChoice::setDelegate(QQmlComponent *delegate)
{
    if (m_delegate == delegate)
        return;
    m_delegate = delegate;
    Q_EMIT delegateChanged();
    Q_EMIT changed();
}

GTableDelegateChooser::GTableDelegateChooser(QObject *parent)
    : QQmlAbstractDelegateComponent(parent)
{
}

GTableDelegateChooser::~GTableDelegateChooser() = default;

void GTableDelegateChooser::setColumnType(const QVariant &columnType)
{
    // From QML a JavaScript array; from C++ (or a binding to columnRoles()) a list.
    const QVariantList list = columnType.userType() == qMetaTypeId<QJSValue>()
        ? columnType.value<QJSValue>().toVariant().toList()
        : columnType.toList();
    // Compared by value, so an equal list built anew emits nothing. An input that cannot be read
    // as a list counts as an empty one.
    if (list.size() == m_columnType.size()) {
        bool same = true;
        for (int i = 0; i < list.size() && same; ++i)
            same = list.at(i) == m_columnType.at(i);
        if (same)
            return;
    }
    m_columnType = list;
    Q_EMIT columnTypeChanged();
}

QQmlListProperty<GTableDelegateChoice> GTableDelegateChooser::choices()
{
    return QQmlListProperty<GTableDelegateChoice>(this, nullptr, &GTableDelegateChooser::appendChoice,
                                                  &GTableDelegateChooser::choiceCount,
                                                  &GTableDelegateChooser::choiceAt,
                                                  &GTableDelegateChooser::clearChoices);
}

void GTableDelegateChooser::appendChoice(QQmlListProperty<GTableDelegateChoice> *list,
                                         GTableDelegateChoice *choice)
{
    auto *chooser = static_cast<GTableDelegateChooser *>(list->object);
    if (!choice)
        return;
    chooser->m_choices.append(choice);
    // Signal to signal: a later edit of the choice goes out as the chooser's own delegateChanged.
    // clearChoices() has to undo this connection.
    connect(choice, &GTableDelegateChoice::changed, chooser,
            &QQmlAbstractDelegateComponent::delegateChanged);
    Q_EMIT chooser->delegateChanged();
}

int GTableDelegateChooser::choiceCount(QQmlListProperty<GTableDelegateChoice> *list)
{
    return static_cast<GTableDelegateChooser *>(list->object)->m_choices.size();
}

GTableDelegateChoice *GTableDelegateChooser::choiceAt(QQmlListProperty<GTableDelegateChoice> *list,
                                                      int index)
{
    const auto &choices = static_cast<GTableDelegateChooser *>(list->object)->m_choices;
    return index >= 0 && index < choices.size() ? choices.at(index) : nullptr;
}

void GTableDelegateChooser::clearChoices(QQmlListProperty<GTableDelegateChoice> *list)
{
    auto *chooser = static_cast<GTableDelegateChooser *>(list->object);
    // The choices are dropped from the list but not deleted, so one left connected would still
    // make the chooser signal.
    for (GTableDelegateChoice *choice : qAsConst(chooser->m_choices)) {
        disconnect(choice, &GTableDelegateChoice::changed, chooser,
                   &QQmlAbstractDelegateComponent::delegateChanged);
    }
    chooser->m_choices.clear();
    Q_EMIT chooser->delegateChanged();
}

QQmlComponent *GTableDelegateChooser::delegate(QQmlAdaptorModel *, int, int column) const
{
    return delegateForColumn(column);
}

QQmlComponent *GTableDelegateChooser::delegateForColumn(int column) const
{
    if (m_choices.isEmpty())
        return nullptr;
    if (column >= 0 && column < m_columnType.size()) {
        const QVariant &kind = m_columnType.at(column);
        for (const GTableDelegateChoice *choice : m_choices) {
            // With the kinds ["text", "check"], column 1 looks for "check". The earliest equal
            // choice wins, even if its delegate is null.
            if (choice->roleValue() == kind)
                return choice->delegate();
        }
    }
    // Reached for a column outside m_columnType or a kind that no choice has; the list is known to
    // be non-empty here.
    return m_choices.first()->delegate();
}
