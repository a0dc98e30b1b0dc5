/*
 * Gives proxies the shared QML engine and page registry.
 */
#include "GProxyBase.h"
#include "CZondrel.h"
#include "MenuRegistry_p.h"

// Construct before releaseEngine(): afterwards qmlEngin() returns null.
GProxyBase::GProxyBase(QObject *parent)
    : QQmlContext(CZondrel::Instance()->qmlEngin(), parent)
{
}

GProxyBase::~GProxyBase() = default;

int GProxyBase::onGetEnabled(std::map<QString, bool> &)
{
    return -1;
}

IZondrel *GProxyBase::context()
{
    // Built on the first call.
    static MenuRegistry registry;
    return &registry;
}
