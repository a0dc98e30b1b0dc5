#pragma once

// The message bar's lines as the bar shows them: one row per entry, its text as plain text
// (time, colon, message) and its colour. The bar's list view makes items only for the rows
// in sight, so a full list costs no more to show than ten lines, and new entries arrive as
// one insertion per refresh. A trimmed list keeps the rows of the lines that stay; one that a
// flood has renewed whole gives its rows the new lines in place. Either way the view keeps
// its place and its items, and the lines in sight get their texts once.

#include <QAbstractListModel>
#include <QString>
#include <QVector>

class PrintInfoLines : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    struct Line {
        QString text;   // as the operator reads it
        QString colour; // "#RRGGBB"
        quint64 serial = 0;  // rising with each entry: tells a line kept from a new one
    };
    enum Role { TextRole = Qt::UserRole + 1, ColourRole };

    using QAbstractListModel::QAbstractListModel;

    int count() const { return m_lines.size(); }
    void append(const QVector<Line> &lines);
    void replace(const QVector<Line> &lines);

    // The shown lines, one text line each.
    Q_INVOKABLE QString plainText() const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    QVector<Line> m_lines;
};
