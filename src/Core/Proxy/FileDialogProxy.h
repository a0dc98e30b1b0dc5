#pragma once

#include <CPluginBase.h>
#include <GProxyBase.h>

#include <QString>

// Offers Qt's file and folder choosers, in the panel's language, to QML as "_fileDialog".
// Not a page: its four page texts stay empty and it registers no menu entry.
class FileDialogProxy : public GProxyBase, public CPluginBase<FileDialogProxy>
{
    Q_OBJECT

public:
    explicit FileDialogProxy(QObject* parent = nullptr);

    // Modal open-file chooser; the chosen path, or empty when cancelled.
    Q_INVOKABLE QString openFileDialog(QString title, QString dir, QString filter);

    // Modal folder chooser showing folders only; the chosen folder, or empty when cancelled.
    Q_INVOKABLE QString openDirectoryDialog(QString title, QString dir);
};
