#pragma once

// Reading the two camera coordinates out of the reply text the controller took in from the
// camera: head, separator, X, separator, Y, terminator.

#include <string>

namespace VisionCalibration {

struct CameraReplyFormat
{
    std::string head;
    std::string separator;
    std::string terminator;
};

enum CameraReplyResult {
    ReplyOk = 0,
    ReplyEmpty = -1,
    ReplyNoSeparator = -2,
    ReplyWrongCount = -3,
    ReplyNotNumeric = -4,
};

// 0 with x and y set, or one of the negative results (x and y untouched).  Failures after an
// empty reply are reported on the message bar and in the log with the reply.
int parseCameraCoord(const std::string& reply, const CameraReplyFormat& format, double& x, double& y);

} // namespace VisionCalibration
