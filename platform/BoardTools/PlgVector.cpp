// Plug-in manager: registers plug-in records and hands out their interfaces.

#include "BoardTools/PluginAbi.h"

#include <dlfcn.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>

using namespace boardtools;

namespace {

std::mutex g_lock;
std::map<std::string, Interface *> g_plugins;

std::string ownFolder()
{
    // The address of a function in this library leads dladdr to the library's own path:
    // "/opt/x/libm.so" gives "/opt/x/".
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void *>(&ownFolder), &info) || !info.dli_fname)
        return "./";
    const std::string self = info.dli_fname;
    return self.substr(0, self.rfind('/') + 1);
}

int registerPlugin(Interface *, const PluginRecord *r)
{
    // The record's arrays may be filled to the last byte without a terminator, so the length is
    // bounded by the array size.
    const std::string guid(r->guid, strnlen(r->guid, sizeof r->guid));
    std::string file(r->file, strnlen(r->file, sizeof r->file));
    record("PlgVector.register " + guid + " " + file);
    // A relative name is taken from the manager's folder, not from the working directory.
    if (file.empty() || file[0] != '/')
        file = ownFolder() + file;
    void *lib = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    auto get = lib ? reinterpret_cast<Interface *(*)()>(dlsym(lib, "GetPluginInterface")) : nullptr;
    if (!get)
        return -1;
    std::lock_guard<std::mutex> guard(g_lock);
    // A guid registered twice keeps the later interface. The library is never closed, so pointers
    // handed out by queryPlugin stay usable.
    g_plugins[guid] = get();
    return 0;
}

Interface *queryPlugin(Interface *, const char *guid)
{
    std::lock_guard<std::mutex> guard(g_lock);
    const auto it = g_plugins.find(guid);
    return it == g_plugins.end() ? nullptr : it->second;
}

// Callers use the index: 0 registers, 1 queries.
void *const g_ops[] = {reinterpret_cast<void *>(&registerPlugin), reinterpret_cast<void *>(&queryPlugin)};
Interface g_manager{g_ops};

} // namespace

extern "C" __attribute__((visibility("default"))) Interface *GetPluginMan()
{
    return &g_manager;
}
