/*
 * File helpers that take UTF-8 paths and report failure by returning false. Functions that change
 * the disk ask sandbox::check() first and stop if it refuses. Contents are written through
 * ReplacingFile, where success needs open, write and commit all to succeed. Copying is built on
 * the bounded read, so its limit applies there too.
 */
#include <TarvixUtil/FileSystem.h>

#include <TarvixUtil/Sandbox.h>

#include <TarvixUtil/ReplacingFile.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace TarvixUtil {

// Follows symbolic links, so a link to a regular file counts. An error while looking gives false.
bool FileExist(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(fs::u8path(path), ec);
}

bool DirectoryExist(std::string path)
{
    std::error_code ec;
    return !path.empty() && fs::is_directory(fs::u8path(path), ec);
}

bool DirectoryDelete(const std::string& path)
{
    // Guard against wiping the working folder or the whole tree by an empty or short name.
    const fs::path normal = fs::u8path(path).lexically_normal();
    // The normalized form also catches detours: "a/.." becomes "." and is refused.
    if (path.empty() || normal == "." || normal == ".." || normal == "/" || normal == "./"
        || normal == "../" || normal.empty())
        return false;
    if (!sandbox::check("DirectoryDelete", path))
        return false;
    std::error_code ec;
    const fs::path p = fs::u8path(path);
    // A link to a folder is refused, so neither the link nor the folder behind it is removed.
    if (fs::is_symlink(p, ec) || !fs::is_directory(p, ec))
        return false;
    fs::remove_all(p, ec);
    return !ec && !fs::exists(fs::symlink_status(p, ec));
}

bool FileCopy(const std::string& from, const std::string& to, bool failIfExists)
{
    if (!sandbox::check("FileCopy", to))
        return false;
    if (!FileExist(from))
        return false;
    std::error_code ec;
    if (fs::is_directory(fs::u8path(to), ec))
        return false;
    // symlink_status() looks at the link itself, so even a link whose target is missing counts as
    // existing.
    if (failIfExists && fs::exists(fs::symlink_status(fs::u8path(to), ec)))
        return false;
    std::string content;
    // The source is read completely before the target is opened, so a failed read leaves the
    // target alone. A source above the default maxBytes is not copied.
    if (!ReadAllTextFromFile(from, content))
        return false;
    ReplacingFile out(to);
    return out.isOpen() && out.write(content.data(), content.size()) && out.commit();
}

bool FileDelete(const std::string& path)
{
    if (path.empty() || !sandbox::check("FileDelete", path))
        return false;
    std::error_code ec;
    const fs::path p = fs::u8path(path);
    const fs::file_status st = fs::symlink_status(p, ec);
    // Not following links means a link is deleted rather than its target. Folders are turned away
    // here because fs::remove() would delete an empty one.
    if (ec || !fs::exists(st) || fs::is_directory(st))
        return false;
    return fs::remove(p, ec) && !ec;
}

// Fills `out` only on success; on any failure it keeps its old content. An empty file is a success
// and gives an empty text.
bool ReadAllTextFromFile(const std::string& path, std::string& out, std::size_t maxBytes)
{
    if (!FileExist(path))
        return false;
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(fs::u8path(path), ec);
    if (ec || size > maxBytes)
        return false;
    std::ifstream in(fs::u8path(path), std::ios::binary);
    if (!in)
        return false;
    std::string content;
    content.reserve(static_cast<std::size_t>(size));
    char buffer[64 * 1024];
    while (in) {
        in.read(buffer, sizeof buffer);
        const std::size_t got = static_cast<std::size_t>(in.gcount());
        // The size was checked before reading, but the file may have grown since. The content
        // never exceeds maxBytes, so the subtraction cannot wrap: with a bound of 100 and 80 bytes
        // held, 21 more are refused.
        if (got > maxBytes - content.size())
            return false; // grew past the bound while it was read
        content.append(buffer, got);
    }
    // The last, short read sets the end and fail flags as a matter of course; only bad() tells of
    // a real read error.
    if (in.bad())
        return false;
    out.swap(content);
    return true;
}

bool WriteAllTextToFile(const std::string& path, const std::string& text)
{
    if (path.empty() || !sandbox::check("WriteAllTextToFile", path))
        return false;
    std::error_code ec;
    if (fs::is_directory(fs::u8path(path), ec))
        return false;
    ReplacingFile out(path);
    return out.isOpen() && out.write(text.data(), text.size()) && out.commit();
}

// For "a/b/c.txt" makes "a" and "a/b". A bare file name needs no folder, and an existing one is
// accepted before the sandbox is asked.
bool MakeParentFolder(const std::string& path)
{
    const fs::path parent = fs::u8path(path).parent_path();
    if (parent.empty())
        return true;
    std::error_code ec;
    if (fs::is_directory(parent, ec))
        return true;
    if (!sandbox::check("MakeParentFolder", parent.u8string()))
        return false;
    fs::create_directories(parent, ec);
    // Judged by the outcome, so a folder that another process made in the meantime counts as
    // success.
    return fs::is_directory(parent, ec);
}

// Accepts both kinds of slash and cuts at the last dot only: "x\a.tar.gz" gives "a.tar". A leading
// dot is kept, so ".profile" stays whole, and a path ending in a slash gives an empty name.
std::string GetFileNameWithoutExtension(std::string path)
{
    const std::size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name;
}

} // namespace TarvixUtil
