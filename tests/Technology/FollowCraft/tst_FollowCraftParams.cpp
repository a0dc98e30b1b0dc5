// The conveyor page object "_follow" as the pages use it, loaded from the plug-in file, against
// the simulated controller and a real FTP server on 127.0.0.1: every parameter group read,
// checked at and beyond its limits and committed; the rights gate; the belt list; the
// property writers; and the operator's rights following the controller's events.

#include <CFollowFunc.h>
#include <FollowCraftFile.h>

#include <ControllerFtpFixture.h>
#include <Simulator/Conveyor/Conveyor.h>
#include <TarvixLog/GlobalTip.h>
#include <TarvixUtil/FileSystem.h>

#include <QLibrary>
#include <QQmlEngine>
#include <QtTest>

using namespace FollowCraft;
using TarvixLog::PrintInfo;

namespace {
using InstanceFn = QObject *(*)();
// Path of the belt file below the FTP server's root. storeFile() joins it to the fixture's store
// directory, so the tests read and write the same file that the page transfers.
const char kRemote[] = "TecParameter/FollowCraftCaliCfg.dat";
const int32_t kVersion[3] = {4, 24, 6};

// Gives a braced list the type QVariantList, so that it can be nested as one value inside the
// parameter maps below.
QVariantList row(std::initializer_list<QVariant> values) { return QVariantList(values); }
// Nine pairs that differ from each other: nine(10) gives (10, 10), (11, 9) and so on to (18, 2).
// The vision and teach pages are both fed from it.
QVariantList nine(double base)
{
    QVariantList list;
    // The pair is wrapped in a QVariant because QList's operator<< also takes a whole list and
    // would splice it in, giving eighteen loose numbers instead of nine pairs.
    for (int i = 0; i < 9; ++i)
        list << QVariant(row({base + i, base - i}));
    return list;
}
} // namespace

// Counts a signal on the test's thread: the page object emits its rights signal on the event
// thread, and a spy there would be written from two threads.
class Counter : public QObject
{
    Q_OBJECT
public:
    // A plain int without a lock. This holds as long as the connection is queued, because hit()
    // then runs on the thread that owns the Counter, where the test reads the value too.
    int hits = 0;
public slots:
    void hit() { ++hits; }
};

// Qt Test runs each private slot as a test and feeds it the rows of the slot of the same name
// ending in _data. init() and cleanup() surround every row, so each row has its own page object
// and freshly seeded file; initTestCase() runs once. The page is reached by name through Qt's
// meta-object system, so a misspelt method or property shows at run time, not at build time.
class TestFollowCraftParams : public QObject
{
    Q_OBJECT

    ControllerFtpFixture m_fx;
    // References into the fixture, which is declared above them so that it is constructed before
    // they bind. Clearing m_messages in a test therefore clears the fixture's own list.
    QString &m_store = m_fx.store, &m_work = m_fx.work;
    QStringList &m_messages = m_fx.messages;   // message bar
    // Filled by the lambda connected in initTestCase() and searched by waitTip(). It is kept apart
    // from m_messages because some refusals must appear in one of the two and not in the other.
    QStringList m_tips;       // pop-up tips
    QQmlEngine *m_engine = nullptr;
    QObject *m_follow = nullptr;
    // The plug-in's entry point, resolved once. As Qt's moc generates it, it holds its object in a
    // QPointer and makes a new one when the last has been deleted, so cleanup() has to delete the
    // page for the next case to start fresh.
    InstanceFn m_instance = nullptr;

    QString storeFile() const { return m_store + "/" + kRemote; }

    // Writes the starting state straight into the FTP server's directory: sixteen belts, of which
    // belt 1 alone is enabled and monitored. Everything else keeps the defaults of FollowCoorCfg,
    // and several tests compare against those defaults.
    void seedController()
    {
        std::vector<FollowCoorCfg> list(16);
        for (int i = 0; i < 16; ++i) {
            list[size_t(i)].CoorId = i;
            // One above the belt's index, so the value tells which belt was loaded: belt 0 reads 1
            // and belt 3 reads 4, which beltIndexReloads() relies on.
            list[size_t(i)].BasicPara.WobjCoorId = int16_t(i + 1);
        }
        // One belt is already on, so beltList() reaches the limit of two by switching on a single
        // further belt.
        list[1].IsEnable = true;
        list[1].IsMonitor = true;
        TarvixUtil::tagFileInfo none;
        const std::string text = FollowCraftFile::BuildText(list, "VR6", "V4R24C1", none, kVersion);
        QVERIFY(TarvixUtil::WriteAllTextToFile(storeFile().toStdString(), text));
    }

    // Parses the stored file anew on each call, so a test sees what really arrived at the
    // controller and not the page's memory. If parsing fails it logs a warning and returns the
    // vector as the parser left it; the comparisons in the caller then decide.
    std::vector<FollowCoorCfg> controllerFile()
    {
        std::vector<FollowCoorCfg> out(16);
        TarvixUtil::tagFileInfo info;
        if (FollowCraftFile().GetIoObjFromFile(storeFile().toStdString(), &out, &info) != 0)
            qWarning("controller file unreadable");
        return out;
    }

    bool said(const QString &text) const { return m_fx.said(text); }
    bool waitSaid(const QString &text) { return m_fx.waitSaid(text); }
    // Waits until a pop-up tip contains the text. It matches part of a tip, so a tip may carry
    // more words around the expected ones.
    bool waitTip(const QString &text)
    {
        return simtest::waitUntil([&] {
            for (const QString &t : m_tips)
                if (t.contains(text))
                    return true;
            return false;
        }, 10000);
    }

