/*
 * Drives GFileDialog and the model it creates from C++, with no QML page involved. Before each
 * slot and each data row, init builds a fresh temporary folder with known names, sizes and
 * permissions, which most tests set as the dialog's root. The model fills itself in the
 * background, so the slots that look at entries go through waitForItem or listed, which run the
 * event loop until the entries are there. Slots that depend on environment variables set them
 * through ScopedEnv, which restores them when the slot ends.
 */
#include <GFileDialog.h>
#include <GFileSystemModel.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

#include <unistd.h>

namespace {

// Collects the debug lines written while it lives.
class DebugLines
{
public:
    // A message handler is a plain function without an object, so it reaches the list through the
    // static pointer. For that reason just one DebugLines may live at a time.
    DebugLines() { s_lines = &m_lines; m_previous = qInstallMessageHandler(&DebugLines::handle); }
    // The old handler goes back first, so that no message is sent to a list that is about to
    // disappear.
    ~DebugLines() { qInstallMessageHandler(m_previous); s_lines = nullptr; }
    const QStringList &lines() const { return m_lines; }

private:
    static void handle(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        // Warnings and other types are neither kept nor passed on while this handler is in place.
        if (type == QtDebugMsg && s_lines)
            *s_lines << message;
    }
    static QStringList *s_lines;
    QStringList m_lines;
    QtMessageHandler m_previous;
};
QStringList *DebugLines::s_lines = nullptr;

// A failed check in here marks the running test as failed but returns from this function only; the
// caller carries on.
void makeFile(const QString &path, qint64 size)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.resize(size));  // sparse: no real bytes written
}

} // namespace

// The file dialog's core on a real temporary folder standing in for the removable drive.
class TestFileDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void sizeAndPermissionTexts_data();
    void sizeAndPermissionTexts();
    void listing_data();
    void listing();
    void itemQueries();
    void fileTypeInChinese_data();
    void fileTypeInChinese();
    void queriesWithoutModel();
    void reopeningKeepsOldModelUntilEventLoop();
    void closeDropsModel();
    void missingDrive();
    void driveRemovedWhileOpen();
    void createNewFolder_data();
    void createNewFolder();
    void setters();
    void defaultRoot_data();
    void defaultRoot();
    void pendantWithoutDisk();

private:
    QModelIndex waitForItem(GFileDialog &dialog, const QString &name);
    QStringList listed(GFileDialog &dialog);

    // Replaced by init before each run; resetting the pointer deletes the previous folder with its
    // contents.
    QScopedPointer<QTemporaryDir> m_drive;
};

void TestFileDialog::init()
{
    m_drive.reset(new QTemporaryDir);
    QVERIFY(m_drive->isValid());
    QDir drive(m_drive->path());
    QVERIFY(drive.mkdir(QStringLiteral("folder")));
    QVERIFY(drive.mkdir(QStringLiteral("open")));
    makeFile(drive.filePath(QStringLiteral("twenty.bin")), 20 * 1048576);
    // This is 10 * 1024 * 1024 bytes, and small.bin below is 10 * 1024: both sit exactly on a
    // limit where the size text changes its unit.
    makeFile(drive.filePath(QStringLiteral("tenmeg.bin")), 10485760);
    makeFile(drive.filePath(QStringLiteral("small.bin")), 10240);
    makeFile(drive.filePath(QStringLiteral("project.zip")), 12);
    makeFile(drive.filePath(QStringLiteral("name #1 %20?.zip")), 1);
    makeFile(drive.filePath(QStringLiteral("readonly.txt")), 3);
    QVERIFY(QFile::setPermissions(drive.filePath(QStringLiteral("readonly.txt")),
                                  QFile::ReadOwner | QFile::ReadUser | QFile::ReadGroup | QFile::ReadOther));
    // Qt's permission value has one hex digit each for owner, current user, group and others, and
    // 7 is read, write and execute together. The folder therefore shows as "drwxrwxrwx".
    QVERIFY(QFile::setPermissions(drive.filePath(QStringLiteral("open")),
                                  QFile::Permissions(0x7777)));
    QVERIFY(QFile::link(drive.filePath(QStringLiteral("small.bin")), drive.filePath(QStringLiteral("link.bin"))));
}

