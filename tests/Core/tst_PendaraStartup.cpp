// The program started as real processes in a sandboxed working folder: start-up steps,
// refusals and the single-instance lock between copies.

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <memory>

#include <csignal>
#include <sys/types.h>

class TestPendaraStartup : public QObject
{
    Q_OBJECT

private:
    // One sandbox per case: its working folder, its lock folder and its log.
    struct Run {
        QTemporaryDir root{QString::fromLocal8Bit(qgetenv("PENDARA_SANDBOX")) + QStringLiteral("/caseXXXXXX")};
        QString work() const { return root.filePath(QStringLiteral("work")); }
        QString file(const QString& name) const { return work() + QLatin1Char('/') + name; }
    };

    std::vector<std::unique_ptr<QProcess>> m_processes;

    // Holds SIGTERM back from the fork to the program's own first step, as a starter that
    // blocks it until the child is set up does: a signal sent before that step waits for it
    // instead of landing in the dynamic loader, where no program can take a signal yet.
    class StopHeldProcess : public QProcess
    {
    protected:
        void setupChildProcess() override
        {
            sigset_t stop;
            sigemptyset(&stop);
            sigaddset(&stop, SIGTERM);
            sigprocmask(SIG_BLOCK, &stop, nullptr);
        }
    };

    static void write(const QString& path, const QByteArray& content)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    static std::unique_ptr<Run> makeRun(const QByteArray& simConfig = "{}")
    {
        auto run = std::make_unique<Run>();
        if (!run->root.isValid())
            return nullptr;
        QDir().mkpath(run->file(QStringLiteral("config")));
        write(run->file(QStringLiteral("PendaraSim.json")), simConfig);
        return run;
    }

    QProcess* start(const Run& run, bool holdStop = false)
    {
        if (!QFileInfo(run.work()).isDir())
            qFatal("no working folder %s", qPrintable(run.work()));
        std::unique_ptr<QProcess> process =
            holdStop ? std::make_unique<StopHeldProcess>() : std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PENDARA_SANDBOX"), run.root.path());
        env.insert(QStringLiteral("PENDARA_MESSAGE_BOX_TIMEOUT_MS"), QStringLiteral("100"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), run.root.path());
        env.remove(QStringLiteral("PENDARA_SIM_CONFIG"));
        env.remove(QStringLiteral("QML_DISK_CACHE_PATH"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), run.root.filePath(QStringLiteral("user-cache")));
        process->setProcessEnvironment(env);
        process->setWorkingDirectory(run.work());
        process->setProcessChannelMode(QProcess::SeparateChannels);
        process->start(QStringLiteral(PENDARA_PROGRAM), QStringList());
        process->waitForStarted(5000);
        m_processes.push_back(std::move(process));
        return m_processes.back().get();
    }

