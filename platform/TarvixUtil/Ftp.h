#pragma once
// FTP client for the controller's file service (plain FTP, RFC 959), one client per
// operation:
//
//     ftp::client c(0, 0, true);
//     if (c.connect(host, 7777, "robot", password).is_positive())
//         c.download_file_auto("tmp/local.dat", "TecParameter/remote.dat");
//
// A file the controller reads (a configuration it keeps) is sent with
// upload_file_replacing(), which never leaves a half-written file under its name.
//
// Remote paths are relative to the account's home folder unless they start with '/'.
// Entry names pass as raw bytes in both directions.  The password is never logged: the
// trace shows "PASS ****", and it never appears in a URL.  A server that stops answering
// makes the call fail after the time-out (client_settings), it never hangs.

#include <cstddef>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace TarvixUtil {
namespace ftp {

// The outcome of a command: the server's reply code and text, or code 0 and a description
// when no usable answer came (no server, time-out, broken connection, refused locally).
class reply
{
public:
    reply() = default;
    reply(int code, std::string text);

    // True for a 1xx, 2xx or 3xx answer, that is: the command was done.
    bool is_positive() const;
    int get_code() const { return m_code; }
    const std::string& get_status_string() const { return m_text; }

private:
    int m_code = 0;
    std::string m_text;
};

// A listing: the entry names of a folder in the server's order, without the folder.
class file_list_reply : public reply
{
public:
    file_list_reply() = default;
    file_list_reply(const reply& r, std::vector<std::string> names);

    const std::vector<std::string>& get_file_list() const { return m_names; }

private:
    std::vector<std::string> m_names;
};

// Process-wide settings of every client.  Until set_client_settings() is called they come
// from the environment: PENDARA_FTP_TIMEOUT_MS (default 10000), PENDARA_FTP_MIN_RATE
// (bytes per second, default 1024), PENDARA_FTP_PORT_MAP
// ("7777=40123,21=40124": a port the caller names is replaced by another one, so that the
// fixed controller port can reach a test server), and loopback-only while PENDARA_SANDBOX
// is set (tests never reach another machine).
struct client_settings
{
    int timeoutMs = 10000;            // longest wait for connection, answer or data
    // Slowest transfer that is let run: once data flows, fewer bytes than this many per second
    // over a whole time-out ends the transfer (libcurl's low-speed limit), so a server that
    // trickles cannot hold a caller longer than its file's size at this rate.  0: no bound.
    int minBytesPerSecond = 1024;
    std::map<int, int> portMap;       // port asked for -> port used
    bool loopbackOnly = false;        // refuse hosts other than 127.x.x.x, ::1, localhost
    std::function<void(const std::string&)> trace; // protocol lines, password masked
};
client_settings get_client_settings();
void set_client_settings(const client_settings& settings);
void reset_client_settings(); // back to the environment

// What the server's answers prove about a file: it is there, it is not (a listing of its
// folder without the name, or a download refused with 550), or nothing either way (a
// refused or busy server, a lost connection, no answer).
enum class presence { present, absent, unknown };

// Why the last operation failed, for callers that act on the reason rather than show it.
enum class failure {
    none,          // it did not fail
    refused,       // the server answered with a refusal (the reply carries its code)
    name_refused,  // the server refused the name of the upload's temporary file
    no_answer,     // no server, a time-out, a lost connection
    too_large,     // a download past the size bound the caller gave
    too_slow,      // a transfer slower than client_settings::minBytesPerSecond
    stopped,       // the caller's stop check ended it
    local          // refused before asking: a bad name, a local file missing or unwritable
};

// The outcome of replacing a remote file: replaced, left as it was, or not known (the rename
// went out and its answer never came: the server may have done it).
enum class replace_result { replaced, not_replaced, unknown };

class client
{
public:
    // transferMode 0 = passive data connections, 1 = active; transferType 0 = binary
    // (TYPE I), 1 = ASCII.  quitOnClose is kept for the callers (quit_on_close()); the
    // session is always ended with QUIT when the client is destroyed.
    explicit client(int transferMode = 0, int transferType = 0, bool quitOnClose = true);
    ~client();
    client(const client&) = delete;
    client& operator=(const client&) = delete;