    // Calls the page's setParam by name and returns its result code. With tip false the page does
    // not announce a success, which committedValues() checks at its end.
    int setParam(int type, const QVariantMap &value, bool tip = true)
    {
        // Stays 99 if the call cannot be made. The page's expected results lie between 0 and -6,
        // so a failed invocation cannot pass for one of them.
        int rt = 99;
        QMetaObject::invokeMethod(m_follow, "setParam", Q_RETURN_ARG(int, rt), Q_ARG(int, type),
                                  Q_ARG(QVariantMap, value), Q_ARG(bool, tip));
        return rt;
    }
    // Reads one group. Callers use toMap(), which turns an invalid QVariant into an empty map, so
    // a group that is not delivered fails at the value comparison.
    QVariant getParam(int type)
    {
        QVariant v;
        QMetaObject::invokeMethod(m_follow, "getParam", Q_RETURN_ARG(QVariant, v), Q_ARG(int, type));
        return v;
    }
    // For the page's methods that take a belt index and a switch, setBeltEnable and
    // setBeltMonitor. The 99 marks a call that was not made, as in setParam().
    int call(const char *method, int index, bool on)
    {
        int rt = 99;
        QMetaObject::invokeMethod(m_follow, method, Q_RETURN_ARG(int, rt), Q_ARG(int, index), Q_ARG(bool, on));
        return rt;
    }
    int loadParam()
    {
        int rt = 99;
        QMetaObject::invokeMethod(m_follow, "loadParam", Q_RETURN_ARG(int, rt));
        return rt;
    }
    // Counts the recorded state queries whose arguments begin with the mask; rfind with position 0
    // tests for a prefix. Callers include the comma, as in "0x10002,0", so that a longer number
    // with the same leading digits is not counted. The count covers the calls since the last
    // sim::clearCalls().
    int stateChecks(const char *mask)
    {
        int n = 0;
        for (const sim::Call &c : sim::calls())
            if (c.name == "Technology::StatusCheck" && c.args.rfind(mask, 0) == 0)
                ++n;
        return n;
    }
    // Puts the simulated user into mode 3, in which the page accepts setParam; gate() shows that
    // mode 2 is refused. Call it before each setParam that should get past the rights check.
    void allowChanges()
    {
        sim::update([](sim::State &s) { s.userMode = 3; });
    }

private slots:
    void initTestCase()
    {
        QString why;
        QVERIFY2(m_fx.start(&why), qPrintable(why));
        // The tips come from a process-wide singleton, so one connection serves all cases. With
        // this as context object, the lambda runs on the test's thread even when a tip is raised
        // on another one, and m_tips needs no lock.
        connect(TarvixLog::GlobalTip::getInstance(), &TarvixLog::GlobalTip::popupTipSignal, this,
                [this](TarvixLog::GlobalTip::TipType, std::string text) { m_tips << QString::fromStdString(text); });
        m_engine = new QQmlEngine(this);
        sim::setQmlEngine(m_engine);

        // The QLibrary object is local, but its destructor does not unload the library. m_instance
        // therefore stays valid for all later cases.
        QLibrary lib(MARLISH_FILE);
        QVERIFY2(lib.load(), qPrintable(lib.errorString()));
        m_instance = reinterpret_cast<InstanceFn>(lib.resolve("qt_plugin_instance"));
        QVERIFY(m_instance);
    }

    // The order matters: the file must be seeded before the page object is made and loaded, and
    // the call record is cleared last so that the calls made while loading do not count in the
    // test.
    void init()
    {
        simtest::resetConnected();
        sim::conveyor::clearExchanges();
        m_messages.clear();
        m_tips.clear();
        // Takes away the local copy of the belt file, so that nothing from the case before remains
        // when the page loads.
        QFile::remove(m_work + "/tmp/FollowCraftCaliCfg.dat");
        seedController();
        // A fresh page object each case: its store loads the seeded file.
        m_follow = m_instance();
        QVERIFY(m_follow);
        QCOMPARE(loadParam(), 0);
        sim::clearCalls();
    }

    // Qt Test calls this after a failed case as well. Deleting the page is what makes the next
    // m_instance() call build a new one; the null pointer keeps a stale object from being used in
    // between.
    void cleanup()
    {
        delete m_follow;
        m_follow = nullptr;
    }

    // --- the gate --------------------------------------------------------------------------

    void gate_data()
    {
        QTest::addColumn<int>("fault");     // 0 none, 1 offline, 2 editor mode, 3 state refuses
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("message");
        QTest::newRow("read-only group 13 is success") << 0 << 13 << 0 << "下发成功";
        QTest::newRow("read-only group 15 is success") << 0 << 15 << 0 << "下发成功";
        QTest::newRow("unknown group 99 is success") << 0 << 99 << 0 << "下发成功";
        // Online, type 99 counts as a success, as the row above shows. The -1 here proves that the
        // connection is checked before the type is looked at.
        QTest::newRow("offline, even above 12") << 1 << 99 << -1 << "控制器未连接";
        QTest::newRow("offline, basic group") << 1 << 0 << -1 << "控制器未连接";
        QTest::newRow("editor mode") << 2 << 0 << -1 << "当前用户不包含此操作权限";
        // The rights check also comes before the type: a read-only group is refused in editor
        // mode, although such groups otherwise report success.
        QTest::newRow("editor mode, read-only group") << 2 << 14 << -1 << "当前用户不包含此操作权限";
        // A refusal by the controller's state has its own code, -2, and its text names the state
        // mask that failed. It is looked for among the simulator's tips, not on the message bar.
        QTest::newRow("controller state refuses") << 3 << 0 << -2 << "状态检查未通过(0x10)";
    }

    // Starts from a state in which changes are allowed and then applies a single fault, so the
    // refusal has one possible cause.
    void gate()
    {
        QFETCH(int, fault);
        QFETCH(int, type);
        QFETCH(int, result);
        QFETCH(QString, message);
        allowChanges();
        if (fault == 1)
            sim::update([](sim::State &s) { s.onlineOverride = 0; });
        // Overrides the mode 3 that allowChanges() has just set, so it has to come after that
        // call.
        if (fault == 2)
            sim::update([](sim::State &s) { s.userMode = 2; });
        if (fault == 3)
            sim::update([](sim::State &s) { s.conveyor.checks[0x10] = false; });
        const int commits = sim::state().conveyor.belts[0].commits;
        // The map is a complete and valid basic group. With type 0, a refusal can therefore come
        // from the gate alone and not from the check of the values.
        QCOMPARE(setParam(type, {{"BeltType", 0}, {"EncoderId", 1}, {"WobjCoorId", 2}, {"DetectType", 0}}), result);
        if (fault == 3)
            QVERIFY(simtest::waitUntil([&] {
                for (const std::string &t : sim::tips())
                    if (QString::fromStdString(t).contains(message))
                        return true;
                return false;
            }));
        else
            QVERIFY2(waitSaid(message), qPrintable(m_messages.join('|')));
        // A refused change must not have reached the controller, not even in part, so belt 0's
        // commit count has to be the same as before.
        if (result != 0)
            QCOMPARE(sim::state().conveyor.belts[0].commits, commits);
    }

    // --- every group at and beyond its limits ----------------------------------------------

    void groups_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QVariantMap>("value");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("message");   // shown on refusal ("" none checked)
        QTest::addColumn<int>("group");         // committed group on success, -1 none
        // Differs from type in one row, where it is -1: there the values are not taken over and
        // nothing is read back.
        QTest::addColumn<int>("readType");      // the group read back after a success
        QTest::addColumn<QString>("readKey");
        // Its type selects the comparison in groups(): an int against a list means the list's
        // length, a string list is compared item by item, and anything else is compared as text.
        QTest::addColumn<QVariant>("readValue");

