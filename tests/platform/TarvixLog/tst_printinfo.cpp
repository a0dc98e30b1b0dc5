// The print-info channel delivers from its own thread to receivers on the GUI thread.

#include <TarvixLog/Knobs.h>
#include <TarvixLog/PrintInfo.h>
#include <TarvixLog/TarvixLog.h>

#include <QtCore/QRegularExpression>
#include <QtTest/QtTest>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace TarvixLog;

namespace {

// One entry as a receiver got it, from either signal. The batch flag tells which signal brought
// it, and time stays empty for a single delivery because the receiver takes no time from that
// signal.
struct Delivered {
    bool batch;
    int type;
    std::string text;
    std::string time;
};

// Lives on the test's (GUI) thread, like the message bar.
class Receiver : public QObject
{
public:
    // Both connections name this object as context, so entries sent from the channel's thread are
    // queued to the receiver's thread, and the connections end when the receiver is destroyed.
    // That lets a test keep a receiver as a local variable.
    explicit Receiver(PrintInfo *channel)
    {
        connect(channel, &PrintInfo::printInfoSignal, this,
                [this](PrintInfo::InfoType type, std::string text) {
                    record(false, type, std::move(text), {});
                });
        connect(channel, &PrintInfo::printInfoBatchSignal, this,
                [this](const std::vector<PrintInfo::PendingMessage> &batch) {
                    // Counts signals, not entries: one batch of five raises it by one.
                    ++batches;
                    for (const auto &m : batch)
                        record(true, m.type, m.message, m.time);
                });
    }

    void record(bool batch, int type, std::string text, std::string time)
    {
        // thread() is the thread this object belongs to. A slot that ran anywhere else is counted
        // here, and the tests then demand zero.
        if (QThread::currentThread() != thread())
            ++offThread;
        messages.push_back({batch, type, std::move(text), std::move(time)});
    }

    // Needs no lock as long as the slots run on the receiver's own thread, which is also where the
    // tests read it.
    std::vector<Delivered> messages;
    int batches = 0;
    int offThread = 0;
};

} // namespace

// The tests share the one PrintInfo instance. Each sets the delivery mode it needs, connects, adds
// entries and, where delivery is queued, lets the QTRY macros run the event loop until the signals
// have arrived. Anything left in the channel would reach the next test's receiver, so cleanup has
// to drain it.
class TestPrintInfo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void deliveryModes_data();
    void deliveryModes();
    void entriesFromWorkerThreadsArriveOnTheGuiThread();
    void keysAndWithdrawalsKeepTheirPlace_data();
    void keysAndWithdrawalsKeepTheirPlace();
    void unusualTypesPassUnchanged();
    void signalsLeaveFromTheChannelThread();
    void recordOperationEmitsOnTheCallingThread();
    void echoOfLogLinesIsAnInformationEntry();
};

// Runs once before the other tests. A queued connection copies its arguments by their registered
// types, so the registration has to be there before the first entry is delivered.
void TestPrintInfo::initTestCase()
{
    // What the message bar and the log page register at start-up.
    knobs::registerAllMetaTypes();
}

void TestPrintInfo::cleanup()
{
    PrintInfo::getInstance()->setDelivery(PrintInfo::Delivery::Mixed);
    // Waits for the queue to empty, so that no entry of this test turns up in the next one.
    QTRY_COMPARE(PrintInfo::getInstance()->pendingCount(), 0);
}

void TestPrintInfo::deliveryModes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("expectedBatches");
    QTest::addColumn<bool>("asBatch");
    QTest::newRow("single, three") << int(PrintInfo::Delivery::Single) << 3 << 0 << false;
    QTest::newRow("batch, one") << int(PrintInfo::Delivery::Batch) << 1 << 1 << true;
    QTest::newRow("batch, five") << int(PrintInfo::Delivery::Batch) << 5 << 1 << true;
    // Mixed chooses by how many entries wait at the end of a period: one goes out by the single
    // signal, while four go out as one batch.
    QTest::newRow("mixed, one") << int(PrintInfo::Delivery::Mixed) << 1 << 0 << false;
    QTest::newRow("mixed, four") << int(PrintInfo::Delivery::Mixed) << 4 << 1 << true;
}

