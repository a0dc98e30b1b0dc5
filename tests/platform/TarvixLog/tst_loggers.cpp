// Loggers by type against real files in a sandbox folder.

#include "LogSandbox.h"

#include <QtCore/QFile>
#include <QtTest/QtTest>

#include <thread>

using namespace TarvixLog;

// Drives the default, network and operation loggers through the library's free functions and then
// reads back the files they wrote. Each test gets a sandbox of its own from init, fetches loggers
// by type number, logs, and looks for the text under the sandbox's log folder; cleanup drops the
// sandbox. The files are read straight after the log calls with no flush between, so the checks
// count on a line reaching its file before the call returns. Some tests shut the loggers down or
// block the log folder, so no test may build on what an earlier one left.
class TestLoggers : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void eachLoggerWritesItsOwnFolder_data();
    void eachLoggerWritesItsOwnFolder();
    void otherLoggersCopyIntoTheDefaultFile();
    void unknownTypesGiveNothing_data();
    void unknownTypesGiveNothing();
    void sinksExistOnceALoggerDoes();
    void creationFailures_data();
    void creationFailures();
    void unwritableFolderThrows();
    void shutdownLosesNothingAndDropsLaterLines();
    void shutdownWhileAnotherThreadLogs();
    void filesRotateAtOneMebibyte();
    void aDeletedLogFolderIsMadeAgain();
    void captureSinkSeesEveryLogger();

private:
    QString readFile(const QString &path) const;
    std::unique_ptr<LogSandbox> m_dir;
};

void TestLoggers::init()
{
    m_dir = std::make_unique<LogSandbox>(spdlog::level::info);
    QVERIFY(m_dir->isValid());
    // Only these two are made here. The tests use the default logger without making it, so it has
    // to exist once the sandbox is up.
    createNetworkLogger();
    createOperationLogger();
}

void TestLoggers::cleanup()
{
    // Ends the sandbox here and not in the next init, where the assignment would destroy the old
    // one only after the new one had been built.
    m_dir.reset();
}

// A file that cannot be opened gives an empty string, so a check that a line is present also
// proves that its file exists.
QString TestLoggers::readFile(const QString &path) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

void TestLoggers::eachLoggerWritesItsOwnFolder_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("file");
    // The casts are needed because QFETCH reads the value back as int, and the stored type has to
    // match the column's.
    QTest::newRow("default") << int(LOG_DEFAULT) << "default" << "default.log";
    QTest::newRow("network") << int(LOG_NETWORK) << "network" << "network.log";
    QTest::newRow("operation") << int(LOG_OPERATION) << "operation" << "operation.log";
}

void TestLoggers::eachLoggerWritesItsOwnFolder()
{
    QFETCH(int, type);
    QFETCH(QString, folder);
    QFETCH(QString, file);

    const QString expectedFolder = m_dir->path() + "/log/" + folder + "/";
    // The returned path must end in a slash, as the file name is appended to it directly below.
    QCOMPARE(QString::fromStdString(getLoggerPath(type)), expectedFolder);

    auto log = logger(type);
    QVERIFY(log);
    // The doubled braces are fmt's escape for literal ones: with type 1 the line reads "用户操作: 1
    // {}". The Chinese text shows that UTF-8 reaches the file unchanged.
    log->info("用户操作: {} {{}}", type);
    const QString text = readFile(expectedFolder + file);
    QVERIFY2(text.contains(QString("用户操作: %1 {}").arg(type)), qPrintable(text));

    // Nothing else lives in the folder: clearing a log deletes the folder whole.
    QCOMPARE(QDir(expectedFolder).entryList(QDir::Files | QDir::NoDotAndDotDot),
             QStringList{file});
}

void TestLoggers::otherLoggersCopyIntoTheDefaultFile()
{
    logger(LOG_NETWORK)->warn("network line");
    logger(LOG_OPERATION)->info("operation line");
    const QString text = readFile(m_dir->path() + "/log/default/default.log");
    QVERIFY(text.contains("[network] [warning] "));
    QVERIFY(text.contains("network line"));
    QVERIFY(text.contains("operation line"));
    // Copying goes into the default file only; the network file must not pick up another logger's
    // line.
    QVERIFY(!readFile(m_dir->path() + "/log/network/network.log").contains("operation line"));
}

