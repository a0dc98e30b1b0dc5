#pragma once

#include "quorbelglobal.h"

#include <QtCore/QAbstractTableModel>
#include <QtCore/QVector>
#include <QtQml/QJSValue>
#include <QtQml/QQmlParserStatus>

// Table model for QML whose rows come from a JavaScript array, one list of cells per row.
// The first rows fix the value type of each column; later rows are checked against them.
// Every cell is exposed under the one role "displays".
class QUORBEL_EXPORT GTableModel : public QAbstractTableModel, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(int columnCount READ columnCount WRITE setColumnCount NOTIFY columnCountChanged)
    Q_PROPERTY(int rowCount READ rowCount NOTIFY rowCountChanged)
    Q_PROPERTY(QVariant rows READ rows WRITE setRows NOTIFY rowsChanged)

public:
    explicit GTableModel(QObject *parent = nullptr);
    ~GTableModel() override;

    QVariant rows() const;
    void setRows(const QVariant &rows);
    void setColumnCount(int columnCount);

    Q_INVOKABLE void appendRow(const QVariant &row);
    Q_INVOKABLE void clear();
    Q_INVOKABLE QVariant getRow(int rowIndex) const;
    Q_INVOKABLE void insertRow(int rowIndex, const QVariant &row);
    Q_INVOKABLE void moveRow(int fromRowIndex, int toRowIndex, int rows = 1);
    Q_INVOKABLE void removeRow(int rowIndex, int rows = 1);
    Q_INVOKABLE void setRow(int rowIndex, const QVariant &row);
    Q_INVOKABLE QVariant data(const QModelIndex &index, const QString &role) const;
    Q_INVOKABLE bool setData(const QModelIndex &index, const QString &role, const QVariant &value);

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QHash<int, QByteArray> roleNames() const override;

    void classBegin() override;
    void componentComplete() override;

Q_SIGNALS:
    void columnCountChanged();
    void rowCountChanged();
    void rowsChanged();

private:
    enum class Check { Insert, SetRows };

    void replaceRows(const QVariantList &rows);
    bool decideRowKind(const QVariantList &rows);
    bool takeColumnTypes(const QVariant &firstRow);
    bool validateRow(int rowIndex, const QVariant &row, Check check) const;
    bool inTable(const QModelIndex &index) const;

    bool m_componentCompleted = false;
    QVariantList m_rows;
    int m_rowCount = 0;
    int m_columnCount = 0;
    int m_rowKind = -1;  // QMetaType::QVariantList or QVariantMap once the first row is seen
    QHash<int, QByteArray> m_roleNames;
    QVector<int> m_columnTypes;
};
