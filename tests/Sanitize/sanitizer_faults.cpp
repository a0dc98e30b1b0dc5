// Faults made on purpose, one per run, so that the sanitizer suites can show the checkers
// still see the program's own faults through the suppressions of Qt's.  Each run ends at
// once; the checker's exit code tells the result.
//
// Races: each fault touches the program's own data from the program's own code on a path
// where Qt stands right below it (work run through runAndWait, a lambda slot, a call_once
// body, pool work the waiting thread runs itself, a copy a future's result store or QVariant
// makes, Qt's copy of a queued argument, the destruction of what a queued lambda captured),
// while a contending thread touches it too.
// Leaks: blocks the program allocates itself, or has Qt allocate for it, and loses; objects
// of QObject and of a subclass of it among them, and objects of the program's classes built
// on Qt Quick, its controls, the QML library and Qt's GUI library, whose private parts those
// libraries allocate.
// Heap errors: a block read after it was freed, whose report must show where it was freed.
// Stack errors: a local read through a reference a queued lambda kept after its function
// returned. Reads past the end of a string that stay inside the string object (an empty
// line's last character), which only the standard library's own checks see.

#include "PoolRun.h"
#include "RunAndWait.h"

#include <GQuickIntValidator.h>
#include <GScrollBar.h>

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QCoreApplication>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QMetaType>
#include <QtCore/QRunnable>
#include <QtCore/QThread>
#include <QtCore/QThreadPool>
#include <QtCore/QTimer>
#include <QtCore/QVariant>
#include <QtCore/QVector>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

void *volatile g_lastBlock = nullptr;
int g_shared = 0;  // touched without a lock on purpose

void sleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

__attribute__((noinline)) void bumpForAWhile()
{
    for (int i = 0; i < 50; ++i) {
        ++g_shared;
        sleepMs(1);
    }
}

// The racing access of each fault, in a function of its own: the thread sanitizer names the
// function an access is made in, but not one that only called into Qt on the way.
__attribute__((noinline)) void bumpInCallOnceBody()
{
    bumpForAWhile();
}

__attribute__((noinline)) void bumpInWorkTheWaiterRuns()
{
    bumpForAWhile();
}

// A thread that bumps the counter while the fault runs; nothing orders the two.
class Contender
{
public:
    Contender() : m_thread(bumpForAWhile) {}
    ~Contender() { m_thread.join(); }

private:
    std::thread m_thread;
};

// The program's own types, copied by Qt.
struct CopiedResult {
    CopiedResult() = default;
    __attribute__((noinline)) CopiedResult(const CopiedResult &other) : value(other.value) { ++g_shared; }
    CopiedResult &operator=(const CopiedResult &) = default;
    int value = 0;
};

struct CopiedArgument {
    CopiedArgument() = default;
    __attribute__((noinline)) CopiedArgument(const CopiedArgument &other) : value(other.value) { ++g_shared; }
    CopiedArgument &operator=(const CopiedArgument &) = default;
    int value = 0;
};

// Trivially copyable: QMetaType's helper copies it bytewise, no code of the type runs.
struct PlainRecord {
    int state = 0;
    int speed = 0;
    double values[6] = {};
};

// What a log channel hands out: texts a thread adds under the channel's lock.
struct BatchEntry {
    std::string time;
    int type = 0;
    std::string text;
};
using Batch = std::vector<BatchEntry>;

PlainRecord g_record;  // written without a lock on purpose

} // namespace

Q_DECLARE_METATYPE(CopiedArgument)
Q_DECLARE_METATYPE(PlainRecord)
Q_DECLARE_METATYPE(Batch)

