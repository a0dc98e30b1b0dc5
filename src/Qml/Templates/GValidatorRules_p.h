#pragma once

#include <QtCore/QString>
#include <QtGui/QValidator>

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

// Stores a bound and emits its notify signal when it differs; tells whether it did.
template <typename Validator, typename T>
bool storeIfChanged(Validator *validator, T &stored, T value, void (Validator::*notify)(T))
{
    if (stored == value)
        return false;
    stored = value;
    Q_EMIT (validator->*notify)(value);
    return true;
}

// The rules both validators apply before the number itself: an empty text may still
// become a number, and a minus sign only counts when the range has negative numbers.
// Returns false when these rules do not decide.
template <typename T>
bool decideSign(const QString &text, T bottom, QValidator::State *state)
{
    const bool negativeAllowed = bottom < 0;
    if (text.isEmpty()) {
        *state = QValidator::Intermediate;
        return true;
    }
    if (text == QLatin1String("-")) {
        *state = negativeAllowed ? QValidator::Intermediate : QValidator::Invalid;
        return true;
    }
    if (text.startsWith(QLatin1Char('-')) && !negativeAllowed) {
        *state = QValidator::Invalid;
        return true;
    }
    return false;
}

// A number inside the range is acceptable; outside it, more digits can still bring it
// into a range that lies wholly away from zero.
template <typename T>
QValidator::State rangeState(T value, T bottom, T top)
{
    if (bottom <= value && value <= top)
        return QValidator::Acceptable;
    if (bottom > 0 && value < bottom)
        return QValidator::Intermediate;
    if (top < 0 && value > top)
        return QValidator::Intermediate;
    return QValidator::Invalid;
}

} // namespace GValidatorRules
