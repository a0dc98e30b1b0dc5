/*
 * Keeps a table as a list of rows, each a list of cells, and serves it to QML views. Rows come in
 * through setRows() or insertRow(); JavaScript values are turned into plain variants on the way,
 * and once m_columnTypes is known new rows are checked against it. The column count has to be set
 * before completion, because replaceRows() does nothing without it and later writes are ignored;
 * componentComplete() then applies the rows stored so far. m_rowCount is kept beside m_rows and is
 * what the index checks and rowCount() go by.
 */
#include "GTableModel.h"

#include <QtQml/QQmlEngine>
#include <QtQml/QQmlInfo>

namespace {

const int RowKindList = QMetaType::QVariantList;
const int RowKindMap = QMetaType::QVariantMap;

// A row as QML hands it over (a JavaScript array or object), as a variant.
QVariant toRowVariant(const QVariant &row)
{
    if (row.userType() == qMetaTypeId<QJSValue>())
        return row.value<QJSValue>().toVariant();
    return row;
}

// A QML warning of the model whose pieces are separated by single spaces, texts written
// as they are.
template <typename... Pieces>
void warn(const QObject *model, const Pieces &...pieces)
{
    QString text;
    {
        // The inner scope ends the stream first, so that its whole output is in text before text
        // is read.
        QDebug stream(&text);
        stream.noquote();
        (stream << ... << pieces);
    }
    // QDebug puts a space after each piece, the last one included, and trimmed() drops that one.
    qmlWarning(model) << text.trimmed();
}

// JavaScript has one number type: a column of numbers takes any number, whole or not.
int columnTypeOf(const QVariant &cell)
{
    switch (cell.userType()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        // A first cell of 3 makes the column Double, so the text "2.5" converts later; were the
        // column Int, that text would be refused.
        return QMetaType::Double;
    default:
        return cell.userType();
    }
}

bool sameRows(const QVariantList &a, const QVariantList &b)
{
    // Lists that share their storage are equal without a look at the cells, which saves the loop
    // when a list is handed on unchanged.
    if (a.isSharedWith(b))
        return true;
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (a.at(i) != b.at(i))
            return false;
    }
    return true;
}

} // namespace

GTableModel::GTableModel(QObject *parent) : QAbstractTableModel(parent)
{
    // Role number 0 is also Qt::DisplayRole, so code that asks for the standard display role gets
    // the same cells.
    m_roleNames.insert(0, QByteArrayLiteral("displays"));
}

GTableModel::~GTableModel() = default;

QVariant GTableModel::rows() const
{
    return m_rows;
}

void GTableModel::setRows(const QVariant &rows)
{
    QVariantList list;
    if (rows.userType() == qMetaTypeId<QJSValue>()) {
        list = rows.value<QJSValue>().toVariant().toList();
    } else if (rows.userType() == QMetaType::QVariantList) {
        list = rows.toList();  // from C++ or a binding to another model's rows
    } else {
        warn(this, "rows类型需为QJSValue,实际为: ", rows.typeName());
        return;
    }
    // Equal rows stop here, so neither a reset nor a signal follows.
    if (sameRows(list, m_rows))
        return;

    // Before completion the first row decides the kind of rows.  An empty array decides
    // nothing: the model then behaves as one whose rows were never set, and the first rows
    // given later (or the first row appended) decide.
    if (!m_componentCompleted) {
        if (list.isEmpty()) {
            m_rows = list;
            return;
        }
        if (!decideRowKind(list))
            return;
        // Stored before replaceRows() because columnCount may not be set yet; replaceRows() then
        // does nothing and componentComplete() applies what is stored here.
        m_rows = list;
        if (m_rowKind == RowKindMap)
            return;  // applied at completion
        replaceRows(list);
        return;
    }
    // After completion the kind is still open if no non-empty list has decided it. A first row of
    // the wrong type leaves the old rows in place.
    if (m_rowKind == -1 && !list.isEmpty() && !decideRowKind(list))
        return;
    replaceRows(list);
}

