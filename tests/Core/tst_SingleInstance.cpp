/*
 * Tests the lock that admits one running copy per program path, using real processes for the
 * competing copy. The executable plays both parts: main() normally runs the test class, but with
 * --hold it becomes a holder that takes the lock, reports the result on standard output and lives
 * until its input closes. A case starts a holder through QProcess, tries the lock itself and
 * compares the returned code, or it sets up a folder, link or environment and checks what becomes
 * of the lock there. The cases share one temporary folder, so leftovers can reach the next case.
 */
#include "SingleInstance.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include "SandboxDir.h"

#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cstdio>
#include <future>
#include <iostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace Pendara;

namespace {

// Second real process: "--hold <program path> <lock folder>" takes the lock, prints the result
// and keeps the lock until its standard input closes.
int holdLock(const QString& programPath, const QString& lockFolder)
{
    SingleInstanceOptions options;
    options.programPath = programPath;
    options.lockFolder = lockFolder;
    const int result = acquireSingleInstance(options);
    std::printf("%d\n", result);
    // Standard output is a pipe here and so fully buffered; without the flush the line would stay
    // in this process while startHolder() waits for it.
    std::fflush(stdout);
    std::string line;
    // Blocks until the parent closes its end of the pipe or sends a line. A refused process waits
    // here too, so stopHolder() ends it the same way.
    std::getline(std::cin, line);
    return 0;
}

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir{sandboxTempTemplate()};
    int m_counter = 0;

    QString lockFolder() const { return m_dir.filePath(QStringLiteral("run")); }

    // A program path of its own for every case: this process keeps every lock it takes.
    QString freshProgramPath() { return QStringLiteral("/opt/pendant%1/bin/Pendara").arg(++m_counter); }

    SingleInstanceOptions options(const QString& programPath, const QString& waitFlag = QString())
    {
        SingleInstanceOptions o;
        o.programPath = programPath;
        o.lockFolder = lockFolder();
        o.waitFlagPath = waitFlag;
        o.pollMs = 50;
        return o;
    }

    // Starts a holder process and waits until it holds the lock.
    bool startHolder(QProcess& holder, const QString& programPath)
    {
        // The test program starts itself; the three arguments make argc 4 in the child, which is
        // what main() looks for.
        holder.start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--hold"), programPath, lockFolder()});
        // A started child may not have tried the lock yet. Its first output shows that the attempt
        // is over, so the caller can compete for the lock without a race.
        if (!holder.waitForStarted(5000) || !holder.waitForReadyRead(5000))
            return false;
        // Only a printed 0 counts, so a holder that was itself refused fails the case here.
        return holder.readLine().trimmed() == "0";
    }

    // Closing the write channel ends the getline() in holdLock(), so the child leaves by itself.
    // If that takes more than 5 s it is killed, and the second wait collects the end of the
    // process.
    static void stopHolder(QProcess& holder)
    {
        holder.closeWriteChannel();
        if (!holder.waitForFinished(5000))
            holder.kill();
        holder.waitForFinished(5000);
    }

private slots:
    void secondCopyOfTheSameProgramIsRefused()
    {
        const QString program = freshProgramPath();
        QProcess holder;
        QVERIFY(startHolder(holder, program));
        QCOMPARE(acquireSingleInstance(options(program)), int(InstanceAlreadyRuns));
        stopHolder(holder);
    }

    void copyFromAnotherPathRuns()
    {
        const QString program = freshProgramPath();
        QProcess holder;
        QVERIFY(startHolder(holder, program));
        QCOMPARE(acquireSingleInstance(options(program + QStringLiteral("-copy"))), int(InstanceIsOnly));
        stopHolder(holder);
    }

    void lockIsFreedWhenTheHolderEnds_data()
    {
        QTest::addColumn<bool>("killed");
        QTest::newRow("exits") << false;
        // This holder gets no chance to run any code on its way out, so the lock must not depend
        // on an orderly exit.
        QTest::newRow("killed") << true;
    }

    void lockIsFreedWhenTheHolderEnds()
    {
        QFETCH(bool, killed);
        const QString program = freshProgramPath();
        QProcess holder;
        QVERIFY(startHolder(holder, program));
        if (killed) {
            holder.kill();
            // kill() only sends the signal; the lock may be held until the process has really
            // ended, hence the wait before the next attempt.
            QVERIFY(holder.waitForFinished(5000));
        } else {
            stopHolder(holder);
        }
        QCOMPARE(acquireSingleInstance(options(program)), int(InstanceIsOnly));
        // And this process now holds it against a further copy.
        QProcess another;
        // startHolder() cannot serve here: it treats anything but 0 as a failure, and this child
        // is expected to be refused.
        another.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--hold"), program, lockFolder()});
        QVERIFY(another.waitForReadyRead(5000));
        QCOMPARE(another.readLine().trimmed(), QByteArray("-1"));
        stopHolder(another);
    }

