#include "LogLevelFile.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include "SandboxDir.h"

#include <QTemporaryDir>
#include <QtTest>

using Pendara::effectiveLogLevel;
using Pendara::loadLogLevelFile;

class TestLogLevelFile : public QObject
{
    Q_OBJECT

private slots:
    void existingFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("applied");

        QTest::newRow("trace") << QByteArray(R"({"logLevel": 0})") << 0;
        QTest::newRow("warn") << QByteArray(R"({"logLevel": 3})") << 3;
        QTest::newRow("off") << QByteArray(R"({"logLevel": 6})") << 6;
        QTest::newRow("above range") << QByteArray(R"({"logLevel": 7})") << 2;
        QTest::newRow("below range") << QByteArray(R"({"logLevel": -1})") << 2;
        QTest::newRow("empty object") << QByteArray("{}") << 0;
        QTest::newRow("text member") << QByteArray(R"({"logLevel": "4"})") << 0;
        QTest::newRow("array") << QByteArray("[3]") << 2;
        QTest::newRow("not json") << QByteArray("logLevel=3") << 2;
        QTest::newRow("empty file") << QByteArray() << 2;
    }

    void existingFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, applied);
        QTemporaryDir dir(sandboxTempTemplate());
        const QString path = dir.filePath(QStringLiteral("LogLevel.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();

        QCOMPARE(effectiveLogLevel(loadLogLevelFile(path)), applied);

        // An existing file is never rewritten, whatever it holds.
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), content);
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
