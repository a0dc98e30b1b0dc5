// Rotating plain-text log of the two update libraries (USB link and board update).
//
// Every entry is one line "[YYYY-MM-DD HH:MM:SS]: text"; a new file
// "<base>_YYYYMMDD-HHMMSS.log" is started at construction and whenever the current file
// reaches the size limit, and only the newest files of the base name's stem are kept.
// Thread-safe: one lock covers each write, its rotation and close.
#pragma once

#include <cstdint>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

#include "PelquinGlobal.h"

class PELQUIN_EXPORT FileLogger
{
public:
    // baseName: log folder followed by the log stem (for example "./logs/USB_HavrekLib_Logger").
    // announceRotation: write "file is max,open next file" as the last entry of a full file.
    FileLogger(std::string baseName, std::uint32_t sizeLimit, bool enabled,
               bool announceRotation = false);
    ~FileLogger();

    FileLogger(const FileLogger &) = delete;
    FileLogger &operator=(const FileLogger &) = delete;

    // Writes the text gathered in the caller's stream as one entry ("[time]: text"), then
    // empties the stream so that the caller can reuse it.
    void write(std::ostringstream &entry);
    void write(std::stringstream &entry);
    // Writes one entry as "[time]:text" (no blank after the colon).
    void write(std::string text);

    void close();

    bool isEnabled() const { return m_enabled; }
    // Name of the file being written; empty when disabled.
    std::string currentFileName() const;

    // Files of one stem that may exist right after a new file is opened.
    static constexpr int kFileLimit = 15;

private:
    template <typename Stream>
    void writeStream(Stream &entry);
    void writeEntry(const std::string &separator, const std::string &text);
    void openNextFile();
    void removeOldestFiles();
    void closeLocked();

    std::string m_baseName;
    std::uint32_t m_sizeLimit;
    int m_fileLimit = kFileLimit;
    mutable std::mutex m_lock;
    std::ofstream m_stream;
    bool m_enabled;
    bool m_announceRotation;
    std::string m_fileName;
};
