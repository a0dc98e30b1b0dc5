#pragma once

// Base of every QML proxy: a QML context on the UI context's one engine, with access to the
// page registry.

#include "IZondrel.h"
#include "ZondrelGlobal.h"

#include <QtQml/QQmlContext>

#include <map>

class ZONDREL_EXPORT GProxyBase : public QQmlContext
{
    Q_OBJECT

public:
    // Fills title -> enabled for the pages this proxy reports on and returns 0 or more; -1
    // (the default) means that it reports nothing.
    virtual int onGetEnabled(std::map<QString, bool> &enabled);

signals:
    void sigEnabledChanged(QString title);

protected:
    explicit GProxyBase(QObject *parent = nullptr);
    ~GProxyBase() override;

    // The one registry of the process.
    static IZondrel *context();

    QString m_title;  // the translated page title, set by the derived proxy
};
