#include "ConfigFile.h"
#include "LogLevelFile.h"

#include <TarvixUtil/ReplacingFile.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include "SandboxDir.h"

#include <QDateTime>
#include <QFuture>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using Pendara::effectiveLogLevel;
using Pendara::loadLogLevelFile;

class TestLogLevelFile : public QObject
{
    Q_OBJECT

    static QByteArray defaultFileText()
    {
        return QJsonDocument(QJsonObject({{QStringLiteral("logLevel"), 2}})).toJson(QJsonDocument::Indented);
    }

private slots:
    void existingFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("applied");
        QTest::addColumn<bool>("repaired"); // rewritten with the default

        QTest::newRow("trace") << QByteArray(R"({"logLevel": 0})") << 0 << false;
        QTest::newRow("warn") << QByteArray(R"({"logLevel": 3})") << 3 << false;
        QTest::newRow("off") << QByteArray(R"({"logLevel": 6})") << 6 << false;
        QTest::newRow("whole number as decimal") << QByteArray(R"({"logLevel": 3.0})") << 3 << false;
        QTest::newRow("above range") << QByteArray(R"({"logLevel": 7})") << 2 << false;
        QTest::newRow("below range") << QByteArray(R"({"logLevel": -1})") << 2 << false;
        // Numbers that are no whole int give the default, never the most verbose level.
        QTest::newRow("fraction") << QByteArray(R"({"logLevel": 2.5})") << 2 << false;
        QTest::newRow("small fraction") << QByteArray(R"({"logLevel": 0.5})") << 2 << false;
        QTest::newRow("1e10") << QByteArray(R"({"logLevel": 1e10})") << 2 << false;
        QTest::newRow("beyond int") << QByteArray(R"({"logLevel": 2147483648})") << 2 << false;
        QTest::newRow("below int") << QByteArray(R"({"logLevel": -2147483649})") << 2 << false;
        QTest::newRow("huge") << QByteArray(R"({"logLevel": 1e300})") << 2 << false;
        QTest::newRow("empty object") << QByteArray("{}") << 0 << false;
        QTest::newRow("text member") << QByteArray(R"({"logLevel": "4"})") << 0 << false;
        QTest::newRow("array") << QByteArray("[3]") << 2 << false;
        // A file that does not parse would be read as damaged at every start: repaired.
        QTest::newRow("not json") << QByteArray("logLevel=3") << 2 << true;
        QTest::newRow("empty file") << QByteArray() << 2 << true;
        QTest::newRow("cut short") << QByteArray("{\"logLe") << 2 << true;
    }

    void existingFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, applied);
        QFETCH(bool, repaired);
        QTemporaryDir dir(sandboxTempTemplate());
        const QString path = dir.filePath(QStringLiteral("LogLevel.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();

        QCOMPARE(effectiveLogLevel(loadLogLevelFile(path)), applied);

        // A file that parses is never rewritten, whatever it holds.
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), repaired ? defaultFileText() : content);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("LogLevel.json")});
    }

    // What is in the file's place is no regular file, or far too long: the default, at once,
    // and the thing is left as it is.
    void notARegularFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("fifo") << "fifo";
        QTest::newRow("endless device") << "device";
        QTest::newRow("far too long") << "long";
    }

    void notARegularFile()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir(sandboxTempTemplate());
        const QString path = dir.filePath(QStringLiteral("LogLevel.json"));
        QByteArray longText;
        if (kind == "fifo") {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == "device") {
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        } else {
            longText = QByteArray("{\"logLevel\": 3, \"pad\": \"") + QByteArray(1 << 20, 'x') + "\"}";
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(longText);
        }
        // Run aside, so that a read that blocks fails the case instead of hanging it.
        QFuture<int> level = QtConcurrent::run([path]() { return loadLogLevelFile(path); });
        QTRY_VERIFY_WITH_TIMEOUT(level.isFinished(), 20000);
        if (!level.isFinished()) {
            QFile writer(path); // releases a reader blocked on the FIFO
            writer.open(QIODevice::WriteOnly);
            level.waitForFinished();
        }
        QCOMPARE(level.result(), 2);
        const QFileInfo info(path);
        if (kind == "fifo")
            QVERIFY(!info.isFile() && info.exists());
        else if (kind == "device")
            QCOMPARE(info.symLinkTarget(), QStringLiteral("/dev/zero"));
        else
            QCOMPARE(info.size(), qint64(longText.size()));
    }

    // A write that the file system refuses (here the file-size limit, as a full disk would)
    // leaves no file at all, neither empty nor temporary; the next start writes it.
    void fullDiskLeavesNoFile()
    {
        QTemporaryDir dir(sandboxTempTemplate());
        const QString path = dir.filePath(QStringLiteral("LogLevel.json"));
        struct rlimit before;
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &before), 0);
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit full = before;
        full.rlim_cur = 4; // a few bytes fit, the rest is refused
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &full), 0);
        const int level = loadLogLevelFile(path);
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &before), 0);
        QCOMPARE(level, 2);
        QVERIFY(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());

        QCOMPARE(loadLogLevelFile(path), 2);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), defaultFileText());
    }

    // A writer killed part-way leaves its temporary; the next write removes it. A temporary
    // whose writer still holds it is not touched.
    void staleTemporariesAreRemoved()
    {
        QTemporaryDir dir(sandboxTempTemplate());
        const QString path = dir.filePath(QStringLiteral("LogLevel.json"));
        auto makeTemp = [&](const char *suffix, qint64 ageSeconds) -> QString {
            const QString temp = path + QLatin1String(TarvixUtil::ReplacingFile::kTempInfix) + QLatin1String(suffix);
            QFile file(temp);
            if (!file.open(QIODevice::WriteOnly) || file.write("{\"logL") != 6 || !file.flush()
                || !file.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds), QFileDevice::FileModificationTime))
                return QString();
            return temp;
        };
        const QString stale = makeTemp("Ab12Cd", 3600);
        const QString held = makeTemp("Ef34Gh", 3600);
        const QString fresh = makeTemp("Ij56Kl", 0);
        QVERIFY(!stale.isEmpty() && !held.isEmpty() && !fresh.isEmpty());
        const QString other = dir.filePath(QStringLiteral("Other.json")) + QLatin1String(TarvixUtil::ReplacingFile::kTempInfix)
                              + QStringLiteral("Mn78Op");
        QVERIFY(QFile::copy(stale, other));
        const int holder = ::open(QFile::encodeName(held).constData(), O_RDONLY);
        QVERIFY(holder >= 0);
        QCOMPARE(::flock(holder, LOCK_EX | LOCK_NB), 0);

        QCOMPARE(loadLogLevelFile(path), 2);
        ::close(holder);
        QVERIFY(!QFile::exists(stale));
        QVERIFY(QFile::exists(held));
        QVERIFY(QFile::exists(fresh)); // may belong to a writer that has not locked it yet
        QVERIFY(QFile::exists(other)); // another file's
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), defaultFileText());
    }

    void missingFileIsWrittenWithDefault()
    {
        QTemporaryDir dir(sandboxTempTemplate());
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("config")));
        const QString path = dir.filePath(QStringLiteral("config/LogLevel.json"));

        QCOMPARE(loadLogLevelFile(path), 2);

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();
        const QJsonDocument document = QJsonDocument::fromJson(written);
        QVERIFY(document.isObject());
        QCOMPARE(document.object(), QJsonObject({{QStringLiteral("logLevel"), 2}}));
        QCOMPARE(written, QJsonDocument(document.object()).toJson(QJsonDocument::Indented));
        // The second start reads what the first one wrote.
        QCOMPARE(loadLogLevelFile(path), 2);
        QCOMPARE(QDir(dir.filePath(QStringLiteral("config"))).entryList(QDir::Files),
                 QStringList{QStringLiteral("LogLevel.json")});
    }

    void missingFolderLeavesNothingBehind()
    {
        QTemporaryDir dir(sandboxTempTemplate());
        const QString path = dir.filePath(QStringLiteral("config/LogLevel.json"));
        QCOMPARE(loadLogLevelFile(path), 2);
        QVERIFY(!QFile::exists(path));
        QVERIFY(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    }

    void unreadableFileGivesDefault()
    {
        QTemporaryDir dir(sandboxTempTemplate());
        // A folder where the file should be: it exists, but cannot be read as a file.
        const QString path = dir.filePath(QStringLiteral("LogLevel.json"));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("LogLevel.json")));
        QCOMPARE(loadLogLevelFile(path), 2);
        QVERIFY(QFileInfo(path).isDir());
    }
};

QTEST_APPLESS_MAIN(TestLogLevelFile)
#include "tst_LogLevelFile.moc"
