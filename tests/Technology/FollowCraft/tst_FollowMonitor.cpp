// The belt and vision monitor against the simulated controller: the one-second refresh while
// belts run and workpieces arrive, the reads on the monitor's own thread (a controller held in
// the middle of a read keeps neither the GUI thread nor the model library's event thread
// waiting), the vision reports and the link state pushed by the controller's events, the vision
// tab's belt list, the recount's rights, and a monitor started, stopped and destroyed while its
// reads run.

#include <CFollowCondition.h>
#include <CFollowFunc.h>

#include <Ambrel/GlobalContext.h>
#include <SimTestSupport.h>
#include <Simulator/Conveyor/Conveyor.h>
#include <TarvixLog/Knobs.h>
#include <TarvixLog/PrintInfo.h>

#include <QQmlEngine>
#include <QScopeGuard>
#include <QtTest>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

using namespace FollowCraft;
using TarvixLog::PrintInfo;

namespace {

constexpr int kLong = 15000;    // generous: CI machines are loaded

std::vector<uint8_t> masterItem(uint16_t t, float first)
{
    std::vector<uint8_t> item(26, 0);
    std::memcpy(item.data(), &t, 2);
    for (int i = 0; i < 6; ++i) {
        const float v = first + float(i);
        std::memcpy(item.data() + 2 + 4 * i, &v, 4);
    }
    return item;
}

std::vector<uint8_t> slaveItem(uint16_t t, float pixel)
{
    std::vector<uint8_t> item(50, 0);
    std::memcpy(item.data() + 2, &t, 2);
    for (int i = 0; i < 3; ++i) {
        const float v = pixel + float(i);
        std::memcpy(item.data() + 28 + 4 * i, &v, 4);
    }
    return item;
}

std::vector<uint8_t> bytes(const char* text) { return std::vector<uint8_t>(text, text + std::strlen(text) + 1); }

int headerReads()
{
    int n = 0;
    for (const auto& e : sim::conveyor::exchanges(1575)) {
        uint32_t head1 = 0;
        std::memcpy(&head1, e.request.data() + 4, 4);
        n += head1 == 1 ? 1 : 0;
    }
    return n;
}

bool calledFrom(const std::string& name, const std::string& thread)
{
    for (const sim::Call& c : sim::calls())
        if (c.name == name && c.thread == thread)
            return true;
    return false;
}

} // namespace

class TestFollowMonitor : public QObject
{
    Q_OBJECT

    std::unique_ptr<CFollowFunc> m_store;
    std::unique_ptr<CFollowCondition> m_monitor;
    QStringList m_messages;

    QTimer* refreshTimer() const { return m_monitor->findChild<QTimer*>(); }
    bool said(const QString& text) const
    {
        for (const QString& m : m_messages)
            if (m.contains(text))
                return true;
        return false;
    }
    static QVariantMap lastMap(const QSignalSpy& spy) { return spy.last().at(0).toMap(); }

    // The monitor follows the vision events, with the controller watching belt 1.
    void watchVision()
    {
        m_store->setBeltMonitorFlag(1, true);
        m_store->setConfigLoaded(true);
        const QVariantMap d = m_monitor->getMonitorVisionData();
        QCOMPARE(d.value("CurrentMonitorBelt").toInt(), 0);
        QCOMPARE(int(sim::state().conveyor.oneToMore.monitorBelt), 1);
        m_monitor->setMonitorVision(true);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(simtest::start());
        sim::setQmlEngine(new QQmlEngine(this));
        TarvixLog::knobs::registerAllMetaTypes();
        PrintInfo::getInstance()->setDelivery(PrintInfo::Delivery::Single);
        connect(PrintInfo::getInstance(), &PrintInfo::printInfoSignal, this,
                [this](PrintInfo::InfoType, std::string text) { m_messages << QString::fromStdString(text); });
    }

    void init()
    {
        simtest::resetConnected();
        QVERIFY(sim::conveyor::flushEvents());
        sim::conveyor::clearExchanges();
        sim::clearCalls();
        m_messages.clear();
        m_store = std::make_unique<CFollowFunc>();
        m_monitor = std::make_unique<CFollowCondition>(m_store.get());
    }

