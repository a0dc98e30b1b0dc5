#include "ControllerFileGuard.h"

#include <TarvixUtil/FileSystem.h>

#include <mutex>
#include <set>
#include <sstream>
#include <vector>

ControllerFileGuard::ControllerFileGuard(ftp::client& client, std::string remote, std::size_t maxBytes,
                                         std::string scratch)
    : m_client(client), m_remote(std::move(remote)), m_maxBytes(maxBytes), m_scratch(std::move(scratch)),
      m_lockTimes(ControllerFileLock::defaultTimes())
{
}

ControllerFileGuard::Check ControllerFileGuard::stillHolds(const ControllerFileSnapshot& read)
{
    m_shortCopy = false;
    if (!read) {
        switch (m_client.file_presence(m_remote)) {
        case ftp::presence::absent: return Check::Same;
        case ftp::presence::present: return Check::Changed;
        case ftp::presence::unknown: return Check::Unknown;
        }
        return Check::Unknown;
    }
    if (!TarvixUtil::MakeParentFolder(m_scratch))
        return Check::Unknown;
    // A slow link takes seconds to bring the file, and another party's rename may land
    // meanwhile: its time and size, asked before and after, tell (to the second).
    const std::string stampBefore = m_client.file_stamp(m_remote);
    if (!m_client.download_file_auto(m_scratch, m_remote, m_maxBytes)) {
        // Past the bound a file of this kind may have: not the one read, which was within it.
        if (m_client.last_failure() == ftp::failure::too_large)
            return Check::Changed;
        // Refused: a file that is gone has changed; any other refusal proves nothing.
        if (m_client.last_failure() == ftp::failure::refused && m_client.last_reply().get_code() == 550)
            return m_client.file_presence(m_remote) == ftp::presence::absent ? Check::Changed : Check::Unknown;
        return Check::Unknown;
    }
    std::string now;
    const bool readable = TarvixUtil::ReadAllTextFromFile(m_scratch, now, m_maxBytes);
    TarvixUtil::FileDelete(m_scratch);
    if (!readable)
        return Check::Unknown;
    if (now == *read) {
        if (stampBefore.empty())
            return Check::Same;
        const std::string stampAfter = m_client.file_stamp(m_remote);
        if (stampAfter.empty())
            return Check::Unknown;
        return stampAfter == stampBefore ? Check::Same : Check::Changed;
    }
    // The first bytes of the file expected and nothing more: most likely a transfer cut
    // short (a server that says 226 whatever reached the client), which proves nothing.
    if (now.size() < read->size() && read->compare(0, now.size(), now) == 0) {
        m_shortCopy = true;
        return Check::Unknown;
    }
    return Check::Changed;
}

ControllerFileGuard::Result ControllerFileGuard::refused(Check check) const
{
    Result r;
    r.outcome = check == Check::Changed ? Outcome::Changed : Outcome::NotChecked;
    r.failure = m_client.last_failure();
    r.shortCopy = m_shortCopy;
    // Ended by the operator before anything was renamed: not sent, and nothing to check.
    if (r.outcome == Outcome::NotChecked && r.failure == ftp::failure::stopped)
        r.outcome = Outcome::NotSent;
    return r;
}

ControllerFileGuard::Result ControllerFileGuard::notLocked(ControllerFileLock::Taken taken,
                                                           const ControllerFileLock& lock)
{
    Result r;
    r.failure = lock.failure();
    if (taken == ControllerFileLock::Taken::Busy)
        r.outcome = Outcome::Busy;
    else if (r.failure != ftp::failure::stopped)
        r.outcome = Outcome::NotChecked;
    r.lockRefused = lock.refusedByServer();
    return r;
}

ControllerFileGuard::Result ControllerFileGuard::replace(const std::string& local, const ControllerFileSnapshot& read)
{
    Result r;
    std::string sent;
    if (!TarvixUtil::ReadAllTextFromFile(local, sent, m_maxBytes)) {
        r.failure = ftp::failure::local;
        return r;
    }
    // Known to this pendant's next save, should this one be cut off by a kill; what an
    // earlier run left goes now.
    const std::string tag = ftp::client::new_upload_tag();
    journalUpload(tag, true);
    struct Unjournal {
        ControllerFileGuard& guard;
        const std::string& tag;
        ~Unjournal() { guard.journalUpload(tag, false); }
    } unjournal{*this, tag};
    // Held from the check to the read-back (released when it goes out of scope, on every
    // road): another pendant's save of the file waits for it.
    ControllerFileLock lock(m_client, m_remote, m_scratch + ".owner", m_lockTimes);
    lock.setWaitReport(m_waitReport);
    ControllerFileLock::Taken taken = ControllerFileLock::Taken::Held;
    // Checked once the bytes are on the controller: the last moment before the rename.
    Check check = Check::Same;
    Result checkRefusal;
    const ftp::replace_result renamed = m_client.replace_file(local, m_remote, [&] {
        taken = lock.take(m_client.last_temporary_name());
        if (taken != ControllerFileLock::Taken::Held)
            return false;
        check = stillHolds(read);
        // A check that outlived the lease (its renewals did not get through) may have been
        // overtaken by another pendant's save: nothing is renamed on it.
        if (check == Check::Same && !lock.holds()) {
            check = Check::Unknown;
            checkRefusal = refused(check);
            checkRefusal.failure = ftp::failure::no_answer;
            return false;
        }
        if (check != Check::Same)
            checkRefusal = refused(check);
        return check == Check::Same;
    }, tag);
    if (taken != ControllerFileLock::Taken::Held)
        return notLocked(taken, lock);
    if (check != Check::Same)
        return checkRefusal;
    switch (renamed) {
    case ftp::replace_result::replaced: break;
    case ftp::replace_result::not_replaced:
        r.failure = m_client.last_failure();
        return r;
    case ftp::replace_result::unknown:
        r.outcome = Outcome::Unknown;
        r.failure = m_client.last_failure();
        return r;
    }
    // A party that does not take the lock may have renamed after this one: done only when
    // the controller holds what was sent.
    switch (stillHolds(sent)) {
    case Check::Same: r.outcome = Outcome::Sent; return r;
    case Check::Changed: r.outcome = Outcome::Overtaken; return r;
    case Check::Unknown: break;
    }
    r.outcome = Outcome::Unknown;
    r.failure = m_client.last_failure();
    r.shortCopy = m_shortCopy;
    return r;
}

