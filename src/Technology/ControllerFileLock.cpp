#include "ControllerFileLock.h"

#include "ControllerFileLease.h"
#include "PendantIdentity.h"

#include <TarvixUtil/FileSystem.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {
std::mutex g_timesMutex;
ControllerFileLock::Times g_times;

// The saves of this program that hold a lock now, by token: a lock of this pendant's own
// that none of them holds is left over.
std::mutex g_heldMutex;
std::set<std::string> g_held;

// Locks this program could not remove (the server could not be reached), by server.
struct LeftLock {
    std::string folder;
    LockOwner owner;
};
std::mutex g_leftMutex;
std::map<std::string, std::vector<LeftLock>> g_left;

bool heldHere(const std::string& save)
{
    std::lock_guard<std::mutex> lock(g_heldMutex);
    return g_held.count(save) > 0;
}

std::string baseName(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Runs `work` with the client's stop check set aside: what cleans up is never cut short.
template <typename F>
auto unstoppable(ftp::client& client, F work)
{
    const std::function<bool()> stop = client.stop_check();
    client.set_stop_check(nullptr);
    auto result = work();
    client.set_stop_check(stop);
    return result;
}
} // namespace

ControllerFileLock::Times ControllerFileLock::defaultTimes()
{
    std::lock_guard<std::mutex> lock(g_timesMutex);
    return g_times;
}

void ControllerFileLock::setDefaultTimes(const Times& times)
{
    std::lock_guard<std::mutex> lock(g_timesMutex);
    g_times = times;
}

ControllerFileLock::ControllerFileLock(ftp::client& client, std::string remote, std::string scratch, Times times)
    : m_client(client), m_remote(std::move(remote)), m_scratch(std::move(scratch)), m_times(times)
{
}

ControllerFileLock::~ControllerFileLock()
{
    release();
}

std::string ControllerFileLock::lockFolder(const std::string& remote, bool dotted)
{
    if (!dotted)
        return remote + ".lock";
    const std::size_t slash = remote.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    return remote.substr(0, nameStart) + "." + remote.substr(nameStart) + ".lock";
}

ControllerFileLock::Owner ControllerFileLock::readOwner(const std::string& folder, std::string& bytes)
{
    bytes.clear();
    if (!TarvixUtil::MakeParentFolder(m_scratch))
        return Owner::Unknown;
    const bool fetched = m_client.download_file_auto(m_scratch, folder + "/owner", 1024);
    const bool readable = fetched && TarvixUtil::ReadAllTextFromFile(m_scratch, bytes, 1024);
    TarvixUtil::FileDelete(m_scratch);
    if (readable)
        return Owner::Another;
    // Only "no such file" says there is none: a busy or closing server (421, 450) proves
    // nothing.
    if (!fetched && m_client.last_failure() == ftp::failure::refused && m_client.last_reply().get_code() == 550)
        return Owner::None;
    return Owner::Unknown;
}

ControllerFileLock::Owner ControllerFileLock::ownerNow()
{
    std::string bytes;
    const Owner owner = readOwner(m_folder, bytes);
    if (owner != Owner::Another)
        return owner;
    return LockOwner::of(bytes) == LockOwner{m_self, m_save} ? Owner::Mine : Owner::Another;
}

bool ControllerFileLock::takeOver(const std::string& seen)
{
    // Moved aside under a name of this pendant's own: of several pendants that judged it
    // dead at once, one gets it.  What was moved must still be the lock judged dead (its
    // owner file as it was seen); a lock renewed or taken meanwhile goes back.
    const std::string aside = m_folder + "." + ftp::client::new_upload_tag() + ".stale";
    if (!m_client.rename_file(m_folder, aside))
        return false;
    std::string now;
    const Owner owner = readOwner(aside, now);
    const bool same = owner == Owner::Another ? now == seen : owner == Owner::None && seen.empty();
    if (!same) {
        m_client.rename_file(aside, m_folder);
        return false;
    }
    if (owner == Owner::Another)
        m_client.delete_file(aside + "/owner");
    m_client.remove_folder(aside);
    return true;
}

