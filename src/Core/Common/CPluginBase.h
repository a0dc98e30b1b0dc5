#pragma once

// Default page implementation.  A page class X derives first from GProxyBase, then from
// CPluginBase<X>, and sets the four texts in its constructor.

#include "IPlugin.h"

#include <typeinfo>

#if defined(__GNUG__)
#  include <cxxabi.h>
#  include <cstdlib>
#endif

template <typename T>
class CPluginBase : public IPlugin
{
public:
    CPluginBase() = default;
    CPluginBase(const CPluginBase &) = default;
    CPluginBase &operator=(const CPluginBase &) = default;
    ~CPluginBase() override = default;

    bool PluginInit() override { return true; }
    bool PluginUnInit() override { return true; }
    bool SetData(const QList<QVariant> &, const QString &) override { return true; }
    QList<QVariant> GetData(const QString &) const override { return {}; }

    // The most derived class of the whole object, by its run-time type name.
    QString pluginName() const override
    {
        const char *raw = typeid(*this).name();
        if (!raw)
            return QString();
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

    QString titleName() const override { return m_titleName; }
    QString iCon() const override { return m_icon; }
    QString PluginVersion() const override { return QStringLiteral("undefined"); }
    QString pluginInfo() const override { return pluginName(); }
    QString getQml() const override { return m_qml; }
    QString getArea() override { return m_area; }
    QVariant invokeFunc(const char *, const QList<QVariant> &) override { return QVariant(); }
    void OnInvokeFunc(const char *, const QList<QVariant> &) override {}
    void NotifyStatus(const QVariant &) override {}
    void OnNotifyed(const QString &) override {}

protected:
    QString m_titleName;  // menu title, already translated
    QString m_icon;       // icon path of the menu entry
    QString m_area;       // "InfoArea", "CoreArea", "MonitorArea" or "SettingArea"
    QString m_qml;        // the page's QML file
};
