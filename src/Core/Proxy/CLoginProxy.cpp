/*
 * Lets QML act on the user service by position in a fixed mode list and guards two actions with
 * short-lived grants. verifyUserPassword opens modifyPassword, and checkManagerPwd opens
 * readManagerPwd; each grant remembers the mode it was given in and when. A grant is used up when
 * the step it opens is carried out, and a login or logout signal drops both. Apart from reading
 * the current mode, calls to the service go through runAndWait, with the service pointer and the
 * arguments copied into the lambda.
 */
#include "CLoginProxy.h"
#include "PendaraTr.h"
#include "ShellSettings.h"

#include <LogHelper.h>
#include <RunAndWait.h>

#include <Ambrel/GlobalContext.h>
#include <TarvixBusiness/IController.h>
#include <TarvixBusiness/IMonitor.h>
#include <TarvixBusiness/IUser.h>

#include <QFileInfo>
#include <QQmlContext>
#include <QQmlEngine>

#include <cstring>
#include <string>

namespace {

QString sourceFile()
{
    return QFileInfo(QStringLiteral(__FILE__)).fileName();
}

// A password the pendant can store: six characters.
bool isStorablePassword(const QString &password)
{
    return password.size() == 6;
}

} // namespace

bool CLoginProxy::Grant::valid(int currentMode) const
{
    // A cleared grant has mode -1, which the first test refuses even if the current mode were -1
    // as well. The timer is tested before elapsed() is read, whose result is undefined for an
    // invalid timer. With kGrantMs at 120000, a grant 119999 ms old still counts and one of 120000
    // ms does not.
    return mode >= 0 && mode == currentMode && since.isValid() && since.elapsed() < kGrantMs;
}

CLoginProxy::CLoginProxy(QObject *parent)
    : GProxyBase(parent)
{
    engine()->rootContext()->setContextProperty(QStringLiteral("_login"), this);

    // The order here is what login's modeIdx counts and what getUserModeNameList returns, so an
    // entry added or moved shifts the index QML must pass. Index 1 logs in as UserMode_Editor.
    m_modes = {
        {TarvixBusiness::UserMode_Customer, pendaraTr("客户模式")},
        {TarvixBusiness::UserMode_Editor, pendaraTr("编辑模式")},
        {TarvixBusiness::UserMode_Administrator, pendaraTr("管理员模式")},
        {TarvixBusiness::UserMode_Factory, pendaraTr("厂家模式")},
    };

    m_user = g_pContext->getUser();
    if (m_user) {
        connect(m_user, &TarvixBusiness::IUser::sigLogin, this, &CLoginProxy::sigLogin);
        connect(m_user, &TarvixBusiness::IUser::sigLogOut, this, &CLoginProxy::sigLogOut);
        // A change of mode ends every grant of the mode before.
        connect(m_user, &TarvixBusiness::IUser::sigLogin, this, [this](int) {
            m_passwordVerified.clear();
            m_recoveryOpened.clear();
        });
        connect(m_user, &TarvixBusiness::IUser::sigLogOut, this, [this] {
            m_passwordVerified.clear();
            m_recoveryOpened.clear();
        });
    }
    TarvixBusiness::IController *controller = g_pContext->GetController();
    m_monitor = TarvixBusiness::business<TarvixBusiness::IMonitor>(controller, TarvixBusiness::Service_Monitor);
    if (m_monitor)
        connect(m_monitor, &TarvixBusiness::IMonitor::sigTestMode, this, &CLoginProxy::sigTestMode);
}

CLoginProxy::~CLoginProxy()
{
    m_user = nullptr;
    m_monitor = nullptr;
}

int CLoginProxy::login(int modeIdx, QString password)
{
    writeLog<spdlog::level::trace>("modeIdx:{} ({} {}:{})", modeIdx, "login", sourceFile(), __LINE__);
    if (!m_user) {
        writeLog<spdlog::level::err>("user object is null");
        return -1;
    }
    if (modeIdx < 0 || modeIdx >= m_modes.size()) {
        writeLog<spdlog::level::err>("modeIdx '{}' error", modeIdx);
        return -1;
    }
    const int modeValue = m_modes.at(modeIdx).first;
    const std::string text = password.toStdString();
    TarvixBusiness::IUser *user = m_user;
    return runAndWait([user, modeValue, text]() {
        // A captured value is const inside the lambda; the call gets this plain copy, and whatever
        // it might write there is dropped.
        int mode = modeValue;
        return user->login(mode, text);
    });
}

int CLoginProxy::logOut()
{
    writeLog<spdlog::level::trace>("{} ({}:{})", "logOut", sourceFile(), __LINE__);
    if (!m_user) {
        writeLog<spdlog::level::err>("user object is null");
        return -1;
    }
    TarvixBusiness::IUser *user = m_user;
    return runAndWait([user]() { return user->logout(); });
}

