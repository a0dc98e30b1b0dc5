// The FTP client against a real FTP server on 127.0.0.1 over a folder of the sandbox.

#include "FtpTestServer.h"
#include "ChosenFunctions.h"
#include "PeerSkip.h"
#include "TestFiles.h"
#include "UploadTemporaries.h"

#include <TarvixUtil/Ftp.h>
#include <TarvixUtil/Sandbox.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <memory>
#include <thread>

namespace {
// The user startServer hands to the test server and login sends. passwordNeverInTrace looks for
// the literal "> USER robot" in the client's trace, so a change here has to be made there too.
const char kUser[] = "robot";
// passwordNeverInTrace fails if this text turns up anywhere in the trace, so it must stay a text
// that no path, command or reply holds by chance. It must also differ from the "from-a-file" of
// storeTakesPasswordFromFile, where a login with it has to be refused.
const char kPassword[] = "Pw-7f3k9q"; // the tests' own; the system takes it from a setting
// init puts this into the process-wide client settings, and several tests compute their time
// limits from it. Other numbers are chosen around it: silentPeerTimesOut takes 700 as shorter and
// 2600 as longer, and the second row of throttledPureFtpd needs it to be shorter than the server's
// pause.
const int kTimeoutMs = 1500;

// Names in the folder's own (readdir) order, as a server that does not sort lists them.
QList<QByteArray> directoryOrder(const QString& folder)
{
    QList<QByteArray> names;
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    // A folder that cannot be opened skips the loop and gives an empty list. Otherwise the loop
    // runs until readdir returns null.
    while (dir) {
        dirent* e = ::readdir(dir);
        if (!e)
            break;
        // The raw bytes of the name are kept, without decoding, so they can be compared with what
        // came over the connection even for non-ASCII names.
        const QByteArray name(e->d_name);
        if (name != "." && name != "..")
            names << name;
    }
    if (dir)
        ::closedir(dir);
    return names;
}

// Keeps order and bytes as they are; only the container and string types change, so that QCOMPARE
// can set a client's answer against a list of QByteArray.
QList<QByteArray> toList(const std::vector<std::string>& v)
{
    QList<QByteArray> out;
    for (const std::string& s : v)
        out << QByteArray::fromStdString(s);
    return out;
}

// Whether a loopback connection to `port` was closed by the server and waits for this side's
// close (CLOSE_WAIT in the kernel's table).
bool closedByServer(int port)
{
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    table.readLine(); // the header
    while (!table.atEnd()) {
        // After simplified() the fields of a row are parted by single spaces: 0 is the row number,
        // 1 the local address, 2 the remote address and 3 the state in hex.
        const QList<QByteArray> fields = table.readLine().simplified().split(' ');
        if (fields.size() > 3 && fields.at(3) == "08"
            && fields.at(2).split(':').value(1).toInt(nullptr, 16) == port)
            return true;
    }
    return false;
}

// Names of the plain files in `folder` other than `keep`, which is a bare file name and not a
// path. Hidden files are included because an upload's usual temporary begins with a dot and would
// go unseen without the flag; sub-folders are not reported. A folder that does not exist gives an
// empty list too, so a test that depends on the folder being there must check that by itself.
QStringList leftovers(const QString& folder, const QString& keep)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    names.removeAll(keep);
    return names;
}
} // namespace

// Drives ftp::client against a server process and then judges the outcome on disk. A typical test
// writes files into m_store, the folder being served, starts the server with options that make it
// refuse, slow down or hang up, logs in, makes one request, and compares the bytes in m_store and
// m_work directly rather than trusting the client's own report. Qt Test runs init before and
// cleanup after each data row, so rows share no files, server or client settings. The server must
// be started before login, which reads its port.
class TestFtpClient : public QObject
{
    Q_OBJECT

private:
    // Owned here: made by init, deleted by cleanup, which also removes the folder with everything
    // the row wrote into it.
    QTemporaryDir* m_dir = nullptr;
    QString m_store; // the controller's side
    QString m_work;  // the pendant's side
    // Null until a test calls startServer. Tests that bring their own peer (pure-ftpd, vsftpd, a
    // silent listener, or none at all) leave it null, so they must not use login.
    FtpTestServer* m_server = nullptr;

    // Starts the test server on m_store, ending an earlier one first; killDuringUploadKeepsTarget
    // uses that to swap a slow server for a normal one over the same files. Callers ask the new
    // object for its port again. On failure the server's own reason is printed and false returned,
    // so each call sits in a QVERIFY.
    bool startServer(const QStringList& options = {})
    {
        delete m_server;
        m_server = new FtpTestServer;
        if (!m_server->start(m_store, kUser, kPassword, options)) {
            qWarning("%s", qPrintable(m_server->error()));
            return false;
        }
        return true;
    }

    // Needs a startServer that succeeded, as m_server is used without a check. The reply is
    // returned unjudged, because some tests expect a refusal here.
    ftp::reply login(ftp::client& c, const std::string& password = kPassword)
    {
        return c.connect("127.0.0.1", m_server->port(), kUser, password);
    }

private slots:
    // Runs before each data row. A check that fails here keeps the row's test function from
    // running, so no test works on a half-made folder. The server is not started here, since its
    // options and the files it should find differ by test.
    void init()
    {
        const QByteArray sandbox = qgetenv("PENDARA_SANDBOX");
        QVERIFY(!sandbox.isEmpty());
        // QTemporaryDir makes only the last folder of its template, so the sandbox folder itself
        // has to exist before it.
        QDir().mkpath(QString::fromLocal8Bit(sandbox));
        m_dir = new QTemporaryDir(QString::fromLocal8Bit(sandbox) + "/ftp-XXXXXX");
        QVERIFY(m_dir->isValid());
        m_store = m_dir->filePath("controller/ftp");
        m_work = m_dir->filePath("work");
        QVERIFY(QDir().mkpath(m_store + "/Pendara"));
        QVERIFY(QDir().mkpath(m_work));
        // The client settings are process-wide. Each row begins from a fresh object with just
        // these two values changed, whatever the row before had set. loopbackOnly is also what
        // makes the other machines in refusedHosts a refusal on this side.
        ftp::client_settings s;
        s.timeoutMs = kTimeoutMs;
        s.loopbackOnly = true;
        ftp::set_client_settings(s);
        // The list of refusals is process-wide as well, and downloadRefusesLocalPathOutsideSandbox
        // expects to find exactly one.
        TarvixUtil::sandbox::clearRefusals();
    }

    // Runs after a failed row too. The server goes before the folder it serves, and the pointers
    // are set to null because startServer deletes m_server before making a new one: a stale
    // pointer would be deleted twice. The settings reset undoes the rates and port maps that
    // single tests put in.
    void cleanup()
    {
        delete m_server;
        m_server = nullptr;
        delete m_dir;
        m_dir = nullptr;
        ftp::reset_client_settings();
    }

