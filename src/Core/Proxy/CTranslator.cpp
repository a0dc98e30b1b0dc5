/*
 * Publishes an object to QML that looks texts up, as UTF-8, in the installed translators and
 * returns the source text when none matches.
 */
#include "CTranslator.h"

#include <QCoreApplication>
#include <QQmlContext>
#include <QQmlEngine>

CTranslator::CTranslator(QObject *parent)
    : GProxyBase(parent)
{
    engine()->rootContext()->setContextProperty(QStringLiteral("TR"), this);
}

CTranslator::~CTranslator() = default;

QString CTranslator::qtr(QString text)
{
    const QByteArray source = text.toUtf8();
    return QCoreApplication::translate("Pendara", source.constData(), nullptr, -1);
}
