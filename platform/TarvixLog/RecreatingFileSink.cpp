/*
 * Writes log lines to a rotating file and checks before each one that the file is still there. If
 * it is gone, open() makes the folder and the file again and the line goes to the new file. The
 * base sink's mutex is held around the overridden methods, which is why the inner sink can be the
 * unlocked "_st" kind.
 */
#include "RecreatingFileSink_p.h"

#include <filesystem>
#include <system_error>

namespace TarvixLog {
namespace detail {

namespace {

void makeFolder(const std::string &folder)
{
    std::error_code ec;
    // An existing folder is no error here, so this can run at every open.
    std::filesystem::create_directories(folder, ec);
    if (ec)
        throw spdlog::spdlog_ex("cannot create log folder " + folder + ": " + ec.message());
}

} // namespace

// The folder must end in "/", because the file name is simply appended. The path is built from
// m_folder, which is declared first, as the parameter has been moved from by then.
RecreatingFileSink::RecreatingFileSink(std::string folder, std::string fileName,
                                       std::size_t maxSize, std::size_t maxFiles)
    : m_folder(std::move(folder)), m_path(m_folder + fileName), m_maxSize(maxSize),
      m_maxFiles(maxFiles)
{
    open();
}

void RecreatingFileSink::open()
{
    makeFolder(m_folder);
    // The old sink is replaced only once the new one is built; if that throws, m_file still points
    // to a usable object.
    m_file = std::make_unique<spdlog::sinks::rotating_file_sink_st>(m_path, m_maxSize, m_maxFiles);
    if (!m_pattern.empty())
        m_file->set_pattern(m_pattern);
}

void RecreatingFileSink::sink_it_(const spdlog::details::log_msg &msg)
{
    std::error_code ec;
    if (!std::filesystem::exists(m_path, ec))
        open();
    m_file->log(msg);
}

void RecreatingFileSink::flush_()
{
    m_file->flush();
}

void RecreatingFileSink::set_pattern_(const std::string &pattern)
{
    m_pattern = pattern;
    m_file->set_pattern(pattern);
}

void RecreatingFileSink::set_formatter_(std::unique_ptr<spdlog::formatter> formatter)
{
    m_file->set_formatter(std::move(formatter));
}

} // namespace detail
} // namespace TarvixLog