bool GTableModel::decideRowKind(const QVariantList &rows)
{
    // first() needs a non-empty list, which both callers make sure of. Only this row decides, and
    // m_rowKind stays as it was on failure.
    const QVariant &first = rows.first();
    if (first.userType() == RowKindList || first.userType() == RowKindMap) {
        m_rowKind = first.userType();
        return true;
    }
    warn(this, "rows must be an List or Map. actul type is", first.typeName());
    return false;
}

void GTableModel::setColumnCount(int columnCount)
{
    // A write after completion is ignored without a warning. m_columnTypes is sized by this count
    // and validateRow() reads it by column number.
    if (m_componentCompleted || columnCount == m_columnCount)
        return;
    m_columnCount = columnCount;
    Q_EMIT columnCountChanged();
}

void GTableModel::replaceRows(const QVariantList &rows)
{
    if (m_columnCount == 0)
        return;
    const bool hadColumnTypes = !m_columnTypes.isEmpty();
    if (hadColumnTypes) {
        // The whole list is checked before the reset starts, so one bad row rejects all of it and
        // views notice nothing.
        for (int i = 0; i < rows.size(); ++i) {
            if (!validateRow(i, rows.at(i), Check::SetRows))
                return;
        }
    }

    const int oldRowCount = m_rowCount;
    const int oldColumnCount = m_columnCount;
    beginResetModel();
    m_rows = rows;
    m_rowCount = m_rows.size();
    // Types are taken only while there are none; replacing the rows later keeps them.
    if (!hadColumnTypes && !m_rows.isEmpty())
        takeColumnTypes(m_rows.first());
    endResetModel();

    Q_EMIT rowsChanged();
    if (m_rowCount != oldRowCount)
        Q_EMIT rowCountChanged();
    if (m_columnCount != oldColumnCount)
        Q_EMIT columnCountChanged();
}

bool GTableModel::takeColumnTypes(const QVariant &firstRow)
{
    m_columnTypes.fill(QMetaType::UnknownType, m_columnCount);
    const QVariantList cells = firstRow.toList();
    if (cells.size() < m_columnCount) {
        // Types stay unknown, so every later row fails its check.
        warn(this, "每行数据须有: ", m_columnCount, "列");
        return false;
    }
    // In a model of three columns a first row [1, "a", true] gives Double, QString and Bool. Cells
    // past the column count are ignored.
    for (int i = 0; i < m_columnCount; ++i)
        m_columnTypes[i] = columnTypeOf(cells.at(i));
    return true;
}

bool GTableModel::validateRow(int rowIndex, const QVariant &row, Check check) const
{
    if (m_columnTypes.isEmpty())
        return true;

    QVariant value = row;
    // setRows() has already converted a JavaScript array as a whole, whereas an inserted row can
    // still be a QJSValue and is unwrapped here.
    if (check == Check::Insert) {
        if (row.userType() == qMetaTypeId<QJSValue>()) {
            const QJSValue js = row.value<QJSValue>();
            if (!js.isArray() && !js.isObject()) {
                warn(this, "第", row, "列", "需为Object或arrary");
                return false;
            }
            value = js.toVariant();
        } else if (row.userType() != QMetaType::QVariantList) {
            warn(this, "第", row, "列", "需为QJSValue类型");
            return false;
        }
    }
    if (value.userType() != QMetaType::QVariantList) {
        warn(this, rowIndex, "该行数据需为列表");
        return false;
    }
    const QVariantList cells = value.toList();
    if (cells.size() < m_columnCount) {
        warn(this, rowIndex, "该行数据须有: ", m_columnCount, "列");
        return false;
    }
    for (int i = 0; i < m_columnCount; ++i) {
        const int type = m_columnTypes.at(i);
        const QVariant &cell = cells.at(i);
        if (cell.userType() == type)
            continue;
        const char *typeName = QMetaType::typeName(type);
        // canConvert() asks whether the two types convert at all, convert() below whether this
        // value does. For a Double column, "12" passes both, while "abc" passes here and fails
        // there.
        if (!cell.canConvert(type)) {
            warn(this, rowIndex, "行", i, "列", "数据类型需为", typeName);
            return false;
        }
        QVariant converted = cell;  // a test only: the row keeps the cells it came with
        if (!converted.convert(type)) {
            warn(this, rowIndex, "行", i, "列", "数据类型无法转成", typeName);
            return false;
        }
    }
    return true;
}

