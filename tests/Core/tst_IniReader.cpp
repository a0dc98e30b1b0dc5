/*
 * Checks an INI lookup through its two entry points: readIniValue, which takes a path, and
 * findIniValue, which takes the text itself. Most cases are rows of a table: each row's text is
 * written to a file in a temporary directory, looked up by section and key, and the result
 * compared byte for byte. The rest cover limits on value and text length, and paths that hold no
 * ordinary file. Lookups that should find nothing expect the caller's default back, so a miss is
 * told apart from a value.
 */
#include "IniReader.h"

#include "SandboxDir.h"

#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QThread>
#include <QtTest>

#include <sys/stat.h>
#include <atomic>
#include <thread>

#include <fstream>
#include <string>

using Pendara::findIniValue;
using Pendara::readIniValue;

class TestIniReader : public QObject
{
    Q_OBJECT

private:
    // Shared by the test functions and removed with the test object. Files left by one case are
    // still there for the next, so each case must overwrite, remove or avoid the names it depends
    // on.
    QTemporaryDir m_dir{sandboxTempTemplate()};

    // Replaces the one file the content cases share and returns its path. The stream closes as the
    // function returns, so the text is fully on disk before a caller passes the path on, even when
    // the call sits inside the reader's argument list.
    std::string writeFile(const std::string& content)
    {
        const std::string path = (m_dir.path() + QStringLiteral("/TeachPadVersion.ini")).toStdString();
        // Binary mode keeps the bytes as given, which the CRLF and zero byte rows rely on;
        // truncation stops a longer earlier text from leaving its tail behind a shorter one.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << content;
        return path;
    }

private slots:
    // Section and key are what is asked for, content is what the file holds. A row expecting ***
    // is one where no line may match, since matching() passes that string as the default.
    void matching_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("expected");

