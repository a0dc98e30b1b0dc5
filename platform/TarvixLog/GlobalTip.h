#pragma once

// Global pop-up tips: transient tips, and tips with an operation button whose operation runs
// when the operator clicks it.

#include <TarvixLog/TarvixLogGlobal.h>

#include <QtCore/QMetaType>
#include <QtCore/QObject>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace TarvixLog {

class TARVIXLOG_EXPORT GlobalTip : public QObject
{
    Q_OBJECT

public:
    // Value v: kind v / 4 (0 closes itself, 1 has a close mark), information kind v % 4.
    enum TipType : int {
        AutoMessage = 0,
        AutoSuccess = 1,
        AutoWarning = 2,
        AutoError = 3,
        ClosableMessage = 4,
        ClosableSuccess = 5,
        ClosableWarning = 6,
        ClosableError = 7,
    };

    enum OperateTipType : int {
        OperateMessage = 0,
        OperateSuccess = 1,
        OperateWarning = 2,
        OperateError = 3,
    };

    // Never null; usable from any thread.
    static GlobalTip *getInstance();

    // Emits popupTipSignal from the calling thread.  `key` names the operation the tip
    // reports on (empty for none): the receiver may let it stand in for what was said before
    // under the same key.
    void popTip(TipType type, std::string text, std::string key = std::string());
    // Takes back the tips raised under `key`: emits tipsWithdrawnSignal from the calling thread.
    void withdrawTips(std::string key);

    // Keeps the operation under a new id (> 0), emits popupOperateTipSignal and returns the id.
    int addOperateTip(OperateTipType type, std::string tip, std::string operation,
                      std::function<void()> action);

    // Runs, on the calling thread, the operation kept under the id and forgets it (a tip is
    // answered once).  An unknown id is logged and remembered in ignoredOperateTipIds().
    void executeOperateTip(int id);

    std::vector<int> ignoredOperateTipIds() const;

signals:
    void popupTipSignal(TarvixLog::GlobalTip::TipType type, std::string text, std::string key);
    void tipsWithdrawnSignal(std::string key);
    void popupOperateTipSignal(TarvixLog::GlobalTip::OperateTipType type, int id,
                               std::string tip, std::string operation);

private:
    GlobalTip();
    ~GlobalTip() override;

    mutable std::mutex m_mutex;
    int m_lastId = 0;
    std::map<int, std::function<void()>> m_actions;
    std::vector<int> m_ignoredIds;
};

// Self-closing tips of each information kind, emitted from the calling thread.
TARVIXLOG_EXPORT void popErrorTip(std::string text);
TARVIXLOG_EXPORT void popWarningTip(std::string text);
TARVIXLOG_EXPORT void popMessageTip(std::string text);
TARVIXLOG_EXPORT void popSuccessTip(std::string text);

} // namespace TarvixLog

Q_DECLARE_METATYPE(TarvixLog::GlobalTip::TipType)
Q_DECLARE_METATYPE(TarvixLog::GlobalTip::OperateTipType)
