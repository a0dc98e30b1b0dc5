// The interface library on its own (no simulator): type registration, callback holders,
// the state checker without a controller, the project helpers, the service numbers.

#include <TarvixBusiness/IConnection.h>
#include <TarvixBusiness/IController.h>
#include <TarvixBusiness/ProjectHelper.h>
#include <TarvixBusiness/StatusChecks.h>
#include <TarvixBusiness/Types.h>

#include <QThread>
#include <QtTest>

using namespace TarvixBusiness;

// The emitters send from their own thread, asked by name: nothing of the test's stack goes
// over to that thread.
class Emitter : public QObject
{
    Q_OBJECT
public slots:
    // A slot, so that invokeMethod can find it by name and run it in the emitter's thread.
    void sendBoth()
    {
        emit status(ConnStatus_Connected);
        emit authority(static_cast<CtrlAuthority>(-3));   // out of range passes through
    }
signals:
    // Spelled with the namespace, while Sink's slots leave it out. moc keeps each spelling, so a
    // connection by signature can match the two only as one registered type.
    void status(TarvixBusiness::ControllerConnectionStatus s);
    void authority(TarvixBusiness::CtrlAuthority a);
};

class Sink : public QObject
{
    Q_OBJECT
public:
    QList<int> got;
    int calls = 0;
    // Adds one for the call plus the value, so a call with 0 still counts: call(0) and call(2)
    // give 1 + 3 = 4.
    void onCallback(int v) { calls += 1 + v; }
public slots:
    void onStatus(ControllerConnectionStatus s) { got << s; }
    void onAuthority(CtrlAuthority a) { got << a; }
};

class TextEmitter : public QObject
{
    Q_OBJECT
public slots:
    void sendText() { emit text("连接 {0}"); }
signals:
    void text(std::string t);
};

class TextSink : public QObject
{
    Q_OBJECT
public:
    QStringList got;
public slots:
    void onText(std::string t) { got << QString::fromUtf8(t.c_str()); }
};

// QtTest runs the slots in the order of their declaration, and the first two depend on the state
// of a fresh process; keep them on top.
class tst_TarvixBusiness : public QObject
{
    Q_OBJECT

private slots:
    // First: nothing registers the layer's types behind the test's back.
    void checkerRefusesWithoutAController()
    {
        QVERIFY(!StatusChecks::getInstance().check(0x90, false));
        QCOMPARE(&StatusChecks::getInstance(), &StatusChecks::getInstance());
    }

    void queuedDeliveryNeedsTheRegistration()
    {
        // Registration lasts for the whole process, so this holds only while no earlier test has
        // called registerMetaTypes.
        QCOMPARE(QMetaType::type("ControllerConnectionStatus"), int(QMetaType::UnknownType));
        QThread thread;
        Emitter e;
        e.moveToThread(&thread);
        Sink sink;
        // Registered under both names, the two spellings connect and queue.
        registerMetaTypes();
        registerMetaTypes();   // twice is harmless
        QVERIFY(connect(&e, SIGNAL(status(TarvixBusiness::ControllerConnectionStatus)), &sink,
                        SLOT(onStatus(ControllerConnectionStatus))));
        QVERIFY(connect(&e, SIGNAL(authority(TarvixBusiness::CtrlAuthority)), &sink,
                        SLOT(onAuthority(CtrlAuthority))));
        thread.start();
        // Returns once sendBoth has finished in the other thread. By then both deliveries are
        // queued for this thread, and the waiting comparison below runs the event loop that hands
        // them to the sink.
        QMetaObject::invokeMethod(&e, "sendBoth", Qt::BlockingQueuedConnection);
        QTRY_COMPARE(sink.got, (QList<int>{2, -3}));
        // The thread must have ended before the locals go: destroying a running QThread aborts the
        // program, and the emitter lives in that thread.
        thread.quit();
        thread.wait();
        QVERIFY(QMetaType::type("WarmUpMachineInfo") != QMetaType::UnknownType);
    }

    void textsQueueWithoutTheSystemsRegistration()
    {
        // The layer registers "std::string" (a row of its own, whichever ran before); the
        // system registering it again is harmless.
        registerMetaTypes();
        QVERIFY(QMetaType::type("std::string") != QMetaType::UnknownType);
        QCOMPARE(qRegisterMetaType<std::string>("std::string"), QMetaType::type("std::string"));
        QThread thread;
        TextEmitter e;
        e.moveToThread(&thread);
        TextSink sink;
        QVERIFY(connect(&e, SIGNAL(text(std::string)), &sink, SLOT(onText(std::string))));
        thread.start();
        QMetaObject::invokeMethod(&e, "sendText", Qt::BlockingQueuedConnection);
        // The braces and the Chinese characters must arrive as sent: the text is neither formatted
        // nor re-encoded on its way through the queue.
        QTRY_COMPARE(sink.got, QStringList{QStringLiteral("连接 {0}")});
        thread.quit();
        thread.wait();
    }

