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

int CFuncSafePasswardProxy::checkSafeParaPassword()
{
    return m_funcSafety ? m_funcSafety->passwordNeeded() : -1;
}

bool CFuncSafePasswardProxy::online()
{
    if (m_connection && !m_connection->isOnline()) {
        popWarningMessage(ToPrintInfo | ToTip, pendaraTr("当前离线"));
        return false;
    }
    return true;
}

int CFuncSafePasswardProxy::checkSafeParaPassword(int password)
{
    if (!m_funcSafety)
        return -1;
    if (!online())
        return -1;
    const int answer = m_funcSafety->checkPassword(password);
    if (answer != 0)
        popWarningMessage(ToPrintInfo | ToTip, pendaraTr("密码错误, 请再次输入"));
    return answer;
}

int CFuncSafePasswardProxy::checkSafeParaPasswordText(QString password)
{
    if (!m_funcSafety)
        return -1;
    bool digitsOnly = !password.isEmpty();
    for (const QChar c : password)
        digitsOnly = digitsOnly && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (!digitsOnly) {
        // An empty field is no password: it is not sent as 0.
        popWarningMessage(ToPrintInfo | ToTip, pendaraTr("请输入数字密码"));
        return -1;
    }
    if (!online())
        return -1;
    const int answer = m_funcSafety->checkPasswordText(password.toStdString());
    if (answer != 0)
        popWarningMessage(ToPrintInfo | ToTip, pendaraTr("密码错误, 请再次输入"));
    return answer;
}
