#include "PointMove.h"

#include "ProjectPage.h"

#include <LogHelper.h>
#include <TarvixBusiness/IConnection.h>
#include <TarvixBusiness/IJogService.h>

using namespace TarvixBusiness;

namespace PointMove {

void followLink(QObject *owner, IConnection *connection)
{
    if (!connection)
        return;
    qRegisterMetaType<ControllerConnectionStatus>("TarvixBusiness::ControllerConnectionStatus");
    QObject::connect(connection, &IConnection::connectionStatusChanged, owner, [](ControllerConnectionStatus status) {
        if (status == ConnStatus_Connected || status == ConnStatus_NotConnected)
            HoldToRunLine::instance()->setLinkUp(status == ConnStatus_Connected);
    });
}

HoldToRunLine::Press press(QObject *owner, IJogService *motion, HoldToRunLine::Call start, std::string what)
{
    HoldToRunLine::Press out;
    out.key = QStringLiteral("move to point");
    out.what = ProjectPage::tr("运动到点");
    out.start = std::move(start);
    out.stop = [motion] { return motion->stopMotion(1) == 0; };
    out.owner = owner;
    out.answered = [what = std::move(what)](bool started) {
        writeLog<spdlog::level::info>("move to {}: {}", what, started ? "started" : "answered false");
        // Held all the same: a start answered false may have moved, and the release stops it.
        if (!started)
            popWarningMessage(5, ProjectPage::tr("控制器未确认运动到点的启动；松开按键时仍会发送停止"));
    };
    return out;
}

bool Hold::press(HoldToRunLine::Press press)
{
    release();
    m_token = HoldToRunLine::instance()->press(std::move(press));
    return m_token != 0;
}

void Hold::release()
{
    if (m_token)
        HoldToRunLine::instance()->release(m_token);
    m_token = 0;
}

bool Hold::held() const
{
    return m_token && HoldToRunLine::instance()->isHeld(m_token);
}

} // namespace PointMove
