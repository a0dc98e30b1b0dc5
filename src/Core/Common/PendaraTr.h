#pragma once

#include <QtCore/QCoreApplication>
#include <QtCore/QString>

// Operator texts are Chinese source strings translated in the one context "Pendara".
// A QObject's own tr() would use the class name as context, so code inside a QObject must
// call this instead.
inline QString pendaraTr(const char *source)
{
    return QCoreApplication::translate("Pendara", source);
}
