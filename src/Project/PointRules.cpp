#include "PointRules.h"

#include <QRegularExpression>

#include <cmath>

namespace PointRules {

int pointNumberFromText(const QString &text)
{
    // Leading zeros are digits of the number, not an octal prefix: "P[0007]" is point 7.
    static const QRegularExpression pattern(QStringLiteral("^\\s*(?:[A-Za-z]*\\[\\s*(\\d+)\\s*\\]|(\\d+))\\s*$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return -1;
    const QString digits = match.captured(1).isEmpty() ? match.captured(2) : match.captured(1);
    bool ok = false;
    const int number = digits.toInt(&ok, 10);
    return ok ? number : -1;
}

bool offsetsInRange(const double *values, int count)
{
    for (int i = 0; i < count; ++i) {
        if (!std::isfinite(values[i]) || std::fabs(values[i]) > kOffsetLimit)
            return false;
    }
    return true;
}

} // namespace PointRules
