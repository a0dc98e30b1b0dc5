// SD-card burn plug-in: reports a card burn through the progress callback; no card or
// drive is touched.

#include "BoardTools/PluginAbi.h"

#include <cstdint>
#include <string>

using namespace boardtools;

namespace {

// Null until setProgress is called; burn checks it before each use, so without a callback the
// outcome shows only in the return value.
CardProgressFn g_progress = nullptr;
std::string g_image;

int init(Interface *)
{
    record("PhoenixCardFun.init");
    return envInt("BOARDTOOLS_CARD_INIT", 0);
}

int setImage(Interface *, const char *path)
{
    g_image = path ? path : "";
    record("PhoenixCardFun.setImage " + g_image);
    // The path is kept even when the result is 1; burn checks the file again and then ends with
    // 30.
    return fileExists(g_image) ? 0 : 1;
}

int burn(Interface *, char drive, int kind, int one)
{
    record(std::string("PhoenixCardFun.burn drive=") + drive + " kind=" + std::to_string(kind) + " flag=" + std::to_string(one));
    if (!fileExists(g_image)) {
        if (g_progress)
            g_progress(30, "image not found");
        return 30;
    }
    // Running progress is code 20 with the percentage as text. All of it happens on the caller's
    // thread, so the callbacks arrive before burn returns.
    for (const char *p : {"0", "50", "100"}) {
        if (g_progress)
            g_progress(20, p);
        stepPause();
    }
    // Zero means success: the last callback gets 10 and burn returns 0. With
    // BOARDTOOLS_CARD_FAIL=40 both the callback and the caller get 40, after progress has reached
    // 100.
    const int fail = envInt("BOARDTOOLS_CARD_FAIL", 0);
    if (g_progress)
        g_progress(fail ? fail : 10, fail ? "card write failed" : "");
    return fail;
}

int deviceMessage(Interface *, void *, std::uintptr_t w, std::intptr_t)
{
    record("PhoenixCardFun.deviceMessage " + std::to_string(w));
    return 0;
}

int setProgress(Interface *, CardProgressFn fn)
{
    g_progress = fn;
    return 0;
}

int setWindow(Interface *, void *window)
{
    record(std::string("PhoenixCardFun.setWindow ") + (window ? "set" : "null"));
    return 0;
}

int unused(Interface *) { return 0; }

// Callers pick an operation by its index, so the order is part of the interface: 0 init, 3
// setImage, 4 burn, 5 deviceMessage, 6 setProgress, 7 setWindow.
void *const g_ops[8] = {reinterpret_cast<void *>(&init), reinterpret_cast<void *>(&unused), reinterpret_cast<void *>(&unused),
                        reinterpret_cast<void *>(&setImage), reinterpret_cast<void *>(&burn), reinterpret_cast<void *>(&deviceMessage),
                        reinterpret_cast<void *>(&setProgress), reinterpret_cast<void *>(&setWindow)};
Interface g_interface{g_ops};

} // namespace

extern "C" __attribute__((visibility("default"))) Interface *GetPluginInterface()
{
    return &g_interface;
}
