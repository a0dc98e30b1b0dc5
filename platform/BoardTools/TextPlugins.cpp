// Language and error-code plug-ins: they load their text files and nothing more.  Built
// twice, once per plug-in name (BOARDTOOLS_PLUGIN_NAME).

#include "BoardTools/PluginAbi.h"

using namespace boardtools;

namespace {

int load(Interface *, const char *path)
{
    record(std::string(BOARDTOOLS_PLUGIN_NAME ".load ") + (path ? path : ""));
    return 0;
}

int init(Interface *)
{
    record(BOARDTOOLS_PLUGIN_NAME ".init");
    return 0;
}

int unused(Interface *) { return 0; }

void *const g_ops[8] = {reinterpret_cast<void *>(&load), reinterpret_cast<void *>(&unused), reinterpret_cast<void *>(&unused),
                        reinterpret_cast<void *>(&unused), reinterpret_cast<void *>(&init), reinterpret_cast<void *>(&unused),
                        reinterpret_cast<void *>(&unused), reinterpret_cast<void *>(&unused)};
Interface g_interface{g_ops};

} // namespace

extern "C" __attribute__((visibility("default"))) Interface *GetPluginInterface()
{
    return &g_interface;
}