    void cleanup()
    {
        m_monitor.reset();
        m_store.reset();
        for (const char* s : {"Technology::BulkRead.1555", "Technology::BulkRead.1575"})
            sim::script(s).clear();
    }

    void publishedToQml()
    {
        QObject* published = g_pContext->GetQmlEngin()->rootContext()->contextProperty("_followMonitor").value<QObject*>();
        QCOMPARE(published, static_cast<QObject*>(m_monitor.get()));
        m_monitor.reset();
        QVERIFY(!g_pContext->GetQmlEngin()->rootContext()->contextProperty("_followMonitor").value<QObject*>());
    }

    // A running belt with workpieces arriving every 1500 counts: each refresh shows the belt
    // further on, and the queue and the detected count fill.  The reads come from the
    // monitor's thread, never from the GUI thread.
    void refreshWhileBeltsMove()
    {
        // The boundary lies further than two pitches from the sensor, so that whenever a read
        // comes, workpieces are on the belt (with the boundary nearer than one pitch the queue is
        // empty for part of every pitch, and a read then shows no workpiece).
        sim::update([](sim::State& s) {
            s.conveyor.traffic[2].pitch = 1500;
            s.conveyor.traffic[2].reach = 4000.0;
        });
        sim::conveyor::setBeltSpeed(2, 6000);
        m_monitor->setBeltIndex(2);
        QSignalSpy data(m_monitor.get(), &CFollowCondition::sigMonitorDataChanged);
        m_monitor->setRefresh(true);
        QVERIFY(m_monitor->isRefreshing());
        qint64 last = -1;
        for (int tick = 0; tick < 3; ++tick) {
            QVERIFY(data.wait(kLong));
            const QVariantMap m = lastMap(data);
            const qint64 pos = m.value("i64EncoderPos").toLongLong();
            QVERIFY2(pos > last, qPrintable(QString("%1 after %2").arg(pos).arg(last)));
            last = pos;
            QCOMPARE(m.value("datas").toList().size(), 10);
            QCOMPARE(m.value("dBeltSpeed").toString(), QStringLiteral("6000.000"));
        }
        const QVariantMap m = lastMap(data);
        QVERIFY(m.value("i16WorkpieceNum").toInt() > 0);
        const QStringList first = m.value("datas").toList().at(0).toStringList();
        QCOMPARE(first.at(0), QStringLiteral("1"));
        QVERIFY(first.at(2).toDouble() > 0.0);
        QVERIFY(first.at(3).startsWith("( "));

        QVERIFY(calledFrom("Technology::BulkRead.1555", "followMonitor"));
        for (const sim::Call& c : sim::calls())
            QVERIFY2(c.name != "Technology::BulkRead.1555" || c.thread == "followMonitor", c.thread.c_str());

        m_monitor->setRefresh(false);
        QVERIFY(!m_monitor->isRefreshing());
        QVERIFY(!refreshTimer()->isActive());
    }

    // Held in the middle of a read, the controller keeps the GUI thread free and the
    // refresh waits for the answer instead of asking again at every tick.
    void slowReadLeavesGuiFree()
    {
        sim::script("Technology::BulkRead.1555").block();
        m_monitor->setBeltIndex(0);
        QSignalSpy data(m_monitor.get(), &CFollowCondition::sigMonitorDataChanged);
        m_monitor->setRefresh(true);
        QVERIFY(sim::waitForCall("Technology::BulkRead.1555", kLong));
        QSignalSpy ticks(refreshTimer(), &QTimer::timeout);
        QVERIFY(ticks.wait(kLong));       // the GUI thread's timer goes on meanwhile
        QVERIFY(ticks.wait(kLong));
        QCOMPARE(sim::callCount("Technology::BulkRead.1555"), 1);
        QCOMPARE(data.count(), 0);
        sim::script("Technology::BulkRead.1555").release();
        QVERIFY(data.wait(kLong));
        QVERIFY(sim::waitForCall("Technology::BulkRead.1555", kLong, 2));
    }