// Returns the index of an entry of the test drive once the root folder has rows, trying 100 times
// with 20 ms between, about two seconds. Without a model, or when time runs out, the index is
// invalid, so callers check it.
QModelIndex TestFileDialog::waitForItem(GFileDialog &dialog, const QString &name)
{
    GFileSystemModel *model = dialog.model();
    if (!model)
        return QModelIndex();
    const QString path = QDir(m_drive->path()).filePath(name);
    QModelIndex index;
    for (int i = 0; i < 100 && !index.isValid(); ++i) {
        index = model->index(path);
        // An index for a path can be valid before the folder has been listed, so the root must
        // have rows as well. Clearing the index keeps the loop going.
        if (!index.isValid() || model->rowCount(dialog.getRootIndex()) == 0) {
            index = QModelIndex();
            // Waiting this way runs the event loop, which the model needs to take in what its
            // thread has found.
            QTest::qWait(20);
        }
    }
    return index;
}

// Returns the sorted names of the rows under the dialog's root. Call it after a successful open(),
// because it uses the model directly.
QStringList TestFileDialog::listed(GFileDialog &dialog)
{
    GFileSystemModel *model = dialog.model();
    // The signal comes from the gathering thread and is delivered by the event loop, so a spy set
    // up before the first wait below does not miss it.
    QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
    const QModelIndex root = dialog.getRootIndex();
    // The model gathers the folder on its own thread and reports when it is done.
    const QString path = QDir::cleanPath(m_drive->path());
    // Up to 250 waits of 20 ms, about five seconds. After that the rows present so far are
    // returned, and the caller's comparison shows what is lacking.
    for (int i = 0; i < 250; ++i) {
        bool done = false;
        // Other folders may report as well, so all recorded signals are searched for the drive's
        // own path.
        for (const QList<QVariant> &args : qAsConst(loaded))
            done = done || args.first().toString() == path;
        if (done)
            break;
        QTest::qWait(20);
    }
    QStringList names;
    for (int row = 0; row < model->rowCount(root); ++row)
        names << model->fileName(model->index(row, 0, root));
    // Plain string order, independent of the model's own sorting; the expected lists in
    // listing_data have to be written in the same order.
    names.sort();
    return names;
}

void TestFileDialog::sizeAndPermissionTexts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("permissions");

    // The current user may write anything when it is root.
    const QString userRead = geteuid() == 0 ? QStringLiteral("-rw-") : QStringLiteral("-r--");
    // The unit changes only above ten of the next larger one: 20971520 bytes give "20M", while
    // exactly 10485760 stay "10240K" and exactly 10240 stay plain bytes. An empty permissions
    // column means that the text is not compared, only its length.
    QTest::newRow("20 MiB") << "twenty.bin" << "20M" << QString();
    QTest::newRow("exactly 10 MiB") << "tenmeg.bin" << "10240K" << QString();
    QTest::newRow("exactly 10 KiB") << "small.bin" << "10240" << QString();
    QTest::newRow("twelve bytes") << "project.zip" << "12" << QString();
    QTest::newRow("folder") << "folder" << "" << QString();
    QTest::newRow("open folder") << "open" << "" << "drwxrwxrwx";
    // For an ordinary user this makes "-r--" + "r--r--", so "-r--r--r--"; for root it is
    // "-rw-r--r--".
    QTest::newRow("read-only file") << "readonly.txt" << "3" << userRead + QStringLiteral("r--r--");
    // The size is that of the target, small.bin, while the permission text marks the link itself
    // with a leading "l".
    QTest::newRow("symbolic link") << "link.bin" << "10240" << QString();
}

