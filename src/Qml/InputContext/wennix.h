#ifndef WENNIX_H
#define WENNIX_H

#include <qpa/qplatforminputcontextplugin_p.h>

// Hands Qt the on-screen keyboard's input context when QT_IM_MODULE selects it.
class Wennix : public QPlatformInputContextPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QPlatformInputContextFactoryInterface_iid FILE "wennix.json")

public:
    QPlatformInputContext *create(const QString &key, const QStringList &paramList) override;
};

#endif // WENNIX_H
