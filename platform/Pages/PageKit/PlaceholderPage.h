#pragma once

// Base of the placeholder pages that stand in for the outside page libraries. A page looks
// itself up in the page table by its class name, registers its menu entry under its home
// group while it is constructed, and shows a plain page that says which page it stands for.

#include "PageTable.h"

#include <CPluginBase.h>
#include <GProxyBase.h>

#include <QString>

#include <map>

namespace PageKit {

class PlaceholderPageBase : public GProxyBase
{
    Q_OBJECT
    Q_PROPERTY(QString pageClass READ pageClass CONSTANT)
    Q_PROPERTY(QString pageTitle READ pageTitle CONSTANT)

public:
    QString pageClass() const { return m_class; }
    QString pageTitle() const { return m_title; }

    // Enabled flags this page reports to the registry; an empty map reports nothing (-1).
    // Setting them tells the menu that the page's state changed.
    void setEnabledReport(const std::map<QString, bool> &flags);
    int onGetEnabled(std::map<QString, bool> &enabled) override;

protected:
    PlaceholderPageBase(const char *className, QObject *parent);

    // Fills the page texts from the table and registers the menu entry. False when the class
    // is not in the table (nothing is registered then).
    bool registerEntry(const char *library, QString &title, QString &area, QString &qml);

    // Publishes this page on the engine's root context under the name.
    void publish(const char *name);

private:
    QString m_class;
    std::map<QString, bool> m_enabled;
};

template <typename T>
class PlaceholderPage : public PlaceholderPageBase, public CPluginBase<T>
{
protected:
    PlaceholderPage(const char *className, const char *library, QObject *parent)
        : PlaceholderPageBase(className, parent)
    {
        registerEntry(library, this->m_titleName, this->m_area, this->m_qml);
    }
};

} // namespace PageKit

// One placeholder class of a page library. The constructor is defined in the library (see
// PAGEKIT_PLACEHOLDER_IMPL), so that the page's code and its QML live there.
#define PAGEKIT_PLACEHOLDER(Library, Name)                                                    \
    class Name : public PageKit::PlaceholderPage<Name>                                        \
    {                                                                                         \
    public:                                                                                   \
        explicit Name(QObject *parent = nullptr);                                             \
        ~Name() override;                                                                     \
    };

#define PAGEKIT_PLACEHOLDER_IMPL(Library, Name)                                               \
    Name::Name(QObject *parent) : PageKit::PlaceholderPage<Name>(#Name, #Library, parent) {}  \
    Name::~Name() = default;