        // EncoderId is given as text and the others as numbers, since the page has to accept both;
        // the text "8" must read back as 8.
        const QVariantMap basic{{"BeltType", 1}, {"EncoderId", "8"}, {"WobjCoorId", 3}, {"DetectType", 2}};
        // The page's type and the controller's group are numbered differently. Type 0 commits
        // group 1, types 1 to 3 group 4, types 4, 7 and 8 group 5, type 5 group 3, type 6 group 2,
        // types 9 and 10 group 6, and type 12 group 0. Type 11 commits no group.
        QTest::newRow("basic") << 0 << basic << 0 << "" << 1 << 0 << "EncoderId" << QVariant(8);
        QVariantMap basicMissing = basic;
        basicMissing.remove("DetectType");
        QTest::newRow("basic, key missing") << 0 << basicMissing << -1 << "参数错误" << -1 << 0 << "" << QVariant();
        QVariantMap basicTypo = basic;
        // Text that merely begins with a number must be refused as a whole and not be read as 3.
        basicTypo["WobjCoorId"] = "3x";
        QTest::newRow("basic, typo") << 0 << basicTypo << -1 << "参数错误" << -1 << 0 << "" << QVariant();

        // The value map shared by the straight belt, type 1, and the disc, type 3. BoundaryType 0
        // marks bounds given as single values, against the 1 of the tilted lines in tilt().
        auto ordinary = [](QVariant up, QVariant pick, QVariant down, QVariant stop) {
            return QVariantMap{{"WorkUpBoundary", up}, {"PickDownBoundary", pick}, {"WorkDownBoundary", down},
                               {"StopLen", stop}, {"BoundaryType", 0}};
        };
        // Lengths read back as text with three decimals, so "200.5" returns as "200.500". The
        // other pages' expected lengths follow the same form.
        QTest::newRow("line bounds in order") << 1 << ordinary("-100", "50", "200.5", "10") << 0 << "" << 4 << 1
                                              << "WorkDownBoundary" << QVariant("200.500");
        // Equal bounds are allowed, because the rule is "less than or equal": 100 <= 100 <= 100
        // holds.
        QTest::newRow("line bounds all equal") << 1 << ordinary(100, 100, 100, 0) << 0 << "" << 4 << 1
                                               << "PickDownBoundary" << QVariant("100.000");
        // The sign of the stop distance is not checked on this page. The tilted page does refuse a
        // negative one, with -3, so the two checks must not be merged.
        QTest::newRow("line, negative stop accepted") << 1 << ordinary(0, 1, 2, -5) << 0 << "" << 4 << 1
                                                      << "StopLen" << QVariant("-5.000");
        QTest::newRow("line, pick above up") << 1 << ordinary(100, 50, 200, 0) << -2
                                             << "参数不符合，需要[工作上界<=拾取下界<=工作下界]" << -1 << 1 << "" << QVariant();
        // Just beyond the limit: 200.001 exceeds the lower bound 200 by one thousandth, the
        // smallest step that the three decimals can show.
        QTest::newRow("line, pick past down") << 1 << ordinary(0, 200.001, 200, 0) << -2
                                              << "参数不符合，需要[工作上界<=拾取下界<=工作下界]" << -1 << 1 << "" << QVariant();
        QTest::newRow("line, key missing") << 1 << QVariantMap{{"WorkUpBoundary", 1}} << -1 << "参数错误" << -1 << 1
                                           << "" << QVariant();
        QTest::newRow("disc bounds in order") << 3 << ordinary(-30, 10, 90, -1) << 0 << "" << 4 << 3
                                              << "WorkUpBoundary" << QVariant("-30.000");
        QTest::newRow("disc, down above up") << 3 << ordinary(90, 10, -30, 0) << -2
                                             << "参数不符合，需要[工作上界<=拾取下界<=工作下界]" << -1 << 3 << "" << QVariant();

        // Bound lines through (0,10)-(10,20) and (100,10)-(110,20) cross Y = 0 at -10 and 90.
        auto tilt = [](double p5, double stop, double p3x = 100, double p2y = 20) {
            // Builds the two bound lines from their four points. The pick bound p5 is an offset
            // along Y = 0 from where the upper line crosses it, so the lines leave 90 - (-10) =
            // 100 for it. p3x and p2y move one point each for the rows that need a bad shape.
            return QVariantMap{{"WorkUpBoundaryP1X", 0}, {"WorkUpBoundaryP1Y", 10}, {"WorkUpBoundaryP2X", 10},
                               {"WorkUpBoundaryP2Y", p2y}, {"WorkDownBoundaryP3X", p3x}, {"WorkDownBoundaryP3Y", 10},
                               {"WorkDownBoundaryP4X", 110}, {"WorkDownBoundaryP4Y", 20}, {"PickDownBoundary", p5},
                               {"StopLen", stop}, {"BoundaryType", 1}};
        };
        // The pick line lies at -10 + 99.9 = 89.9, still short of the lower bound's 90.
        QTest::newRow("tilted, pick just inside") << 2 << tilt(99.9, 0) << 0 << "" << 4 << 2 << "PickDownBoundary"
                                                  << QVariant("99.900");
        // An offset of zero puts the pick bound on the upper line itself, which is allowed.
        // Offsets are thus valid from 0 up to, but not including, the distance between the lines.
        QTest::newRow("tilted, pick zero") << 2 << tilt(0, 0) << 0 << "" << 4 << 2 << "WorkDownBoundaryP3X"
                                           << QVariant("100.000");
        // -10 + 100 = 90 falls exactly on the lower bound. Unlike on the straight belt, touching
        // it is refused here.
        QTest::newRow("tilted, pick on the lower bound") << 2 << tilt(100, 0) << -6
                                                         << "参数不符合，拾取下界未在工作区域内" << -1 << 2 << "" << QVariant();
        // A negative offset has its own code, -2, and does not fall under the general "outside the
        // working area" result, -6.
        QTest::newRow("tilted, negative pick") << 2 << tilt(-0.001, 0) << -2 << "参数不符合，需要[拾取下界偏移值P5>=0]"
                                               << -1 << 2 << "" << QVariant();
        QTest::newRow("tilted, negative stop") << 2 << tilt(1, -0.001) << -3 << "参数不符合，需要[停止距离>=0]" << -1 << 2
                                               << "" << QVariant();
        // P3 is moved to X = -1, behind P1 at X = 0. The two points' X values are compared
        // directly, before the crossings with Y = 0 matter.
        QTest::newRow("tilted, P1 past P3") << 2 << tilt(1, 0, -1) << -4 << "参数不符合，需要[工作上界点P1<=工作下界点P3]"
                                            << -1 << 2 << "" << QVariant();
        QVariantMap p2Past = tilt(1, 0);
        // X = 111 is past P4's 110, while P1 and P3 stay in order at 0 and 100, so this row
        // reaches the check of the second pair.
        p2Past["WorkUpBoundaryP2X"] = 111;
        QTest::newRow("tilted, P2 past P4") << 2 << p2Past << -5 << "参数不符合，需要[工作上界点P2<=工作下界点P4]" << -1 << 2
                                            << "" << QVariant();
        // P1 and P2 both have Y = 10 here, so the upper line runs parallel to the X axis and never
        // meets Y = 0. There is no crossing to measure the offset from, and the page answers -6.
        QTest::newRow("tilted, upper bound along X") << 2 << tilt(1, 0, 100, 10) << -6
                                                     << "参数不符合，拾取下界未在工作区域内" << -1 << 2 << "" << QVariant();
        QVariantMap across = tilt(1, 0);
        // P1 and P2 share the same X, so a slope taken as Y over X would divide by zero. The
        // crossing is still well defined at X = 0, and an offset of 1 lies inside 0 to 90, so the
        // page must accept it.
        across["WorkUpBoundaryP2X"] = 0;    // the upper bound straight across the belt at X 0
        QTest::newRow("tilted, upper bound across the belt") << 2 << across << 0 << "" << 4 << 2 << "WorkUpBoundaryP2X"
                                                             << QVariant("0.000");
        QVariantMap tiltMissing = tilt(1, 0);
        tiltMissing.remove("StopLen");
        QTest::newRow("tilted, key missing") << 2 << tiltMissing << -1 << "参数错误[]" << -1 << 2 << "" << QVariant();

