/*
 * Files pages into four menu areas, turns the areas into nested variant maps, and finds proxies
 * and display paths by title. A registration splits its title, and insert() places it in one
 * area's table of items and, when it is to be shown, in that area's order list. The same items
 * also go into one title index shared by all areas, from which getPath() climbs to the top.
 * Proxies are kept apart by page title, so finding one needs no area; the boot check goes to the
 * proxy titled "boot", which must be registered before it.
 */
#include "MenuRegistry_p.h"
#include "GProxyBase.h"

#include "LogHelper.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonArray>

#include <algorithm>

namespace {

// Indexed by AreaIndex, so both must keep the same order; the names are also the keys of the
// layout.
const char *const kAreaNames[] = {"InfoArea", "CoreArea", "MonitorArea", "SettingArea"};
const QString kSeparator = QStringLiteral("->");

void appendOnce(MenuOrder &order, const QString &title)
{
    // A title listed twice would make the whole area read as inconsistent and vanish.
    if (std::find(order.begin(), order.end(), title) == order.end())
        order.push_back(title);
}

} // namespace

MenuItem::MenuItem(QString title_, QString icon_, QString qml_, const MenuItemPtr &parent_)
    : title(std::move(title_)), icon(std::move(icon_)), qml(std::move(qml_)), parent(parent_)
{
}

MenuRegistry::MenuRegistry() = default;
MenuRegistry::~MenuRegistry() = default;

void MenuRegistry::RegisterUI(QString area, QString qml, QString title, QString icon,
                              QObject *proxy)
{
    writeLog<spdlog::level::info>("RegisterUI  Area:{} Qml:{} Title:{}", area, qml, title);

    // "A->B" gives two parts; "A->B->C" gives three and is refused, so groups are one level deep.
    QStringList parts = title.split(kSeparator, Qt::KeepEmptyParts);
    if (parts.isEmpty() || parts.size() > 2) {
        writeLog<spdlog::level::err>("title '{}' invalid", title);
        return;
    }
    const bool grouped = parts.size() == 2;
    const QString group = grouped ? parts.front() : QString();
    const QString leaf = parts.back();

    const Page page{qml, leaf, icon};

    AreaIndex index = Setting;
    if (area == QLatin1String("MonitorArea"))
        index = Monitor;
    else if (area == QLatin1String("InfoArea"))
        index = Info;
    else if (area == QLatin1String("CoreArea"))
        index = Core;

    Area &target = m_areas[index];
    const int result = insert(parts, target.items, target.order, page, nullptr);

    if (!proxy)
        return;
    // Keyed without the group, so "A->B" is found as "B"; a later proxy of that title takes its
    // place.
    if (!leaf.isEmpty())
        m_proxies[leaf] = proxy;
    if (result < 0 || !grouped)
        return;
    auto it = m_groups.find(group);
    if (it == m_groups.end()) {
        writeLog<spdlog::level::debug>("Create group {} value {}", group, leaf);
        m_groups.emplace(group, QStringList{leaf});
    } else if (!it->second.contains(leaf)) {
        writeLog<spdlog::level::debug>("Append {} to {}", leaf, group);
        it->second.append(leaf);
    }
}

// Uses up one title part per call: the last part is the page, an earlier one its group, whose own
// table the next call works on. Returns 1 for a page added or filled in, or for a new group whose
// page has a qml, 0 for other grouped titles, and a negative number when this level refuses.
int MenuRegistry::insert(QStringList parts, MenuTable &table, MenuOrder &order,
                         const Page &page, const MenuItemPtr &parent)
{
    if (parts.isEmpty())
        return -1;
    const QString name = parts.takeFirst();
    auto found = table.find(name);

    if (parts.isEmpty()) {
        if (found != table.end()) {
            MenuItem &item = **found;
            // The first page to bring a qml keeps the title; an item still without one is filled
            // in below.
            if (!item.qml.isEmpty()) {
                writeLog<spdlog::level::debug>("exist title:{}", name);
                return -2;
            }
            item.qml = page.qml;
            item.title = name;
            writeLog<spdlog::level::debug>("Modify {} ", name);
            if (!page.icon.isEmpty())
                item.icon = page.icon;
            if (!page.qml.isEmpty())
                appendOnce(order, name);
            return 1;
        }
        writeLog<spdlog::level::debug>("Add title:{} qml:{}", name, page.qml);
        auto item = std::make_shared<MenuItem>(name, page.icon, page.qml, parent);
        table.insert(name, item);
        m_titleIndex[name] = item;
        // A page without qml stays out of the menu, yet its table and index entries let getPath()
        // find it and a later registration complete it.
        if (!page.qml.isEmpty())
            order.push_back(name);
        return 1;
    }

    MenuItemPtr group;
    bool created = false;
    if (found != table.end()) {
        group = *found;
        if (group->children.isEmpty()) {
            // A page with its own qml cannot turn into a group: itemObject() gives out either the
            // qml or the children.
            if (!group->qml.isEmpty()) {
                writeLog<spdlog::level::warn>("------current item name:{} return", name);
                return -3;
            }
            // The group becomes visible with its first child.
            appendOnce(order, name);
        }
    } else {
        writeLog<spdlog::level::debug>("Add group:{}", name);
        group = std::make_shared<MenuItem>(name, page.icon, QString(), parent);
        table.insert(name, group);
        m_titleIndex[name] = group;
        created = true;
    }

    insert(parts, group->children, group->childOrder, page, group);

    if (created && !page.qml.isEmpty()) {
        order.push_back(name);
        return 1;
    }
    return 0;
}