    void waitFlagWaitsForThePreviousCopy()
    {
        const QString program = freshProgramPath();
        const QString flag = m_dir.filePath(QStringLiteral("wait.flag"));
        QProcess holder;
        QVERIFY(startHolder(holder, program));
        QFile marker(flag);
        QVERIFY(marker.open(QIODevice::WriteOnly));
        marker.close();

        // The call blocks while the holder lives, so it gets a thread of its own and the test
        // thread stays free to watch the flag and stop the holder.
        auto waiting = std::async(std::launch::async, [&] {
            return acquireSingleInstance(options(program, flag));
        });
        // The flag is consumed at once, but the lock only comes when the holder has gone.
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(flag), 5000);
        // 300 ms spans about six polls of 50 ms, so the call has had several chances to return too
        // early.
        QCOMPARE(waiting.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
        stopHolder(holder);
        QCOMPARE(waiting.wait_for(std::chrono::seconds(5)), std::future_status::ready);
        QCOMPARE(waiting.get(), int(InstanceIsOnly));
    }

    void laterStartWithoutFlagIsRefusedAgain()
    {
        const QString program = freshProgramPath();
        const QString flag = m_dir.filePath(QStringLiteral("wait.flag"));
        // The case before uses the same flag path, and Qt Test runs the cases in the order of
        // declaration. A leftover flag would ask this start to wait instead of being refused.
        QVERIFY(!QFile::exists(flag));
        QProcess holder;
        QVERIFY(startHolder(holder, program));
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(acquireSingleInstance(options(program, flag)), int(InstanceAlreadyRuns));
        // The limit tells a refusal at once from one that comes only after waiting for the holder.
        QVERIFY(timer.elapsed() < 1000);
        stopHolder(holder);
    }

    void lockThatCannotBeCreated()
    {
        // The lock folder would have to be made below a plain file.
        const QString file = m_dir.filePath(QStringLiteral("plain"));
        QFile plain(file);
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        SingleInstanceOptions o = options(freshProgramPath());
        // Making a folder below a plain file fails for root as well, so the case does not depend
        // on who runs it.
        o.lockFolder = file + QStringLiteral("/run");
        QCOMPARE(acquireSingleInstance(o), int(InstanceLockFailed));
    }

