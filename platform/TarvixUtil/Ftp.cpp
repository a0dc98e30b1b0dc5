#include <TarvixUtil/Ftp.h>

#include <TarvixUtil/FileSystem.h>
#include <TarvixUtil/Sandbox.h>

#include <TarvixUtil/ReplacingFile.h>
#include "ftpconnection_p.h"
#include "ftptext_p.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <atomic>
#include <mutex>
#include <random>
#include <unistd.h>

namespace TarvixUtil {
namespace ftp {

// ---------------------------------------------------------------- replies

reply::reply(int code, std::string text)
    : m_code(code), m_text(std::move(text))
{
}

bool reply::is_positive() const
{
    return m_code >= 100 && m_code < 400;
}

file_list_reply::file_list_reply(const reply& r, std::vector<std::string> names)
    : reply(r), m_names(std::move(names))
{
}

// ---------------------------------------------------------------- settings

namespace {
std::mutex g_settingsMutex;
bool g_settingsSet = false;
client_settings g_settings;

client_settings settingsFromEnvironment()
{
    client_settings s;
    if (const char* t = std::getenv("PENDARA_FTP_TIMEOUT_MS")) {
        const int ms = std::atoi(t);
        if (ms > 0)
            s.timeoutMs = ms;
    }
    if (const char* r = std::getenv("PENDARA_FTP_MIN_RATE")) {
        const int rate = std::atoi(r);
        if (rate >= 0)
            s.minBytesPerSecond = rate;
    }
    if (const char* m = std::getenv("PENDARA_FTP_PORT_MAP")) {
        // "from=to,from=to"
        std::string map = m;
        std::size_t start = 0;
        while (start < map.size()) {
            std::size_t end = map.find(',', start);
            if (end == std::string::npos)
                end = map.size();
            const std::string item = map.substr(start, end - start);
            const std::size_t eq = item.find('=');
            if (eq != std::string::npos) {
                const int from = std::atoi(item.substr(0, eq).c_str());
                const int to = std::atoi(item.substr(eq + 1).c_str());
                if (from > 0 && to > 0 && to < 65536)
                    s.portMap[from] = to;
            }
            start = end + 1;
        }
    }
    const char* sandbox = std::getenv("PENDARA_SANDBOX");
    s.loopbackOnly = sandbox && *sandbox;
    return s;
}
} // namespace

client_settings get_client_settings()
{
    std::lock_guard<std::mutex> lock(g_settingsMutex);
    return g_settingsSet ? g_settings : settingsFromEnvironment();
}

void set_client_settings(const client_settings& settings)
{
    std::lock_guard<std::mutex> lock(g_settingsMutex);
    g_settings = settings;
    g_settingsSet = true;
}

void reset_client_settings()
{
    std::lock_guard<std::mutex> lock(g_settingsMutex);
    g_settings = client_settings();
    g_settingsSet = false;
}

// ---------------------------------------------------------------- client

struct client::Private
{
    int transferMode = 0;
    int transferType = 0;
    bool quitOnClose = true;

    client_settings settings;

    std::string host;
    int port = 0;
    std::string user;
    std::string password;
    bool connected = false; // logged in by connect(); the session itself is opened again as needed
    reply last;
    failure why = failure::none;
    std::function<bool()> stopCheck; // the caller's "give up now"
    std::string lastTemporary;
    bool storeSent = false;   // the last upload's STOR went out: the server may hold some of it
    long long sentBytes = 0;  // what the last upload sent

    // The session is kept between requests.  It is opened anew, with a new login, when the
    // server closed it or a request gave up on it (a time-out, too slow, stopped): the old
    // one may still be busy with what was given up.
    detail::connection session;
    std::string home; // the login folder, to come back to after a listing; empty: not known

    char fileType() const { return transferType == 1 ? 'A' : 'I'; }

