// What reaches the controller's belt file on the operator's roads through the conveyor page
// (an 800 x 480 window, "_follow" from the plug-in file, the simulated controller, a real FTP
// server on 127.0.0.1): a cancelled or refused wizard step is never saved; after a read that
// failed nothing is saved over the controller's file; an existing file is never taken for a
// missing one, whatever the server answers to SIZE; a group commit the controller refuses
// leaves its file as it was.  Every refused road leaves the controller's file byte for byte
// as it was, the good roads change exactly what was saved.

#include "ConveyorPageWindow.h"

#include <FtpTestServer.h>
#include <OperatorCancel.h>
#include <OperatorTap.h>
#include <ChosenFunctions.h>
#include <PeerSkip.h>
#include <SimTestSupport.h>
#include <Simulator/Conveyor/Conveyor.h>
#include <TarvixUtil/Ftp.h>
#include <UploadTemporaries.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QElapsedTimer>
#include <QtTest>

#include <functional>
#include <memory>

using namespace FollowCraft;
using namespace ConveyorPages;

namespace {
const char kPassword[] = "Rd-5t9w";
// The belt records of a file's bytes, without its header (which carries a time and a count).
QByteArray records(const QByteArray &file)
{
    const int at = file.indexOf("EndFileInfo\r\n");
    return at < 0 ? QByteArray() : file.mid(at + 13);
}
} // namespace

class TestFollowCraftFileRoads : public QObject
{
    Q_OBJECT

    std::unique_ptr<FtpTestServer> m_server;
    ShellStandIn m_shell;
    QLibrary m_plugin;
    QObject *m_follow = nullptr;
    std::unique_ptr<QObject> m_window;
    QStringList m_messages;

