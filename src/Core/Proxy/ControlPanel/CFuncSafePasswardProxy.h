#pragma once

// The functional-safety password gate, "_funcSafePassward": asks the controller whether a
// password entry is needed and has the controller check an entered password.  Nothing of
// the password is kept.

#include <CPluginBase.h>
#include <GProxyBase.h>

namespace TarvixBusiness {
class IConnection;
class IFuncSafetyService;
}

class CFuncSafePasswardProxy : public GProxyBase, public CPluginBase<CFuncSafePasswardProxy>
{
    Q_OBJECT

public:
    explicit CFuncSafePasswardProxy(QObject *parent = nullptr);
    ~CFuncSafePasswardProxy() override;

    QString pluginName() const override { return QStringLiteral("FuncSafePassward"); }
    QString getQml() const override { return m_qmlText; }

    // 0: no password entry needed; -1 without the service; other values: enter one.
    Q_INVOKABLE int checkSafeParaPassword();
    // The password as a number (leading zeros cannot be told apart here).
    Q_INVOKABLE int checkSafeParaPassword(int password);
    // The password as the operator typed it: digits only, leading zeros kept, empty refused.
    Q_INVOKABLE int checkSafeParaPasswordText(QString password);

private:
    bool online();

    TarvixBusiness::IFuncSafetyService *m_funcSafety = nullptr;
    TarvixBusiness::IConnection *m_connection = nullptr;
    QString m_qmlText;
};