    // The cases where the refresh shows nothing: no belt chosen, a belt above 15, a read
    // that fails.  Checked at the timer's ticks, not after a guessed time.
    void refreshWithoutData_data()
    {
        QTest::addColumn<int>("belt");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<int>("type");
        QTest::newRow("no belt") << -1 << false << -1;
        QTest::newRow("belt 20") << 20 << false << -1;
        QTest::newRow("read fails") << 3 << true << 0;
    }

    void refreshWithoutData()
    {
        QFETCH(int, belt);
        QFETCH(bool, fails);
        QFETCH(int, type);
        if (fails)
            sim::script("Technology::BulkRead.1555").failAlways(0x55);
        QSignalSpy typeSpy(m_monitor.get(), &CFollowCondition::sigBeltTypeChanged);
        m_monitor->setBeltIndex(belt);
        QCOMPARE(m_monitor->beltType(), type);
        QCOMPARE(typeSpy.count(), 1);
        QSignalSpy data(m_monitor.get(), &CFollowCondition::sigMonitorDataChanged);
        m_monitor->setRefresh(true);
        QSignalSpy ticks(refreshTimer(), &QTimer::timeout);
        QVERIFY(ticks.wait(kLong));
        QVERIFY(ticks.wait(kLong));
        QCOMPARE(data.count(), 0);
        QCOMPARE(sim::callCount("Technology::BulkRead.1555") > 0, fails);
    }

    // Reads of the working data that fail leave the values as they were and say so in one
    // standing line, however many fail; the first read that answers again takes it away.
    void failedReadsSayItOnceUntilAReadAnswers()
    {
        const QString unread = QStringLiteral("工况数据读取失败");
        QStringList withdrawn;
        const QMetaObject::Connection gone = connect(
            PrintInfo::getInstance(), &PrintInfo::printInfoWithdrawnSignal, this,
            [&](const std::string &key) { withdrawn << QString::fromStdString(key); });
        const auto disconnectIt = qScopeGuard([&] { disconnect(gone); });
        sim::script("Technology::BulkRead.1555").failAlways(0x55);
        m_monitor->setBeltIndex(3);
        QSignalSpy data(m_monitor.get(), &CFollowCondition::sigMonitorDataChanged);
        m_monitor->setRefresh(true);
        QVERIFY(sim::waitForCall("Technology::BulkRead.1555", kLong, 3));
        QTRY_COMPARE_WITH_TIMEOUT(m_messages.filter(unread).size(), 1, kLong);
        QVERIFY(sim::waitForCall("Technology::BulkRead.1555", kLong, 5));
        QCOMPARE(m_messages.filter(unread).size(), 1);
        QCOMPARE(data.count(), 0);
        QVERIFY2(!withdrawn.contains(QStringLiteral("followCraft/workingData")), qPrintable(withdrawn.join('|')));

        sim::script("Technology::BulkRead.1555").clear();
        QVERIFY(data.wait(kLong));
        QTRY_VERIFY_WITH_TIMEOUT(withdrawn.contains(QStringLiteral("followCraft/workingData")), kLong);
        QCOMPARE(m_messages.filter(unread).size(), 1);
    }

    // The vision callbacks only pass the news on: with the controller held in the middle of
    // the report's read, every event is still delivered and its callback has returned.  The
    // events of that time are answered by one more read once the controller goes on.
    void callbackThreadNeverWaits()
    {
        watchVision();
        QSignalSpy lines(m_monitor.get(), &CFollowCondition::monitorVisionInfoChanged);
        sim::script("Technology::BulkRead.1575").block();
        sim::update([](sim::State& s) {
            s.conveyor.oneToMore.masterStream = bytes("(1,1)");
            s.conveyor.oneToMore.masterItems = {masterItem(1, 1.0f)};
        });
        QVERIFY(sim::waitForCall("Technology::BulkRead.1575", kLong));
        QVERIFY(sim::conveyor::flushEvents(kLong));
        for (int i = 0; i < 5; ++i)
            sim::conveyor::pushMonitorData(true);
        QVERIFY(sim::conveyor::flushEvents(kLong));
        QCOMPARE(lines.count(), 0);
        QCOMPARE(sim::callCount("Technology::BulkRead.1575"), 1);   // still the held header read
        sim::script("Technology::BulkRead.1575").release();
        QTRY_COMPARE_WITH_TIMEOUT(lines.count(), 2, kLong);
        QCOMPARE(headerReads(), 2);
        QVERIFY(calledFrom("Technology::BulkRead.1575", "followMonitor"));
    }