bool ControllerFileLock::removeLeftBehind()
{
    std::vector<LeftLock> left;
    {
        std::lock_guard<std::mutex> lock(g_leftMutex);
        left.swap(g_left[m_client.server_name()]);
    }
    std::vector<LeftLock> still;
    for (const LeftLock& l : left) {
        std::string bytes;
        switch (readOwner(l.folder, bytes)) {
        case Owner::Another:
            if (LockOwner::of(bytes) == l.owner && !(m_client.delete_file(l.folder + "/owner")
                                                      && m_client.remove_folder(l.folder)))
                still.push_back(l);
            break;
        case Owner::None: break; // gone, or taken meanwhile and not named yet: not this one
        case Owner::Mine:
        case Owner::Unknown: still.push_back(l); break;
        }
    }
    if (!still.empty()) {
        std::lock_guard<std::mutex> lock(g_leftMutex);
        auto& list = g_left[m_client.server_name()];
        list.insert(list.end(), still.begin(), still.end());
    }
    return still.empty();
}

void ControllerFileLock::report(int secondsLeft)
{
    if (m_report)
        m_report(secondsLeft);
}

ControllerFileLock::Taken ControllerFileLock::take(const std::string& freshFile)
{
    release();
    m_refusedByServer = false;
    m_failure = ftp::failure::none;
    unstoppable(m_client, [this] { return removeLeftBehind(); });
    const std::string fresh = baseName(freshFile);
    m_folder = lockFolder(m_remote, fresh.empty() || fresh.front() == '.');
    const std::string owner = m_folder + "/owner";
    m_self = pendantIdentity();
    const std::string& self = m_self;
    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    const auto deadline = start + std::chrono::milliseconds(m_times.waitMs);
    const auto lease = std::chrono::milliseconds(m_times.leaseMs);
    bool sawOwner = false;
    bool emptyRemoved = false;
    bool waited = false;
    long long freshTime = -2; // not asked yet
    // The owner file as last seen, and since when (this pendant's clock) it has not changed.
    std::string seen;
    bool seenAny = false;
    auto unchangedSince = start;
    int unread = 0; // owner reads in a row that proved nothing
    // Till the next look, telling the operator how long the wait may still last.
    const auto pause = [&](clock::time_point now) {
        waited = true;
        report(int(std::chrono::duration_cast<std::chrono::seconds>(deadline - now).count()) + 1);
        const auto wakeAt = std::min(deadline, clock::now() + std::chrono::milliseconds(m_times.pollMs));
        while (clock::now() < wakeAt && !m_client.stop_requested())
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    };
    const auto finish = [&](Taken taken) {
        if (waited)
            report(-1);
        return taken;
    };
    for (;;) {
        if (m_client.stop_requested()) {
            m_failure = ftp::failure::stopped;
            return finish(Taken::Failed);
        }
        if (m_client.make_folder(m_folder)) {
            m_held = true;
            m_save = ftp::client::new_upload_tag();
            {
                std::lock_guard<std::mutex> lock(g_heldMutex);
                g_held.insert(m_save);
            }
            m_lease = std::make_unique<ControllerFileLease>(
                m_client, owner, m_scratch + ".lease", LockOwner{self, m_save},
                std::chrono::milliseconds(m_times.renewMs), lease);
            if (m_lease->start())
                return finish(Taken::Held);
            m_failure = m_lease->failure();
            release();
            return finish(Taken::Failed);
        }
        if (m_client.last_failure() != ftp::failure::refused) {
            m_failure = m_client.last_failure();
            return finish(Taken::Failed);
        }
        // Taken (or refused): by whom, and is it still alive.
        std::string bytes;
        const Owner state = readOwner(m_folder, bytes);
        // A read that met a renewal (the file changed size while it came) proves nothing
        // either way: asked again at the next look, up to a few times in a row.
        unread = state == Owner::Unknown ? unread + 1 : 0;
        if (state == Owner::Unknown && (unread > 3 || m_client.last_failure() == ftp::failure::stopped)) {
            m_failure = m_client.last_failure() == ftp::failure::none ? ftp::failure::no_answer : m_client.last_failure();
            return finish(Taken::Failed);
        }
        const auto now = clock::now();
        if (state == Owner::Unknown) {
            pause(now);
            continue;
        }
        if (!seenAny || bytes != seen) {
            seen = bytes;
            seenAny = true;
            unchangedSince = now;
        }
        const LockOwner holder = LockOwner::of(bytes);
        sawOwner = sawOwner || state == Owner::Another;
        // The holder's own lease where it announces a longer one (a server that paces small
        // transfers), within reason.
        const auto judged = std::max<std::chrono::milliseconds>(
            lease, std::chrono::milliseconds(std::min<long long>(holder.leaseMs, 120000)));
        // A lock of this pendant's own that no save of this program holds is left over.
        bool dead = holder.named() && holder.pendant == self && !heldHere(holder.save);
        if (!dead && state == Owner::Another && !freshFile.empty()) {
            if (freshTime == -2)
                freshTime = m_client.file_time(freshFile);
            const long long since = freshTime >= 0 ? m_client.file_time(owner) : -1;
            dead = since >= 0 && std::chrono::seconds(freshTime - since) > judged;
        }
        dead = dead || now - unchangedSince >= judged;
        if (dead) {
            if (state == Owner::Another) {
                if (takeOver(bytes))
                    continue;
                seenAny = false;
            } else if (!emptyRemoved && m_client.remove_folder(m_folder)) {
                // Never named in a lease: left empty by a pendant that died right after
                // creating it (a folder that is not empty is not removed).
                emptyRemoved = true;
                continue;
            } else if (!sawOwner) {
                // No lock at all, and a server that does not allow the folder.
                m_refusedByServer = true;
                m_failure = ftp::failure::refused;
                return finish(Taken::Failed);
            }
        }
        if (now >= deadline) {
            if (sawOwner)
                return finish(Taken::Busy);
            if (!emptyRemoved && m_client.remove_folder(m_folder)) {
                emptyRemoved = true;
                continue;
            }
            m_refusedByServer = true;
            m_failure = ftp::failure::refused;
            return finish(Taken::Failed);
        }
        pause(now);
    }
}