void TestFileDialog::sizeAndPermissionTexts()
{
    QFETCH(QString, name);
    QFETCH(QString, size);
    QFETCH(QString, permissions);

    GFileDialog dialog;
    dialog.setRootPath(m_drive->path());
    dialog.open();
    const QModelIndex index = waitForItem(dialog, name);
    QVERIFY(index.isValid());
    GFileSystemModel *model = dialog.model();
    QCOMPARE(model->data(index, GFileSystemModel::SizeRole).toString(), size);
    const QString shown = model->data(index, GFileSystemModel::DisplayableFilePermissionsRole).toString();
    // One character for the kind of entry and three groups of three for the rights.
    QCOMPARE(shown.size(), 10);
    if (!permissions.isEmpty())
        QCOMPARE(shown, permissions);
    if (name == QLatin1String("link.bin"))
        QCOMPARE(shown.at(0), QLatin1Char('l'));
    // The URL leads back to the very file, whatever its name holds.
    const QUrl url(model->data(index, GFileSystemModel::UrlStringRole).toString());
    QCOMPARE(url.toLocalFile(), QDir(m_drive->path()).filePath(name));
    QCOMPARE(model->roleNames().value(GFileSystemModel::SizeRole), QByteArray("size"));
    QCOMPARE(model->roleNames().value(GFileSystemModel::LastModifiedRole), QByteArray("lastModified"));
    // The role is answered by data() but has no name, so a QML delegate cannot reach it by name.
    QVERIFY(!model->roleNames().contains(GFileSystemModel::UrlStringRole));
}

void TestFileDialog::listing_data()
{
    QTest::addColumn<int>("dialogType");
    QTest::addColumn<QStringList>("filters");
    QTest::addColumn<QStringList>("names");

    // Type 1 leaves out files even when they match the filter. Folders are listed whatever the
    // filter says, here and in the next row.
    QTest::newRow("folders only") << 1 << QStringList{QStringLiteral("*.zip")}
                                  << QStringList{QStringLiteral("folder"), QStringLiteral("open")};
    QTest::newRow("zip files and folders") << 0 << QStringList{QStringLiteral("*.zip")}
                                           << QStringList{QStringLiteral("folder"), QStringLiteral("name #1 %20?.zip"),
                                                          QStringLiteral("open"), QStringLiteral("project.zip")};
    // These are all nine entries made by init. An entry added there must be added here in its
    // sorted place, and to the rows above if it is a folder or a zip file.
    QTest::newRow("everything") << 0 << QStringList()
                                << QStringList{QStringLiteral("folder"), QStringLiteral("link.bin"),
                                               QStringLiteral("name #1 %20?.zip"), QStringLiteral("open"),
                                               QStringLiteral("project.zip"), QStringLiteral("readonly.txt"),
                                               QStringLiteral("small.bin"), QStringLiteral("tenmeg.bin"),
                                               QStringLiteral("twenty.bin")};
}

void TestFileDialog::listing()
{
    QFETCH(int, dialogType);
    QFETCH(QStringList, filters);
    QFETCH(QStringList, names);

    GFileDialog dialog;
    dialog.setRootPath(m_drive->path());
    dialog.setNameFilters(filters);
    dialog.setDialogType(dialogType);
    dialog.open();
    const QStringList actual = listed(dialog);
    // Joined into one string so that a failure prints the names themselves.
    QCOMPARE(actual.join(QLatin1Char('|')), names.join(QLatin1Char('|')));
}

