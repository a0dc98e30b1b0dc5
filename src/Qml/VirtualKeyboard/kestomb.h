#ifndef KESTOMB_H
#define KESTOMB_H

#include <QtQml/QQmlExtensionPlugin>

// Registers the on-screen keyboard as the QML module TPVirtualKeyboard 1.0.
class Kestomb : public QQmlExtensionPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QQmlExtensionInterface_iid)

public:
    void registerTypes(const char *uri) override;
};

#endif // KESTOMB_H