namespace {

__attribute__((noinline)) void leakInTimerSlot()
{
    char *block = new char[96];
    std::memset(block, 1, 96);
    g_lastBlock = block;
    g_lastBlock = nullptr;  // the only reference is gone
}

// Qt allocates these for the caller, who owns them from then on.
__attribute__((noinline)) void leakFromMetaTypeCreate()
{
    const QString text = QStringLiteral("made by QMetaType for the caller");
    g_lastBlock = QMetaType::create(QMetaType::QString, &text);
    g_lastBlock = nullptr;
}

// A lost object: Qt allocates its private part in QObject's constructor, the program the
// object itself (with what it holds).
class HeldValues : public QObject
{
public:
    int values[1000] = {};
};

__attribute__((noinline)) void leakLostObject()
{
    auto *object = new QObject;
    object->setObjectName(QStringLiteral("lost"));
    g_lastBlock = object;
    g_lastBlock = nullptr;
}

__attribute__((noinline)) void leakLostObjectOfASubclass()
{
    auto *object = new HeldValues;
    object->values[999] = 1;
    g_lastBlock = object;
    g_lastBlock = nullptr;
}

// A lost object with a child: the parent's list of children points at the child, whose
// private part points back at the parent.
__attribute__((noinline)) void leakLostObjectWithAChild()
{
    auto *object = new QObject;
    new QObject(object);
    g_lastBlock = object;
    g_lastBlock = nullptr;
}

// Objects of the program's classes on Qt's GUI-side libraries: each base class's constructor
// allocates the private part inside Qt, and that part points back at the object.
class LostItem : public QQuickItem
{
public:
    int values[100] = {};
};

class LostPlugin : public QQmlExtensionPlugin
{
public:
    void registerTypes(const char *) override {}
};

__attribute__((noinline)) void leakLostItem()
{
    g_lastBlock = new LostItem;
    g_lastBlock = nullptr;
}

// A part the bar makes in its constructor, lost with the bar.
__attribute__((noinline)) void leakLostControl()
{
    g_lastBlock = new GScrollBar;
    g_lastBlock = nullptr;
}

__attribute__((noinline)) void leakLostQmlPlugin()
{
    g_lastBlock = new LostPlugin;
    g_lastBlock = nullptr;
}

__attribute__((noinline)) void leakLostValidator()
{
    g_lastBlock = new GQuickIntValidator(0, 9);
    g_lastBlock = nullptr;
}

__attribute__((noinline)) void leakFromRunnableCreate()
{
    g_lastBlock = QRunnable::create([] { ++g_shared; });  // never started, never deleted
    g_lastBlock = nullptr;
}

// A block freed three calls down and read afterwards: the report's "freed by" stack must
// reach the outer two.  The count after each call keeps the calls from becoming jumps.
volatile int g_calls = 0;

__attribute__((noinline)) void dropBlock(char *block)
{
    delete[] block;
    g_calls = g_calls + 1;
}

__attribute__((noinline)) void releaseBlock(char *block)
{
    dropBlock(block);
    g_calls = g_calls + 1;
}

__attribute__((noinline)) void useAfterFree()
{
    char *block = new char[32];
    std::memset(block, 1, 32);
    g_lastBlock = block;
    releaseBlock(block);
    std::printf("%d\n", static_cast<char *>(g_lastBlock)[3]);
}

// A queued lambda that captured a local by reference, as a handler that posts its work to
// the next turn of the event loop might: it runs after the function has returned.
__attribute__((noinline)) void queueReadOfALocal(QObject *context)
{
    int local = 7;
    QMetaObject::invokeMethod(context, [&local] { g_calls = g_calls + local; }, Qt::QueuedConnection);
    g_calls = g_calls + 1;
}

__attribute__((noinline)) void useOfALocalAfterReturn()
{
    queueReadOfALocal(QCoreApplication::instance());
    QCoreApplication::sendPostedEvents();
}

// The last character of a line, as a text parser asks for it; an empty line has none, and the
// read stays inside the string object.
__attribute__((noinline)) char lastCharacterOf(const std::string &line)
{
    return line.back();
}

__attribute__((noinline)) void readPastTheEndOfAShortString()
{
    const std::string line;
    std::printf("%d\n", lastCharacterOf(line));
}

__attribute__((noinline)) void raceInRunAndWait()
{
    QTimer bump;
    bump.setInterval(1);
    QObject::connect(&bump, &QTimer::timeout, [] { ++g_shared; });
    bump.start();
    runAndWait([] {
        for (int i = 0; i < 50; ++i) {
            ++g_shared;
            sleepMs(1);
        }
    });
}

__attribute__((noinline)) void raceInLambdaSlot()
{
    QThread worker;
    QObject target;
    target.moveToThread(&worker);
    worker.start();
    for (int i = 0; i < 50; ++i) {
        QMetaObject::invokeMethod(&target, [] { ++g_shared; }, Qt::QueuedConnection);
        ++g_shared;
        sleepMs(1);
    }
    worker.quit();
    worker.wait();
}

__attribute__((noinline)) void raceInCallOnce()
{
    static std::once_flag once;
    Contender contender;
    std::call_once(once, bumpInCallOnceBody);
}

// The pool's one thread is busy, so the work is still queued when the waiter asks for it,
// and Qt runs it on the waiting thread.
__attribute__((noinline)) void raceInWorkRunByTheWaiter()
{
    QThreadPool *pool = QThreadPool::globalInstance();
    pool->setMaxThreadCount(1);
    std::atomic<bool> occupied{false};
    std::atomic<bool> release{false};
    pool->start([&occupied, &release] {
        occupied = true;
        while (!release)
            sleepMs(1);
    });
    while (!occupied)
        sleepMs(1);
    {
        Contender contender;
        pendara::PoolRun<void> run(bumpInWorkTheWaiterRuns);
        run.waitForFinished();
    }
    release = true;
    pool->waitForDone();
}

__attribute__((noinline)) void raceInResultStoreCopy()
{
    Contender contender;
    QFuture<CopiedResult> future = QtConcurrent::run([] { return CopiedResult(); });
    future.waitForFinished();
}

__attribute__((noinline)) void raceInVariantCopy()
{
    Contender contender;
    const CopiedArgument argument;
    for (int i = 0; i < 20; ++i) {
        const QVariant copy = QVariant::fromValue(argument);
        sleepMs(1);
    }
}

__attribute__((noinline)) void writeRecordForAWhile()
{
    for (int i = 0; i < 50; ++i) {
        g_record.speed = i;
        g_record.values[2] = i;
        sleepMs(1);
    }
}

__attribute__((noinline)) void raceInVariantCopyOfAPlainStruct()
{
    std::thread writer(writeRecordForAWhile);
    for (int i = 0; i < 20; ++i) {
        const QVariant copy = QVariant::fromValue(g_record);
        sleepMs(1);
    }
    writer.join();
}

// A batch a thread fills under the lock, emitted by value through a queued connection
// outside it: Qt copies the member on the emitting thread while the other thread changes it.
class BatchChannel : public QObject
{
    Q_OBJECT
public:
    __attribute__((noinline)) void addUnderTheLock(int i)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_batch.push_back({"12:00:00", i % 3, "entry " + std::to_string(i)});
        if (m_batch.size() > 8)
            m_batch.erase(m_batch.begin());
    }
    __attribute__((noinline)) void publishOutsideTheLock() { emit batchReady(m_batch); }

signals:
    void batchReady(const Batch &batch);

private:
    std::mutex m_mutex;
    Batch m_batch;
};

