/*
 * Forwards each request to the simulator's functions and keeps no state of its own; only the QML
 * engine has a second source, the UI context.
 */
#include "GlobalContext.h"

#include <CZondrel.h>
#include <Simulator/Context.h>

namespace {
CGlobalContext s_context; // holds nothing: constant-initialised, usable from any static init
} // namespace

CGlobalContext* g_pContext = &s_context;

bool CGlobalContext::InitContext()
{
    return sim::initContext();
}

TarvixBusiness::IController* CGlobalContext::GetController()
{
    return sim::controller();
}

TarvixBusiness::IProject* CGlobalContext::GetProject()
{
    return sim::project();
}

TarvixBusiness::ILanguage* CGlobalContext::getLanguage()
{
    return sim::language();
}

TarvixBusiness::IUser* CGlobalContext::getUser()
{
    return sim::user();
}

QQmlEngine* CGlobalContext::GetQmlEngin()
{
    // The override comes first, so while it yields an engine CZondrel::Instance() is not called.
    if (QQmlEngine* engine = sim::qmlEngineOverride())
        return engine;
    return CZondrel::Instance()->qmlEngin();
}
