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
    // Filled on the worker by the questions, read by the refusal's log after them.
    auto refused = std::make_shared<QString>();
    HoldToRunLine::Press out;
    out.key = HoldToRunKey::moveToPoint();
    out.what = ProjectPage::tr("运动到点");
    // Asked before the move goes out: a release meanwhile sends nothing.
    if (refusal)
        out.ask = [refusal = std::move(refusal), refused] { return *refused = refusal(); };
    out.start = std::move(start);
    out.stop = [motion] { return motion->stopMotion(1) == 0; };
    out.owner = owner;
    // Turned down: the line has said why; the log names the point.
    out.notSent = [what, refused] {
        writeLog<spdlog::level::info>("move to {}: not sent, {}", what,
                                      refused->isEmpty() ? std::string("refused in its turn") : refused->toStdString());
    };
    out.answered = [what = std::move(what)](bool started) {
        writeLog<spdlog::level::info>("move to {}: {}", what, started ? "started" : "answered false");
        // Held all the same: a start answered false may have moved, and the release stops it.
        if (!started)
            HoldToRunLine::sayStartNotConfirmed(HoldToRunKey::moveToPoint(), ProjectPage::tr("运动到点"));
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
