#pragma once

// The user modes, published to QML as "_login": log in by mode, log out, the current mode
// and the mode names, the password change and the password recovery; relays the user
// service's mode signals and the controller's test-mode signal.
//
// The rights are checked here, where the action is taken: the stored password is handed out
// only after the backup password was given, and a password is changed only after the old one
// was verified for the mode that is current at the change.

#include <GProxyBase.h>

#include <QElapsedTimer>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace TarvixBusiness {
class IMonitor;
class IUser;
}

class CLoginProxy : public GProxyBase
{
    Q_OBJECT

public:
    explicit CLoginProxy(QObject *parent = nullptr);
    ~CLoginProxy() override;

    // How long a verified old password or a given backup password opens the next step.
    static constexpr int kGrantMs = 120000;

    Q_INVOKABLE int login(int modeIdx, QString password);
    Q_INVOKABLE int logOut();
    Q_INVOKABLE QString getCurrentLoginModeName();
    Q_INVOKABLE int getCurrentLoginModeValue();
    Q_INVOKABLE int modifyPassword(QString password);
    Q_INVOKABLE QStringList getUserModeNameList();
    Q_INVOKABLE QString readManagerPwd();
    Q_INVOKABLE int checkManagerPwd(QString password);
    Q_INVOKABLE int verifyUserPassword(QString password);

signals:
    void sigLogin(int user);
    void sigLogOut();
    void sigTestMode(int testMode);

private:
    struct Grant {
        int mode = -1;
        QElapsedTimer since;
        bool valid(int currentMode) const;
        void clear() { mode = -1; since.invalidate(); }
    };

    TarvixBusiness::IUser *m_user = nullptr;       // not owned
    TarvixBusiness::IMonitor *m_monitor = nullptr; // not owned
    QList<QPair<int, QString>> m_modes;
    Grant m_passwordVerified;   // the old password of a mode was verified
    Grant m_recoveryOpened;     // the backup password was given
};
