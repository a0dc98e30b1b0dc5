/*
 * Declares the two QML types that together give table cells their components by column. Choices
 * are nested in the chooser through its default property, and a component nested in a choice
 * becomes that choice's delegate. A view asks through the overridden delegate(), while edits of a
 * choice travel the other way through one combined signal.
 */
#pragma once

#include "quorbelglobal.h"

#include <QtCore/QList>
#include <QtCore/QVariant>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlListProperty>
#include <QtQmlModels/private/qqmlabstractdelegatecomponent_p.h>

// One candidate cell delegate, used for the columns whose kind equals roleValue.
class QUORBEL_EXPORT GTableDelegateChoice : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("DefaultProperty", "delegate")
    Q_PROPERTY(QVariant roleValue READ roleValue WRITE setRoleValue NOTIFY roleValueChanged)
    Q_PROPERTY(QQmlComponent *delegate READ delegate WRITE setDelegate NOTIFY delegateChanged)

public:
    explicit GTableDelegateChoice(QObject *parent = nullptr);
    ~GTableDelegateChoice() override;

    QVariant roleValue() const { return m_roleValue; }
    void setRoleValue(const QVariant &roleValue);
    QQmlComponent *delegate() const { return m_delegate; }
    void setDelegate(QQmlComponent *delegate);

Q_SIGNALS:
    void roleValueChanged();
    void delegateChanged();
    // Emitted along with either specific signal, so that a listener needs one connection to notice
    // both kinds of edit.
    void changed();

private:
    QVariant m_roleValue;
    QQmlComponent *m_delegate = nullptr;
};

// Picks each cell's delegate by the kind of the cell's column (columnType, usually bound to
// GHeaderModel.columnRoles()).
class QUORBEL_EXPORT GTableDelegateChooser : public QQmlAbstractDelegateComponent
{
    Q_OBJECT
    Q_CLASSINFO("DefaultProperty", "choices")
    Q_PROPERTY(QVariant columnType READ columnType WRITE setColumnType NOTIFY columnTypeChanged)
    Q_PROPERTY(QQmlListProperty<GTableDelegateChoice> choices READ choices CONSTANT)

public:
    explicit GTableDelegateChooser(QObject *parent = nullptr);
    ~GTableDelegateChooser() override;

    QVariant columnType() const { return m_columnType; }
    void setColumnType(const QVariant &columnType);
    QQmlListProperty<GTableDelegateChoice> choices();

    // Model and row are ignored, so the cells of one column share a component.
    QQmlComponent *delegate(QQmlAdaptorModel *adaptorModel, int row, int column = 0) const override;
    // The delegate for a cell of `column` (the row does not matter).
    QQmlComponent *delegateForColumn(int column) const;

Q_SIGNALS:
    void columnTypeChanged();

private:
    static void appendChoice(QQmlListProperty<GTableDelegateChoice> *list, GTableDelegateChoice *choice);
    static int choiceCount(QQmlListProperty<GTableDelegateChoice> *list);
    static GTableDelegateChoice *choiceAt(QQmlListProperty<GTableDelegateChoice> *list, int index);
    static void clearChoices(QQmlListProperty<GTableDelegateChoice> *list);

    // Indexed by column number; columns past its end get the fallback choice.
    QVariantList m_columnType;
    // Order matters: the first equal choice wins, and the first entry doubles as the fallback. The
    // chooser does not delete these objects.
    QList<GTableDelegateChoice *> m_choices;
};
