/*
 * Decides whether a path lies inside the folder named by PENDARA_SANDBOX, comparing both after
 * resolution. check() asks allows() and, on a no, appends to a mutex-guarded list that refusals()
 * copies out. Nothing here stops an operation itself: the caller must heed the false.
 */
#include <TarvixUtil/Sandbox.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace fs = std::filesystem;

namespace TarvixUtil {
namespace sandbox {

namespace {
std::mutex g_mutex;
std::vector<std::string> g_refusals;

fs::path resolved(const std::string& path)
{
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(path), ec);
    if (ec)
        return {};
    // weakly_canonical resolves the leading part that exists, so a file still to be created gets a
    // comparable path too.
    fs::path c = fs::weakly_canonical(p, ec);
    return ec ? p.lexically_normal() : c.lexically_normal();
}

// Compares whole components, so /tmp/box2 is not within /tmp/box although the text begins alike.
bool isWithin(const fs::path& inner, const fs::path& outer)
{
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o) {
        if (o->empty()) // trailing separator
            continue;
        if (i == inner.end() || *i != *o)
            return false;
        ++i;
    }
    return true;
}
} // namespace

std::string root()
{
    const char* value = std::getenv("PENDARA_SANDBOX");
    return value ? std::string(value) : std::string();
}

bool allows(const std::string& path)
{
    const std::string top = root();
    if (top.empty())
        return true;
    if (path.empty())
        return false;
    const fs::path target = resolved(path);
    const fs::path base = resolved(top);
    // An empty base has no components and would match everything in isWithin(), so a failed
    // resolution refuses.
    if (target.empty() || base.empty())
        return false;
    return isWithin(target, base);
}

bool check(const char* operation, const std::string& path)
{
    if (allows(path))
        return true;
    std::lock_guard<std::mutex> lock(g_mutex);
    g_refusals.push_back(std::string(operation) + ": " + path);
    std::fprintf(stderr, "TarvixUtil: %s refused, outside the sandbox: %s\n", operation,
                 path.c_str());
    return false;
}

std::vector<std::string> refusals()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_refusals;
}

void clearRefusals()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_refusals.clear();
}

} // namespace sandbox
} // namespace TarvixUtil
