/*
 * Keeps the point rows in one vector and reports each change to the attached views through the
 * model signals. Rows arrive in bulk through fromValues and replaceAll, or singly as maps that
 * fromMap and toMap translate by column key. Changes to the number of rows are bracketed by Qt's
 * begin and end calls, with the vector altered only between them, and rowCountChanged follows.
 */
#include "RobotPointTable.h"

namespace {
// A key's position is its column index; setToolCells also relies on it, with 0 for the name and 3
// and 4 for the cells it fills.
const char *const kKeys[RobotPointTable::kColumns] = {"n", "l", "d", "t", "w", "x", "y", "z", "a", "b", "c",
                                                      "c1", "c2", "c3", "c4", "e1", "e2", "e3", "e4", "e5", "e6"};
}

RobotPointTable::RobotPointTable(QObject *parent)
    : QAbstractTableModel(parent)
{
}

RobotPointTable::Row RobotPointTable::fromValues(const QStringList &values)
{
    // Value 3 (x) lands in column 5 and value 18 (e6) in column 20. A short list leaves the
    // remaining cells empty, and values past the nineteenth are dropped.
    Row row;
    // Values 0..2 are name, label and remark; the table puts tool and work object after them.
    for (int i = 0; i < values.size() && i < kColumns - 2; ++i)
        row[size_t(i < 3 ? i : i + 2)] = values.at(i);
    return row;
}

RobotPointTable::Row RobotPointTable::fromMap(const QVariantMap &values)
{
    Row row;
    // A key the map lacks gives an empty cell, so setRow replaces the whole row rather than
    // merging into it.
    for (int c = 0; c < kColumns; ++c)
        row[size_t(c)] = values.value(QLatin1String(kKeys[c])).toString();
    return row;
}

QVariantMap RobotPointTable::toMap(const Row &row) const
{
    QVariantMap out;
    for (int c = 0; c < kColumns; ++c)
        out.insert(QLatin1String(kKeys[c]), row[size_t(c)]);
    return out;
}

void RobotPointTable::replaceAll(std::vector<Row> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    emit rowCountChanged();
}

QVariantList RobotPointTable::rows() const
{
    QVariantList out;
    out.reserve(count());
    for (const Row &r : m_rows)
        out << toMap(r);
    return out;
}

void RobotPointTable::clear()
{
    if (m_rows.empty())
        return;
    replaceAll({});
}

QVariant RobotPointTable::getRow(int row) const
{
    return row >= 0 && row < count() ? QVariant(toMap(m_rows[size_t(row)])) : QVariant();
}

void RobotPointTable::setRow(int row, const QVariantMap &values)
{
    if (row < 0 || row >= count())
        return;
    m_rows[size_t(row)] = fromMap(values);
    emit dataChanged(index(row, 0), index(row, kColumns - 1));
}

void RobotPointTable::insertRow(int row, const QVariantMap &values)
{
    // A row equal to count() is allowed here, unlike in setRow and removeRow; appendRow depends on
    // it.
    if (row < 0 || row > count())
        return;
    beginInsertRows(QModelIndex(), row, row);
    m_rows.insert(m_rows.begin() + row, fromMap(values));
    endInsertRows();
    emit rowCountChanged();
}

void RobotPointTable::appendRow(const QVariantMap &values)
{
    insertRow(count(), values);
}

void RobotPointTable::removeRow(int row)
{
    if (row < 0 || row >= count())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.erase(m_rows.begin() + row);
    endRemoveRows();
    emit rowCountChanged();
}

void RobotPointTable::moveRow(int from, int to, int rows)
{
    if (rows < 1 || from < 0 || to < 0 || from + rows > count() || to + rows > count() || from == to)
        return;
    // Qt's move takes the row before which the block lands, counted before the move.
    const int destination = to > from ? to + rows : to;
    if (!beginMoveRows(QModelIndex(), from, from + rows - 1, QModelIndex(), destination))
        return;
    // The target index is where the block starts after the move, so the block is taken out before
    // it is put back. With A B C D E, from 0, to 2 and two rows, erasing leaves C D E and
    // inserting at 2 gives C D A B E; Qt was told 4, the row before E.
    std::vector<Row> block(m_rows.begin() + from, m_rows.begin() + from + rows);
    m_rows.erase(m_rows.begin() + from, m_rows.begin() + from + rows);
    m_rows.insert(m_rows.begin() + to, block.begin(), block.end());
    endMoveRows();
}

void RobotPointTable::setToolCells(const QVariantMap &cells)
{
    for (Row &r : m_rows) {
        // An entry with fewer than two texts clears both cells, just as a missing name does.
        const QVariantList c = cells.value(r[0]).toList();
        r[3] = c.size() > 1 ? c.at(0).toString() : QString();
        r[4] = c.size() > 1 ? c.at(1).toString() : QString();
    }
    // An empty table has no last row to name in the signal.
    if (!m_rows.empty())
        emit dataChanged(index(0, 3), index(count() - 1, 4));
}

int RobotPointTable::rowCount(const QModelIndex &parent) const
{
    // A flat table has no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : count();
}

int RobotPointTable::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

QVariant RobotPointTable::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= count() || index.column() >= kColumns)
        return {};
    return m_rows[size_t(index.row())][size_t(index.column())];
}

QVariant RobotPointTable::data(const QModelIndex &index, const QString &role) const
{
    return role == QLatin1String("display") ? data(index, Qt::DisplayRole) : QVariant();
}

QHash<int, QByteArray> RobotPointTable::roleNames() const
{
    return {{Qt::DisplayRole, QByteArrayLiteral("display")}};
}
