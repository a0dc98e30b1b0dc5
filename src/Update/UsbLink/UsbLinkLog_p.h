// The one log of the USB link library, shared by every slot (created by the first driver).
#pragma once

#include "FileLogger.h"

#include <ostream>
#include <sstream>
#include <string>

namespace Pelquin {

// Creates the shared logger when it does not exist yet; it lives until the process ends.
void createSharedLogger(const std::string &logFolder, bool enabled);
FileLogger *sharedLogger();

template <typename... Parts>
void log(const Parts &...parts)
{
    FileLogger *logger = sharedLogger();
    if (!logger || !logger->isEnabled())
        return;
    std::ostringstream entry;
    (entry << ... << parts) << std::endl;
    logger->write(entry);
}

} // namespace Pelquin
