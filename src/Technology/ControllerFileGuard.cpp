#include "ControllerFileGuard.h"

#include <TarvixUtil/FileSystem.h>

ControllerFileGuard::ControllerFileGuard(ftp::client& client, std::string remote, std::size_t maxBytes,
                                         std::string scratch)
    : m_client(client), m_remote(std::move(remote)), m_maxBytes(maxBytes), m_scratch(std::move(scratch))
{
}

ControllerFileGuard::Check ControllerFileGuard::stillHolds(const ControllerFileSnapshot& read)
{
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
    return now == *read ? Check::Same : Check::Changed;
}

ControllerFileGuard::Result ControllerFileGuard::refused(Check check) const
{
    Result r;
    r.outcome = check == Check::Changed ? Outcome::Changed : Outcome::NotChecked;
    r.failure = m_client.last_failure();
    return r;
}

ControllerFileGuard::Result ControllerFileGuard::replace(const std::string& local, const ControllerFileSnapshot& read)
{
    const Check check = stillHolds(read);
    if (check != Check::Same)
        return refused(check);
    Result r;
    switch (m_client.replace_file(local, m_remote)) {
    case ftp::replace_result::replaced: r.outcome = Outcome::Sent; return r;
    case ftp::replace_result::not_replaced: r.outcome = Outcome::NotSent; break;
    case ftp::replace_result::unknown: r.outcome = Outcome::Unknown; break;
    }
    r.failure = m_client.last_failure();
    return r;
}

ControllerFileGuard::Result ControllerFileGuard::remove(const ControllerFileSnapshot& read)
{
    const Check check = stillHolds(read);
    if (check != Check::Same)
        return refused(check);
    Result r;
    if (!read || m_client.delete_file(m_remote)) {
        r.outcome = Outcome::Sent;
        return r;
    }
    // A DELE whose answer was lost may have been done.
    r.failure = m_client.last_failure();
    r.outcome = r.failure == ftp::failure::no_answer ? Outcome::Unknown : Outcome::NotSent;
    return r;
}
