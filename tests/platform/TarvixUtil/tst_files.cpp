// File and folder helpers on real files, and their refusal of paths outside the sandbox.

#include "TestFiles.h"

#include <TarvixUtil/FileSystem.h>
#include <TarvixUtil/ReplacingFile.h>
#include <TarvixUtil/Sandbox.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Restores the working folder and the sandbox variable when a test ends.
struct Scope
{
    // Both values are taken when the object is made, so it has to be made before the folder or the
    // variable is changed.
    QString cwd = QDir::currentPath();
    QByteArray sandbox = qgetenv("PENDARA_SANDBOX");
    ~Scope()
    {
        QDir::setCurrent(cwd);
        qputenv("PENDARA_SANDBOX", sandbox);
    }
};
} // namespace

// Runs the helpers on real files in a fresh temporary folder that holds two neighbours: "box", to
// which init narrows the sandbox, and "outside", which the helpers must not touch. The working
// folder is box/work, so the relative paths in the data tables start there. QtTest calls the data
// functions before init, when neither folder is known yet, so the tables use the placeholders ABS
// and OUT for absolute paths and the tests fill them in.
class TestFiles : public QObject
{
    Q_OBJECT

    QTemporaryDir* m_dir = nullptr;
    QString m_box;     // the sandbox of each test
    QString m_outside; // a folder beside it, inside the test's own folder
    // A pointer, so that cleanup can choose the moment of the restore: before the temporary folder
    // is removed.
    Scope* m_scope = nullptr;

    QString box(const QString& rel) const { return m_box + "/" + rel; }

private slots:
    void init()
    {
        // The outer sandbox, as set for the whole run. Without it the test stops here and makes no
        // files anywhere.
        const QString base = QString::fromLocal8Bit(qgetenv("PENDARA_SANDBOX"));
        QVERIFY(!base.isEmpty());
        // QTemporaryDir does not create missing parent folders, so the base has to exist first.
        QDir().mkpath(base);
        m_dir = new QTemporaryDir(base + "/files-XXXXXX");
        QVERIFY(m_dir->isValid());
        m_box = m_dir->filePath("box");
        m_outside = m_dir->filePath("outside");
        QVERIFY(QDir().mkpath(m_box + "/work"));
        QVERIFY(QDir().mkpath(m_outside));
        // Has to come before the next two changes, as it records the values that cleanup puts
        // back.
        m_scope = new Scope;
        // Narrow the sandbox to "box", so that "outside" is a real place beyond it.
        qputenv("PENDARA_SANDBOX", QFile::encodeName(m_box));
        QVERIFY(QDir::setCurrent(box("work")));
        // The list of refusals outlives a single test; it is emptied so that a test can demand an
        // exact count.
        TarvixUtil::sandbox::clearRefusals();
    }

    void cleanup()
    {
        // The scope goes first, which moves the process out of the folder that is deleted next. If
        // init stopped early, both pointers are null and deleting them does nothing.
        delete m_scope;
        m_scope = nullptr;
        delete m_dir;
        m_dir = nullptr;
    }