    // A master report of three entries through the controller's paged reads: the time line,
    // the pixel title and text, the belt-coordinate title and three entries.
    void masterReport()
    {
        watchVision();
        QSignalSpy lines(m_monitor.get(), &CFollowCondition::monitorVisionInfoChanged);
        sim::update([](sim::State& s) {
            s.conveyor.oneToMore.masterStream = bytes("(100,200);(300,400);(500,600)");
            s.conveyor.oneToMore.masterItems = {masterItem(1, 10.0f), masterItem(2, 20.0f), masterItem(3, 30.0f)};
        });
        QVERIFY(lines.wait(kLong));
        const QStringList got = lines.last().at(0).toStringList();
        QCOMPARE(lines.last().at(1).toBool(), false);
        QCOMPARE(got.size(), 7);
        QVERIFY(got[0].endsWith(QStringLiteral("->个数：3\n")));
        QCOMPARE(got[1], QStringLiteral("像素坐标\n"));
        QCOMPARE(got[2], QStringLiteral("(100,200);(300,400);(500,600)\n"));
        QCOMPARE(got[3], QStringLiteral("传送带坐标\n"));
        QCOMPARE(got[4], QStringLiteral("(10.00,11.00,12.00,13.00,14.00,15.00,T:1),"));
        QCOMPARE(got[6], QStringLiteral("(30.00,31.00,32.00,33.00,34.00,35.00,T:3);\n"));

        // Kept for the belt: asked for again, the whole text comes back.
        QSignalSpy again(m_monitor.get(), &CFollowCondition::monitorVisionInfoChanged);
        m_monitor->updateMonitorVisionInfoByBeltIndx(1);
        QCOMPARE(again.count(), 1);
        QCOMPARE(again.last().at(0).toStringList(), got);
        QCOMPARE(again.last().at(1).toBool(), true);
        m_monitor->updateMonitorVisionInfoByBeltIndx(4);
        QCOMPARE(again.count(), 1);

        // Stopping the vision monitor forgets the lines.
        m_monitor->setMonitorVision(false);
        m_monitor->updateMonitorVisionInfoByBeltIndx(1);
        QCOMPARE(again.last().at(0).toStringList(), QStringList());
    }

    // Reports of seven lines each: the 43rd makes 301 lines, which are cut to the newest 299
    // and sent whole.
    void reportsKeepTheNewest299Lines()
    {
        watchVision();
        QSignalSpy lines(m_monitor.get(), &CFollowCondition::monitorVisionInfoChanged);
        for (int i = 1; i <= 43; ++i) {
            sim::update([i](sim::State& s) {
                s.conveyor.oneToMore.masterStream = bytes("(0,0)");
                s.conveyor.oneToMore.masterItems = {masterItem(uint16_t(i), 0.0f), masterItem(1, 1.0f),
                                                    masterItem(2, 2.0f)};
            });
            QVERIFY2(lines.wait(kLong), qPrintable(QString::number(i)));
            QCOMPARE(lines.last().at(1).toBool(), i == 43);
        }
        const QStringList all = lines.last().at(0).toStringList();
        QCOMPARE(all.size(), 299);
        QCOMPARE(all.last(), QStringLiteral("(2.00,3.00,4.00,5.00,6.00,7.00,T:2);\n"));
    }

