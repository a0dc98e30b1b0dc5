#include "FileDialogProxy.h"

#include <QFileDialog>
#include <QQmlEngine>

FileDialogProxy::FileDialogProxy(QObject* parent)
    : GProxyBase(parent)
{
    engine()->rootContext()->setContextProperty(QStringLiteral("_fileDialog"), this);
}

QString FileDialogProxy::openFileDialog(QString title, QString dir, QString filter)
{
    return QFileDialog::getOpenFileName(nullptr, title, dir, filter);
}

QString FileDialogProxy::openDirectoryDialog(QString title, QString dir)
{
    return QFileDialog::getExistingDirectory(nullptr, title, dir, QFileDialog::ShowDirsOnly);
}