void GTableModel::appendRow(const QVariant &row)
{
    insertRow(m_rowCount, row);
}

void GTableModel::clear()
{
    // Either way setRows() gets an empty list. The row kind and column types survive, so rows
    // added later are still checked against them.
    if (QQmlEngine *engine = qmlEngine(this)) {
        setRows(QVariant::fromValue(engine->newArray()));
        return;
    }
    setRows(QVariantList());
}

QVariant GTableModel::getRow(int rowIndex) const
{
    if (rowIndex < 0 || rowIndex >= m_rowCount) {
        warn(this, "参数不合理");
        return QVariant();
    }
    return m_rows.at(rowIndex);
}

void GTableModel::insertRow(int rowIndex, const QVariant &row)
{
    // An index equal to m_rowCount is allowed and means append, as appendRow() uses it.
    if (rowIndex < 0 || rowIndex > m_rowCount) {
        warn(this, "参数不合理");
        return;
    }
    if (!validateRow(rowIndex, row, Check::Insert))
        return;
    const QVariant value = toRowVariant(row);

    // A model that started without rows learns its kind and column types from the first
    // row added, so that its rows show and later rows are checked.
    if (m_rowKind == -1 && m_columnCount > 0 && value.userType() == RowKindList) {
        const QVariantList cells = value.toList();
        // validateRow() lets a row through while there are no column types, so its length is
        // tested here before the kind is fixed.
        if (cells.size() < m_columnCount) {
            warn(this, rowIndex, "该行数据须有: ", m_columnCount, "列");
            return;
        }
        m_rowKind = RowKindList;
        if (m_columnTypes.isEmpty())
            takeColumnTypes(value);
    }

    // Qt requires the begin call before the data changes and the end call after it. The count
    // rises in between, so rowCount() is already right when views react.
    beginInsertRows(QModelIndex(), rowIndex, rowIndex);
    m_rows.insert(rowIndex, value);
    ++m_rowCount;
    endInsertRows();
    Q_EMIT rowCountChanged();
}

void GTableModel::moveRow(int fromRowIndex, int toRowIndex, int rows)
{
    // toRowIndex is where the first moved row ends up, so the whole block must fit from there on:
    // in a table of 5 rows, a block of 2 can go to index 3 at most.
    if (fromRowIndex == toRowIndex || rows <= 0 || fromRowIndex < 0
        || fromRowIndex >= m_rowCount || toRowIndex < 0 || toRowIndex >= m_rowCount
        || fromRowIndex + rows > m_rowCount || toRowIndex + rows > m_rowCount) {
        warn(this, "参数不合理");
        return;
    }
    const bool down = fromRowIndex < toRowIndex;
    // beginMoveRows() wants the row, in the old numbering, before which the block goes. Moving
    // rows 1 and 2 of 5 to index 3 gives 3 + 2 = 5, just behind the last row; going up, the target
    // index itself serves.
    const int destination = down ? toRowIndex + rows : toRowIndex;
    if (!beginMoveRows(QModelIndex(), fromRowIndex, fromRowIndex + rows - 1, QModelIndex(),
                       destination)) {
        warn(this, "参数不合理");
        return;
    }
    // Rotate the block [start, end + count) so that the moved rows land at the target.
    const int start = down ? fromRowIndex : toRowIndex;
    // For that move start is 1, end 3 and count 2: block takes the old rows 3 and 4, then 1 and 2,
    // and the order becomes 0, 3, 4, 1, 2. Going up, count is the number of rows passed over, and
    // those form the second part.
    const int end = down ? toRowIndex : toRowIndex + rows;
    const int count = down ? rows : fromRowIndex - toRowIndex;
    QVariantList block;
    block.reserve(end - start + count);
    for (int i = start + count; i < start + count + (end - start); ++i)
        block.append(m_rows.at(i));
    for (int i = start; i < start + count; ++i)
        block.append(m_rows.at(i));
    for (int i = 0; i < block.size(); ++i)
        m_rows[start + i] = block.at(i);
    endMoveRows();
}