void TestFileDialog::itemQueries()
{
    GFileDialog dialog;
    dialog.setRootPath(m_drive->path());
    dialog.open();
    const QModelIndex file = waitForItem(dialog, QStringLiteral("project.zip"));
    const QModelIndex folder = waitForItem(dialog, QStringLiteral("folder"));
    QVERIFY(file.isValid() && folder.isValid());
    QVERIFY(dialog.isFileDir(folder));
    QVERIFY(!dialog.isFileDir(file));
    QVERIFY(!dialog.fileType(file).isEmpty());
    // For a folder the dialog passes on the model's own text; the special names in the next test
    // are for files.
    QCOMPARE(dialog.fileType(folder), dialog.model()->type(folder));
    QCOMPARE(dialog.getFileFolderPathName(file), QDir::cleanPath(m_drive->path()));
    // The index lies outside the dialog's root and still gets an answer. The parent here is the
    // file system's root, which keeps its slash, unlike the drive's path above.
    QCOMPARE(dialog.getFileFolderPathName(dialog.model()->index(QStringLiteral("/tmp"))), QStringLiteral("/"));
}

// The type column names the kinds the pages import, never Qt's English "pts File".
void TestFileDialog::fileTypeInChinese_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("type");
    // Three suffixes have a name of their own, matched in any case, as "JP.PTS" shows. Another
    // suffix is put in capitals before the word for file, so "project.zip" gives "ZIP文件", and
    // without a suffix that word stands alone.
    QTest::newRow("project") << "焊接.prj" << QStringLiteral("工程配置文件");
    QTest::newRow("points") << "P.pts" << QStringLiteral("点文件");
    QTest::newRow("points upper case") << "JP.PTS" << QStringLiteral("点文件");
    QTest::newRow("program") << "main.pro" << QStringLiteral("程序文件");
    QTest::newRow("other kind") << "project.zip" << QStringLiteral("ZIP文件");
    QTest::newRow("no suffix") << "README" << QStringLiteral("文件");
}

void TestFileDialog::fileTypeInChinese()
{
    QFETCH(QString, name);
    QFETCH(QString, type);
    // Created before open(), so the first listing already holds it. In the "project.zip" row this
    // empties the file from init and gives it four bytes.
    makeFile(m_drive->path() + QLatin1Char('/') + name, 4);
    GFileDialog dialog;
    dialog.setRootPath(m_drive->path());
    dialog.open();
    const QModelIndex file = waitForItem(dialog, name);
    QVERIFY(file.isValid());
    QCOMPARE(dialog.fileType(file), type);
}

// Before the first open() there is no model, and each query must answer with an empty value
// instead of reaching for one.
void TestFileDialog::queriesWithoutModel()
{
    GFileDialog dialog;
    QVERIFY(!dialog.isVisible());
    QVERIFY(!dialog.model());
    QVERIFY(!dialog.isFileDir(QModelIndex()));
    QCOMPARE(dialog.fileType(QModelIndex()), QString());
    QCOMPARE(dialog.getFileFolderPathName(QModelIndex()), QString());
    QVERIFY(!dialog.getRootIndex().isValid());
}

// A view still holds the old model while the QML takes the new one.
void TestFileDialog::reopeningKeepsOldModelUntilEventLoop()
{
    GFileDialog dialog;
    dialog.setRootPath(m_drive->path());
    QStringList order;
    connect(&dialog, &GFileDialog::modelChanged, this, [&order] { order << QStringLiteral("model"); });
    connect(&dialog, &GFileDialog::sigRootPath, this, [&order, &dialog] {
        // Asking for the root index inside the signal proves that it is already usable when the
        // page hears of the new root.
        order << (dialog.getRootIndex().isValid() ? QStringLiteral("root") : QStringLiteral("no root"));
    });
    dialog.open();
    // The pointer turns null when the model is deleted, which lets the test tell a replaced model
    // from a destroyed one.
    QPointer<GFileSystemModel> first = dialog.model();
    QVERIFY(first);
    QVERIFY(dialog.isVisible());
    dialog.open();
    QVERIFY(dialog.model() != first.data());
    QVERIFY(first);  // still alive for whoever holds it
    // Each open() announces the model first and the root second; a root index is of no use to a
    // view that still shows the other model.
    QCOMPARE(order, (QStringList{QStringLiteral("model"), QStringLiteral("root"),
                                 QStringLiteral("model"), QStringLiteral("root")}));
    // The old model goes only once the event loop runs again, which this wait makes happen.
    QTRY_VERIFY(!first);
}