__attribute__((noinline)) void raceInQueuedCopy()
{
    QThread worker;
    QObject receiver;
    receiver.moveToThread(&worker);
    worker.start();
    BatchChannel channel;
    QObject::connect(&channel, &BatchChannel::batchReady, &receiver, [](const Batch &batch) {
        g_calls = g_calls + int(batch.size());
    }, Qt::QueuedConnection);
    std::thread filler([&channel] {
        for (int i = 0; i < 50; ++i) {
            channel.addUnderTheLock(i);
            sleepMs(1);
        }
    });
    for (int i = 0; i < 50; ++i) {
        channel.publishOutsideTheLock();
        sleepMs(1);
    }
    filler.join();
    worker.quit();
    worker.wait();
}

// What a queued lambda captured is destroyed with Qt's call event on the receiving thread.
struct CapturedState {
    CapturedState() = default;
    CapturedState(const CapturedState &) = default;
    __attribute__((noinline)) ~CapturedState() { ++g_shared; }
    int value = 0;
};

__attribute__((noinline)) void raceInQueuedLambdaCaptureDestructor()
{
    QThread worker;
    QObject target;
    target.moveToThread(&worker);
    worker.start();
    for (int i = 0; i < 50; ++i) {
        CapturedState state;
        state.value = i;
        QMetaObject::invokeMethod(&target, [state] { g_calls = g_calls + state.value; }, Qt::QueuedConnection);
        ++g_shared;
        sleepMs(1);
    }
    worker.quit();
    worker.wait();
}