    void callbackHolder()
    {
        // Both are of the same type, but only a is given to the holder; b shows that the receiver
        // is told apart by its address.
        Sink a, b;
        std::unique_ptr<slotbase<int>> s = std::make_unique<slotimpl<Sink, int>>(&a, &Sink::onCallback, 0);
        s->call(0);
        s->call(2);
        QCOMPARE(a.calls, 4);
        QCOMPARE(b.calls, 0);
        QVERIFY(s->isReceiver(&a));
        QVERIFY(!s->isReceiver(&b));
        QVERIFY(!s->isReceiver(nullptr));
    }

    void checkerForwardsToTheInstalledEvaluator()
    {
        std::vector<std::pair<unsigned long long, bool>> seen;
        // The evaluator writes to the local list by reference, while the checker is a single
        // object that outlives this test. It has to be taken out again before the function ends.
        StatusChecks::getInstance().setEvaluator([&](unsigned long long mask, bool tip) {
            seen.emplace_back(mask, tip);
            // May call back into the checker without a deadlock.
            return mask == 0x1000 || (mask == 0x210 && StatusChecks::getInstance().check(0x1000, false));
        });
        QVERIFY(StatusChecks::getInstance().check(0x1000, false));
        QVERIFY(StatusChecks::getInstance().check(0x210, true));
        QVERIFY(!StatusChecks::getInstance().check(0x90, true));
        // Three checks give four entries, because 0x210 asks for 0x1000 from inside the evaluator.
        // The outer call is noted before the nested one, so 0x210 stands at index 1.
        QCOMPARE(seen.size(), size_t(4));
        QCOMPARE(seen[1], std::make_pair(0x210ull, true));
        // An empty evaluator brings back the refusal: 0x1000 was granted above and is now denied.
        StatusChecks::getInstance().setEvaluator({});
        QVERIFY(!StatusChecks::getInstance().check(0x1000, false));
    }

    void serviceNumbers_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<bool>("used");
        const QSet<int> used{0, 1, 2, 5, 6, 8, 10, 12, 13, 14, 15, 17, 18, 22, 24, 27, 28, 30, 31, 32};
        // Runs past both ends of the list (0 and 32) and through its gaps, so -1, 3 and 33 must
        // all be rejected.
        for (int n = -2; n <= 34; ++n)
            QTest::newRow(qPrintable(QString::number(n))) << n << used.contains(n);
    }
    void serviceNumbers()
    {
        QFETCH(int, number);
        QFETCH(bool, used);
        QCOMPARE(isServiceNumber(number), used);
    }

    // 0 is one of the used service numbers, so the null result comes from the missing controller.
    void business_on_null_controller() { QVERIFY(!business<IConnection>(nullptr, 0)); }

    void projectFolder()
    {
        QCOMPARE(ProjectHelper::ControllerActiveProjectFolder("weld_1"), std::string("./Project/weld_1"));
        // An empty name is not refused; it gives the parent folder with its trailing slash.
        QCOMPARE(ProjectHelper::ControllerActiveProjectFolder(""), std::string("./Project/"));
    }

    void pointDescription_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("valid");
        QTest::newRow("empty") << 0 << true;
        QTest::newRow("100") << 100 << true;
        // One character past the limit; together with the row of 100 this pins the bound as
        // inclusive.
        QTest::newRow("101") << 101 << false;
    }
    void pointDescription()
    {
        QFETCH(int, length);
        QFETCH(bool, valid);
        std::string err;
        // The argument is an output: the 5 must be overwritten with 100 and must not act as a
        // limit, or the row of 100 characters would fail.
        int limit = 5;
        QCOMPARE(ProjectHelper::isPointDescriptionValid(err, std::string(length, 'd'), limit), valid);
        QCOMPARE(limit, 100);
        // The error text is filled only on refusal, so an empty one goes with a valid description.
        QCOMPARE(err.empty(), valid);
    }
};

QTEST_GUILESS_MAIN(tst_TarvixBusiness)
#include "tst_TarvixBusiness.moc"
