#pragma once

// The page and menu registry every page registers itself with.

#include "ZondrelGlobal.h"

#include <QtCore/QMetaType>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <functional>

class GProxyBase;

// A start-up check: user data (always null when called) and the message to show when the
// check fails; a result below 0 is a failure.  Known to the meta-type system as
// "BootCallback", so that it can be handed on by name.
using BootCallback = std::function<int(void *, QString &)>;

class IZondrel
{
public:
    // area: "InfoArea", "CoreArea", "MonitorArea", anything else files under "SettingArea".
    // title: a page title, or group + "->" + page title.  proxy may be null.
    virtual void RegisterUI(QString area, QString qml, QString title, QString icon,
                            QObject *proxy) = 0;
    // A QVariantMap of the four areas, each a list of menu items in menu order.
    virtual QVariant getLayout() = 0;
    // The proxy registered under the title; null when none is, or when it has been destroyed.
    virtual GProxyBase *getProxy(QString title) = 0;
    // "设置"/"监控" (translated) and the groups above the page, joined by "/".
    virtual QString getPath(QString title) = 0;
    // Hands the check to the object registered under "boot": 0 or its result, -1 on failure.
    virtual int registerBootFunction(BootCallback callback, void *userData) = 0;

protected:
    // The registry lives for the process; it is never deleted through this interface.
    ~IZondrel() = default;
};

Q_DECLARE_METATYPE(BootCallback)