    static QByteArray log(const Run& run)
    {
        QFile file(run.file(QStringLiteral("log/default/default.log")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static bool waitForLog(const Run& run, const QByteArray& text, int timeoutMs = 10000)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs) {
            if (log(run).contains(text))
                return true;
            QTest::qWait(50);
        }
        return false;
    }

    static QByteArray appNameLine(QProcess* process)
    {
        return "appName: Pendara(" + QByteArray::number(process->processId()) + ")";
    }

    static int exitCodeWithin(QProcess* process, int timeoutMs)
    {
        if (!process->waitForFinished(timeoutMs))
            return 1000;
        return process->exitStatus() == QProcess::NormalExit ? process->exitCode() : 2000;
    }

private slots:
    void initTestCase()
    {
        const QByteArray sandbox = qgetenv("PENDARA_SANDBOX");
        QVERIFY(!sandbox.isEmpty());
        QVERIFY(QDir().mkpath(QString::fromLocal8Bit(sandbox)));
    }

    void cleanup()
    {
        for (auto& process : m_processes) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
        m_processes.clear();
    }

    void firstStartWritesTheLogLevelAndNamesTheApplication()
    {
        auto run = makeRun();
        QProcess* pendara = start(*run);
        QVERIFY(waitForLog(*run, appNameLine(pendara)));
        QFile level(run->file(QStringLiteral("config/LogLevel.json")));
        QVERIFY(level.open(QIODevice::ReadOnly));
        QCOMPARE(QJsonDocument::fromJson(level.readAll()).object(), QJsonObject({{QStringLiteral("logLevel"), 2}}));
        QVERIFY(log(*run).contains("lang Code:ZH-CN"));
        QCOMPARE(pendara->state(), QProcess::Running);
    }

    // A lock place that another user could have prepared stops the start, and says so: not
    // the "already running" text of a second copy.
    void lockThatCannotBeTakenIsToldAsSuch()
    {
        auto run = makeRun();
        const QString folder = run->root.filePath(QStringLiteral("run"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::setPermissions(folder, QFileDevice::Permissions(0x7777)));
        QProcess* pendara = start(*run);
        QCOMPARE(exitCodeWithin(pendara, 15000), 255);
        const QByteArray text = log(*run);
        QVERIFY(text.contains("checkMultiOpen return -2"));
        QVERIFY2(text.contains("single-instance lock refused: " + QFile::encodeName(folder)
                               + ": other users may write into it"), text.constData());
        QVERIFY(text.contains("startup message: 无法创建示教应用的运行锁：" + QFile::encodeName(folder)
                              + "（other users may write into it）"));
        QVERIFY(!text.contains("已有示教应用正在运行"));
        QVERIFY(!text.contains(appNameLine(pendara)));
    }

    void secondCopyIsRefusedAndAWaitingCopyFollows()
    {
        auto run = makeRun();
        QProcess* first = start(*run);
        QVERIFY(waitForLog(*run, appNameLine(first)));

        QProcess* second = start(*run);
        QCOMPARE(exitCodeWithin(second, 15000), 255);
        QVERIFY(log(*run).contains("checkMultiOpen return -1"));
        QVERIFY(!log(*run).contains(appNameLine(second)));

        // A restart leaves the flag: the next copy waits for the running one instead.
        write(run->file(QStringLiteral("wait.flag")), QByteArray());
        QProcess* third = start(*run);
        QVERIFY(waitForLog(*run, "needwait"));
        QVERIFY(waitForLog(*run, "waiting."));
        QVERIFY(!QFile::exists(run->file(QStringLiteral("wait.flag"))));
        QTest::qWait(600);
        QCOMPARE(third->state(), QProcess::Running);
        QVERIFY(!log(*run).contains(appNameLine(third)));

        first->kill();
        first->waitForFinished(5000);
        QVERIFY(waitForLog(*run, appNameLine(third)));

        // Without the flag the next copy is refused again.
        QProcess* fourth = start(*run);
        QCOMPARE(exitCodeWithin(fourth, 15000), 255);
    }

    void terminationSignalShutsDownCleanly_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }

    void terminationSignalShutsDownCleanly()
    {
        QFETCH(int, signalNumber);
        auto run = makeRun();
        QProcess* pendara = start(*run);
        QVERIFY(waitForLog(*run, appNameLine(pendara)));
        const QByteArray before = log(*run);
        ::kill(static_cast<pid_t>(pendara->processId()), signalNumber);
        // The engine's quit request, the controller connection closed, the log shut last.
        QCOMPARE(exitCodeWithin(pendara, 10000), 0);
        QVERIFY(pendara->readAllStandardError().contains("Pendara ended with 0"));
        QVERIFY(log(*run).startsWith(before));
    }

    // A stop at any step of the start, before the window exists or while it loads, ends the
    // program through its shutdown: status 0, the closing line, a log that says so.
    void terminationSignalDuringTheStart_data()
    {
        QTest::addColumn<int>("delayMs");
        for (const int delayMs : {0, 5, 20, 45})
            QTest::addRow("%d ms after the start", delayMs) << delayMs;
    }

    void terminationSignalDuringTheStart()
    {
        QFETCH(int, delayMs);
        auto run = makeRun();
        QProcess* pendara = start(*run, true);
        QCOMPARE(pendara->state(), QProcess::Running);
        // The delay is what the case is about, not a wait for something to happen.
        QThread::msleep(static_cast<unsigned long>(delayMs));
        ::kill(static_cast<pid_t>(pendara->processId()), SIGTERM);
        const int exitCode = exitCodeWithin(pendara, 30000);
        const QByteArray errors = pendara->readAllStandardError();
        QVERIFY2(exitCode == 0, errors.constData());
        QVERIFY2(errors.contains("Pendara ended with 0"), errors.constData());
        QVERIFY(!log(*run).isEmpty());
    }

    void contextInitialisation_data()
    {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<int>("exitCode"); // 0: keeps running
        QTest::addColumn<QByteArray>("logged");
        QTest::newRow("fails") << QByteArray(R"({"initContext": "fail"})") << 255 << QByteArray("context init failed");
        QTest::newRow("throws, then works") << QByteArray(R"({"initContext": "throw", "workAfterThrow": true})") << 0
                                            << QByteArray("exception, InitContext: ");
        // No controller at all afterwards: the program must still come up and stay up.
        QTest::newRow("throws, then nothing") << QByteArray(R"({"initContext": "throw", "workAfterThrow": false})") << 0
                                              << QByteArray("exception, InitContext: ");
        QTest::newRow("no controller") << QByteArray(R"({"present": {"controller": false}})") << 0 << QByteArray();
    }

    void contextInitialisation()
    {
        QFETCH(QByteArray, config);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, logged);
        auto run = makeRun(config);
        QProcess* pendara = start(*run);
        if (exitCode != 0) {
            QCOMPARE(exitCodeWithin(pendara, 15000), exitCode);
            QVERIFY(log(*run).contains(logged));
            QVERIFY(!log(*run).contains("appName"));
            return;
        }
        QVERIFY(waitForLog(*run, appNameLine(pendara)));
        QVERIFY(log(*run).contains(logged));
        QTest::qWait(1000);
        QCOMPARE(pendara->state(), QProcess::Running);
    }

