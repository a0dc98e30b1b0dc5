/*
 * Turns tip requests from library code into Qt signals and keeps the actions behind operable tips.
 * addOperateTip stores an action under a new id and emits that id; a receiver hands it back to
 * executeOperateTip, which removes the action and runs it. The mutex guards the actions, the last
 * id and the ignored ids.
 */
#include <TarvixLog/GlobalTip.h>
#include <TarvixLog/TarvixLog.h>

#include "Loggers_p.h"

namespace TarvixLog {

GlobalTip *GlobalTip::getInstance()
{
    static GlobalTip instance;
    return &instance;
}

GlobalTip::GlobalTip()
{
    detail::registerLibraryMetaTypes();
}

GlobalTip::~GlobalTip() = default;

void GlobalTip::popTip(TipType type, std::string text, std::string key)
{
    emit popupTipSignal(type, std::move(text), std::move(key));
}

void GlobalTip::withdrawTips(std::string key)
{
    emit tipsWithdrawnSignal(std::move(key));
}

int GlobalTip::addOperateTip(OperateTipType type, std::string tip, std::string operation,
                             std::function<void()> action)
{
    int id = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Ids start at 1 because the counter is raised before use.
        id = ++m_lastId;
        m_actions.emplace(id, std::move(action));
    }
    // Emitted after storing and unlocking: a directly connected receiver may call
    // executeOperateTip at once, which needs the entry and takes the same mutex.
    emit popupOperateTipSignal(type, id, std::move(tip), std::move(operation));
    return id;
}

void GlobalTip::executeOperateTip(int id)
{
    std::function<void()> action;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_actions.find(id);
        if (it == m_actions.end()) {
            m_ignoredIds.push_back(id);
        } else {
            action = std::move(it->second);
            // Erasing under the lock makes each action run at most once; a second call with the id
            // lands in m_ignoredIds.
            m_actions.erase(it);
        }
    }
    // An action stored empty also ends here, but its id is not added to m_ignoredIds.
    if (!action) {
        if (auto log = logger(LOG_DEFAULT))
            log->warn("GlobalTip::executeOperateTip, no operation under id {}", id);
        return;
    }
    // Outside the lock: the operation may add a tip of its own.
    action();
}

std::vector<int> GlobalTip::ignoredOperateTipIds() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_ignoredIds;
}

void popErrorTip(std::string text) { GlobalTip::getInstance()->popTip(GlobalTip::AutoError, std::move(text)); }
void popWarningTip(std::string text) { GlobalTip::getInstance()->popTip(GlobalTip::AutoWarning, std::move(text)); }
void popMessageTip(std::string text) { GlobalTip::getInstance()->popTip(GlobalTip::AutoMessage, std::move(text)); }
void popSuccessTip(std::string text) { GlobalTip::getInstance()->popTip(GlobalTip::AutoSuccess, std::move(text)); }

} // namespace TarvixLog