QString CLoginProxy::getCurrentLoginModeName()
{
    writeLog<spdlog::level::trace>("{} ({}:{})", "getCurrentLoginModeName", sourceFile(), __LINE__);
    if (!m_user) {
        writeLog<spdlog::level::err>("user object is null");
        return QString();
    }
    const int mode = m_user->currentMode();
    for (const auto &entry : qAsConst(m_modes)) {
        if (entry.first == mode)
            return entry.second;
    }
    return QString();
}

int CLoginProxy::getCurrentLoginModeValue()
{
    writeLog<spdlog::level::trace>("{} ({}:{})", "getCurrentLoginModeValue", sourceFile(), __LINE__);
    if (!m_user) {
        writeLog<spdlog::level::err>("user object is null");
        return -1;
    }
    return m_user->currentMode();
}

int CLoginProxy::modifyPassword(QString password)
{
    writeLog<spdlog::level::trace>("{}", "modifyPassword");
    if (!m_user) {
        writeLog<spdlog::level::err>("user object is null");
        return -1;
    }
    // Read once, so the grant is checked for the same mode whose password is then changed.
    const int mode = m_user->currentMode();
    // The old password of this very mode must have been verified just before.
    if (!m_passwordVerified.valid(mode)) {
        writeLog<spdlog::level::warn>("modifyPassword refused: the old password of mode {} was not verified", mode);
        return -2;
    }
    // A wrong length is turned away before the grant is spent, so another password can be tried
    // under it.
    if (!isStorablePassword(password))
        return -1;
    // Spent before the call: if changePassword fails, the old password has to be verified again.
    m_passwordVerified.clear();
    const std::string text = password.toStdString();
    TarvixBusiness::IUser *user = m_user;
    return runAndWait([user, mode, text]() {
        int m = mode;
        return user->changePassword(m, text);
    });
}

QStringList CLoginProxy::getUserModeNameList()
{
    QStringList names;
    for (const auto &entry : qAsConst(m_modes))
        names << entry.second;
    return names;
}

QString CLoginProxy::readManagerPwd()
{
    if (!m_user)
        return QString();
    // Only right after the backup password was given, and once.
    if (!m_recoveryOpened.valid(m_user->currentMode()))
        return QString();
    // Cleared ahead of the read, so a failed read, which gives an empty text, uses up the grant
    // too.
    m_recoveryOpened.clear();
    TarvixBusiness::IUser *user = m_user;
    return runAndWait([user]() -> QString {
        TarvixBusiness::StoredPasswordRecord record;
        record.mode = -1;
        std::memset(record.password, 0, sizeof record.password);
        if (user->readStoredPassword(&record) != 0)
            return QString();
        // fromUtf8 reads up to the first zero byte; setting the last one keeps it inside the
        // buffer even when the service has filled every byte.
        record.password[sizeof record.password - 1] = '\0';
        return QString::fromUtf8(record.password);
    });
}

int CLoginProxy::checkManagerPwd(QString password)
{
    const QString backup = Pendara::shellSettings::backupPassword();
    // An empty backup password matches nothing; without that test an empty input would be equal to
    // it. A wrong try also drops a grant given earlier.
    if (backup.isEmpty() || password != backup) {
        m_recoveryOpened.clear();
        return 1;
    }
    // Without a user service the mode is -1, and Grant::valid then refuses the grant.
    m_recoveryOpened.mode = m_user ? m_user->currentMode() : -1;
    m_recoveryOpened.since.start();
    return 0;
}

int CLoginProxy::verifyUserPassword(QString password)
{
    writeLog<spdlog::level::trace>("{}", "verifyUserPassword");
    if (!m_user) {
        writeLog<spdlog::level::err>("user object is null");
        return -1;
    }
    // The grant is stored under this value, the mode that was checked, so if the mode changes
    // during the call, modifyPassword refuses the grant.
    const int mode = m_user->currentMode();
    const std::string text = password.toStdString();
    TarvixBusiness::IUser *user = m_user;
    const int result = runAndWait([user, mode, text]() {
        if (user->verifyPassword(mode, text)) {
            writeLog<spdlog::level::debug>("CLoginProxy::verifyUserPassword, success, mode: {}", mode);
            return 0;
        }
        writeLog<spdlog::level::debug>("CLoginProxy::verifyUserPassword, fail, mode: {}", mode);
        return -1;
    });
    if (result == 0) {
        m_passwordVerified.mode = mode;
        m_passwordVerified.since.start();
    } else {
        m_passwordVerified.clear();
    }
    return result;
}