void TestPrintInfo::deliveryModes()
{
    QFETCH(int, mode);
    QFETCH(int, count);
    QFETCH(int, expectedBatches);
    QFETCH(bool, asBatch);

    auto *channel = PrintInfo::getInstance();
    // A long interval, so that the entries below land in one period.
    channel->setDelivery(PrintInfo::Delivery(mode), 300);
    Receiver receiver(channel);
    // The types run 0, 1, 2 and start again, so five entries have the types 0, 1, 2, 0, 1 and a
    // swapped pair would show in the type as well as in the text.
    for (int i = 0; i < count; ++i)
        channel->addPendingMessage(PrintInfo::InfoType(i % 3), "entry " + std::to_string(i));

    QTRY_COMPARE(int(receiver.messages.size()), count);
    // Checked after all entries are in: in batch mode five entries must have come in one signal,
    // not in several.
    QCOMPARE(receiver.batches, expectedBatches);
    // Hours, minutes and seconds with two digits each, as in 09:05:30; the anchors rule out a date
    // or fractions around them.
    const QRegularExpression clock("^\\d\\d:\\d\\d:\\d\\d$");
    for (int i = 0; i < count; ++i) {
        const Delivered &d = receiver.messages[std::size_t(i)];
        QCOMPARE(d.batch, asBatch);
        QCOMPARE(d.type, i % 3);
        QCOMPARE(d.text, "entry " + std::to_string(i));
        if (asBatch)
            QVERIFY2(clock.match(QString::fromStdString(d.time)).hasMatch(), d.time.c_str());
    }
    QCOMPARE(receiver.offThread, 0);
}

// An entry's operation key travels with it in every delivery, and a withdrawal leaves the
// channel between the entries queued before and after it, as its own signal.
void TestPrintInfo::keysAndWithdrawalsKeepTheirPlace_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("single") << int(PrintInfo::Delivery::Single);
    QTest::newRow("batch") << int(PrintInfo::Delivery::Batch);
    QTest::newRow("mixed") << int(PrintInfo::Delivery::Mixed);
}

void TestPrintInfo::keysAndWithdrawalsKeepTheirPlace()
{
    QFETCH(int, mode);
    auto *channel = PrintInfo::getInstance();
    channel->setDelivery(PrintInfo::Delivery(mode), 300);
    std::vector<std::string> seen;   // "text@key" or "-key", in the order delivered
    // Kept so that the connections can be cut below: the slots write to a local by reference,
    // while their context, the test object, lives on after this function.
    std::vector<QMetaObject::Connection> c;
    c.push_back(connect(channel, &PrintInfo::printInfoSignal, this,
                        [&](PrintInfo::InfoType, std::string text, std::string key) { seen.push_back(text + "@" + key); }));
    c.push_back(connect(channel, &PrintInfo::printInfoBatchSignal, this,
                        [&](const std::vector<PrintInfo::PendingMessage> &batch) {
                            for (const auto &m : batch)
                                seen.push_back(m.message + "@" + m.key);
                        }));
    c.push_back(connect(channel, &PrintInfo::printInfoWithdrawnSignal, this,
                        [&](std::string key) { seen.push_back("-" + key); }));
    channel->addPendingMessage(PrintInfo::Error, "a", "save/Demo");
    channel->addPendingMessage(PrintInfo::Information, "b");
    // The first entry with this key is already queued. It is still delivered, and the withdrawal
    // follows it and "b" as a signal of its own.
    channel->withdrawMessages("save/Demo");
    channel->addPendingMessage(PrintInfo::Error, "c", "save/Demo");
    // No entry has this key, yet the withdrawal must be signalled all the same.
    channel->withdrawMessages("read");
    QTRY_COMPARE(seen.size(), std::size_t(5));
    for (const auto &connection : c)
        disconnect(connection);
    // In batch mode this order means that a withdrawal splits the batch: "a" and "b" go out before
    // it, and "c" only after it.
    QCOMPARE(seen, (std::vector<std::string>{"a@save/Demo", "b@", "-save/Demo", "c@save/Demo", "-read"}));
}

