/*
 * Gives QML the translation lookup and the pendant test by forwarding to QCoreApplication and
 * Pendara.
 */
#include "GNamespace.h"
#include "GPendant.h"

#include <QtCore/QCoreApplication>

GNamespace::GNamespace() : QObject(nullptr) {}

GNamespace::~GNamespace() = default;

QString GNamespace::qtr(const QString &text)
{
    // The named array keeps the pointer from constData() valid during the call.
    const QByteArray source = text.toUtf8();
    return QCoreApplication::translate("Pendara", source.constData(), nullptr, -1);
}

bool GNamespace::isPendant() const
{
    return Pendara::isPendant();
}
