#ifndef DRUVEL_H
#define DRUVEL_H

#include <QtQml/QQmlExtensionPlugin>

// Registers the control library as the QML module TPControls 1.0.
class Druvel : public QQmlExtensionPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QQmlExtensionInterface_iid)

public:
    void registerTypes(const char *uri) override;
};

#endif // DRUVEL_H