// The workers start together and keep adding until the channel has handed out batches while
// they were at it, so that adding and delivering always overlap (a checker sees every
// access the two sides share).
void TestPrintInfo::entriesFromWorkerThreadsArriveOnTheGuiThread()
{
    auto *channel = PrintInfo::getInstance();
    channel->setDelivery(PrintInfo::Delivery::Batch, 20);
    Receiver receiver(channel);
    // Held by the connection too: the channel's thread may still be in the slot at the end.
    auto batchesOut = std::make_shared<std::atomic<int>>(0);
    // Has to be a direct connection: the main thread is blocked in join while the workers run, so
    // a queued slot would not count and the workers would wait for batches for ever.
    auto counter = connect(channel, &PrintInfo::printInfoBatchSignal, channel,
                           [batchesOut](const std::vector<PrintInfo::PendingMessage> &) { ++*batchesOut; },
                           Qt::DirectConnection);
    constexpr int workerCount = 4;
    constexpr int atLeast = 50;
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    // Sized once and never grown, because atomics cannot be moved. Each worker writes only its own
    // element.
    std::vector<std::atomic<int>> added(workerCount);
    std::vector<std::thread> workers;
    for (int w = 0; w < workerCount; ++w) {
        workers.emplace_back([&, w] {
            ++ready;
            // Holds the early workers back until the last one has started, so that they all add at
            // the same time.
            while (!go.load())
                std::this_thread::yield();
            int seenAtStart = -1;
            // Has no upper limit of its own. With 3 batches counted after the first entry, a
            // worker goes on until the count is 5 and it has added at least 50 entries.
            for (int i = 0;; ++i) {
                channel->addPendingMessage(PrintInfo::Warning, std::to_string(w) + ":" + std::to_string(i));
                added[std::size_t(w)] = i + 1;
                if (seenAtStart < 0)
                    seenAtStart = batchesOut->load();
                // Two batches handed out since this worker's first entry: one of them while it added.
                if (i + 1 >= atLeast && batchesOut->load() >= seenAtStart + 2)
                    break;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
    }
    // All started, then all let go at once.
    const bool allReady = QTest::qWaitFor([&] { return ready.load() == workerCount; }, 30000);
    // The gate is opened even if the wait failed, and the result is checked only after the joins:
    // returning earlier would destroy running threads, which ends the program.
    go = true;
    for (std::thread &worker : workers)
        worker.join();
    QVERIFY(allReady);
    disconnect(counter);
    int total = 0;
    for (const auto &count : added)
        total += count.load();
    // Queued batches reach the receiver only now, when the event loop runs again. The total is
    // final because all workers have been joined.
    QTRY_COMPARE_WITH_TIMEOUT(int(receiver.messages.size()), total, 30000);
    QCOMPARE(receiver.offThread, 0);

    // Each worker's entries keep their order.
    std::vector<int> next(workerCount, 0);
    for (const Delivered &d : receiver.messages) {
        // The text "2:17" gives worker 2 and entry 17.
        const int w = std::stoi(d.text.substr(0, d.text.find(':')));
        const int i = std::stoi(d.text.substr(d.text.find(':') + 1));
        // Demanding exactly the next number catches a lost, a doubled and a reordered entry alike.
        QCOMPARE(i, next[std::size_t(w)]);
        ++next[std::size_t(w)];
    }
}

void TestPrintInfo::unusualTypesPassUnchanged()
{
    auto *channel = PrintInfo::getInstance();
    channel->setDelivery(PrintInfo::Delivery::Single);
    Receiver receiver(channel);
    // A value outside the named types must be passed on as it is, neither clamped nor dropped.
    channel->addPendingMessage(PrintInfo::InfoType(7), "seven");
    // An empty text is still an entry and has to be delivered.
    channel->addPendingMessage(PrintInfo::Error, "");
    QTRY_COMPARE(int(receiver.messages.size()), 2);
    QCOMPARE(receiver.messages[0].type, 7);
    QCOMPARE(receiver.messages[1].type, 2);
    QCOMPARE(receiver.messages[1].text, std::string());
}

void TestPrintInfo::signalsLeaveFromTheChannelThread()
{
    auto *channel = PrintInfo::getInstance();
    channel->setDelivery(PrintInfo::Delivery::Single);
    QString emitter;
    std::mutex mutex;  // a lock every checker sees, as the slot runs on the channel's thread
    // A direct slot runs on whichever thread emits, so the name it reads is that of the channel's
    // thread.
    auto c = connect(channel, &PrintInfo::printInfoSignal, channel,
                     [&](PrintInfo::InfoType, std::string) {
                         std::lock_guard<std::mutex> lock(mutex);
                         emitter = QThread::currentThread()->objectName();
                     }, Qt::DirectConnection);
    channel->addPendingMessage(PrintInfo::Information, "where");
    // The lambda takes the lock anew for each try and frees it between tries, so the slot is not
    // shut out while the test waits.
    QTRY_VERIFY([&] { std::lock_guard<std::mutex> lock(mutex); return !emitter.isEmpty(); }());
    disconnect(c);
    std::lock_guard<std::mutex> lock(mutex);
    QCOMPARE(emitter, QStringLiteral("TarvixLog.PrintInfo"));
}

void TestPrintInfo::recordOperationEmitsOnTheCallingThread()
{
    auto *channel = PrintInfo::getInstance();
    std::vector<std::string> recorded;
    QThread *emitter = nullptr;
    // With a direct connection the slot has run before recordOperation returns, so the results are
    // compared below without waiting.
    auto c = connect(channel, &PrintInfo::sigRecordOperation, channel,
                     [&](std::string text) {
                         emitter = QThread::currentThread();
                         recorded.push_back(std::move(text));
                     }, Qt::DirectConnection);
    channel->recordOperation("点击登录");
    disconnect(c);
    QCOMPARE(recorded, std::vector<std::string>{"点击登录"});
    QCOMPARE(emitter, QThread::currentThread());
}

void TestPrintInfo::echoOfLogLinesIsAnInformationEntry()
{
    auto *channel = PrintInfo::getInstance();
    channel->setDelivery(PrintInfo::Delivery::Single);
    Receiver receiver(channel);
    // The line goes in through the log function and must come out of the channel as a single
    // entry.
    printInfoToLog("echoed line");
    QTRY_COMPARE(int(receiver.messages.size()), 1);
    QCOMPARE(receiver.messages[0].type, int(PrintInfo::Information));
    QCOMPARE(receiver.messages[0].text, std::string("echoed line"));
}

QTEST_GUILESS_MAIN(TestPrintInfo)
#include "tst_printinfo.moc"
