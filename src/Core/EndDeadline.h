#pragma once

// The program's end keeps one deadline (HoldToRunLine::beginEnd, HoldToRunLine::kEndMs): the
// stops of held presses, the safety wishes, the link's close and the destructors' waits all
// fit in it.  Past it, and the grace the end's own last steps take (the log's close, Qt's
// teardown), the process exits with `code` whatever a call on any thread still does.
//
// The first call begins the end when it has not begun yet and counts; later calls do nothing.
namespace Pendara {

constexpr int kEndGraceMs = 2500;

void exitPastEndDeadline(int code);

} // namespace Pendara
