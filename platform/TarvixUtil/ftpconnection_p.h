#pragma once
// The control connection of one FTP client and its data transfers, on plain sockets (RFC 959,
// passive by EPSV or PASV, active by EPRT or PORT).  Every wait turns at least every 20 ms:
// it asks the caller's stop check and holds the request to its time-out and minimum rate.

#include "ftptext_p.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include <sys/socket.h>

namespace TarvixUtil {
namespace ftp {
namespace detail {

// How a request, or a step of one, ended.
enum class ended {
    done,       // answered (the answer may be a refusal)
    no_answer,  // no server, a time-out, a lost connection
    stopped,    // the caller's stop check
    too_slow,   // below the minimum rate
    taken,      // the receiver of a download wanted no more
    unread      // the upload's local file ended before its size or could not be read
};

struct request_limits
{
    int timeoutMs = 10000;
    int minBytesPerSecond = 0;
};

class connection
{
public:
    connection() = default;
    ~connection();
    connection(const connection&) = delete;
    connection& operator=(const connection&) = delete;

    // Starts a request: its limits, the caller's stop check and the protocol trace (the
    // password is masked there).  The time-out counts from here.
    void begin(const request_limits& limits, const std::function<bool()>& stop,
               const std::function<void(const std::string&)>& trace);

    // Opens the control connection and reads the greeting into `greeting`.
    ended open(const std::string& host, int port, answer& greeting);
    bool is_open() const { return m_control >= 0; }
    // Whether an open connection can take the next request: the server has not closed it
    // and has said nothing unasked (a 421 before it hangs up).
    bool usable();
    // Ends the connection without a word.
    void close();
    // Ends it politely: QUIT, and its answer for a moment.
    void quit();

    // Sends one command and reads its final answer.
    ended command(const std::string& line, answer& reply);
    // Sets the representation type ('I' binary, 'A' ASCII) unless the connection has it.
    ended set_type(char type, answer& reply);

    // A transfer on a data connection of its own: `line` (RETR, STOR, NLST, LIST) is sent
    // once the data connection is set up (passive) or offered (active).  A download hands
    // every piece to `receive` (false: it wants no more, the transfer ends as `taken`);
    // an upload sends `size` bytes read from `source` (a file that gives fewer ends the
    // transfer as `unread`, the data connection reset: the server never takes a short file
    // for the whole one).  `reply` is the final answer, or the refusal of a step before it.
    struct transfer
    {
        std::string line;
        bool active = false;
        std::function<bool(const char* data, std::size_t size)> receive;
        std::FILE* source = nullptr;
        long long size = 0;
    };
    ended run(const transfer& t, answer& reply);

    // Bytes the last transfer moved.
    long long moved() const { return m_down + m_up; }
    // Why the last step ended other than done, in words.
    const std::string& cause() const { return m_cause; }

private:
    using clock = std::chrono::steady_clock;

    ended send(const std::string& line);
    ended read_reply(answer& reply);
    bool take_reply(answer& reply);
    ended wait(int dataFd, short dataEvents, short* dataReady);
    ended fail(ended why, const std::string& cause);
    ended check();
    bool download_too_slow(clock::time_point now) const;
    bool upload_too_slow(clock::time_point now);
    void note_bytes();
    ended connect_to(const sockaddr* address, socklen_t length, int& fd, int& error);
    int open_data(bool active, answer& reply, ended& why);
    void trace(const std::string& line) const;

    int m_control = -1;
    ReplyReader m_replies;     // control bytes not yet taken as replies
    char m_type = 0;           // the representation type the server has
    bool m_closedByPeer = false;
    bool m_epsvRefused = false;
    bool m_eprtRefused = false;

    request_limits m_limits;
    std::function<bool()> m_stop;
    std::function<void(const std::string&)> m_trace;
    std::string m_cause;

    // The request's clock: silence before the first data byte is a time-out; from it on a
    // transfer is judged by its rate (see client_settings::minBytesPerSecond).
    clock::time_point m_lastActivity;
    long long m_lastBytes = 0;
    long long m_down = 0, m_up = 0, m_upTotal = 0;
    bool m_rateStarted = false;
    clock::time_point m_rateStart;
    bool m_handedOver = false;    // the upload's last byte went into the socket
    int m_uploadFd = -1;          // the data connection of the upload under way
    unsigned m_widestWindow = 0;  // the widest receive window its server offered
    bool m_idleAlways = false; // the wait for a download's final answer: silence counts again
};

} // namespace detail
} // namespace ftp
} // namespace TarvixUtil