bool ControllerFileLock::holds() const
{
    return m_held && m_lease && m_lease->holds();
}

void ControllerFileLock::release()
{
    if (!m_held)
        return;
    m_held = false;
    if (m_lease)
        m_lease->stop();
    m_lease.reset();
    {
        std::lock_guard<std::mutex> lock(g_heldMutex);
        g_held.erase(m_save);
    }
    // Removed even when the operator ended the save; a lock taken over meanwhile as dead
    // (this save outlived its lease) is another pendant's now and stays.
    unstoppable(m_client, [this] {
        const auto leftBehind = [this] {
            std::lock_guard<std::mutex> lock(g_leftMutex);
            g_left[m_client.server_name()].push_back({m_folder, LockOwner{m_self, m_save}});
        };
        const std::string owner = m_folder + "/owner";
        switch (ownerNow()) {
        case Owner::Mine:
            if (!m_client.delete_file(owner) || !m_client.remove_folder(m_folder))
                if (m_client.last_failure() != ftp::failure::refused)
                    leftBehind();
            break;
        case Owner::None:
            // Not named (this save could not write its owner file): a folder that is not
            // empty is not removed.
            m_client.remove_folder(m_folder);
            break;
        case Owner::Unknown: leftBehind(); break;
        case Owner::Another: break;
        }
        return true;
    });
}
