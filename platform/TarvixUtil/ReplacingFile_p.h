#pragma once
// A file written beside its target and renamed over it when complete, so that readers never
// see a half-written file and a failure leaves the old content in place.

#include <cstddef>
#include <string>

namespace TarvixUtil {
namespace detail {

class ReplacingFile
{
public:
    explicit ReplacingFile(const std::string& target);
    ~ReplacingFile(); // discards the temporary file unless committed
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    bool write(const char* data, std::size_t size);
    bool commit(); // flushes, closes and renames over the target

private:
    void discard();

    std::string m_target;
    std::string m_temp;
    int m_fd = -1;
    bool m_failed = false;
};

} // namespace detail
} // namespace TarvixUtil
