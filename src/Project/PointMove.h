#pragma once

// The point editors' move to a point: a press of the move panel's button held on the
// program's one line of hold-to-run commands, and its release.  Both editors move through
// here, so that a move to a robot point and one to a joint point never overlap and end the
// same way on every road (released, the link lost, the page gone).

#include <HoldToRunLine.h>

#include <functional>
#include <string>

namespace TarvixBusiness {
class IConnection;
class IJogService;
} // namespace TarvixBusiness

namespace PointMove {

// Tells the line of the link's losses and returns while `owner` lives: a lost link ends a
// held move, and its stop goes out when the link is back.
void followLink(QObject *owner, TarvixBusiness::IConnection *connection);

// Why a move may not start now (a program runs, another tool), in the operator's words; empty
// when it may.  Asked on the line's worker just before the start: the press asks the
// controller nothing on the panel's thread.
using Refusal = std::function<QString()>;

// The move of one press: `start` runs on the line's worker and the release stops the motion.
// `what` names the point (and the way) for the log.  A press `refusal` turns down sends no
// start, its release no stop, and the operator reads why.
HoldToRunLine::Press press(QObject *owner, TarvixBusiness::IJogService *motion, HoldToRunLine::Call start,
                           std::string what, Refusal refusal = {});

// The last press of one editor, until its release.
class Hold
{
public:
    Hold() = default;
    Hold(const Hold &) = delete;
    Hold &operator=(const Hold &) = delete;
    ~Hold() { release(); }   // the page died under a held move

    // Ends the press before, then presses; false when the line refused the press at once.
    bool press(HoldToRunLine::Press press);
    // Only a move this press sent is stopped, and only once: a release after the move
    // already ended (the link lost, stopped on a tool change) has nothing to pair with.
    void release();
    bool held() const;

private:
    int m_token = 0;
};

} // namespace PointMove
