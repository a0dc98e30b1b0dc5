/*
 * Finds the numeric validators behind a plain QValidator pointer by qobject_cast, which yields
 * null for null or another type, so callers need not test first.
 */
#include "keyboardvalidators.h"

#include <GQuickDoubleValidator.h>
#include <GQuickIntValidator.h>

QString KeyboardValidators::rangeLine(const QValidator *validator)
{
    if (auto *number = qobject_cast<const GQuickDoubleValidator *>(validator))
        return number->getRangeInfo();
    if (auto *number = qobject_cast<const GQuickIntValidator *>(validator))
        return number->getRangeInfo();
    return QString();
}

bool KeyboardValidators::doubleDecimals(const QValidator *validator, int *decimals)
{
    auto *number = qobject_cast<const GQuickDoubleValidator *>(validator);
    // On false, the caller's decimals stay as they were.
    if (!number)
        return false;
    *decimals = number->decimals();
    return true;
}