    void existence_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("file");
        QTest::addColumn<bool>("folder");
        QTest::newRow("regular file") << "f.txt" << true << false;
        QTest::newRow("relative with ./") << "./f.txt" << true << false;
        QTest::newRow("non-ASCII name") << "配置 文件.json" << true << false;
        QTest::newRow("folder") << "sub" << false << true;
        QTest::newRow("link to file") << "link-f" << true << false;
        QTest::newRow("link to folder") << "link-d" << false << true;
        // Links are followed, so a link whose target is missing counts as neither file nor folder.
        QTest::newRow("dangling link") << "dangling" << false << false;
        QTest::newRow("missing") << "missing" << false << false;
        QTest::newRow("empty") << "" << false << false;
    }
    void existence()
    {
        QFETCH(QString, path);
        QFETCH(bool, file);
        QFETCH(bool, folder);
        QVERIFY(writeFile(box("work/f.txt"), "x"));
        QVERIFY(writeFile(box("work/配置 文件.json"), "x"));
        QVERIFY(QDir().mkpath(box("work/sub")));
        // The targets are relative and are resolved from the folder that holds the link, here
        // box/work.
        QVERIFY(QFile::link("f.txt", box("work/link-f")));
        QVERIFY(QFile::link("sub", box("work/link-d")));
        QVERIFY(QFile::link("nothing", box("work/dangling")));
        QCOMPARE(TarvixUtil::FileExist(u8(path)), file);
        QCOMPARE(TarvixUtil::DirectoryExist(u8(path)), folder);
    }

    void writeThenRead_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty") << "a.dat" << QByteArray();
        QTest::newRow("line ends and every byte") << "a.dat" << binaryContent(300);
        // Three mebibytes and 7 bytes: large enough for many blocks, with an odd rest at the end.
        QTest::newRow("large") << "big.dat" << QByteArray(3 * 1024 * 1024 + 7, 'z');
        QTest::newRow("non-ASCII name") << "标定 配置.jsn" << QByteArray("{}\r\n");
        QTest::newRow("absolute inside") << "ABS/tmp/x.dat" << QByteArray("abs");
    }
    void writeThenRead()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, content);
        if (path.startsWith("ABS/")) {
            // Cuts off the four characters "ABS/", so "ABS/tmp/x.dat" becomes tmp/x.dat inside the
            // box, as an absolute path.
            path = box(path.mid(4));
            QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        }
        // Longer than contents such as "abs", so a second write that did not drop the old text
        // would leave its tail behind.
        QVERIFY(TarvixUtil::WriteAllTextToFile(u8(path), "old content, longer than some"));
        QVERIFY(TarvixUtil::WriteAllTextToFile(u8(path), content.toStdString()));
        QCOMPARE(readFile(path), content);
        // Starts filled, so that a read which appends instead of replacing would show, above all
        // for the empty file.
        std::string back = "preset";
        QVERIFY(TarvixUtil::ReadAllTextFromFile(u8(path), back));
        QCOMPARE(QByteArray::fromStdString(back), content);
        // No temporary file is left beside it.
        QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QFileInfo(path).fileName()});
    }

    void replacingKeepsFileMode()
    {
        QVERIFY(writeFile(box("work/m.dat"), "x"));
        QCOMPARE(::chmod("m.dat", 0640), 0);
        // The writer puts a new file in the old one's place, so the mode has to be carried over on
        // purpose; 0640 differs from the 0644 of a fresh file and would show a loss.
        QVERIFY(TarvixUtil::WriteAllTextToFile("m.dat", "new"));
        QVERIFY(TarvixUtil::WriteAllTextToFile("fresh.dat", "new"));
        struct stat st;
        QCOMPARE(::stat("m.dat", &st), 0);
        // The mask drops the file-type bits that st_mode also holds and leaves the permission
        // bits.
        QCOMPARE(int(st.st_mode & 07777), 0640);
        QCOMPARE(::stat("fresh.dat", &st), 0);
        QCOMPARE(int(st.st_mode & 07777), 0644);
    }

    void failedWriteAndReadChangeNothing_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("folder missing") << "nowhere/x.dat";
        QTest::newRow("path is a folder") << "sub";
        QTest::newRow("empty path") << "";
    }
    void failedWriteAndReadChangeNothing()
    {
        QFETCH(QString, path);
        QVERIFY(QDir().mkpath(box("work/sub")));
        QVERIFY(!TarvixUtil::WriteAllTextToFile(u8(path), "data"));
        // The writer must not create the missing folder on its own.
        QVERIFY(!QFile::exists(box("work/nowhere")));
        QVERIFY(QFileInfo(box("work/sub")).isDir());
        std::string out = "preset";
        QVERIFY(!TarvixUtil::ReadAllTextFromFile(u8(path), out));
        // A failed read leaves the caller's string as it was, so a default set beforehand
        // survives.
        QCOMPARE(out, std::string("preset"));
    }

    // A writer killed part-way leaves its temporary beside the target; the next write of the
    // same target through any of the replacing writers removes it once it is old, but never
    // one that a live writer still holds, one younger than a minute, or another file's.
    void staleTemporariesOfAKilledWriterGo_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::newRow("WriteAllTextToFile") << "write";
        QTest::newRow("FileCopy") << "copy";
    }
    void staleTemporariesOfAKilledWriterGo()
    {
        QFETCH(QString, writer);
        const QString target = box("work/conveyor.json");
        QVERIFY(writeFile(target, "old"));
        // A real writer, killed while it writes.
        QProcess killed;
        // Starts this same program again; main sees the flag and becomes the writer. It runs
        // before the live writer below is made, because it expects to find just one temporary for
        // the target.
        killed.start(QCoreApplication::applicationFilePath(), {"--write-and-hang", target});
        // The child prints its line only after it has written its part, so the kill cannot come
        // too early.
        QVERIFY(killed.waitForReadyRead(10000));
        const QString stale = QString::fromLocal8Bit(killed.readLine().trimmed());
        // On Unix this is a signal that cannot be caught, so no destructor runs in the child and
        // its temporary stays behind.
        killed.kill();
        QVERIFY(killed.waitForFinished(10000));
        QVERIFY2(QFileInfo(stale).fileName().startsWith("conveyor.json.part-"), qPrintable(stale));
        QCOMPARE(readFile(stale), QByteArray("half of"));
        // Sets the modification time back by 3600 seconds, well past the one-minute limit. Setting
        // the time needs an open file.
        auto age = [](const QString& path) {
            QFile file(path);
            return file.open(QIODevice::ReadWrite)
                   && file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
        };
        // A live writer's temporary (made before the killed one's is old: a writer sweeps
        // when it starts), a fresh one, and a stale one of another file.
        TarvixUtil::ReplacingFile live(u8(target));
        QVERIFY(live.isOpen() && live.write("live", 4));
        QStringList temps = QDir(box("work")).entryList({"conveyor.json.part-*"}, QDir::Files);
        QCOMPARE(temps.size(), 2);
        // The listing holds the killed writer's temporary and the live one's in no known order, so
        // the held file is the one that is not the stale one.
        const QString held = box("work/" + (QFileInfo(stale).fileName() == temps.at(0) ? temps.at(1) : temps.at(0)));
        // Both get the same age, so only the live writer's hold can make the difference between
        // them.
        QVERIFY(age(stale) && age(held));
        // Nobody holds this one; only its youth protects it.
        const QString fresh = box("work/conveyor.json.part-Ab12Cd");
        // Old and not held, but it belongs to vision.json, so a write of conveyor.json has to
        // leave it alone.
        const QString other = box("work/vision.json.part-Ef34Gh");
        QVERIFY(writeFile(fresh, "x") && writeFile(other, "x") && age(other));

        if (writer == "write") {
            QVERIFY(TarvixUtil::WriteAllTextToFile(u8(target), "new"));
        } else {
            // Made with the tests' own helper, so that FileCopy is the only replacing writer at
            // work in this row.
            QVERIFY(writeFile(box("work/source.json"), "new"));
            QVERIFY(TarvixUtil::FileCopy(u8(box("work/source.json")), u8(target), false));
        }
        QCOMPARE(readFile(target), QByteArray("new"));
        QVERIFY(!QFile::exists(stale));
        QVERIFY(QFile::exists(held));
        QVERIFY(QFile::exists(fresh));
        QVERIFY(QFile::exists(other));
    }

    void copy_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("failIfExists");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QByteArray>("targetAfter");
        QTest::newRow("to a new file") << "src.dat" << "new.dat" << false << true << binaryContent(300);
        QTest::newRow("over an existing file") << "src.dat" << "old.dat" << false << true
                                               << binaryContent(300);
        // With the flag set an existing target makes the copy fail and keeps its content; the row
        // after the next shows that the same flag does not hinder a new file.
        QTest::newRow("existing file kept when asked") << "src.dat" << "old.dat" << true << false
                                                       << QByteArray("old");
        QTest::newRow("to a new file when asked") << "src.dat" << "new.dat" << true << true
                                                  << binaryContent(300);
        QTest::newRow("source missing") << "missing.dat" << "old.dat" << false << false
                                        << QByteArray("old");
        QTest::newRow("source is a folder") << "sub" << "old.dat" << false << false
                                            << QByteArray("old");
        // The expected text is what readFile gives for a file that cannot be opened, so this row
        // demands that no target was made.
        QTest::newRow("into a missing folder") << "src.dat" << "nowhere/x.dat" << false << false
                                               << QByteArray("<unreadable>");
        QTest::newRow("non-ASCII") << "src.dat" << "备份 文件.bk" << false << true << binaryContent(300);
    }
    void copy()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, failIfExists);
        QFETCH(bool, ok);
        QFETCH(QByteArray, targetAfter);
        QVERIFY(writeFile(box("work/src.dat"), binaryContent(300)));
        QVERIFY(writeFile(box("work/old.dat"), "old"));
        QVERIFY(QDir().mkpath(box("work/sub")));
        QCOMPARE(TarvixUtil::FileCopy(u8(from), u8(to), failIfExists), ok);
        QCOMPARE(readFile(box("work/" + to)), targetAfter);
        // The source must stay whole in every row, also when the copy fails.
        QCOMPARE(readFile(box("work/src.dat")), binaryContent(300));
    }

    void deleteFile_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("ok");
        QTest::newRow("file") << "f.dat" << true;
        QTest::newRow("missing") << "missing.dat" << false;
        QTest::newRow("folder") << "sub" << false;
        QTest::newRow("empty") << "" << false;
    }
    void deleteFile()
    {
        QFETCH(QString, path);
        QFETCH(bool, ok);
        QVERIFY(writeFile(box("work/f.dat"), "x"));
        QVERIFY(writeFile(box("work/sub/inner"), "x"));
        QCOMPARE(TarvixUtil::FileDelete(u8(path)), ok);
        // Covers all rows in one check: the file is gone only in the row that names it, and every
        // other path must leave it.
        QCOMPARE(QFile::exists(box("work/f.dat")), path != "f.dat");
        QVERIFY(QFile::exists(box("work/sub/inner")));
    }

    void deleteFolder_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("ok");
        // The path that must have vanished, or empty when nothing may. It has no trailing slash,
        // even where the path handed to the function does.
        QTest::addColumn<QString>("gone");
        QTest::newRow("tree") << "log/operation" << true << "log/operation";
        QTest::newRow("trailing slash") << "log/operation/" << true << "log/operation";
        QTest::newRow("missing") << "log/none" << false << "";
        QTest::newRow("a file") << "log/file.txt" << false << "";
        // A link is refused outright: neither the link's target nor its content may be deleted
        // through it.
        QTest::newRow("link to a folder") << "link" << false << "";
        QTest::newRow("working folder") << "." << false << "";
        QTest::newRow("working folder with slash") << "./" << false << "";
        QTest::newRow("parent") << ".." << false << "";
        // Leads back to the working folder by a detour, so comparing the text with "." and ".."
        // alone would not catch it.
        QTest::newRow("parent of a sub folder") << "log/.." << false << "";
        QTest::newRow("root") << "/" << false << "";
        QTest::newRow("empty") << "" << false << "";
    }
    void deleteFolder()
    {
        QFETCH(QString, path);
        QFETCH(bool, ok);
        QFETCH(QString, gone);
        // The working folder is box/work/deep, so that "." and ".." lie inside the sandbox:
        // only the guard itself stands between them and deletion.
        QVERIFY(QDir().mkpath(box("work/deep")));
        QVERIFY(QDir::setCurrent(box("work/deep")));
        QVERIFY(writeFile(box("work/deep/log/operation/2026/a.log"), "x"));
        QVERIFY(writeFile(box("work/deep/log/operation/b.log"), "x"));
        QVERIFY(writeFile(box("work/deep/log/file.txt"), "x"));
        QVERIFY(writeFile(box("work/target/keep"), "x"));
        QVERIFY(QFile::link(box("work/target"), box("work/deep/link")));
        QCOMPARE(TarvixUtil::DirectoryDelete(u8(path)), ok);
        if (!gone.isEmpty())
            QVERIFY(!QFile::exists(box("work/deep/" + gone)));
        QVERIFY(QFile::exists(box("work/deep/log/file.txt")));
        QVERIFY(QFile::exists(box("work/target/keep")));
        // The file lies in the one tree that the successful rows delete, so it must exist exactly
        // when the call was refused.
        QCOMPARE(QFile::exists(box("work/deep/log/operation/b.log")), !ok);
    }

    void refusedOutsideSandbox_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<QString>("path"); // below the test folder; OUT = the folder beyond
        QTest::newRow("write, absolute") << 0 << "OUT/victim.txt";
        // From box/work two steps up lead to the folder that holds both neighbours, and from there
        // into "outside".
        QTest::newRow("write, climbing out") << 0 << "../../outside/victim.txt";
        QTest::newRow("write through a link") << 0 << "escape/victim.txt";
        QTest::newRow("write to a link to a file outside") << 0 << "escape-file";
        QTest::newRow("copy onto") << 1 << "OUT/victim.txt";
        QTest::newRow("delete file") << 2 << "OUT/victim.txt";
        QTest::newRow("delete file through a link") << 2 << "escape/victim.txt";
        QTest::newRow("delete folder") << 3 << "OUT/folder";
        QTest::newRow("delete folder through a link") << 3 << "escape/folder";
        QTest::newRow("delete the folder beyond") << 3 << "OUT";
    }
    void refusedOutsideSandbox()
    {
        QFETCH(int, operation);
        QFETCH(QString, path);
        // Filled in here because the folder gets its name only in init, after the table was built.
        path.replace("OUT", m_outside);
        QVERIFY(writeFile(m_outside + "/victim.txt", "precious"));
        QVERIFY(writeFile(m_outside + "/folder/inner.txt", "precious"));
        QVERIFY(writeFile(box("work/src.dat"), "new"));
        QVERIFY(QFile::link(m_outside, box("work/escape")));
        QVERIFY(QFile::link(m_outside + "/victim.txt", box("work/escape-file")));
        // Starts as true, so a row with an operation number the switch does not handle fails
        // instead of passing as a refusal.
        bool done = true;
        switch (operation) {
        case 0: done = TarvixUtil::WriteAllTextToFile(u8(path), "new"); break;
        case 1: done = TarvixUtil::FileCopy("src.dat", u8(path), false); break;
        case 2: done = TarvixUtil::FileDelete(u8(path)); break;
        case 3: done = TarvixUtil::DirectoryDelete(u8(path)); break;
        }
        QVERIFY(!done);
        QCOMPARE(readFile(m_outside + "/victim.txt"), QByteArray("precious"));
        QCOMPARE(readFile(m_outside + "/folder/inner.txt"), QByteArray("precious"));
        // Hidden files are listed too, so a temporary left beside the victim by a refused write
        // would show.
        QCOMPARE(QDir(m_outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 (QStringList{"folder", "victim.txt"}));
        // Exactly one: the refusal has to come from the sandbox check and be recorded once, not
        // from some other error.
        QCOMPARE(TarvixUtil::sandbox::refusals().size(), size_t(1));
    }

    void allowedInsideSandbox()
    {
        QVERIFY(TarvixUtil::WriteAllTextToFile(u8(box("x.txt")), "in"));
        // Climbs out of the working folder but only up to the box itself, so it is still inside.
        QVERIFY(TarvixUtil::WriteAllTextToFile("../y.txt", "in"));
        QVERIFY(TarvixUtil::FileCopy("../y.txt", "z.txt", false));
        QVERIFY(TarvixUtil::FileDelete(u8(box("x.txt"))));
        QVERIFY(TarvixUtil::sandbox::refusals().empty());
        // Without a sandbox (the pendant) the same paths are not checked at all.
        qunsetenv("PENDARA_SANDBOX");
        // Only asks whether the path would be allowed; nothing is written there. The variable
        // comes back in cleanup.
        QVERIFY(TarvixUtil::sandbox::allows(u8(m_outside + "/anything")));
        QVERIFY(TarvixUtil::sandbox::root().empty());
    }

    void fileNameWithoutExtension_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::newRow("pendant USB") << "/media/usb/Demo.prj" << "Demo";
        // A backslash separates folders here on every system, since project paths may come from a
        // PC.
        QTest::newRow("PC drive") << "D:\\projects\\Demo.prj" << "Demo";
        QTest::newRow("mixed separators") << "D:/a\\b/Welding Line.prj" << "Welding Line";
        // Only the part after the last dot is cut off.
        QTest::newRow("two dots") << "/x/archive.tar.gz" << "archive.tar";
        QTest::newRow("no extension") << "/x/README" << "README";
        // The dot is looked for in the file name alone; otherwise the result would be cut inside
        // the folder name.
        QTest::newRow("dot in folder only") << "/x.y/README" << "README";
        // A dot at the very start belongs to the name and does not begin an extension.
        QTest::newRow("hidden file") << "/x/.profile" << ".profile";
        QTest::newRow("bare name") << "Demo.prj" << "Demo";
        QTest::newRow("non-ASCII") << "/mnt/udisk/焊接 项目.prj" << "焊接 项目";
        // Nothing follows the last separator, so there is no name to give.
        QTest::newRow("folder path") << "/mnt/udisk/" << "";
        QTest::newRow("empty") << "" << "";
    }
    void fileNameWithoutExtension()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QCOMPARE(QString::fromStdString(TarvixUtil::GetFileNameWithoutExtension(u8(path))), name);
    }
};

