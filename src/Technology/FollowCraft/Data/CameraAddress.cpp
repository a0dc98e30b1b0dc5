/*
 * Checks an operator's IPv4 text part by part and rebuilds it from the parsed numbers, so equal
 * addresses end up as equal texts.
 */
#include "CameraAddress.h"

#include <QStringList>

namespace FollowCraft {
namespace CameraAddress {

QString normalised(const QString& text)
{
    // Empty parts are kept so that "1..2.3.4" splits into five and is refused.
    const QStringList parts = text.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if (parts.size() != 4)
        return {};
    QStringList out;
    bool allZero = true;
    for (const QString& part : parts) {
        // Three digits at most keep the value below 1000.
        if (part.isEmpty() || part.size() > 3)
            return {};
        int value = 0;
        for (QChar c : part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return {};
            value = value * 10 + (c.unicode() - '0');
        }
        if (value > 255)
            return {};
        allZero = allZero && value == 0;
        out << QString::number(value);
    }
    return allZero ? QString() : out.join(QLatin1Char('.'));
}

} // namespace CameraAddress
} // namespace FollowCraft