        // Mixes numbers with numbers given as text, and its 9999.999 checks that a large distance
        // keeps all three decimals on the way through the store.
        const QVariantMap camera{{"TriggerDoId", "127"}, {"ShotDist", "250"}, {"TriggerEdge", 1}, {"DataType", 1},
                                 {"RepDetectDist", "9999.999"}, {"IOHoldTime", "20"}};
        QTest::newRow("camera") << 4 << camera << 0 << "" << 5 << 4 << "RepDetectDist" << QVariant("9999.999");
        QVariantMap cameraMissing = camera;
        cameraMissing.remove("IOHoldTime");
        QTest::newRow("camera, key missing") << 4 << cameraMissing << -1 << "参数错误" << -1 << 4 << "" << QVariant();

        QVariantList sixteen, seventeen;
        // The texts "0", "1.5", "3" and so on up to "22.5", filling all sixteen places.
        for (int i = 0; i < 16; ++i)
            sixteen << QString::number(i * 1.5);
        seventeen = sixteen;
        seventeen << 1;
        // The page takes the list under "ObjHeights" and returns it under "heights". The expected
        // value is an int, so just the length is compared.
        QTest::newRow("sixteen heights") << 5 << QVariantMap{{"ObjHeights", sixteen}} << 0 << "" << 3 << 5 << "heights"
                                         << QVariant(sixteen.size());
        // The store keeps the sixteen places of the file: a shorter list is filled with zeros.
        QTest::newRow("three heights") << 5 << QVariantMap{{"ObjHeights", row({1, 2, 3})}} << 0 << "" << 3 << 5
                                       << "heights" << QVariant(16);
        // One more than the store has room for: the list is refused as a whole with -2 and not cut
        // down to sixteen.
        QTest::newRow("seventeen heights") << 5 << QVariantMap{{"ObjHeights", seventeen}} << -2 << "设置工件高度失败" << -1
                                           << 5 << "" << QVariant();
        // A bad item after a good one still refuses the whole list. The code is -1, as for other
        // unreadable values, while a wrong length gives -2.
        QTest::newRow("height typo") << 5 << QVariantMap{{"ObjHeights", row({"1", "two"})}} << -1 << "参数错误" << -1
                                     << 5 << "" << QVariant();

        // The fourth value of point1 is 9000000000, beyond the range of 32 bits, so the encoder
        // position has to be carried in 64 bits. p2 is left to the caller to allow a point of the
        // wrong length.
        auto encoder = [](bool dir, QVariantList p2) {
            return QVariantMap{{"EncoderFilt", true}, {"EncoderDir", dir}, {"EncoderResolutionRatio", "2.5"},
                               {"point1", row({1, 2, 3, "9000000000"})}, {"point2", p2}};
        };
        // The resolution reads back as a positive 2.500 although the direction is reversed.
        // committedValues() shows that the file holds it with a negative sign.
        QTest::newRow("encoder backwards") << 6 << encoder(false, row({4, 5, 6, 7})) << 0 << "" << 2 << 6
                                           << "EncoderResolutionRatio" << QVariant("2.500");
        // Each point needs four values, with the encoder position last; three are refused.
        QTest::newRow("encoder, point of three") << 6 << encoder(true, row({4, 5, 6})) << -1 << "参数错误" << -1 << 6
                                                 << "" << QVariant();

        const QVariantMap sensor{{"TriggerDiId", 127}, {"TriggerEdgeSensor", 1}, {"ObjId", 15}, {"RepRejectDist", "0"},
                                 {"TeachPosX", "1"}, {"TeachPosY", "2"}, {"TeachPosA", "-179.5"}, {"DetectPosX", 4},
                                 {"DetectPosY", 5}, {"DetectPosA", 6}};
        QTest::newRow("sensor") << 7 << sensor << 0 << "" << 5 << 7 << "TeachPosA" << QVariant("-179.500");
        QVariantMap sensorMissing = sensor;
        sensorMissing.remove("ObjId");
        QTest::newRow("sensor, key missing") << 7 << sensorMissing << -1 << "参数错误" << -1 << 7 << "" << QVariant();

        // The combined page: trigger input fields of the sensor page, trigger output fields of the
        // camera page, and a DelayDist that neither of them has. One save makes two commits, which
        // groups() allows for.
        const QVariantMap both{{"TriggerDiId", 3}, {"TriggerEdgeSensor", 0}, {"RepRejectDist", "12"}, {"TriggerDoId", 4},
                               {"IOHoldTime", "30"}, {"TriggerEdge", 1}, {"DataType", 0}, {"RepDetectDist", "5"},
                               {"DelayDist", "7.25"}};
        QTest::newRow("sensor and camera") << 8 << both << 0 << "" << 5 << 8 << "DelayDist" << QVariant("7.250");

        QTest::newRow("nine vision points") << 9 << QVariantMap{{"Points", nine(10)}, {"BeltPosForVision", "123456"}}
                                            << 0 << "" << 6 << 9 << "BeltPosForVision" << QVariant(123456LL);
        // Nine points are required, neither more nor fewer. The same list of eight also serves the
        // teach row further down.
        QVariantList eight = nine(10);
        eight.removeLast();
        QTest::newRow("eight vision points") << 9 << QVariantMap{{"Points", eight}, {"BeltPosForVision", 5}} << -2
                                             << "下发失败,标定点数目不匹配" << -1 << 9 << "" << QVariant();

        // The offset flag decides whether the page looks at the robot points at all, as the last
        // of the three teach rows shows.
        auto teach = [](bool offset, QVariantList points) {
            return QVariantMap{{"robotPoints", points}, {"BeltPosForTeach", "-77"}, {"BeltPosOffsetDisForTeach", "1.5"},
                               {"HasOffsetForTeach", offset}};
        };
        QTest::newRow("nine teach points") << 10 << teach(false, nine(-3)) << 0 << "" << 6 << 10 << "BeltPosForTeach"
                                           << QVariant(-77LL);
        QTest::newRow("eight teach points") << 10 << teach(false, eight) << -2 << "下发失败,点数目不匹配" << -1 << 10 << ""
                                            << QVariant();
        // A single row of one value would be refused if it were read, so the success proves that
        // the points are skipped while the offset is shown.
        QTest::newRow("offset shown: rows not read") << 10 << teach(true, row({1})) << 0 << "" << 6 << -1 << ""
                                                     << QVariant();