void TestLoggers::unknownTypesGiveNothing_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("sink");
    QTest::newRow("negative") << -1 << -1;
    // The two columns differ because the ranges do: logger types end at 2 and sinks at 1, so 3 and
    // 2 are the first values beyond them.
    QTest::newRow("just past the end") << 3 << 2;
    QTest::newRow("large") << 1000 << 1000;
}

void TestLoggers::unknownTypesGiveNothing()
{
    QFETCH(int, type);
    QFETCH(int, sink);
    QVERIFY(!logger(type));
    QVERIFY(getLoggerPath(type).empty());
    QVERIFY(!getSink(sink));
}

void TestLoggers::sinksExistOnceALoggerDoes()
{
    auto file = getSink(SINK_DEFAULT_FILE);
    auto console = getSink(SINK_CONSOLE);
    QVERIFY(file);
    QVERIFY(console);
    QVERIFY(file != console);
    const auto &sinks = logger(LOG_DEFAULT)->sinks();
    QVERIFY(std::find(sinks.begin(), sinks.end(), file) != sinks.end());
    QVERIFY(std::find(sinks.begin(), sinks.end(), console) != sinks.end());

    // Start-up raises the sink levels with the logger's: the file then skips info lines.
    file->set_level(spdlog::level::warn);
    // The logger itself stands at info and lets this line through, so its absence from the file is
    // the work of the sink's own level.
    logger(LOG_DEFAULT)->info("below the sink");
    logger(LOG_DEFAULT)->error("above the sink");
    const QString text = readFile(m_dir->path() + "/log/default/default.log");
    QVERIFY(!text.contains("below the sink"));
    QVERIFY(text.contains("above the sink"));
}

void TestLoggers::creationFailures_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("failure");
    QTest::newRow("default spdlog") << int(LOG_DEFAULT) << int(knobs::CreateFailure::SpdlogException);
    QTest::newRow("network std") << int(LOG_NETWORK) << int(knobs::CreateFailure::StdException);
    QTest::newRow("operation spdlog") << int(LOG_OPERATION) << int(knobs::CreateFailure::SpdlogException);
}

void TestLoggers::creationFailures()
{
    QFETCH(int, type);
    QFETCH(int, failure);
    // Holds the logger itself, so that the comparison after the failure is between the same
    // objects and not just between two loggers that work.
    const auto before = logger(type);
    knobs::setCreateFailure(type, knobs::CreateFailure(failure));
    auto create = [type] {
        switch (type) {
        case LOG_DEFAULT: return createDefaultLogger();
        case LOG_NETWORK: return createNetworkLogger();
        default: return createOperationLogger();
        }
    };
    bool spdlogThrown = false;
    bool stdThrown = false;
    // spdlog_ex derives from std::exception, so its handler has to come first; the other way
    // round, an spdlog failure would be counted as a standard one.
    try {
        create();
    } catch (const spdlog::spdlog_ex &) {
        spdlogThrown = true;
    } catch (const std::exception &) {
        stdThrown = true;
    }
    // Together the two checks demand the exact kind of exception: one flag must be set and the
    // other clear, and a creation that throws nothing fails them.
    QCOMPARE(spdlogThrown, failure == int(knobs::CreateFailure::SpdlogException));
    QCOMPARE(stdThrown, failure == int(knobs::CreateFailure::StdException));
    // A failed creation leaves the logger that was there.
    QCOMPARE(logger(type), before);
    // The failure is for one creation only.
    QVERIFY(create());
}

void TestLoggers::unwritableFolderThrows()
{
    // A plain file where the log folder should be.
    const QString blocker = m_dir->path() + "/blocked";
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // A path that runs through a plain file cannot be created by any user, whereas permission bits
    // would not stop a test run as root.
    knobs::setLogFolder((blocker + "/log/").toStdString());
    QVERIFY_EXCEPTION_THROWN(createOperationLogger(), spdlog::spdlog_ex);
}

