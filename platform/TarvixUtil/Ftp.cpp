#include <TarvixUtil/Ftp.h>

#include <TarvixUtil/FileSystem.h>
#include <TarvixUtil/Sandbox.h>

#include <TarvixUtil/ReplacingFile.h>
#include "ftpurl_p.h"

#include <curl/curl.h>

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

void initCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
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

    CURL* curl = nullptr;
    // The client's own multi handle runs each request and keeps the connection between them.
    CURLM* multi = nullptr;
    std::string host;
    int port = 0;
    bool connected = false;
    reply last;
    failure why = failure::none;

    // Per operation.
    std::string lastServerLine;
    int lastServerCode = 0;
    bool sizeAnswered = false; // a 213 answer (SIZE) came during this request
    std::chrono::steady_clock::time_point lastActivity;
    curl_off_t lastBytes = -1;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    std::function<bool()> stopCheck; // the caller's "give up now"
    bool stopped = false;            // the last request ended by it
    // The minimum rate: a download's average from the first byte on; an upload's bytes over
    // windows of one time-out, then the wait for its final answer.
    bool rateStarted = false;
    std::chrono::steady_clock::time_point rateStart;
    std::chrono::steady_clock::time_point rateWindowStart;
    curl_off_t rateWindowBytes = 0;
    bool uploadHandedOver = false;
    std::chrono::steady_clock::time_point handedOverAt;
    curl_off_t unconfirmed = 0;
    bool tooSlow = false;            // the last request ended by the minimum rate
    // The connection may still be busy with a transfer that was given up (a time-out, too
    // slow, stopped): the next request opens a new one rather than queue behind it.
    bool freshNext = false;
    std::string lastTemporary;

    void trace(const std::string& line) const
    {
        if (settings.trace)
            settings.trace(line);
    }

    // Prepares the handle for one request; the connection itself is kept between requests.
    void prepare(const std::string& url)
    {
        curl_easy_reset(curl);
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.c_str());
        if (transferMode == 1)
            curl_easy_setopt(curl, CURLOPT_FTPPORT, "-");
        else
            curl_easy_setopt(curl, CURLOPT_FTP_USE_EPSV, 1L);
        curl_easy_setopt(curl, CURLOPT_TRANSFERTEXT, transferType == 1 ? 1L : 0L);
        if (freshNext) {
            curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, 1L);
            freshNext = false;
        }

        if (settings.timeoutMs <= 0)
            settings.timeoutMs = client_settings().timeoutMs;
        const long ms = settings.timeoutMs;
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, ms);
        curl_easy_setopt(curl, CURLOPT_ACCEPTTIMEOUT_MS, ms);
        curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, (ms + 999) / 1000);
        // Silence on an open connection (a stalled transfer, a server that went quiet) is
        // caught by the progress callback with millisecond resolution.
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Private::onProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Private::onHeader);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
        if (settings.trace) {
            curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
            curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, &Private::onDebug);
            curl_easy_setopt(curl, CURLOPT_DEBUGDATA, this);
        }
        // Whatever a request transfers goes to a sink it sets; nothing reaches stdout.
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Private::onDiscard);
        lastServerLine.clear();
        lastServerCode = 0;
        sizeAnswered = false;
        errorBuffer[0] = '\0';
        lastActivity = std::chrono::steady_clock::now();
        lastBytes = -1;
        rateStarted = false;
        rateWindowBytes = 0;
        uploadHandedOver = false;
        unconfirmed = 0;
        tooSlow = false;
    }

    // The longest sleep between two turns of a request.  libcurl wakes its loop when a
    // socket or one of its timers is due, but after a passive-mode answer read together
    // with the one before it, the data connection is opened only on the next turn, which
    // curl_easy_perform() leaves to its one-second poll: every such transfer would wait a
    // second doing nothing.
    static constexpr int kTurnMs = 20;

    // One request on the client's multi handle, as curl_easy_perform() does it, but with
    // turns at least every kTurnMs.
    CURLcode run()
    {
        if (!multi)
            return curl_easy_perform(curl);
        if (curl_multi_add_handle(multi, curl) != CURLM_OK)
            return CURLE_FAILED_INIT;
        CURLcode rc = CURLE_OK;
        int running = 1;
        while (running) {
            CURLMcode mc = curl_multi_perform(multi, &running);
            if (mc == CURLM_OK && running)
                mc = curl_multi_poll(multi, nullptr, 0, kTurnMs, nullptr);
            if (mc != CURLM_OK) {
                rc = mc == CURLM_OUT_OF_MEMORY ? CURLE_OUT_OF_MEMORY : CURLE_FAILED_INIT;
                break;
            }
        }
        int queued = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
            if (msg->msg == CURLMSG_DONE && msg->easy_handle == curl)
                rc = msg->data.result;
        }
        curl_multi_remove_handle(multi, curl);
        return rc;
    }

    // Runs the prepared request and turns its outcome into `last`.
    CURLcode perform()
    {
        stopped = false;
        const CURLcode rc = run();
        int code = lastServerCode;
        std::string text = lastServerLine;
        why = failure::none;
        if (rc != CURLE_OK) {
            std::string cause = errorBuffer[0] ? errorBuffer : curl_easy_strerror(rc);
            if (rc == CURLE_ABORTED_BY_CALLBACK) {
                if (stopped)
                    cause = "stopped by the caller";
                else if (tooSlow)
                    cause = "transfer slower than " + std::to_string(settings.minBytesPerSecond)
                            + " bytes per second";
                else
                    cause = "no answer from the server within " + std::to_string(settings.timeoutMs) + " ms";
            }
            // Only a refusal by the server keeps its code: a positive last answer does not
            // make a failed request positive.
            if (code < 400) {
                code = 0;
                text = cause;
            }
            why = stopped ? failure::stopped
                : tooSlow ? failure::too_slow
                : code >= 400 ? failure::refused
                : failure::no_answer;
            if (why != failure::refused)
                freshNext = true;
        }
        last = reply(code, text);
        return rc;
    }

    static int onProgress(void* self, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal,
                          curl_off_t ulnow)
    {
        auto* d = static_cast<Private*>(self);
        if (d->stopCheck && d->stopCheck()) {
            d->stopped = true;
            return 1;
        }
        (void)dltotal;
        const auto now = std::chrono::steady_clock::now();
        const curl_off_t bytes = dlnow + ulnow;
        if (bytes != d->lastBytes) {
            d->lastBytes = bytes;
            d->lastActivity = now;
            if (bytes > 0 && !d->rateStarted) {
                d->rateStarted = true;
                d->rateStart = now;
                d->rateWindowStart = now;
            }
        }
        if (d->rateStarted && d->settings.minBytesPerSecond > 0) {
            if (dlnow > 0 ? d->downloadTooSlow(now, dlnow) : d->uploadTooSlow(now, ulnow, ultotal)) {
                d->tooSlow = true;
                return 1;
            }
            return 0;
        }
        const auto idle =
            std::chrono::duration_cast<std::chrono::milliseconds>(now - d->lastActivity).count();
        return idle > d->settings.timeoutMs ? 1 : 0;
    }

    static long long msBetween(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(b - a).count();
    }

    // Before the first byte silence is caught as a time-out.  A download is judged by its
    // average since the first byte, less one time-out of grace: a throttling server sends a
    // burst and then nothing for long seconds, which is not the end.  What it received is
    // real progress, so a stall is bounded by the bytes so far at the minimum rate.
    bool downloadTooSlow(std::chrono::steady_clock::time_point now, curl_off_t received) const
    {
        const long long dueMs = msBetween(rateStart, now) - settings.timeoutMs;
        return dueMs > 0 && received * 1000 < curl_off_t(settings.minBytesPerSecond) * dueMs;
    }

    // An upload's count is what the socket took, which runs ahead of the server by what the
    // buffers hold: each window of one time-out must carry the minimum rate's bytes.  Once
    // the last byte is handed over, the server still takes in the last window's burst (on a
    // small file the whole file) before its final answer: that wait is allowed those bytes
    // at the minimum rate, plus one time-out.
    bool uploadTooSlow(std::chrono::steady_clock::time_point now, curl_off_t handed, curl_off_t total)
    {
        const curl_off_t rate = settings.minBytesPerSecond;
        if (total > 0 && handed >= total) {
            if (!uploadHandedOver) {
                uploadHandedOver = true;
                handedOverAt = now;
                unconfirmed = handed - rateWindowBytes;
            }
            return msBetween(handedOverAt, now) > settings.timeoutMs + unconfirmed * 1000 / rate;
        }
        const long long windowMs = msBetween(rateWindowStart, now);
        if (windowMs < settings.timeoutMs)
            return false;
        if ((handed - rateWindowBytes) * 1000 < rate * windowMs)
            return true;
        rateWindowStart = now;
        rateWindowBytes = handed;
        return false;
    }

    static size_t onHeader(char* data, size_t size, size_t count, void* self)
    {
        auto* d = static_cast<Private*>(self);
        const size_t n = size * count;
        std::string line(data, n);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        d->lastActivity = std::chrono::steady_clock::now();
        // Server replies start with a three-digit code; curl also passes its own header
        // lines (sizes of files) this way.
        if (line.size() >= 3 && std::isdigit(static_cast<unsigned char>(line[0]))
            && std::isdigit(static_cast<unsigned char>(line[1]))
            && std::isdigit(static_cast<unsigned char>(line[2]))
            && (line.size() == 3 || line[3] == ' ' || line[3] == '-')) {
            d->lastServerCode = std::atoi(line.substr(0, 3).c_str());
            if (d->lastServerCode == 213)
                d->sizeAnswered = true;
            d->lastServerLine = line;
        }
        return n;
    }

    static int onDebug(CURL*, curl_infotype type, char* data, size_t size, void* self)
    {
        auto* d = static_cast<Private*>(self);
        const char* prefix = nullptr;
        switch (type) {
        case CURLINFO_TEXT: prefix = "* "; break;
        case CURLINFO_HEADER_IN: prefix = "< "; break;
        case CURLINFO_HEADER_OUT: prefix = "> "; break;
        default: return 0; // data is not traced
        }
        for (const std::string& line : detail::parseLines(std::string(data, size)))
            d->trace(prefix + detail::maskSecret(line));
        return 0;
    }

    // A download's receiving file and the most it may take.
    struct DownloadSink
    {
        TarvixUtil::ReplacingFile* file;
        std::size_t maxBytes;
        std::size_t received = 0;
        bool tooLarge = false;
    };

    static size_t onWrite(char* data, size_t size, size_t count, void* sink)
    {
        const size_t n = size * count;
        auto* s = static_cast<DownloadSink*>(sink);
        if (n > s->maxBytes - s->received) {
            s->tooLarge = true;
            return 0; // ends the transfer
        }
        s->received += n;
        return s->file->write(data, n) ? n : 0;
    }

    static size_t onDiscard(char*, size_t size, size_t count, void*)
    {
        return size * count;
    }

    static size_t onWriteString(char* data, size_t size, size_t count, void* sink)
    {
        static_cast<std::string*>(sink)->append(data, size * count);
        return size * count;
    }

    static size_t onRead(char* buffer, size_t size, size_t count, void* source)
    {
        return std::fread(buffer, size, count, static_cast<std::FILE*>(source));
    }

    bool refuse(const std::string& text, failure reason = failure::local)
    {
        last = reply(0, text);
        why = reason;
        return false;
    }

    // Sends `commands` in the login folder, one after the other, stopping at the first
    // refusal.  Paths in them are relative to the login folder, as everywhere else.
    bool command(const std::vector<std::string>& commands)
    {
        if (!connected)
            return refuse("not connected");
        curl_slist* list = nullptr;
        for (const std::string& c : commands)
            list = curl_slist_append(list, c.c_str());
        // The request's own folder is the login folder, so the commands, sent after curl
        // has changed into it, see paths as the transfers do.
        prepare(detail::makeUrl(host, port, std::string(), true));
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTQUOTE, list);
        const CURLcode rc = perform();
        curl_easy_setopt(curl, CURLOPT_POSTQUOTE, nullptr);
        curl_slist_free_all(list);
        return rc == CURLE_OK;
    }

    // The raw answer to NLST (namesOnly) or LIST of `folder`.
    bool list(const std::string& folder, bool namesOnly, std::string& data)
    {
        prepare(detail::makeUrl(host, port, folder, true));
        curl_easy_setopt(curl, CURLOPT_DIRLISTONLY, namesOnly ? 1L : 0L);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Private::onWriteString);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &data);
        return perform() == CURLE_OK;
    }

    std::string user;
    std::string password;
};

