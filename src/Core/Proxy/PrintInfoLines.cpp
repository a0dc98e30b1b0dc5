#include "PrintInfoLines.h"

#include <QStringList>

void PrintInfoLines::append(const QVector<Line> &lines)
{
    if (lines.isEmpty())
        return;
    beginInsertRows(QModelIndex(), m_lines.size(), m_lines.size() + lines.size() - 1);
    m_lines += lines;
    endInsertRows();
    emit countChanged();
}

void PrintInfoLines::replace(const QVector<Line> &lines)
{
    beginResetModel();
    m_lines = lines;
    m_lines.squeeze();
    endResetModel();
    emit countChanged();
}

QString PrintInfoLines::plainText() const
{
    QStringList texts;
    texts.reserve(m_lines.size());
    for (const Line &line : m_lines)
        texts << line.text;
    return texts.join(QLatin1Char('\n'));
}

int PrintInfoLines::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_lines.size();
}

QVariant PrintInfoLines::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_lines.size())
        return QVariant();
    const Line &line = m_lines.at(index.row());
    switch (role) {
    case TextRole: return line.text;
    case ColourRole: return line.colour;
    default: return QVariant();
    }
}

QHash<int, QByteArray> PrintInfoLines::roleNames() const
{
    return {{TextRole, "lineText"}, {ColourRole, "lineColour"}};
}
