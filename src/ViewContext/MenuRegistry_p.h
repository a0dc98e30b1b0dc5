#pragma once

// The page and menu registry behind IZondrel.  Private: the program reaches it only through
// GProxyBase::context(); tests construct their own.

#include "IZondrel.h"
#include "ZondrelGlobal.h"

#include <QtCore/QJsonObject>
#include <QtCore/QMap>
#include <QtCore/QPointer>
#include <QtCore/QStringList>

#include <map>
#include <memory>
#include <vector>

struct MenuItem;
using MenuItemPtr = std::shared_ptr<MenuItem>;
using MenuTable = QMap<QString, MenuItemPtr>;  // by title
using MenuOrder = std::vector<QString>;        // titles in menu order

struct MenuItem {
    MenuItem(QString title, QString icon, QString qml, const MenuItemPtr &parent);

    QString title;
    QString icon;
    QString qml;  // empty for a group
    bool visibled = true;
    MenuTable children;
    MenuOrder childOrder;
    std::weak_ptr<MenuItem> parent;  // empty for a top-level item
};

class ZONDREL_EXPORT MenuRegistry final : public IZondrel
{
public:
    MenuRegistry();
    ~MenuRegistry();

    void RegisterUI(QString area, QString qml, QString title, QString icon,
                    QObject *proxy) override;
    QVariant getLayout() override;
    GProxyBase *getProxy(QString title) override;
    QString getPath(QString title) override;
    int registerBootFunction(BootCallback callback, void *userData) override;

    // Group title -> the titles registered under it with a proxy, for the log.
    const std::map<QString, QStringList> &groups() const { return m_groups; }

private:
    struct Page {
        QString qml;
        QString title;
        QString icon;
    };
    struct Area {
        MenuTable items;
        MenuOrder order;
    };
    enum AreaIndex { Info, Core, Monitor, Setting, AreaCount };

    int insert(QStringList parts, MenuTable &table, MenuOrder &order, const Page &page,
               const MenuItemPtr &parent);
    static QJsonObject itemObject(const MenuItem &item);
    QString caption(const QString &title) const;

    Area m_areas[AreaCount];
    // Guarded pointers: a proxy destroyed after registering itself reads as absent.
    std::map<QString, QPointer<QObject>> m_proxies;
    std::map<QString, QStringList> m_groups;
    std::map<QString, MenuItemPtr> m_titleIndex;
};
