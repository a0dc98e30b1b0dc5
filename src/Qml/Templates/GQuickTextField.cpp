#include "GQuickTextField.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtQuick/private/qquicktextinput_p.h>

GQuickTextField::GQuickTextField(QQuickItem *parent) : QQuickTextField(parent) {}

// The text input listens to the application clipboard; a field destroyed while the
// clipboard lives on must not stay connected to it.
GQuickTextField::~GQuickTextField()
{
#if QT_CONFIG(clipboard)
    static const int dataChangedIndex =
        QClipboard::staticMetaObject.indexOfSignal("dataChanged()");
    static const int canPasteChangedIndex =
        QQuickTextInput::staticMetaObject.indexOfSlot("q_canPasteChanged()");
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())
        && dataChangedIndex >= 0 && canPasteChangedIndex >= 0) {
        if (QClipboard *clipboard = QGuiApplication::clipboard())
            QMetaObject::disconnect(clipboard, dataChangedIndex, this, canPasteChangedIndex);
    }
#endif
}
