#include "QuillanPages.h"

#include <Ambrel/GlobalContext.h>
#include <TarvixBusiness/IController.h>
#include <TarvixBusiness/IDebuger.h>

CEditorProxy::CEditorProxy(QObject *parent)
    : PageKit::PlaceholderPage<CEditorProxy>("CEditorProxy", "Quillan", parent)
{
    m_debuger = TarvixBusiness::business<TarvixBusiness::IDebuger>(
        g_pContext->GetController(), TarvixBusiness::Service_Debuger);
    if (m_debuger) {
        connect(m_debuger, &TarvixBusiness::IDebuger::debugModeChanged, this,
                [this](TarvixBusiness::DebugMode mode) { emit sigRunModeChanged(int(mode)); });
    }
    publish("_editor");
}

CEditorProxy::~CEditorProxy() = default;

int CEditorProxy::getRunMode()
{
    return m_debuger ? int(m_debuger->debugMode()) : -1;
}
