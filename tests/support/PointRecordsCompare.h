#pragma once

// Whether two lists of the controller's points are the same, field by field: number,
// position or joints, configuration, external axes, label and description.  Returns the
// first difference as text, empty when there is none, so that a case reads
//
//     QCOMPARE(PointRecords::difference(sim::projects::robotPoints("Demo", "tray.pts"), held), QString());
//
// and a failure says which point and which field differ.  Header only.

#include <TarvixBusiness/ProjectRecords.h>

#include <QString>

#include <cmath>
#include <string>
#include <vector>

namespace PointRecords {

namespace detail {

// Values the controller keeps as doubles come back through its files as text.
inline bool same(double a, double b) { return std::fabs(a - b) <= 1e-6; }

inline QString field(std::size_t point, const char *name, const QString &a, const QString &b)
{
    return QStringLiteral("the point at index %1: %2 is %3, expected %4").arg(point).arg(QLatin1String(name), a, b);
}

inline QString values(const double *a, const double *b, int n, std::size_t point, const char *name)
{
    for (int i = 0; i < n; ++i)
        if (!same(a[i], b[i]))
            return field(point, name, QStringLiteral("%1 at %2").arg(a[i], 0, 'g', 12).arg(i),
                         QString::number(b[i], 'g', 12));
    return QString();
}

template <typename Record, typename Fields>
QString difference(const std::vector<Record> &actual, const std::vector<Record> &expected, Fields fields)
{
    if (actual.size() != expected.size())
        return QStringLiteral("%1 points, expected %2").arg(actual.size()).arg(expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        const Record &a = actual[i];
        const Record &b = expected[i];
        if (a.number != b.number)
            return field(i, "number", QString::number(a.number), QString::number(b.number));
        const QString d = fields(a, b, i);
        if (!d.isEmpty())
            return d;
        if (a.label != b.label)
            return field(i, "label", QString::fromStdString(a.label), QString::fromStdString(b.label));
        if (a.description != b.description)
            return field(i, "description", QString::fromStdString(a.description),
                         QString::fromStdString(b.description));
    }
    return QString();
}

} // namespace detail

inline QString difference(const std::vector<TarvixBusiness::RobotPointRecord> &actual,
                          const std::vector<TarvixBusiness::RobotPointRecord> &expected)
{
    using TarvixBusiness::RobotPointRecord;
    return detail::difference(actual, expected, [](const RobotPointRecord &a, const RobotPointRecord &b,
                                                    std::size_t i) {
        const double pa[6] = {a.x, a.y, a.z, a.a, a.b, a.c};
        const double pb[6] = {b.x, b.y, b.z, b.a, b.b, b.c};
        QString d = detail::values(pa, pb, 6, i, "x, y, z, a, b, c");
        for (int k = 0; d.isEmpty() && k < 4; ++k)
            if (a.cfg[k] != b.cfg[k])
                d = detail::field(i, "cfg", QStringLiteral("%1 at %2").arg(a.cfg[k]).arg(k), QString::number(b.cfg[k]));
        return d.isEmpty() ? detail::values(a.e, b.e, 6, i, "e") : d;
    });
}

inline QString difference(const std::vector<TarvixBusiness::JointPointRecord> &actual,
                          const std::vector<TarvixBusiness::JointPointRecord> &expected)
{
    using TarvixBusiness::JointPointRecord;
    return detail::difference(actual, expected, [](const JointPointRecord &a, const JointPointRecord &b,
                                                    std::size_t i) {
        const QString d = detail::values(a.joints, b.joints, 8, i, "joints");
        return d.isEmpty() ? detail::values(a.ext, b.ext, 6, i, "ext") : d;
    });
}

} // namespace PointRecords