int main(int argc, char** argv)
{
    // Needed in both roles, and in the test role also for applicationFilePath, with which the test
    // starts this program again.
    QCoreApplication app(argc, argv);
    // A writer that is killed part-way: "--write-and-hang <target>" starts replacing the
    // target, prints its temporary's path and waits to be killed.
    if (argc == 3 && QByteArray(argv[1]) == "--write-and-hang") {
        TarvixUtil::ReplacingFile file(argv[2]);
        // On failure the child ends without printing, so the parent's wait for a line fails
        // instead of going on with a wrong path.
        if (!file.isOpen() || !file.write("half of", 7))
            return 1;
        // The temporary's name is not known in advance, so it is found by its pattern: the
        // target's name, ".part-" and any ending.
        const QStringList temps = QDir(QFileInfo(QString::fromLocal8Bit(argv[2])).absolutePath())
                                      .entryList({QFileInfo(QString::fromLocal8Bit(argv[2])).fileName() + ".part-*"});
        if (temps.size() != 1)
            return 1;
        std::printf("%s\n", qPrintable(QFileInfo(QString::fromLocal8Bit(argv[2])).absolutePath() + "/" + temps.first()));
        // The output goes to a pipe and is held in a buffer there; without the flush the parent
        // would wait in vain for the line.
        std::fflush(stdout);
        // pause returns after a handled signal, hence the loop. The file object stays open and is
        // never destroyed, as in a writer stopped half-way.
        for (;;)
            ::pause();
    }
    TestFiles test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_files.moc"
