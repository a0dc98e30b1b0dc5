#include "ftpconnection_p.h"
#include "ftpsendqueue_p.h"
#include "ftptext_p.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace TarvixUtil {
namespace ftp {
namespace detail {

namespace {

constexpr int kStepMs = 20;
constexpr std::size_t kPiece = 64 * 1024;
// A server that paces its sessions (a per-user bandwidth) may count a whole buffer of its
// own for a transfer however small, and hold its final answer as long as that buffer takes
// at its rate: pure-ftpd counts 256 KiB, 13 s for a 20-byte file at 20 KiB a second.
constexpr long long kPacedBytes = 256 * 1024;

long long msBetween(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(b - a).count();
}

void closeFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

int socketError(int fd)
{
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        return errno;
    return error;
}

std::string addressText(const sockaddr_storage& address)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET)
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(address).sin_addr, text, sizeof text);
    else if (address.ss_family == AF_INET6)
        ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(address).sin6_addr, text, sizeof text);
    return text;
}

void setPort(sockaddr_storage& address, int port)
{
    if (address.ss_family == AF_INET)
        reinterpret_cast<sockaddr_in&>(address).sin_port = htons(static_cast<uint16_t>(port));
    else
        reinterpret_cast<sockaddr_in6&>(address).sin6_port = htons(static_cast<uint16_t>(port));
}

int portOf(const sockaddr_storage& address)
{
    return address.ss_family == AF_INET ? ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port)
                                        : ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
}

} // namespace

connection::~connection()
{
    close();
}

void connection::begin(const request_limits& limits, const std::function<bool()>& stop,
                       const std::function<void(const std::string&)>& trace)
{
    m_limits = limits;
    m_stop = stop;
    m_trace = trace;
    m_cause.clear();
    m_lastActivity = clock::now();
    m_lastBytes = 0;
    m_down = m_up = m_upTotal = 0;
    m_rateStarted = false;
    m_handedOver = false;
    m_uploadFd = -1;
    m_widestWindow = 0;
    m_idleAlways = false;
}

void connection::trace(const std::string& line) const
{
    if (m_trace)
        m_trace(line);
}

ended connection::fail(ended why, const std::string& cause)
{
    m_cause = cause;
    trace("* " + cause);
    return why;
}