    QQuickWindow *window() const { return qobject_cast<QQuickWindow *>(m_window.get()); }
    QObject *find(const char *name) const { return findInWindow(m_window.get(), QLatin1String(name)); }
    QObject *frame() const { return find("followCraftPage"); }
    QVariant prop(const char *name, const char *property) const
    {
        QObject *o = find(name);
        return o ? o->property(property) : QVariant();
    }
    int currentPage() const { return frame()->property("currentPage").toInt(); }
    // The operator taps a button where it is drawn, once the layout has settled.
    void click(const char *name)
    {
        QObject *b = find(name);
        QVERIFY2(b && shown(b), name);
        QVERIFY2(prop(name, "enabled").toBool(), name);
        QVERIFY2(Operator::tap(b), name);
    }
    // The operator answers the question "当前页面数据存在修改,是否保存?" with its cancel button.
    void cancelQuestion()
    {
        QObject *box = find("followConfirmBox");
        QTRY_VERIFY(shown(box));
        QCOMPARE(box->property("content1").toString(), QStringLiteral("当前页面数据存在修改,是否保存?"));
        QVERIFY(Operator::tap(Operator::findIn(box, QStringLiteral("cancelButton"))));
        QTRY_VERIFY(!shown(box));
    }
    // The operator opens a combo box and taps its entry `index`.
    void choose(const char *combo, int index)
    {
        QObject *c = find(combo);
        QVERIFY2(c && shown(c), combo);
        QVERIFY2(Operator::pick(c, index), combo);
        QCOMPARE(c->property("currentIndex").toInt(), index);
    }
    // The operator types into a line of a page: a tap on its field, every key through the
    // field's validator, then Enter.
    void type(const char *line, const QString &text)
    {
        QObject *l = find(line);
        QVERIFY2(l && shown(l), line);
        QObject *field = l->property("edit").value<QObject *>();
        QVERIFY2(field, line);
        QVERIFY2(Operator::tap(field), line);
        QTRY_VERIFY(field->property("activeFocus").toBool());
        QTest::keyClick(window(), Qt::Key_A, Qt::ControlModifier);
        for (const QChar c : text)
            QTest::keyClick(window(), c.toLatin1());
        QCOMPARE(l->property("text").toString(), text);
        QTest::keyClick(window(), Qt::Key_Return);
    }
    QVariant js(QObject *o, const char *method, QVariant a, QVariant b, QVariant c)
    {
        QVariant r;
        QMetaObject::invokeMethod(o, method, Q_RETURN_ARG(QVariant, r), Q_ARG(QVariant, a), Q_ARG(QVariant, b),
                                  Q_ARG(QVariant, c));
        return r;
    }
    bool said(const QString &text) const { return ConveyorPages::said(m_messages, text); }
    void picture(const QString &name) { ConveyorPages::picture(window(), name); }
    static std::vector<FollowCoorCfg> seededRecords()
    {
        std::vector<FollowCoorCfg> list = seedBelts();
        list[0].BasicPara.WobjCoorId = 3;
        list[0].DetectPara.VisionPara.CameraBasicPara.DataType = 1;
        return list;
    }
    using Change = std::function<void(std::vector<FollowCoorCfg> &)>;
    static QByteArray fileText(const Change &change)
    {
        std::vector<FollowCoorCfg> list = seededRecords();
        if (change)
            change(list);
        return controllerFileText(list);
    }
    // The records of the seeded file with `change` made.
    static QByteArray seededWith(const Change &change) { return records(fileText(change)); }
    // The controller's file as another pendant or a restored backup leaves it.
    QByteArray seedController(const Change &change = {})
    {
        if (!writeControllerFile(fileText(change)))
            qWarning("cannot seed the controller's file");
        return storeBytes();
    }
    // A real FTP server on the store, and the client on it with short waits; the client's
    // slowest transfer is the product's unless a case gives its own.
    bool startServer(const QStringList &options = {},
                     int minBytesPerSecond = ftp::client_settings().minBytesPerSecond)
    {
        m_server = std::make_unique<FtpTestServer>();
        if (!m_server->start(storeRoot(), "robot", kPassword, options)) {
            qWarning("%s", qPrintable(m_server->error()));
            return false;
        }
        ftp::client_settings settings = ftp::get_client_settings();
        settings.portMap[7777] = m_server->port();
        settings.loopbackOnly = true;
        settings.timeoutMs = 3000;
        settings.minBytesPerSecond = minBytesPerSecond;
        ftp::set_client_settings(settings);
        return true;
    }
    // The operator selects belt 1 and then belt 0 again: each selection reads the controller's
    // file anew.
    void reselectBelt()
    {
        js(find("followMain"), "cellClicked", 1, 1, true);
        js(find("followMain"), "cellClicked", 0, 1, true);
        QCOMPARE(m_follow->property("beltIndex").toInt(), 0);
    }
    // The controller kept the belt's values the seeded file gives.
    static void controllerTracksSeed()
    {
        const sim::State s = sim::state();
        QCOMPARE(int(s.conveyor.belts[0].beltType), 0);
        QCOMPARE(int(s.conveyor.belts[0].wobjCoorId), 3);
    }
    static int commits() { return sim::state().conveyor.belts[0].commits; }
    // A save on the home page, after the operator typed `dx` into its first compensation field.
    void saveHome(const QString &dx)
    {
        QCOMPARE(currentPage(), 10);
        type("followCompDX", dx);
        click("followSave");
    }
    // The save button, and the controller took the commit.
    void saveTaken()
    {
        const int before = commits();
        const int told = m_messages.filter(QStringLiteral("下发成功")).size();
        click("followSave");
        QTRY_COMPARE_WITH_TIMEOUT(commits(), before + 1, 20000);
        // The operator reads the result before going on: it is not left to arrive later.
        QTRY_COMPARE_WITH_TIMEOUT(m_messages.filter(QStringLiteral("下发成功")).size(), told + 1, 20000);
        QVERIFY(!said(QStringLiteral("不能下发")));
    }
    void saveHomeTaken(const QString &dx)
    {
        QCOMPARE(currentPage(), 10);
        type("followCompDX", dx);
        saveTaken();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(prepareSandbox(kPassword));
        QVERIFY(startServer());
        seedController();
        QVERIFY(startProgram(&m_shell));
        QString error;
        m_follow = loadPlugin(m_plugin, &error);
        QVERIFY2(m_follow, qPrintable(error));
        collectMessages(this, m_messages);
        m_window = openWindow(ConveyorPage, QStringLiteral("tst_FollowCraftFileRoads"), &error);
        QVERIFY2(m_window, qPrintable(error));
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        // The operator's keys go to the window.
        window()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window()));
        QTRY_VERIFY_WITH_TIMEOUT(frame(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(prop("followCompDX", "text").toString(), QStringLiteral("1.500"), 10000);
    }

    void cleanupTestCase()
    {
        m_window.reset();
        delete m_follow;
    }

    // Every case starts on the home page of an administrator, with the seeded file read.
    void init()
    {
        if (!m_server || m_server->pid() == 0)
            QVERIFY(startServer());
        sim::link::restore();
        sim::update([](sim::State &s) { s.userMode = 3; });
        frame()->setProperty("currentPage", 10);
        seedController();
        m_messages.clear();
        reselectBelt();
        QTRY_COMPARE_WITH_TIMEOUT(prop("followCompDX", "text").toString(), QStringLiteral("1.500"), 10000);
        QCOMPARE(prop("followBeltTypeLine", "value").toString(), QStringLiteral("直线型"));
        QVERIFY(!said(QStringLiteral("失败")));
    }

    void cleanup()
    {
        if (QTest::currentTestFailed())
            picture(QStringLiteral("roads_failed_%1.png").arg(QTest::currentTestFunction()));
        m_server.reset();
    }

    // A step's edits stay the step's until it is saved: the combo boxes write the belt at
    // once, and cancelling the question on 上一步 puts memory back to what was last read.  The
    // home page's save then carries exactly its own change.
    void cancelledStepIsNotSaved_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("combo");
        QTest::addColumn<int>("index");
        QTest::newRow("basic: belt type") << 0 << "followBeltType" << 1;
        QTest::newRow("basic: work object") << 0 << "followWobjCoorId" << 12;
        QTest::newRow("basic: detection") << 0 << "followDetectType" << 1;
        QTest::newRow("vision: data type") << 5 << "followDataType" << 0;
    }
    void cancelledStepIsNotSaved()
    {
        QFETCH(int, page);
        QFETCH(QString, combo);
        QFETCH(int, index);
        const QByteArray before = storeBytes();
        if (page == 0) {
            click("followParamSetting");
        } else {
            frame()->setProperty("currentPage", page);
            QCoreApplication::processEvents();
        }
        QCOMPARE(currentPage(), page);
        if (page == 0) {
            choose("followBeltType", combo == "followBeltType" ? index : 0);
            choose("followWobjCoorId", combo == "followWobjCoorId" ? index : 3);
        }
        choose(combo.toLatin1().constData(), index);
        click("followLastStep");
        cancelQuestion();
        if (page != 0) {
            frame()->setProperty("currentPage", 10);
            QCoreApplication::processEvents();
        }
        QCOMPARE(currentPage(), 10);
        QCOMPARE(m_follow->property("beltType").toInt(), 0);
        QCOMPARE(m_follow->property("coorNum").toInt(), 3);
        QCOMPARE(m_follow->property("detectType").toInt(), 0);
        QCOMPARE(m_follow->property("dataType").toInt(), 1);
        QCOMPARE(prop("followBeltTypeLine", "value").toString(), QStringLiteral("直线型"));
        QCOMPARE(storeBytes(), before);
        picture(QStringLiteral("roads_home_after_cancel_%1.png").arg(QTest::currentDataTag()).replace(' ', '_'));

        saveHomeTaken(QStringLiteral("1.500"));
        QCOMPARE(records(storeBytes()), records(before));
        controllerTracksSeed();
        QCOMPARE(prop("followBeltTypeLine", "value").toString(), QStringLiteral("直线型"));
    }

    // A page left after its save was refused (bounds out of order) takes its values with it,
    // also the boundary kind that the save took at once.
    void refusedStepIsNotSavedLater()
    {
        auto tilted = [](std::vector<FollowCoorCfg> &list) { list[0].BoundaryPara.BoundaryType = 1; };
        const QByteArray before = seedController(tilted);
        reselectBelt();
        frame()->setProperty("currentPage", 3);
        QCoreApplication::processEvents();
        QTRY_VERIFY(shown(find("followBoundaryLine")));
        QTRY_COMPARE(prop("followBoundaryForm", "currentIndex").toInt(), 1);
        choose("followBoundaryForm", 0);
        type("followBoundWorkUpBoundary", QStringLiteral("400"));
        click("followSave");
        QTRY_VERIFY_WITH_TIMEOUT(said(QStringLiteral("工作上界<=拾取下界<=工作下界")), 10000);
        QCOMPARE(currentPage(), 3);
        QCOMPARE(storeBytes(), before);
        click("followLastStep");
        cancelQuestion();
        QCOMPARE(currentPage(), 2);
        frame()->setProperty("currentPage", 10);
        QCoreApplication::processEvents();
        saveHomeTaken(QStringLiteral("2.000"));
        // Apart from the one saved value, the file holds what it held.
        QCOMPARE(records(storeBytes()), seededWith([&](std::vector<FollowCoorCfg> &list) {
            tilted(list);
            list[0].CapPosCompPara.dX = 2.0;
        }));
    }

    // After a good read the controller's file changes behind the pendant, and the next read
    // fails: nothing is saved over the new file until a read succeeds, and the operator is
    // told why.
    void failedReloadRefusesSaves_data()
    {
        QTest::addColumn<int>("fault");
        QTest::newRow("FTP down at a belt switch") << 0;
        QTest::newRow("file downloads but is damaged") << 1;
        QTest::newRow("link lost and back before the FTP service") << 2;
        QTest::newRow("FTP service silent") << 3;
    }
    void failedReloadRefusesSaves()
    {
        QFETCH(int, fault);
        const QByteArray changed = seedController([](std::vector<FollowCoorCfg> &list) {
            list[0].BasicPara.WobjCoorId = 9;
            list[0].CapPosCompPara.dY = 4.0;
        });
        QByteArray expected = changed;
        const int commits = sim::state().conveyor.belts[0].commits;
        switch (fault) {
        case 0:
            m_server->kill();
            reselectBelt();
            QTRY_VERIFY_WITH_TIMEOUT(said(QStringLiteral("ftp登录失败")), 20000);
            break;
        case 1: {
            expected[expected.size() - 30] = '#';
            QFile f(storeFile());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(expected);
            f.close();
            reselectBelt();
            QTRY_VERIFY_WITH_TIMEOUT(said(QStringLiteral("跟随工艺数据读取失败")), 20000);
            break;
        }
        case 3:
            m_server->pause();
            reselectBelt();
            QTRY_VERIFY_WITH_TIMEOUT(said(QStringLiteral("ftp登录失败")), 20000);
            break;
        case 2:
            m_server->kill();
            sim::link::drop();
            QVERIFY(sim::conveyor::flushEvents(10000));   // the pendant heard of it
            sim::link::restore();
            // The page shows again (the shell's page change) and reads.
            frame()->setProperty("visible", false);
            frame()->setProperty("visible", true);
            QTRY_VERIFY_WITH_TIMEOUT(said(QStringLiteral("ftp登录失败")), 20000);
            break;
        }
        // The belt shows as not read, never with the values of the belt shown before.
        QTRY_COMPARE_WITH_TIMEOUT(prop("followBeltTypeLine", "value").toString(), QStringLiteral("未读取"), 10000);
        QCOMPARE(m_follow->property("coorNum").toInt(), -1);
        if (fault != 1)
            QVERIFY(startServer());
        m_messages.clear();

        // The home page's save and a wizard step's group commit are refused, with the reason.
        saveHome(QStringLiteral("5.000"));
        QTRY_VERIFY_WITH_TIMEOUT(said(QStringLiteral("跟随工艺配置未能从控制器读取，为免覆盖控制器中的配置，不能下发")), 10000);
        QCOMPARE(storeBytes(), expected);
        frame()->setProperty("currentPage", 3);
        QCoreApplication::processEvents();
        QTRY_VERIFY(shown(find("followBoundaryLine")));
        m_messages.clear();
        click("followSave");
        QTRY_VERIFY_WITH_TIMEOUT(said(QStringLiteral("不能下发")), 10000);
        QCOMPARE(storeBytes(), expected);
        QCOMPARE(sim::state().conveyor.belts[0].commits, commits);
        frame()->setProperty("currentPage", 10);
        QCoreApplication::processEvents();

        // Once a read succeeds, the save carries the new file's values and its own change.
        if (fault == 1)
            seedController([](std::vector<FollowCoorCfg> &list) {
                list[0].BasicPara.WobjCoorId = 9;
                list[0].CapPosCompPara.dY = 4.0;
            });
        reselectBelt();
        QTRY_COMPARE_WITH_TIMEOUT(prop("followCompDY", "text").toString(), QStringLiteral("4.000"), 10000);
        m_messages.clear();
        saveHomeTaken(QStringLiteral("5.000"));
        QCOMPARE(records(storeBytes()), seededWith([](std::vector<FollowCoorCfg> &list) {
            list[0].BasicPara.WobjCoorId = 9;
            list[0].CapPosCompPara.dY = 4.0;
            list[0].CapPosCompPara.dX = 5.0;
        }));
        QCOMPARE(int(sim::state().conveyor.belts[0].wobjCoorId), 9);
    }

    // Servers refuse SIZE for their own reasons (pyftpdlib in ASCII mode, others always) and
    // NLST while busy: an existing file is still found and read, and the save changes exactly
    // what was saved.  When no answer proves anything the page says it could not ask, never
    // "no file", and saves nothing.
    void existingFileFoundWhateverSizeAnswers_data()
    {
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QString>("told");
        QTest::newRow("SIZE 550") << QStringList{"SIZE=550"} << true << QString();
        QTest::newRow("SIZE 500, NLST 450") << QStringList{"SIZE=500", "NLST=450"} << true << QString();
        // Servers that answer NLST with LIST's long lines.
        QTest::newRow("SIZE 500, NLST long") << QStringList{"SIZE=500", "NLST=long"} << true << QString();
        QTest::newRow("SIZE 550, NLST 450, RETR 450")
            << QStringList{"SIZE=550", "NLST=450", "RETR=450"} << false << QStringLiteral("无法确认控制器上是否有该文件");
        QTest::newRow("SIZE 500, NLST long, RETR 450")
            << QStringList{"SIZE=500", "NLST=long", "RETR=450"} << false << QStringLiteral("ftp下载文件失败");
    }
    void existingFileFoundWhateverSizeAnswers()
    {
        QFETCH(QStringList, answers);
        QFETCH(bool, readable);
        QFETCH(QString, told);
        const QByteArray changed = seedController([](std::vector<FollowCoorCfg> &list) {
            list[0].CapPosCompPara.dY = 4.0;
        });
        QStringList options;
        for (const QString &a : answers)
            options << "--answer" << a;
        QVERIFY(startServer(options));
        m_messages.clear();
        reselectBelt();
        if (readable) {
            QTRY_COMPARE_WITH_TIMEOUT(prop("followCompDY", "text").toString(), QStringLiteral("4.000"), 20000);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(said(told), 20000);
        }
        QVERIFY(!said(QStringLiteral("跟随工艺配置文件不存在")));
        m_messages.clear();
        const int taken = commits();
        saveHome(QStringLiteral("6.000"));
        if (readable) {
            QTRY_COMPARE_WITH_TIMEOUT(commits(), taken + 1, 20000);
            QTRY_VERIFY_WITH_TIMEOUT(said(QStringLiteral("下发成功")), 20000);
            QCOMPARE(records(storeBytes()), seededWith([](std::vector<FollowCoorCfg> &list) {
                list[0].CapPosCompPara.dY = 4.0;
                list[0].CapPosCompPara.dX = 6.0;
            }));
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(said(QStringLiteral("不能下发")), 20000);
            QCOMPARE(storeBytes(), changed);
        }
    }

    // The controller refuses command 1553: the file it keeps is the one it had, byte for
    // byte, memory and the live values stay; the next save that it takes goes through.
    void refusedCommitLeavesFile_data()
    {
        QTest::addColumn<int>("page");
        QTest::newRow("home page, group 0") << 10;
        QTest::newRow("line bounds, group 4") << 3;
    }
    void refusedCommitLeavesFile()
    {
        QFETCH(int, page);
        const QByteArray before = storeBytes();
        const int commits = sim::state().conveyor.belts[0].commits;
        auto edit = [&] {
            if (page == 10) {
                saveHome(QStringLiteral("9.000"));
                return;
            }
            frame()->setProperty("currentPage", page);
            QCoreApplication::processEvents();
            QTRY_VERIFY(shown(find("followBoundaryLine")));
            type("followBoundWorkUpBoundary", QStringLiteral("77"));
            click("followSave");
        };
        sim::script("Technology::Command.1553").failNext(1, 0x77);
        edit();
        QTRY_VERIFY_WITH_TIMEOUT(said(QStringLiteral("传送带参数设置通讯失败 rt:119")), 20000);
        QCOMPARE(storeBytes(), before);
        QCOMPARE(sim::state().conveyor.belts[0].commits, commits);
        QCOMPARE(QDir(storeRoot() + "/TecParameter").entryList(QDir::Files | QDir::Hidden),
                 QStringList{"FollowCraftCaliCfg.dat"});
        if (page == 10) {
            QCOMPARE(prop("followCompDX", "text").toString(), QStringLiteral("9.000"));
        } else {
            QCOMPARE(currentPage(), page);
        }

        m_messages.clear();
        saveTaken();
        QCOMPARE(sim::state().conveyor.belts[0].commits, commits + 1);
        QCOMPARE(records(storeBytes()), seededWith([page](std::vector<FollowCoorCfg> &list) {
            if (page == 10)
                list[0].CapPosCompPara.dX = 9.0;
            else
                list[0].BoundaryPara.OrdinaryBoundaryPara.WorkUpBoundary = 77.0;
        }));
        frame()->setProperty("currentPage", 10);
        QCoreApplication::processEvents();
    }

    // The controller refuses the commit, and its file service is gone before the old file can
    // go back: the operator is told, and nothing more is sent over that file until it has been
    // read again (then the save goes through).
    void refusedCommitWithoutPutBackReadsFirst()
    {
        const std::string command = "Technology::Command.1553";
        const int calls = sim::callCount(command);
        const int before = commits();
        sim::script(command).failNext(1, 0x77).block();
        // While the controller holds the command, the file service dies; then the refusal.
        QTimer watch;
        watch.setInterval(5);
        connect(&watch, &QTimer::timeout, this, [&] {
            if (sim::callCount(command) > calls) {
                watch.stop();
                m_server->kill();
                sim::script(command).release();
            }
        });
        watch.start();
        saveHome(QStringLiteral("8.000"));
        QTRY_VERIFY_WITH_TIMEOUT(said(QStringLiteral("未能恢复控制器中原来的跟随工艺配置文件，请重新读取后再设置")), 20000);
        QVERIFY(!said(QStringLiteral("下发成功")));
        sim::script(command).clear();
        QCOMPARE(commits(), before);
        const QByteArray left = storeBytes();

        // The service is back, but memory is not known to be the controller's: refused.
        QVERIFY(startServer());
        m_messages.clear();
        saveHome(QStringLiteral("7.000"));
        QTRY_VERIFY_WITH_TIMEOUT(said(QStringLiteral("跟随工艺配置未能从控制器读取，为免覆盖控制器中的配置，不能下发")), 10000);
        QCOMPARE(storeBytes(), left);
        QCOMPARE(commits(), before);

        // Read again, the save goes through with exactly the typed change.
        seedController();
        reselectBelt();
        QTRY_COMPARE_WITH_TIMEOUT(prop("followCompDX", "text").toString(), QStringLiteral("1.500"), 10000);
        m_messages.clear();
        saveHomeTaken(QStringLiteral("7.000"));
        QCOMPARE(records(storeBytes()), seededWith([](std::vector<FollowCoorCfg> &list) { list[0].CapPosCompPara.dX = 7.0; }));
    }

    // Another pendant (or a service tool) writes the controller's file after this page read
    // it: the save replaces nothing, the operator is told that the file changed, and no
    // further save goes out until the file has been read again; that read shows the other
    // party's values, and the save then carries them with its own change.
    void secondPartysChangeSurvives_data()
    {
        QTest::addColumn<int>("page");
        QTest::newRow("home page, group 0") << 10;
        QTest::newRow("line bounds, group 4") << 3;
    }
    void secondPartysChangeSurvives()
    {
        QFETCH(int, page);
        const Change theirs = [](std::vector<FollowCoorCfg> &list) {
            list[0].CapPosCompPara.dY = 4.0;
            list[3].BasicPara.WobjCoorId = 11;
        };
        const int before = commits();
        const QByteArray changed = seedController(theirs);
        auto enter = [&](const QString &value) {
            if (page == 10) {
                QCOMPARE(currentPage(), 10);
                type("followCompDX", value);
                return;
            }
            frame()->setProperty("currentPage", page);
            QCoreApplication::processEvents();
            QTRY_VERIFY(shown(find("followBoundaryLine")));
            type("followBoundWorkUpBoundary", value);
        };
        auto edit = [&](const QString &value) {
            enter(value);
            click("followSave");
        };
        edit(QStringLiteral("77"));
        QTRY_VERIFY_WITH_TIMEOUT(said(QStringLiteral("控制器中的跟随工艺配置文件已被修改，未下发，请重新读取后再设置")), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(said(QStringLiteral("跟随工艺文件下发控制器失败 rt:-4")), 20000);
        QVERIFY(!said(QStringLiteral("下发成功")));
        QCOMPARE(storeBytes(), changed);
        QCOMPARE(commits(), before);

        m_messages.clear();
        edit(QStringLiteral("78"));
        QTRY_VERIFY_WITH_TIMEOUT(said(QStringLiteral("不能下发")), 20000);
        QCOMPARE(storeBytes(), changed);
        QCOMPARE(commits(), before);
        frame()->setProperty("currentPage", 10);
        QCoreApplication::processEvents();

        reselectBelt();
        QTRY_COMPARE_WITH_TIMEOUT(prop("followCompDY", "text").toString(), QStringLiteral("4.000"), 10000);
        m_messages.clear();
        // Taken, and told: the answer does not arrive in the next case.
        enter(QStringLiteral("77"));
        saveTaken();
        QCOMPARE(records(storeBytes()), seededWith([&](std::vector<FollowCoorCfg> &list) {
            theirs(list);
            if (page == 10)
                list[0].CapPosCompPara.dX = 77.0;
            else
                list[0].BoundaryPara.OrdinaryBoundaryPara.WorkUpBoundary = 77.0;
        }));
        frame()->setProperty("currentPage", 10);
        QCoreApplication::processEvents();
    }

    // A slow read is under way when the link drops; meanwhile the controller's file becomes
    // another one, and the link comes back before the read ends.  The bytes read do not
    // count: the operator is told, the belt shows as not read and nothing is saved over the
    // new file until a read after the drop.
    void readAcrossLinkDropDoesNotCount()
    {
        const Change theirs = [](std::vector<FollowCoorCfg> &list) { list[1].CapPosCompPara.dZ = 6.0; };
        const int before = commits();
        QVERIFY(startServer({"--max-rate", "30000"}));
        QByteArray changed;
        bool dropped = false;
        QTimer watch;
        watch.setInterval(2);
        connect(&watch, &QTimer::timeout, this, [&] {
            // The download has begun: its bytes arrive beside the local copy.
            const QFileInfoList arriving = QDir(QDir::currentPath() + "/tmp")
                                               .entryInfoList({"FollowCraftCaliCfg.dat.*"}, QDir::Files | QDir::Hidden);
            for (const QFileInfo &f : arriving) {
                if (f.size() == 0 || dropped)
                    continue;
                dropped = true;
                watch.stop();
                sim::link::drop();
                sim::conveyor::flushEvents(10000);
                changed = seedController(theirs);
                sim::link::restore();
            }
        });
        watch.start();
        m_messages.clear();
        js(find("followMain"), "cellClicked", 1, 1, true);   // belt 1: one read
        QTRY_VERIFY_WITH_TIMEOUT(said(QStringLiteral("读取跟随工艺配置期间与控制器的连接中断，请重新读取")), 30000);
        watch.stop();
        QVERIFY(dropped);
        QCOMPARE(m_follow->property("beltIndex").toInt(), 1);
        QCOMPARE(prop("followBeltTypeLine", "value").toString(), QStringLiteral("未读取"));
        QCOMPARE(m_follow->property("beltType").toInt(), -1);
        picture(QStringLiteral("roads_read_across_drop.png"));

        QVERIFY(startServer());
        m_messages.clear();
        saveHome(QStringLiteral("3.000"));
        QTRY_VERIFY_WITH_TIMEOUT(said(QStringLiteral("不能下发")), 20000);
        QVERIFY(!said(QStringLiteral("下发成功")));
        QCOMPARE(storeBytes(), changed);
        QCOMPARE(commits(), before);

        // A read after the drop shows the new file, and the save carries it.
        js(find("followMain"), "cellClicked", 0, 1, true);
        QTRY_COMPARE_WITH_TIMEOUT(prop("followBeltTypeLine", "value").toString(), QStringLiteral("直线型"), 10000);
        m_messages.clear();
        saveHomeTaken(QStringLiteral("3.000"));
        QCOMPARE(records(storeBytes()), seededWith([&](std::vector<FollowCoorCfg> &list) {
            theirs(list);
            list[0].CapPosCompPara.dX = 3.0;
        }));
    }

    // The server renames the upload over the file and hangs up before it answers: the
    // operator is told that the outcome is not known, never "下发成功", and no save goes out
    // until the file was read again (then the controller's value shows).
    void renameAnswerLostMakesThePageUnread()
    {
        const int before = commits();
        QVERIFY(startServer({"--answer", "RNTO=done-hangup"}));
        saveHome(QStringLiteral("9.500"));
        QTRY_VERIFY_WITH_TIMEOUT(said(QStringLiteral("未收到控制器的确认，不知控制器是否已保存，请重新读取")), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(said(QStringLiteral("跟随工艺文件下发控制器失败 rt:-5")), 20000);
        QVERIFY(!said(QStringLiteral("下发成功")));
        QCOMPARE(commits(), before);
        const QByteArray left = storeBytes();
        QCOMPARE(records(left), seededWith([](std::vector<FollowCoorCfg> &list) { list[0].CapPosCompPara.dX = 9.5; }));
        QCOMPARE(QDir(storeRoot() + "/TecParameter").entryList(QDir::Files | QDir::Hidden),
                 QStringList{"FollowCraftCaliCfg.dat"});

        QVERIFY(startServer());
        m_messages.clear();
        saveHome(QStringLiteral("2.000"));
        QTRY_VERIFY_WITH_TIMEOUT(said(QStringLiteral("不能下发")), 20000);
        QCOMPARE(storeBytes(), left);

        reselectBelt();
        QTRY_COMPARE_WITH_TIMEOUT(prop("followCompDX", "text").toString(), QStringLiteral("9.500"), 10000);
        m_messages.clear();
        saveHomeTaken(QStringLiteral("2.000"));
        QCOMPARE(records(storeBytes()), seededWith([](std::vector<FollowCoorCfg> &list) { list[0].CapPosCompPara.dX = 2.0; }));
    }

    // Servers that refuse names beginning with a dot take the visible temporary; one that
    // refuses every name is told as refusing the file name; one that takes the bytes too
    // slowly is given up on.  Nothing is left beside the file, which holds exactly what
    // was saved or what it held.
    void serversThatRefuseOrCrawl_data()
    {
        const int productFloor = ftp::client_settings().minBytesPerSecond;
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("minBytesPerSecond");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("told");
        QTest::newRow("dot names refused") << QStringList{"--answer", "STOR=553:dot"} << productFloor << true << QString();
        QTest::newRow("every name refused") << QStringList{"--answer", "STOR=553"} << productFloor << false
                                            << QStringLiteral("上传跟随工艺配置文件失败,控制器的FTP服务拒绝了临时文件名");
        // A server that keeps only the first 30000 bytes and answers 226 as if it held all:
        // its size of the temporary tells, and nothing is renamed.
        QTest::newRow("keeps 30000 bytes, answers 226") << QStringList{"--answer", "STOR=keep=30000"} << productFloor
                                                        << false
                                                        << QStringLiteral("上传跟随工艺配置文件失败,控制器未确认收到完整的文件");
        // The socket takes the whole file at once, and the client then allows the server the
        // file and a pacing server's 256 KiB at its slowest rate before giving up (5 min at
        // the product's 1 KiB a second): a floor of 16 KiB a second, still far above the
        // server's 200 bytes, gives up in seconds on the same road.
        QTest::newRow("receives 200 bytes a second") << QStringList{"--max-rate-in", "200"} << 16384 << false
                                                     << QStringLiteral("上传跟随工艺配置文件失败,传输过慢已中止");
    }
    void serversThatRefuseOrCrawl()
    {
        QFETCH(QStringList, options);
        QFETCH(int, minBytesPerSecond);
        QFETCH(bool, taken);
        QFETCH(QString, told);
        const QByteArray before = storeBytes();
        const int commitsBefore = commits();
        QVERIFY(startServer(options, minBytesPerSecond));
        if (taken) {
            saveHomeTaken(QStringLiteral("4.250"));
            QCOMPARE(records(storeBytes()), seededWith([](std::vector<FollowCoorCfg> &list) {
                list[0].CapPosCompPara.dX = 4.25;
            }));
        } else {
            saveHome(QStringLiteral("4.250"));
            QTRY_VERIFY_WITH_TIMEOUT(said(told), 30000);
            QTRY_VERIFY_WITH_TIMEOUT(said(QStringLiteral("跟随工艺文件下发控制器失败 rt:-2")), 20000);
            QVERIFY(!said(QStringLiteral("下发成功")));
            QCOMPARE(storeBytes(), before);
            QCOMPARE(commits(), commitsBefore);
        }
        QTRY_COMPARE_WITH_TIMEOUT(QDir(storeRoot() + "/TecParameter").entryList(QDir::Files | QDir::Hidden),
                                  QStringList{"FollowCraftCaliCfg.dat"}, 10000);
        if (taken)
            return;
        // The controller's file is as it was read: the next save goes through.
        QVERIFY(startServer());
        m_messages.clear();
        saveHomeTaken(QStringLiteral("4.250"));
        QCOMPARE(records(storeBytes()), seededWith([](std::vector<FollowCoorCfg> &list) { list[0].CapPosCompPara.dX = 4.25; }));
    }

    // A server that sends the file at 200 bytes a second: the read ends within its bound,
    // with the reason (too slow, not a failed download), and nothing is saved until a read
    // succeeds.
    void tricklingReadEnds()
    {
        const Change theirs = [](std::vector<FollowCoorCfg> &list) { list[0].CapPosCompPara.dY = 4.0; };
        const QByteArray changed = seedController(theirs);
        QVERIFY(startServer({"--max-rate", "200"}));
        QElapsedTimer t;
        t.start();
        js(find("followMain"), "cellClicked", 1, 1, true);
        QTRY_VERIFY_WITH_TIMEOUT(said(QStringLiteral("获取跟随工艺配置文件失败,传输过慢已中止")), 30000);
        QVERIFY2(t.elapsed() < 20000, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(prop("followBeltTypeLine", "value").toString(), QStringLiteral("未读取"));
        m_messages.clear();
        saveHome(QStringLiteral("5.000"));
        QTRY_VERIFY_WITH_TIMEOUT(said(QStringLiteral("不能下发")), 30000);
        QCOMPARE(storeBytes(), changed);
    }

    // The operator ends a slow read or save with the waiting indicator's cancel key while the
    // bytes are on their way: the controller's file stays byte for byte with nothing beside
    // it, the operator reads that it was cancelled, and nothing is saved until a read succeeds.
    void cancelledTransferLeavesTheFile_data()
    {
        QTest::addColumn<bool>("save");
        QTest::addColumn<QString>("told");
        QTest::newRow("read") << false << QStringLiteral("获取跟随工艺配置文件失败,操作已取消");
        QTest::newRow("save") << true << QStringLiteral("上传跟随工艺配置文件失败,操作已取消");
    }
    void cancelledTransferLeavesTheFile()
    {
        QFETCH(bool, save);
        QFETCH(QString, told);
        const QByteArray before = storeBytes();
        const int commitsBefore = commits();
        QVERIFY(startServer({save ? "--max-rate-in" : "--max-rate", "2000"}));
        const QString folder = storeRoot() + "/TecParameter";
        const QString local = QDir::currentPath() + "/tmp";
        OperatorCancel key([&] {
            return save ? !arrivingTemporary(folder, "FollowCraftCaliCfg.dat").isEmpty()
                        : downloadArriving(local, "FollowCraftCaliCfg.dat");
        });
        if (save)
            saveHome(QStringLiteral("4.250"));
        else
            js(find("followMain"), "cellClicked", 1, 1, true);
        QTRY_COMPARE_WITH_TIMEOUT(key.taps(), 1, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(said(told), 30000);
        QVERIFY(!said(QStringLiteral("下发成功")));
        QCOMPARE(storeBytes(), before);
        QCOMPARE(commits(), commitsBefore);
        QTRY_COMPARE_WITH_TIMEOUT(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                                  QStringList{"FollowCraftCaliCfg.dat"}, 20000);
        if (!save)
            QCOMPARE(prop("followBeltTypeLine", "value").toString(), QStringLiteral("未读取"));
        QVERIFY(startServer());
        m_messages.clear();
        saveHome(QStringLiteral("5.000"));
        QTRY_VERIFY_WITH_TIMEOUT(said(QStringLiteral("不能下发")), 30000);
        QCOMPARE(storeBytes(), before);
    }

    // Against Debian's pure-ftpd refusing names beginning with a dot (-x): the file is
    // read, a save replaces it with exactly the change, a second party's change survives
    // the next save, and nothing is left beside the file.
    void pureFtpdRoads()
    {
        const QString why = PureFtpdServer::unavailableReason();
        if (!why.isEmpty())
            QSKIP_PEER(qPrintable(why));
        m_server.reset();
        PureFtpdServer pure;
        QVERIFY2(pure.start(storeRoot(), sandbox() + "/pure", "robot", kPassword, {"-x"}), qPrintable(pure.error()));
        ftp::client_settings settings = ftp::get_client_settings();
        settings.portMap[7777] = pure.port();
        ftp::set_client_settings(settings);
        reselectBelt();
        QTRY_COMPARE_WITH_TIMEOUT(prop("followCompDX", "text").toString(), QStringLiteral("1.500"), 10000);
        QVERIFY(!said(QStringLiteral("失败")));
        saveHomeTaken(QStringLiteral("6.500"));
        QCOMPARE(records(storeBytes()), seededWith([](std::vector<FollowCoorCfg> &list) { list[0].CapPosCompPara.dX = 6.5; }));
        QCOMPARE(QDir(storeRoot() + "/TecParameter").entryList(QDir::Files | QDir::Hidden),
                 QStringList{"FollowCraftCaliCfg.dat"});

        const int before = commits();
        const QByteArray theirs = seedController([](std::vector<FollowCoorCfg> &list) { list[2].CapPosCompPara.dZ = 8.0; });
        QVERIFY(pure.handOver());
        m_messages.clear();
        saveHome(QStringLiteral("7.500"));
        QTRY_VERIFY_WITH_TIMEOUT(said(QStringLiteral("控制器中的跟随工艺配置文件已被修改，未下发，请重新读取后再设置")), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(said(QStringLiteral("跟随工艺文件下发控制器失败 rt:-4")), 20000);
        QCOMPARE(storeBytes(), theirs);
        QCOMPARE(commits(), before);
        QCOMPARE(QDir(storeRoot() + "/TecParameter").entryList(QDir::Files | QDir::Hidden),
                 QStringList{"FollowCraftCaliCfg.dat"});
    }

    // The controller holds the commit; meanwhile another party writes its file; then the
    // commit is refused.  The old file does not go back over the other party's: the operator
    // is told that it could not be put back, and the next save waits for a read.
    void putBackKeepsAnotherPartysFile()
    {
        const std::string command = "Technology::Command.1553";
        const int calls = sim::callCount(command);
        const int before = commits();
        const Change theirs = [](std::vector<FollowCoorCfg> &list) { list[5].CapPosCompPara.dA = 2.0; };
        QByteArray changed;
        sim::script(command).failNext(1, 0x77).block();
        QTimer watch;
        watch.setInterval(5);
        connect(&watch, &QTimer::timeout, this, [&] {
            if (sim::callCount(command) > calls) {
                watch.stop();
                changed = seedController(theirs);
                sim::script(command).release();
            }
        });
        watch.start();
        saveHome(QStringLiteral("8.500"));
        QTRY_VERIFY_WITH_TIMEOUT(said(QStringLiteral("未能恢复控制器中原来的跟随工艺配置文件，请重新读取后再设置")), 20000);
        QVERIFY(!said(QStringLiteral("下发成功")));
        sim::script(command).clear();
        QCOMPARE(storeBytes(), changed);
        QCOMPARE(commits(), before);
        QCOMPARE(QDir(storeRoot() + "/TecParameter").entryList(QDir::Files | QDir::Hidden),
                 QStringList{"FollowCraftCaliCfg.dat"});

        m_messages.clear();
        saveHome(QStringLiteral("8.750"));
        QTRY_VERIFY_WITH_TIMEOUT(said(QStringLiteral("不能下发")), 20000);
        QCOMPARE(storeBytes(), changed);
    }

    // A controller without a belt file: the first save creates a readable one; when the
    // controller refuses that commit, it is left without one, as it was.
    void firstSaveCreatesFile()
    {
        QVERIFY(QFile::remove(storeFile()));
        reselectBelt();
        QTRY_VERIFY_WITH_TIMEOUT(said(QStringLiteral("跟随工艺配置文件不存在")), 20000);
        sim::script("Technology::Command.1553").failNext(1, 0x77);
        m_messages.clear();
        saveHome(QStringLiteral("1.250"));
        QTRY_VERIFY_WITH_TIMEOUT(said(QStringLiteral("传送带参数设置通讯失败")), 20000);
        QVERIFY(!QFile::exists(storeFile()));
        QCOMPARE(QDir(storeRoot() + "/TecParameter").entryList(QDir::Files | QDir::Hidden), QStringList());

        m_messages.clear();
        saveTaken();
        const std::vector<FollowCoorCfg> saved = controllerFile();
        QCOMPARE(saved.size(), size_t(16));
        QCOMPARE(saved[0].CapPosCompPara.dX, 1.25);
        // It reads back.
        m_messages.clear();
        reselectBelt();
        QTRY_COMPARE_WITH_TIMEOUT(prop("followCompDX", "text").toString(), QStringLiteral("1.250"), 20000);
        QVERIFY(!said(QStringLiteral("失败")));
        QVERIFY(!said(QStringLiteral("不存在")));
    }
};

PENDARA_PEER_QTEST_MAIN(TestFollowCraftFileRoads)
#include "tst_FollowCraftFileRoads.moc"