void TestFileDialog::closeDropsModel()
{
    GFileDialog dialog;
    dialog.setRootPath(m_drive->path());
    dialog.open();
    QPointer<GFileSystemModel> model = dialog.model();
    // Both spies start after open(), so they count what close() alone sends.
    QSignalSpy modelChanged(&dialog, &GFileDialog::modelChanged);
    QSignalSpy finished(&dialog, &GFileDialog::finished);
    dialog.close();
    QVERIFY(!dialog.model());
    QVERIFY(!dialog.isVisible());
    QCOMPARE(modelChanged.count(), 1);
    // An ordinary close() does not send finished; the tests for a missing and a removed drive
    // below do expect it.
    QCOMPARE(finished.count(), 0);
    QTRY_VERIFY(!model);
}

void TestFileDialog::missingDrive()
{
    GFileDialog dialog;
    dialog.setRootPath(QDir(m_drive->path()).filePath(QStringLiteral("no-such-drive")));
    QSignalSpy finished(&dialog, &GFileDialog::finished);
    dialog.open();
    // The signal has to arrive during open() itself, as no event loop runs in between. The code -1
    // stands for a root that is absent at opening, against -3 when it vanishes later.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toInt(), -1);
    QVERIFY(!dialog.model());
    QVERIFY(!dialog.isVisible());
}

void TestFileDialog::driveRemovedWhileOpen()
{
    QTemporaryDir base;
    // The root is a folder inside the temporary one, so it can be deleted on its own while m_drive
    // stays untouched.
    const QString drive = QDir(base.path()).filePath(QStringLiteral("udisk"));
    QVERIFY(QDir().mkpath(drive));
    GFileDialog dialog;
    dialog.setRootPath(drive);
    QSignalSpy finished(&dialog, &GFileDialog::finished);
    dialog.open();
    QVERIFY(dialog.isVisible());
    QVERIFY(QDir(drive).removeRecursively());
    // The loss is noticed only while the event loop runs, and the dialog has four seconds to
    // report it.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 4000);
    QCOMPARE(finished.first().first().toInt(), -3);
    QVERIFY(!dialog.isVisible());
    QVERIFY(!dialog.model());
}

void TestFileDialog::createNewFolder_data()
{
    QTest::addColumn<QString>("argument");   // "%1" is the drive's path
    QTest::addColumn<QString>("created");    // below the drive; empty: nothing may appear
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("debugLine");  // empty: no line

    // A folder that exists already counts as success, but no debug line is written since nothing
    // was made.
    QTest::newRow("existing folder as URL") << "file://%1/folder" << "folder" << true << "";
    QTest::newRow("new nested path") << "%1/a/b/c" << "a/b/c" << true << "create folder success";
    QTest::newRow("URL with special characters")
        << QStringLiteral("URL:%1/new %23 100%25 %3F") << "new # 100% ?" << true << "create folder success";
    // Without a URL scheme the text is taken literally: "%41" stays as it is and does not become
    // "A".
    QTest::newRow("plain path with special characters")
        << "%1/x #1 %41?" << "x #1 %41?" << true << "create folder success";
    // A relative name is resolved against the dialog's root and not against the working folder of
    // the process.
    QTest::newRow("bare name goes onto the drive") << "fresh" << "fresh" << true << "create folder success";
    // Leaving the drive through ".." is refused, both for a bare name and for the absolute path in
    // the last row.
    QTest::newRow("bare name may not climb out") << "../escaped" << "" << false << "create folder fail";
    QTest::newRow("nothing at all") << "" << "" << false << "create folder fail";
    QTest::newRow("under a file") << "%1/project.zip/inner" << "" << false << "create folder fail";
    QTest::newRow("absolute path off the drive") << "%1/../escaped" << "" << false << "create folder fail";
}