        auto link = [](QString address, QVariant port) {
            return QVariantMap{{"HeadTcp", "T"}, {"IPAddr", address}, {"Data", "go"}, {"PortNum", port},
                               {"Separator", ","}, {"Terminator", "\r\n"}};
        };
        // Leading zeros are dropped and the parts are read as decimal: 010 becomes 10, not the 8
        // of an octal reading. No controller group is committed; the values travel with the file
        // alone.
        QTest::newRow("camera link, address normalised") << 11 << link("192.168.001.010", 3000) << 0 << "" << -1 << 11
                                                         << "IPAddr" << QVariant("192.168.1.10");
        QTest::newRow("camera link, highest port") << 11 << link("10.0.0.1", "65535") << 0 << "" << -1 << 11 << "PortNum"
                                                   << QVariant("65535");
        // 65535 is the highest TCP port and passes in the row above. 65536 must be refused and not
        // wrap round to 0.
        QTest::newRow("camera link, port beyond") << 11 << link("10.0.0.1", 65536) << -1 << "连接参数错误" << -1 << 11
                                                  << "" << QVariant();
        // A dotted IPv4 address has at most 15 characters. This one has 20 and a fifth part, and
        // it must be refused rather than cut to a valid beginning.
        QTest::newRow("camera link, address of 20 characters") << 11 << link("192.168.100.100.1234", 1) << -1
                                                               << "连接参数错误" << -1 << 11 << "" << QVariant();
        QTest::newRow("camera link, part beyond 255") << 11 << link("10.0.0.256", 1) << -1 << "连接参数错误" << -1 << 11
                                                      << "" << QVariant();
        // Host names are not looked up; the address has to be numeric.
        QTest::newRow("camera link, a name") << 11 << link("camera.local", 1) << -1 << "连接参数错误" << -1 << 11 << ""
                                             << QVariant();

