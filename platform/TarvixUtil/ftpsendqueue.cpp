#include "ftpsendqueue_p.h"

// The kernel's own header: the C library's TCP_INFO record lacks the window offered.
#include <linux/sockios.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cstddef>

namespace TarvixUtil {
namespace ftp {
namespace detail {

long long unconfirmedBytes(int fd, unsigned& widestWindow)
{
    long long bytes = 0;
    int queued = 0;
    if (::ioctl(fd, SIOCOUTQ, &queued) == 0 && queued > 0)
        bytes = queued;
    tcp_info info{};
    socklen_t length = sizeof info;
    // An older kernel fills less of the record: without the window only this side counts.
    if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) == 0
        && length >= offsetof(tcp_info, tcpi_snd_wnd) + sizeof info.tcpi_snd_wnd) {
        if (info.tcpi_snd_wnd > widestWindow)
            widestWindow = info.tcpi_snd_wnd;
        bytes += widestWindow - info.tcpi_snd_wnd;
    }
    return bytes;
}

} // namespace detail
} // namespace ftp
} // namespace TarvixUtil
