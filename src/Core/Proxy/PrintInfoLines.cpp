#include "PrintInfoLines.h"

#include <QStringList>

#include <algorithm>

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
    // The new lines continue the old ones after some of the oldest: those rows go, the rest
    // stay, the newer ones are appended. Anything else (another type filter) starts afresh.
    const auto bySerial = [](const Line &line, quint64 serial) { return line.serial < serial; };
    const int kept = lines.isEmpty() ? m_lines.size()
                                     : int(std::lower_bound(m_lines.cbegin(), m_lines.cend(), lines.first().serial, bySerial)
                                           - m_lines.cbegin());
    const int stay = m_lines.size() - kept;
    bool continues = stay <= lines.size();
    for (int i = 0; continues && i < stay; ++i)
        continues = m_lines.at(kept + i).serial == lines.at(i).serial;
    if (continues) {
        if (kept > 0) {
            beginRemoveRows(QModelIndex(), 0, kept - 1);
            m_lines.erase(m_lines.begin(), m_lines.begin() + kept);
            endRemoveRows();
            if (stay == lines.size())
                emit countChanged();
        }
        append(lines.mid(stay));
        return;
    }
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
