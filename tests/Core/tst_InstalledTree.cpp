// The installed tree: `cmake --install` of this build into a fresh prefix, then the installed
// program started from there (its bin folder as the working folder, no QML, plug-in or
// library paths in its environment) against the simulated controller, offscreen, until its
// main window has loaded; then it is asked to close.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

// Installs the build once into a temporary prefix, checks that a list of files arrived there, then
// runs the installed program as a child process. The cases share only m_root, whose folder holds
// the prefix, the child's sandbox and its cache, and is removed with the test object. initTestCase
// has to succeed first, as the other cases only read what it installed; QtTest skips them when it
// fails. The run is judged from outside, through the log file, the process's memory map, its exit
// status and its standard error.
class TestInstalledTree : public QObject
{
    Q_OBJECT

    QTemporaryDir m_root{QString::fromLocal8Bit(qgetenv("PENDARA_SANDBOX")) + QStringLiteral("/installXXXXXX")};
    QString prefix() const { return m_root.filePath(QStringLiteral("prefix")); }

    // A file that can't be opened reads as empty, so a log not yet created looks the same as one
    // still without the awaited line, and polling simply goes on. Each call reopens the file and
    // so sees what was appended since.
    static QByteArray readAll(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        QProcess install;
        // Merged, so that the failure text below also carries what cmake wrote to standard error.
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(QStringLiteral(PENDARA_CMAKE),
                      {QStringLiteral("--install"), QStringLiteral(PENDARA_BUILD_DIR), QStringLiteral("--prefix"),
                       prefix()});
        QVERIFY(install.waitForFinished(120000));
        // The exit code means something only after a normal exit, so both are checked.
        QVERIFY2(install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0,
                 install.readAll().constData());
    }

    void treeHoldsTheProgramAndWhatItLoads_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("program") << "bin/Pendara";
        QTest::newRow("UI context") << "bin/libZondrel.so";
        QTest::newRow("project pages") << "bin/libproject.so";
        QTest::newRow("simulated controller") << "bin/libPendaraSim.so";
        QTest::newRow("conveyor plug-in") << "bin/libMarlish.so";
        QTest::newRow("vision plug-in") << "bin/libTernoval.so";
        QTest::newRow("layout") << "bin/static_config/layout/layout_ZH.json";
        QTest::newRow("templates module") << "qml/TPTemplates/qmldir";
        QTest::newRow("controls module") << "qml/TPControls/qmldir";
        QTest::newRow("keyboard module") << "qml/TPVirtualKeyboard/qmldir";
        QTest::newRow("input context") << "plugins/platforminputcontexts/libWennix.so";
    }

    void treeHoldsTheProgramAndWhatItLoads()
    {
        QFETCH(QString, file);
        // Rows are relative to the prefix: "bin/Pendara" is looked up as <prefix>/bin/Pendara.
        QVERIFY2(QFileInfo::exists(prefix() + QLatin1Char('/') + file), qPrintable(file));
    }

    void installedProgramStartsAndCloses()
    {
        const QString bin = prefix() + QStringLiteral("/bin");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Left in place, these could lead the program to modules or libraries outside the prefix
        // and hide a file the install lacks.
        for (const char* name : {"QML2_IMPORT_PATH", "QT_PLUGIN_PATH", "LD_LIBRARY_PATH", "PENDARA_SIM_CONFIG",
                                 "QML_DISK_CACHE_PATH"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        env.insert(QStringLiteral("PENDARA_SANDBOX"), m_root.path());
        env.insert(QStringLiteral("PENDARA_MESSAGE_BOX_TIMEOUT_MS"), QStringLiteral("100"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), m_root.filePath(QStringLiteral("user-cache")));
        QProcess pendara;
        pendara.setProcessEnvironment(env);
        pendara.setWorkingDirectory(bin);
        pendara.setProcessChannelMode(QProcess::SeparateChannels);
        pendara.start(bin + QStringLiteral("/Pendara"), QStringList());
        QVERIFY(pendara.waitForStarted(10000));

        const QString log = bin + QStringLiteral("/log/default/default.log");
        QElapsedTimer timer;
        timer.start();
        // Ends on the log line, on the program's early exit or after 60 seconds. qWait keeps the
        // event loop running, which lets QProcess notice an exit; the check after the loop tells
        // the outcomes apart.
        while (!readAll(log).contains("main window loaded") && pendara.state() == QProcess::Running
               && timer.elapsed() < 60000)
            QTest::qWait(100);
        QVERIFY2(readAll(log).contains("main window loaded"),
                 (readAll(log) + pendara.readAllStandardError()).constData());

        // Everything of the system that it mapped comes from the installed tree, none from the
        // build tree: the shell's QML modules, the keyboard and the technology plug-ins.
        const QByteArray maps = readAll(QStringLiteral("/proc/%1/maps").arg(pendara.processId()));
        // Must run while the program lives, since its maps vanish with the process.
        for (const char* file : {"/bin/libZondrel.so", "/bin/libMarlish.so", "/bin/libTernoval.so",
                                 "/qml/TPTemplates/libQuorbel.so", "/qml/TPControls/libDruvel.so",
                                 "/qml/TPVirtualKeyboard/libKestomb.so"})
            QVERIFY2(maps.contains(QFile::encodeName(prefix()) + file), file);
        QVERIFY(!maps.contains(PENDARA_BUILD_DIR "/bin/"));
        QVERIFY(!maps.contains(PENDARA_BUILD_DIR "/qml/"));

        ::kill(static_cast<pid_t>(pendara.processId()), SIGTERM);
        QVERIFY(pendara.waitForFinished(30000));
        const QByteArray errors = pendara.readAllStandardError();
        // An unhandled SIGTERM would count as a crash exit, so a normal exit with code 0 shows
        // that the program shut itself down.
        QVERIFY2(pendara.exitStatus() == QProcess::NormalExit && pendara.exitCode() == 0,
                 (QByteArray("status ") + QByteArray::number(pendara.exitStatus()) + " code "
                  + QByteArray::number(pendara.exitCode()) + '\n' + errors.right(4000)).constData());
        QVERIFY(errors.contains("Pendara ended with 0"));
    }
};

// A core application is enough: only the child process needs a platform plug-in.
QTEST_GUILESS_MAIN(TestInstalledTree)
#include "tst_InstalledTree.moc"