    void languageInstallation_data()
    {
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<QByteArray>("fileContent"); // empty: no file
        QTest::addColumn<QByteArray>("logged");
        QTest::newRow("source language") << QByteArray("ZH-CN") << QByteArray() << QByteArray("lang Code:ZH-CN");
        QTest::newRow("missing file") << QByteArray("EN") << QByteArray()
                                      << QByteArray("language file is not exist:Language/EN/EN_1.tpl");
        QTest::newRow("damaged file") << QByteArray("EN") << QByteArray("not a translation")
                                      << QByteArray("load language failed:Language/EN/EN_1.tpl");
        QFile qm(QStringLiteral(PENDARA_TEST_TRANSLATION));
        QVERIFY(qm.open(QIODevice::ReadOnly));
        QTest::newRow("translation") << QByteArray("EN") << qm.readAll() << QByteArray("install language succ");
        QTest::newRow("lower case is another code") << QByteArray("zh-cn") << QByteArray()
                                                    << QByteArray("language file is not exist:Language/zh-cn/zh-cn_1.tpl");
    }

    void languageInstallation()
    {
        QFETCH(QByteArray, code);
        QFETCH(QByteArray, fileContent);
        QFETCH(QByteArray, logged);
        auto run = makeRun(R"({"language": {"current": ")" + code + R"("}})");
        if (!fileContent.isEmpty())
            write(run->file(QStringLiteral("Language/%1/%1_1.tpl").arg(QString::fromLatin1(code))), fileContent);
        QProcess* pendara = start(*run);
        // The operator's box closes by itself here; the start goes on after it.
        QVERIFY(waitForLog(*run, appNameLine(pendara)));
        QVERIFY(log(*run).contains(logged));
    }

    void debugVersionLogsEverythingWithoutTheLevelFile()
    {
        auto run = makeRun();
        write(run->file(QStringLiteral("TeachPadVersion.ini")), "[TeachPadVersion]\nVersion=V2.6.1-debug\n");
        QProcess* pendara = start(*run);
        QVERIFY(waitForLog(*run, appNameLine(pendara)));
        QVERIFY(!QFile::exists(run->file(QStringLiteral("config/LogLevel.json"))));
    }

    // The compiled QML goes into one cache in the program's own folder, which the next start
    // reuses; nothing goes into the user's cache folder (where a folder per process id grew).
    void compiledQmlHasOneCacheInTheProgramsFolder()
    {
        auto run = makeRun();
        const QDir cache(run->file(QStringLiteral("cache/qml")));
        auto cacheFiles = [&cache]() { return cache.entryList(QDir::Files, QDir::Name); };
        QStringList first;
        for (int round = 0; round < 2; ++round) {
            QProcess* pendara = start(*run);
            QVERIFY(waitForLog(*run, appNameLine(pendara)));
            // The window's QML is compiled (or taken from the cache) once the window loads.
            QTRY_VERIFY_WITH_TIMEOUT(cacheFiles().size() >= 3, 30000);
            pendara->kill();
            QVERIFY(pendara->waitForFinished(10000));
            if (round == 0)
                first = cacheFiles();
        }
        QCOMPARE(cacheFiles(), first);
        QDirIterator userCache(run->root.filePath(QStringLiteral("user-cache")), QDir::AllEntries | QDir::NoDotAndDotDot,
                               QDirIterator::Subdirectories);
        QStringList leftThere;
        while (userCache.hasNext())
            leftThere << userCache.next();
        QVERIFY2(leftThere.filter(QStringLiteral("qmlcache")).isEmpty(), qPrintable(leftThere.join('|')));
    }

    void levelFromTheFileFiltersTheLog()
    {
        auto run = makeRun();
        write(run->file(QStringLiteral("config/LogLevel.json")), R"({"logLevel": 4})");
        QProcess* pendara = start(*run);
        // The lock file appears at the single-instance check, right before the name is logged.
        const QString lock = run->root.filePath(QStringLiteral("run"));
        QTRY_VERIFY_WITH_TIMEOUT(!QDir(lock).entryList(QDir::Files).isEmpty(), 10000);
        QTest::qWait(800);
        QCOMPARE(pendara->state(), QProcess::Running);
        QVERIFY(!log(*run).contains("appName"));
        QVERIFY(!log(*run).contains("lang Code"));
    }
};

QTEST_GUILESS_MAIN(TestPendaraStartup)
#include "tst_PendaraStartup.moc"
