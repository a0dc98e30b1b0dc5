/*
 * Checks a password with the functional-safety service and makes the user wait longer after each
 * wrong answer. Both ways of entering it pass the same gates, first the wait and then the online
 * state, before the service is asked. checked() handles the answer and is the one place here that
 * counts errors. The refusals share one message key, so a correct password withdraws them
 * together.
 */
#include "CFuncSafePasswardProxy.h"

#include <LogHelper.h>
#include <PendaraTr.h>

#include <Ambrel/GlobalContext.h>
#include <TarvixBusiness/IConnection.h>
#include <TarvixBusiness/IController.h>
#include <TarvixBusiness/IFuncSafetyService.h>

#include <QFileInfo>
#include <QQmlContext>
#include <QQmlEngine>

#include <algorithm>

CFuncSafePasswardProxy::CFuncSafePasswardProxy(QObject *parent)
    : GProxyBase(parent)
{
    writeLog<spdlog::level::trace>("func:{} ({}:{})", "CFuncSafePasswardProxy",
                                   QFileInfo(QStringLiteral(__FILE__)).fileName(), __LINE__);
    engine()->rootContext()->setContextProperty(QStringLiteral("_funcSafePassward"), this);
    TarvixBusiness::IController *controller = g_pContext->GetController();
    m_funcSafety = TarvixBusiness::business<TarvixBusiness::IFuncSafetyService>(controller,
                                                                               TarvixBusiness::Service_FuncSafety);
    m_connection = TarvixBusiness::business<TarvixBusiness::IConnection>(controller,
                                                                         TarvixBusiness::Service_Connection);
}

CFuncSafePasswardProxy::~CFuncSafePasswardProxy()
{
    m_funcSafety = nullptr;
    m_connection = nullptr;
}

namespace {
// What the password check refuses stands until a password is taken.
MessageKey passwordSaid() { return MessageKey("funcSafetyPassword"); }
} // namespace

int CFuncSafePasswardProxy::checkSafeParaPassword()
{
    // -1 means there is no service to ask.
    return m_funcSafety ? m_funcSafety->passwordNeeded() : -1;
}

bool CFuncSafePasswardProxy::online()
{
    // Without a connection service this test passes.
    if (m_connection && !m_connection->isOnline()) {
        popWarningMessage(passwordSaid(), ToPrintInfo | ToTip, pendaraTr("当前离线"));
        return false;
    }
    return true;
}

int CFuncSafePasswardProxy::lockoutRemainingMs() const
{
    if (m_wrongAttempts == 0 || !m_sinceWrong.isValid())
        return 0;
    // The wait doubles with each error up to the maximum: a first wait of 1000 ms would become
    // 4000 ms after the third. Widening to 64 bits and limiting the shift to 20 keep a long run of
    // errors from overflowing.
    const qint64 wait = std::min<qint64>(qint64(m_firstLockoutMs) << std::min(m_wrongAttempts - 1, 20), kMaxLockoutMs);
    // Once the wait is over the difference turns negative and is raised to 0.
    return int(std::max<qint64>(0, wait - m_sinceWrong.elapsed()));
}

bool CFuncSafePasswardProxy::lockedOut() const
{
    const int remaining = lockoutRemainingMs();
    if (remaining <= 0)
        return false;
    // Rounds up to whole seconds: 1 ms shows 1 and 1001 ms shows 2, so the message does not say 0
    // while the lock still holds.
    popWarningMessage(passwordSaid(), ToPrintInfo | ToTip, pendaraTr("密码错误次数过多，请{}秒后再试"), (remaining + 999) / 1000);
    return true;
}

// Counts a wrong answer and starts its wait; a right one clears the count.
int CFuncSafePasswardProxy::checked(int answer)
{
    // 0 is the answer for a correct password; other values count as an error and are returned
    // unchanged.
    if (answer == 0) {
        m_wrongAttempts = 0;
        withdrawMessages(passwordSaid());   // the pages open: the refusals before are past
        return 0;
    }
    ++m_wrongAttempts;
    // Restarts the clock, so the wait runs from the latest wrong answer.
    m_sinceWrong.start();
    popWarningMessage(passwordSaid(), ToPrintInfo | ToTip, pendaraTr("密码错误, 请再次输入"));
    return answer;
}

int CFuncSafePasswardProxy::checkSafeParaPassword(int password)
{
    if (!m_funcSafety)
        return -1;
    // The wait is tested first, and a refused attempt does not reach checked(), so trying during
    // the wait does not lengthen it.
    if (lockedOut() || !online())
        return -1;
    return checked(m_funcSafety->checkPassword(password));
}

int CFuncSafePasswardProxy::checkSafeParaPasswordText(QString password)
{
    if (!m_funcSafety)
        return -1;
    // Accepts the characters 0 to 9 alone; "12a" and "-5" are refused here without counting as
    // wrong attempts.
    bool digitsOnly = !password.isEmpty();
    for (const QChar c : password)
        digitsOnly = digitsOnly && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (!digitsOnly) {
        // An empty field is no password: it is not sent as 0.
        popWarningMessage(passwordSaid(), ToPrintInfo | ToTip, pendaraTr("请输入数字密码"));
        return -1;
    }
    if (lockedOut() || !online())
        return -1;
    // Passed as text, so leading zeros reach the service: "0012" does not turn into 12.
    return checked(m_funcSafety->checkPasswordText(password.toStdString()));
}
