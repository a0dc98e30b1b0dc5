#pragma once

// Stand-in of the program-editor library: its page, published to QML as "_editor".

#include <PageKit/PlaceholderPage.h>

namespace TarvixBusiness {
class IDebuger;
}

class CEditorProxy : public PageKit::PlaceholderPage<CEditorProxy>
{
    Q_OBJECT

public:
    explicit CEditorProxy(QObject *parent = nullptr);
    ~CEditorProxy() override;

    // The controller's debug mode: 0 programming, other values debugging or running; -1
    // without a controller.
    Q_INVOKABLE int getRunMode();

signals:
    void sigRunModeChanged(int mode);

private:
    TarvixBusiness::IDebuger *m_debuger = nullptr; // not owned
};
