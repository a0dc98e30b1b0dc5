#include <TarvixLog/GlobalTip.h>
#include <TarvixLog/Knobs.h>
#include <TarvixLog/PrintInfo.h>

#include "Loggers_p.h"

#include <mutex>

namespace TarvixLog {

namespace detail {

// The library's own signal types, under the qualified and the bare spelling, because a
// queued call looks a type up by the name written in the receiving declaration.
void registerLibraryMetaTypes()
{
    static std::once_flag once;
    std::call_once(once, [] {
        using Batch = std::vector<PrintInfo::PendingMessage>;
        qRegisterMetaType<PrintInfo::PendingMessage>("TarvixLog::PrintInfo::PendingMessage");
        qRegisterMetaType<PrintInfo::PendingMessage>("PendingMessage");
        qRegisterMetaType<Batch>("std::vector<TarvixLog::PrintInfo::PendingMessage>");
        qRegisterMetaType<Batch>("std::vector<PendingMessage>");
        qRegisterMetaType<GlobalTip::OperateTipType>("TarvixLog::GlobalTip::OperateTipType");
        qRegisterMetaType<GlobalTip::OperateTipType>("OperateTipType");
    });
}

} // namespace detail

namespace knobs {

void registerAllMetaTypes()
{
    detail::registerLibraryMetaTypes();
    qRegisterMetaType<std::string>("std::string");
    qRegisterMetaType<PrintInfo::InfoType>("InfoType");
    qRegisterMetaType<GlobalTip::TipType>("TipType");
}

} // namespace knobs

} // namespace TarvixLog
