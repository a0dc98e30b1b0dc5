#include "PointMove.h"

#include "ProjectPage.h"

#include <LogHelper.h>
#include <TarvixBusiness/IConnection.h>
#include <TarvixBusiness/IJogService.h>

#include <memory>

using namespace TarvixBusiness;

namespace PointMove {

void followLink(QObject *owner, IConnection *connection)
{
    if (!connection)
        return;
    Q_UNUSED(owner)
    qRegisterMetaType<ControllerConnectionStatus>("TarvixBusiness::ControllerConnectionStatus");
    // The line's one follower of the link, made by whichever page asks first.
    HoldToRunLine::instance()->followLink(connection, ConnStatus_Connected, ConnStatus_NotConnected);
}

HoldToRunLine::Press press(QObject *owner, IJogService *motion, HoldToRunLine::Call start, std::string what,
                           Refusal refusal)
{
    // Filled on the worker before the start, read by the stop there and by the answer after.
    auto refused = std::make_shared<QString>();
    HoldToRunLine::Press out;
    out.key = HoldToRunKey::moveToPoint();
    out.what = ProjectPage::tr("运动到点");
    out.start = [refusal = std::move(refusal), start = std::move(start), refused] {
        if (refusal)
            *refused = refusal();
        return refused->isEmpty() && start();
    };
    // A move turned down never went out: nothing to stop.
    out.stop = [motion, refused] { return !refused->isEmpty() || motion->stopMotion(1) == 0; };
    out.owner = owner;
    out.answered = [what = std::move(what), refused](bool started) {
        if (!refused->isEmpty()) {
            writeLog<spdlog::level::info>("move to {}: not sent, {}", what, refused->toStdString());
            popWarningMessage(5, "{}", *refused);
            return;
        }
        writeLog<spdlog::level::info>("move to {}: {}", what, started ? "started" : "answered false");
        // Held all the same: a start answered false may have moved, and the release stops it.
        if (!started)
            HoldToRunLine::sayStartNotConfirmed(ProjectPage::tr("运动到点"));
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
