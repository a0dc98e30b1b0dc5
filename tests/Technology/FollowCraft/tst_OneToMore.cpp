// One camera shared by several controllers, against the simulated controller and its FTP
// store: the home page's switch and save checks, the master's and the slave's views, the
// slave's connect and save, the master dropping its slaves, the work-object check, and the
// operator's rights on every action that changes the controller.

#include "ControllerFixture.h"

#include <CFollowFunc.h>
#include <OneToMoreControl.h>

#include <Simulator/Conveyor/Conveyor.h>

#include <QtTest>

#include <cstring>

using namespace FollowCraft;

namespace {
// Gives the sixteen records that the tests seed as a baseline, each with CoorId equal to its
// index. A test that needs a special belt changes its own copy and seeds again before a store
// reads it, so the other fifteen belts stay in their default state.
std::vector<FollowCoorCfg> belts()
{
    std::vector<FollowCoorCfg> list(16);
    for (int i = 0; i < 16; ++i)
        list[size_t(i)].CoorId = i;
    return list;
}
// The whole field is zeroed first and at most size - 1 characters are copied, so the text stays
// terminated even when the address is too long and gets cut.
void setMasterIp(FollowCoorCfg& r, const char* ip)
{
    std::memset(r.VisionOneToMorePara.MasterIP, 0, sizeof r.VisionOneToMorePara.MasterIP);
    std::strncpy(r.VisionOneToMorePara.MasterIP, ip, sizeof r.VisionOneToMorePara.MasterIP - 1);
}
} // namespace

class TestOneToMore : public QObject
{
    Q_OBJECT

    ControllerFixture m_fx;