    void slaveReport()
    {
        watchVision();
        QSignalSpy lines(m_monitor.get(), &CFollowCondition::monitorVisionInfoChanged);
        sim::update([](sim::State& s) { s.conveyor.oneToMore.slaveItems = {slaveItem(5, 1.0f), slaveItem(6, 4.0f)}; });
        QVERIFY(lines.wait(kLong));
        const QStringList got = lines.last().at(0).toStringList();
        QCOMPARE(got.size(), 7);
        QVERIFY(got[0].endsWith(QStringLiteral("->个数：2\n")));
        QCOMPARE(got[2], QStringLiteral("(1.00,2.00,3.00,5),"));
        QCOMPARE(got[3], QStringLiteral("(4.00,5.00,6.00,6);\n"));
        QCOMPARE(got[6], QStringLiteral("(0.00,0.00,0.00,0.00,0.00,0.00,T:6);\n"));
    }

    // A header whose list is not three long: the version warning, no lines.  A controller
    // watching no belt (255): nothing.
    void reportsNotShown_data()
    {
        QTest::addColumn<int>("headerCount");
        QTest::addColumn<int>("belt");
        QTest::addColumn<bool>("warned");
        QTest::newRow("list of 4") << 4 << 1 << true;
        QTest::newRow("no belt watched") << 3 << 255 << false;
    }

    void reportsNotShown()
    {
        QFETCH(int, headerCount);
        QFETCH(int, belt);
        QFETCH(bool, warned);
        watchVision();
        QSignalSpy lines(m_monitor.get(), &CFollowCondition::monitorVisionInfoChanged);
        sim::update([&](sim::State& s) {
            s.conveyor.oneToMore.headerValues.resize(size_t(headerCount), 50);
            s.conveyor.oneToMore.monitorBelt = uint8_t(belt);
        });
        sim::update([](sim::State& s) { s.conveyor.oneToMore.masterItems = {masterItem(1, 1.0f)}; });
        QTRY_VERIFY_WITH_TIMEOUT(headerReads() >= 1, kLong);
        if (warned)
            QTRY_VERIFY_WITH_TIMEOUT(said(QStringLiteral("与控制器版本不兼容，无法显示视觉监控数据")), kLong);
        // A report read after this one shows that nothing was left on the way.
        sim::update([](sim::State& s) {
            s.conveyor.oneToMore.headerValues = {0, 26, 50};
            s.conveyor.oneToMore.monitorBelt = 1;
            s.conveyor.oneToMore.masterItems = {masterItem(2, 2.0f)};
        });
        QVERIFY(lines.wait(kLong));
        QCOMPARE(lines.count(), 1);
        QVERIFY(lines.last().at(0).toStringList().at(0).endsWith(QStringLiteral("个数：1\n")));
        QCOMPARE(said(QStringLiteral("与控制器版本不兼容")), warned);
    }

    void remoteDeviceEvent()
    {
        watchVision();
        QSignalSpy device(m_monitor.get(), &CFollowCondition::remoteDeveiceChanged);
        sim::update([](sim::State& s) {
            s.conveyor.oneToMore.remoteDevices[1] = {"192.168.1.40", 6001, 1};
        });
        QVERIFY(device.wait(kLong));
        QCOMPARE(device.last().at(0).toMap().value("RemoteAddr").toString(), QStringLiteral("192.168.1.40:6001"));
        QCOMPARE(device.last().at(0).toMap().value("Status").toBool(), true);
        sim::update([](sim::State& s) { s.conveyor.oneToMore.remoteDevices[1].state = 0; });
        QVERIFY(device.wait(kLong));
        QCOMPARE(device.last().at(0).toMap().value("Status").toBool(), false);
        // Not followed once the tab is gone.
        m_monitor->setMonitorVision(false);
        sim::update([](sim::State& s) { s.conveyor.oneToMore.remoteDevices[1].state = 1; });
        QVERIFY(sim::conveyor::flushEvents(kLong));
        QCoreApplication::processEvents();
        QCOMPARE(device.count(), 2);
    }