// One container two threads change without a lock: Qt's library grows and frees its storage,
// the program's inline code of the container writes into it.
template <typename Container, typename Insert>
__attribute__((noinline)) void changeFromTwoThreads(Container &shared, Insert insert)
{
    std::thread other([&shared, &insert] {
        for (int i = 0; i < 50; ++i) {
            insert(shared, i);
            sleepMs(1);
        }
    });
    for (int i = 0; i < 50; ++i) {
        insert(shared, 1000 + i);
        sleepMs(1);
    }
    other.join();
}

__attribute__((noinline)) void raceInUnlockedList()
{
    QList<int> shared;
    changeFromTwoThreads(shared, [](QList<int> &list, int i) { list.append(i); });
}

__attribute__((noinline)) void raceInUnlockedVector()
{
    QVector<int> shared;
    changeFromTwoThreads(shared, [](QVector<int> &vector, int i) { vector.append(i); });
}

__attribute__((noinline)) void raceInUnlockedHash()
{
    // Room for every key from the start: two threads growing the table at once can tie its
    // chains into a loop, and the run would never end.
    QHash<int, int> shared;
    shared.reserve(1024);
    changeFromTwoThreads(shared, [](QHash<int, int> &hash, int i) { hash.insert(i, i); });
}

__attribute__((noinline)) void raceInUnlockedMap()
{
    QMap<int, int> shared;
    changeFromTwoThreads(shared, [](QMap<int, int> &map, int i) { map.insert(i, i); });
}

// What a connected lambda captured goes with its connection: on the thread that deletes the
// sender or the receiver, or calls disconnect().  Only the copy the connection holds counts.
struct TornDownCapture {
    TornDownCapture() = default;
    TornDownCapture(TornDownCapture &&other) noexcept : armed(other.armed) { other.armed = false; }
    TornDownCapture(const TornDownCapture &) = delete;
    __attribute__((noinline)) ~TornDownCapture()
    {
        if (armed)
            ++g_shared;
    }
    bool armed = true;
};

class Ticker : public QObject
{
    Q_OBJECT
signals:
    void tick();
};

enum class Teardown { SenderDeleted, ReceiverDeleted, Disconnected };

__attribute__((noinline)) void tearDownConnections(Teardown road)
{
    Contender contender;
    for (int i = 0; i < 20; ++i) {
        auto *sender = new Ticker;
        auto *receiver = new QObject;
        const QMetaObject::Connection connection =
            QObject::connect(sender, &Ticker::tick, receiver, [capture = TornDownCapture()] {
                g_calls = g_calls + int(capture.armed);
            });
        emit sender->tick();
        if (road == Teardown::Disconnected)
            QObject::disconnect(connection);
        if (road == Teardown::ReceiverDeleted) {
            delete receiver;
            delete sender;
        } else {
            delete sender;
            delete receiver;
        }
        sleepMs(1);
    }
}

__attribute__((noinline)) void raceInCaptureGoneWithTheSender()
{
    tearDownConnections(Teardown::SenderDeleted);
}

__attribute__((noinline)) void raceInCaptureGoneWithTheReceiver()
{
    tearDownConnections(Teardown::ReceiverDeleted);
}

__attribute__((noinline)) void raceInCaptureGoneOnDisconnect()
{
    tearDownConnections(Teardown::Disconnected);
}

// A member emitted on a direct connection to a slot that takes it by value: Qt's calling
// code copies it on the emitting thread while another thread writes it.
class RecordSource : public QObject
{
    Q_OBJECT
public:
    __attribute__((noinline)) void publish() { emit recordChanged(g_record); }
signals:
    void recordChanged(const PlainRecord &record);
};

class RecordSink : public QObject
{
    Q_OBJECT
public slots:
    void take(PlainRecord record) { g_calls = g_calls + record.speed; }
};

enum class SlotKind { Lambda, ByName };

