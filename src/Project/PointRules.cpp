/*
 * Converts point records to table rows and back, and compares, sorts and formats what the point
 * tables hold. Text cells pass through ControllerText in both directions, while numbers are shown
 * with three decimals and parsed strictly. The column order is fixed here, so a row builder and
 * its reader must change together.
 */
#include "PointRules.h"

#include "ControllerText.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <vector>
#include <cstdlib>

using TarvixBusiness::JointPointRecord;
using TarvixBusiness::RobotPointRecord;

namespace PointRules {

// Takes "7", "P[0007]" and "JP[ 12 ]", but not "P7" or "-3", which give -1.
int pointNumberFromText(const QString &text)
{
    // Leading zeros are digits of the number, not an octal prefix: "P[0007]" is point 7.
    static const QRegularExpression pattern(QStringLiteral("^\\s*(?:[A-Za-z]*\\[\\s*(\\d+)\\s*\\]|(\\d+))\\s*$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return -1;
    // Just one of the two groups takes part in a match; the other comes back empty.
    const QString digits = match.captured(1).isEmpty() ? match.captured(2) : match.captured(1);
    bool ok = false;
    // Digits beyond the range of int clear `ok`, so an overlong number gives -1 and not a wrapped
    // value.
    const int number = digits.toInt(&ok, 10);
    return ok ? number : -1;
}

QString pointName(const QString &prefix, int number)
{
    // Four is the least width, not a limit: 7 gives "P[0007]" and 12345 gives "P[12345]".
    return QStringLiteral("%1%2%3").arg(prefix + QLatin1Char('['), QStringLiteral("%1").arg(number, 4, 10, QLatin1Char('0')),
                                        QStringLiteral("]"));
}

QString fixed3(double value)
{
    return QString::number(value, 'f', 3);
}

QString fromController(const std::string &bytes)
{
    return ControllerText::fromController(bytes);
}

namespace {
// Finer than the three decimals on screen: 1.0001 and 1.0004 both show as 1.000 yet count as
// different. A NaN is near nothing, itself included.
bool near(double a, double b) { return std::fabs(a - b) <= 1e-6; }

bool allNear(const double *a, const double *b, int n)
{
    for (int i = 0; i < n; ++i) {
        if (!near(a[i], b[i]))
            return false;
    }
    return true;
}

bool toDouble(const QVariant &v, double &out)
{
    bool ok = false;
    out = v.toDouble(&ok);
    // "nan" and "inf" can parse as doubles, so they are turned away here before they reach a
    // record.
    return ok && std::isfinite(out);
}

// A row's first value is the point's name ("P[0007]") or its bare number.
bool toNumber(const QVariant &v, int &out)
{
    bool ok = false;
    out = v.toInt(&ok);
    if (ok)
        return out >= 0;
    out = pointNumberFromText(v.toString());
    return out >= 0;
}
} // namespace

// PointFileSync writes a kept edit back only where this says the points differ, so a field left
// out here would lose its edit there. The configuration values are integers and compare exactly.
bool samePoint(const RobotPointRecord &a, const RobotPointRecord &b)
{
    const double pa[6] = {a.x, a.y, a.z, a.a, a.b, a.c};
    const double pb[6] = {b.x, b.y, b.z, b.a, b.b, b.c};
    for (int i = 0; i < 4; ++i) {
        if (a.cfg[i] != b.cfg[i])
            return false;
    }
    return a.number == b.number && allNear(pa, pb, 6) && allNear(a.e, b.e, 6) && a.label == b.label
           && a.description == b.description;
}

bool samePoint(const JointPointRecord &a, const JointPointRecord &b)
{
    return a.number == b.number && allNear(a.joints, b.joints, 8) && allNear(a.ext, b.ext, 6) && a.label == b.label
           && a.description == b.description;
}

bool robotRecordFromRow(const QVariantList &values, RobotPointRecord &out)
{
    // Name, label, description, six pose values, four configuration values and six of `e`: 3 + 6 +
    // 4 + 6 = 19.
    if (values.size() != 19)
        return false;
    RobotPointRecord p;
    if (!toNumber(values.at(0), p.number))
        return false;
    p.label = ControllerText::toController(values.at(1).toString());
    p.description = ControllerText::toController(values.at(2).toString());
    double *pose[6] = {&p.x, &p.y, &p.z, &p.a, &p.b, &p.c};
    for (int i = 0; i < 6; ++i) {
        if (!toDouble(values.at(3 + i), *pose[i]))
            return false;
    }
    for (int i = 0; i < 4; ++i) {
        double v = 0;
        if (!toDouble(values.at(9 + i), v))   // "1" and "1.000" alike
            return false;
        p.cfg[i] = int(std::lround(v));
    }
    for (int i = 0; i < 6; ++i) {
        if (!toDouble(values.at(13 + i), p.e[i]))
            return false;
    }
    // Assigned last, so a bad cell anywhere leaves the caller's record untouched.
    out = p;
    return true;
}

bool jointRecordFromRow(const QVariantList &values, JointPointRecord &out)
{
    if (values.size() != 15)
        return false;
    // Starts from the caller's record because the row carries six joints while samePoint()
    // compares eight: the last two keep the values they came with. The caller should therefore
    // pass the existing point.
    JointPointRecord p = out;
    if (!toNumber(values.at(0), p.number))
        return false;
    p.label = ControllerText::toController(values.at(1).toString());
    p.description = ControllerText::toController(values.at(2).toString());
    for (int i = 0; i < 6; ++i) {
        if (!toDouble(values.at(3 + i), p.joints[i]))
            return false;
    }
    for (int i = 0; i < 6; ++i) {
        if (!toDouble(values.at(9 + i), p.ext[i]))
            return false;
    }
    out = p;
    return true;
}

// The label comes from the caller, not from the record. With `cfgAsInt` a configuration value
// reads "1", otherwise "1.000", and robotRecordFromRow() accepts both. Rounding is lost on the way
// back: 1.23456 returns as 1.235, which samePoint() takes for a change.
QStringList robotRow(const RobotPointRecord &p, const QString &label, bool cfgAsInt)
{
    QStringList row;
    row.reserve(19);
    row << pointName(QStringLiteral("P"), p.number) << label << fromController(p.description);
    for (double v : {p.x, p.y, p.z, p.a, p.b, p.c})
        row << fixed3(v);
    for (int v : p.cfg)
        row << (cfgAsInt ? QString::number(v) : fixed3(v));
    for (double v : p.e)
        row << fixed3(v);
    return row;
}

QStringList jointRow(const JointPointRecord &p)
{
    QStringList row;
    row.reserve(15);
    row << pointName(QStringLiteral("JP"), p.number) << fromController(p.label) << fromController(p.description);
    for (int i = 0; i < 6; ++i)
        row << fixed3(p.joints[i]);
    for (double v : p.ext)
        row << fixed3(v);
    return row;
}

QVariantList sortRows(const QVariantList &rows, int column, bool ascending)
{
    struct Key {
        int index;
        bool present;
        double number;
        QString text;
    };
    // Columns 1 and 2 are label and description; the others sort by value, so 10 comes after 9.
    const bool textual = column == 1 || column == 2;
    std::vector<Key> keys;
    keys.reserve(size_t(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        const QStringList row = rows.at(i).toStringList();
        Key key{i, column >= 0 && column < row.size(), 0.0, {}};
        if (key.present) {
            const QString &cell = row.at(column);
            if (textual)
                key.text = cell;
            else if (column == 0)
                key.number = pointNumberFromText(cell);
            else
                key.number = cell.toDouble();
        }
        keys.push_back(std::move(key));
    }
    std::stable_sort(keys.begin(), keys.end(), [textual, ascending](const Key &a, const Key &b) {
        // Rows without the column go last in both directions, so this test comes before
        // `ascending` is looked at.
        if (a.present != b.present)
            return a.present;
        if (!a.present)
            return false;
        const int order = textual ? QString::compare(a.text, b.text) : (a.number < b.number ? -1 : a.number > b.number ? 1 : 0);
        // Equal keys give false both ways, as the sort requires, and such rows keep their given
        // order even when descending.
        return ascending ? order < 0 : order > 0;
    });
    QVariantList out;
    out.reserve(rows.size());
    for (const Key &key : keys)
        out << rows.at(key.index);
    return out;
}

bool offsetsInRange(const double *values, int count)
{
    for (int i = 0; i < count; ++i) {
        // NaN needs its own test because comparing it with the limit is false. An offset exactly
        // at the limit passes.
        if (!std::isfinite(values[i]) || std::fabs(values[i]) > kOffsetLimit)
            return false;
    }
    return true;
}

QString offsetText(const double *offsets)
{
    QString text = QStringLiteral("dX=%1, dY=%2, dZ=%3, dA=%4, dB=%5, dC=%6, dE1=%7, dE2=%8, dE3=%9, "
                                  "dE4=%10, dE5=%11, dE6=%12");
    // Each arg() fills the lowest marker left, so `offsets` must hold twelve values in the order
    // of the text. Tiny values become plain zero, so -1e-9 does not show a minus sign.
    for (int i = 0; i < 12; ++i)
        text = text.arg(fixed3(std::fabs(offsets[i]) < 1e-6 ? 0.0 : offsets[i]));
    return text;
}

} // namespace PointRules