        // The home page expects six compensations and three master/slave values: validity, type
        // and count.
        auto home = [](QVariantList comp, QVariantList ms) { return QVariantMap{{"CapPosComp", comp}, {"MSParam", ms}}; };
        // The expected value is a string list, so all six compensations are compared, each with
        // its three decimals.
        QTest::newRow("home page") << 12 << home(row({"100", "-100", "0.5", 1, 2, 3}), row({false, 0, 2})) << 0 << ""
                                   << 0 << 12 << "CapPosComp" << QVariant(QStringList{"100.000", "-100.000", "0.500",
                                                                                      "1.000", "2.000", "3.000"});
        QTest::newRow("home page, five compensations") << 12 << home(row({1, 2, 3, 4, 5}), row({false, 0, 2})) << -1
                                                       << "参数错误" << -1 << 12 << "" << QVariant();
        // The compensations are complete here, so the refusal comes from the short master/slave
        // list.
        QTest::newRow("home page, short master/slave") << 12 << home(row({1, 2, 3, 4, 5, 6}), row({false})) << -1
                                                       << "参数错误" << -1 << 12 << "" << QVariant();
    }

    // Saves one group and follows it to its end. A refusal must give the right code and text, no
    // success message and no commit; a success must give the expected commit and group and then
    // read back the value that was sent.
    void groups()
    {
        QFETCH(int, type);
        QFETCH(QVariantMap, value);
        QFETCH(int, result);
        QFETCH(QString, message);
        QFETCH(int, group);
        QFETCH(int, readType);
        QFETCH(QString, readKey);
        QFETCH(QVariant, readValue);
        allowChanges();
        // Kept so that belt 0's workpiece coordinate can be compared afterwards. Of all the pages
        // only the basic one, type 0, may change it, for instance from the seeded 1 to 3.
        const auto before = controllerFile();
        const int commits = sim::state().conveyor.belts[0].commits;

        QCOMPARE(setParam(type, value), result);
        const sim::State s = sim::state();
        if (result != 0) {
            // The point counts are told as a tip and a log line, the rest on the bar too.
            if (type == 9 || type == 10)
                QVERIFY2(waitTip(message), qPrintable(m_tips.join('|')));
            else
                QVERIFY2(waitSaid(message), qPrintable(m_messages.join('|')));
            // Checked after waiting for the refusal text, so the messages of this call have had
            // time to arrive.
            QVERIFY(!said("下发成功"));
            QCOMPARE(s.conveyor.belts[0].commits, commits);
            return;
        }
        QVERIFY(waitSaid("下发成功"));
        if (group >= 0) {
            // The sensor and camera page commits its two blocks one after the other.
            QCOMPARE(s.conveyor.belts[0].commits, commits + (type == 8 ? 2 : 1));
            QCOMPARE(s.conveyor.belts[0].lastGroup, group);
        } else {
            // The camera link, type 11, takes this branch: it is a success with a file transfer
            // but without a controller commit.
            QCOMPARE(s.conveyor.belts[0].commits, commits);
        }
        // Every success wrote the whole file to the controller.
        QVERIFY(controllerFile()[0].BasicPara.WobjCoorId == before[0].BasicPara.WobjCoorId || type == 0);
        if (readType < 0)
            return;
        // Reads the page's memory through getParam(), not the file. The file's contents are
        // checked for selected values in committedValues().
        const QVariant read = getParam(readType).toMap().value(readKey);
        if (readValue.type() == QVariant::Int && read.type() == QVariant::List)
            QCOMPARE(read.toList().size(), readValue.toInt());
        else if (readValue.type() == QVariant::StringList)
            QCOMPARE(read.toStringList(), readValue.toStringList());
        else
            QCOMPARE(read.toString(), readValue.toString());
    }

    // Values that reach the controller's file as the group says.
    void committedValues()
    {
        allowChanges();
        // The direction has no field of its own in the file check: a reversed encoder is stored as
        // a negative resolution, so 2.5 with EncoderDir false must arrive as -2.5.
        QCOMPARE(setParam(6, {{"EncoderFilt", false}, {"EncoderDir", false}, {"EncoderResolutionRatio", 2.5},
                              {"point1", row({1, 2, 3, "9000000000"})}, {"point2", row({4, 5, 6, -7})}}, false), 0);
        QCOMPARE(setParam(11, {{"HeadTcp", "T"}, {"IPAddr", "010.000.000.001"}, {"Data", "go"}, {"PortNum", 3000},
                               {"Separator", ","}, {"Terminator", ";"}}, false), 0);
        const FollowCoorCfg belt = controllerFile()[0];
        QCOMPARE(belt.EncoderPara.EncoderResolutionRatio, -2.5);
        // Larger than 2^32 = 4294967296, so a position cut to 32 bits anywhere between page and
        // file would show here.
        QCOMPARE(belt.EncoderPara.Points[0].EncoderPos, 9000000000LL);
        QCOMPARE(belt.EncoderPara.Points[1].EncoderPos, -7LL);
        QVERIFY(!belt.EncoderPara.EncoderFilt);
        QCOMPARE(QByteArray(belt.DetectPara.VisionPara.VisionConnectPara.IPAddr), QByteArray("10.0.0.1"));
        // Reading splits the signed number again: -2.5 becomes direction false and resolution
        // "2.500". Both halves have to agree, or loading and saving a page would flip the
        // direction.
        const QVariantMap encoder = getParam(6).toMap();
        QCOMPARE(encoder.value("EncoderDir").toBool(), false);
        QCOMPARE(encoder.value("EncoderResolutionRatio").toString(), QStringLiteral("2.500"));
        // The points are written as two lists, "point1" and "point2", but come back as one list of
        // maps under "Points".
        QCOMPARE(encoder.value("Points").toList().at(0).toMap().value("EncoderPos").toLongLong(), 9000000000LL);
        QVERIFY(!said("下发成功"));
    }

    // Refused values leave memory as the controller holds it; the in-memory parts named to
    // stay (the belt position for vision) stay.
    void refusedValuesInMemory()
    {
        allowChanges();
        QVariantList eight = nine(1);
        eight.removeLast();
        // The count is wrong and the save is refused, yet the belt position 42 must be in memory
        // afterwards. It is therefore taken over before the points are counted.
        QCOMPARE(setParam(9, {{"Points", eight}, {"BeltPosForVision", 42}}, false), -2);
        QCOMPARE(getParam(9).toMap().value("BeltPosForVision").toLongLong(), 42LL);
        // A refused commit of the controller: nothing stays of the new boundary.
        sim::script("Technology::Command.1553").failNext(1, 0x77);
        // The bounds are in order, so the values pass their own check. The -3 stands for a commit
        // that the controller refused, apart from the codes for bad values.
        QCOMPARE(setParam(1, {{"WorkUpBoundary", 1}, {"PickDownBoundary", 2}, {"WorkDownBoundary", 3}, {"StopLen", 0}},
                          false), -3);
        // Back to the seeded default and not the 3 just sent: the page has to restore its memory
        // after a refused commit.
        QCOMPARE(getParam(1).toMap().value("WorkDownBoundary").toString(), QStringLiteral("0.000"));

        // The resolution just calculated lives in memory until a commit: a refused commit of
        // another page keeps it, and the next commit that goes through carries it.
        int rt = 99;
        // Each point is three coordinates and an encoder position. The points lie 100 apart and
        // the encoder moves by 1000, so the resolution is 1000 / 100 = 10.
        const QVariant first = QVariantList{0, 0, 0, 0}, second = QVariantList{100, 0, 0, 1000};
        QMetaObject::invokeMethod(m_follow, "calEncoderRatio", Q_RETURN_ARG(int, rt), Q_ARG(QVariant, first),
                                  Q_ARG(QVariant, second));
        QCOMPARE(rt, 0);
        sim::script("Technology::Command.1553").failNext(1, 0x78);
        QCOMPARE(setParam(1, {{"WorkUpBoundary", 1}, {"PickDownBoundary", 2}, {"WorkDownBoundary", 3}, {"StopLen", 0}},
                          false), -3);
        // Undoing the refused boundary must not undo the calculated resolution as well, so
        // restoring the whole belt from the controller's file would be wrong here.
        QCOMPARE(getParam(6).toMap().value("EncoderResolutionRatio").toString(), QStringLiteral("10.000"));
        QCOMPARE(setParam(5, {{"ObjHeights", QVariantList{1.5}}}, false), 0);
        // The save was one of heights, group 3, but the file is written whole and so carries the
        // resolution along.
        QCOMPARE(controllerFile()[0].EncoderPara.EncoderResolutionRatio, 10.0);
    }

    void eightVisionPointsTipNotBar()
    {
        allowChanges();
        // Two bare numbers instead of nine pairs. The answer is still -2, so the number of points
        // is checked before their contents.
        QCOMPARE(setParam(9, {{"Points", QVariantList{1, 2}}, {"BeltPosForVision", 42}}, false), -2);
        QVERIFY(waitTip("下发失败,标定点数目不匹配"));
        // The bar would have had it by now: the tip went out after it in the same call.
        QVERIFY(!said("下发失败,标定点数目不匹配"));
    }

    void readsOutsideTheGroups()
    {
        // The values on both sides of the valid range and one far beyond it must give an invalid
        // QVariant, not an empty map.
        for (int type : {-1, 16, 100})
            QVERIFY(!getParam(type).isValid());
        // Reading the camera group emits this signal each time, even when the data type is
        // unchanged, so two reads give two signals.
        QSignalSpy dataType(m_follow, SIGNAL(sigDataTypeChanged(int)));
        getParam(4);
        getParam(4);
        QCOMPARE(dataType.size(), 2);
        const QVariantMap basic = getParam(0).toMap();
        QCOMPARE(basic.value("WobjCoorId").toInt(), 1);
        QCOMPARE(basic.value("BeltTypeName").toString(), QStringLiteral("直线型"));
        QCOMPARE(basic.value("DetectTypeName").toString(), QStringLiteral("视觉"));
        // The property and getParam(0) must deliver the same map, since pages may use either.
        QCOMPARE(m_follow->property("basicParam").toMap(), basic);
        QCOMPARE(m_follow->property("encoderResolution").toString(), QStringLiteral("0.000"));
        const QVariantMap home = getParam(12).toMap();
        // The page shows the first four belts of the sixteen. The single true is the seeded belt
        // 1.
        QCOMPARE(home.value("enables").toList(), (QVariantList{false, true, false, false}));
        QCOMPARE(home.value("monitors").toList(), (QVariantList{false, true, false, false}));
        QCOMPARE(home.value("CaliErr").toList().size(), 6);
        const QVariantMap ms = getParam(13).toMap();
        QCOMPARE(ms.value("Validity").toBool(), false);
        QCOMPARE(ms.value("Num").toInt(), 2);
    }

    // --- belt list --------------------------------------------------------------------------

    void beltList()
    {
        QSignalSpy changed(m_follow, SIGNAL(sigEnableMonitorChanged(QVariantList,QVariantList)));
        // No allowChanges() before this: the flags change in memory without the rights check, and
        // nothing is sent to the controller yet.
        QCOMPARE(call("setBeltEnable", 0, true), 0);       // belts 0 and 1 enabled
        QCOMPARE(call("setBeltEnable", 2, true), -1);      // a third
        QVERIFY(waitSaid("使能传送带数目超限，最多2个"));
        // Without this the next wait would be satisfied at once by the message of the refusal
        // above.
        m_messages.clear();
        // The limit counts the belts that are on, including the one asked for. With belts 0 and 1
        // on the count is already two, so switching belt 0 on again is refused too.
        QCOMPARE(call("setBeltEnable", 0, true), -1);      // already on, with another one on
        QVERIFY(waitSaid("使能传送带数目超限，最多2个"));
        QCOMPARE(call("setBeltMonitor", 0, true), 0);      // belts 0 and 1 monitored
        QCOMPARE(call("setBeltMonitor", 3, true), -1);
        QVERIFY(waitSaid("监控传送带数目超限，最多2个"));
        // Neither switching on nor a refusal emits the signal; the caller learns the outcome from
        // the return value.
        QCOMPARE(changed.size(), 0);

        // Both lists change, but they go out together in one signal. Leaving the monitor flag set
        // would keep a disabled belt among the two that may be monitored.
        QCOMPARE(call("setBeltEnable", 1, false), 0);      // disabling clears its monitor flag
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(0).toList(), (QVariantList{true, false, false, false}));
        QCOMPARE(changed.at(0).at(1).toList(), (QVariantList{true, false, false, false}));
        // Valid indexes run from 0 to 15, so 16 is the first one beyond the list. It is refused
        // even for switching off.
        QCOMPARE(call("setBeltEnable", 16, false), -1);    // no such belt

        // The flags travel with the next commit of any group.
        allowChanges();
        QCOMPARE(setParam(12, {{"CapPosComp", row({0, 0, 0, 0, 0, 0})}, {"MSParam", row({false, 0, 2})}}, false), 0);
        const auto file = controllerFile();
        QVERIFY(file[0].IsEnable && file[0].IsMonitor);
        QVERIFY(!file[1].IsEnable && !file[1].IsMonitor);
    }

    void beltIndexReloads()
    {
        QSignalSpy index(m_follow, SIGNAL(sigBeltIndexChanged(int)));
        QSignalSpy coor(m_follow, SIGNAL(sigCoorNumChanged(int)));
        // Selecting a belt must also announce its workpiece coordinate, because the bound page
        // values now belong to another belt. Belt 3 was seeded with 3 + 1 = 4.
        QVERIFY(m_follow->setProperty("beltIndex", 3));
        QCOMPARE(index.size(), 1);
        QCOMPARE(index.at(0).at(0).toInt(), 3);
        QCOMPARE(coor.size(), 1);
        QCOMPARE(m_follow->property("coorNum").toInt(), 4);
        QCOMPARE(getParam(0).toMap().value("WobjCoorId").toInt(), 4);
    }

    // --- property writers -----------------------------------------------------------------

    void propertyWriters()
    {
        QSignalSpy belt(m_follow, SIGNAL(sigBeltTypeChanged(int)));
        QSignalSpy encoder(m_follow, SIGNAL(sigEncoderIdChanged(int)));
        QSignalSpy detect(m_follow, SIGNAL(sigDetectTypeChanged(int)));
        QSignalSpy coor(m_follow, SIGNAL(sigCoorNumChanged(int)));
        QSignalSpy data(m_follow, SIGNAL(sigDataTypeChanged(int)));

        allowChanges();
        // A tilted boundary is saved first, so that BoundaryType is 1 and its reset by the change
        // of belt type further down can be seen.
        QCOMPARE(setParam(2, {{"WorkUpBoundaryP1X", 0}, {"WorkUpBoundaryP1Y", 10}, {"WorkUpBoundaryP2X", 10},
                              {"WorkUpBoundaryP2Y", 20}, {"WorkDownBoundaryP3X", 100}, {"WorkDownBoundaryP3Y", 10},
                              {"WorkDownBoundaryP4X", 110}, {"WorkDownBoundaryP4Y", 20}, {"PickDownBoundary", 1},
                              {"StopLen", 0}, {"BoundaryType", 1}}, false), 0);
        // Types 1 and 2 share one BoundaryType: it was saved through the tilted page and is read
        // through the straight one.
        QCOMPARE(getParam(1).toMap().value("BoundaryType").toInt(), 1);

        QVERIFY(m_follow->setProperty("beltType", 0));    // unchanged: nothing
        QCOMPARE(belt.size(), 0);
        QVERIFY(m_follow->setProperty("beltType", 1));    // a disc: the tilted bound goes
        QCOMPARE(belt.size(), 1);
        QCOMPARE(getParam(1).toMap().value("BoundaryType").toInt(), 0);
        QCOMPARE(getParam(0).toMap().value("BeltType").toInt(), 1);

        QVERIFY(m_follow->setProperty("encoderId", 0));   // unchanged, still written and told
        QVERIFY(m_follow->setProperty("encoderId", 0));
        QCOMPARE(encoder.size(), 2);
        // Setting the value it already has is silent here, unlike encoderId above, so of the two
        // writes only the change to 3 is signalled.
        QVERIFY(m_follow->setProperty("detectType", 0));
        QVERIFY(m_follow->setProperty("detectType", 3));
        QCOMPARE(detect.size(), 1);
        QVERIFY(m_follow->setProperty("coorNum", 1));     // the belt's own already
        QVERIFY(m_follow->setProperty("coorNum", 9));
        QCOMPARE(coor.size(), 1);
        QVERIFY(m_follow->setProperty("dataType", 1));
        // Counted before getParam(4) is called further down, because that read emits the same
        // signal and would make it two.
        QCOMPARE(data.size(), 1);
        QCOMPARE(getParam(0).toMap().value("WobjCoorId").toInt(), 9);
        QCOMPARE(getParam(4).toMap().value("DataType").toInt(), 1);
        // In memory only: the controller's file still holds the loaded belt.
        QCOMPARE(int(controllerFile()[0].BasicPara.WobjCoorId), 1);
    }

    // --- rights ---------------------------------------------------------------------------

    void authority_data()
    {
        QTest::addColumn<bool>("operable");     // StatusCheck(0x10002)
        QTest::addColumn<bool>("locked");       // StatusCheck(0x100000)
        QTest::addColumn<bool>("authority");
        // The number of times the lock is queried. It is asked only when the first check has
        // passed, so the two rows that are not operable expect 0.
        QTest::addColumn<int>("secondAsked");
        // The right is granted when the first check is true and the second is false; note that
        // true means locked for the second.
        QTest::newRow("operable, not locked") << true << false << true << 1;
        QTest::newRow("operable, locked") << true << true << false << 1;
        QTest::newRow("not operable") << false << false << false << 0;
        QTest::newRow("not operable, locked") << false << true << false << 0;
    }

    void authority()
    {
        QFETCH(bool, operable);
        QFETCH(bool, locked);
        QFETCH(bool, authority);
        QFETCH(int, secondAsked);
        sim::update([&](sim::State &s) {
            s.conveyor.checks[0x10002] = operable;
            s.conveyor.checks[0x100000] = locked;
        });
        // Must follow the change of state and come directly before the property is read, so that
        // the counts below cover that one read.
        sim::clearCalls();
        QCOMPARE(m_follow->property("authority").toBool(), authority);
        QCOMPARE(stateChecks("0x10002,0"), 1);
        QCOMPARE(stateChecks("0x100000,0"), secondAsked);
    }

    // Each of the four controller events that change the rights makes the page read them again.
    void authorityFollowsEvents_data()
    {
        QTest::addColumn<int>("change");
        QTest::newRow("user") << 0;
        QTest::newRow("device mode") << 1;
        QTest::newRow("enable") << 2;
        QTest::newRow("debug mode") << 3;
    }

    void authorityFollowsEvents()
    {
        QFETCH(int, change);
        Counter spy;
        // The queued connection brings the signal from the event thread to this one, where the
        // loop of QTRY_COMPARE delivers it. A direct connection would change hits on the other
        // thread.
        QVERIFY(connect(m_follow, SIGNAL(sigAuthorityChanged()), &spy, SLOT(hit()), Qt::QueuedConnection));
        sim::update([&](sim::State &s) {
            switch (change) {
            // Each case picks a value that differs from the present one, whatever that is, since
            // setting the same value again would be no change to report.
            case 0: s.userMode = s.userMode == 3 ? 4 : 3; break;
            case 1: s.deviceMode = s.deviceMode == 1 ? 2 : 1; break;
            case 2: s.enabled = !s.enabled; break;
            default: s.debugMode = s.debugMode == 1 ? 2 : 1; break;
            }
            // Withdraws the right in the same update, so the final read returns false only if the
            // page asks the controller again and does not keep an old answer.
            s.conveyor.checks[0x10002] = false;
        });
        QVERIFY(sim::conveyor::flushEvents());
        QTRY_COMPARE_WITH_TIMEOUT(spy.hits, 1, 10000);
        // Gives a second, unwanted signal the chance to arrive before the count is compared again:
        // one change must be told exactly once.
        QCoreApplication::processEvents();
        QCOMPARE(spy.hits, 1);
        QCOMPARE(m_follow->property("authority").toBool(), false);
    }

    // A page object destroyed while its events arrive gets no callback after its end.
    void eventsWhileDestroyed()
    {
        // The page made by init() has to go first, so that the loop creates and destroys objects
        // of its own.
        delete m_follow;
        m_follow = nullptr;
        // Whether an event meets the destructor is a matter of timing, so the attempt is repeated.
        // There is no value to compare: the case passes if no callback touches a deleted object.
        for (int i = 0; i < 50; ++i) {
            QObject *root = m_instance();
            sim::conveyor::fireEvent("userChanged");
            sim::conveyor::fireEvent("enableChanged");
            delete root;
        }
        // Lets events that are still under way finish, so that a late callback falls into this
        // case and not into the next one.
        QVERIFY(sim::conveyor::flushEvents());
        m_follow = m_instance();
    }

    // --- master/slave setting of the home page ---------------------------------------------

    void masterSlaveNotice_data()
    {
        QTest::addColumn<QVariantList>("settings");   // [validity, type, count] saved in turn
        // The notice is due when the setting changes and the old or the new one is a master, that
        // is, validity true and type 0. Saving {true, 0, 2} twice gives 1 and then 0; going from
        // slave to master gives 0 and then 1.
        QTest::addColumn<QList<int>>("notices");      // the notice after each save, 1 or 0
        QTest::newRow("becomes a master, then the same again") << QVariantList{row({true, 0, 2}), row({true, 0, 2})}
                                                               << QList<int>{1, 0};
        QTest::newRow("a master changes its member count") << QVariantList{row({true, 0, 2}), row({true, 0, 3})}
                                                           << QList<int>{1, 1};
        QTest::newRow("a master turned off") << QVariantList{row({true, 0, 2}), row({false, 0, 2})} << QList<int>{1, 1};
        QTest::newRow("a master becomes a slave") << QVariantList{row({true, 0, 2}), row({true, 1, 2})}
                                                  << QList<int>{1, 1};
        QTest::newRow("a slave becomes a master") << QVariantList{row({true, 1, 2}), row({true, 0, 2})}
                                                  << QList<int>{0, 1};
        // The settings change with every save here, but none of them is a valid master, so no
        // notice may come.
        QTest::newRow("among off and slave") << QVariantList{row({false, 1, 2}), row({true, 1, 4}), row({false, 0, 2})}
                                             << QList<int>{0, 0, 0};
    }

    void masterSlaveNotice()
    {
        QFETCH(QVariantList, settings);
        QFETCH(QList<int>, notices);
        allowChanges();
        QSignalSpy notice(m_follow, SIGNAL(sigMasterConfiguerChagned()));
        for (int i = 0; i < settings.size(); ++i) {
            // The spy collects over the whole test; clearing it makes each count belong to a
            // single save.
            notice.clear();
            QCOMPARE(setParam(12, {{"CapPosComp", row({0, 0, 0, 0, 0, 0})}, {"MSParam", settings.at(i)}}, false), 0);
            QCOMPARE(notice.size(), notices.at(i));
        }
        // The setting reaches the controller with group 0.
        const QVariantList last = settings.last().toList();
        const auto p = controllerFile()[0].VisionOneToMorePara;
        QCOMPARE(p.State != 0, last.at(0).toBool());
        // The file numbers the types from 1 and the page from 0: a master is 0 on the page and 1
        // in the file, a slave 1 and 2.
        QCOMPARE(int(p.DeviceType), last.at(1).toInt() + 1);
        QCOMPARE(int(p.DeviceNum), last.at(2).toInt());
    }

    // Becoming a slave is told at once, also when the one-to-many check then refuses.
    void slaveToldBeforeTheCheck()
    {
        allowChanges();
        sim::update([](sim::State &s) { s.conveyor.oneToMore.config = {0, 0, 0, 0, 1}; });
        QSignalSpy slave(m_follow, SIGNAL(sigIsSlaveChanged()));
        QSignalSpy open(m_follow, SIGNAL(sigIsOpenMasterSlaveChanged()));
        // The result is kept and compared further down, after the signals, because the page must
        // announce the slave role whatever the outcome of the save.
        const int rt = setParam(12, {{"CapPosComp", row({0, 0, 0, 0, 0, 0})}, {"MSParam", row({true, 1, 2})}}, false);
        QCOMPARE(slave.size(), 1);
        QCOMPARE(open.size(), 1);
        // Memory already shows the slave role although the save is refused, while the file below
        // must still have the function off.
        QVERIFY(m_follow->property("isSlave").toBool());
        QVERIFY(m_follow->property("isOpenMasterSlave").toBool());
        QVERIFY(waitSaid("从控编码器通道参数已调整为以太网，请悉知"));
        QVERIFY(waitSaid("主从功能开启，相机数据类型已调整为像素，请悉知"));
        // The controller's EtherCAT slave function stands against a camera slave: refused.
        QCOMPARE(rt, -1);
        QVERIFY(waitSaid("若要配置视觉一拖多从控，请勿开启EtherCAT从站功能！"));
        QCOMPARE(int(controllerFile()[0].VisionOneToMorePara.State), 0);
    }
};

// Runs with a QCoreApplication, which gives the event loop needed for queued signals without a
// display. The moc include after it is required because the classes with Q_OBJECT are defined in
// this source file.
QTEST_GUILESS_MAIN(TestFollowCraftParams)
#include "tst_FollowCraftParams.moc"
