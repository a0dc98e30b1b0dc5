#pragma once

#include <QtQml/QQmlExtensionPlugin>

// The TPTemplates module: the program's own QML types, the TP namespace and the Qt Quick
// Templates 2 types, all under one URI.
class Quorbel : public QQmlExtensionPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QQmlExtensionInterface_iid)

public:
    explicit Quorbel(QObject *parent = nullptr);
    ~Quorbel() override;

    void registerTypes(const char *uri) override;
    void initializeEngine(QQmlEngine *engine, const char *uri) override;
};
