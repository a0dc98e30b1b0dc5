#pragma once
// A file written beside its target and renamed over it when complete, so that readers never
// see a half-written file and a failure leaves the old content in place.
//
// The temporary is named after the target (target + ".part-" + six characters) and stays
// locked (flock) by its writer while it lives. A writer killed part-way leaves it behind
// unlocked; the next writer of the same target removes such temporaries once they are older
// than a minute (younger ones may belong to a writer that has not locked its file yet).

#include <cstddef>
#include <string>

namespace TarvixUtil {

class ReplacingFile
{
public:
    static constexpr char kTempInfix[] = ".part-";

    explicit ReplacingFile(const std::string& target);
    ~ReplacingFile(); // discards the temporary file unless committed
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    bool write(const char* data, std::size_t size);
    bool commit(); // flushes, closes and renames over the target

    // What failed first, as "step: system error" ("" while nothing has failed).
    const std::string& error() const { return m_error; }

    // Removes the stale temporaries of target's earlier writers (see above).
    static void removeStaleTemporaries(const std::string& target);

private:
    void fail(const char* step, int error);
    void discard();

    std::string m_target;
    std::string m_temp;
    std::string m_error;
    int m_fd = -1;
    bool m_failed = false;
};

} // namespace TarvixUtil