void GTableModel::removeRow(int rowIndex, int rows)
{
    if (rowIndex < 0 || rowIndex >= m_rowCount || rows <= 0 || rowIndex + rows - 1 >= m_rowCount) {
        warn(this, "参数不合理");
        return;
    }
    // The last row is inclusive here, while erase() takes an end past it: removing 2 rows at 3
    // announces 3 to 4 and erases [3, 5).
    beginRemoveRows(QModelIndex(), rowIndex, rowIndex + rows - 1);
    m_rows.erase(m_rows.begin() + rowIndex, m_rows.begin() + rowIndex + rows);
    m_rowCount -= rows;
    endRemoveRows();
    Q_EMIT rowCountChanged();
}

void GTableModel::setRow(int rowIndex, const QVariant &row)
{
    if (rowIndex < 0 || rowIndex >= m_rowCount) {
        warn(this, "参数不合理");
        return;
    }
    m_rows[rowIndex] = toRowVariant(row);
    // An empty role list tells views that any role of these cells may have changed.
    Q_EMIT dataChanged(index(rowIndex, 0), index(rowIndex, m_columnCount - 1), QVector<int>());
}

QVariant GTableModel::data(const QModelIndex &index, const QString &role) const
{
    // The fallback is -1 because 0 is a real role number.
    const int roleNumber = m_roleNames.key(role.toUtf8(), -1);
    if (roleNumber == -1)
        return QVariant();
    return data(index, roleNumber);
}

bool GTableModel::setData(const QModelIndex &index, const QString &role, const QVariant &value)
{
    const int roleNumber = m_roleNames.key(role.toUtf8(), -1);
    if (roleNumber == -1)
        return false;
    return setData(index, value, roleNumber);
}

QModelIndex GTableModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || row < 0 || row >= m_rowCount || column < 0 || column >= m_columnCount)
        return QModelIndex();
    return createIndex(row, column);
}

int GTableModel::rowCount(const QModelIndex &parent) const
{
    // Cells have no children, so a valid parent has no rows below it.
    return parent.isValid() ? 0 : m_rowCount;
}

int GTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columnCount;
}

bool GTableModel::inTable(const QModelIndex &index) const
{
    // Turns away indexes of other models, and old ones whose row has since been removed.
    return index.isValid() && index.model() == this && index.row() < m_rowCount
        && index.column() < m_columnCount;
}

QVariant GTableModel::data(const QModelIndex &index, int) const
{
    if (!inTable(index) || m_rowKind != RowKindList)
        return QVariant();
    const QVariant &row = m_rows.at(index.row());
    if (row.userType() != QMetaType::QVariantList)
        return QVariant();
    const QVariantList cells = row.toList();
    // The cells a short row lacks read as invalid variants. The role number plays no part in the
    // answer.
    return index.column() < cells.size() ? cells.at(index.column()) : QVariant();
}

bool GTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!inTable(index))
        return false;
    const QByteArray roleName = m_roleNames.value(role);
    QVariant text = value;
    // The conversion is only a test on a copy; what gets stored below is the value as it was
    // passed.
    if (!text.convert(QMetaType::QString)) {
        qmlWarning(this).nospace() << "setData(): failed converting value " << value
                                   << " set at row " << index.row() << " column "
                                   << index.column() << " with role " << roleName << " to String";
        return false;
    }
    // Only a cell that exists can change: a map row or a short row has no such cell, and
    // growing the row here would leave it with cells of unknown type.
    QVariant &row = m_rows[index.row()];
    if (row.userType() != QMetaType::QVariantList)
        return false;
    QVariantList cells = row.toList();
    if (index.column() >= cells.size())
        return false;
    // cells is a copy, so the changed list has to be put back through row, which refers into
    // m_rows.
    cells[index.column()] = value;
    row = cells;
    Q_EMIT dataChanged(index, index, QVector<int>{role});
    return true;
}

QHash<int, QByteArray> GTableModel::roleNames() const
{
    return m_roleNames;
}

void GTableModel::classBegin() {}

void GTableModel::componentComplete()
{
    // Set first, so that a handler of the signals replaceRows() emits already meets a completed
    // model.
    m_componentCompleted = true;
    replaceRows(m_rows);
}
