#pragma once

// The print-info channel: entries for the message bar, the waiting indicator and operator
// actions for the operation log.  Entries are queued from any thread and delivered from the
// channel's own thread, one by one or in batches.

#include <TarvixLog/TarvixLogGlobal.h>

#include <QtCore/QMetaType>
#include <QtCore/QObject>

#include <memory>
#include <string>
#include <vector>

namespace TarvixLog {

class PrintInfoChannel;
class PrintInfoPump;

class TARVIXLOG_EXPORT PrintInfo : public QObject
{
    Q_OBJECT

public:
    // Values outside 0..2 are accepted and passed on unchanged.
    enum InfoType : int {
        Information = 0,
        Warning = 1,
        Error = 2,
    };

    struct PendingMessage {
        std::string time;  // "hh:mm:ss", when the entry was queued
        InfoType type;
        std::string message;
        std::string key;   // the operation the entry reports on; empty for none
    };

    // When queued entries leave the channel.
    enum class Delivery {
        Single,  // each entry at once as printInfoSignal
        Batch,   // everything queued, every interval, as printInfoBatchSignal
        Mixed,   // every interval: a lone entry as printInfoSignal, several as a batch
    };

    // Never null; usable from any thread.
    static PrintInfo *getInstance();

    void addPendingMessage(InfoType type, std::string text);
    // An entry about the operation `key`: the receiver may let it stand in for what was said
    // before under the same key.
    void addPendingMessage(InfoType type, std::string text, std::string key);
    // Takes back what was said under `key`: delivered in its place among the entries, as
    // printInfoWithdrawnSignal.
    void withdrawMessages(std::string key);

    // Emits sigRecordOperation from the calling thread.
    void recordOperation(std::string text);

    // Mixed, every 100 ms, unless changed.
    void setDelivery(Delivery delivery, int intervalMs = 100);
    Delivery delivery() const;

    // Entries queued and not yet delivered.
    int pendingCount() const;

signals:
    void printInfoSignal(TarvixLog::PrintInfo::InfoType type, std::string text, std::string key);
    void printInfoBatchSignal(const std::vector<TarvixLog::PrintInfo::PendingMessage> &messages);
    void printInfoWithdrawnSignal(std::string key);
    // Emitted by the system on this object; an empty text clears the waiting indicator.
    void waitingInfoSignal(std::string text);
    void sigRecordOperation(std::string text);

private:
    PrintInfo();
    ~PrintInfo() override;

    friend class PrintInfoPump;
    void deliver(bool timerTick);

    std::unique_ptr<PrintInfoChannel> m_channel;
};

} // namespace TarvixLog

Q_DECLARE_METATYPE(TarvixLog::PrintInfo::InfoType)
Q_DECLARE_METATYPE(TarvixLog::PrintInfo::PendingMessage)
Q_DECLARE_METATYPE(std::vector<TarvixLog::PrintInfo::PendingMessage>)
