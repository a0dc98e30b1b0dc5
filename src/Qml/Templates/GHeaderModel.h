/*
 * Describes the columns of a view as objects in a list model, so that QML can declare them as
 * nested children and read them back as rows. Nested elements enter through the default property,
 * a list property served by static callbacks, and are held as pointers in one list. Each column
 * property has its own change signal, and a separate pair of signals, one on the element and one
 * on the model, stands for size changes.
 */
#pragma once

#include "quorbelglobal.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QList>
#include <QtQml/QQmlListProperty>

// One column of a table or list view: its title, the kind of its cells ("role"), its width,
// stretch factor and visibility.
class QUORBEL_EXPORT GHeaderElement : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString role READ role WRITE setRole NOTIFY roleChanged)
    Q_PROPERTY(double width READ width WRITE setWidth NOTIFY widthChanged)
    Q_PROPERTY(int stretch READ stretch WRITE setStretch NOTIFY stretchChanged)
    Q_PROPERTY(bool visible READ visible WRITE setVisible NOTIFY visibleChanged)

public:
    explicit GHeaderElement(QObject *parent = nullptr);
    ~GHeaderElement() override;

    QString name() const { return m_name; }
    QString role() const { return m_role; }
    double width() const { return m_width; }
    int stretch() const { return m_stretch; }
    bool visible() const { return m_visible; }

    void setName(const QString &name);
    void setRole(const QString &role);
    void setWidth(double width);
    void setStretch(int stretch);
    void setVisible(bool visible);

Q_SIGNALS:
    void nameChanged();
    void roleChanged();
    void widthChanged();
    void stretchChanged();
    void visibleChanged();
    // The column layout of the view must be computed again.
    void sizeChanged();

private:
    QString m_name;
    // A column that sets no role keeps "Text".
    QString m_role = QStringLiteral("Text");
    double m_width = 120;
    int m_stretch = 0;
    bool m_visible = true;
};

// The columns of a view, declared in QML as GHeaderElement children.
class QUORBEL_EXPORT GHeaderModel : public QAbstractListModel
{
    Q_OBJECT
    Q_CLASSINFO("DefaultProperty", "headers")
    Q_PROPERTY(QQmlListProperty<GHeaderElement> headers READ headers CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    explicit GHeaderModel(QObject *parent = nullptr);
    ~GHeaderModel() override;

    // The property is CONSTANT, so QML does not re-evaluate bindings on the list object; bindings
    // that follow the number of columns need count.
    QQmlListProperty<GHeaderElement> headers();
    // Bindings on count follow only countChanged(), so code that changes the length of m_headers
    // has to emit it.
    int count() const { return m_headers.size(); }

    Q_INVOKABLE GHeaderElement *get(int index) const;
    Q_INVOKABLE QVariantList columnRoles() const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex index(int row, int column = 0, const QModelIndex &parent = QModelIndex()) const override;
    // Calls through this class must name a role; the default Qt::DisplayRole applies only to calls
    // made through the base class.
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();
    void headerElementSizeChanged();

private:
    // QQmlListProperty takes plain function pointers, so the callbacks are static and receive the
    // list they serve as their first argument.
    static void appendHeader(QQmlListProperty<GHeaderElement> *list, GHeaderElement *element);
    static int headerCount(QQmlListProperty<GHeaderElement> *list);
    static GHeaderElement *headerAt(QQmlListProperty<GHeaderElement> *list, int index);
    static void clearHeaders(QQmlListProperty<GHeaderElement> *list);

    QList<GHeaderElement *> m_headers;
};
