#pragma once

// Camera and master addresses as the operator types them: strict dotted IPv4, four decimal
// parts of one to three digits, each 0..255, nothing else (no spaces, signs, hex, shorthand
// forms such as "10.1" or host names).  Leading zeros read as decimal and are dropped, so
// "192.168.001.010" is kept as "192.168.1.10".  The unspecified address 0.0.0.0 names no
// device and is refused.

#include <QString>

namespace FollowCraft {
namespace CameraAddress {

// The normalised address, or an empty text when `text` is not one.
QString normalised(const QString& text);

} // namespace CameraAddress
} // namespace FollowCraft