    // The server's order of names and the form of its answer vary, while the expected result stays
    // the same: bare names in the order the server sent them. `sorted` tells the test which order
    // that is. The prefix rows have the server answer with the folder in front of each name, which
    // the client has to strip, and the last row also asks without "./" and without the closing
    // slash.
    void listsBareNamesInServerOrder_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("sorted");
        QTest::newRow("sorted") << QStringList{} << "./Pendara/" << true;
        QTest::newRow("folder order") << QStringList{"--listing", "directory"} << "./Pendara/"
                                      << false;
        QTest::newRow("answered with folder prefix")
            << QStringList{"--listing", "directory", "--nlst-prefix"} << "./Pendara/" << false;
        QTest::newRow("folder without dot or slash")
            << QStringList{"--nlst-prefix"} << "Pendara" << true;
    }
    void listsBareNamesInServerOrder()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, folder);
        QFETCH(bool, sorted);
        // Names that show small damage to a line: a space inside, a space at the end that trimming
        // would lose, one-letter names, a leading digit and non-ASCII text in UTF-8. They are
        // written in an unsorted order.
        const QStringList names{"Pendant_SW_1.2.3.zip", "b file.zip", "z", "a",
                                "升级包_SW_2.0.zip", "m-1", "Q", "0 lead", "tail ", "ñ"};
        for (const QString& n : names)
            QVERIFY(writeFile(m_store + "/Pendara/" + n, "x"));
        // A sub-folder belongs in the answer like a file; directoryOrder picks it up for the
        // expected list by itself.
        QVERIFY(QDir().mkpath(m_store + "/Pendara/sub folder"));
        QVERIFY(startServer(options));

        // Read from the disk after all names are there. Sorting compares bytes, so capitals come
        // before small letters and non-ASCII names last: "0 lead", "Pendant_SW_1.2.3.zip", "Q",
        // "a", "b file.zip" and so on to "ñ" and the Chinese name. A sort by locale would give
        // another order and fail.
        QList<QByteArray> expected = directoryOrder(m_store + "/Pendara");
        if (sorted)
            std::sort(expected.begin(), expected.end());
        else if (std::is_sorted(expected.begin(), expected.end()))
            QSKIP_PEER("the file system lists these names sorted; folder order cannot be told apart");

        ftp::client c(0, 0, true);
        QVERIFY(login(c).is_positive());
        // With true as second argument the client asks for names only (NLST); fullListing passes
        // false and gets whole lines.
        const ftp::file_list_reply r = c.get_file_list(u8(folder), true);
        QVERIFY(r.is_positive());
        QCOMPARE(toList(r.get_file_list()), expected);
    }

    // The missing and the empty folder both give an empty list, so only is_positive() tells them
    // apart: an empty folder is a success with nothing in it.
    void listFailures_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("positive");
        QTest::newRow("missing folder") << "./NoSuchFolder/" << false;
        QTest::newRow("empty folder") << "Empty/" << true;
        // Sent as it stands, this name would be two lines on the control connection: a request for
        // Pendara, then a DELE of the file x in it. The client has to refuse the name, and the
        // test checks that x is still there.
        QTest::newRow("line break in name") << "Pendara\r\nDELE x" << false;
    }
    void listFailures()
    {
        QFETCH(QString, folder);
        QFETCH(bool, positive);
        QVERIFY(QDir().mkpath(m_store + "/Empty"));
        QVERIFY(writeFile(m_store + "/Pendara/x", "x"));
        QVERIFY(startServer());
        ftp::client c;
        QVERIFY(login(c).is_positive());
        const ftp::file_list_reply r = c.get_file_list(u8(folder), true);
        QCOMPARE(r.is_positive(), positive);
        QVERIFY(r.get_file_list().empty());
        QVERIFY(QFile::exists(m_store + "/Pendara/x"));
        // The session is still usable afterwards.
        QCOMPARE(toList(c.get_file_list("Pendara/", true).get_file_list()), QList<QByteArray>{"x"});
    }

    // The loop gives eight cases to a server that knows SIZE and again to one that does not, 16
    // rows, and four more rows follow for the first kind only. The answers must not depend on
    // which command the client had to use.
    void existFile_data()
    {
        QTest::addColumn<QString>("remote");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("withSize"); // false: a server that does not know SIZE
        for (bool size : {true, false}) {
            // Goes into the row name, so that the two runs of the loop give different names.
            const char* s = size ? "" : ", no SIZE";
            QTest::addRow("file in folder%s", s) << "TecParameter/FollowCraftCaliCfg.dat" << true << size;
            QTest::addRow("with ./ prefix%s", s) << "./TecParameter/FollowCraftCaliCfg.dat" << true << size;
            QTest::addRow("space in name%s", s) << "TecParameter/with space.jsn" << true << size;
            QTest::addRow("non-ASCII name%s", s) << "TecParameter/标定 配置.jsn" << true << size;
            QTest::addRow("missing file%s", s) << "TecParameter/missing.dat" << false << size;
            QTest::addRow("missing folder%s", s) << "Nowhere/FollowCraftCaliCfg.dat" << false << size;
            // The match is by exact case. This row rests on the served folder being on a
            // case-sensitive file system.
            QTest::addRow("case differs%s", s) << "TecParameter/followcraftcalicfg.dat" << false << size;
            QTest::addRow("file at the top%s", s) << "top.dat" << true << size;
        }
        QTest::newRow("absolute") << "/TecParameter/FollowCraftCaliCfg.dat" << true << true;
        // A size of 0 is an answer like any other and must not be read as "no such file".
        QTest::newRow("empty file") << "TecParameter/empty" << true << true;
        // exist_file is about files: a folder of that name gives false.
        QTest::newRow("a folder") << "TecParameter" << false << true;
        // Taken literally, the second line of this name would delete top.dat, the file the test
        // looks for on disk at the end.
        QTest::newRow("line break in name") << "top.dat\r\nDELE top.dat" << false << true;
    }
    void existFile()
    {
        QFETCH(QString, remote);
        QFETCH(bool, exists);
        QFETCH(bool, withSize);
        for (const char* n : {"FollowCraftCaliCfg.dat", "with space.jsn", "标定 配置.jsn"})
            QVERIFY(writeFile(m_store + "/TecParameter/" + QString::fromUtf8(n), "{}"));
        QVERIFY(writeFile(m_store + "/TecParameter/empty", ""));
        QVERIFY(writeFile(m_store + "/top.dat", "x"));
        QVERIFY(startServer(withSize ? QStringList{} : QStringList{"--no-size"}));
        ftp::client c;
        QVERIFY(login(c).is_positive());
        QCOMPARE(c.exist_file(u8(remote)), exists);
        QVERIFY(QFile::exists(m_store + "/top.dat"));
    }

    // Only an answer that proves it makes a file absent: servers refuse SIZE for their own
    // reasons (pyftpdlib in ASCII mode, others always) and NLST while busy.
    void filePresence_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("transferType"); // 1: ASCII, where pyftpdlib refuses SIZE
        QTest::addColumn<QString>("remote");
        QTest::addColumn<int>("expected");
        // The enum values travel as int, a type Qt Test can already store in a column and print
        // when a row fails.
        const int present = int(ftp::presence::present), absent = int(ftp::presence::absent),
                  unknown = int(ftp::presence::unknown);
        const QString file = "TecParameter/FollowCraftCaliCfg.dat";
        const QString missing = "TecParameter/missing.dat";
        const QString nowhere = "Nowhere/FollowCraftCaliCfg.dat";
        // One server behaviour: the row's label, the options that produce it, and the transfer
        // type the client is made with.
        struct Server { const char* name; QStringList options; int type; };
        const Server answering[] = {
            {"SIZE answered", {}, 0},
            {"ASCII mode, SIZE 550", {}, 1},
            {"SIZE 550", {"--answer", "SIZE=550"}, 0},
            {"SIZE 500, NLST 450", {"--answer", "SIZE=500", "--answer", "NLST=450"}, 0},
            {"SIZE 550, NLST 450", {"--answer", "SIZE=550", "--answer", "NLST=450"}, 0},
            {"SIZE 550, NLST prefixed", {"--answer", "SIZE=550", "--nlst-prefix"}, 0},
            // Some servers answer NLST with LIST's long lines.
            {"SIZE 500, NLST long", {"--answer", "SIZE=500", "--answer", "NLST=long"}, 0},
        };
        // Seven servers times five targets, 35 rows, with the same expected answer for a target on
        // each server. Where SIZE and NLST are both refused, RETR is what remains to prove a file:
        // with these servers it still works, and the "all refused" rows below, where it is refused
        // too, expect unknown for the same file.
        for (const Server& s : answering) {
            QTest::addRow("%s: file", s.name) << s.options << s.type << file << present;
            // big.zip is 3,000,000 bytes, so a client that starts to fetch the file as proof has
            // to break off or drain a transfer and still leave the session in order.
            QTest::addRow("%s: large file", s.name) << s.options << s.type << "big.zip" << present;
            QTest::addRow("%s: empty file", s.name) << s.options << s.type << "TecParameter/empty" << present;
            QTest::addRow("%s: missing", s.name) << s.options << s.type << missing << absent;
            QTest::addRow("%s: folder missing", s.name) << s.options << s.type << nowhere << absent;
        }
        // Nothing proves either way.
        const QStringList busy{"--answer", "SIZE=550", "--answer", "NLST=450", "--answer", "RETR=450"};
        QTest::newRow("all refused: file") << busy << 0 << file << unknown;
        QTest::newRow("all refused: missing") << busy << 0 << missing << unknown;
        // Differs from `busy` only in the answer to RETR. 450 is a passing refusal and proves
        // nothing, 550 a permanent one, and with no listing to contradict it that counts as
        // absent. In "listed, RETR 550" below the listing does name the file, so the same 550
        // leaves the answer unknown.
        const QStringList retr550{"--answer", "SIZE=550", "--answer", "NLST=450", "--answer", "RETR=550"};
        QTest::newRow("RETR 550 without listing") << retr550 << 0 << missing << absent;
        // Listed, but not sent: a folder of that name, or a file kept from this account.
        QTest::newRow("a folder") << QStringList{} << 0 << "TecParameter" << unknown;
        QTest::newRow("a folder, SIZE 550") << QStringList{"--answer", "SIZE=550"} << 0 << "TecParameter" << unknown;
        QTest::newRow("listed, RETR 550") << QStringList{"--answer", "SIZE=550", "--answer", "RETR=550"} << 0
                                          << file << unknown;
        // A long line of a plain file proves it; a long listing without the name proves
        // nothing, as the client cannot be sure how it names an entry.
        const QStringList longBusy{"--answer", "SIZE=500", "--answer", "NLST=long", "--answer", "RETR=450"};
        QTest::newRow("long listing, RETR 450: file") << longBusy << 0 << file << present;
        QTest::newRow("long listing, RETR 450: missing") << longBusy << 0 << missing << unknown;
        QTest::newRow("long listing, RETR 450: a folder") << longBusy << 0 << "TecParameter" << unknown;
    }
    void filePresence()
    {
        QFETCH(QStringList, options);
        QFETCH(int, transferType);
        QFETCH(QString, remote);
        QFETCH(int, expected);
        const QByteArray content = binaryContent(5000);
        const QByteArray big = binaryContent(3000000);
        QVERIFY(writeFile(m_store + "/TecParameter/FollowCraftCaliCfg.dat", content));
        QVERIFY(writeFile(m_store + "/TecParameter/empty", ""));
        QVERIFY(writeFile(m_store + "/big.zip", big));
        QVERIFY(startServer(options));
        ftp::client c(0, transferType, true);
        QVERIFY(login(c).is_positive());
        // Three outcomes are told apart here. The next check ties exist_file to them: it is true
        // for present alone, so absent and unknown both read as false there.
        QCOMPARE(int(c.file_presence(u8(remote))), expected);
        QCOMPARE(c.exist_file(u8(remote)), expected == int(ftp::presence::present));
        // Asking changed nothing on either side, and the session goes on.
        QCOMPARE(readFile(m_store + "/TecParameter/FollowCraftCaliCfg.dat"), content);
        QCOMPARE(readFile(m_store + "/big.zip"), big);
        QStringList stored = QDir(m_store + "/TecParameter").entryList(QDir::Files | QDir::Hidden);
        // entryList's own order may ignore case. A plain sort compares by character code, where
        // "F" comes before "e", which is the order of the expected list.
        stored.sort();
        QCOMPARE(stored, (QStringList{"FollowCraftCaliCfg.dat", "empty"}));
        // If the client had to start a RETR to find out, the data must not have ended up as a file
        // on this side. The empty `keep` means that no file at all is allowed.
        QCOMPARE(leftovers(m_work, QString()), QStringList());
        // Left out are the rows where a download could not match: in ASCII mode line ends may be
        // converted on the way, and with RETR refused there is nothing to fetch. contains()
        // compares whole list entries, so it finds the "RETR=..." that follows an "--answer".
        if (transferType == 0 && !options.contains("RETR=450") && !options.contains("RETR=550")) {
            QVERIFY2(c.download_file_auto(u8(m_work + "/cfg.dat"), "TecParameter/FollowCraftCaliCfg.dat"),
                     qPrintable(QStringLiteral("%1 %2").arg(c.last_reply().get_code())
                                    .arg(QString::fromStdString(c.last_reply().get_status_string()))));
            QCOMPARE(readFile(m_work + "/cfg.dat"), content);
        }
    }

    // A file's time on the server's clock, or a refusal the caller can tell from a server
    // that did not answer: also a server that refuses MDTM where it would answer SIZE (a
    // file asked for just before another client writes it).
    void fileTime_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("remote");
        QTest::addColumn<qint64>("expected"); // -1: refused with 550
        const QString file = "TecParameter/FollowCraftCaliCfg.dat";
        // The same moment the test stamps on the file: 2024-03-05 06:07:08 UTC, which is
        // 1709618828 seconds since 1970. It has no fraction, as the comparison is in whole
        // seconds, and it is given in UTC so the result does not depend on the machine's time
        // zone.
        const qint64 stamp = QDateTime(QDate(2024, 3, 5), QTime(6, 7, 8), Qt::UTC).toSecsSinceEpoch();
        QTest::newRow("file") << QStringList() << file << stamp;
        QTest::newRow("missing") << QStringList() << "TecParameter/missing.dat" << qint64(-1);
        QTest::newRow("a folder") << QStringList() << "TecParameter" << qint64(-1);
        // The file is there and SIZE would say so, but the time was asked for and refused: the
        // refusal is passed on and not replaced by a guess.
        QTest::newRow("MDTM 550, SIZE answered") << QStringList{"--answer", "MDTM=550"} << file << qint64(-1);
    }
    void fileTime()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, remote);
        QFETCH(qint64, expected);
        const QString path = m_store + "/TecParameter/FollowCraftCaliCfg.dat";
        QVERIFY(writeFile(path, binaryContent(5000)));
        {
            // setFileTime works on an open file only. It comes after the content is written, since
            // writing sets the time to now, and the block closes the file before the server
            // starts.
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QVERIFY(f.setFileTime(QDateTime(QDate(2024, 3, 5), QTime(6, 7, 8), Qt::UTC),
                                  QFileDevice::FileModificationTime));
        }
        QVERIFY(startServer(options));
        ftp::client c;
        QVERIFY(login(c).is_positive());
        QCOMPARE(qint64(c.file_time(u8(remote))), expected);
        // -1 is both the marker in the table and what file_time returns on failure. That value
        // alone does not say why, so the kind of failure and the server's code are checked as
        // well.
        if (expected < 0) {
            QCOMPARE(int(c.last_failure()), int(ftp::failure::refused));
            QCOMPARE(c.last_reply().get_code(), 550);
        } else {
            QCOMPARE(int(c.last_failure()), int(ftp::failure::none));
        }
        // The session goes on.
        QVERIFY(c.download_file_auto(u8(m_work + "/cfg.dat"), "TecParameter/FollowCraftCaliCfg.dat"));
    }

    void presenceUnknownWithoutServer_data()
    {
        QTest::addColumn<int>("how"); // 0 not connected, 1 server gone, 2 server silent
        QTest::newRow("not connected") << 0;
        QTest::newRow("server gone") << 1;
        QTest::newRow("server silent") << 2;
    }
    void presenceUnknownWithoutServer()
    {
        QFETCH(int, how);
        QVERIFY(writeFile(m_store + "/Pendara/a.zip", "content"));
        // SIZE is refused, so even with a live session the client cannot settle the question with
        // its first command.
        QVERIFY(startServer({"--answer", "SIZE=550"}));
        ftp::client c;
        if (how != 0)
            QVERIFY(login(c).is_positive());
        if (how == 1)
            m_server->kill();
        if (how == 2)
            m_server->pause();
        // Both questions are timed together. The limit at the end comes to 6 * 1500 + 8000 = 17000
        // ms for the two.
        QElapsedTimer t;
        t.start();
        const ftp::presence p1 = c.file_presence("Pendara/a.zip");
        // Asked for a file that really is missing: even then silence must give unknown and not
        // absent, because nobody said so.
        const ftp::presence p2 = c.file_presence("Pendara/missing.zip");
        // Comes before the first check. A failed check returns from the function at once, and
        // cleanup would then meet a server that is still paused.
        m_server->resume();
        QCOMPARE(int(p1), int(ftp::presence::unknown));
        QCOMPARE(int(p2), int(ftp::presence::unknown));
        QVERIFY(!c.last_reply().is_positive());
        QVERIFY2(t.elapsed() < 6 * kTimeoutMs + 8000, qPrintable(QString::number(t.elapsed())));
    }

    // `remote` is relative to m_store and `local` to m_work. The sizes run from 300000 bytes down
    // to 0, where the download has to succeed and leave an empty file.
    void downloadStoresExactBytes_data()
    {
        QTest::addColumn<QString>("remote");
        QTest::addColumn<QString>("local");
        QTest::addColumn<int>("size");
        QTest::newRow("package") << "Pendara/Pendant_SW_1.2.zip" << "TeachPandent.zip" << 300000;
        QTest::newRow("config with CR LF") << "TecParameter/FollowCraftCaliCfg.dat"
                                           << "tmp/FollowCraftCaliCfg.dat" << 5000;
        QTest::newRow("names with spaces and non-ASCII") << "Pen dara/配置 文件.jsn"
                                                         << "本地 文件.jsn" << 1000;
        QTest::newRow("empty file") << "empty.dat" << "empty.dat" << 0;
    }
    void downloadStoresExactBytes()
    {
        QFETCH(QString, remote);
        QFETCH(QString, local);
        QFETCH(int, size);
        const QByteArray content = binaryContent(size);
        QVERIFY(writeFile(m_store + "/" + remote, content));
        // One row stores into a tmp folder under m_work that init does not make; for the others
        // this finds the folder already there.
        QVERIFY(QDir().mkpath(QFileInfo(m_work + "/" + local).absolutePath()));
        QVERIFY(startServer());

        ftp::client c(0, 0, true);
        QVERIFY(login(c).is_positive());
        const QString localPath = m_work + "/" + local;
        QVERIFY(c.download_file_auto(u8(localPath), u8(remote)));
        QCOMPARE(readFile(localPath), content);
        QCOMPARE(QFileInfo(localPath).size(), qint64(size));
        // A file beside the finished one would be a temporary the client forgot to remove or
        // rename.
        QCOMPARE(leftovers(QFileInfo(localPath).absolutePath(), QFileInfo(localPath).fileName()),
                 QStringList());
    }

    // A download killed part-way leaves its temporary; the next download of that file removes
    // it (the tool folders of the technology pages otherwise collect them).
    void staleTemporaryOfAKilledDownloadGoes()
    {
        const QByteArray content = binaryContent(5000);
        QVERIFY(writeFile(m_store + "/TecParameter/FollowCraftCaliCfg.dat", content));
        const QString localPath = m_work + "/tmp/FollowCraftCaliCfg.dat";
        // The client's name for a download under way, as far as this test relies on it: the
        // target's own path, then ".part-" and six characters. If the client's naming changes,
        // this line must follow, or the file is just a stranger that the client is right to leave
        // alone.
        const QString stale = localPath + ".part-Qw12Er";
        QVERIFY(writeFile(stale, content.left(1000)));
        QFile file(stale);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Dated an hour back, so that it does not look like a download that is running now.
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
        file.close();
        QVERIFY(startServer());
        ftp::client c(0, 0, true);
        QVERIFY(login(c).is_positive());
        QVERIFY(c.download_file_auto(u8(localPath), "TecParameter/FollowCraftCaliCfg.dat"));
        QCOMPARE(readFile(localPath), content);
        QCOMPARE(leftovers(m_work + "/tmp", "FollowCraftCaliCfg.dat"), QStringList());
    }

    // The first two rows name nothing on the server; the third names something that exists but
    // cannot be fetched as a file.
    void downloadFailureKeepsLocalFile_data()
    {
        QTest::addColumn<QString>("remote");
        QTest::newRow("missing file") << "TecParameter/missing.dat";
        QTest::newRow("missing folder") << "Nowhere/x.dat";
        QTest::newRow("a folder") << "TecParameter";
    }
    void downloadFailureKeepsLocalFile()
    {
        QFETCH(QString, remote);
        QVERIFY(QDir().mkpath(m_store + "/TecParameter"));
        const QString localPath = m_work + "/local.dat";
        QVERIFY(writeFile(localPath, "old content"));
        QVERIFY(startServer());
        ftp::client c;
        QVERIFY(login(c).is_positive());
        QVERIFY(!c.download_file_auto(u8(localPath), u8(remote)));
        QVERIFY(!c.last_reply().is_positive());
        // The old bytes survive only if the client does not open the local file for writing until
        // the whole remote file has arrived.
        QCOMPARE(readFile(localPath), QByteArray("old content"));
        QCOMPARE(leftovers(m_work, "local.dat"), QStringList());
    }

    // A remote file above the caller's bound is refused while it arrives; one at the bound
    // is stored whole.
    void downloadBounded()
    {
        QVERIFY(QDir().mkpath(m_store + "/TecParameter"));
        const QByteArray content = binaryContent(200000);
        QVERIFY(writeFile(m_store + "/TecParameter/big.dat", content));
        const QString localPath = m_work + "/local.dat";
        QVERIFY(writeFile(localPath, "old content"));
        QVERIFY(startServer());
        ftp::client c;
        QVERIFY(login(c).is_positive());
        // The bound is inclusive: 199999 refuses the 200000 bytes, and 200000 below lets them
        // through. The second download uses the same client, so it also shows that breaking off
        // the first one left the session usable.
        QVERIFY(!c.download_file_auto(u8(localPath), "TecParameter/big.dat", size_t(content.size()) - 1));
        // Tied to the wording of the client's message, so a change of that text has to be made
        // here too.
        QVERIFY(QString::fromStdString(c.last_reply().get_status_string()).contains("larger than"));
        QCOMPARE(int(c.last_failure()), int(ftp::failure::too_large));
        QCOMPARE(readFile(localPath), QByteArray("old content"));
        QCOMPARE(leftovers(m_work, "local.dat"), QStringList());
        QVERIFY(c.download_file_auto(u8(localPath), "TecParameter/big.dat", size_t(content.size())));
        QCOMPARE(readFile(localPath), content);
    }

    void downloadRefusesLocalPathOutsideSandbox()
    {
        QVERIFY(writeFile(m_store + "/f.dat", "remote"));
        QVERIFY(startServer());
        // The sandbox is narrowed to the work folder: the folder beside it is "outside".
        const QByteArray saved = qgetenv("PENDARA_SANDBOX");
        // The variable belongs to the whole process, and the client goes by its value at the time
        // of the download. `outside` still lies in the row's own temporary folder, so even a
        // client that ignored the limit would write only there.
        qputenv("PENDARA_SANDBOX", QFile::encodeName(m_work));
        const QString outside = m_dir->filePath("outside.dat");
        ftp::client c;
        QVERIFY(login(c).is_positive());
        const bool ok = c.download_file_auto(u8(outside), "f.dat");
        const bool insideOk = c.download_file_auto(u8(m_work + "/inside.dat"), "f.dat");
        // Put back before the first check. A failed check returns at once, and the next rows would
        // then take the work folder, deleted by then, as their sandbox.
        qputenv("PENDARA_SANDBOX", saved);
        QVERIFY(!ok);
        QVERIFY(!QFile::exists(outside));
        // Exactly one: the download inside the narrowed sandbox, with whatever temporary it used,
        // must not have been counted.
        QCOMPARE(TarvixUtil::sandbox::refusals().size(), size_t(1));
        QVERIFY(insideOk);
        QCOMPARE(readFile(m_work + "/inside.dat"), QByteArray("remote"));
    }

    void uploadReplacesRemoteFile_data()
    {
        QTest::addColumn<QString>("remote");
        QTest::addColumn<bool>("existing");
        QTest::addColumn<int>("size");
        QTest::newRow("new file") << "TecParameter/FollowCraftCaliCfg.dat" << false << 5000;
        QTest::newRow("replaces longer file") << "TecParameter/FollowCraftCaliCfg.dat" << true
                                              << 100;
        QTest::newRow("space and non-ASCII") << "TecParameter/相机 配置.jsn" << false << 2000;
        QTest::newRow("large") << "big.bin" << true << 400000;
    }
    void uploadReplacesRemoteFile()
    {
        QFETCH(QString, remote);
        QFETCH(bool, existing);
        QFETCH(int, size);
        QVERIFY(QDir().mkpath(m_store + "/TecParameter"));
        // The old file is made longer than the new one: 100 bytes replace 210. A server file that
        // was written over without being cut would keep 110 old bytes at its end, and the
        // comparison below would show them.
        if (existing)
            QVERIFY(writeFile(m_store + "/" + remote, QByteArray(size * 2 + 10, 'o')));
        const QByteArray content = binaryContent(size);
        const QString localPath = m_work + "/upload.dat";
        QVERIFY(writeFile(localPath, content));
        QVERIFY(startServer());
        ftp::client c;
        QVERIFY(login(c).is_positive());
        QVERIFY(c.upload_file_auto(u8(localPath), u8(remote)));
        QCOMPARE(readFile(m_store + "/" + remote), content);
        QVERIFY(c.exist_file(u8(remote)));
    }

    // `local` is relative to m_work, where "." is the work folder itself; `remote` is relative to
    // m_store. The last row's remote path ends in a slash and so names no file to store into.
    void uploadFailures_data()
    {
        QTest::addColumn<QString>("local");
        QTest::addColumn<QString>("remote");
        QTest::newRow("local file missing") << "missing.dat" << "x.dat";
        QTest::newRow("local path is a folder") << "." << "x.dat";
        QTest::newRow("remote folder missing") << "upload.dat" << "Nowhere/x.dat";
        QTest::newRow("remote is a folder path") << "upload.dat" << "TecParameter/";
    }
    void uploadFailures()
    {
        QFETCH(QString, local);
        QFETCH(QString, remote);
        QVERIFY(QDir().mkpath(m_store + "/TecParameter"));
        QVERIFY(writeFile(m_work + "/upload.dat", "data"));
        QVERIFY(startServer());
        ftp::client c;
        QVERIFY(login(c).is_positive());
        QVERIFY(!c.upload_file_auto(u8(m_work + "/" + local), u8(remote)));
        // With no readable local file the client must not have begun to store, which would leave
        // an empty x.dat. The next check shows that a missing remote folder is reported and not
        // created.
        QVERIFY(!QFile::exists(m_store + "/x.dat"));
        QVERIFY(!QFile::exists(m_store + "/Nowhere"));
    }

    void renameFile_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("targetExists");
        QTest::newRow("same folder") << "TecParameter/a.jsn" << "TecParameter/b.jsn" << false;
        QTest::newRow("over an existing file") << "TecParameter/a.jsn" << "TecParameter/b.jsn"
                                               << true;
        QTest::newRow("into another folder") << "TecParameter/a.jsn" << "Pendara/a.jsn" << false;
        QTest::newRow("space and non-ASCII") << "TecParameter/视觉 a.jsn"
                                             << "TecParameter/标定 b.jsn" << true;
    }
    void renameFile()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, targetExists);
        QVERIFY(writeFile(m_store + "/" + from, "new content"));
        // The replaced file is the longer one, so any old bytes left behind would show in the
        // comparison.
        if (targetExists)
            QVERIFY(writeFile(m_store + "/" + to, "old content, longer than the new one"));
        QVERIFY(writeFile(m_store + "/Pendara/Deep/x.dat", "x"));
        QVERIFY(startServer());
        ftp::client c;
        QVERIFY(login(c).is_positive());
        // An earlier request left the session in another folder: paths stay relative to
        // the login folder.
        QVERIFY(c.exist_file("Pendara/Deep/x.dat"));
        QVERIFY2(c.rename_file(u8(from), u8(to)), c.last_reply().get_status_string().c_str());
        QVERIFY(c.last_reply().is_positive());
        QCOMPARE(readFile(m_store + "/" + to), QByteArray("new content"));
        QVERIFY(!QFile::exists(m_store + "/" + from));
    }

    void renameAndDeleteRefused_data()
    {
        // Picks the case of the switch in the test: 0 renames `path` to a name in TecParameter, 1
        // renames it into a folder that does not exist, 2 deletes it.
        QTest::addColumn<int>("operation");
        QTest::addColumn<QString>("path");
        QTest::newRow("rename of a missing file") << 0 << "TecParameter/missing.jsn";
        QTest::newRow("rename into a missing folder") << 1 << "TecParameter/a.jsn";
        QTest::newRow("delete of a missing file") << 2 << "TecParameter/missing.jsn";
        // Passed on unchanged, the part after the line break would delete the very file that the
        // test expects to be kept.
        QTest::newRow("command in a name") << 0 << "a.jsn\r\nDELE TecParameter/a.jsn";
    }
    void renameAndDeleteRefused()
    {
        QFETCH(int, operation);
        QFETCH(QString, path);
        QVERIFY(writeFile(m_store + "/TecParameter/a.jsn", "kept"));
        QVERIFY(startServer());
        ftp::client c;
        QVERIFY(login(c).is_positive());
        // Starts as true, so that an operation number without a case fails the check below instead
        // of passing unnoticed.
        bool ok = true;
        switch (operation) {
        case 0: ok = c.rename_file(u8(path), "TecParameter/b.jsn"); break;
        case 1: ok = c.rename_file(u8(path), "Nowhere/b.jsn"); break;
        case 2: ok = c.delete_file(u8(path)); break;
        }
        QVERIFY(!ok);
        QVERIFY(!c.last_reply().is_positive());
        QCOMPARE(readFile(m_store + "/TecParameter/a.jsn"), QByteArray("kept"));
        // Besides the kept a.jsn there must be no b.jsn: a refused rename makes no file under the
        // new name.
        QCOMPARE(leftovers(m_store + "/TecParameter", "a.jsn"), QStringList());
        // The session is still usable after a refusal.
        QVERIFY(c.exist_file("TecParameter/a.jsn"));
    }

    void uploadReplacingLeavesOnlyTheTarget_data()
    {
        QTest::addColumn<QString>("remote");
        QTest::addColumn<bool>("existing");
        QTest::addColumn<bool>("otherTemporary"); // another pendant's upload under way
        QTest::newRow("new file") << "TecParameter/cfg.jsn" << false << false;
        QTest::newRow("replaces a longer file") << "TecParameter/cfg.jsn" << true << false;
        QTest::newRow("beside another upload's temporary") << "TecParameter/cfg.jsn" << true << true;
        QTest::newRow("login folder, non-ASCII") << "视觉 cfg.jsn" << true << false;
    }
    void uploadReplacingLeavesOnlyTheTarget()
    {
        QFETCH(QString, remote);
        QFETCH(bool, existing);
        QFETCH(bool, otherTemporary);
        const QString target = m_store + "/" + remote;
        const QString folder = QFileInfo(target).absolutePath();
        QVERIFY(QDir().mkpath(folder));
        if (existing)
            QVERIFY(writeFile(target, QByteArray(9000, 'o')));
        // The name another client would use for the same target, as the second argument stands for
        // who is uploading. The result is a path relative to the login folder, with the target's
        // folder in front, which is why m_store is put before it.
        const QString other = m_store + "/"
            + QString::fromStdString(ftp::client::temporary_upload_name(u8(remote), "other-pendant"));
        // The temporary has to be beside its target, so that the final rename stays within one
        // folder. It also makes sure the check on leftovers looks where such files are.
        QCOMPARE(QFileInfo(other).absolutePath(), folder);
        if (otherTemporary)
            QVERIFY(writeFile(other, "half"));
        const QByteArray content = binaryContent(3000);
        QVERIFY(writeFile(m_work + "/up.jsn", content));
        QVERIFY(startServer());
        ftp::client c;
        QVERIFY(login(c).is_positive());
        QVERIFY2(c.upload_file_replacing(u8(m_work + "/up.jsn"), u8(remote)),
                 c.last_reply().get_status_string().c_str());
        QCOMPARE(readFile(target), content);
        // Its own temporary was in the same folder, and another upload's is not touched.
        const QString own = m_store + "/" + QString::fromStdString(c.last_temporary_name());
        QCOMPARE(QFileInfo(own).absolutePath(), folder);
        QVERIFY(own != other);
        // In the row with the login folder this looks into m_store itself, where the Pendara
        // folder made by init does not count, as leftovers names files only.
        QCOMPARE(leftovers(folder, QFileInfo(target).fileName()),
                 otherTemporary ? QStringList{QFileInfo(other).fileName()} : QStringList());
        if (otherTemporary)
            QCOMPARE(readFile(other), QByteArray("half"));
    }

    void uploadReplacingFailureKeepsTarget_data()
    {
        QTest::addColumn<QString>("local");
        QTest::addColumn<QString>("remote");
        QTest::newRow("local file missing") << "missing.jsn" << "TecParameter/cfg.jsn";
        // The temporary can be stored beside Sub, and it is the rename onto the folder that fails.
        // By then the client has a file on the server that it must delete, which the check on
        // leftovers covers.
        QTest::newRow("target is a folder") << "up.jsn" << "TecParameter/Sub";
        QTest::newRow("remote folder missing") << "up.jsn" << "Nowhere/cfg.jsn";
    }
    void uploadReplacingFailureKeepsTarget()
    {
        QFETCH(QString, local);
        QFETCH(QString, remote);
        QVERIFY(writeFile(m_store + "/TecParameter/cfg.jsn", "controller copy"));
        QVERIFY(QDir().mkpath(m_store + "/TecParameter/Sub"));
        QVERIFY(writeFile(m_work + "/up.jsn", "new"));
        QVERIFY(startServer());
        ftp::client c;
        QVERIFY(login(c).is_positive());
        QVERIFY(!c.upload_file_replacing(u8(m_work + "/" + local), u8(remote)));
        QVERIFY(!c.last_reply().is_positive());
        QCOMPARE(readFile(m_store + "/TecParameter/cfg.jsn"), QByteArray("controller copy"));
        QCOMPARE(leftovers(m_store + "/TecParameter", "cfg.jsn"), QStringList());
        // The folder that stood in the way must still be a folder, neither removed nor replaced to
        // make the rename work.
        QVERIFY(QFileInfo(m_store + "/TecParameter/Sub").isDir());
        QVERIFY(!QFile::exists(m_store + "/Nowhere"));
    }

    // Servers that forbid names beginning with a dot (a common hardening) get the visible
    // temporary; a server that refuses the name whatever it is says so in the reason.
    void refusedTemporaryName_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("replaced");
        QTest::addColumn<int>("failure");
        // The ":dot" limits the refusal to names that begin with a dot, so a second try under a
        // visible name succeeds, and last_failure then reads none in spite of the first refusal.
        QTest::newRow("dot names refused") << QStringList{"--answer", "STOR=553:dot"} << true << int(ftp::failure::none);
        QTest::newRow("every name refused") << QStringList{"--answer", "STOR=553"} << false
                                            << int(ftp::failure::name_refused);
        // Same outcome for the file as the row above, but another reason: 553 is about the name,
        // 550 about the write as such, and the client reports the two as different failures.
        QTest::newRow("writes refused") << QStringList{"--answer", "STOR=550"} << false << int(ftp::failure::refused);
    }
    void refusedTemporaryName()
    {
        QFETCH(QStringList, options);
        QFETCH(bool, replaced);
        QFETCH(int, failure);
        const QString target = m_store + "/TecParameter/cfg.jsn";
        QVERIFY(writeFile(target, "controller copy"));
        const QByteArray content = binaryContent(5000);
        QVERIFY(writeFile(m_work + "/up.jsn", content));
        QVERIFY(startServer(options));
        ftp::client c;
        QVERIFY(login(c).is_positive());
        QCOMPARE(c.upload_file_replacing(u8(m_work + "/up.jsn"), "TecParameter/cfg.jsn"), replaced);
        // Either the whole new file or the untouched old one; the failure rows allow nothing in
        // between.
        QCOMPARE(readFile(target), replaced ? content : QByteArray("controller copy"));
        QCOMPARE(int(c.last_failure()), failure);
        QCOMPARE(leftovers(m_store + "/TecParameter", "cfg.jsn"), QStringList());
    }

    // The server renames and hangs up before its answer: the outcome is not known, and the
    // caller is told so rather than "not replaced".  A refused rename is a plain failure.
    void renameOutcome_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("targetNew");
        // Here the target already holds the new bytes while the result is unknown: the client
        // cannot see the disk and must not claim either outcome.
        QTest::newRow("RNTO done, answer lost") << QStringList{"--answer", "RNTO=done-hangup"}
                                                << int(ftp::replace_result::unknown) << true;
        QTest::newRow("RNTO refused") << QStringList{"--answer", "RNTO=550"} << int(ftp::replace_result::not_replaced)
                                      << false;
        QTest::newRow("answered") << QStringList{} << int(ftp::replace_result::replaced) << true;
    }
    void renameOutcome()
    {
        QFETCH(QStringList, options);
        QFETCH(int, result);
        QFETCH(bool, targetNew);
        const QString target = m_store + "/TecParameter/cfg.jsn";
        QVERIFY(writeFile(target, "controller copy"));
        QVERIFY(writeFile(m_work + "/up.jsn", "operator's copy"));
        QVERIFY(startServer(options));
        ftp::client c;
        QVERIFY(login(c).is_positive());
        // replace_file tells three results apart, where upload_file_replacing answers with a plain
        // yes or no.
        QCOMPARE(int(c.replace_file(u8(m_work + "/up.jsn"), "TecParameter/cfg.jsn")), result);
        QCOMPARE(readFile(target), targetNew ? QByteArray("operator's copy") : QByteArray("controller copy"));
        // Empty for two different reasons: where the rename was done the temporary became the
        // target, and where it was refused the client deleted it.
        QCOMPARE(leftovers(m_store + "/TecParameter", "cfg.jsn"), QStringList());
    }

    // A server that trickles (it never falls silent, so no time-out catches it) holds a
    // transfer at most about two time-outs once it is below the minimum rate (an upload
    // that the socket buffers took whole: its size at the minimum rate; an upload also a
    // pacing server's 256 KiB at that rate, which a floor of 32 KiB a second keeps to
    // seconds).  A download
    // keeps the local file, an upload leaves the controller's file and no temporary.
    void trickleIsBounded_data()
    {
        QTest::addColumn<bool>("upload");
        QTest::addColumn<int>("size");
        QTest::newRow("download") << false << 60000;
        // Socket buffers take a small file at once, then the final answer waits: silence.
        QTest::newRow("upload, small") << true << 60000;
        QTest::newRow("upload, beyond the socket buffers") << true << 24000000;
    }
    void trickleIsBounded()
    {
        QFETCH(bool, upload);
        QFETCH(int, size);
        const QString target = m_store + "/TecParameter/cfg.dat";
        const QByteArray content = binaryContent(size);
        // The side that sends holds the content and the side that receives holds a short old file,
        // which must still be there at the end.
        QVERIFY(writeFile(target, upload ? QByteArray("controller copy") : content));
        QVERIFY(writeFile(m_work + "/cfg.dat", upload ? content : QByteArray("previous")));
        // 200 bytes a second: the 60000 bytes would need 300 s and the 24000000 more than a day.
        // The test can end in time only because the client gives up.
        QVERIFY(startServer({upload ? "--max-rate-in" : "--max-rate", "200"}));
        const int rate = 32768;
        ftp::client_settings s = ftp::get_client_settings();
        // Process-wide like the rest of the settings; cleanup takes it back.
        s.minBytesPerSecond = rate;
        ftp::set_client_settings(s);
        ftp::client c;
        QVERIFY(login(c).is_positive());
        QElapsedTimer t;
        t.start();
        const bool ok = upload ? c.upload_file_replacing(u8(m_work + "/cfg.dat"), "TecParameter/cfg.dat")
                               : c.download_file_auto(u8(m_work + "/cfg.dat"), "TecParameter/cfg.dat");
        const qint64 ms = t.elapsed();
        QVERIFY(!ok);
        // Bounded by the rate's window (one time-out) after the first byte, then the removal
        // of the temporary on a new connection.  A small upload sits whole in the socket
        // buffers: the wait for its final answer is allowed the file at the minimum rate.  An
        // upload's grace holds 256 KiB at that rate besides (a pacing server's buffer).
        const qint64 allowance = upload ? (qint64(size < 1000000 ? size : 0) + 256 * 1024) * 1000 / rate : 0;
        // With the numbers put in, the base is 3 * 1500 + 6000 = 10500 ms, which is the limit for
        // the download. The small upload may take (60000 + 262144) * 1000 / 32768 = 9831 ms more,
        // together 20331 ms. The large one does not fit the socket buffers, so its size is left
        // out: 262144 * 1000 / 32768 = 8000 ms more, together 18500 ms.
        QVERIFY2(ms < 3 * kTimeoutMs + 6000 + allowance, qPrintable(QString::number(ms)));
        if (upload) {
            // Which of the two it is depends on where the time ran out: while bytes were still
            // being sent, or in the wait for the answer that ends the transfer.
            QVERIFY(c.last_failure() == ftp::failure::too_slow || c.last_failure() == ftp::failure::no_answer);
            QCOMPARE(readFile(target), QByteArray("controller copy"));
            // Looked at again and again for up to 10 s, since the server may still be busy with
            // the slow transfer when the call returns.
            QTRY_COMPARE_WITH_TIMEOUT(leftovers(m_store + "/TecParameter", "cfg.dat"), QStringList(), 10000);
        } else {
            QCOMPARE(int(c.last_failure()), int(ftp::failure::too_slow));
            QCOMPARE(readFile(m_work + "/cfg.dat"), QByteArray("previous"));
            QCOMPARE(leftovers(m_work, "cfg.dat"), QStringList());
        }
    }

    // The same roads against Debian's pure-ftpd, also hardened against names beginning with
    // a dot (-x): its NLST answers "folder/name" (with "." and ".."), and it refuses the
    // usual temporary with 553.
    void pureFtpd_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::newRow("plain") << QStringList{};
        QTest::newRow("no dot names (-x)") << QStringList{"-x"};
    }
    void pureFtpd()
    {
        QFETCH(QStringList, options);
        const QString why = PureFtpdServer::unavailableReason();
        if (!why.isEmpty())
            QSKIP_PEER(qPrintable(why));
        const QByteArray content = binaryContent(70000);
        QVERIFY(writeFile(m_store + "/TecParameter/cfg.dat", content));
        QVERIFY(writeFile(m_work + "/up.dat", "operator's copy"));
        // Its own object and not m_server, so the server ends with the function, on a failed check
        // as well. login must not be used here; the client connects to this server's port.
        PureFtpdServer server;
        QVERIFY2(server.start(m_store, m_dir->filePath("pure"), kUser, kPassword, options), qPrintable(server.error()));
        ftp::client c;
        // Replaces the 1500 ms of the process-wide setting for this client alone.
        c.set_timeout_ms(10000);
        QVERIFY2(c.connect("127.0.0.1", server.port(), kUser, kPassword).is_positive(),
                 c.last_reply().get_status_string().c_str());
        QCOMPARE(int(c.file_presence("TecParameter/cfg.dat")), int(ftp::presence::present));
        QCOMPARE(int(c.file_presence("TecParameter/missing.dat")), int(ftp::presence::absent));
        QCOMPARE(int(c.file_presence("Nowhere/cfg.dat")), int(ftp::presence::absent));
        QVERIFY(c.download_file_auto(u8(m_work + "/cfg.dat"), "TecParameter/cfg.dat"));
        QCOMPARE(readFile(m_work + "/cfg.dat"), content);
        QCOMPARE(int(c.replace_file(u8(m_work + "/up.dat"), "TecParameter/cfg.dat")), int(ftp::replace_result::replaced));
        QCOMPARE(readFile(m_store + "/TecParameter/cfg.dat"), QByteArray("operator's copy"));
        QCOMPARE(leftovers(m_store + "/TecParameter", "cfg.dat"), QStringList());
        // A refused rename leaves the target and no temporary.
        QVERIFY(QDir().mkpath(m_store + "/TecParameter/Sub"));
        QVERIFY(server.handOver());
        QCOMPARE(int(c.replace_file(u8(m_work + "/up.dat"), "TecParameter/Sub")), int(ftp::replace_result::not_replaced));
        QVERIFY(QFileInfo(m_store + "/TecParameter/Sub").isDir());
        QCOMPARE(leftovers(m_store + "/TecParameter", "cfg.dat"), QStringList());
    }

    // A server that keeps only the first 30000 bytes and still answers 226: the temporary's
    // size on the server (by SIZE, or by the folder's listing where SIZE is refused) is not
    // what was sent, so nothing is renamed, the temporary goes and the reason is incomplete.
    // A server that tells the size neither way proves nothing: not renamed either.
    void shortStoreIsNotRenamed_data()
    {
        QTest::addColumn<QStringList>("options");
        const QStringList keeps{"--answer", "STOR=keep=30000"};
        // 87233 bytes are sent, 30000 are kept, and the server still reports success. Only a
        // question about the stored size shows the loss. The next two rows take SIZE away in two
        // ways, by a refusal and as an unknown command, so the number has to come from the
        // listing.
        QTest::newRow("kept short, SIZE tells") << keeps;
        QTest::newRow("kept short, SIZE 550, the listing tells") << keeps + QStringList{"--answer", "SIZE=550"};
        QTest::newRow("kept short, no SIZE, the listing tells") << keeps + QStringList{"--no-size"};
        // Here all 87233 bytes did arrive, but both ways to learn that are closed. Without proof
        // the client keeps to the old file and gives the same result and reason as for a short
        // one.
        QTest::newRow("all kept, the size untold") << QStringList{"--no-size", "--answer", "LIST=450"};
    }
    void shortStoreIsNotRenamed()
    {
        QFETCH(QStringList, options);
        const QString target = m_store + "/TecParameter/cfg.dat";
        QVERIFY(writeFile(target, "controller copy"));
        QVERIFY(writeFile(m_work + "/cfg.dat", binaryContent(87233)));
        QVERIFY(startServer(options));
        ftp::client c;
        QVERIFY(login(c).is_positive());
        QCOMPARE(int(c.replace_file(u8(m_work + "/cfg.dat"), "TecParameter/cfg.dat")),
                 int(ftp::replace_result::not_replaced));
        QCOMPARE(int(c.last_failure()), int(ftp::failure::incomplete));
        QCOMPARE(readFile(target), QByteArray("controller copy"));
        QCOMPARE(leftovers(m_store + "/TecParameter", "cfg.dat"), QStringList());
    }

    // The local file ends before its size while it is sent (another writer cut it): the
    // upload fails as unreadable instead of sending a short file, the server's temporary
    // goes, and the controller's file stays.
    void localFileCutDuringUpload()
    {
        const QString target = m_store + "/TecParameter/cfg.dat";
        QVERIFY(writeFile(target, "controller copy"));
        const QString local = m_work + "/cfg.dat";
        QVERIFY(writeFile(local, binaryContent(8000000)));
        // At 200000 bytes a second the 8000000 bytes need about 40 s, which leaves time to cut the
        // file while it is being read.
        QVERIFY(startServer({"--max-rate-in", "200000"}));
        ftp::client c;
        QVERIFY(login(c).is_positive());
        // Starts as the value the test rejects, so a thread that never set it would fail the
        // check.
        ftp::replace_result result = ftp::replace_result::replaced;
        // The thread uses `c` and `result` by reference. Until the join below, the test must touch
        // neither.
        std::thread upload([&] { result = c.replace_file(u8(local), "TecParameter/cfg.dat"); });
        // Joined on every road out, a failed check's too.
        const std::unique_ptr<std::thread, void (*)(std::thread*)> joined(&upload, [](std::thread* t) {
            if (t->joinable())
                t->join();
        });
        // Waits until the upload has reached the server, so that the cut falls into a transfer
        // that is under way and not before it.
        QTRY_VERIFY_WITH_TIMEOUT(!arrivingTemporary(m_store + "/TecParameter", "cfg.dat").isEmpty(), 20000);
        // Cuts the same file the client already has open, so its next reads meet the early end.
        // Putting a new file in its place would leave the open one whole.
        QVERIFY(::truncate(QFile::encodeName(local).constData(), 1000) == 0);
        upload.join();
        QCOMPARE(int(result), int(ftp::replace_result::not_replaced));
        QCOMPARE(int(c.last_failure()), int(ftp::failure::local));
        QCOMPARE(readFile(target), QByteArray("controller copy"));
        QTRY_COMPARE_WITH_TIMEOUT(leftovers(m_store + "/TecParameter", "cfg.dat"), QStringList(), 10000);
    }

    // pure-ftpd with a per-user bandwidth holds even a 20-byte file as long as 256 KiB take
    // at its rate before its final answer (13 s at 20 KiB a second, beyond the product's
    // 10 s time-out): the belt-sized file and a small one (the save lock's owner file) are
    // both stored.  The second row sends more than loopback's sockets take at once (about
    // 2.5 MB here: a smaller file sits whole in them and proves nothing) to a server taking
    // five times the client's floor, as a 5 kB a second server is to the product's 1 KiB:
    // the server takes 256 KiB, then nothing for seconds, and the transfer and its final
    // answer are judged by what the server took in, never by one window of the socket's.
    void throttledPureFtpd_data()
    {
        QTest::addColumn<QString>("bandwidth");
        QTest::addColumn<int>("minBytesPerSecond");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<int>("size");
        QTest::newRow("-T 20, the belt file and a small one") << "20" << 1024 << 10000 << 87233;
        // At 100 KiB a second 256 KiB last 2.56 s, more than the time-out of 1.5 s, so silence
        // alone must not count as failure. At the floor of 20480 bytes a second the same 256 KiB
        // are allowed 12.8 s. The whole 3 MiB take about 31 s.
        QTest::newRow("-T 100, 3 MiB") << "100" << 20480 << kTimeoutMs << 3 * 1024 * 1024;
    }
    void throttledPureFtpd()
    {
        QFETCH(QString, bandwidth);
        QFETCH(int, minBytesPerSecond);
        QFETCH(int, timeoutMs);
        QFETCH(int, size);
        const QString why = PureFtpdServer::unavailableReason();
        if (!why.isEmpty())
            QSKIP_PEER(qPrintable(why));
        ftp::client_settings s = ftp::get_client_settings();
        s.minBytesPerSecond = minBytesPerSecond;
        ftp::set_client_settings(s);
        QVERIFY(writeFile(m_store + "/TecParameter/cfg.dat", "controller copy"));
        const QByteArray content = binaryContent(size);
        QVERIFY(writeFile(m_work + "/cfg.dat", content));
        QVERIFY(writeFile(m_work + "/owner", "0123456789abcdefghi\n"));
        PureFtpdServer server;
        QVERIFY2(server.start(m_store, m_dir->filePath("pure"), kUser, kPassword, {"-T", bandwidth}),
                 qPrintable(server.error()));
        ftp::client c;
        c.set_timeout_ms(10000); // the login
        QVERIFY2(c.connect("127.0.0.1", server.port(), kUser, kPassword).is_positive(),
                 c.last_reply().get_status_string().c_str());
        // From here on the row's value counts. In the second row it is far shorter than the time
        // given to the login.
        c.set_timeout_ms(timeoutMs);
        QVERIFY2(c.upload_file_replacing(u8(m_work + "/cfg.dat"), "TecParameter/cfg.dat"),
                 c.last_reply().get_status_string().c_str());
        QCOMPARE(readFile(m_store + "/TecParameter/cfg.dat"), content);
        // True for the 87233-byte row only.
        if (size < 100000) {
            QVERIFY2(c.upload_file_auto(u8(m_work + "/owner"), "TecParameter/.cfg.dat.lock"),
                     c.last_reply().get_status_string().c_str());
            QCOMPARE(readFile(m_store + "/TecParameter/.cfg.dat.lock"), QByteArray("0123456789abcdefghi\n"));
            // The test stored this file itself and has compared it; it is taken away so that the
            // last check sees only what the client left behind.
            QFile::remove(m_store + "/TecParameter/.cfg.dat.lock");
        }
        QCOMPARE(leftovers(m_store + "/TecParameter", "cfg.dat"), QStringList());
    }

    void killDuringUploadKeepsTarget()
    {
        // The pendant's process dies half-way through a slow upload: the controller keeps
        // its whole file, and the next upload replaces it.  The cut-off bytes stay under
        // their own name (nobody is left to remove them), never under the next upload's.
        const QString target = m_store + "/TecParameter/cfg.jsn";
        QVERIFY(writeFile(target, "controller copy"));
        const QByteArray content = binaryContent(400000);
        QVERIFY(writeFile(m_work + "/up.jsn", content));
        // 400000 bytes at 100000 a second, about 4 s, give the parent time to find the half-sent
        // file.
        QVERIFY(startServer({"--max-rate", "100000"}));
        // The port and the local path are worked out before the fork, so the child needs nothing
        // more from the Qt objects it shares a copy of.
        const int port = m_server->port();
        const std::string local = u8(m_work + "/up.jsn");
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        // The child makes its own client, and the parent has none yet, so no connection is shared.
        // It leaves by _exit on both outcomes: returning would run the rest of the tests a second
        // time, and a normal exit would run clean-up that belongs to the parent.
        if (child == 0) {
            ftp::client c;
            const bool ok = c.connect("127.0.0.1", port, kUser, kPassword).is_positive()
                && c.upload_file_replacing(local, "TecParameter/cfg.jsn");
            ::_exit(ok ? 0 : 1);
        }
        QString temporary;
        // The assignment is part of the condition: it is evaluated again on each try until a name
        // turns up, and the last value stays in `temporary` for the checks after the kill.
        QTRY_VERIFY_WITH_TIMEOUT(!(temporary = arrivingTemporary(m_store + "/TecParameter", "cfg.jsn")).isEmpty(), 20000);
        ::kill(child, SIGKILL);
        int status = 0;
        // Collects the child, and the next check makes sure it died by the signal. A child that
        // had finished its upload would have left by _exit, and the rest would prove nothing.
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFSIGNALED(status));
        QCOMPARE(readFile(target), QByteArray("controller copy"));
        QVERIFY(QFileInfo(temporary).size() < content.size());

        QVERIFY(writeFile(m_work + "/up.jsn", "next"));
        // Ends the slow server and starts one without a limit on the same folder, so the cut-off
        // temporary is still there. login asks for the new port.
        QVERIFY(startServer());
        ftp::client c;
        QVERIFY(login(c).is_positive());
        QVERIFY(c.upload_file_replacing(local, "TecParameter/cfg.jsn"));
        QCOMPARE(readFile(target), QByteArray("next"));
        // The one extra file must be the killed upload's: the second upload used a name of its own
        // and removed or renamed it.
        QCOMPARE(leftovers(m_store + "/TecParameter", "cfg.jsn"), QStringList{QFileInfo(temporary).fileName()});
    }

    void serverGoneDuringUploadReplacingKeepsTarget()
    {
        const QString target = m_store + "/TecParameter/cfg.jsn";
        QVERIFY(writeFile(target, "controller copy"));
        QVERIFY(writeFile(m_work + "/up.jsn", binaryContent(400000)));
        QVERIFY(startServer({"--max-rate", "100000"}));
        ftp::client c;
        QVERIFY(login(c).is_positive());
        // The number is copied out for the thread, which then has no need of m_server.
        const pid_t pid = static_cast<pid_t>(m_server->pid());
        // The full transfer would take about 4 s, so 700 ms falls well inside it.
        std::thread killer([pid] {
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
            ::kill(pid, SIGKILL);
        });
        QElapsedTimer t;
        t.start();
        const bool ok = c.upload_file_replacing(u8(m_work + "/up.jsn"), "TecParameter/cfg.jsn");
        // Before the first check, because returning with a thread not yet joined would end the
        // process. Leftovers are not checked in this test: with its server dead, the client has no
        // one to ask for the removal of the temporary.
        killer.join();
        QVERIFY(!ok);
        QVERIFY(!c.last_reply().is_positive());
        QVERIFY(t.elapsed() < kTimeoutMs + 4000);
        QCOMPARE(readFile(target), QByteArray("controller copy"));
    }

    void refusedLogin_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::newRow("wrong password") << kUser << "wrong";
        QTest::newRow("empty password") << kUser << "";
        QTest::newRow("wrong user") << "admin" << kPassword;
    }
    void refusedLogin()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QVERIFY(writeFile(m_store + "/Pendara/a.zip", "x"));
        QVERIFY(startServer());
        ftp::client c;
        const ftp::reply r = c.connect("127.0.0.1", m_server->port(), u8(user), u8(password));
        QVERIFY(!r.is_positive());
        // 530 is the server's own answer. Where no server has spoken, as in refusedHosts, the code
        // is 0.
        QVERIFY2(r.get_code() == 530, r.get_status_string().c_str());
        QVERIFY(!c.is_connected());
        // After a refused login each later request must come to nothing by itself, and the
        // download must not leave even an empty local file.
        QVERIFY(c.get_file_list("Pendara/", true).get_file_list().empty());
        QVERIFY(!c.exist_file("Pendara/a.zip"));
        QVERIFY(!c.download_file_auto(u8(m_work + "/a.zip"), "Pendara/a.zip"));
        QVERIFY(!QFile::exists(m_work + "/a.zip"));
    }

    void passwordNeverInTrace()
    {
        QVERIFY(writeFile(m_store + "/Pendara/a.zip", "x"));
        QVERIFY(startServer());
        // Declared outside the loop because both clients write to it by reference, and so that the
        // checks below see both sessions as one text.
        QStringList trace;
        // One password the server accepts and one it refuses, as the trace takes a different
        // course after each.
        for (const char* password : {kPassword, "Wr0ng-secret"}) {
            ftp::client c;
            c.set_trace([&trace](const std::string& line) {
                trace << QString::fromStdString(line);
            });
            c.connect("127.0.0.1", m_server->port(), kUser, password);
            c.get_file_list("Pendara/", true);
        }
        const QString all = trace.join('\n');
        QVERIFY2(all.contains("> USER robot"), qPrintable(all));
        // One masked line for each login. The count also shows that the request after the refused
        // login did not send the password again.
        QCOMPARE(trace.filter("> PASS ****").size(), 2);
        QVERIFY(!all.contains(kPassword));
        QVERIFY(!all.contains("Wr0ng-secret"));
        // Shows that the trace went on past the login, so the missing passwords are not due to an
        // empty trace.
        QVERIFY(all.contains("NLST"));
    }

    void fixedPortMappedToTestServer()
    {
        QVERIFY(writeFile(m_store + "/Pendara/a.zip", "x"));
        QVERIFY(startServer());
        ftp::client_settings s = ftp::get_client_settings();
        // The key is the port the caller names, the value the port really connected to: a connect
        // to 7777 arrives at the test server.
        s.portMap[7777] = m_server->port();
        ftp::set_client_settings(s);
        ftp::client c(0, 0, true);
        QVERIFY(c.connect("127.0.0.1", 7777, kUser, kPassword).is_positive());
        QCOMPARE(toList(c.get_file_list("./Pendara/", true).get_file_list()), QList<QByteArray>{"a.zip"});
    }

    void portMapFromEnvironment()
    {
        QVERIFY(startServer());
        // init has put its own values into the settings. They have to go first, so that the next
        // read takes the environment's.
        ftp::reset_client_settings();
        // The format is asked=real, with commas between pairs: for a server on port 40000 the text
        // is "21=1,7777=40000".
        qputenv("PENDARA_FTP_PORT_MAP", "21=1," + QByteArray::number(7777) + "="
                                            + QByteArray::number(m_server->port()));
        qputenv("PENDARA_FTP_TIMEOUT_MS", "1234");
        // The copy is taken while the variables are set, and they are removed before the first
        // check, so a failure here does not leak them into the next rows.
        const ftp::client_settings s = ftp::get_client_settings();
        qunsetenv("PENDARA_FTP_PORT_MAP");
        qunsetenv("PENDARA_FTP_TIMEOUT_MS");
        QCOMPARE(s.timeoutMs, 1234);
        QVERIFY(s.loopbackOnly); // PENDARA_SANDBOX is set
        QCOMPARE(s.portMap.at(7777), m_server->port());
        QCOMPARE(s.portMap.at(21), 1);
    }

    void refusedHosts_data()
    {
        QTest::addColumn<QString>("host");
        QTest::newRow("other machine in test mode") << "192.0.2.10";
        QTest::newRow("name of another machine") << "controller.example";
        // Begins with the loopback address but is not one: the whole text has to be judged, not
        // its start. Placed in a URL, it would be read as something other than a plain host.
        QTest::newRow("URL injection") << "127.0.0.1/x@192.0.2.10";
        QTest::newRow("empty") << "";
        QTest::newRow("space") << "127.0.0.1 ";
    }
    void refusedHosts()
    {
        QFETCH(QString, host);
        QElapsedTimer t;
        t.start();
        ftp::client c;
        const ftp::reply r = c.connect(u8(host), 7777, kUser, kPassword);
        QVERIFY(!r.is_positive());
        // 0 stands for no answer from any server, which together with the short time shows that
        // the refusal came from the client.
        QCOMPARE(r.get_code(), 0);
        QVERIFY(t.elapsed() < 500); // refused here, nothing was sent
    }

    void noServerFailsFast()
    {
        QElapsedTimer t;
        t.start();
        ftp::client c;
        // A port nobody listens on is refused by the kernel at once, so the call must come back
        // well inside the time-out and not use it up.
        const ftp::reply r = c.connect("127.0.0.1", closedPort(), kUser, kPassword);
        QVERIFY(!r.is_positive());
        // No server has spoken, so the text has to be the client's own.
        QVERIFY(!r.get_status_string().empty());
        QVERIFY(t.elapsed() < kTimeoutMs);
    }

    void silentPeerTimesOut_data()
    {
        QTest::addColumn<int>("clientTimeoutMs"); // 0: the process-wide setting
        QTest::newRow("setting") << 0;
        QTest::newRow("this client's own, shorter") << 700;
        QTest::newRow("this client's own, longer") << 2600;
    }
    void silentPeerTimesOut()
    {
        QFETCH(int, clientTimeoutMs);
        const int expected = clientTimeoutMs ? clientTimeoutMs : kTimeoutMs;
        // The connection comes about but the server's greeting never does, so the time-out has to
        // cover the wait for an answer and not just the connecting.
        SilentListener silent;
        QVERIFY(silent.port() > 0);
        QElapsedTimer t;
        t.start();
        ftp::client c;
        if (clientTimeoutMs)
            c.set_timeout_ms(clientTimeoutMs);
        const ftp::reply r = c.connect("127.0.0.1", silent.port(), kUser, kPassword);
        const qint64 ms = t.elapsed();
        QVERIFY(!r.is_positive());
        QCOMPARE(r.get_code(), 0);
        // For the three rows this allows 1400 to 5500, 600 to 4700 and 2500 to 6600 ms. The 100 ms
        // below the value leave room for a timer that ends slightly early.
        QVERIFY2(ms >= expected - 100 && ms < expected + 4000, qPrintable(QString::number(ms)));
        // Only for the 2600 ms row: it must have waited at least 2000 ms, so the process-wide 1500
        // ms did not cut in.
        if (clientTimeoutMs > kTimeoutMs)
            QVERIFY2(ms >= kTimeoutMs + 500, qPrintable(QString::number(ms)));
    }

    void serverLostMidSession_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<bool>("silent"); // true: still connected but answers nothing
        // The position of a name is the operation number in the switch of the test, so the two
        // orders must be kept the same.
        const char* names[] = {"list", "exists", "download", "upload"};
        for (int op = 0; op < 4; ++op) {
            QTest::addRow("%s, server falls silent", names[op]) << op << true;
            QTest::addRow("%s, server gone", names[op]) << op << false;
        }
    }
    void serverLostMidSession()
    {
        QFETCH(int, operation);
        QFETCH(bool, silent);
        QVERIFY(writeFile(m_store + "/Pendara/a.zip", "content"));
        QVERIFY(writeFile(m_work + "/up.dat", "up"));
        QVERIFY(writeFile(m_work + "/a.zip", "old"));
        QVERIFY(startServer());
        ftp::client c;
        QVERIFY(login(c).is_positive());
        // A request that works first, so that a later failure is due to the lost server and not to
        // the login or the path.
        QVERIFY(c.exist_file("Pendara/a.zip"));
        if (silent)
            m_server->pause();
        else
            m_server->kill();
        QElapsedTimer t;
        t.start();
        bool ok = true;
        switch (operation) {
        // A list counts as delivered when it holds a name, so `ok` means "the request got through"
        // in all four cases.
        case 0: ok = !c.get_file_list("Pendara/", true).get_file_list().empty(); break;
        case 1: ok = c.exist_file("Pendara/a.zip"); break;
        case 2: ok = c.download_file_auto(u8(m_work + "/a.zip"), "Pendara/a.zip"); break;
        case 3: ok = c.upload_file_auto(u8(m_work + "/up.dat"), "Pendara/up.dat"); break;
        }
        const qint64 ms = t.elapsed();
        // Ahead of the checks, since a failed one returns at once and would leave the server
        // paused for cleanup.
        m_server->resume();
        QVERIFY(!ok);
        QVERIFY(!c.last_reply().is_positive());
        QVERIFY2(ms < kTimeoutMs + 4000, qPrintable(QString::number(ms)));
        QCOMPARE(readFile(m_work + "/a.zip"), QByteArray("old"));
        // up.dat is the test's own file to upload. Anything more would be a temporary of the
        // broken download.
        QCOMPARE(leftovers(m_work, "a.zip"), QStringList{"up.dat"});
    }

    void serverGoneDuringDownload()
    {
        // A slow transfer, cut off by the server's end half-way.
        const QByteArray content = binaryContent(400000);
        QVERIFY(writeFile(m_store + "/Pendara/big.zip", content));
        const QString localPath = m_work + "/big.zip";
        QVERIFY(writeFile(localPath, "previous"));
        // 400000 bytes at 100000 a second take about 4 s. The kill comes after 0.7 s, and the
        // limit of 3.5 s below is shorter than the whole transfer.
        QVERIFY(startServer({"--max-rate", "100000"}));
        ftp::client c;
        QVERIFY(login(c).is_positive());
        const pid_t pid = static_cast<pid_t>(m_server->pid());
        std::thread killer([pid] {
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
            ::kill(pid, SIGKILL);
        });
        QElapsedTimer t;
        t.start();
        const bool ok = c.download_file_auto(u8(localPath), "Pendara/big.zip");
        // Joined before any check can return from the function.
        killer.join();
        QVERIFY(!ok);
        QVERIFY(t.elapsed() >= 600);  // it was under way when the server went
        QVERIFY(t.elapsed() < 3500); // and did not wait for the rest
        QCOMPARE(readFile(localPath), QByteArray("previous"));
        QCOMPARE(leftovers(m_work, "big.zip"), QStringList());
    }

    void activeModeTransfers()
    {
        const QByteArray content = binaryContent(20000);
        QVERIFY(writeFile(m_store + "/Pendara/a.zip", content));
        QVERIFY(startServer());
        // The first argument is the mode of the data connection: 1 is active, where the server
        // connects to the client, and 0 passive, where the client connects to the server.
        ftp::client c(1, 0, true);
        QCOMPARE(c.transfer_mode(), 1);
        QVERIFY(login(c).is_positive());
        QCOMPARE(toList(c.get_file_list("Pendara", true).get_file_list()), QList<QByteArray>{"a.zip"});
        QVERIFY(c.download_file_auto(u8(m_work + "/a.zip"), "Pendara/a.zip"));
        QCOMPARE(readFile(m_work + "/a.zip"), content);
    }

    // Servers that know only the older commands for the data connection: PASV instead of
    // EPSV, PORT instead of EPRT.  The refused one is asked once per session.
    void dataConnectionWithoutExtendedCommands_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("unknown");
        QTest::addColumn<QString>("older");
        QTest::newRow("passive, no EPSV") << 0 << "EPSV" << "PASV";
        QTest::newRow("active, no EPRT") << 1 << "EPRT" << "PORT";
    }
    void dataConnectionWithoutExtendedCommands()
    {
        QFETCH(int, mode);
        QFETCH(QString, unknown);
        QFETCH(QString, older);
        const QByteArray content = binaryContent(20000);
        QVERIFY(writeFile(m_store + "/Pendara/a.zip", content));
        QVERIFY(writeFile(m_work + "/up.zip", "operator's copy"));
        // 500 tells the client that the command is not known, which is its cue to use the older
        // one.
        QVERIFY(startServer({"--answer", unknown + "=500"}));
        QStringList trace;
        ftp::client c(mode, 0, true);
        c.set_trace([&trace](const std::string& line) { trace << QString::fromStdString(line); });
        QVERIFY(login(c).is_positive());
        QCOMPARE(toList(c.get_file_list("Pendara", true).get_file_list()), QList<QByteArray>{"a.zip"});
        QVERIFY(c.download_file_auto(u8(m_work + "/a.zip"), "Pendara/a.zip"));
        QCOMPARE(readFile(m_work + "/a.zip"), content);
        QVERIFY(c.upload_file_auto(u8(m_work + "/up.zip"), "Pendara/up.zip"));
        QCOMPARE(readFile(m_store + "/Pendara/up.zip"), QByteArray("operator's copy"));
        // The patterns start with "^> " so that they match lines the client sent and not replies
        // that mention the command. The refused command appears once although three requests need
        // a data connection; the older one appears three times, for the list, the download and the
        // upload.
        QCOMPARE(trace.filter(QRegularExpression("^> " + unknown)).size(), 1);
        QCOMPARE(trace.filter(QRegularExpression("^> " + older)).size(), 3);
    }

    // A session the server ended while it was idle (vsftpd's "421 Timeout.", then it hangs
    // up) is opened again, with a new login, by the next request, which goes through.
    void sessionEndedByTheServerIsOpenedAgain()
    {
        const QString why = VsftpdServer::unavailableReason();
        if (!why.isEmpty())
            QSKIP_PEER(qPrintable(why));
        QVERIFY(writeFile(m_store + "/Pendara/a.zip", "content"));
        VsftpdServer server;
        // The server ends a session after one idle second, so the test can wait for it.
        QVERIFY2(server.start(m_store, m_dir->filePath("vsftpd"), {"idle_session_timeout=1"}),
                 qPrintable(server.error()));
        QStringList trace;
        ftp::client c;
        c.set_timeout_ms(10000);
        c.set_trace([&trace](const std::string& line) { trace << QString::fromStdString(line); });
        QVERIFY(c.connect("127.0.0.1", server.port(), VsftpdServer::User, kPassword).is_positive());
        QVERIFY(c.exist_file("Pendara/a.zip"));
        // Waits on the kernel's table and not by asking the client, since a request would keep the
        // session busy. Once the server's close shows up there, the next request is certain to
        // meet a dead connection.
        QTRY_VERIFY_WITH_TIMEOUT(closedByServer(server.port()), 20000);
        QCOMPARE(int(c.file_presence("Pendara/a.zip")), int(ftp::presence::present));
        QVERIFY(c.download_file_auto(u8(m_work + "/a.zip"), "Pendara/a.zip"));
        QCOMPARE(readFile(m_work + "/a.zip"), QByteArray("content"));
        // The first login and the one after the server's hang-up. The presence question and the
        // download share the second session.
        QCOMPARE(trace.filter(QRegularExpression("^> USER ")).size(), 2);
    }

    void storeTakesPasswordFromFile()
    {
        const QString file = m_dir->filePath("ftp-password");
        // The line break at the end of the file is not part of the password: the login below sends
        // the text without it.
        QVERIFY(writeFile(file, "from-a-file\n"));
        QVERIFY(writeFile(m_store + "/Pendara/a.zip", "x"));
        // The environment holds another password: the file wins, and works.
        QVERIFY(startServer({"--password-file", file}));
        ftp::client c;
        // The password from the environment must be refused. The same client then connects again,
        // so a refused login does not spoil it.
        QVERIFY(!login(c).is_positive());
        QVERIFY(c.connect("127.0.0.1", m_server->port(), kUser, "from-a-file").is_positive());
        QVERIFY(c.exist_file("Pendara/a.zip"));
    }

    void fullListing()
    {
        QVERIFY(writeFile(m_store + "/Pendara/a b.zip", "12345"));
        QVERIFY(startServer());
        ftp::client c;
        QVERIFY(login(c).is_positive());
        // With false the client returns the server's whole lines and does not cut them down to
        // names.
        const ftp::file_list_reply r = c.get_file_list("Pendara/", false);
        QVERIFY(r.is_positive());
        QCOMPARE(r.get_file_list().size(), size_t(1));
        const QString line = QString::fromStdString(r.get_file_list()[0]);
        // The size column must read 5 for the five bytes written, with a space on both sides so
        // that a 5 in a date or time like 15:05 does not count. The name comes last, with its own
        // space kept.
        QVERIFY2(line.endsWith(" a b.zip") && line.contains(" 5 "), qPrintable(line));
    }
};

// The test class is defined in this source file and not in a header, so the output of moc is
// included after it, where the class is complete.
PENDARA_PEER_QTEST_GUILESS_MAIN(TestFtpClient)
#include "tst_ftpclient.moc"