// A socket connected to `address` in `fd`, or -1 with the reason in `error`; ended other than
// done when the request ended while it waited (the socket is closed then).
ended connection::connect_to(const sockaddr* address, socklen_t length, int& fd, int& error)
{
    fd = ::socket(address->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    error = fd < 0 ? errno : ::connect(fd, address, length) == 0 ? 0 : errno;
    while (error == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        const int n = ::poll(&p, 1, kStepMs);
        if (n > 0)
            error = socketError(fd);
        else if (n < 0 && errno != EINTR)
            error = errno;
        const ended why = check();
        if (why != ended::done) {
            closeFd(fd);
            return why;
        }
    }
    if (error != 0)
        closeFd(fd);
    return ended::done;
}

ended connection::open(const std::string& host, int port, answer& greeting)
{
    close();
    m_closedByPeer = false;
    m_epsvRefused = m_eprtRefused = false;
    m_type = 0;

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV | AI_NUMERICHOST;
    addrinfo* found = nullptr;
    int resolved = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    // The controller is reached by its address.  A name goes to the system's resolver, whose
    // wait neither the time-out nor the stop check can cut short.
    if (resolved == EAI_NONAME) {
        hints.ai_flags = AI_NUMERICSERV;
        resolved = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    }
    if (resolved != 0)
        return fail(ended::no_answer, "cannot resolve " + host + ": " + ::gai_strerror(resolved));
    std::string cause = "could not connect to " + host + " port " + std::to_string(port);
    ended why = ended::no_answer;
    for (addrinfo* a = found; a && m_control < 0; a = a->ai_next) {
        int fd = -1;
        int error = 0;
        why = connect_to(a->ai_addr, a->ai_addrlen, fd, error);
        if (why != ended::done) {
            ::freeaddrinfo(found);
            return why;
        }
        if (error != 0) {
            cause = "could not connect to " + host + " port " + std::to_string(port) + ": " + std::strerror(error);
            continue;
        }
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        m_control = fd;
    }
    ::freeaddrinfo(found);
    if (m_control < 0)
        return fail(ended::no_answer, cause);
    trace("* connected to " + host + " port " + std::to_string(port));
    m_lastActivity = clock::now();
    // "120 ready in a moment" comes before the greeting itself.
    do {
        why = read_reply(greeting);
    } while (why == ended::done && greeting.preliminary());
    return why;
}

bool connection::usable()
{
    if (m_control < 0 || m_closedByPeer)
        return false;
    char buffer[512];
    for (;;) {
        const ssize_t n = ::recv(m_control, buffer, sizeof buffer, 0);
        if (n > 0) {
            m_replies.add(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            m_closedByPeer = true;
        break;
    }
    // Anything said unasked is a farewell (421) or the rest of a transfer given up.
    return !m_closedByPeer && m_replies.idle();
}

void connection::close()
{
    closeFd(m_control);
    m_replies.clear();
}

void connection::quit()
{
    if (m_control >= 0 && !m_closedByPeer) {
        request_limits limits = m_limits;
        limits.timeoutMs = std::min(limits.timeoutMs, 2000);
        begin(limits, {}, m_trace);
        answer bye;
        (void)command("QUIT", bye);
    }
    close();
}

ended connection::send(const std::string& line)
{
    trace("> " + maskSecret(line));
    const std::string bytes = line + "\r\n";
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(m_control, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            pollfd p{m_control, POLLOUT, 0};
            ::poll(&p, 1, kStepMs);
            const ended why = check();
            if (why != ended::done)
                return why;
            continue;
        }
        m_closedByPeer = true;
        return fail(ended::no_answer, "connection lost: " + std::string(std::strerror(errno)));
    }
    return ended::done;
}

ended connection::command(const std::string& line, answer& reply)
{
    if (m_control < 0)
        return fail(ended::no_answer, "not connected");
    ended why = send(line);
    if (why != ended::done)
        return why;
    why = read_reply(reply);
    // A preliminary answer to a plain command: its final one follows.
    while (why == ended::done && reply.preliminary())
        why = read_reply(reply);
    return why;
}

ended connection::set_type(char type, answer& reply)
{
    if (m_type == type) {
        reply = answer{200, "200 type kept", "200 type kept"};
        return ended::done;
    }
    const ended why = command(std::string("TYPE ") + type, reply);
    if (why == ended::done && !reply.refusal())
        m_type = type;
    return why;
}

bool connection::take_reply(answer& reply)
{
    return m_replies.take(reply, [this](const std::string& line) { trace("< " + line); });
}

ended connection::read_reply(answer& reply)
{
    for (;;) {
        if (take_reply(reply))
            return ended::done;
        if (m_closedByPeer || m_control < 0)
            return fail(ended::no_answer, "connection closed by the server");
        const ended why = wait(-1, 0, nullptr);
        if (why != ended::done)
            return why;
    }
}

ended connection::wait(int dataFd, short dataEvents, short* dataReady)
{
    pollfd fds[2];
    nfds_t count = 0;
    const bool control = m_control >= 0 && !m_closedByPeer;
    if (control)
        fds[count++] = pollfd{m_control, POLLIN, 0};
    if (dataFd >= 0)
        fds[count++] = pollfd{dataFd, dataEvents, 0};
    const int n = ::poll(fds, count, kStepMs);
    if (dataReady)
        *dataReady = 0;
    if (n > 0) {
        if (control && fds[0].revents) {
            char buffer[4096];
            const ssize_t got = ::recv(m_control, buffer, sizeof buffer, 0);
            if (got > 0) {
                m_replies.add(buffer, static_cast<std::size_t>(got));
                m_lastActivity = clock::now();
            } else if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                m_closedByPeer = true;
            }
        }
        if (dataFd >= 0 && dataReady)
            *dataReady = fds[count - 1].revents;
    }
    return check();
}

ended connection::check()
{
    if (m_stop && m_stop())
        return fail(ended::stopped, "stopped by the caller");
    if (m_replies.overflowed())
        return fail(ended::no_answer, "the server's reply has no end");
    const auto now = clock::now();
    // Once data flows, the rate judges the transfer; silence counts again only in the wait
    // for a download's final answer (an upload's is judged by what the server took in).
    const bool rated = m_rateStarted && m_limits.minBytesPerSecond > 0;
    if (rated && (m_down > 0 ? download_too_slow(now) : !m_idleAlways && upload_too_slow(now)))
        return fail(ended::too_slow, "transfer slower than " + std::to_string(m_limits.minBytesPerSecond)
                                         + " bytes per second");
    if ((!rated || m_idleAlways) && msBetween(m_lastActivity, now) > m_limits.timeoutMs)
        return fail(ended::no_answer, "no answer from the server within " + std::to_string(m_limits.timeoutMs) + " ms");
    return ended::done;
}

void connection::note_bytes()
{
    const long long bytes = m_down + m_up;
    if (bytes == m_lastBytes)
        return;
    const auto now = clock::now();
    m_lastBytes = bytes;
    m_lastActivity = now;
    if (bytes > 0 && !m_rateStarted) {
        m_rateStarted = true;
        m_rateStart = now;
    }
}

// A download is judged by its average since the first byte, less one time-out of grace: a
// throttling server sends a burst and then nothing for long seconds, which is not the end.
// What it received is real progress, so a stall is bounded by the bytes so far at the
// minimum rate.
bool connection::download_too_slow(clock::time_point now) const
{
    const long long dueMs = msBetween(m_rateStart, now) - m_limits.timeoutMs;
    return dueMs > 0 && m_down * 1000 < static_cast<long long>(m_limits.minBytesPerSecond) * dueMs;
}

// An upload's count is what the socket took, which runs ahead of the server by what the
// buffers hold: it is judged by what the server has taken in (what the sockets no longer
// hold), by its average since the first byte, as a download is.  Its grace is one time-out
// and a pacing server's buffer at the minimum rate: such a server takes in a burst, then
// nothing for as long as its buffer takes at its rate, and holds its final answer as long
// after the smallest file.  The wait for the final answer counts the same way.
bool connection::upload_too_slow(clock::time_point now)
{
    const long long rate = m_limits.minBytesPerSecond;
    const long long queued = m_uploadFd >= 0 ? std::min(unconfirmedBytes(m_uploadFd, m_widestWindow), m_up) : 0;
    if (!m_handedOver && m_upTotal > 0 && m_up >= m_upTotal) {
        m_handedOver = true;
        trace("* all " + std::to_string(m_up) + " bytes handed over, " + std::to_string(queued)
              + " not yet taken in by the server");
    }
    const long long dueMs = msBetween(m_rateStart, now) - m_limits.timeoutMs - kPacedBytes * 1000 / rate;
    return dueMs > 0 && (m_up - queued) * 1000 < rate * dueMs;
}

// The data connection: connected (passive) or listening for the server (active); -1 when
// it could not be set up, with `why` (done: `reply` holds the server's refusal).
int connection::open_data(bool active, answer& reply, ended& why)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (active ? ::getsockname(m_control, reinterpret_cast<sockaddr*>(&address), &length) != 0
               : ::getpeername(m_control, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        why = fail(ended::no_answer, "connection lost: " + std::string(std::strerror(errno)));
        return -1;
    }
    const bool v4 = address.ss_family == AF_INET;
    if (active) {
        setPort(address, 0);
        int fd = ::socket(address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        socklen_t own = sizeof address;
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd, 1) != 0
            || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &own) != 0) {
            why = fail(ended::no_answer, "cannot listen for the data connection: " + std::string(std::strerror(errno)));
            closeFd(fd);
            return -1;
        }
        const int port = portOf(address);
        if (!m_eprtRefused) {
            why = command("EPRT |" + std::string(v4 ? "1" : "2") + "|" + addressText(address) + "|"
                              + std::to_string(port) + "|",
                          reply);
            if (why != ended::done || (reply.refusal() && (reply.code < 500 || !v4))) {
                ::close(fd);
                return -1;
            }
            if (!reply.refusal())
                return fd;
            m_eprtRefused = true; // not known to this server: PORT
        }
        const std::string h = addressText(address);
        std::string numbers = h;
        for (char& c : numbers)
            c = c == '.' ? ',' : c;
        why = command("PORT " + numbers + "," + std::to_string(port / 256) + "," + std::to_string(port % 256), reply);
        if (why != ended::done || reply.refusal()) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    int port = -1;
    if (!m_epsvRefused) {
        why = command("EPSV", reply);
        if (why != ended::done)
            return -1;
        if (!reply.refusal()) {
            port = epsvPort(reply.text);
            if (port < 0) {
                why = fail(ended::no_answer, "unreadable answer to EPSV: " + reply.text);
                return -1;
            }
        } else if (reply.code >= 500 && v4) {
            m_epsvRefused = true; // not known to this server: PASV
        } else {
            return -1;
        }
    }
    if (port < 0) {
        why = command("PASV", reply);
        if (why != ended::done || reply.refusal())
            return -1;
        port = pasvPort(reply.text);
        if (port < 0) {
            why = fail(ended::no_answer, "unreadable answer to PASV: " + reply.text);
            return -1;
        }
    }
    setPort(address, port);
    int fd = -1;
    int error = 0;
    why = connect_to(reinterpret_cast<sockaddr*>(&address), length, fd, error);
    if (why != ended::done)
        return -1;
    if (error != 0) {
        why = fail(ended::no_answer, "could not open the data connection: " + std::string(std::strerror(error)));
        closeFd(fd);
        return -1;
    }
    why = ended::done;
    return fd;
}