void TestFileDialog::createNewFolder()
{
    QFETCH(QString, argument);
    QFETCH(QString, created);
    QFETCH(bool, result);
    QFETCH(QString, debugLine);

    const QString drive = QDir::cleanPath(m_drive->path());
    // The row marked "URL:" is built from the drive's real URL. Cutting 4 + 2 characters removes
    // "URL:" and "%1", leaving "/new %23 100%25 %3F", which the dialog must decode to "new # 100%
    // ?". In the other rows "%1" is simply replaced.
    QString text = argument;
    if (text.startsWith(QLatin1String("URL:")))
        text = QUrl::fromLocalFile(drive).toString() + text.mid(4 + 2);
    else
        text.replace(QLatin1String("%1"), drive);

    // The working folder must stay untouched whatever the dialog is asked.
    const QStringList workingBefore = QDir::current().entryList();
    GFileDialog dialog;
    // The dialog is not opened: making a folder works from the root path alone, without a model.
    dialog.setRootPath(drive);
    // Starts after the set-up, so that only lines written from here on are compared.
    DebugLines lines;
    QCOMPARE(dialog.createNewFolder(text), result);
    QCOMPARE(lines.lines(), debugLine.isEmpty() ? QStringList() : QStringList{debugLine});
    if (!created.isEmpty())
        QVERIFY2(QFileInfo(QDir(drive).filePath(created)).isDir(), qPrintable(text));
    QCOMPARE(QDir::current().entryList(), workingBefore);
    // Looks beside the drive, where both rows with ".." would have put their folder.
    QVERIFY(!QFileInfo::exists(QDir(drive).filePath(QStringLiteral("../escaped"))));
}

void TestFileDialog::setters()
{
    GFileDialog dialog;
    QSignalSpy mode(&dialog, &GFileDialog::fileModeChanged);
    QSignalSpy filters(&dialog, &GFileDialog::nameFiltersChanged);
    QSignalSpy selected(&dialog, &GFileDialog::filterSelected);
    QSignalSpy type(&dialog, &GFileDialog::dialogTypeselected);
    dialog.setSelectFolder(true);
    dialog.setSelectFolder(true);
    // Setting the same value again sends nothing, unlike the name filters and the dialog type
    // below, which report each call.
    QCOMPARE(mode.count(), 1);
    dialog.setNameFilters({QStringLiteral("*.zip")});
    dialog.setNameFilters({QStringLiteral("*.zip")});
    QCOMPARE(filters.count(), 2);  // always emitted
    dialog.setSelectedNameFilterIndex(3);
    // The list holds one filter, so index 3 is out of range and the selection stays at -1.
    QCOMPARE(dialog.selectedNameFilterIndex(), -1);
    dialog.setSelectedNameFilter(QStringLiteral("*.zip"));
    QCOMPARE(selected.count(), 1);
    dialog.setDialogType(1);
    dialog.setDialogType(1);
    QCOMPARE(type.count(), 2);
    QCOMPARE(dialog.fileUrl(), QUrl());
    QVERIFY(dialog.fileUrls().isEmpty());
}

