#pragma once

// Records what reaches the message bar, the tips and the waiting indicator, as the shell's
// proxies would see it, for the helper tests.

#include <TarvixLog/GlobalTip.h>
#include <TarvixLog/Knobs.h>
#include <TarvixLog/PrintInfo.h>

#include <QtCore/QObject>
#include <QtTest/QtTest>

#include <string>
#include <utility>
#include <vector>

class MessageRecorder : public QObject
{
public:
    MessageRecorder()
    {
        using namespace TarvixLog;
        knobs::registerAllMetaTypes();
        PrintInfo *channel = PrintInfo::getInstance();
        channel->setDelivery(PrintInfo::Delivery::Single);
        connect(channel, &PrintInfo::printInfoSignal, this,
                [this](PrintInfo::InfoType type, std::string text) {
                    bar.emplace_back(int(type), std::move(text));
                });
        connect(channel, &PrintInfo::waitingInfoSignal, this,
                [this](std::string text) { waiting.push_back(std::move(text)); },
                Qt::DirectConnection);
        connect(GlobalTip::getInstance(), &GlobalTip::popupTipSignal, this,
                [this](GlobalTip::TipType type, std::string text) {
                    tips.emplace_back(int(type), std::move(text));
                }, Qt::DirectConnection);
    }

    // Waits until every bar entry queued so far has arrived; the marker itself is dropped.
    bool settleBar()
    {
        const std::string marker = "\x01settled";
        TarvixLog::PrintInfo::getInstance()->addPendingMessage(TarvixLog::PrintInfo::Information,
                                                               marker);
        const bool arrived = QTest::qWaitFor(
            [&] { return !bar.empty() && bar.back().second == marker; }, 5000);
        if (arrived)
            bar.pop_back();
        return arrived;
    }

    void clear()
    {
        bar.clear();
        tips.clear();
        waiting.clear();
    }

    std::vector<std::pair<int, std::string>> bar;
    std::vector<std::pair<int, std::string>> tips;
    std::vector<std::string> waiting;
};