    // Opens the control connection and logs in.  Positive when logged in.
    reply connect(const std::string& host, int port, const std::string& user,
                  const std::string& password);
    bool is_connected() const;

    // Entry names of `folder` (NLST when namesOnly, else the server's LIST lines).  Any
    // failure gives a reply that is not positive and an empty list.
    file_list_reply get_file_list(const std::string& folder, bool namesOnly);

    // Whether `remote` is an existing file (a folder does not count).  SIZE answered 213
    // proves it there; any other answer to SIZE (550 in ASCII mode, 500 from a server
    // without it) proves nothing, so the folder's names are asked for, then the file itself
    // (its first bytes only).  A listing line proves the name listed when it is the name or
    // ends in it after a space or a '/' (servers that answer NLST with "folder/name" or with
    // LIST's long lines; a long line of a plain file proves the file); only a listing of
    // bare names without it, or a 550 to the download of a name not listed, makes the file
    // absent.
    presence file_presence(const std::string& remote);

    // True when file_presence() finds `remote` present; false also when it could not tell.
    bool exist_file(const std::string& remote);

    // Stores the remote file at `local` (local path first).  The file is received beside
    // the local path and renamed over it when complete, so a broken transfer leaves the
    // local path as it was.  Refuses a local path outside the sandbox.  A remote file of
    // more than `maxBytes` is refused as soon as that much has arrived.  A server that
    // refuses SIZE with 550 is asked with RETR alone.
    bool download_file_auto(const std::string& local, const std::string& remote,
                            std::size_t maxBytes = std::numeric_limits<std::size_t>::max());

    // Stores the local file as `remote`, replacing it (local path first).  False when the
    // local file is missing or the transfer fails.
    bool upload_file_auto(const std::string& local, const std::string& remote);

    // Stores the local file as `remote` so that `remote` is never seen half-written: the
    // bytes go to a temporary name in the same folder (temporary_upload_name; a server that
    // refuses names beginning with a dot gets fallback_upload_name), which is renamed over
    // `remote` once complete.  A failed transfer or rename leaves `remote` as it was, and the
    // temporary file is removed on every failure that leaves the server reachable (on a new
    // connection when the first one broke).  Needs a server whose rename replaces an
    // existing file (RFC 959 servers on POSIX systems do).  unknown: the rename was sent and
    // no answer came, so `remote` may hold the new file or the old one.
    replace_result replace_file(const std::string& local, const std::string& remote);
    // replace_file() == replace_result::replaced.
    bool upload_file_replacing(const std::string& local, const std::string& remote);

    // Renames the remote entry `from` to `to` (RNFR, RNTO); a server on a POSIX system
    // replaces an existing `to`.  Both paths as above.
    bool rename_file(const std::string& from, const std::string& to);

    // Removes the remote file (DELE).
    bool delete_file(const std::string& remote);

    // The name under which upload_file_replacing() transfers `remote`: "." + name + ".part"
    // in the same folder.  One fixed name, so an upload cut off by a kill leaves at most one
    // such file, which the next upload of the same file replaces.
    static std::string temporary_upload_name(const std::string& remote);
    // The temporary for servers that refuse names beginning with a dot: name + ".part".
    static std::string fallback_upload_name(const std::string& remote);

    // The outcome of the last operation, and why it failed.
    const reply& last_reply() const;
    failure last_failure() const;

    // Overrides, for this client, the settings' time-out and trace.
    void set_timeout_ms(int ms);
    void set_trace(std::function<void(const std::string&)> trace);
    // Asked often while a request runs (at least once a second, also while the server is
    // silent); true ends the request as failed, and a download leaves its local path as it was.
    void set_stop_check(std::function<bool()> stop);

    int transfer_mode() const;
    int transfer_type() const;
    bool quit_on_close() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace ftp
} // namespace TarvixUtil

namespace ftp = TarvixUtil::ftp;
