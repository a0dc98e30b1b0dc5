/*
 * Keeps an ordered list of column descriptions filled from QML and tells views when columns are
 * added, cleared or resized. headers() hands QML static callbacks, which find the model again
 * through list->object. An element reports a new width or visibility through sizeChanged(), which
 * the model relays as headerElementSizeChanged(), so a listener needs just one connection for the
 * whole header.
 */
#include "GHeaderModel.h"

GHeaderElement::GHeaderElement(QObject *parent) : QObject(parent) {}

GHeaderElement::~GHeaderElement() = default;

void GHeaderElement::setName(const QString &name)
{
    if (m_name == name)
        return;
    m_name = name;
    Q_EMIT nameChanged();
}

void GHeaderElement::setRole(const QString &role)
{
    if (m_role == role)
        return;
    m_role = role;
    Q_EMIT roleChanged();
}

// Like setVisible(), this emits sizeChanged() besides its own signal, because both alter the space
// a column takes; setStretch() emits only its own.
void GHeaderElement::setWidth(double width)
{
    if (m_width == width)
        return;
    m_width = width;
    Q_EMIT widthChanged();
    Q_EMIT sizeChanged();
}

void GHeaderElement::setStretch(int stretch)
{
    if (m_stretch == stretch)
        return;
    m_stretch = stretch;
    Q_EMIT stretchChanged();
}

void GHeaderElement::setVisible(bool visible)
{
    if (m_visible == visible)
        return;
    m_visible = visible;
    Q_EMIT visibleChanged();
    Q_EMIT sizeChanged();
}

namespace {

const QHash<int, QByteArray> &headerRoleNames()
{
    static const QHash<int, QByteArray> names{
        {0, QByteArrayLiteral("name")},    {1, QByteArrayLiteral("role")},
        {2, QByteArrayLiteral("width")},   {3, QByteArrayLiteral("stretch")},
        {4, QByteArrayLiteral("visible")},
    };
    return names;
}

} // namespace

GHeaderModel::GHeaderModel(QObject *parent) : QAbstractListModel(parent) {}

GHeaderModel::~GHeaderModel() = default;

QQmlListProperty<GHeaderElement> GHeaderModel::headers()
{
    return QQmlListProperty<GHeaderElement>(this, nullptr, &GHeaderModel::appendHeader,
                                            &GHeaderModel::headerCount, &GHeaderModel::headerAt,
                                            &GHeaderModel::clearHeaders);
}

void GHeaderModel::appendHeader(QQmlListProperty<GHeaderElement> *list, GHeaderElement *element)
{
    auto *model = static_cast<GHeaderModel *>(list->object);
    // A null element is dropped here, since columnRoles() and clearHeaders() use the stored
    // pointers unchecked.
    if (!element)
        return;
    // Taken before the append, so it is the new element's row: with three headers stored, the
    // fourth gets row 3.
    const int row = model->m_headers.size();
    model->beginInsertRows(QModelIndex(), row, row);
    model->m_headers.append(element);
    // Signal to signal, so the element's change goes straight out of the model.
    connect(element, &GHeaderElement::sizeChanged, model, &GHeaderModel::headerElementSizeChanged);
    model->endInsertRows();
    Q_EMIT model->countChanged();
}

int GHeaderModel::headerCount(QQmlListProperty<GHeaderElement> *list)
{
    return static_cast<GHeaderModel *>(list->object)->m_headers.size();
}

GHeaderElement *GHeaderModel::headerAt(QQmlListProperty<GHeaderElement> *list, int index)
{
    return static_cast<GHeaderModel *>(list->object)->get(index);
}

void GHeaderModel::clearHeaders(QQmlListProperty<GHeaderElement> *list)
{
    auto *model = static_cast<GHeaderModel *>(list->object);
    model->beginResetModel();
    // The elements are not deleted here. Without the disconnect a removed one would still report
    // through the model, and adding it again would report each change twice.
    for (GHeaderElement *element : qAsConst(model->m_headers))
        disconnect(element, &GHeaderElement::sizeChanged, model, &GHeaderModel::headerElementSizeChanged);
    model->m_headers.clear();
    model->endResetModel();
    // Sent after the reset has ended, so that a listener reading the count sees the empty list.
    Q_EMIT model->countChanged();
}

// An index outside the list gives null: with three headers, both -1 and 3 do. headerAt() relies on
// this check too.
GHeaderElement *GHeaderModel::get(int index) const
{
    return index >= 0 && index < m_headers.size() ? m_headers.at(index) : nullptr;
}

// Roles in column order, with hidden columns included, so positions match those of get().
QVariantList GHeaderModel::columnRoles() const
{
    QVariantList roles;
    roles.reserve(m_headers.size());
    for (const GHeaderElement *element : m_headers)
        roles.append(element->role());
    return roles;
}

int GHeaderModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : m_headers.size();
}

QModelIndex GHeaderModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || column != 0 || row < 0 || row >= m_headers.size())
        return QModelIndex();
    return createIndex(row, column);
}

QVariant GHeaderModel::data(const QModelIndex &, int) const
{
    return QVariant();  // views read the elements through get()
}

QHash<int, QByteArray> GHeaderModel::roleNames() const
{
    return headerRoleNames();
}