namespace {
// Removes a remote file on every road out of a scope, also after the operator's stop (which
// must not leave it behind).
class RemoteScratch
{
public:
    RemoteScratch(ftp::client& client, std::string name) : m_client(client), m_name(std::move(name)) {}
    ~RemoteScratch()
    {
        if (m_name.empty())
            return;
        const std::function<bool()> stop = m_client.stop_check();
        m_client.set_stop_check(nullptr);
        m_client.delete_file(m_name);
        m_client.set_stop_check(stop);
    }
    const std::string& name() const { return m_name; }
    RemoteScratch(const RemoteScratch&) = delete;
    RemoteScratch& operator=(const RemoteScratch&) = delete;

private:
    ftp::client& m_client;
    std::string m_name;
};
} // namespace

std::string ControllerFileGuard::placeProbe()
{
    // Named as an upload's temporary, and moved to the visible name by a server that refuses
    // names beginning with a dot, as an upload is: the lock's name follows the same choice.
    const std::string local = m_scratch + ".probe";
    const std::string tag = ftp::client::new_upload_tag();
    if (!TarvixUtil::MakeParentFolder(local) || !TarvixUtil::WriteAllTextToFile(local, tag + "\n"))
        return std::string();
    std::string probe = ftp::client::temporary_upload_name(m_remote, tag);
    bool placed = m_client.upload_file_auto(local, probe);
    if (!placed && m_client.last_failure() == ftp::failure::refused && m_client.last_reply().get_code() >= 500) {
        RemoteScratch refused(m_client, probe);
        probe = ftp::client::fallback_upload_name(m_remote, tag);
        placed = m_client.upload_file_auto(local, probe);
    }
    TarvixUtil::FileDelete(local);
    if (!placed) {
        RemoteScratch failed(m_client, probe);
        return std::string();
    }
    return probe;
}

ControllerFileGuard::Result ControllerFileGuard::remove(const ControllerFileSnapshot& read)
{
    // There is no upload to learn the server's naming and clock from: a small file of this
    // removal's own stands in for its temporary (removed on every road).  Without it the
    // lock is waited for under the dotted name and never taken over.
    const RemoteScratch probe(m_client, placeProbe());
    ControllerFileLock lock(m_client, m_remote, m_scratch + ".owner", m_lockTimes);
    lock.setWaitReport(m_waitReport);
    const ControllerFileLock::Taken taken = lock.take(probe.name());
    if (taken != ControllerFileLock::Taken::Held)
        return notLocked(taken, lock);
    const Check check = stillHolds(read);
    if (check != Check::Same)
        return refused(check);
    Result r;
    if (!lock.holds()) {
        r.outcome = Outcome::NotChecked;
        r.failure = ftp::failure::no_answer;
        return r;
    }
    if (!read || m_client.delete_file(m_remote)) {
        r.outcome = Outcome::Sent;
        return r;
    }
    // A DELE whose answer was lost may have been done.
    r.failure = m_client.last_failure();
    r.outcome = r.failure == ftp::failure::no_answer ? Outcome::Unknown : Outcome::NotSent;
    return r;
}

namespace {
// The temporaries of this program's saves under way, by tag: not an earlier run's.
std::mutex g_sendingMutex;
std::set<std::string> g_sending;

} // namespace

void ControllerFileGuard::journalUpload(const std::string& tag, bool add)
{
    // The tags of the uploads of this file that are under way, kept on the pendant beside
    // the local copy: what is still there when a save starts was cut off by a kill.
    const std::string journal = m_scratch + ".sending";
    std::lock_guard<std::mutex> lock(g_sendingMutex);
    std::string text;
    TarvixUtil::ReadAllTextFromFile(journal, text, 64 * 1024);
    std::vector<std::string> kept;
    if (add)
        g_sending.insert(tag);
    else
        g_sending.erase(tag);
    std::istringstream entries(text);
    for (std::string t; std::getline(entries, t);) {
        if (t.empty() || t == tag)
            continue;
        if (!add || g_sending.count(t)) {
            kept.push_back(t);
            continue;
        }
        // Left by an earlier run: its temporary (under either name) goes.
        const bool gone = removeTemporary(ftp::client::temporary_upload_name(m_remote, t))
                          && removeTemporary(ftp::client::fallback_upload_name(m_remote, t));
        if (!gone)
            kept.push_back(t);
    }
    if (add)
        kept.push_back(tag);
    std::string out;
    for (const std::string& t : kept)
        out += t + "\n";
    if (out.empty())
        TarvixUtil::FileDelete(journal);
    else if (TarvixUtil::MakeParentFolder(journal))
        TarvixUtil::WriteAllTextToFile(journal, out);
}

bool ControllerFileGuard::removeTemporary(const std::string& name)
{
    return m_client.delete_file(name)
           || (m_client.last_failure() == ftp::failure::refused && m_client.last_reply().get_code() == 550);
}