    // The vision tab's list of monitored belts, the belt the controller is told, and the
    // link's two ends.
    void visionTabData_data()
    {
        QTest::addColumn<QList<int>>("monitored");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("told");
        QTest::newRow("none") << QList<int>{} << QStringList{} << 255;
        QTest::newRow("1 and 3") << QList<int>{1, 3} << QStringList{"传送带1", "传送带3"} << 1;
        QTest::newRow("2") << QList<int>{2} << QStringList{"传送带2"} << 2;
        QTest::newRow("belt 5 is not offered") << QList<int>{5} << QStringList{} << 255;
    }

    void visionTabData()
    {
        QFETCH(QList<int>, monitored);
        QFETCH(QStringList, names);
        QFETCH(int, told);
        for (int b : monitored)
            m_store->setBeltMonitorFlag(unsigned(b), true);
        m_store->setConfigLoaded(true);
        sim::update([](sim::State& s) {
            s.conveyor.oneToMore.remoteDevices[0] = {"10.0.0.2", 7000, 1};
            s.conveyor.oneToMore.remoteDevices[1] = {"", 0, 0};
        });
        const QVariantMap d = m_monitor->getMonitorVisionData();
        QCOMPARE(d.value("MonitorBelts").toStringList(), names);
        QCOMPARE(d.value("CurrentMonitorBelt").toInt(), 0);
        const QVariantMap link = d.value("ConnectInfos").toList().at(0).toMap();
        QCOMPARE(link.value("ControlAddr").toString(), QStringLiteral("10.0.0.2:7000"));
        QCOMPARE(link.value("RemoteAddr").toString(), QStringLiteral("0.0.0.0:0"));
        QCOMPARE(link.value("Status").toBool(), false);
        QCOMPARE(int(sim::state().conveyor.oneToMore.monitorBelt), told);
        QCOMPARE(m_monitor->beltList().size(), names.size());
    }

    // The chosen entry stays while the monitored belts stay; entry 1 of belts 1 and 3 sends 3.
    void visionEntryKeptOrReset()
    {
        m_store->setBeltMonitorFlag(1, true);
        m_store->setBeltMonitorFlag(3, true);
        m_store->setConfigLoaded(true);
        m_monitor->getMonitorVisionData();
        QVERIFY(m_monitor->setCurrentMonitorBelt(1));
        QCOMPARE(int(sim::state().conveyor.oneToMore.monitorBelt), 3);
        QCOMPARE(m_monitor->getMonitorVisionData().value("CurrentMonitorBelt").toInt(), 1);
        QCOMPARE(m_monitor->getMonitorVisionData().value("MonitorBeltNumbers").toList(), (QVariantList{1, 3}));
        m_store->setBeltMonitorFlag(2, true);
        QCOMPARE(m_monitor->getMonitorVisionData().value("CurrentMonitorBelt").toInt(), 0);

        sim::conveyor::clearExchanges();
        QVERIFY(!m_monitor->setCurrentMonitorBelt(4));
        QVERIFY(!m_monitor->setCurrentMonitorBelt(-1));
        QVERIFY(sim::conveyor::exchanges(1572).empty());
    }

    void visionTabOffline()
    {
        m_store->setBeltMonitorFlag(1, true);
        m_store->setConfigLoaded(true);
        sim::update([](sim::State& s) { s.onlineOverride = 0; });
        const QVariantMap d = m_monitor->getMonitorVisionData();
        QVERIFY(d.value("MonitorBelts").toStringList().isEmpty());
        QCOMPARE(d.value("CurrentMonitorBelt").toInt(), -1);
        QCOMPARE(d.value("ConnectInfos").toList().at(0).toMap().value("ControlAddr").toString(),
                 QStringLiteral("0.0.0.0:0"));
        QTRY_VERIFY_WITH_TIMEOUT(said(QStringLiteral("控制器未连接，操作无效")), kLong);
    }