// Sets environment variables for one scope and puts the old values back.
class ScopedEnv
{
public:
    // A null value removes the variable, while an empty one that is not null sets it to empty
    // text. Only the pointer to the name is stored, so pass a literal or something that outlives
    // this object.
    void set(const char *name, const QByteArray &value)
    {
        m_saved.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedEnv()
    {
        // Backwards, so that a variable set twice ends with its first value: going from 1 to 2 to
        // 3 stores 1 and 2, and undoing gives 2 and then 1.
        for (int i = m_saved.size() - 1; i >= 0; --i) {
            if (m_saved[i].wasSet)
                qputenv(m_saved[i].name, m_saved[i].value);
            else
                qunsetenv(m_saved[i].name);
        }
    }

private:
    struct Saved { const char *name; QByteArray value; bool wasSet; };
    QVector<Saved> m_saved;
};

void TestFileDialog::defaultRoot_data()
{
    QTest::addColumn<bool>("pendant");
    QTest::addColumn<QString>("media");    // PENDARA_MEDIA_ROOT; "%d" is the test drive
    QTest::addColumn<QString>("sandbox");  // PENDARA_SANDBOX; "%s" is a temporary folder
    QTest::addColumn<QString>("root");     // the expected root

    QTest::newRow("pendant: its USB mount folder") << true << "" << "" << "/mnt/udisk";
    QTest::newRow("pendant in a sandbox") << true << "" << "%s" << "%s/mnt/udisk";
    // The set folder wins over the sandbox, and its trailing slash is dropped.
    QTest::newRow("pendant with a set folder") << true << "%d/" << "%s" << "%d";
#ifdef Q_OS_WIN
    QTest::newRow("PC") << false << "" << "" << "D:/";
#else
    // The sandbox is set here too, but off the pendant it does not change the root.
    QTest::newRow("PC: the file system's root") << false << "" << "%s" << "/";
    QTest::newRow("PC with a set folder") << false << "%d/" << "" << "%d";
#endif
}

void TestFileDialog::defaultRoot()
{
    QFETCH(bool, pendant);
    QFETCH(QString, media);
    QFETCH(QString, sandbox);
    QFETCH(QString, root);

    QTemporaryDir box;
    const QString drive = QDir::cleanPath(m_drive->path());
    const QString boxPath = QDir::cleanPath(box.path());
    // The marks are replaced in place in all three texts: with a box at "/tmp/x", "%s/mnt/udisk"
    // becomes "/tmp/x/mnt/udisk".
    for (QString *text : {&media, &sandbox, &root})
        text->replace(QLatin1String("%d"), drive).replace(QLatin1String("%s"), boxPath);
    ScopedEnv env;
    env.set("PENDARA_IS_PENDANT", pendant ? "1" : "0");
    // An empty column becomes a null array, so the variable is removed and a value from the
    // caller's shell cannot leak into the row.
    env.set("PENDARA_MEDIA_ROOT", media.isEmpty() ? QByteArray() : QFile::encodeName(media));
    env.set("PENDARA_SANDBOX", sandbox.isEmpty() ? QByteArray() : QFile::encodeName(sandbox));
    QCOMPARE(GFileDialog::defaultRootPath(), root);
    // A new dialog must start with the same root, so the variables have to be set before it is
    // constructed.
    QCOMPARE(GFileDialog().rootPath(), root);
}

// The pendant reports a missing USB disk instead of offering its whole file system, and
// shows the disk once it is mounted.
void TestFileDialog::pendantWithoutDisk()
{
    QTemporaryDir box;
    // Declared after the folder, so the variables are restored before the folder they name is
    // deleted.
    ScopedEnv env;
    env.set("PENDARA_IS_PENDANT", "1");
    env.set("PENDARA_MEDIA_ROOT", QByteArray());
    env.set("PENDARA_SANDBOX", QFile::encodeName(box.path()));
    {
        GFileDialog dialog;
        QSignalSpy finished(&dialog, &GFileDialog::finished);
        dialog.open();
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toInt(), -1);
        QVERIFY(!dialog.isVisible());
        // Nor can a folder be made anywhere while no disk is there.
        QVERIFY(!dialog.createNewFolder(QStringLiteral("fresh")));
    }
    // Creating the folder inside the sandbox plays the part of mounting the disk. The first dialog
    // is gone by now, so the one below starts afresh.
    const QString mount = QDir(box.path()).filePath(QStringLiteral("mnt/udisk"));
    QVERIFY(QDir().mkpath(mount));
    GFileDialog dialog;
    QSignalSpy finished(&dialog, &GFileDialog::finished);
    dialog.open();
    QCOMPARE(finished.count(), 0);
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.model()->filePath(dialog.getRootIndex()), QDir::cleanPath(mount));
    dialog.close();
}

QTEST_MAIN(TestFileDialog)
#include "tst_filedialog.moc"
