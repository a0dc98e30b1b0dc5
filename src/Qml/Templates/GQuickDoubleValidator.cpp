/*
 * Checks typed decimal text in stages, cheapest first: sign, leading zeros, number of decimals,
 * characters, and at last conversion and range. The bounds are stored through helpers that report
 * whether the value differed, and the setters emit changed() only then. The shared rules come from
 * GValidatorRules, which the integer validator uses as well.
 */
#include "GQuickDoubleValidator.h"
#include "GValidatorRules_p.h"

#include <limits>

GQuickDoubleValidator::GQuickDoubleValidator(QObject *parent)
    : GQuickDoubleValidator(std::numeric_limits<double>::min(), std::numeric_limits<double>::max(),
                            3, parent)
{
}

GQuickDoubleValidator::GQuickDoubleValidator(double bottom, double top, int decimals,
                                             QObject *parent)
    : QValidator(parent), m_bottom(bottom), m_top(top), m_decimals(decimals)
{
}

GQuickDoubleValidator::~GQuickDoubleValidator() = default;

bool GQuickDoubleValidator::storeBottom(double bottom)
{
    return GValidatorRules::storeIfChanged(this, m_bottom, bottom, &GQuickDoubleValidator::bottomChanged);
}

bool GQuickDoubleValidator::storeTop(double top)
{
    return GValidatorRules::storeIfChanged(this, m_top, top, &GQuickDoubleValidator::topChanged);
}

// As for the integer validator: every change of what is accepted re-validates the field.
void GQuickDoubleValidator::setBottom(double bottom)
{
    if (storeBottom(bottom))
        Q_EMIT changed();
}

void GQuickDoubleValidator::setTop(double top)
{
    if (storeTop(top))
        Q_EMIT changed();
}

void GQuickDoubleValidator::setDecimals(int decimals)
{
    if (m_decimals == decimals)
        return;
    m_decimals = decimals;
    Q_EMIT decimalsChanged(decimals);
    Q_EMIT changed();
}

void GQuickDoubleValidator::setRange(double bottom, double top)
{
    // Both bounds are stored before the test, since calling the helpers inside the || would skip
    // the top whenever the bottom differed. One changed() then covers both.
    const bool bottomDiffers = storeBottom(bottom);
    const bool topDiffers = storeTop(top);
    if (bottomDiffers || topDiffers)
        Q_EMIT changed();
}

QValidator::State GQuickDoubleValidator::validate(QString &text, int &) const
{
    State state = Invalid;
    // A true result means the sign check has already settled the state, so the later checks are
    // skipped.
    if (GValidatorRules::decideSign(text, m_bottom, &state))
        return state;
    // "0.5" passes here, while "00.5" and "-00.5" are refused.
    if (text.startsWith(QLatin1String("00"))
        || (text.size() >= 3 && text.startsWith(QLatin1String("-00"))))
        return Invalid;
    // With 3 decimals, "1.2345" has its point at index 1 and 6 - 1 - 1 = 4 digits after it, so it
    // is refused; "1." has none and goes on.
    const int point = text.indexOf(QLatin1Char('.'));
    if (point >= 0 && text.size() - point - 1 > m_decimals)
        return Invalid;
    if (!GValidatorRules::hasOnlyNumberCharacters(text, true))
        return Invalid;

    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok)
        return Invalid;
    return GValidatorRules::rangeState(value, m_bottom, m_top);
}

// Text that is not acceptable is left as typed.
void GQuickDoubleValidator::fixup(QString &) const {}

QString GQuickDoubleValidator::getRangeInfo() const
{
    // Bounds 0 and 10 with 2 decimals end the line with "[0.00-10.00]".
    return GValidatorRules::rangeWord() + QLatin1String(" [")
        + QString::number(m_bottom, 'f', m_decimals) + QLatin1Char('-')
        + QString::number(m_top, 'f', m_decimals) + QLatin1Char(']');
}