        QTest::newRow("plain") << QByteArray("[TeachPadVersion]\nVersion=V1.0\n")
                               << QByteArray("TeachPadVersion") << QByteArray("Version") << QByteArray("V1.0");
        QTest::newRow("crlf") << QByteArray("[TeachPadVersion]\r\nVersion=V1.0\r\n")
                              << QByteArray("TeachPadVersion") << QByteArray("Version") << QByteArray("V1.0");
        // The key runs right up to the equals sign, so the file's key here is "Version " with a
        // trailing space, which differs from the one asked for.
        QTest::newRow("spaces round equals do not match")
            << QByteArray("[TeachPadVersion]\nVersion = V1.0\n")
            << QByteArray("TeachPadVersion") << QByteArray("Version") << QByteArray("***");
        QTest::newRow("comment") << QByteArray("[TeachPadVersion]\n;Version=V1.0\n")
                                 << QByteArray("TeachPadVersion") << QByteArray("Version") << QByteArray("***");
        QTest::newRow("leading space belongs to key")
            << QByteArray("[TeachPadVersion]\nA=1\n Version=V1.0\n")
            << QByteArray("TeachPadVersion") << QByteArray("Version") << QByteArray("***");
        // White space right after the header is skipped, the first line's indent with it.
        QTest::newRow("indent after header skipped")
            << QByteArray("[TeachPadVersion]\n Version=V1.0\n")
            << QByteArray("TeachPadVersion") << QByteArray("Version") << QByteArray("V1.0");
        QTest::newRow("value not trimmed") << QByteArray("[TeachPadVersion]\nVersion= V1.0 \n")
                                           << QByteArray("TeachPadVersion") << QByteArray("Version") << QByteArray(" V1.0 ");
        // The comparison covers only the length of the name in the file: Ver is the start of
        // Version, so its value 1 is returned. The reverse, VersionX in the next row, is longer
        // than the name asked for and fails.
        QTest::newRow("shorter key is a prefix") << QByteArray("[TeachPadVersion]\nVer=1\n")
                                                 << QByteArray("TeachPadVersion") << QByteArray("Version") << QByteArray("1");
        QTest::newRow("longer key does not match") << QByteArray("[TeachPadVersion]\nVersionX=1\n")
                                                   << QByteArray("TeachPadVersion") << QByteArray("Version") << QByteArray("***");
        QTest::newRow("shorter section is a prefix") << QByteArray("[Teach]\nVersion=2\n")
                                                     << QByteArray("TeachPadVersion") << QByteArray("Version") << QByteArray("2");
        // The same prefix rule taken to its end: a name of no length is the start of any section
        // name.
        QTest::newRow("empty section matches all") << QByteArray("[]\nVersion=3\n")
                                                   << QByteArray("TeachPadVersion") << QByteArray("Version") << QByteArray("3");
        QTest::newRow("longer section does not match") << QByteArray("[TeachPadVersionX]\nVersion=4\n")
                                                       << QByteArray("TeachPadVersion") << QByteArray("Version") << QByteArray("***");
        QTest::newRow("other section ignored") << QByteArray("[Other]\nVersion=5\n[TeachPadVersion]\nVersion=6\n")
                                               << QByteArray("TeachPadVersion") << QByteArray("Version") << QByteArray("6");
        QTest::newRow("section ends at next header") << QByteArray("[TeachPadVersion]\nA=1\n[Other]\nVersion=7\n")
                                                     << QByteArray("TeachPadVersion") << QByteArray("Version") << QByteArray("***");
        // Leaving a matching section without a hit does not end the search; a later header of the
        // same name opens it again.
        QTest::newRow("later section of same name") << QByteArray("[TeachPadVersion]\nA=1\n[Other]\nB=2\n[TeachPadVersion]\nVersion=8\n")
                                                    << QByteArray("TeachPadVersion") << QByteArray("Version") << QByteArray("8");
        QTest::newRow("first match wins") << QByteArray("[TeachPadVersion]\nVersion=first\nVersion=second\n")
                                          << QByteArray("TeachPadVersion") << QByteArray("Version") << QByteArray("first");
        QTest::newRow("only first equals splits") << QByteArray("[TeachPadVersion]\nVersion=a=b\n")
                                                  << QByteArray("TeachPadVersion") << QByteArray("Version") << QByteArray("a=b");
        // The skip after a header runs across line ends too, so the empty lines and the one of
        // three spaces all go before Version=9 is read.
        QTest::newRow("blank lines after header") << QByteArray("[TeachPadVersion]\n\n\n   \nVersion=9\n")
                                                  << QByteArray("TeachPadVersion") << QByteArray("Version") << QByteArray("9");
        QTest::newRow("header not at line start") << QByteArray("x[TeachPadVersion]\nVersion=10\n")
                                                  << QByteArray("TeachPadVersion") << QByteArray("Version") << QByteArray("***");
        QTest::newRow("line without equals skipped") << QByteArray("[TeachPadVersion]\nVersion\nVersion=11\n")
                                                     << QByteArray("TeachPadVersion") << QByteArray("Version") << QByteArray("11");
        QTest::newRow("header without bracket") << QByteArray("[TeachPadVersion\nVersion=12\n")
                                                << QByteArray("TeachPadVersion") << QByteArray("Version") << QByteArray("***");
        QTest::newRow("value at end of text") << QByteArray("[TeachPadVersion]\nVersion=13")
                                              << QByteArray("TeachPadVersion") << QByteArray("Version") << QByteArray("13");
        // The zero is added as a separate one-byte array because a QByteArray built from a literal
        // stops at the first zero. Everything after it, Version=14 included, must stay unseen.
        QTest::newRow("text ends at zero byte") << (QByteArray("[TeachPadVersion]") + QByteArray(1, '\0') + QByteArray("\nVersion=14\n"))
                                                << QByteArray("TeachPadVersion") << QByteArray("Version") << QByteArray("***");
        QTest::newRow("empty file") << QByteArray() << QByteArray("TeachPadVersion") << QByteArray("Version") << QByteArray("***");
    }

    void matching()
    {
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, section);
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, expected);
        const std::string path = writeFile(content.toStdString());
        QCOMPARE(QByteArray::fromStdString(readIniValue(section.toStdString(), key.toStdString(), "***", path)),
                 expected);
    }

    void missingFileGivesDefault()
    {
        const std::string path = (m_dir.path() + QStringLiteral("/absent.ini")).toStdString();
        QCOMPARE(readIniValue("TeachPadVersion", "Version", "***", path), std::string("***"));
    }

    void valueIsCutTo255Bytes()
    {
        // 300 bytes go in and the first 255 come back: an overlong value is shortened, not
        // replaced by the default.
        const std::string value(300, 'v');
        const std::string path = writeFile("[TeachPadVersion]\nVersion=" + value + "\n");
        QCOMPARE(readIniValue("TeachPadVersion", "Version", "***", path), std::string(255, 'v'));
    }

    void onlyTheFirst16383CharactersAreRead()
    {
        const std::string header = "[TeachPadVersion]\n";
        const std::string line = "Version=late\n";
        // Ends exactly at the limit: still read.
        std::string inside = header + std::string(16383 - header.size() - line.size() - 1, ';') + "\n" + line;
        QCOMPARE(inside.size(), std::size_t(16383));
        QCOMPARE(readIniValue("TeachPadVersion", "Version", "***", writeFile(inside)), std::string("late"));
        // One more character in front pushes the value's last byte past the limit.
        std::string across = header + std::string(16383 - header.size() - line.size() + 1, ';') + "\n" + line;
        // With 16353 semicolons the text is 16385 characters long; the cut drops the final newline
        // and the e, and what is left of the value is still returned.
        QCOMPARE(readIniValue("TeachPadVersion", "Version", "***", writeFile(across)), std::string("lat"));
        // Here the key's line starts at offset 18 + 20000 + 1 = 20019, wholly past the limit, so
        // the lookup finds nothing.
        std::string beyond = header + std::string(20000, ';') + "\n" + line;
        QCOMPARE(readIniValue("TeachPadVersion", "Version", "***", writeFile(beyond)), std::string("***"));
    }

    // A FIFO or an endless device in the version file's place gives the default at once.
    void notARegularFileGivesDefault_data()
    {
        QTest::addColumn<bool>("fifo");
        QTest::newRow("fifo") << true;
        QTest::newRow("endless device") << false;
    }

    void notARegularFileGivesDefault()
    {
        QFETCH(bool, fifo);
        const QString path = m_dir.path() + (fifo ? QStringLiteral("/fifo.ini") : QStringLiteral("/zero.ini"));
        // Neither mkfifo nor a link can be created over an existing name. Removing a link leaves
        // its target alone.
        QFile::remove(path);
        if (fifo)
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        std::string value;
        std::atomic<bool> finished{false};
        // The lookup runs on its own thread because opening a FIFO for reading normally blocks
        // until a writer appears, which would stall the test itself instead of failing it.
        std::thread reader([&]() {
            value = readIniValue("TeachPadVersion", "Version", "***", path.toStdString());
            finished = true;
        });
        QElapsedTimer clock;
        clock.start();
        bool done = false;
        // Polls every 10 ms for up to 20 s; done keeps the last answer, so it is false after a
        // timeout.
        while (!(done = finished) && clock.elapsed() < 20000)
            QThread::msleep(10);
        if (!done && fifo) {
            QFile writer(path); // releases a reader blocked on the FIFO
            writer.open(QIODevice::WriteOnly);
        }
        // Must come before the checks: a failing QVERIFY returns from the function, and destroying
        // a thread not yet joined terminates the program. It also makes reading value safe from a
        // race, as only finished is atomic.
        reader.join();
        QVERIFY(done);
        QCOMPARE(value, std::string("***"));
    }

    // Needs no file: a hit gives v, and asking for section T, which S is no prefix of, gives the
    // default d.
    void inMemoryTextUsesTheSameRules()
    {
        QCOMPARE(findIniValue("[S]\nk=v\n", "S", "k", "d"), std::string("v"));
        QCOMPARE(findIniValue("[S]\nk=v\n", "T", "k", "d"), std::string("d"));
    }
};

// No application object is created; nothing in these cases needs an event loop.
QTEST_APPLESS_MAIN(TestIniReader)
#include "tst_IniReader.moc"