    // The recount changes the controller: it needs a chosen belt, the controller, an
    // administrator and the controller's consent.
    void recountRights_data()
    {
        QTest::addColumn<int>("belt");
        QTest::addColumn<bool>("online");
        QTest::addColumn<int>("userMode");
        QTest::addColumn<bool>("stateAllows");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QString>("message");
        QTest::newRow("allowed") << 2 << true << 3 << true << 0 << QString();
        QTest::newRow("no belt") << -1 << true << 3 << true << -1 << QString();
        QTest::newRow("offline") << 2 << false << 3 << true << -1 << QStringLiteral("控制器未连接");
        QTest::newRow("editor") << 2 << true << 2 << true << -1 << QStringLiteral("当前用户不包含此操作权限");
        QTest::newRow("state says no") << 2 << true << 4 << false << -2 << QString();
    }

    void recountRights()
    {
        QFETCH(int, belt);
        QFETCH(bool, online);
        QFETCH(int, userMode);
        QFETCH(bool, stateAllows);
        QFETCH(int, expected);
        QFETCH(QString, message);
        sim::update([&](sim::State& s) {
            s.userMode = userMode;
            s.conveyor.checks[0x10] = stateAllows;
            s.conveyor.belts[2].beyondBoundary = 9;
        });
        if (!online)
            sim::link::drop();
        m_monitor->setBeltIndex(belt);
        QCOMPARE(m_monitor->recount(), expected);
        QCOMPARE(sim::state().conveyor.belts[2].beyondBoundary, expected == 0 ? 0u : 9u);
        QCOMPARE(sim::conveyor::exchanges(1556).size(), size_t(expected == 0 ? 1 : 0));
        if (!message.isEmpty())
            QTRY_VERIFY_WITH_TIMEOUT(said(message), kLong);
        if (message.isEmpty() || !online)
            return;
        // The refusal stands until a recount goes through.
        QStringList withdrawn;
        const QMetaObject::Connection gone = connect(
            PrintInfo::getInstance(), &PrintInfo::printInfoWithdrawnSignal, this,
            [&](const std::string &key) { withdrawn << QString::fromStdString(key); });
        const auto disconnectIt = qScopeGuard([&] { disconnect(gone); });
        sim::update([](sim::State& s) { s.userMode = 3; });
        QCOMPARE(m_monitor->recount(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(withdrawn.contains(QStringLiteral("followCraft/recount")), kLong);
    }

    // Started, stopped and destroyed while reads run and events arrive from another thread:
    // no read outlives its monitor, no signal reaches a monitor that is gone (checked by the
    // thread sanitizer in the tsan build).
    void startStopDestroyWhileReading()
    {
        sim::script("Technology::BulkRead.1555").delay(40);
        sim::script("Technology::BulkRead.1575").delay(40);
        sim::conveyor::setBeltSpeed(0, 1000);
        m_store->setBeltMonitorFlag(0, true);
        m_store->setConfigLoaded(true);
        std::atomic<bool> stop{false};
        std::thread events([&] {
            while (!stop) {
                sim::conveyor::pushMonitorData(true);
                sim::conveyor::fireEvent("Events_MonitorDeviceStateChanged");
                sim::conveyor::flushEvents(kLong);
            }
        });
        sim::update([](sim::State& s) {
            s.conveyor.oneToMore.masterItems = {masterItem(1, 1.0f)};
            s.conveyor.oneToMore.monitorBelt = 0;
        });
        for (int round = 0; round < 12; ++round) {
            auto monitor = std::make_unique<CFollowCondition>(m_store.get());
            const int readsBefore = sim::callCount("Technology::BulkRead.1555");
            monitor->setBeltIndex(0);
            monitor->setRefresh(true);
            monitor->setMonitorVision(true);
            QVERIFY(sim::waitForCall("Technology::BulkRead.1555", kLong, readsBefore + 1));
            if (round % 3 == 1) {
                monitor->setRefresh(false);
                monitor->setMonitorVision(false);
                monitor->setMonitorVision(true);
                monitor->setRefresh(true);
            }
            if (round % 3 == 2)
                QCoreApplication::processEvents();
            monitor.reset();   // a read is most likely running now
        }
        stop = true;
        events.join();
        QVERIFY(sim::conveyor::flushEvents(kLong));
        QCoreApplication::processEvents();
    }
};

QTEST_GUILESS_MAIN(TestFollowMonitor)
#include "tst_FollowMonitor.moc"
