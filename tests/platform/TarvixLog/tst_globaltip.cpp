// Global tips, operate tips and the version object.

#include <TarvixLog/GlobalTip.h>
#include <TarvixLog/VyxVersion.h>

#include <QtConcurrent/QtConcurrentRun>
#include <QtTest/QtTest>

using namespace TarvixLog;

namespace {

// A receiver connected by signature, as the system's tip proxy may be.  Only "std::string"
// is registered by the test (the system's job); the library registers its own types.
class OperateReceiver : public QObject
{
    Q_OBJECT
public:
    // Ids are expected to be above 0, so -1 cannot be mistaken for a delivered tip.
    int type = -1;
    int id = -1;
    std::string tip;
    std::string operation;
    QThread *thread = nullptr;

public slots:
    // The types are written out in full because the signature text in the connection has to name
    // them the same way.
    void onOperateTip(TarvixLog::GlobalTip::OperateTipType t, int i, std::string text,
                      std::string op)
    {
        type = t;
        id = i;
        tip = std::move(text);
        operation = std::move(op);
        thread = QThread::currentThread();
    }
};

} // namespace

// All the tests share the one GlobalTip object. Connections made by a test must therefore be
// undone, and its list of ignored ids may already hold entries from earlier tests.
class TestGlobalTip : public QObject
{
    Q_OBJECT

private slots:
    void keyedTipsAndWithdrawals();
    // QtTest calls this by name before the other tests, although it is declared second.
    void initTestCase();
    void tipFunctionsGiveTheirType_data();
    void tipFunctionsGiveTheirType();
    void operateTipRunsOnce();
    void unknownIdsAreRecorded();
    void operationMayAddATip();
    void operateTipFromAWorkerIsQueuedToTheGuiThread();
    void versionDebugRule_data();
    void versionDebugRule();
    void versionDebugOverride();
};

void TestGlobalTip::initTestCase()
{
    // Needed by the worker test, whose queued delivery has to copy the string arguments.
    qRegisterMetaType<std::string>("std::string");
}

void TestGlobalTip::tipFunctionsGiveTheirType_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<int>("type");
    // The first number is an index into the function table of the test, the second the expected
    // TipType value: "warning" calls entry 1 and expects type 2. Both orders have to be kept in
    // step.
    QTest::newRow("error") << 0 << 3;
    QTest::newRow("warning") << 1 << 2;
    QTest::newRow("message") << 2 << 0;
    QTest::newRow("success") << 3 << 1;
}

void TestGlobalTip::tipFunctionsGiveTheirType()
{
    QFETCH(int, which);
    QFETCH(int, type);
    std::vector<std::pair<int, std::string>> tips;
    // A direct connection runs the lambda inside the emission, so the list is filled when the tip
    // function returns.
    auto c = connect(GlobalTip::getInstance(), &GlobalTip::popupTipSignal, this,
                     [&](GlobalTip::TipType t, std::string text) { tips.emplace_back(t, text); },
                     Qt::DirectConnection);
    // The braces check that the text is passed on as it is and not taken for a format string.
    const std::string text = "提示 {} " + std::to_string(which);
    void (*functions[])(std::string) = {popErrorTip, popWarningTip, popMessageTip, popSuccessTip};
    functions[which](text);
    // Disconnected before the comparisons, since a failing one returns at once and would leave the
    // lambda with a reference to a dead local.
    disconnect(c);
    QCOMPARE(tips.size(), std::size_t(1));
    QCOMPARE(tips[0].first, type);
    QCOMPARE(tips[0].second, text);
}

// A tip about an operation carries its key; taking the operation's tips back names the key.
void TestGlobalTip::keyedTipsAndWithdrawals()
{
    std::vector<std::string> seen;
    auto *tips = GlobalTip::getInstance();
    // Takes the key as third argument; the lambda of the type test leaves it out, as Qt lets a
    // functor accept fewer arguments than the signal has.
    auto a = connect(tips, &GlobalTip::popupTipSignal, this,
                     [&](GlobalTip::TipType t, std::string text, std::string key) {
                         seen.push_back(std::to_string(int(t)) + text + "@" + key);
                     }, Qt::DirectConnection);
    auto b = connect(tips, &GlobalTip::tipsWithdrawnSignal, this,
                     [&](std::string key) { seen.push_back("-" + key); }, Qt::DirectConnection);
    tips->popTip(GlobalTip::AutoError, "失败", "save/Demo");
    popSuccessTip("成功");
    tips->withdrawTips("save/Demo");
    disconnect(a);
    disconnect(b);
    // Entries read type, text, "@" and key, a withdrawal "-" and key. popSuccessTip gives no key,
    // so nothing follows its "@".
    QCOMPARE(seen, (std::vector<std::string>{"3失败@save/Demo", "1成功@", "-save/Demo"}));
}

