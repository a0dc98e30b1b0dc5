#pragma once

// The page interface through which the shell reaches every page and every plug-in's root
// object.  The order of the operations and their types are shared between separately built
// deliverables: never reorder, insert or change them.

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariant>

class IPlugin
{
public:
    virtual bool PluginInit() = 0;
    virtual bool PluginUnInit() = 0;
    virtual bool SetData(const QList<QVariant> &data, const QString &key) = 0;
    virtual QList<QVariant> GetData(const QString &key) const = 0;
    virtual QString pluginName() const = 0;
    virtual QString titleName() const = 0;
    virtual QString iCon() const = 0;
    virtual QString PluginVersion() const = 0;
    virtual QString pluginInfo() const = 0;
    virtual QString getQml() const = 0;
    virtual QString getArea() = 0;
    // Keeps its place in the table; nothing uses it.
    virtual QString reservedText() { return QString(); }
    virtual QVariant invokeFunc(const char *function, const QList<QVariant> &args) = 0;
    virtual void OnInvokeFunc(const char *function, const QList<QVariant> &args) = 0;
    virtual void NotifyStatus(const QVariant &status) = 0;
    virtual void OnNotifyed(const QString &notice) = 0;
    // Last in the table; a page may be deleted through this interface.
    virtual ~IPlugin() = default;
};

#define IPlugin_iid "TP.Plugin.PluginInterface"
Q_DECLARE_INTERFACE(IPlugin, IPlugin_iid)
