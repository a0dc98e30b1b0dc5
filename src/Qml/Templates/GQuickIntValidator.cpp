/*
 * Checks typed whole numbers in the order sign, leading zeros, characters, conversion and range,
 * and defines the translated range word that the decimal validator shares. Setters compare before
 * they store, so setting an equal value emits nothing and does not make the field validate again.
 */
#include "GQuickIntValidator.h"
#include "GValidatorRules_p.h"

#include <QtCore/QCoreApplication>

#include <limits>

QString GValidatorRules::rangeWord()
{
    return QCoreApplication::translate("Pendara", "范围");
}

GQuickIntValidator::GQuickIntValidator(QObject *parent)
    : GQuickIntValidator(std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), parent)
{
}

GQuickIntValidator::GQuickIntValidator(int bottom, int top, QObject *parent)
    : QValidator(parent), m_bottom(bottom), m_top(top)
{
}

GQuickIntValidator::~GQuickIntValidator() = default;

bool GQuickIntValidator::storeBottom(int bottom)
{
    return GValidatorRules::storeIfChanged(this, m_bottom, bottom, &GQuickIntValidator::bottomChanged);
}

bool GQuickIntValidator::storeTop(int top)
{
    return GValidatorRules::storeIfChanged(this, m_top, top, &GQuickIntValidator::topChanged);
}

// A changed bound changes what the field accepts: changed() makes the field validate its
// text again, so acceptableInput never reports the old range.
void GQuickIntValidator::setBottom(int bottom)
{
    if (storeBottom(bottom))
        Q_EMIT changed();
}

void GQuickIntValidator::setTop(int top)
{
    if (storeTop(top))
        Q_EMIT changed();
}

void GQuickIntValidator::setLeadingZeros(bool on)
{
    if (m_leadingZeros == on)
        return;
    // The new value is in place before either signal, so a validation started by changed() already
    // uses it.
    m_leadingZeros = on;
    Q_EMIT leadingZerosChanged(on);
    Q_EMIT changed();
}

void GQuickIntValidator::setRange(int bottom, int top)
{
    // Two separate calls make sure that both bounds are stored; the field then validates once
    // against the final range, not against a mix of old and new.
    const bool bottomDiffers = storeBottom(bottom);
    const bool topDiffers = storeTop(top);
    if (bottomDiffers || topDiffers)
        Q_EMIT changed();
}

QValidator::State GQuickIntValidator::validate(QString &text, int &) const
{
    State state = Invalid;
    if (GValidatorRules::decideSign(text, m_bottom, &state))
        return state;
    // A lone "0" has one character and passes. "07" and "-0" are refused unless leading zeros are
    // allowed, when "0099" goes on and converts to 99.
    if (!m_leadingZeros && text.size() >= 2
        && (text.startsWith(QLatin1Char('0')) || text.startsWith(QLatin1String("-0"))))
        return Invalid;
    if (!GValidatorRules::hasOnlyNumberCharacters(text, false))
        return Invalid;

    bool ok = false;
    // Digits beyond the range of int, such as "99999999999", make the conversion fail and are
    // refused, so they never wrap into the range.
    const int value = text.toInt(&ok, 10);
    if (!ok)
        return Invalid;
    return GValidatorRules::rangeState(value, m_bottom, m_top);
}

// Leaves the text as typed.
void GQuickIntValidator::fixup(QString &) const {}

QString GQuickIntValidator::getRangeInfo() const
{
    // Bounds 1 and 99 end the line with "[1-99]".
    return GValidatorRules::rangeWord() + QLatin1String(" [") + QString::number(m_bottom, 10)
        + QLatin1Char('-') + QString::number(m_top, 10) + QLatin1Char(']');
}
