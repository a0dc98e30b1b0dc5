/*
 * Declares the logging category defined in kestomb.cpp, for the keyboard's sources to share.
 */
#ifndef KEYBOARDLOG_P_H
#define KEYBOARDLOG_P_H

#include <QtCore/QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcKeyboard)

#endif // KEYBOARDLOG_P_H