ended connection::run(const transfer& t, answer& reply)
{
    if (m_control < 0)
        return fail(ended::no_answer, "not connected");
    m_upTotal = t.source ? t.size : 0;
    ended why = ended::done;
    int data = open_data(t.active, reply, why);
    if (data < 0)
        return why;
    auto give_up = [&](ended e) {
        m_uploadFd = -1;
        closeFd(data);
        return e;
    };
    why = send(t.line);
    if (why != ended::done)
        return give_up(why);
    // The server's word that the transfer starts; a refusal comes instead of it.
    answer first;
    why = read_reply(first);
    if (why != ended::done)
        return give_up(why);
    if (!first.preliminary()) {
        reply = first;
        return give_up(ended::done);
    }
    bool haveFinal = false;
    answer final;
    // A reply that comes while the data flows: a refusal ends the transfer, the final answer
    // is kept for its end.
    auto heard = [&]() {
        answer a;
        while (!haveFinal && take_reply(a)) {
            if (!a.preliminary()) {
                final = a;
                haveFinal = true;
            }
        }
        return haveFinal && final.refusal();
    };
    // One turn of the wait on the data connection; a refusal heard meanwhile is `reply` and
    // ends the transfer as answered.
    bool refused = false;
    auto turn = [&](short events, short& ready) {
        const ended e = wait(data, events, &ready);
        if (e == ended::done && heard()) {
            refused = true;
            reply = final;
        }
        return e;
    };
    if (t.active) {
        for (;;) {
            short ready = 0;
            why = turn(POLLIN, ready);
            if (why != ended::done || refused)
                return give_up(why);
            if (ready) {
                const int accepted = ::accept4(data, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
                if (accepted < 0 && (errno == EAGAIN || errno == EINTR))
                    continue;
                ::close(data);
                data = accepted;
                if (data < 0)
                    return fail(ended::no_answer, "the server's data connection failed: " + std::string(std::strerror(errno)));
                break;
            }
            if (m_closedByPeer)
                return give_up(fail(ended::no_answer, "connection closed by the server"));
        }
    }

    std::string buffer(kPiece, '\0');
    if (!t.source) {
        for (;;) {
            short ready = 0;
            why = turn(POLLIN, ready);
            if (why != ended::done || refused)
                return give_up(why);
            if (!ready)
                continue;
            const ssize_t n = ::recv(data, &buffer[0], buffer.size(), 0);
            if (n > 0) {
                m_down += n;
                note_bytes();
                if (t.receive && !t.receive(buffer.data(), static_cast<std::size_t>(n)))
                    return give_up(ended::taken);
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
                continue;
            break; // the end of the data, or its connection broke: the final answer tells
        }
        m_idleAlways = true;
        m_lastActivity = clock::now();
    } else {
        m_uploadFd = data;
        bool broken = false;
        while (!broken && m_up < t.size) {
            const std::size_t want = static_cast<std::size_t>(std::min<long long>(kPiece, t.size - m_up));
            const std::size_t got = std::fread(&buffer[0], 1, want, t.source);
            if (got < want) {
                // The file ended early or could not be read: a reset data connection is no
                // end of file to the server, which then keeps nothing for complete.
                const linger reset{1, 0};
                ::setsockopt(data, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
                return give_up(fail(ended::unread, "the local file gave " + std::to_string(m_up + got) + " of "
                                                       + std::to_string(t.size) + " bytes"));
            }
            std::size_t sent = 0;
            while (sent < got) {
                short ready = 0;
                why = turn(POLLOUT, ready);
                if (why != ended::done || refused)
                    return give_up(why);
                if (!ready)
                    continue;
                const ssize_t n = ::send(data, buffer.data() + sent, got - sent, MSG_NOSIGNAL);
                if (n > 0) {
                    sent += static_cast<std::size_t>(n);
                    m_up += n;
                    note_bytes();
                } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                    broken = true; // the server closed it: its answer says why
                    break;
                }
            }
        }
        ::shutdown(data, SHUT_WR);
        // Kept open until the final answer: what it still holds is what the server has not
        // yet taken in.
        if (!haveFinal) {
            ended e = read_reply(final);
            while (e == ended::done && final.preliminary())
                e = read_reply(final);
            haveFinal = e == ended::done;
            if (!haveFinal)
                return give_up(e);
        }
    }
    m_uploadFd = -1;
    closeFd(data);
    if (haveFinal) {
        reply = final;
        return ended::done;
    }
    return read_reply(reply);
}

} // namespace detail
} // namespace ftp
} // namespace TarvixUtil
