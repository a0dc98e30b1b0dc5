/*
 * Creates one logger under a lock and publishes it through an atomic pointer, so readers need no
 * lock and get null before creation.
 */
#include "UsbLinkLog_p.h"

#include <atomic>
#include <mutex>

namespace Pelquin {

namespace {
std::mutex g_loggerLock;
std::atomic<FileLogger *> g_logger{nullptr};
} // namespace

void createSharedLogger(const std::string &logFolder, bool enabled)
{
    std::lock_guard<std::mutex> guard(g_loggerLock);
    // Later calls change neither folder nor enabled flag.
    if (!g_logger.load())
        g_logger.store(new FileLogger(logFolder + "USB_HavrekLib_Logger", 1024 * 1024, enabled,
                                      true));
}

FileLogger *sharedLogger()
{
    return g_logger.load();
}

} // namespace Pelquin