    // Starts a request: its clock, the stop check and the trace.
    void begin()
    {
        if (settings.timeoutMs <= 0)
            settings.timeoutMs = client_settings().timeoutMs;
        session.begin({settings.timeoutMs, settings.minBytesPerSecond}, stopCheck, settings.trace);
    }

    bool refuse(const std::string& text, failure reason = failure::local)
    {
        last = reply(0, text);
        why = reason;
        return false;
    }

    // Turns how a step ended into `last` and `why`.  Only a refusal by the server keeps its
    // code; on any other failure the session is given up.
    bool finish(detail::ended ended, const detail::answer& answer)
    {
        if (ended == detail::ended::done) {
            // A refusal keeps its reason for the operator; other answers what the parsers read.
            last = reply(answer.code, answer.refusal() ? answer.reason : answer.text);
            why = answer.refusal() ? failure::refused : failure::none;
            if (answer.code == 421) // the server ends the session
                session.close();
            return !answer.refusal();
        }
        last = reply(0, session.cause());
        why = ended == detail::ended::stopped ? failure::stopped
            : ended == detail::ended::too_slow ? failure::too_slow
            : ended == detail::ended::unread ? failure::local
            : failure::no_answer;
        session.close();
        return false;
    }

    // A logged-in session for the request under way.
    bool ensureSession()
    {
        if (session.usable())
            return true;
        session.close();
        home.clear();
        detail::answer answer;
        detail::ended ended = session.open(host, port, answer);
        if (ended == detail::ended::done && !answer.refusal()) {
            ended = session.command("USER " + user, answer);
            if (ended == detail::ended::done && answer.code == 331)
                ended = session.command("PASS " + password, answer);
        }
        if (ended == detail::ended::done && !answer.refusal() && answer.code / 100 != 2) { // an account asked for
            const std::string text = "530 login not completed: " + answer.text;
            answer = detail::answer{530, text, text};
        }
        if (!finish(ended, answer)) {
            session.close();
            return false;
        }
        const reply loggedIn = last;
        detail::answer where;
        if (session.command("PWD", where) == detail::ended::done && where.code == 257)
            home = detail::quotedPath(where.text);
        last = loggedIn;
        why = failure::none;
        return true;
    }

    bool ask(const std::string& line, detail::answer& answer)
    {
        return finish(session.command(line, answer), answer);
    }

    bool setType(char type)
    {
        detail::answer answer;
        return finish(session.set_type(type, answer), answer);
    }

    bool transfer(const detail::connection::transfer& t, detail::ended* ended = nullptr)
    {
        detail::answer answer;
        const detail::ended e = session.run(t, answer);
        if (ended)
            *ended = e;
        return finish(e, answer);
    }

    detail::connection::transfer transferOf(const std::string& line) const
    {
        detail::connection::transfer t;
        t.line = line;
        t.active = transferMode == 1;
        return t;
    }

    // Sends `commands` in the login folder, one after the other, stopping at the first
    // refusal.
    bool command(const std::vector<std::string>& commands)
    {
        if (!connected)
            return refuse("not connected");
        begin();
        if (!ensureSession())
            return false;
        detail::answer answer;
        for (const std::string& c : commands) {
            if (!ask(c, answer))
                return false;
        }
        return true;
    }

    // The raw answer to NLST (namesOnly) or LIST of `folder`, asked in the folder itself (as
    // servers name its entries plainly there), then back in the login folder.
    bool list(const std::string& folder, bool namesOnly, std::string& data)
    {
        begin();
        if (!ensureSession())
            return false;
        const bool away = !folder.empty() && folder != "." && folder != "./";
        detail::answer answer;
        if (away && !ask("CWD " + folder, answer))
            return false;
        detail::connection::transfer t = transferOf(namesOnly ? "NLST" : "LIST");
        t.receive = [&data](const char* bytes, std::size_t size) {
            data.append(bytes, size);
            return true;
        };
        const bool listed = setType('A') && transfer(t);
        if (away && session.is_open()) {
            const reply result = last;
            const failure reason = why;
            if (home.empty() || session.command("CWD " + home, answer) != detail::ended::done || answer.refusal())
                session.close(); // the next request starts in the login folder again
            last = result;
            why = reason;
        }
        return listed;
    }