QJsonObject MenuRegistry::itemObject(const MenuItem &item)
{
    QJsonObject object;
    object.insert(QStringLiteral("title"), item.title);
    object.insert(QStringLiteral("icon"), item.icon);
    object.insert(QStringLiteral("visibled"), item.visibled);
    if (item.children.isEmpty()) {
        object.insert(QStringLiteral("qml"), item.qml);
        return object;
    }
    QJsonArray children;
    for (const QString &title : item.childOrder) {
        auto child = item.children.value(title);
        if (child)
            children.append(itemObject(*child));
    }
    object.insert(QStringLiteral("items"), children);
    return object;
}

QVariant MenuRegistry::getLayout()
{
    QJsonObject layout;
    for (int i = 0; i < AreaCount; ++i) {
        const Area &area = m_areas[i];
        QJsonArray items;
        // The table may hold more titles than the order, since pages without qml are not listed;
        // if it holds fewer, the area goes out as an empty list.
        if (!area.order.empty() && std::size_t(area.items.size()) >= area.order.size()) {
            for (const QString &title : area.order) {
                auto item = area.items.value(title);
                if (item)
                    items.append(itemObject(*item));
            }
        }
        layout.insert(QLatin1String(kAreaNames[i]), items);
    }
    return QVariant(layout.toVariantMap());
}

GProxyBase *MenuRegistry::getProxy(QString title)
{
    auto it = m_proxies.find(title);
    if (it == m_proxies.end())
        return nullptr;
    return qobject_cast<GProxyBase *>(it->second.data());
}

QString MenuRegistry::caption(const QString &title) const
{
    if (m_areas[Setting].items.contains(title))
        return QCoreApplication::translate("Pendara", "设置");
    if (m_areas[Monitor].items.contains(title))
        return QCoreApplication::translate("Pendara", "监控");
    return QString();
}

QString MenuRegistry::getPath(QString title)
{
    auto it = m_titleIndex.find(title);
    if (it == m_titleIndex.end())
        return QString();

    QString path = title;
    QString head = caption(title);
    if (!head.isEmpty())
        return head + QLatin1Char('/') + path;

    // For "A->B" in the settings area, B has no caption but its parent A has, giving "设置/A/B"; in
    // the info area no caption is found and the path stays "A/B".
    for (MenuItemPtr p = it->second->parent.lock(); p; p = p->parent.lock()) {
        path = p->title + QLatin1Char('/') + path;
        head = caption(p->title);
        if (!head.isEmpty())
            return head + QLatin1Char('/') + path;
    }
    return path;
}

int MenuRegistry::registerBootFunction(BootCallback callback, void *userData)
{
    if (!callback)
        return 0;
    GProxyBase *boot = getProxy(QStringLiteral("boot"));
    if (!boot)
        return -1;
    int result = -1;
    // Qt cannot queue a call that returns a value, so from a thread other than the proxy's this
    // fails and -1 is returned.
    const bool invoked = QMetaObject::invokeMethod(boot, "registerBootFunction", Qt::AutoConnection,
                                                   Q_RETURN_ARG(int, result),
                                                   Q_ARG(BootCallback, callback),
                                                   Q_ARG(void *, userData));
    if (!invoked) {
        writeLog<spdlog::level::err>("register boot failed");
        return -1;
    }
    return result;
}
