#pragma once

// The rows of the robot point table as the page shows them: one row of 21 texts per point
// (name, label, remark, tool, work object, x..c, arm parameters 1..4, e1..e6).  The editor
// fills it straight from the controller library's records, so a 10,000-point file reaches
// the view without crossing into JavaScript; single rows go in and out as objects keyed by
// the column names ("n", "l", "d", "t", "w", "x" ... "e6"), as the page builds them.

#include <QAbstractTableModel>
#include <QStringList>
#include <QVariantMap>

#include <array>
#include <vector>

class RobotPointTable : public QAbstractTableModel
{
    Q_OBJECT
    Q_PROPERTY(int rowCount READ count NOTIFY rowCountChanged)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowCountChanged)

public:
    static constexpr int kColumns = 21;
    using Row = std::array<QString, kColumns>;

    explicit RobotPointTable(QObject *parent = nullptr);

    // A 19-value row of the editor (name, label, remark, x..c, cfg1..4, e1..e6) as a table
    // row whose tool and work-object cells are empty.
    static Row fromValues(const QStringList &values);

    // Replaces every row in one reset.
    void replaceAll(std::vector<Row> rows);

    int count() const { return int(m_rows.size()); }
    QVariantList rows() const;

    Q_INVOKABLE void clear();
    Q_INVOKABLE QVariant getRow(int row) const;   // a map, or undefined past the rows
    Q_INVOKABLE void setRow(int row, const QVariantMap &values);
    Q_INVOKABLE void insertRow(int row, const QVariantMap &values);
    Q_INVOKABLE void appendRow(const QVariantMap &values);
    Q_INVOKABLE void removeRow(int row);
    Q_INVOKABLE void moveRow(int from, int to, int rows = 1);
    // The tool and work-object cells of every row from a map of point name to
    // [tool text, work-object text]; a row whose name the map lacks gets empty cells.
    Q_INVOKABLE void setToolCells(const QVariantMap &cells);
    Q_INVOKABLE QVariant data(const QModelIndex &index, const QString &role) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void rowCountChanged();

private:
    static Row fromMap(const QVariantMap &values);
    QVariantMap toMap(const Row &row) const;

    std::vector<Row> m_rows;
};