    // Whether the server holds `size` bytes under `remote`, by SIZE or, where SIZE is
    // refused, by the folder's long listing; failure incomplete when it holds other or will
    // not tell.
    bool holds(const std::string& remote, long long size)
    {
        // An ASCII transfer may change the line ends on the way: only a binary one is counted.
        if (transferType != 0)
            return true;
        begin();
        if (!ensureSession() || !setType(fileType()))
            return false;
        detail::answer answer;
        long long held = -1;
        if (ask("SIZE " + remote, answer)) {
            held = detail::parseSize(answer.text);
        } else if (why == failure::refused) {
            // No SIZE here: the folder's long listing tells it.
            const std::size_t slash = remote.find_last_of('/');
            const std::string folder = slash == std::string::npos ? std::string() : remote.substr(0, slash + 1);
            const std::string name = slash == std::string::npos ? remote : remote.substr(slash + 1);
            std::string data;
            if (list(folder, false, data))
                held = detail::listedSize(detail::parseLines(data), name);
        }
        if (held == size) {
            why = failure::none;
            return true;
        }
        if (why == failure::stopped || why == failure::no_answer || why == failure::too_slow)
            return false;
        return refuse(held < 0 ? "the server does not tell the size of the upload"
                               : "the server holds " + std::to_string(held) + " of the " + std::to_string(size)
                                     + " bytes sent",
                      failure::incomplete);
    }
};

client::client(int transferMode, int transferType, bool quitOnClose)
    : d(new Private)
{
    d->transferMode = transferMode;
    d->transferType = transferType;
    d->quitOnClose = quitOnClose;
    d->settings = get_client_settings();
}

client::~client()
{
    if (d->session.is_open()) {
        d->begin();
        d->session.quit();
    }
}

reply client::connect(const std::string& host, int port, const std::string& user,
                      const std::string& password)
{
    d->connected = false;
    d->session.close();
    if (!detail::isPlainHost(host)) {
        d->refuse("invalid host name");
        return d->last;
    }
    if (d->settings.loopbackOnly && !detail::isLoopbackHost(host)) {
        d->refuse("host refused: only loopback addresses are allowed here");
        return d->last;
    }
    const auto mapped = d->settings.portMap.find(port);
    const int usedPort = mapped != d->settings.portMap.end() ? mapped->second : port;
    if (usedPort <= 0 || usedPort > 65535) {
        d->refuse("invalid port");
        return d->last;
    }
    if (!detail::isSafePath(user) || !detail::isSafePath(password)) {
        d->refuse("invalid user name or password");
        return d->last;
    }
    d->host = host;
    d->port = usedPort;
    d->user = user;
    d->password = password;
    d->begin();
    d->connected = d->ensureSession();
    return d->last;
}

bool client::is_connected() const
{
    return d->connected;
}

reply client::connect_like(const client& other)
{
    if (!other.d->connected) {
        d->connected = false;
        d->session.close();
        d->refuse("not connected");
        return d->last;
    }
    d->settings = other.d->settings;
    d->connected = false;
    d->session.close();
    d->host = other.d->host;
    d->port = other.d->port;
    d->user = other.d->user;
    d->password = other.d->password;
    d->begin();
    d->connected = d->ensureSession();
    return d->last;
}

std::string client::server_name() const
{
    return d->user + "@" + d->host;
}

file_list_reply client::get_file_list(const std::string& folder, bool namesOnly)
{
    if (!d->connected) {
        d->refuse("not connected");
        return file_list_reply(d->last, {});
    }
    if (!detail::isSafePath(folder)) {
        d->refuse("invalid folder name");
        return file_list_reply(d->last, {});
    }
    std::string data;
    if (!d->list(folder, namesOnly, data))
        return file_list_reply(d->last, {});
    return file_list_reply(d->last,
                           namesOnly ? detail::parseNameList(data) : detail::parseLines(data));
}

presence client::file_presence(const std::string& remote)
{
    if (!d->connected) {
        d->refuse("not connected");
        return presence::unknown;
    }
    if (remote.empty() || remote.back() == '/' || !detail::isSafePath(remote)) {
        d->refuse("invalid file name");
        return presence::unknown;
    }
    detail::answer answer;
    d->begin();
    if (!d->ensureSession())
        return presence::unknown;
    if (d->setType(d->fileType()) && d->ask("SIZE " + remote, answer) && answer.code == 213)
        return presence::present;
    // No answer at all (time-out, lost connection, stopped): asking on would only wait again.
    if (d->why == failure::stopped || d->last.get_code() == 0)
        return presence::unknown;

    // A listing of the folder that lacks the name proves the file absent.  One that has it
    // does not prove a file: a folder of that name is listed as well.
    const std::size_t slash = remote.find_last_of('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : remote.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? remote : remote.substr(slash + 1);
    std::string data;
    const bool answered = d->list(folder, true, data) && d->last.is_positive();
    const detail::ListingMatch match = detail::matchListing(detail::parseLines(data), name);
    const bool listed = answered && match.listed;
    // Only bare names prove a name missing: a long line the client cannot split for sure
    // (a link's target, a date form of its own) might hold it in another shape.
    if (answered && !match.listed && match.bareNames)
        return presence::absent;
    // LIST's long form names the entry's type: a plain file ends the line.
    if (answered && match.regularFile) {
        d->last = reply(213, "file listed");
        d->why = failure::none;
        return presence::present;
    }
    if (d->why == failure::stopped || d->last.get_code() == 0)
        return presence::unknown;

    // Ask for the file itself: RETR of the whole path, so that a 550 can only be the
    // download's own refusal.  The first bytes are enough; the transfer is cut there.
    d->begin();
    if (!d->ensureSession() || !d->setType(d->fileType()))
        return presence::unknown;
    bool gotData = false;
    detail::connection::transfer probe = d->transferOf("RETR " + remote);
    probe.receive = [&gotData](const char*, std::size_t size) {
        gotData = size > 0;
        return false; // enough: ends the transfer
    };
    detail::ended ended = detail::ended::done;
    if (d->transfer(probe, &ended) || (ended == detail::ended::taken && gotData)) {
        d->last = reply(213, "file present");
        d->why = failure::none;
        return presence::present;
    }
    // A name the listing showed and the server will not send is a folder or a file it
    // keeps from this account: not a file to take for missing.
    if (d->why == failure::refused && d->last.get_code() == 550 && !listed)
        return presence::absent;
    return presence::unknown;
}

std::string client::file_stamp(const std::string& remote)
{
    if (!d->connected || remote.empty() || remote.back() == '/' || !detail::isSafePath(remote))
        return std::string();
    d->begin();
    if (!d->ensureSession())
        return std::string();
    long long time = -1;
    long long size = -1;
    detail::answer answer;
    // A refused MDTM leaves the time unknown; a refused SIZE with 550 is a missing file.
    if (d->ask("MDTM " + remote, answer))
        time = detail::parseModificationTime(answer.text);
    else if (d->why != failure::refused)
        return std::string();
    if (!d->setType(d->fileType()))
        return std::string();
    if (d->ask("SIZE " + remote, answer))
        size = detail::parseSize(answer.text);
    else if (d->why != failure::refused || d->last.get_code() == 550)
        return std::string();
    if (time < 0 && size < 0)
        return std::string();
    return std::to_string(time) + "/" + std::to_string(size);
}

long long client::file_time(const std::string& remote)
{
    if (!d->connected) {
        d->refuse("not connected");
        return -1;
    }
    if (remote.empty() || remote.back() == '/' || !detail::isSafePath(remote)) {
        d->refuse("invalid file name");
        return -1;
    }
    if (!d->command({"MDTM " + remote}))
        return -1;
    const long long time = detail::parseModificationTime(d->last.get_status_string());
    if (time < 0)
        d->refuse("no modification time in the answer: " + d->last.get_status_string(), failure::no_answer);
    return time;
}

bool client::exist_file(const std::string& remote)
{
    return file_presence(remote) == presence::present;
}

bool client::download_file_auto(const std::string& local, const std::string& remote,
                                std::size_t maxBytes)
{
    if (!d->connected)
        return d->refuse("not connected");
    if (remote.empty() || !detail::isSafePath(remote))
        return d->refuse("invalid file name");
    if (local.empty() || !sandbox::check("ftp download", local))
        return d->refuse("local path refused");
    TarvixUtil::ReplacingFile file(local);
    if (!file.isOpen())
        return d->refuse("cannot write the local file");
    d->begin();
    if (!d->ensureSession() || !d->setType(d->fileType()))
        return false;
    // The size first, where the server tells it: a transfer cut short shows against it.  A
    // refused SIZE (pyftpdlib in ASCII mode, other servers for their own reasons) proves
    // nothing: RETR answers for itself.
    long long expected = -1;
    detail::answer answer;
    if (d->ask("SIZE " + remote, answer))
        expected = detail::parseSize(answer.text);
    else if (d->why != failure::refused)
        return false;
    std::size_t received = 0;
    bool tooLarge = false, unwritten = false;
    detail::connection::transfer t = d->transferOf("RETR " + remote);
    t.receive = [&](const char* bytes, std::size_t size) {
        if (size > maxBytes - received) {
            tooLarge = true;
            return false;
        }
        received += size;
        unwritten = !file.write(bytes, size);
        return !unwritten;
    };
    // On any failure the temporary file is discarded, the local path keeps its content.
    if (!d->transfer(t)) {
        if (tooLarge)
            return d->refuse("remote file larger than " + std::to_string(maxBytes) + " bytes", failure::too_large);
        if (unwritten)
            return d->refuse("cannot write the local file");
        return false;
    }
    if (expected >= 0 && d->transferType == 0 && static_cast<long long>(received) != expected)
        return d->refuse("received " + std::to_string(received) + " of " + std::to_string(expected) + " bytes",
                         failure::no_answer);
    if (!file.commit())
        return d->refuse("cannot store the local file");
    d->why = failure::none;
    return true;
}

bool client::upload_file_auto(const std::string& local, const std::string& remote)
{
    d->storeSent = false;
    d->sentBytes = 0;
    if (!d->connected)
        return d->refuse("not connected");
    if (remote.empty() || remote.back() == '/' || !detail::isSafePath(remote))
        return d->refuse("invalid file name");
    if (!FileExist(local))
        return d->refuse("local file missing");
    std::FILE* in = std::fopen(local.c_str(), "rb");
    if (!in)
        return d->refuse("cannot read the local file");
    // The size is what the server must end up holding: one that cannot be told is no size.
    const long size = std::fseek(in, 0, SEEK_END) == 0 ? std::ftell(in) : -1;
    if (size < 0 || std::fseek(in, 0, SEEK_SET) != 0) {
        std::fclose(in);
        return d->refuse("cannot read the local file");
    }
    d->begin();
    bool ok = d->ensureSession() && d->setType(d->fileType());
    if (ok) {
        // The final answer comes once the server has taken in what the socket buffers hold,
        // which can be the whole file: the minimum rate bounds that wait (see
        // client_settings::minBytesPerSecond).  A file that gives fewer bytes than its size
        // ends the transfer as failed, never as a short file.
        detail::connection::transfer t = d->transferOf("STOR " + remote);
        t.source = in;
        t.size = size;
        d->storeSent = true;
        ok = d->transfer(t);
    }
    std::fclose(in);
    if (ok)
        d->sentBytes = size;
    return ok;
}

std::string client::temporary_upload_name(const std::string& remote, const std::string& tag)
{
    const std::size_t slash = remote.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    return remote.substr(0, nameStart) + "." + remote.substr(nameStart) + "." + tag + ".part";
}

std::string client::fallback_upload_name(const std::string& remote, const std::string& tag)
{
    return remote + "." + tag + ".part";
}

std::string client::new_upload_tag()
{
    // The process id tells this pendant's uploads from another program copy's on the same
    // machine, the count its own uploads apart, the random part other machines' ones.
    static std::atomic<unsigned> count{0};
    static std::mutex randomMutex;
    static std::mt19937_64 random{std::random_device{}()};
    std::uint64_t r = 0;
    {
        std::lock_guard<std::mutex> lock(randomMutex);
        r = random();
    }
    char tag[64];
    std::snprintf(tag, sizeof tag, "%lx-%x-%08llx", static_cast<unsigned long>(::getpid()), ++count,
                  static_cast<unsigned long long>(r & 0xffffffffULL));
    return tag;
}

const std::string& client::last_temporary_name() const
{
    return d->lastTemporary;
}

namespace {
// Temporaries whose removal did not get through (the server was gone or silent), by server:
// removed before the next upload to the same server from this process.
std::mutex g_leftMutex;
std::map<std::string, std::vector<std::string>> g_leftBehind;

std::string serverKey(const std::string& host, int port, const std::string& user)
{
    (void)port; // a test server moves between ports; a controller keeps 7777
    return user + "@" + host;
}

// A refusal that says the server has no room: 452 and 552 by their codes, other codes by
// the text the server gives with them (its error's own words).
bool isStorageRefusal(const reply& r)
{
    if (r.get_code() == 452 || r.get_code() == 552)
        return true;
    if (r.get_code() < 400)
        return false;
    std::string text = r.get_status_string();
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text.find("no space") != std::string::npos || text.find("quota") != std::string::npos
           || text.find("disk full") != std::string::npos;
}
} // namespace

replace_result client::replace_file(const std::string& local, const std::string& remote,
                                    const std::function<bool()>& beforeRename, const std::string& uploadTag)
{
    if (remote.empty() || remote.back() == '/' || !detail::isSafePath(remote)) {
        d->refuse("invalid file name");
        return replace_result::not_replaced;
    }
    // Leaves nothing behind: after a transfer given up the removal goes out on a new
    // connection (the old one may still be busy with it), and also after a stop, which does
    // not cut the removal short.  The failure reported stays the transfer's own.
    const std::string key = serverKey(d->host, d->port, d->user);
    // True when the temporary is gone (removed, or refused as not there).
    auto removed = [this](const std::string& temporary) {
        std::function<bool()> stop = std::move(d->stopCheck);
        d->stopCheck = nullptr;
        const bool done = delete_file(temporary) || d->why == failure::refused;
        d->stopCheck = std::move(stop);
        return done;
    };
    auto removeTemporary = [&](const std::string& temporary) {
        const reply failed = d->last;
        const failure why = d->why;
        if (d->connected && (why != failure::local || d->storeSent) && !removed(temporary)) {
            std::lock_guard<std::mutex> lock(g_leftMutex);
            g_leftBehind[key].push_back(temporary);
        }
        d->last = failed;
        d->why = why;
    };
    if (d->connected) {
        // What an earlier upload to this server could not remove goes first.
        std::vector<std::string> left;
        {
            std::lock_guard<std::mutex> lock(g_leftMutex);
            left.swap(g_leftBehind[key]);
        }
        std::vector<std::string> still;
        for (const std::string& temporary : left)
            if (!removed(temporary))
                still.push_back(temporary);
        if (!still.empty()) {
            std::lock_guard<std::mutex> lock(g_leftMutex);
            auto& list = g_leftBehind[key];
            list.insert(list.end(), still.begin(), still.end());
        }
    }
    auto failWith = [&](const std::string& temporary, replace_result result) {
        removeTemporary(temporary);
        return result;
    };
    // A refused store: for lack of room, or for good (a 5xx), or for now.
    auto classify = [this] {
        if (d->why == failure::refused && isStorageRefusal(d->last))
            d->why = failure::storage;
    };
    const std::string tag = uploadTag.empty() ? new_upload_tag() : uploadTag;
    std::string temporary = temporary_upload_name(remote, tag);
    d->lastTemporary = temporary;
    if (!upload_file_auto(local, temporary)) {
        classify();
        if (d->why != failure::refused || d->last.get_code() < 500)
            return failWith(temporary, replace_result::not_replaced);
        // Refused for good: servers that forbid names beginning with a dot (a common
        // hardening) take the visible name.  A refusal after some bytes may have left the
        // dotted one: it goes first.
        const int dotted = d->last.get_code();
        removeTemporary(temporary);
        temporary = fallback_upload_name(remote, tag);
        d->lastTemporary = temporary;
        if (!upload_file_auto(local, temporary)) {
            classify();
            // 553 is "file name not allowed"; a server that refuses both names but takes the
            // file names otherwise refuses the place, not the name.
            if (d->why == failure::refused && (d->last.get_code() == 553 || dotted == 553))
                d->why = failure::name_refused;
            return failWith(temporary, replace_result::not_replaced);
        }
    }
    // The final answer is no proof that the server kept every byte: its size of the
    // temporary is.
    if (!d->holds(temporary, d->sentBytes))
        return failWith(temporary, replace_result::not_replaced);
    if (beforeRename && !beforeRename()) {
        d->why = failure::withdrawn;
        return failWith(temporary, replace_result::not_replaced);
    }
    if (!rename_file(temporary, remote)) {
        // No answer to RNFR/RNTO: the server may have renamed before the connection went.
        const bool unknown = d->why == failure::no_answer || d->why == failure::stopped;
        return failWith(temporary, unknown ? replace_result::unknown : replace_result::not_replaced);
    }
    return replace_result::replaced;
}

bool client::upload_file_replacing(const std::string& local, const std::string& remote)
{
    return replace_file(local, remote) == replace_result::replaced;
}

bool client::rename_file(const std::string& from, const std::string& to)
{
    if (from.empty() || to.empty() || !detail::isSafePath(from) || !detail::isSafePath(to))
        return d->refuse("invalid file name");
    return d->command({"RNFR " + from, "RNTO " + to});
}

bool client::delete_file(const std::string& remote)
{
    if (remote.empty() || remote.back() == '/' || !detail::isSafePath(remote))
        return d->refuse("invalid file name");
    return d->command({"DELE " + remote});
}

bool client::make_folder(const std::string& remote)
{
    if (remote.empty() || !detail::isSafePath(remote))
        return d->refuse("invalid folder name");
    return d->command({"MKD " + remote});
}

bool client::remove_folder(const std::string& remote)
{
    if (remote.empty() || !detail::isSafePath(remote))
        return d->refuse("invalid folder name");
    return d->command({"RMD " + remote});
}

const reply& client::last_reply() const
{
    return d->last;
}

failure client::last_failure() const
{
    return d->why;
}

void client::set_timeout_ms(int ms)
{
    d->settings.timeoutMs = ms;
}

void client::set_stop_check(std::function<bool()> stop)
{
    d->stopCheck = std::move(stop);
}

const std::function<bool()>& client::stop_check() const
{
    return d->stopCheck;
}

bool client::stop_requested() const
{
    return d->stopCheck && d->stopCheck();
}

void client::set_trace(std::function<void(const std::string&)> trace)
{
    d->settings.trace = std::move(trace);
}

int client::transfer_mode() const
{
    return d->transferMode;
}

int client::transfer_type() const
{
    return d->transferType;
}

bool client::quit_on_close() const
{
    return d->quitOnClose;
}

} // namespace ftp
} // namespace TarvixUtil