void TestGlobalTip::operateTipRunsOnce()
{
    auto *tips = GlobalTip::getInstance();
    int announcedId = -1;
    auto c = connect(tips, &GlobalTip::popupOperateTipSignal, this,
                     [&](GlobalTip::OperateTipType, int id, std::string, std::string) {
                         // Each announcement overwrites the last, so after two tips the id of the
                         // second remains.
                         announcedId = id;
                     }, Qt::DirectConnection);
    int runs = 0;
    const int id = tips->addOperateTip(GlobalTip::OperateWarning, "保存失败", "重试", [&] { ++runs; });
    const int other = tips->addOperateTip(GlobalTip::OperateError, "b", "c", [] {});
    disconnect(c);
    QVERIFY(id > 0);
    QVERIFY(other != id);
    QCOMPARE(announcedId, other);

    tips->executeOperateTip(id);
    QCOMPARE(runs, 1);
    // The operation was used up by the first call. The second runs nothing and leaves the id in
    // the ignored list, which the search below confirms.
    tips->executeOperateTip(id);
    QCOMPARE(runs, 1);
    const auto ignored = tips->ignoredOperateTipIds();
    QVERIFY(std::find(ignored.begin(), ignored.end(), id) != ignored.end());
}

void TestGlobalTip::unknownIdsAreRecorded()
{
    auto *tips = GlobalTip::getInstance();
    // Measured first because the shared list is not empty once operateTipRunsOnce has run; the new
    // entries are looked up from this offset, in the order of the calls.
    const std::size_t before = tips->ignoredOperateTipIds().size();
    tips->executeOperateTip(987654);
    tips->executeOperateTip(-3);
    const auto ignored = tips->ignoredOperateTipIds();
    QCOMPARE(ignored.size(), before + 2);
    QCOMPARE(ignored[before], 987654);
    QCOMPARE(ignored[before + 1], -3);
}

void TestGlobalTip::operationMayAddATip()
{
    auto *tips = GlobalTip::getInstance();
    int inner = 0;
    const int id = tips->addOperateTip(GlobalTip::OperateMessage, "a", "b", [&] {
        inner = tips->addOperateTip(GlobalTip::OperateMessage, "c", "d", [] {});
    });
    tips->executeOperateTip(id);  // would deadlock if the operation ran under the lock
    // Ids grow with each tip added, so the one created inside the operation must be the larger.
    QVERIFY(inner > id);
}

void TestGlobalTip::operateTipFromAWorkerIsQueuedToTheGuiThread()
{
    OperateReceiver receiver;
    // The default connection type is settled at each emission: from the worker, the call is queued
    // to the thread the receiver lives in.
    QVERIFY(connect(GlobalTip::getInstance(),
                    SIGNAL(popupOperateTipSignal(TarvixLog::GlobalTip::OperateTipType, int, std::string, std::string)),
                    &receiver,
                    SLOT(onOperateTip(TarvixLog::GlobalTip::OperateTipType, int, std::string, std::string))));
    int id = 0;
    // The worker writes to the local id by reference; waitForFinished keeps the variable alive for
    // it and makes the later read well ordered.
    QtConcurrent::run([&id] {
        id = GlobalTip::getInstance()->addOperateTip(GlobalTip::OperateSuccess, "完成", "查看", [] {});
    }).waitForFinished();
    // The slot can run only when this thread handles its events, which the waiting comparison
    // does. The fields below are read after that.
    QTRY_COMPARE(receiver.id, id);
    QCOMPARE(receiver.type, int(GlobalTip::OperateSuccess));
    QCOMPARE(receiver.tip, std::string("完成"));
    QCOMPARE(receiver.operation, std::string("查看"));
    QCOMPARE(receiver.thread, QThread::currentThread());
}

void TestGlobalTip::versionDebugRule_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("debug");
    QTest::newRow("release") << "V2.3.1.20240601" << false;
    QTest::newRow("lower") << "V2.3.1_debug" << true;
    QTest::newRow("mixed case") << "V2.3.1-DeBuG" << true;
    QTest::newRow("absent") << "***" << false;
    // The word has to stand in one piece, in whatever case: "DeBuG" counts, "deb ug" does not.
    QTest::newRow("split") << "deb ug" << false;
    QTest::newRow("empty") << "" << false;
}

void TestGlobalTip::versionDebugRule()
{
    QFETCH(QString, text);
    QFETCH(bool, debug);
    const VyxVersion version(text.toStdString());
    QCOMPARE(version.isDebugVersion, debug);
    QCOMPARE(version.text(), text.toStdString());
}

void TestGlobalTip::versionDebugOverride()
{
    // The override is static and beats the text both ways: "V1.0" becomes a debug version, and
    // below "V1.0 debug" stops being one.
    VyxVersion::setDebugOverride(true);
    QVERIFY(VyxVersion("V1.0").isDebugVersion);
    VyxVersion::setDebugOverride(false);
    QVERIFY(!VyxVersion("V1.0 debug").isDebugVersion);
    // Gives the decision back to the text. Left set, the override would govern each VyxVersion
    // built later in the process.
    VyxVersion::setDebugOverride(std::nullopt);
    QVERIFY(VyxVersion("V1.0 debug").isDebugVersion);
}

// Provides a QCoreApplication without a GUI, which is enough for the event handling the queued tip
// needs.
QTEST_GUILESS_MAIN(TestGlobalTip)
#include "tst_globaltip.moc"
