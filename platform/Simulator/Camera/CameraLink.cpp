/*
 * Keeps one TCP connection to a camera and pairs incoming bytes with the latest text sent. open()
 * connects and starts a reader thread, which fills a buffer and wakes waitAnswer(); send() empties
 * that buffer before writing. `io` lets one open, close or send run at a time, while `data` is
 * held only briefly around the shared fields, so answer() and isOpen() need not wait for a slow
 * send. Where both locks are taken, `io` comes first.
 */
#include "CameraLink.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace sim {
namespace camera {

namespace {

// Milliseconds left until `deadline`, at least 0.
int msLeft(std::chrono::steady_clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now()).count();
    // poll() takes a negative time-out as no limit, so a deadline already passed must become 0,
    // which checks once and returns.
    return left > 0 ? int(left) : 0;
}

// Waits for `events` on `fd` until the deadline; false on time-out or error.
bool waitFor(int fd, short events, std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, msLeft(deadline));
        if (n > 0)
            return (p.revents & events) != 0 && (p.revents & (POLLERR | POLLNVAL)) == 0;
        if (n == 0 || errno != EINTR)
            return false;
    }
}

} // namespace

struct CameraLink::Impl {
    std::mutex io;                  // serialises open, close and send
    mutable std::mutex data;        // guards what follows
    mutable std::condition_variable arrived;
    int fd = -1;
    bool open = false;              // connected and not closed by the camera
    // Can exceed 64 KiB by less than one chunk: at 65535 bytes another 1024 still fit, at 65536
    // new bytes are read and discarded.
    std::string buffer;             // bytes since the last send
    uint64_t sends = 0;
    std::thread reader;

    void readLoop(int socket)
    {
        char chunk[1024];
        for (;;) {
            const ssize_t n = ::recv(socket, chunk, sizeof chunk, 0);
            if (n < 0 && errno == EINTR)
                continue;
            std::lock_guard<std::mutex> lock(data);
            if (n <= 0) {           // the camera closed, or close() shut the socket
                open = false;
                arrived.notify_all();
                return;
            }
            // A camera that talks without end is kept to the controller's answer field.
            if (buffer.size() < 64 * 1024)
                buffer.append(chunk, size_t(n));
            arrived.notify_all();
        }
    }

    // With `io` held.
    void drop()
    {
        int socket = -1;
        {
            std::lock_guard<std::mutex> lock(data);
            socket = fd;
            fd = -1;
            open = false;
        }
        if (socket >= 0)
            ::shutdown(socket, SHUT_RDWR);  // ends the reader's recv
        // The join must run without `data`, which the reader needs to record its end, and before
        // ::close(), which would free the descriptor number for reuse while the reader may still
        // be in recv.
        if (reader.joinable())
            reader.join();
        if (socket >= 0)
            ::close(socket);
    }
};

CameraLink::CameraLink() : d(std::make_unique<Impl>()) {}

CameraLink::~CameraLink()
{
    std::lock_guard<std::mutex> lock(d->io);
    d->drop();
}

int CameraLink::open(const std::string& address, uint16_t port, int timeoutMs)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    if (port == 0 || ::inet_pton(AF_INET, address.c_str(), &to.sin_addr) != 1)
        return BadAddress;

    std::lock_guard<std::mutex> lock(d->io);
    d->drop();
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return Unreachable;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    const int flags = ::fcntl(socket, F_GETFL, 0);
    ::fcntl(socket, F_SETFL, flags | O_NONBLOCK);
    int rc = ::connect(socket, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    // Writable only means the connection attempt has ended; SO_ERROR tells whether it succeeded.
    // If the wait fails, rc keeps the -1 of connect().
    if (rc != 0 && errno == EINPROGRESS && waitFor(socket, POLLOUT, deadline)) {
        int err = 0;
        socklen_t len = sizeof err;
        rc = ::getsockopt(socket, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0 ? 0 : -1;
    } else if (rc != 0) {
        rc = -1;
    }
    if (rc != 0) {
        ::close(socket);
        return Unreachable;
    }
    ::fcntl(socket, F_SETFL, flags & ~O_NONBLOCK);   // the reader blocks in recv
    {
        // Must precede the reader's start: if the camera closes at once, the reader's `open =
        // false` would otherwise be overwritten. Send numbers restart with each connection.
        std::lock_guard<std::mutex> dl(d->data);
        d->fd = socket;
        d->open = true;
        d->buffer.clear();
        d->sends = 0;
    }
    d->reader = std::thread([this, socket] { d->readLoop(socket); });
    return 0;
}

void CameraLink::close()
{
    std::lock_guard<std::mutex> lock(d->io);
    d->drop();
}

bool CameraLink::isOpen() const
{
    std::lock_guard<std::mutex> lock(d->data);
    return d->open;
}

int CameraLink::send(const std::string& text, uint64_t* sendNumber, int timeoutMs)
{
    std::lock_guard<std::mutex> lock(d->io);
    int socket = -1;
    {
        std::lock_guard<std::mutex> dl(d->data);
        if (!d->open)
            return NotConnected;
        socket = d->fd;
        // Emptied before the first byte leaves, because a quick camera may answer while the rest
        // is still being written.
        d->buffer.clear();
        ++d->sends;
        if (sendNumber)
            *sendNumber = d->sends;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    size_t done = 0;
    while (done < text.size()) {
        if (!waitFor(socket, POLLOUT, deadline))
            return SendFailed;
        // The socket is in blocking mode, so MSG_DONTWAIT keeps a long text from stalling past the
        // deadline. MSG_NOSIGNAL turns a broken connection into an error instead of SIGPIPE. If 3
        // of 5 bytes are accepted, the next pass sends 2 from offset 3.
        const ssize_t n = ::send(socket, text.data() + done, text.size() - done,
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (n <= 0)
            return SendFailed;
        done += size_t(n);
    }
    return 0;
}

Answer CameraLink::answer() const
{
    std::lock_guard<std::mutex> lock(d->data);
    return Answer{d->buffer, d->sends, d->open};
}

Answer CameraLink::waitAnswer(int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(d->data);
    // Ends at the first byte, so an answer arriving in pieces may still be incomplete. Without a
    // connection it returns at once.
    d->arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                        [this] { return !d->buffer.empty() || !d->open; });
    return Answer{d->buffer, d->sends, d->open};
}

CameraLink& controllerCamera()
{
    static CameraLink link;
    return link;
}

} // namespace camera
} // namespace sim
