#ifndef KEYBOARDVALIDATORS_H
#define KEYBOARDVALIDATORS_H

#include <QtCore/QString>

class QValidator;

// What the keyboard reads of the system's own numeric validators.
namespace KeyboardValidators {

// The range line of an integer or double validator of the templates module; empty for any
// other validator or none.
QString rangeLine(const QValidator *validator);

// True for a double validator of the templates module, with its number of decimals.
bool doubleDecimals(const QValidator *validator, int *decimals);

} // namespace KeyboardValidators

#endif // KEYBOARDVALIDATORS_H
