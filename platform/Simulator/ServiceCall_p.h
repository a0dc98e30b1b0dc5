#pragma once

// The call shapes every service operation goes through.  Private to PendaraSim.

#include "Core_p.h"

#include <cstdio>
#include <string>

namespace sim {

inline Core& core() { return Core::get(); }

// A quick query: answers from the state, works without a link.
template<class T, class F>
T query(const char* name, int service, T fail, F get)
{
    return core().run<T>(name, {}, service, false, fail, [&] { return core().read(get); });
}

// A command: needs the link; changes the state and lets the diff send the signals.
template<class F>
bool command(const char* name, const std::string& args, int service, F change)
{
    return core().run<bool>(name, args, service, true, false, [&] {
        bool ok = true;
        core().update([&](State& s) { ok = change(s); });
        return ok;
    });
}

// The same for commands that answer with a code.
template<class F>
int commandCode(const char* name, const std::string& args, int service, F change)
{
    return core().run<int>(name, args, service, true, Refused, [&] {
        int code = 0;
        core().update([&](State& s) { code = change(s); });
        return code;
    });
}

// A query that fills one out parameter the caller preset: 0 and the value, or a failure
// code and the preset left alone.
template<class T, class F>
int fillOut(const char* name, int service, T* out, F get)
{
    return core().run<int>(name, {}, service, false, Refused, [&] {
        if (!out)
            return int(Malformed);
        *out = static_cast<T>(core().read(get));
        return 0;
    });
}

// "Newer than major.minor.patch" of a dotted version text; false when it does not parse.
inline bool versionNewerThan(const std::string& version, int major, int minor, int patch)
{
    int a = 0, b = 0, c = 0;
    if (std::sscanf(version.c_str(), "%d.%d.%d", &a, &b, &c) < 1)
        return false;
    if (a != major)
        return a > major;
    if (b != minor)
        return b > minor;
    return c > patch;
}

} // namespace sim