    QString messages() const { return m_fx.messages.join('|'); }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_fx.start(&error), qPrintable(error));
    }

    // Qt Test runs this before each test function and again before each data row, so a row can't
    // see state or exchanges left by the previous one.
    void init()
    {
        simtest::resetConnected();
        sim::update([](sim::State& s) {
            s.userMode = 3;
            s.conveyor.oneToMore.slaves[0] = {"192.168.1.5", 6000, 0};
            s.conveyor.oneToMore.slaves[1] = {"192.168.1.9", 6001, 0};
            s.conveyor.oneToMore.masterConnected = {{1, 0, 0, 0}};
        });
        sim::conveyor::clearExchanges();
        m_fx.messages.clear();
        QVERIFY(m_fx.seed(belts()));
    }

    // --- the home page's switch and save ------------------------------------------------------

    void anotherBeltWithTheFunctionBlocksBothWays_data()
    {
        QTest::addColumn<bool>("validity");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }

    // Belt 1 already holds the function, so the check must refuse belt 0 whether it is being
    // switched on or off, and the message must name the belt that holds it.
    void anotherBeltWithTheFunctionBlocksBothWays()
    {
        QFETCH(bool, validity);
        auto records = belts();
        records[1].VisionOneToMorePara.State = 1;
        // Replaces the plain belts seeded by init(). It has to come before readFollowCraftCfg(),
        // because the check works on what the store has read.
        QVERIFY(m_fx.seed(records));
        CFollowFunc store;
        QCOMPARE(store.readFollowCraftCfg(), 0);
        OneToMoreControl control(&store);
        QVERIFY(!control.checkSetMasterSlaveValidity(validity));
        QVERIFY2(m_fx.waitSaid("请先关闭传送带1的一拖多功能"), qPrintable(messages()));
    }

    void switchNeedsALineBeltWithVision_data()
    {
        QTest::addColumn<int>("beltType");
        QTest::addColumn<int>("detectType");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("line, vision") << 0 << 0 << true;
        QTest::newRow("line, sensor") << 0 << 1 << false;
        QTest::newRow("line, vision and sensor") << 0 << 2 << true;
        QTest::newRow("line, command and vision") << 0 << 3 << true;
        QTest::newRow("disc, vision") << 1 << 0 << false;
    }

    // Sets the belt and detection type directly in the store, without reading the controller.
    // Detection types 0, 2 and 3 include vision and pass on a line belt. Type 1 on a line belt and
    // type 0 on a disc belt are both refused, with the same message.
    void switchNeedsALineBeltWithVision()
    {
        QFETCH(int, beltType);
        QFETCH(int, detectType);
        QFETCH(bool, allowed);
        CFollowFunc store;
        store.setBeltType(int16_t(beltType));
        store.setDetectType(int16_t(detectType));
        OneToMoreControl control(&store);
        QCOMPARE(control.checkSetMasterSlaveValidity(true), allowed);
        // Switching off must work for every row, including those where switching on is refused.
        QVERIFY(control.checkSetMasterSlaveValidity(false));
        if (!allowed)
            QVERIFY(m_fx.waitSaid("请将传送带类型设为直线型"));
    }

    void saveChecksTheController_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QByteArray>("config");     // the five bytes of command 1578
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("applied");
        QTest::addColumn<QString>("message");
        // The length is given explicitly because the arrays contain zero bytes, which would
        // otherwise end the text early. The first byte marks a mechanical unit, the last one the
        // EtherCAT slave.
        const QByteArray mechUnit("\x01\x00\x00\x00\x00", 5), etherCat("\x00\x00\x00\x00\x01", 5),
            none(5, '\0');
        // The first two rows differ only in version, so they pin the limit: a mechanical unit
        // stops the save on 4.24.2 and no longer does on 4.24.3.
        QTest::newRow("4.24.2 with a mechanical unit") << "4.24.2" << mechUnit << 0 << false << "请勿配置机械单元";
        QTest::newRow("4.24.3 with a mechanical unit") << "4.24.3" << mechUnit << 0 << true << "";
        // Type 1 is a slave and type 0 a master. The same EtherCAT byte refuses the first and is
        // accepted for the second.
        QTest::newRow("slave with the EtherCAT slave on") << "4.24.6" << etherCat << 1 << false << "请勿开启EtherCAT从站功能";
        QTest::newRow("master with the EtherCAT slave on") << "4.24.6" << etherCat << 0 << true << "";
        QTest::newRow("plain slave") << "4.24.6" << none << 1 << true << "";
    }

    // Puts the version and the five bytes into the simulated controller, applies the setting for
    // three devices, then checks both the store's record and the copies the control keeps for the
    // page.
    void saveChecksTheController()
    {
        QFETCH(QString, version);
        QFETCH(QByteArray, config);
        QFETCH(int, type);
        QFETCH(bool, applied);
        QFETCH(QString, message);
        sim::update([&](sim::State& s) {
            s.controllerVersion = version.toStdString();
            for (int i = 0; i < 5; ++i)
                s.conveyor.oneToMore.config[size_t(i)] = uint8_t(config[i]);
        });
        CFollowFunc store;
        OneToMoreControl control(&store);
        QCOMPARE(control.apply(true, type, 3), applied);
        VisionOneToMorePara p;
        QVERIFY(store.getOneToMore(p));
        // A refused save must leave State at 0, so the page can't show the function as on when the
        // controller's checks have failed.
        QCOMPARE(int(p.State), applied ? 1 : 0);
        if (applied) {
            // The page's type counts from 0 and the record's from 1: master 0 is stored as 1,
            // slave 1 as 2.
            QCOMPARE(int(p.DeviceType), type + 1);
            QCOMPARE(int(p.DeviceNum), 3);
            QCOMPARE(control.copies().isSlave, type == 1);
            QVERIFY(control.copies().isOpenMasterSlave);
        }
        if (!message.isEmpty())
            QVERIFY2(m_fx.waitSaid(message), qPrintable(messages()));
    }

    // On an older controller a busy state keeps the master's configuration as it is.
    void masterChangeBlockedOnOlderController()
    {
        // The version and the busy check are set together and stay the same for both calls below,
        // so the different results come only from the type passed to apply().
        sim::update([](sim::State& s) {
            s.controllerVersion = "4.24.2";
            s.conveyor.checks[0x4000] = true;
        });
        CFollowFunc store;
        OneToMoreControl control(&store);
        QVERIFY(!control.apply(true, 0, 2));        // becomes a master
        QVERIFY(control.apply(true, 1, 2));         // a slave does not touch it
    }

    // --- the master's and the slave's views -----------------------------------------------------

    void masterShowsItsSlaves()
    {
        // Belt 0 is seeded as a master, DeviceType 1, with DeviceNum 3, which the view returns as
        // PartNum.
        auto records = belts();
        records[0].VisionOneToMorePara.State = 1;
        records[0].VisionOneToMorePara.DeviceType = 1;
        records[0].VisionOneToMorePara.DeviceNum = 3;
        QVERIFY(m_fx.seed(records));
        CFollowFunc store;
        OneToMoreControl control(&store);
        const QVariantMap m = control.masterInfo();
        QCOMPARE(m["IpAddr"].toString(), QStringLiteral("192.168.1.5:6000"));
        QCOMPARE(m["PartNum"].toInt(), 3);
        const QVariantList rows = m["ConnectStatus"].toList();
        QCOMPARE(rows.size(), 4);
        // Row 1 has a remote address and yet status false: the status follows masterConnected, not
        // the address. Four rows are returned although PartNum is 3.
        const QStringList remote{"192.168.1.21:6000", "192.168.1.22:6000", "0.0.0.0:0", "0.0.0.0:0"};
        const QList<bool> status{true, false, false, false};
        for (int i = 0; i < 4; ++i) {
            const QVariantMap r = rows[i].toMap();
            // Index 1 belongs to the master, so the rows run from 2 to 5: i = 0 gives 2 and i = 3
            // gives 5.
            QCOMPARE(r["Index"].toInt(), i + 2);
            QCOMPARE(r["ControlAddr"].toString(), QStringLiteral("服务器:192.168.1.5:6000"));
            QCOMPARE(r["RemoteAddr"].toString(), remote[i]);
            QCOMPARE(r["Status"].toBool(), status[i]);
        }
        // masterInfo() sets this copy as it reads the connections. With the copy set,
        // disconnectAllSlave() sends exactly one command 1569.
        QVERIFY(control.copies().slaveConnected);
        control.disconnectAllSlave();
        QCOMPARE(int(sim::conveyor::exchanges(1569).size()), 1);
    }

    void masterViewFallsBackWhenOffline()
    {
        CFollowFunc store;
        // The configuration is read while the controller is still online; the override that takes
        // it offline comes after this.
        QCOMPARE(store.readFollowCraftCfg(), 0);
        sim::update([](sim::State& s) { s.onlineOverride = 0; });
        OneToMoreControl control(&store);
        // When offline the view returns the default map and clears slaveConnected, so the
        // disconnect that follows only reports that no slave is connected and sends no command.
        QCOMPARE(control.masterInfo(), OneToMoreControl::defaultMasterInfo());
        QVERIFY(!control.copies().slaveConnected);
        control.disconnectAllSlave();
        QVERIFY(m_fx.waitSaid("当前无从控连接，无法断开连接"));
        QVERIFY(sim::conveyor::exchanges(1569).empty());
    }

    void slaveShowsItsMaster_data()
    {
        QTest::addColumn<QString>("masterIp");
        QTest::addColumn<int>("deviceIndex");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<int>("partIndex");
        // An address without exactly four parts gives four empty fields rather than a partly
        // filled address: "10.0.7" shows nothing. Index 1 is the master's, so a stored 1 is shown
        // as 2, the lowest slave index.
        QTest::newRow("four parts") << "10.0.0.7" << 3 << QStringList{"10", "0", "0", "7"} << 3;
        QTest::newRow("three parts") << "10.0.7" << 4 << QStringList{"", "", "", ""} << 4;
        QTest::newRow("index 1 reads 2") << "10.0.0.7" << 1 << QStringList{"10", "0", "0", "7"} << 2;
    }

    void slaveShowsItsMaster()
    {
        QFETCH(QString, masterIp);
        QFETCH(int, deviceIndex);
        QFETCH(QStringList, fields);
        QFETCH(int, partIndex);
        auto records = belts();
        records[0].VisionOneToMorePara.State = 1;
        // DeviceType 2 marks the record as a slave, the counterpart of the 1 used for the master's
        // view.
        records[0].VisionOneToMorePara.DeviceType = 2;
        records[0].VisionOneToMorePara.DeviceIndex = uint8_t(deviceIndex);
        setMasterIp(records[0], masterIp.toLatin1().constData());
        QVERIFY(m_fx.seed(records));
        CFollowFunc store;
        OneToMoreControl control(&store);
        const QVariantMap m = control.slaveInfo();
        QCOMPARE(m["MasterIP"].toStringList(), fields);
        // The slave's own address comes from slaves[1], whereas the master's view reads slaves[0].
        QCOMPARE(m["SlaveIP"].toString(), QStringLiteral("192.168.1.9:6001"));
        QCOMPARE(m["PartIndex"].toInt(), partIndex);
        QCOMPARE(m["ConnectStatus"].toBool(), false);
    }

    // The connection state is read through slaveInfo() after connecting, and straight from the
    // simulated controller after disconnecting, so both the page's view and the controller's own
    // state are covered.
    void slaveConnectsAndDisconnects()
    {
        CFollowFunc store;
        OneToMoreControl control(&store);
        QVERIFY(control.disOrConnectToMaster(true));
        QCOMPARE(control.slaveInfo()["ConnectStatus"].toBool(), true);
        QVERIFY(control.disOrConnectToMaster(false));
        QCOMPARE(int(sim::state().conveyor.oneToMore.masterSlaveState), 0);
    }

    void slaveSave_data()
    {
        QTest::addColumn<QString>("masterIp");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QString>("stored");
        // Zeros in front are dropped, so 001 becomes 1 and 020 becomes 20. Slave indexes run from
        // 2 to 5; the rows with 1 and 6 sit just outside that range.
        QTest::newRow("normalised") << "192.168.001.020" << 3 << true << "192.168.1.20";
        QTest::newRow("bad address") << "192.168.1" << 3 << false << "";
        QTest::newRow("index above 5") << "192.168.1.20" << 6 << false << "";
        QTest::newRow("index of the master") << "192.168.1.20" << 1 << false << "";
    }

    void slaveSave()
    {
        QFETCH(QString, masterIp);
        QFETCH(int, index);
        QFETCH(bool, saved);
        QFETCH(QString, stored);
        CFollowFunc store;
        QCOMPARE(store.readFollowCraftCfg(), 0);
        OneToMoreControl control(&store);
        QCOMPARE(control.saveSlaveControlParam(masterIp, index), saved);
        VisionOneToMorePara p;
        QVERIFY(store.getOneToMore(p));
        QCOMPARE(QString::fromLatin1(p.MasterIP), stored);
        // Command 1553 goes out once for a good save and not at all for a refused one, so the
        // checks must run before anything is sent. The stored address also stays empty after a
        // refusal.
        QCOMPARE(int(sim::conveyor::exchanges(1553).size()), saved ? 1 : 0);
        if (saved) {
            QCOMPARE(int(p.DeviceIndex), index);
            QVERIFY(m_fx.waitSaid("从站控制参数下发成功！"));
        }
    }

    void workObject_data()
    {
        QTest::addColumn<int>("wobj");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<int>("result");
        QTest::newRow("suits a belt") << 3 << false << 0;
        QTest::newRow("unknown number") << 100 << false << 1;
        QTest::newRow("read refused") << 3 << true << 1;
    }

    // An unknown work object and a failed read give the same result 1, so a caller can't tell them
    // apart from the return value.
    void workObject()
    {
        QFETCH(int, wobj);
        QFETCH(bool, fails);
        QFETCH(int, result);
        // Only the next call of Wobj_GetParam is made to fail. The row uses number 3, which is
        // accepted in the first row, so the result 1 comes from the failed read alone.
        if (fails)
            sim::script("Technology::Wobj_GetParam").failNext(1);
        QCOMPARE(OneToMoreControl::checkWobjCoorState(wobj), result);
    }

    // --- rights ---------------------------------------------------------------------------------

    void rightsRefused_data()
    {
        QTest::addColumn<int>("fault");
        QTest::newRow("user mode 2") << 0;
        QTest::newRow("no control granted") << 1;
        QTest::newRow("control taken elsewhere") << 2;
    }

    // Each row takes away one condition for control, then tries every action that changes the
    // controller and expects none of them to send a command.
    void rightsRefused()
    {
        QFETCH(int, fault);
        auto records = belts();
        records[0].VisionOneToMorePara.DeviceNum = 3;
        QVERIFY(m_fx.seed(records));
        CFollowFunc store;
        OneToMoreControl control(&store);
        // Called while the rights are still in place so that slaveConnected is true. Without it
        // disconnectAllSlave() would stop at its "no slave connected" message and the rights check
        // would not be tested.
        control.masterInfo();
        QVERIFY(control.copies().slaveConnected);
        sim::conveyor::clearExchanges();
        // The two checks work in opposite directions: 0x10002 refuses when false, 0x100000 when
        // true.
        sim::update([fault](sim::State& s) {
            if (fault == 0)
                s.userMode = 2;
            if (fault == 1)
                s.conveyor.checks[0x10002] = false;
            if (fault == 2)
                s.conveyor.checks[0x100000] = true;
        });
        // The address and index are valid ones, so only the missing rights can cause the refusal.
        QVERIFY(!control.saveSlaveControlParam("192.168.1.20", 3));
        QVERIFY(!control.disOrConnectToMaster(true));
        QVERIFY(!control.disOrConnectToMaster(false));
        control.disconnectAllSlave();
        QVERIFY(m_fx.waitSaid("当前用户不包含此操作权限"));
        // The refusal has to come before a request is made. An empty exchange log shows that it
        // did not come from the controller's answer.
        QVERIFY(sim::conveyor::exchanges(1553).empty());
        QVERIFY(sim::conveyor::exchanges(1569).empty());
        QVERIFY(sim::conveyor::exchanges(1570).empty());
    }
};

// Creates a QCoreApplication without any GUI and runs the private slots. The .moc include after it
// is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestOneToMore)
#include "tst_OneToMore.moc"
