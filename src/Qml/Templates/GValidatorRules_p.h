#pragma once

#include <QtCore/QString>

namespace GValidatorRules {

// The number forms an operator can type on the digit keyboard: an optional leading minus,
// digits and (for decimals) points.  Anything else (spaces, "+", exponents, letters) is
// refused before the text reaches QString's lenient number conversion.
inline bool hasOnlyNumberCharacters(const QString &text, bool allowPoint)
{
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            continue;
        if (c == QLatin1Char('-') && i == 0)
            continue;
        if (c == QLatin1Char('.') && allowPoint)
            continue;
        return false;
    }
    return true;
}

// The translated word that starts the range line of the digit keyboard.
QString rangeWord();

} // namespace GValidatorRules
