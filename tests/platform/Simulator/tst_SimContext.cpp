// How the context starts the simulator: the state file in the working folder, the file
// named by the environment, a damaged file, and the configured results of InitContext.

#include <Simulator/Context.h>
#include <Simulator/Sim.h>
#include <TarvixBusiness/IConnection.h>
#include <TarvixBusiness/IController.h>
#include <TarvixBusiness/IMonitor.h>
#include <TarvixBusiness/StatusChecks.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <stdexcept>

using namespace TarvixBusiness;

namespace {
// The file is closed, and so flushed, when f goes out of scope, so the text is on disk before the
// caller goes on to read it.
void write(const QString& path, const QByteArray& text)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}
} // namespace

// The simulator's configuration is shared by the whole process, so apart from the first test each
// one builds its own sim::Config or configures before it checks. m_dir lives as long as the test
// object and takes the temporary folder with it when it goes.
class tst_SimContext : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

private slots:
    // QTemporaryDir does not create missing parent folders, so the sandbox is made first. Qt
    // replaces the XXXXXX with random characters, which keeps parallel runs apart.
    void initTestCase()
    {
        const QString sandbox = qEnvironmentVariable("PENDARA_SANDBOX", QDir::tempPath());
        QVERIFY(QDir().mkpath(sandbox));
        m_dir = std::make_unique<QTemporaryDir>(QDir(sandbox).filePath("ctx-XXXXXX"));
        QVERIFY(m_dir->isValid());
    }

    // Must run first: the file is read only while nothing was configured.
    void stateFileOfTheWorkingFolderThenTheEnvironment()
    {
        // PendaraSim.json is looked for in the working folder, so the folder must change before
        // initContext runs.
        QVERIFY(QDir::setCurrent(m_dir->path()));
        write("PendaraSim.json", R"({
            "versions": {"controller": "4.25.0", "list": ["a","b","c","d","e","f","g","h"]},
            "robot": {"speed": 42, "joints": [1, 2, 3]},
            "user": {"passwords": {"2": "pw"}},
            "present": {"missingServices": [8]},
            "link": {"state": 0, "failAttempts": 1}
        })");
        // This file holds only a speed and a language. The checks below expect speed 77 from here
        // but failAttempts 1 from PendaraSim.json, so the second file is laid over the first and
        // does not replace it.
        write("env.json", R"({"robot": {"speed": 77}, "language": {"current": "EN"}})");
        qputenv("PENDARA_SIM_CONFIG", QDir(m_dir->path()).filePath("env.json").toLocal8Bit());
        QVERIFY(sim::initContext());
        // Unset at once, so that a later initContext in this process cannot pick the file up.
        qunsetenv("PENDARA_SIM_CONFIG");
        const sim::State s = sim::state();
        QCOMPARE(s.controllerVersion, std::string("4.25.0"));
        QCOMPARE(s.versionList.size(), size_t(8));
        QCOMPARE(s.jogSpeed, 77);                 // the environment's file comes last
        QCOMPARE(s.joints[2], 3.0);
        QCOMPARE(s.joints[3], 0.0);               // the default beyond the given joints
        QCOMPARE(s.languageCode, std::string("EN"));
        // JSON object keys are text, so the "2" of the file must come back as the number 2.
        QCOMPARE(s.passwords.at(2), std::string("pw"));
        QCOMPARE(s.failAttempts, 1);
        IController* c = sim::controller();
        QVERIFY(c);
        // The 8 in missingServices is expected to hide this one service while the others, such as
        // the monitor, are still handed out.
        QVERIFY(!c->getBusiness(Service_WarnInfo));
        QVERIFY(c->getBusiness(Service_Monitor));
    }

    // The rows from "bad init" on carry a valid speed of 5 ahead of the bad value. A loader that
    // applied fields as it read them would leave jogSpeed at 5, which the test would see.
    void damagedFileLeavesTheBaseUntouched_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("not json") << QByteArray("{ robot: ");
        QTest::newRow("array") << QByteArray("[1, 2]");
        QTest::newRow("bad init") << QByteArray(R"({"robot": {"speed": 5}, "initContext": "maybe"})");
        // Numbers that do not fit the field they are for are refused, never converted.
        QTest::newRow("int field beyond int") << QByteArray(R"({"robot": {"speed": 5}, "link": {"attemptMs": 1e10}})");
        // An int of 32 bits ends at -2147483648, so -3e9 lies just outside it, as 1e10 does at the
        // upper end.
        QTest::newRow("int field below int") << QByteArray(R"({"robot": {"speed": 5}, "link": {"attemptMs": -3e9}})");
        // Converting a double this large to an integer type is undefined in C++, so the range has
        // to be checked while the value is still a double.
        QTest::newRow("int field far beyond") << QByteArray(R"({"robot": {"speed": 5}, "link": {"attemptMs": 1e300}})");
    }
    void damagedFileLeavesTheBaseUntouched()
    {
        QFETCH(QByteArray, text);
        sim::Config base = sim::defaultConfig();
        QString error;
        QVERIFY(!sim::applyConfigJson(text, base, &error));
        QVERIFY(!error.isEmpty());
        // Compared with a fresh default rather than a literal, so the test holds whatever the
        // default speed is.
        QCOMPARE(base.state.jogSpeed, sim::defaultConfig().state.jogSpeed);
    }

    void exampleStateFileLoads()
    {
        sim::Config base = sim::defaultConfig();
        QString error;
        // PENDARA_SIM_EXAMPLE must be defined by the build as a string literal, because
        // QStringLiteral accepts nothing else. On failure the loader's own message is printed.
        QVERIFY2(sim::loadConfigFile(QStringLiteral(PENDARA_SIM_EXAMPLE), base, &error), qPrintable(error));
        QCOMPARE(base.state.failAttempts, 1);
        QCOMPARE(base.state.units.size(), size_t(1));
        QCOMPARE(base.state.alarms.size(), size_t(1));
        QCOMPARE(base.state.languages.at(1).displayName, std::wstring(L"简体中文"));
        QCOMPARE(base.state.activeProject, std::string("demo"));
    }

    void missingFileIsNoError()
    {
        sim::Config base = sim::defaultConfig();
        // Starts filled, so the empty text below proves that the loader cleared it. False with an
        // empty error means an absent file; false with a text means a damaged one.
        QString error = "x";
        QVERIFY(!sim::loadConfigFile(QDir(m_dir->path()).filePath("none.json"), base, &error));
        QVERIFY(error.isEmpty());
    }

    // The enum travels as an int, which needs no meta-type declaration of its own. In both throw
    // rows the result is false, since r keeps its starting value when initContext never returns.
    void initResults_data()
    {
        QTest::addColumn<int>("init");
        QTest::addColumn<bool>("workAfterThrow");
        QTest::addColumn<bool>("result");
        QTest::addColumn<bool>("threw");
        QTest::addColumn<bool>("controller");
        QTest::newRow("ready") << int(sim::InitResult::Ready) << true << true << false << true;
        QTest::newRow("fail") << int(sim::InitResult::Fail) << true << false << false << true;
        // A throw does not decide whether the context is usable: with workAfterThrow set, the
        // controller and the user must exist although initContext threw.
        QTest::newRow("throw, works") << int(sim::InitResult::Throw) << true << false << true << true;
        QTest::newRow("throw, dead") << int(sim::InitResult::Throw) << false << false << true << false;
    }
    void initResults()
    {
        QFETCH(int, init);
        QFETCH(bool, workAfterThrow);
        QFETCH(bool, result);
        QFETCH(bool, threw);
        QFETCH(bool, controller);
        sim::Config cfg = sim::defaultConfig();
        cfg.init = sim::InitResult(init);
        cfg.workAfterThrow = workAfterThrow;
        sim::configure(cfg);
        bool r = false, t = false;
        try {
            r = sim::initContext();
        } catch (const std::runtime_error&) {
            t = true;
        }
        QCOMPARE(r, result);
        QCOMPARE(t, threw);
        QCOMPARE(sim::controller() != nullptr, controller);
        QCOMPARE(sim::user() != nullptr, controller);
    }

    // A long run where nobody reads the logs back turns them off; the answers stay the same.
    void logsAreKeptOnlyWhenAsked_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("kept");
        QTest::newRow("default") << QByteArray("{}") << true;
        QTest::newRow("off") << QByteArray(R"({"keepLogs": false})") << false;
        QTest::newRow("on") << QByteArray(R"({"keepLogs": true})") << true;
    }
    void logsAreKeptOnlyWhenAsked()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, kept);
        sim::Config cfg = sim::defaultConfig();
        QVERIFY(sim::applyConfigJson(json, cfg));
        // Check 0x90 is set to fail and 0x1210 is left as it is. Each is then called with the
        // opposite second argument, so the answers can only come from the state.
        cfg.state.checks[0x90] = false;
        sim::configure(cfg);
        sim::reset();
        QVERIFY(sim::initContext());
        QVERIFY(!TarvixBusiness::StatusChecks::getInstance().check(0x90, true));
        QVERIFY(TarvixBusiness::StatusChecks::getInstance().check(0x1210, false));
        // The counts are exact, so calls recorded by an earlier row must not carry over. With logs
        // on, the two checks give two entries but one tip, for the check that failed.
        QCOMPARE(sim::callCount("StatusChecks::check"), kept ? 2 : 0);
        QCOMPARE(sim::checkCalls().size(), size_t(kept ? 2 : 0));
        QCOMPARE(sim::tips().size(), size_t(kept ? 1 : 0));
    }

    void presenceSwitches_data()
    {
        QTest::addColumn<QString>("absent");
        QTest::newRow("controller") << "controller";
        QTest::newRow("language") << "language";
        QTest::newRow("user") << "user";
        QTest::newRow("project") << "project";
    }
    // One object is taken away per row, and each accessor must return null for its own row only.
    // This shows that the switches do not affect each other.
    void presenceSwitches()
    {
        QFETCH(QString, absent);
        sim::Config cfg = sim::defaultConfig();
        cfg.present.controller = absent != "controller";
        cfg.present.language = absent != "language";
        cfg.present.user = absent != "user";
        cfg.present.project = absent != "project";
        sim::configure(cfg);
        QVERIFY(sim::initContext());
        QCOMPARE(sim::controller() != nullptr, absent != "controller");
        QCOMPARE(sim::language() != nullptr, absent != "language");
        QCOMPARE(sim::user() != nullptr, absent != "user");
        QCOMPARE(sim::project() != nullptr, absent != "project");
        // Skipped in the row without a controller. Elsewhere getBusiness must agree with the
        // direct accessors about which objects are absent.
        if (IController* c = sim::controller()) {
            QCOMPARE(c->getBusiness(Service_User) != nullptr, absent != "user");
            QCOMPARE(c->getBusiness(Service_Project) != nullptr, absent != "project");
        }
    }

    void layerRegistersEveryTypeItsSignalsCarry()
    {
        sim::configure(sim::defaultConfig());
        QVERIFY(sim::controller());
        // Qt looks up the argument types of a queued signal by the name written in its signature,
        // so the qualified and the short spelling both need to be registered.
        for (const char* name : {"TarvixBusiness::ControllerConnectionStatus", "ControllerConnectionStatus",
                                 "TarvixBusiness::PosFormat", "PosFormat", "CoordType", "MoveStepGrade",
                                 "RunMode", "DebugMode", "TarvixBusiness::CtrlAuthority", "CtrlAuthority",
                                 "ToolWobjMatchStatus", "_WarmUpMachineInfo_", "std::string", "int16u"})
            QVERIFY2(QMetaType::type(name) != QMetaType::UnknownType, name);
        // int16u has to be an alias of ushort and not a second type, or the two would get
        // different ids and not match in a connection.
        QCOMPARE(QMetaType::type("int16u"), QMetaType::type("ushort"));
    }
};

QTEST_GUILESS_MAIN(tst_SimContext)
#include "tst_SimContext.moc"
