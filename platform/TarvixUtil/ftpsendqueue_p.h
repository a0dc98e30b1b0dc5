#pragma once
// What of an upload its server has not yet taken in.

namespace TarvixUtil {
namespace ftp {
namespace detail {

// Bytes of an upload on the data connection `fd` that its server has not yet read: what
// this side's socket still holds (not sent, or sent and not acknowledged) and, where the
// kernel tells the receive window the server offers, what waits in the server's own socket
// (the widest window it offered less the one it offers now).  `widestWindow` carries the
// widest window from one call to the next (0 at the start of a transfer).
long long unconfirmedBytes(int fd, unsigned& widestWindow);

} // namespace detail
} // namespace ftp
} // namespace TarvixUtil