void TestLoggers::shutdownLosesNothingAndDropsLaterLines()
{
    // This pointer keeps the logger object alive after the library lets go of it, so that a late
    // call through it can be tried below.
    auto held = logger(LOG_DEFAULT);
    for (int i = 0; i < 50; ++i)
        held->info("line {}", i);
    shutdownLog();

    for (int type : {LOG_DEFAULT, LOG_NETWORK, LOG_OPERATION})
        QVERIFY(!logger(type));
    held->error("after shutdown");

    const QString text = readFile(m_dir->path() + "/log/default/default.log");
    for (int i = 0; i < 50; ++i)
        QVERIFY2(text.contains(QString("line %1\n").arg(i)), qPrintable(QString::number(i)));
    QVERIFY(!text.contains("after shutdown"));

    // The loggers can be made again (the next start of the program in the same process).
    QVERIFY(createDefaultLogger());
    logger(LOG_DEFAULT)->info("again");
    QVERIFY(readFile(m_dir->path() + "/log/default/default.log").contains("again"));
}

void TestLoggers::shutdownWhileAnotherThreadLogs()
{
    std::atomic<bool> stop{false};
    std::atomic<int> written{0};
    std::thread writer([&] {
        while (!stop.load()) {
            // The local pointer keeps the logger alive for the whole call, even if the shutdown
            // drops it in between. Once the shutdown is done the fetch gives null and the loop
            // only spins.
            if (auto log = logger(LOG_NETWORK)) {
                log->info("busy {}", written.load());
                ++written;
            }
        }
    });
    // Waits until the writer is in full swing, so that the shutdown meets a thread that is really
    // logging.
    QTRY_VERIFY(written.load() > 100);
    shutdownLog();
    // Read after the shutdown, so a call that had already fetched its logger may still add one to
    // the count.
    const int atShutdown = written.load();
    QTest::qWait(20);
    stop = true;
    writer.join();
    // Nothing takes a logger after the shutdown (at most the one call in flight).
    QVERIFY(written.load() <= atShutdown + 1);
}

void TestLoggers::filesRotateAtOneMebibyte()
{
    const std::string block(1000, 'x');
    auto log = logger(LOG_NETWORK);
    // 1200 lines of 1000 characters make 1,200,000 bytes before any prefix, more than the
    // 1,048,576 of one mebibyte, so the file has to rotate.
    for (int i = 0; i < 1200; ++i)
        log->info(block);
    const QDir folder(m_dir->path() + "/log/network/");
    QVERIFY(folder.exists("network.log"));
    QVERIFY(folder.exists("network.1.log"));
    // The rotated file must stay within the limit, so the rotation has to come before the line
    // that would exceed it.
    QVERIFY(QFileInfo(folder.filePath("network.1.log")).size() <= 1024 * 1024);
}

void TestLoggers::aDeletedLogFolderIsMadeAgain()
{
    // Clearing the operation log deletes its folder while the logger keeps running.
    const QString folder = QString::fromStdString(getLoggerPath(LOG_OPERATION));
    logger(LOG_OPERATION)->info("用户操作: before");
    // On Linux an open file can be unlinked and still be written to, so a logger that merely kept
    // its handle would write the next line where nobody can read it.
    QVERIFY(QDir(folder).removeRecursively());
    logger(LOG_OPERATION)->info("用户操作: after");
    const QString text = readFile(folder + "operation.log");
    QVERIFY(text.contains("用户操作: after"));
    QVERIFY(!text.contains("before"));

    // The same for the default file, which every logger shares.
    QVERIFY(QFile::remove(m_dir->path() + "/log/default/default.log"));
    // Logged through the network logger, so the shared file has to come back whichever logger
    // writes next.
    logger(LOG_NETWORK)->info("shared again");
    QVERIFY(readFile(m_dir->path() + "/log/default/default.log").contains("shared again"));
}

void TestLoggers::captureSinkSeesEveryLogger()
{
    auto capture = CaptureSink::attach();
    logger(LOG_DEFAULT)->set_level(spdlog::level::trace);
    logger(LOG_DEFAULT)->trace("trace line");
    logger(LOG_OPERATION)->info("用户操作: {}", "打开");
    logger(LOG_NETWORK)->debug("not admitted");  // network logger stays at info

    QVERIFY(capture->contains("default", spdlog::level::trace, "trace line"));
    QVERIFY(capture->contains("operation", spdlog::level::info, "用户操作: 打开"));
    QVERIFY(capture->entries("network").empty());

    capture->detach();
    logger(LOG_DEFAULT)->info("after detach");
    // The two are the trace line and the operation line; neither the refused debug line nor the
    // one after detach may add to them.
    QCOMPARE(capture->entries().size(), std::size_t(2));
}

QTEST_GUILESS_MAIN(TestLoggers)
#include "tst_loggers.moc"
