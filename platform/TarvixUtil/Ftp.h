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
// trace shows "PASS ****".  A server that stops answering makes the call fail after the
// time-out (client_settings), it never hangs.  The session (one control connection) is kept
// between the calls of a client and opened again, with a new login, when it was lost.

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
    int timeoutMs = 10000;            // longest wait for connection, answer or first data
    // Slowest transfer that is let run.  Once data flows a transfer is judged by its average
    // from the first byte on: it ends when it has moved fewer bytes than this rate over the
    // time since then less its grace.  An upload counts only what the server has taken in
    // (what it sent less what both sockets still hold), also in the wait for its final
    // answer, and its grace is one time-out and 256 KiB at this rate, the buffer that a
    // server pacing its sessions (a per-user bandwidth) takes in at once and then waits for,
    // even before the final answer to a file of a few bytes; a download's grace is one
    // time-out.  A pause of a throttling server (a burst, then nothing) is not the end, and
    // a server that trickles or stalls cannot hold a caller much longer than its file's size
    // at this rate plus the grace.  0: only silence before the first byte ends a transfer.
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
    storage,       // the server has no room for the file (552 or 452: a full disk, a quota)
    withdrawn,     // the caller's check before the rename withdrew the upload
    incomplete,    // the server holds other than the bytes sent under the upload's
                   // temporary, or would not tell how many (nothing was renamed)
    no_answer,     // no server, a time-out, a lost connection
    too_large,     // a download past the size bound the caller gave
    too_slow,      // a transfer slower than client_settings::minBytesPerSecond
    stopped,       // the caller's stop check ended it
    local          // refused before asking (a bad name, a local file missing or unwritable),
                   // or an upload's local file that could not be read to its end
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
    // Logs in to the server `other` is logged in to, with the same account: a second session
    // beside it, for work that must go on while `other` transfers.
    reply connect_like(const client& other);
    // The account and server this client logs in to ("user@host"), to tell servers apart.
    std::string server_name() const;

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

    // The file's modification time and size as the server gives them (MDTM, SIZE), as one
    // text; empty when the server gives neither (no such commands, no file, no answer).  A
    // cheap question to tell whether a file changed between two moments, to the second.
    std::string file_stamp(const std::string& remote);

    // The file's modification time on the server's own clock (MDTM), in seconds since the
    // epoch; -1 when the server does not tell: last_failure() is refused when it refused
    // MDTM (no such file, a folder; its reply is last_reply()), another reason when it did
    // not answer.  Two of them from one server compare without any clock difference.
    long long file_time(const std::string& remote);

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
    // local file is missing, cannot be read to its end (the server never keeps a short file
    // as complete: the transfer is broken off), or the transfer fails.
    bool upload_file_auto(const std::string& local, const std::string& remote);

    // Stores the local file as `remote` so that `remote` is never seen half-written: the
    // bytes go to a temporary name of this upload's own in the same folder
    // (temporary_upload_name; a server that refuses names beginning with a dot gets
    // fallback_upload_name), which is renamed over `remote` once complete.  Two uploads at
    // once, from this process or another pendant, never share a temporary.  A failed
    // transfer or rename leaves `remote` as it was.  The final answer to the transfer is no
    // proof: only a temporary whose size the server gives as the bytes sent (SIZE, or its
    // folder's long listing where SIZE is refused) is renamed, else failure incomplete.  In
    // ASCII mode (line ends may change) the size is not compared.  The temporary file is
    // removed on every failure that leaves the server reachable (on a new connection after a
    // transfer that timed out, was too slow or was stopped: the old one may still be busy
    // with it).
    // Needs a server whose rename replaces an existing file (RFC 959 servers on POSIX
    // systems do).  unknown: the rename was sent and no answer came, so `remote` may hold
    // the new file or the old one.
    //
    // `beforeRename`, when given, is asked once the bytes are on the server and before the
    // rename, on this client: false withdraws the upload (the temporary is removed,
    // not_replaced, failure withdrawn unless the check left a reason of its own).
    // `uploadTag`, when given, is the temporary's tag instead of a new_upload_tag(): a caller
    // that notes its uploads under way knows what one cut off by a kill left.
    replace_result replace_file(const std::string& local, const std::string& remote,
                                const std::function<bool()>& beforeRename = {},
                                const std::string& uploadTag = std::string());
    // replace_file() == replace_result::replaced.
    bool upload_file_replacing(const std::string& local, const std::string& remote);

    // Renames the remote entry `from` to `to` (RNFR, RNTO); a server on a POSIX system
    // replaces an existing `to`.  Both paths as above.
    bool rename_file(const std::string& from, const std::string& to);

    // Removes the remote file (DELE).
    bool delete_file(const std::string& remote);

    // Creates the remote folder (MKD).  It fails when the name is taken, atomically on every
    // server: parties that agree on a folder name take turns by it.
    bool make_folder(const std::string& remote);
    // Removes the remote folder (RMD); servers refuse one that is not empty.
    bool remove_folder(const std::string& remote);

    // The name under which an upload tagged `tag` transfers `remote`: "." + name + "." + tag
    // + ".part" in the same folder.  Each upload draws a tag of its own (new_upload_tag), so
    // an upload cut off by a kill of this process leaves its temporary behind; it never
    // touches another upload's.
    static std::string temporary_upload_name(const std::string& remote, const std::string& tag);
    // The temporary for servers that refuse names beginning with a dot: name + "." + tag +
    // ".part".
    static std::string fallback_upload_name(const std::string& remote, const std::string& tag);
    // A tag no other upload, of this process or another one, is likely to draw.
    static std::string new_upload_tag();
    // The temporary name the last replace_file() used (empty before the first).
    const std::string& last_temporary_name() const;

    // The outcome of the last operation, and why it failed.
    const reply& last_reply() const;
    failure last_failure() const;

    // Overrides, for this client, the settings' time-out and trace.
    void set_timeout_ms(int ms);
    void set_trace(std::function<void(const std::string&)> trace);
    // Asked often while a request runs (at least once a second, also while the server is
    // silent); true ends the request as failed, and a download leaves its local path as it was.
    void set_stop_check(std::function<bool()> stop);
    const std::function<bool()>& stop_check() const;
    // Whether the stop check asks to give up now (false without one).
    bool stop_requested() const;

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
