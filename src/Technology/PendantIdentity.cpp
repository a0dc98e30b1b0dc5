#include "PendantIdentity.h"

#include <PendantPath.h>
#include <TarvixUtil/FileSystem.h>
#include <TarvixUtil/Ftp.h>

#include <QFile>

#include <cctype>
#include <map>
#include <mutex>

#include <unistd.h>

namespace {
bool plainName(const std::string& name)
{
    if (name.empty() || name.size() > 64)
        return false;
    for (unsigned char c : name)
        if (!std::isalnum(c) && c != '-')
            return false;
    return true;
}

std::string readName(const std::string& path)
{
    std::string bytes;
    if (!TarvixUtil::ReadAllTextFromFile(path, bytes, 256))
        return std::string();
    while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r'))
        bytes.pop_back();
    return plainName(bytes) ? bytes : std::string();
}
} // namespace

std::string pendantIdentity()
{
    static std::mutex mutex;
    static const std::string forThisRun = "run-" + ftp::client::new_upload_tag();
    // Once read it stays for the run, also while the file cannot be read (no file handles
    // left, a failing disk).
    static std::map<std::string, std::string> known;
    std::lock_guard<std::mutex> lock(mutex);
    const std::string path =
        QFile::encodeName(Pendara::pendantPath(QStringLiteral("/home/vyx/vyxcfg/pendantIdentity"))).toStdString();
    const auto k = known.find(path);
    if (k != known.end())
        return k->second;
    std::string name = readName(path);
    if (!name.empty())
        return known[path] = name;
    // Written whole beside it, then linked under its name only if none is there yet: of two
    // program copies drawing at once, both keep the first one's.
    const std::string drawn = ftp::client::new_upload_tag();
    const std::string beside = path + ".new-" + std::to_string(::getpid());
    if (TarvixUtil::MakeParentFolder(path) && TarvixUtil::WriteAllTextToFile(beside, drawn + "\n")) {
        (void)::link(beside.c_str(), path.c_str());
        TarvixUtil::FileDelete(beside);
    }
    name = readName(path);
    return known[path] = name.empty() ? forThisRun : name;
}
