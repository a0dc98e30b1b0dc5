#pragma once

// The page and plug-in registry, published to QML as "_body": it files the home groups,
// creates the built-in pages (each registers its own menu entry), loads the technology
// plug-ins from the working folder and answers QML about the menu.

#include "FrameHold.h"

#include <GProxyBase.h>

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariant>

#include <memory>

class IPlugin;
class QPluginLoader;

class CBodyProxy : public GProxyBase
{
    Q_OBJECT
    Q_PROPERTY(QVariant layout READ getBodyAreaData CONSTANT)
    Q_PROPERTY(int backPageIdx READ getBackPageIdx WRITE setBackPageIdx)
    // The longest a page switch keeps the window from drawing (see FrameHold).
    Q_PROPERTY(int frameHoldMs READ frameHoldMs WRITE setFrameHoldMs)

public:
    explicit CBodyProxy(QObject *parent = nullptr);
    ~CBodyProxy() override;

    Q_INVOKABLE QVariant getBodyAreaData();
    Q_INVOKABLE QStringList getPathByName(QString name);
    Q_INVOKABLE QVariantList getEnableList(QStringList titles);
    Q_INVOKABLE QVariant getEnable(QString title);
    Q_INVOKABLE QObject *getObj(QString title);
    Q_INVOKABLE int getBackPageIdx();
    Q_INVOKABLE void setBackPageIdx(int idx);
    // The body frame lets go of pages not shown for a while: whether it may now, and the
    // memory given back once the pages it let go of are gone (a moment later, coalesced).
    Q_INVOKABLE bool mayReleasePages();
    Q_INVOKABLE void pagesReleased();
    // While a page is switched to, the window of `item` draws no frame (see FrameHold).
    Q_INVOKABLE void holdFrames(QObject *item);
    Q_INVOKABLE void releaseFrames();
    int frameHoldMs() const { return m_frameHold.longestMs(); }
    void setFrameHoldMs(int ms) { m_frameHold.setLongestMs(ms); }

signals:
    // The memory of the pages let go of has been given back.
    void sigPageMemoryGivenBack();

public:
    // The file a plug-in is loaded from: "./" and the platform's library file name.
    static QString pluginFilePath(const QString &baseName);

    int pageCount() const { return m_pages.size(); }

private:
    void registerHomeGroups();
    void createPages();
    void loadPlugins();

    QMap<QString, std::shared_ptr<QPluginLoader>> m_loaders; // by translated title; owned
    QMap<QString, IPlugin *> m_plugins;                      // root objects; the loaders own them
    QList<IPlugin *> m_pages;                                // built-in pages; owned
    IPlugin *m_pluginList = nullptr;                         // the plug-in manager; owned, no menu entry
    int m_backPageIdx = 0;
    QTimer m_giveBack;                                       // after the released items are deleted
    Pendara::FrameHold m_frameHold;
};
