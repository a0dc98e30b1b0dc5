#include "ControllerFileLock.h"

#include <TarvixUtil/FileSystem.h>

#include <chrono>
#include <mutex>
#include <thread>

namespace {
std::mutex g_timesMutex;
ControllerFileLock::Times g_times;

std::string baseName(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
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

bool ControllerFileLock::nameSelf()
{
    const std::string owner = m_folder + "/owner";
    m_ownerToken = ftp::client::new_upload_tag() + "\n";
    const bool written = TarvixUtil::MakeParentFolder(m_scratch) && TarvixUtil::WriteAllTextToFile(m_scratch, m_ownerToken);
    const bool sent = written && m_client.upload_file_auto(m_scratch, owner);
    TarvixUtil::FileDelete(m_scratch);
    return sent;
}

ControllerFileLock::Owner ControllerFileLock::ownerNow()
{
    // By its bytes: another pendant's owner file, written in the same second with as many
    // bytes, has the same time and size.
    const std::string owner = m_folder + "/owner";
    if (!TarvixUtil::MakeParentFolder(m_scratch))
        return Owner::Unknown;
    const bool fetched = m_client.download_file_auto(m_scratch, owner, 1024);
    std::string bytes;
    const bool readable = fetched && TarvixUtil::ReadAllTextFromFile(m_scratch, bytes, 1024);
    TarvixUtil::FileDelete(m_scratch);
    if (readable)
        return bytes == m_ownerToken ? Owner::Mine : Owner::Another;
    if (fetched || m_client.last_failure() != ftp::failure::refused)
        return Owner::Unknown;
    return Owner::None;
}

bool ControllerFileLock::takeOver(const std::string& stamp)
{
    // Moved aside under a name of this pendant's own: of several pendants that judged it
    // dead at once, one gets it.  What was moved must still be the lock judged dead; a lock
    // another pendant took meanwhile goes back.
    const std::string aside = m_folder + "." + ftp::client::new_upload_tag() + ".stale";
    if (!m_client.rename_file(m_folder, aside))
        return false;
    if (m_client.file_stamp(aside + "/owner") != stamp) {
        m_client.rename_file(aside, m_folder);
        return false;
    }
    m_client.delete_file(aside + "/owner");
    m_client.remove_folder(aside);
    return true;
}

ControllerFileLock::Taken ControllerFileLock::take(const std::string& freshFile)
{
    release();
    m_refusedByServer = false;
    m_failure = ftp::failure::none;
    const std::string fresh = baseName(freshFile);
    m_folder = lockFolder(m_remote, fresh.empty() || fresh.front() == '.');
    const std::string owner = m_folder + "/owner";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_times.waitMs);
    bool sawOwner = false;
    bool emptyRemoved = false;
    for (;;) {
        if (m_client.stop_requested()) {
            m_failure = ftp::failure::stopped;
            return Taken::Failed;
        }
        if (m_client.make_folder(m_folder)) {
            m_held = true;
            if (nameSelf())
                return Taken::Held;
            m_failure = m_client.last_failure();
            release();
            return Taken::Failed;
        }
        if (m_client.last_failure() != ftp::failure::refused) {
            m_failure = m_client.last_failure();
            return Taken::Failed;
        }
        // Taken (or refused): by whom, and since when on the server's clock.
        const long long since = m_client.file_time(owner);
        if (since >= 0) {
            sawOwner = true;
            const std::string stamp = m_client.file_stamp(owner);
            const long long now = freshFile.empty() ? -1 : m_client.file_time(freshFile);
            if (now >= 0 && now - since > m_times.staleSeconds && takeOver(stamp))
                continue;
        } else if (m_client.last_failure() != ftp::failure::refused) {
            m_failure = m_client.last_failure();
            return Taken::Failed;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            if (sawOwner)
                return Taken::Busy;
            // Never named in all that time: a lock left empty by a pendant that died right
            // after creating it (a folder that is not empty is not removed), or no lock at
            // all and a server that does not allow the folder.
            if (!emptyRemoved && m_client.remove_folder(m_folder)) {
                emptyRemoved = true;
                continue;
            }
            m_refusedByServer = true;
            m_failure = ftp::failure::refused;
            return Taken::Failed;
        }
        const auto pause = std::chrono::milliseconds(m_times.pollMs);
        const auto wakeAt = std::min(deadline, std::chrono::steady_clock::now() + pause);
        while (std::chrono::steady_clock::now() < wakeAt && !m_client.stop_requested())
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void ControllerFileLock::release()
{
    if (!m_held)
        return;
    m_held = false;
    // Removed even when the operator ended the save; a lock taken over meanwhile as dead
    // (this save outlived the bound) is another pendant's now and stays.
    const std::function<bool()> stop = m_client.stop_check();
    m_client.set_stop_check(nullptr);
    const std::string owner = m_folder + "/owner";
    switch (ownerNow()) {
    case Owner::Mine:
        m_client.delete_file(owner);
        m_client.remove_folder(m_folder);
        break;
    case Owner::None:
        // Not named (this save could not write its owner file): a folder that is not empty
        // is not removed.
        m_client.remove_folder(m_folder);
        break;
    case Owner::Another:
    case Owner::Unknown:
        break;
    }
    m_client.set_stop_check(stop);
}