__attribute__((noinline)) void publishToAByValueSlot(SlotKind kind)
{
    RecordSource source;
    RecordSink sink;
    if (kind == SlotKind::Lambda)
        QObject::connect(&source, &RecordSource::recordChanged, &sink,
                         [](PlainRecord record) { g_calls = g_calls + record.speed; });
    else
        QObject::connect(&source, SIGNAL(recordChanged(PlainRecord)), &sink, SLOT(take(PlainRecord)));
    // Published all the time the writer writes, however late its thread starts.
    std::atomic<bool> writing{false};
    std::atomic<bool> written{false};
    std::thread writer([&] {
        writing = true;
        writeRecordForAWhile();
        written = true;
    });
    while (!writing)
        std::this_thread::yield();
    while (!written) {
        source.publish();
        sleepMs(1);
    }
    writer.join();
}

__attribute__((noinline)) void raceInByValueLambdaSlot()
{
    publishToAByValueSlot(SlotKind::Lambda);
}

__attribute__((noinline)) void raceInByValueSlotConnectedByName()
{
    publishToAByValueSlot(SlotKind::ByName);
}

} // namespace

int main(int argc, char **argv)
{
    const QByteArray fault = argc > 1 ? QByteArray(argv[1]) : QByteArray("none");
    struct Fault {
        void (*run)();
        bool needsGui;  // objects of Qt's GUI-side libraries want a GUI application
    };
    static const std::map<QByteArray, Fault> faults = {
        {"none", {[] {}, false}},
        {"leak-in-timer-slot", {leakInTimerSlot, false}},
        {"leak-from-metatype-create", {leakFromMetaTypeCreate, false}},
        {"leak-from-runnable-create", {leakFromRunnableCreate, false}},
        {"leak-lost-object", {leakLostObject, false}},
        {"leak-lost-object-of-a-subclass", {leakLostObjectOfASubclass, false}},
        {"leak-lost-object-with-a-child", {leakLostObjectWithAChild, false}},
        {"leak-lost-item", {leakLostItem, true}},
        {"leak-lost-control", {leakLostControl, true}},
        {"leak-lost-qml-plugin", {leakLostQmlPlugin, true}},
        {"leak-lost-validator", {leakLostValidator, true}},
        {"use-after-free", {useAfterFree, false}},
        {"use-of-a-local-after-return", {useOfALocalAfterReturn, false}},
        {"read-past-the-end-of-a-short-string", {readPastTheEndOfAShortString, false}},
        {"race-in-runandwait", {raceInRunAndWait, false}},
        {"race-in-lambda-slot", {raceInLambdaSlot, false}},
        {"race-in-call-once", {raceInCallOnce, false}},
        {"race-in-work-run-by-the-waiter", {raceInWorkRunByTheWaiter, false}},
        {"race-in-result-store-copy", {raceInResultStoreCopy, false}},
        {"race-in-variant-copy", {raceInVariantCopy, false}},
        {"race-in-variant-copy-of-a-plain-struct", {raceInVariantCopyOfAPlainStruct, false}},
        {"race-in-queued-copy", {raceInQueuedCopy, false}},
        {"race-in-queued-lambda-capture-destructor", {raceInQueuedLambdaCaptureDestructor, false}},
        {"race-in-unlocked-list", {raceInUnlockedList, false}},
        {"race-in-unlocked-vector", {raceInUnlockedVector, false}},
        {"race-in-unlocked-hash", {raceInUnlockedHash, false}},
        {"race-in-unlocked-map", {raceInUnlockedMap, false}},
        {"race-in-capture-gone-with-the-sender", {raceInCaptureGoneWithTheSender, false}},
        {"race-in-capture-gone-with-the-receiver", {raceInCaptureGoneWithTheReceiver, false}},
        {"race-in-capture-gone-on-disconnect", {raceInCaptureGoneOnDisconnect, false}},
        {"race-in-by-value-lambda-slot", {raceInByValueLambdaSlot, false}},
        {"race-in-by-value-slot-connected-by-name", {raceInByValueSlotConnectedByName, false}},
    };
    const auto found = faults.find(fault);
    if (found == faults.end()) {
        std::fprintf(stderr, "unknown fault \"%s\"\n", fault.constData());
        return 2;
    }
    std::unique_ptr<QCoreApplication> app(found->second.needsGui ? new QGuiApplication(argc, argv)
                                                                 : new QCoreApplication(argc, argv));
    QTimer::singleShot(0, app.get(), [&] {
        found->second.run();
        app->quit();
    });
    return app->exec();
}

#include "sanitizer_faults.moc"
