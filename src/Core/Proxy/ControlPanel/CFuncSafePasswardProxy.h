#pragma once

// The functional-safety password gate, "_funcSafePassward": asks the controller whether a
// password entry is needed and has the controller check an entered password.  Nothing of
// the password is kept.  After each wrong password the next attempt waits longer (1 s,
// doubled per wrong attempt, at most 5 min); an attempt within that time is refused without
// asking the controller.  A right password clears the count.

#include <CPluginBase.h>
#include <GProxyBase.h>

#include <QElapsedTimer>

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

    // The first wait after a wrong password; the program keeps the default (tests shorten it).
    void setFirstLockoutMs(int ms) { m_firstLockoutMs = ms; }
    // Milliseconds until the next attempt is taken (0: now).
    int lockoutRemainingMs() const;

    static constexpr int kFirstLockoutMs = 1000;
    static constexpr int kMaxLockoutMs = 5 * 60 * 1000;

private:
    bool online();
    bool lockedOut() const;
    int checked(int answer);

    TarvixBusiness::IFuncSafetyService *m_funcSafety = nullptr;
    TarvixBusiness::IConnection *m_connection = nullptr;
    QString m_qmlText;
    int m_firstLockoutMs = kFirstLockoutMs;
    int m_wrongAttempts = 0;
    QElapsedTimer m_sinceWrong;
};