    void lockFolderAndFileArePrivate()
    {
        const QString folder = m_dir.filePath(QStringLiteral("private-run"));
        SingleInstanceOptions o = options(freshProgramPath());
        o.lockFolder = folder;
        QCOMPARE(acquireSingleInstance(o), int(InstanceIsOnly));
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(folder).constData(), &st), 0);
        // st_mode also carries the file type; the mask leaves just the permission bits.
        QCOMPARE(int(st.st_mode & 0777), 0700);
        const QString file = folder + QLatin1Char('/') + singleInstanceLockName(o.programPath);
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0600);
    }

    // What another local user could prepare in a shared folder is refused, not followed, and
    // the refusal names the place and what is wrong with it (not "another copy runs").
    void unsafeLockPlacesAreRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("folder others may write") << "open folder" << "other users may write into it";
        QTest::newRow("folder is a link") << "folder link" << "not a folder (a link or a file)";
        QTest::newRow("lock file is a link") << "file link" << "the lock file is a link";
        // This uid fits only a run as root. For a plain user the case replaces the expected reason
        // with one that names the owner of "/".
        QTest::newRow("folder of another user") << "foreign folder" << "owned by another user (uid 65534)";
    }

    void unsafeLockPlacesAreRefused()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        // Each row gets a fresh folder in place of XXXXXX, so "run" and "target" of one row never
        // meet those of another.
        QTemporaryDir place(m_dir.filePath(QStringLiteral("XXXXXX")));
        const QString folder = place.filePath(QStringLiteral("run"));
        SingleInstanceOptions o = options(freshProgramPath());
        o.lockFolder = folder;
        const QString lockFile = folder + QLatin1Char('/') + singleInstanceLockName(o.programPath);
        const QString target = place.filePath(QStringLiteral("target"));
        QString where = folder;
        if (kind == "open folder") {
            QVERIFY(QDir().mkdir(folder));
            // The mode is set separately because mkdir is subject to the umask: with 022 the
            // folder would end up as 0755 and not be writable by others.
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0777) == 0);
        } else if (kind == "folder link") {
            QVERIFY(QDir().mkdir(target));
            // The target is private and belongs to this user, so the link itself is the only thing
            // left to refuse.
            QVERIFY(::chmod(QFile::encodeName(target).constData(), 0700) == 0);
            QVERIFY(QFile::link(target, folder));
        } else if (kind == "foreign folder") {
            // Only root can give a folder away; a plain user meets one in the file system's
            // root, which is root's.
            if (::geteuid() == 0) {
                QVERIFY(QDir().mkdir(folder));
                QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0700) == 0);
                QVERIFY(::chown(QFile::encodeName(folder).constData(), 65534, 65534) == 0);
            } else {
                struct stat top;
                QCOMPARE(::stat("/", &top), 0);
                // If this user owned "/", it would not be a foreign folder, and the expected
                // refusal would have no ground.
                QVERIFY(top.st_uid != ::geteuid());
                o.lockFolder = where = QStringLiteral("/");
                reason = QStringLiteral("owned by another user (uid %1)").arg(top.st_uid);
            }
        } else {
            QVERIFY(QDir().mkdir(folder));
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0700) == 0);
            // The target is never created, so the link dangles. Creating the lock file through it
            // would make the target appear, which the last check would notice.
            QVERIFY(QFile::link(target, lockFile));
            where = lockFile;
        }
        SingleInstanceFailure failure;
        QCOMPARE(acquireSingleInstance(o, &failure), int(InstanceLockFailed));
        QCOMPARE(failure.place, where);
        QCOMPARE(failure.reason, reason);
        if (kind == "file link")
            QVERIFY(!QFile::exists(target)); // the link was not followed
    }

    // Without a sandbox or a runtime folder the lock lives in the user's own home, where no
    // other user can make the folder first; never in a shared folder such as /tmp.
    void withoutSandboxOrRuntimeFolderTheUsersOwnHome()
    {
        const QByteArray sandbox = qgetenv("PENDARA_SANDBOX");
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        const QByteArray home = qgetenv("HOME");
        const QString fakeHome = m_dir.filePath(QStringLiteral("home"));
        QVERIFY(QDir().mkpath(fakeHome));
        qunsetenv("PENDARA_SANDBOX");
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("HOME", QFile::encodeName(fakeHome));
        // The defaults are worked out while the variables are changed. The variables are put back
        // before the result is compared, because a failing QCOMPARE leaves the function at once
        // and would pass the changed environment on to later cases.
        SingleInstanceOptions o = defaultSingleInstanceOptions();
        if (!sandbox.isEmpty())
            qputenv("PENDARA_SANDBOX", sandbox);
        if (!runtime.isEmpty())
            qputenv("XDG_RUNTIME_DIR", runtime);
        qputenv("HOME", home);
        QCOMPARE(o.lockFolder, fakeHome + QStringLiteral("/.cache/Pendara"));
        // The folders are made on the way, the last one private.
        o.programPath = freshProgramPath();
        QCOMPARE(acquireSingleInstance(o), int(InstanceIsOnly));
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(o.lockFolder).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0700);
    }

    void lockName_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        // Both kinds of separator become "#", the colon of the drive stays, and ".lock" is added
        // after any extension.
        QTest::newRow("unix") << QStringLiteral("/opt/a/Pendara") << QStringLiteral("#opt#a#Pendara.lock");
        QTest::newRow("windows") << QStringLiteral("C:\\tp\\Pendara.exe") << QStringLiteral("C:#tp#Pendara.exe.lock");
    }

    void lockName()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QCOMPARE(singleInstanceLockName(path), name);
    }

    void longPathsGetDistinctShortNames()
    {
        // Each path has 302 characters, so merely replacing its separators would exceed the 255
        // bytes that common Linux file systems allow for one name.
        const QString a = QStringLiteral("/x") + QString(300, QLatin1Char('a'));
        const QString b = QStringLiteral("/x") + QString(300, QLatin1Char('b'));
        QVERIFY(singleInstanceLockName(a).size() < 255);
        QVERIFY(singleInstanceLockName(a) != singleInstanceLockName(b));
        // Taking both locks shows that the shortened names also work as real file names.
        QCOMPARE(acquireSingleInstance(options(a)), int(InstanceIsOnly));
        QCOMPARE(acquireSingleInstance(options(b)), int(InstanceIsOnly));
    }

    void defaultsStayInTheSandbox()
    {
        const QByteArray sandbox = qgetenv("PENDARA_SANDBOX");
        if (sandbox.isEmpty())
            QSKIP("runs under CTest, which sets the sandbox");
        const SingleInstanceOptions o = defaultSingleInstanceOptions();
        QCOMPARE(o.lockFolder, QString::fromLocal8Bit(sandbox) + QStringLiteral("/run"));
        QCOMPARE(o.waitFlagPath, QStringLiteral("./wait.flag"));
        QCOMPARE(o.programPath, QCoreApplication::applicationFilePath());
    }
};

int main(int argc, char** argv)
{
    // Has to exist before the cases run, since they ask it for the path of this executable.
    QCoreApplication app(argc, argv);
    // Decided before qExec(), which would reject --hold as an unknown option.
    if (argc == 4 && QByteArray(argv[1]) == "--hold")
        return holdLock(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    TestSingleInstance test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_SingleInstance.moc"
