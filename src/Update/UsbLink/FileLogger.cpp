/*
 * Appends time-stamped entries to a log file and moves on to a new file once the size limit is
 * reached. The write calls and close return at once when logging is disabled; otherwise they take
 * the lock and hand over to private helpers, which expect it to be held already. Each entry runs
 * through writeEntry, which flushes it, measures the file and, when it is full, closes it and
 * opens the next. Old files are pruned just before a new one is opened, to leave room for it.
 */
#include "FileLogger.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string localTime(const char *format)
{
    const std::time_t now = std::time(nullptr);
    // localtime_r fills this local struct, whereas localtime would share one static result between
    // threads.
    std::tm parts{};
    localtime_r(&now, &parts);
    char text[80] = {};
    std::strftime(text, sizeof text, format, &parts);
    return text;
}

// Folder and stem of a base name: the stem follows the last path separator.
void splitBaseName(const std::string &baseName, std::string &folder, std::string &stem)
{
    const auto cut = baseName.find_last_of('/');
    if (cut == std::string::npos) {
        folder = ".";
        stem = baseName;
    } else {
        // The folder keeps its final slash: "./logs/USB" splits into "./logs/" and "USB". A bare
        // "USB" is looked for in the current folder.
        folder = baseName.substr(0, cut + 1);
        stem = baseName.substr(cut + 1);
    }
}

} // namespace

FileLogger::FileLogger(std::string baseName, std::uint32_t sizeLimit, bool enabled,
                       bool announceRotation)
    : m_baseName(std::move(baseName))
    , m_sizeLimit(sizeLimit)
    , m_enabled(enabled)
    , m_announceRotation(announceRotation)
{
    if (m_enabled) {
        std::lock_guard<std::mutex> guard(m_lock);
        openNextFile();
    }
}

FileLogger::~FileLogger()
{
    close();
}

void FileLogger::write(std::ostringstream &entry)
{
    writeStream(entry);
}

void FileLogger::write(std::stringstream &entry)
{
    writeStream(entry);
}

template <typename Stream>
void FileLogger::writeStream(Stream &entry)
{
    if (!m_enabled)
        return;
    std::lock_guard<std::mutex> guard(m_lock);
    writeEntry("]: ", entry.str());
    // Both calls are needed for reuse: str("") empties the text but leaves the error flags, which
    // clear() resets.
    entry.str("");
    entry.clear();
}

void FileLogger::write(std::string text)
{
    if (!m_enabled)
        return;
    std::lock_guard<std::mutex> guard(m_lock);
    writeEntry("]:", text);
}

void FileLogger::writeEntry(const std::string &separator, const std::string &text)
{
    const std::string stamp = localTime("%Y-%m-%d %H:%M:%S");
    m_stream << '[' << stamp << separator << text;
    m_stream.flush();

    // A position that cannot be read (a failed stream) never starts a new file.
    const std::int64_t position = static_cast<std::int64_t>(m_stream.tellp());
    // The size is checked after the entry is written, so no entry is split and a file may end
    // above the limit: with a limit of 1000, a file at 990 still takes a 50-byte entry and rotates
    // at 1040.
    if (position >= 0 && position >= static_cast<std::int64_t>(m_sizeLimit)) {
        if (m_announceRotation) {
            m_stream << '[' << stamp << "]: " << "file is max,open next file" << std::endl;
        }
        closeLocked();
        openNextFile();
    }
}

void FileLogger::close()
{
    if (!m_enabled)
        return;
    std::lock_guard<std::mutex> guard(m_lock);
    closeLocked();
}

void FileLogger::closeLocked()
{
    // The stream stays closed after this unless openNextFile follows. Later entries then only put
    // it in a failed state, where tellp gives -1 and no rotation starts.
    if (m_stream.is_open())
        m_stream.close();
}

std::string FileLogger::currentFileName() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_fileName;
}

void FileLogger::openNextFile()
{
    removeOldestFiles();

    // Two files started within one second get distinct names, so that a rotation never
    // truncates the file it has just closed.
    const std::string stem = m_baseName + "_" + localTime("%Y%m%d-%H%M%S");
    // A name already taken gets a counter: "stem.log", then "stem_1.log", "stem_2.log" and so on,
    // up to "stem_999.log".
    std::string name = stem + ".log";
    std::error_code error;
    for (int n = 1; fs::exists(name, error) && n < 1000; ++n)
        name = stem + "_" + std::to_string(n) + ".log";

    m_stream.clear();
    m_stream.open(name, std::ios::out | std::ios::trunc | std::ios::binary);
    m_fileName = name;
    if (!m_stream.is_open())
        std::cerr << "Failed to open log file: " << name << std::endl;
}

void FileLogger::removeOldestFiles()
{
    std::string folder;
    std::string stem;
    splitBaseName(m_baseName, folder, stem);

    struct Entry {
        fs::path path;
        fs::file_time_type time;
    };
    std::vector<Entry> files;
    std::error_code error;
    // A folder that cannot be listed, or an entry whose time cannot be read, is skipped:
    // the log must go on regardless.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        // Matching by prefix ignores the time and counter that openNextFile puts behind the stem.
        if (name.compare(0, stem.size(), stem) != 0)
            continue;
        std::error_code entryError;
        if (!it->is_regular_file(entryError))
            continue;
        const auto time = fs::last_write_time(it->path(), entryError);
        if (entryError)
            continue;
        files.push_back({it->path(), time});
    }

    if (files.empty()) {
        std::cout << "No files found with filename '" << stem << "'" << std::endl;
        return;
    }

    // Oldest first; equal times fall back to the path, so the order of deletion is always
    // determined.
    std::sort(files.begin(), files.end(), [](const Entry &a, const Entry &b) {
        return a.time != b.time ? a.time < b.time : a.path < b.path;
    });

    auto oldest = files.begin();
    // Stops one below the limit to make room for the file about to be opened: with a limit of 15
    // and 16 files found, two go, 14 stay and the new one makes 15. The count falls even when a
    // removal fails, so the loop always ends.
    for (std::size_t left = files.size(); left >= static_cast<std::size_t>(m_fileLimit); --left) {
        std::error_code removeError;
        fs::remove(oldest->path, removeError);
        std::cout << "Removed the oldest file with filename '" << stem
                  << "': " << std::quoted(oldest->path.string()) << std::endl;
        ++oldest;
    }
}