client::client(int transferMode, int transferType, bool quitOnClose)
    : d(new Private)
{
    initCurlOnce();
    d->transferMode = transferMode;
    d->transferType = transferType;
    d->quitOnClose = quitOnClose;
    d->settings = get_client_settings();
    d->curl = curl_easy_init();
    d->multi = curl_multi_init();
}

client::~client()
{
    if (d->curl)
        curl_easy_cleanup(d->curl);
    if (d->multi)
        curl_multi_cleanup(d->multi); // sends QUIT on a live connection
}

reply client::connect(const std::string& host, int port, const std::string& user,
                      const std::string& password)
{
    d->connected = false;
    if (!d->curl) {
        d->refuse("FTP library not initialised");
        return d->last;
    }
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
    d->host = host;
    d->port = usedPort;
    d->user = user;
    d->password = password;

    d->prepare(detail::makeUrl(d->host, d->port, std::string(), true));
    curl_easy_setopt(d->curl, CURLOPT_NOBODY, 1L); // log in, transfer nothing
    const CURLcode rc = d->perform();
    d->connected = rc == CURLE_OK;
    if (d->connected && !d->last.is_positive())
        d->last = reply(230, d->last.get_status_string());
    return d->last;
}

bool client::is_connected() const
{
    return d->connected;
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
    d->prepare(detail::makeUrl(d->host, d->port, remote, false));
    curl_easy_setopt(d->curl, CURLOPT_NOBODY, 1L); // SIZE
    const CURLcode sizeRc = d->perform();
    if (d->sizeAnswered && sizeRc == CURLE_OK)
        return presence::present;
    // No answer at all (time-out, lost connection, stopped): asking on would only wait again.
    if (d->stopped || d->last.get_code() == 0)
        return presence::unknown;

    // A listing of the folder that lacks the name proves the file absent.  One that has it
    // does not prove a file: a folder of that name is listed as well.
    const std::size_t slash = remote.find_last_of('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : remote.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? remote : remote.substr(slash + 1);
    std::string data;
    const bool answered = detail::isSafePath(folder) && d->list(folder, true, data) && d->last.is_positive();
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
    if (d->stopped || d->last.get_code() == 0)
        return presence::unknown;

    // Ask for the file itself: RETR of the whole path (no SIZE before it, no change of
    // folder), so that a 550 can only be the download's own refusal.  The first bytes
    // are enough; the transfer is cut there.
    struct Probe
    {
        bool gotData = false;
        static size_t onWrite(char*, size_t size, size_t count, void* self)
        {
            static_cast<Probe*>(self)->gotData = size * count > 0;
            return 0; // enough: ends the transfer
        }
    } probe;
    d->prepare(detail::makeUrl(d->host, d->port, remote, false));
    curl_easy_setopt(d->curl, CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
    curl_easy_setopt(d->curl, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
    curl_easy_setopt(d->curl, CURLOPT_WRITEFUNCTION, &Probe::onWrite);
    curl_easy_setopt(d->curl, CURLOPT_WRITEDATA, &probe);
    const CURLcode rc = d->perform();
    if (rc == CURLE_OK || (rc == CURLE_WRITE_ERROR && probe.gotData)) {
        d->last = reply(213, "file present");
        return presence::present;
    }
    // A name the listing showed and the server will not send is a folder or a file it
    // keeps from this account: not a file to take for missing.
    if (rc == CURLE_REMOTE_FILE_NOT_FOUND && d->last.get_code() == 550 && !listed)
        return presence::absent;
    return presence::unknown;
}

std::string client::file_stamp(const std::string& remote)
{
    if (!d->connected || remote.empty() || remote.back() == '/' || !detail::isSafePath(remote))
        return std::string();
    d->prepare(detail::makeUrl(d->host, d->port, remote, false));
    curl_easy_setopt(d->curl, CURLOPT_NOBODY, 1L);   // SIZE, and MDTM for the time
    curl_easy_setopt(d->curl, CURLOPT_FILETIME, 1L);
    if (d->perform() != CURLE_OK)
        return std::string();
    curl_off_t time = -1;
    curl_off_t size = -1;
    curl_easy_getinfo(d->curl, CURLINFO_FILETIME_T, &time);
    curl_easy_getinfo(d->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size);
    if (time < 0 && size < 0)
        return std::string();
    return std::to_string(static_cast<long long>(time)) + "/" + std::to_string(static_cast<long long>(size));
}

long long client::file_time(const std::string& remote)
{
    if (!d->connected || remote.empty() || remote.back() == '/' || !detail::isSafePath(remote))
        return -1;
    d->prepare(detail::makeUrl(d->host, d->port, remote, false));
    curl_easy_setopt(d->curl, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(d->curl, CURLOPT_FILETIME, 1L);
    if (d->perform() != CURLE_OK)
        return -1;
    curl_off_t time = -1;
    curl_easy_getinfo(d->curl, CURLINFO_FILETIME_T, &time);
    return time < 0 ? -1 : static_cast<long long>(time);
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
    Private::DownloadSink sink{&file, maxBytes};
    auto retrieve = [&](bool withSize) {
        d->prepare(detail::makeUrl(d->host, d->port, remote, false));
        // Without SIZE before RETR: a server that refuses SIZE with 550 (pyftpdlib in ASCII
        // mode, others for their own reasons) would make the download fail as "no such file".
        if (!withSize)
            curl_easy_setopt(d->curl, CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
        curl_easy_setopt(d->curl, CURLOPT_WRITEFUNCTION, &Private::onWrite);
        curl_easy_setopt(d->curl, CURLOPT_WRITEDATA, &sink);
        return d->perform();
    };
    CURLcode rc = retrieve(true);
    if (rc == CURLE_REMOTE_FILE_NOT_FOUND && sink.received == 0 && !d->stopped)
        rc = retrieve(false); // the 550 may have been SIZE's: RETR answers for itself
    if (rc != CURLE_OK) {
        // The temporary file is discarded, the local path keeps its content.
        if (sink.tooLarge)
            d->refuse("remote file larger than " + std::to_string(maxBytes) + " bytes", failure::too_large);
        return false;
    }
    if (!file.commit())
        return d->refuse("cannot store the local file");
    d->why = failure::none;
    return true;
}

bool client::upload_file_auto(const std::string& local, const std::string& remote)
{
    if (!d->connected)
        return d->refuse("not connected");
    if (remote.empty() || remote.back() == '/' || !detail::isSafePath(remote))
        return d->refuse("invalid file name");
    if (!FileExist(local))
        return d->refuse("local file missing");
    std::FILE* in = std::fopen(local.c_str(), "rb");
    if (!in)
        return d->refuse("cannot read the local file");
    std::fseek(in, 0, SEEK_END);
    const long size = std::ftell(in);
    std::fseek(in, 0, SEEK_SET);
    d->prepare(detail::makeUrl(d->host, d->port, remote, false));
    curl_easy_setopt(d->curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(d->curl, CURLOPT_READFUNCTION, &Private::onRead);
    curl_easy_setopt(d->curl, CURLOPT_READDATA, in);
    if (size >= 0)
        curl_easy_setopt(d->curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
    // The final answer comes once the server has taken in what the socket buffers hold,
    // which can be the whole file: its wait is allowed the file at the minimum rate (the
    // rate check ends it first, as too slow), beyond the usual time-out.
    if (size > 0 && d->settings.minBytesPerSecond > 0) {
        const long long allowanceMs = 2LL * d->settings.timeoutMs + size * 1000LL / d->settings.minBytesPerSecond;
        curl_easy_setopt(d->curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>((allowanceMs + 999) / 1000));
    }
    const CURLcode rc = d->perform();
    const bool readFailed = std::ferror(in) != 0;
    std::fclose(in);
    if (rc == CURLE_OK && readFailed)
        return d->refuse("cannot read the local file");
    return rc == CURLE_OK;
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
                                    const std::function<bool()>& beforeRename)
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
        if (d->connected && why != failure::local && !removed(temporary)) {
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
    const std::string tag = new_upload_tag();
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
