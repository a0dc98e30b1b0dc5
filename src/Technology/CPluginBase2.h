#pragma once

// Root object of a technology plug-in: at once a QObject (the page's QML proxy, whose
// meta-object the derived root class carries) and the shell's page interface.  It keeps
// the title and the icon; the root class supplies its QML page, its area and its name.

#include <IPlugin.h>

#include <QObject>

#include <typeinfo>

#if defined(__GNUG__)
#  include <cxxabi.h>
#  include <cstdlib>
#endif

class CPluginBase2 : public QObject, public IPlugin
{
public:
    // The QObject side never takes a parent: the plug-in loader owns the root object.
    explicit CPluginBase2(QObject * = nullptr) : QObject(nullptr) {}
    ~CPluginBase2() override = default;

    bool PluginInit() override { return true; }
    bool PluginUnInit() override { return true; }
    bool SetData(const QList<QVariant> &, const QString &) override { return true; }
    QList<QVariant> GetData(const QString &) const override { return {}; }

    // The most derived class of the whole object, by its run-time type name.
    QString pluginName() const override
    {
        const char *raw = typeid(*this).name();
#if defined(__GNUG__)
        int status = 0;
        char *readable = abi::__cxa_demangle(raw, nullptr, nullptr, &status);
        if (status == 0 && readable) {
            const QString name = QString::fromLatin1(readable);
            std::free(readable);
            return name;
        }
        std::free(readable);
#endif
        return QString::fromLatin1(raw);
    }

    QString titleName() const override { return title; }
    QString iCon() const override { return icon; }
    QString PluginVersion() const override { return QStringLiteral("undefined"); }
    QString pluginInfo() const override { return pluginName(); }
    QString getQml() const override { return QString(); }
    QString getArea() override { return QString(); }
    QVariant invokeFunc(const char *, const QList<QVariant> &) override { return QVariant(); }
    void OnInvokeFunc(const char *, const QList<QVariant> &) override {}
    void NotifyStatus(const QVariant &) override {}
    void OnNotifyed(const QString &) override {}

protected:
    QString title;  // menu title, already translated
    QString icon;   // icon path of the menu entry
};
