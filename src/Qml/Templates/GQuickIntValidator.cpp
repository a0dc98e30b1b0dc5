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
    if (m_bottom == bottom)
        return false;
    m_bottom = bottom;
    Q_EMIT bottomChanged(bottom);
    return true;
}

bool GQuickIntValidator::storeTop(int top)
{
    if (m_top == top)
        return false;
    m_top = top;
    Q_EMIT topChanged(top);
    return true;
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

void GQuickIntValidator::setRange(int bottom, int top)
{
    const bool bottomDiffers = storeBottom(bottom);
    const bool topDiffers = storeTop(top);
    if (bottomDiffers || topDiffers)
        Q_EMIT changed();
}

QValidator::State GQuickIntValidator::validate(QString &text, int &) const
{
    if (text.isEmpty())
        return Intermediate;
    const bool negativeAllowed = m_bottom < 0;
    if (text == QLatin1String("-"))
        return negativeAllowed ? Intermediate : Invalid;
    if (text.startsWith(QLatin1Char('-')) && !negativeAllowed)
        return Invalid;
    if (text.size() >= 2
        && (text.startsWith(QLatin1Char('0')) || text.startsWith(QLatin1String("-0"))))
        return Invalid;
    if (!GValidatorRules::hasOnlyNumberCharacters(text, false))
        return Invalid;

    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok)
        return Invalid;
    if (m_bottom <= value && value <= m_top)
        return Acceptable;
    // More digits can still bring the value into a range that lies away from zero.
    if (m_bottom > 0 && value < m_bottom)
        return Intermediate;
    if (m_top < 0 && value > m_top)
        return Intermediate;
    return Invalid;
}

void GQuickIntValidator::fixup(QString &) const {}

QString GQuickIntValidator::getRangeInfo() const
{
    return GValidatorRules::rangeWord() + QLatin1String(" [") + QString::number(m_bottom, 10)
        + QLatin1Char('-') + QString::number(m_top, 10) + QLatin1Char(']');
}
