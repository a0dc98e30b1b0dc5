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
    // stay, the newer ones are appended.
    const auto bySerial = [](const Line &line, quint64 serial) { return line.serial < serial; };
    const int kept = lines.isEmpty() ? m_lines.size()
                                     : int(std::lower_bound(m_lines.cbegin(), m_lines.cend(), lines.first().serial, bySerial)
                                           - m_lines.cbegin());
    const int stay = m_lines.size() - kept;
    bool continues = stay > 0 && stay <= lines.size();
    for (int i = 0; continues && i < stay; ++i)
        continues = m_lines.at(kept + i).serial == lines.at(i).serial;
    if (continues) {
        beginRemoveRows(QModelIndex(), 0, kept - 1);
        m_lines.erase(m_lines.begin(), m_lines.begin() + kept);
        endRemoveRows();
        if (stay == lines.size())
            emit countChanged();
        append(lines.mid(stay));
        return;
    }
    // No line stays (a flood brought only new ones, or another type is shown): the rows take
    // the new lines in place, so the view keeps its place and its items, and only the lines
    // in sight get new texts.
    const int surplus = m_lines.size() - lines.size();
    if (surplus > 0) {
        beginRemoveRows(QModelIndex(), 0, surplus - 1);
        m_lines.erase(m_lines.begin(), m_lines.begin() + surplus);
        endRemoveRows();
    }
    const int common = m_lines.size();
    std::copy(lines.cbegin(), lines.cbegin() + common, m_lines.begin());
    if (common > 0)
        emit dataChanged(index(0), index(common - 1));
    if (surplus > 0)
        emit countChanged();
    append(lines.mid(common));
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
