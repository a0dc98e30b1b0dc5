// The simulated controller's project side: the store, the project list, the open project's
// collections, downloads, import and export, the parse wait, and a controller lost midway.

#include "SimTestSupport.h"

#include <TarvixBusiness/IDebuger.h>
#include <TarvixBusiness/IParseService.h>
#include <TarvixBusiness/IProject.h>
#include <TarvixBusiness/ProjectHelper.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtConcurrent/QtConcurrentRun>
#include <QtTest>

#include <cstring>

using namespace TarvixBusiness;

namespace {
// Empty when the variable is not set; initTestCase then fails before a test touches the store.
QString sandbox() { return QString::fromLocal8Bit(qgetenv("PENDARA_SANDBOX")); }

// A snapshot of every file below the store, to prove that nothing changed.
QMap<QString, QByteArray> storeFiles()
{
    // Keyed by the path relative to the store root and holding the full contents, so comparing two
    // snapshots finds added, removed and changed files alike. Empty folders do not appear in it.
    QMap<QString, QByteArray> out;
    const QString root = sim::projects::storeRoot();
    // Hidden files are included so that a temporary file with a leading dot would show up as a
    // difference.
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        QFile f(p);
        f.open(QIODevice::ReadOnly);
        out.insert(QDir(root).relativeFilePath(p), f.readAll());
    }
    return out;
}

// Keeps the order of the list, which the sorting checks rely on.
std::vector<std::string> names(const std::vector<_ProjectFolderInfo>& infos)
{
    std::vector<std::string> out;
    for (const auto& i : infos)
        out.push_back(i.name);
    return out;
}
}

// The tests act through the service interfaces and then check through sim::projects, which looks
// at what the controller holds. Comparing the two sides shows whether an edit is still in the
// working copy or has reached the store.
class tst_SimProjects : public QObject
{
    Q_OBJECT

    IController* m_controller = nullptr;
    IProject* m_project = nullptr;
    IParseService* m_parse = nullptr;
    const std::string m_addr = "127.0.0.1";

private slots:
    void initTestCase()
    {
        QVERIFY(!sandbox().isEmpty());
        m_controller = simtest::start();
        QVERIFY(m_controller);
        m_project = sim::project();
        QVERIFY(m_project);
        // The cast turns the interface pointer into its QObject base, so the addresses can be
        // compared. Both ways to the project service must lead to the same object.
        QCOMPARE(static_cast<QObject*>(m_project), m_controller->getBusiness(Service_Project));
        m_parse = business<IParseService>(m_controller, Service_Parse);
        QVERIFY(m_parse);
        // A queued connection copies its arguments through Qt's meta-type system, so std::string
        // has to be registered before the switch signal is received that way.
        qRegisterMetaType<std::string>("std::string");
    }

    // The order matters: the connection is reset first, then the projects of the previous test are
    // cleared, then the sample is written. Each test can therefore count on Demo alone, with its
    // 240 points in P.pts.
    void init()
    {
        simtest::resetConnected();
        sim::projects::clear();
        sim::projects::seedSample();
    }

    void storeLivesInTheSandbox()
    {
        // init() clears the store before every test, so the root must lie in the sandbox and not
        // in a folder with real projects.
        QVERIFY(sim::projects::storeRoot().startsWith(sandbox()));
        QVERIFY(QFile::exists(sim::projects::folder("Demo") + "/project.json"));
        QVERIFY(QFile::exists(sim::projects::folder("Demo") + "/points/P.pts"));
        // This is the path as the controller knows it, relative to its own root, and not the local
        // folder that sim::projects::folder gives.
        QCOMPARE(ProjectHelper::ControllerActiveProjectFolder("Demo"), std::string("./Project/Demo"));
    }

    void sampleProjectHasProgramsAndPoints()
    {
        QCOMPARE(m_project->loadProject(m_addr, "Demo", false), 0);
        QCOMPARE(m_project->programFileNames(), (std::vector<std::string>{"main.pro", "pick.pro"}));
        // P.pts gives 240 points, so the other robot files and JP.pts must add at least 60 to
        // reach 300.
        int points = 0;
        for (const std::string& f : m_project->robotPointFileNames())
            points += int(m_project->robotPointFiles()->listFilePoints(f).size());
        points += int(m_project->jointPointFiles()->listFilePoints("JP.pts").size());
        QVERIFY2(points >= 300, qPrintable(QString::number(points)));
        QCOMPARE(m_project->robotPointFiles()->mainFileName(), std::string("P.pts"));
        QCOMPARE(m_project->taskConfigs().size(), std::size_t(1));
    }

    void projectListOperations()
    {
        std::vector<_ProjectFolderInfo> infos;
        QCOMPARE(m_project->newProject("Alpha", 0), 0);
        QCOMPARE(m_project->newProject("Alpha", 0), 3);   // exists
        // Both projects were made moments apart, so their times are set by hand. Demo gets the
        // larger value and must come first, because the sort by time puts the newest at the top.
        QVERIFY(sim::projects::setChangeTime("Alpha", 1000000000000));
        QVERIFY(sim::projects::setChangeTime("Demo", 1700000000000));
        QCOMPARE(m_project->countProjects(m_addr), 2);
        QCOMPARE(m_project->loadProjectFolders(infos, m_addr), 0);
        m_project->sortProjectsByTime(infos);
        QCOMPARE(names(infos), (std::vector<std::string>{"Demo", "Alpha"}));
        m_project->sortProjectsByName(infos);
        QCOMPARE(names(infos), (std::vector<std::string>{"Alpha", "Demo"}));
        m_project->finishProjectList(infos);
        // finishProjectList turns the time into the text shown to the user, such as 2023-11-14
        // 22:13:20; only its form is checked, as the hour depends on the time zone.
        QVERIFY(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$").match(QString::fromStdString(infos[0].time)).hasMatch());
        QVERIFY(m_project->hasProject("Demo", infos));
        // Demo2 begins with the name of an existing project, so the search must compare whole
        // names and not beginnings.
        QVERIFY(!m_project->hasProject("Demo2", infos));
        // The given text is used as a prefix and the first free number is added, so "Demo_"
        // becomes Demo_1. An empty prefix falls back to "Project".
        QCOMPARE(m_project->makeDefaultProjectName(infos, "Demo_"), std::string("Demo_1"));
        QCOMPARE(m_project->makeDefaultProjectName(infos, ""), std::string("Project1"));

        // Marking only remembers the name. The files are copied by the paste, which must bring all
        // 240 points along.
        m_project->markProjectCopied("Demo");
        QCOMPARE(m_project->copiedProjectName(), std::string("Demo"));
        QCOMPARE(m_project->pasteCopiedProject("Demo_1"), 0);
        QCOMPARE(sim::projects::robotPoints("Demo_1", "P.pts").size(), std::size_t(240));
        QCOMPARE(m_project->renameProjectFolder("Demo_1", "Beta"), 0);
        QVERIFY(!sim::projects::exists("Demo_1"));
        QVERIFY(sim::projects::exists("Beta"));
        QCOMPARE(m_project->removeProject("Beta", 0), 0);
        QCOMPARE(sim::projects::list(), (std::vector<std::string>{"Alpha", "Demo"}));
    }

    // Names become folder names, so separators and dots are refused in every form. The last two
    // rows sit on both sides of the length limit: 18 characters pass and 19 do not.
    void namesAreCheckedBeforeTheyBecomePaths_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("plain") << "Cell_2" << true;
        QTest::newRow("chinese") << "焊接工程" << true;
        QTest::newRow("slash") << "a/b" << false;
        QTest::newRow("backslash") << "a\\b" << false;
        QTest::newRow("dotdot") << ".." << false;
        QTest::newRow("up and over") << "../Demo" << false;
        QTest::newRow("dot") << "a.b" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("digit first") << "1abc" << false;
        QTest::newRow("18 chars") << "abcdefghijklmnopqr" << true;
        QTest::newRow("19 chars") << "abcdefghijklmnopqrs" << false;
    }

    void namesAreCheckedBeforeTheyBecomePaths()
    {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        const std::string n = name.toStdString();
        std::string error;
        QCOMPARE(m_project->checkProjectName(error, n), accepted);
        // The message and the return value must agree: the text is empty exactly when the name is
        // accepted.
        QCOMPARE(error.empty(), accepted);
        const auto before = storeFiles();
        QCOMPARE(m_project->newProject(n, 0) == 0, accepted);
        // A new project, a rename and a paste each turn a name into a folder, so each has to
        // refuse the bad name itself. The snapshot shows that none of them wrote something before
        // refusing.
        if (!accepted) {
            QCOMPARE(storeFiles(), before);
            QCOMPARE(m_project->renameProjectFolder("Demo", n) == 0, false);
            m_project->markProjectCopied("Demo");
            QVERIFY(m_project->pasteCopiedProject(n) != 0);
            QCOMPARE(storeFiles(), before);
        } else {
            QVERIFY(sim::projects::exists(n));
            QVERIFY(QDir(sim::projects::folder(n)).exists());
        }
    }

    void exportAndImportRoundTrip()
    {
        const QString usb = sandbox() + "/usb";
        // Emptied because QFile::copy does not overwrite, so a Copy.prj left by an earlier run
        // would make the copy below fail.
        QDir(usb).removeRecursively();
        QDir().mkpath(usb);
        // Chinese texts are used so that a wrong encoding on the way out or back in would show.
        QVERIFY(sim::projects::setLabel("Demo", Label_B, 5, "计数器", "中文备注"));
        QCOMPARE(m_project->exportProjectFolder(m_addr, "Demo", usb.toStdString()), 0);
        QVERIFY(QFile::exists(usb + "/Demo.prj"));
        // The imported project takes its name from the file and not from the bundle's contents: a
        // bundle exported from Demo arrives as Copy.
        QVERIFY(QFile::copy(usb + "/Demo.prj", usb + "/Copy.prj"));
        QCOMPARE(m_project->importProjectFile(m_addr, (usb + "/Copy.prj").toStdString()), 0);
        QCOMPARE(sim::projects::robotPoints("Copy", "P.pts").size(), std::size_t(240));
        const auto labels = sim::projects::labels("Copy");
        QCOMPARE(QString::fromStdString(labels.at({Label_B, 5}).first), QStringLiteral("计数器"));
        QCOMPARE(QString::fromStdString(labels.at({Label_B, 5}).second), QStringLiteral("中文备注"));
        // A successful import removes its own upload, whereas a refused one leaves it to the
        // caller.
        QVERIFY(!QFile::exists(sim::projects::storeRoot() + "/Import/Copy.prj"));
        // Importing over an existing project replaces it.
        QVERIFY(sim::projects::setWarning("Copy", 0, "changed"));
        QCOMPARE(m_project->importProjectFile(m_addr, (usb + "/Copy.prj").toStdString()), 0);
        // The sample's own text is back and "changed" is gone, so the import replaced the project
        // and did not merge into it.
        QCOMPARE(QString::fromStdString(sim::projects::warnings("Copy").at(0)), QStringLiteral("料盘已空，请补料"));
    }

    void damagedImportLeavesTheStoreAndItsUpload()
    {
        const QString usb = sandbox() + "/usb";
        QDir().mkpath(usb);
        QFile bad(usb + "/Demo.prj");
        QVERIFY(bad.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // One entry has a name that climbs out of the project folder and the other looks ordinary.
        // The whole bundle must be refused, not just the one entry.
        bad.write("{\"format\":\"pendara-project-bundle\",\"files\":{\"../../evil\":\"AAAA\",\"project.json\":\"e30=\"}}");
        bad.close();
        const auto before = storeFiles();
        QVERIFY(m_project->importProjectFile(m_addr, bad.fileName().toStdString()) != 0);
        // The project is untouched; the uploaded copy is left for the caller's clean-up.
        QCOMPARE(sim::projects::robotPoints("Demo", "P.pts").size(), std::size_t(240));
        QVERIFY(QFile::exists(sim::projects::storeRoot() + "/Import/Demo.prj"));
        QVERIFY(!QFile::exists(sim::projects::storeRoot() + "/evil"));
        // The clean-up uses the controller's form of the path, built from the local file name.
        // After the delete the store must equal the first snapshot, Import folder included.
        const std::string upload = ProjectHelper::ControllerImportPath(bad.fileName().toStdString());
        QCOMPARE(upload, std::string("./Import/Demo.prj"));
        QCOMPARE(ProjectHelper::DelFileInController(m_addr, upload), 0);
        QCOMPARE(storeFiles(), before);
    }

    // The controller's start opens its active project, as the pages find it after a boot.
    void startOpensTheActiveProject()
    {
        sim::update([](sim::State& s) { s.activeProject = "Demo"; });
        // Without this a project left open would hide whether startProject opened one. The empty
        // record name just below confirms the starting point.
        sim::projects::closeOpenProject();
        ProjectRecord record;
        m_project->projectRecord(record);
        QVERIFY(record.name.empty());
        QCOMPARE(m_project->startProject(0), 0);
        m_project->projectRecord(record);
        QCOMPARE(record.name, std::string("Demo"));
        QCOMPARE(m_project->programFileNames().size(), std::size_t(2));
    }

    // --- a store that damaged files and kills cannot split ----------------------------------

    void damagedProjectFilesAreRefused_data()
    {
        QTest::addColumn<QString>("file");       // in the project's folder
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");   // undefined: the key is removed
        // The largest signed 64-bit number is about 9.2e18, so 1e22 cannot be stored and must not
        // be cut down to fit.
        QTest::newRow("a change time past 64 bits") << "project.json" << "changed" << QJsonValue(1e22);
        QTest::newRow("a negative change time") << "project.json" << "changed" << QJsonValue(-1.0);
        QTest::newRow("a change time as text") << "project.json" << "changed" << QJsonValue("soon");
        QTest::newRow("a point file without points") << "points/P.pts" << "points" << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("a point file whose points are an object") << "points/tray.pts" << "points"
                                                                 << QJsonValue(QJsonObject{{"no", 1}});
        QTest::newRow("a joint file whose points are a number") << "points/JP.pts" << "points" << QJsonValue(5);
    }
    void damagedProjectFilesAreRefused()
    {
        QFETCH(QString, file);
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFile f(sim::projects::folder("Demo") + "/" + file);
        // The real file is read, one key is changed and the rest is written back, so a refusal can
        // only come from that key.
        QVERIFY(f.open(QIODevice::ReadWrite));
        QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
        // Guards the test itself: if the key had another name, removing it would change nothing
        // and the row would prove nothing.
        QVERIFY(o.contains(key));
        if (value.isUndefined())
            o.remove(key);
        else
            o.insert(key, value);
        // Drops the old contents and moves the position back to the start. Without it the new text
        // would be added after the old one.
        f.resize(0);
        f.write(QJsonDocument(o).toJson());
        f.close();
        // Makes the next load read the damaged file and not a copy that is still open in memory.
        sim::projects::closeOpenProject();
        // Listed (the list reads only the configuration's time, as 0 when it is no time), but
        // opening it fails rather than showing an empty or wrongly dated project.
        std::vector<_ProjectFolderInfo> infos;
        QCOMPARE(m_project->loadProjectFolders(infos, m_addr), 0);
        QCOMPARE(names(infos), std::vector<std::string>{"Demo"});
        QVERIFY(m_project->loadProject(m_addr, "Demo", true) != 0);
    }

    // A save is one step: killed at any moment, the project is the last save or the one
    // before it, whole, and no half-written or staging file stays behind.
    void aKilledSaveLeavesAWholeProject()
    {
        // The four numbers are the save's generation as read from the warning, the label and the
        // two point files. The pattern accepts only a report of one listed project and no
        // leftovers.
        const QRegularExpression shape(
            QStringLiteral("listed 1 warning gen (\\d+) label gen_(\\d+) P (\\d+) tray (\\d+) leftovers 0"));
        int splitFree = 0;
        for (int round = 0; round < 12; ++round) {
            QProcess saver;
            // The saver is a process of its own because the kill has to end it without any
            // clean-up, which cannot be done to code inside the test.
            saver.start(QStringLiteral(SIM_STORE_SAVER), {QStringLiteral("save")});
            QVERIFY(saver.waitForStarted(30000));
            // Killed after a few whole saves, somewhere inside the next one.
            int saved = 0;
            // Waits for one to four reported saves, depending on the round: round 0 needs one and
            // round 5 needs two. The kill thus falls after histories of different length.
            while (saved < 1 + round % 4) {
                QVERIFY2(saver.waitForReadyRead(30000), qPrintable(saver.readAllStandardError()));
                // Only complete lines are taken. A line that has arrived in part stays in the
                // buffer until its end comes, so it is not counted twice.
                while (saver.canReadLine())
                    saved += saver.readLine().startsWith("saved") ? 1 : 0;
            }
            saver.kill();
            QVERIFY(saver.waitForFinished(30000));

            // A fresh process reads the result, so it sees what is on disk and nothing the killed
            // saver had in memory.
            QProcess check;
            check.start(QStringLiteral(SIM_STORE_SAVER), {QStringLiteral("check")});
            QVERIFY(check.waitForFinished(60000));
            const QString out = QString::fromUtf8(check.readAllStandardOutput()).trimmed();
            const QRegularExpressionMatch m = shape.match(out);
            QVERIFY2(m.hasMatch(), qPrintable(out));
            const int gen = m.captured(1).toInt();
            QVERIFY2(gen >= saved, qPrintable(out));   // the lines read, or a later save
            // The label and both point files must carry the generation of the warning. Any
            // difference would mean that the store mixed two saves.
            for (int i = 2; i <= 4; ++i)
                QCOMPARE(m.captured(i).toInt(), gen);
            ++splitFree;
        }
        QCOMPARE(splitFree, 12);
    }

    // The second row starts like a valid controller path and climbs out only later, so checking
    // the beginning of a path is not enough. The dot names the root itself, which must not be
    // deleted either.
    void controllerDeleteRefusesLocalPaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("absolute") << "/tmp/x.prj";
        QTest::newRow("up") << "./Project/../../x";
        QTest::newRow("backslash") << "..\\x";
        QTest::newRow("root") << ".";
        QTest::newRow("empty") << "";
    }

    void controllerDeleteRefusesLocalPaths()
    {
        QFETCH(QString, path);
        const auto before = storeFiles();
        QVERIFY(ProjectHelper::DelFileInController(m_addr, path.toStdString()) != 0);
        QCOMPARE(storeFiles(), before);
    }

    // Each category goes through the same stages: an edit in the working copy, a save of that copy
    // and a download. Only the download changes what sim::projects reports, and the tests compare
    // against that.
    void fileCategoriesChangeTheControllerOnlyWhenDownloaded()
    {
        QCOMPARE(m_project->loadProject(m_addr, "Demo", false), 0);
        IProgramFiles* programs = m_project->programFiles();
        int type = 2;
        QCOMPARE(programs->newFile("weld", type), 0);
        QVERIFY(m_project->isProjectModified());
        // Still the two sample programs: the new file exists in the working copy alone. The
        // download below brings the count to three and clears the modified mark.
        QCOMPARE(sim::projects::programs("Demo").size(), std::size_t(2));
        QCOMPARE(m_project->noteProgramAdded("weld"), 0);
        QCOMPARE(m_project->writeProjectConfig(0, 0), 0);
        QCOMPARE(m_project->downloadCategory(Download_Programs, 1), 0);
        QCOMPARE(sim::projects::programs("Demo").size(), std::size_t(3));
        QVERIFY(!m_project->isProjectModified());

        IRobotPointFiles* points = m_project->robotPointFiles();
        // This is a copy, so the changes to p count for nothing until writePoint hands them back.
        RobotPointRecord p = points->getFilePoint("P.pts", 3);
        QCOMPARE(p.number, 3);
        p.description = "中文备注";
        p.x = 1.5;
        QCOMPARE(points->writePoint("P.pts", p, 1), 0);
        QVERIFY(points->isFileModified("P.pts"));
        QCOMPARE(points->saveFile("P.pts", 1), 0);
        QCOMPARE(m_project->downloadCategory(Download_RobotPoints, 0), 0);
        const auto stored = sim::projects::robotPoints("Demo", "P.pts");
        // Points are numbered from 1 and the vector from 0, so point 3 is found at index 2.
        QCOMPARE(QString::fromStdString(stored.at(2).description), QStringLiteral("中文备注"));
        QCOMPARE(stored.at(2).x, 1.5);

        ILabelCollection* labels = m_project->labelCollection();
        QCOMPARE(labels->setItemLabel(Label_OutputBit, 3, "阀门"), 0);
        QCOMPARE(labels->setItemDescription(Label_OutputBit, 3, "主阀"), 0);
        QCOMPARE(labels->saveLabels(), 0);
        QCOMPARE(m_project->downloadCategory(Download_Labels, 0), 0);
        QCOMPARE(QString::fromStdString(sim::projects::labels("Demo").at({Label_OutputBit, 3}).first), QStringLiteral("阀门"));

        IWarningCollection* warnings = m_project->warningCollection();
        QCOMPARE(warnings->setWarningText(7, "急停已按下"), 0);
        QCOMPARE(warnings->storeWarnings(), 0);
        QCOMPARE(m_project->downloadCategory(Download_Warnings, 0), 0);
        QCOMPARE(QString::fromStdString(sim::projects::warnings("Demo").at(7)), QStringLiteral("急停已按下"));

        // Reread after the library forgot its working copy: the texts come back as written.
        sim::projects::closeOpenProject();
        // The collection pointers taken before the close are used again after this load, so the
        // project has to keep the same collection objects throughout.
        QCOMPARE(m_project->loadProject(m_addr, "Demo", false), 0);
        QCOMPARE(QString::fromStdString(points->getFilePoint("P.pts", 3).description), QStringLiteral("中文备注"));
        std::vector<std::string> texts;
        warnings->getWarningTexts(texts);
        QCOMPARE(QString::fromStdString(texts.at(7)), QStringLiteral("急停已按下"));
        QCOMPARE(m_project->downloadCategory(9, 0), 12);   // no such category
    }

    void tasksAndCompile()
    {
        QCOMPARE(m_project->loadProject(m_addr, "Demo", false), 0);
        QVERIFY(m_project->hasTask(1));
        QCOMPARE(m_project->addTask({2, 2, "main.pro", true}), 0);
        QVERIFY(m_project->staticTaskModified());
        // The task names a program that the project does not have, which is answered with 5 and
        // adds nothing.
        QCOMPARE(m_project->addTask({3, 1, "nothere.pro", true}), 5);
        QCOMPARE(m_project->changeTask(2, 1, "pick.pro"), 0);
        QCOMPARE(m_project->removeTask(1), 0);
        QCOMPARE(m_project->compileProject(), 0);
        QCOMPARE(m_project->writeProjectConfig(0, 1), 0);
        // Task 2 was added with main.pro and switched to pick.pro, then task 1 was removed. What
        // remains in the store is the one task 2 with pick.pro.
        const auto tasks = sim::projects::tasks("Demo");
        QCOMPARE(tasks.size(), std::size_t(1));
        QCOMPARE(tasks[0].id, 2);
        QCOMPARE(tasks[0].programFileName, std::string("pick.pro"));
    }

    void parseWaitsForTheController()
    {
        // Switching the project starts a parse of 400 ms. The clock starts a little after it, so
        // the wait is checked against 300 ms. The time-out of 600000 ms is far too long to be what
        // ends the wait.
        sim::update([](sim::State& s) { s.parseTimeMs = 400; s.parseResult = 0; });
        QCOMPARE(m_project->switchActiveProject("Demo"), 0);
        QVERIFY(sim::projects::parseRunning());
        QElapsedTimer t;
        t.start();
        QVERIFY(m_parse->waitProjectParsed(600000, 0));
        QVERIFY2(t.elapsed() >= 300, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(sim::state().parseNeeded, 0);
    }

    void parseWaitHonoursItsTimeOut()
    {
        // The parse takes 20 s and the wait allows 150 ms. The lower bound of 140 ms leaves room
        // for timer rounding, and the upper bound of 10 s shows that the wait did not last until
        // the parse ended.
        sim::update([](sim::State& s) { s.parseTimeMs = 20000; });
        QCOMPARE(m_project->switchActiveProject("Demo"), 0);
        QElapsedTimer t;
        t.start();
        QVERIFY(!m_parse->waitProjectParsed(150, 0));
        QVERIFY(t.elapsed() >= 140);
        QVERIFY(t.elapsed() < 10000);
    }

    void parseFailureIsReported()
    {
        sim::update([](sim::State& s) { s.parseTimeMs = 50; s.parseResult = 7; });
        QCOMPARE(m_project->switchActiveProject("Demo"), 0);
        QVERIFY(!m_parse->waitProjectParsed(600000, 0));
        // A failed parse leaves the project marked as still to be parsed, where a successful one
        // sets this to 0.
        QCOMPARE(sim::state().parseNeeded, 1);
    }

    void parseWaitEndsWhenTheLinkDrops()
    {
        sim::update([](sim::State& s) { s.parseTimeMs = 20000; });
        QCOMPARE(m_project->switchActiveProject("Demo"), 0);
        // The wait blocks its thread, so it runs in a worker while the test's thread drops the
        // link.
        auto waiting = QtConcurrent::run([this] { return m_parse->waitProjectParsed(600000, 0); });
        // Makes sure the wait has begun before the link goes; otherwise the call could be refused
        // at its start and the test would prove something else.
        QVERIFY(sim::waitForCall("IParseService::waitProjectParsed", 5000));
        sim::link::drop();
        // Half of the 20 s parse time, so an end within this limit comes from the lost link and
        // not from the parse.
        QTRY_VERIFY_WITH_TIMEOUT(waiting.isFinished(), 10000);
        QVERIFY(!waiting.result());
    }

    void switchingAndRenamingTheActiveProjectAreReported()
    {
        std::vector<std::string> switched;
        // Declared after the vector and so destroyed before it, which cuts the connection before
        // the lambda's reference to the vector goes stale.
        QObject context;
        connect(m_project, &IProject::sigProjectSwitched, &context,
                [&](std::string name) { switched.push_back(name); }, Qt::QueuedConnection);
        QCOMPARE(m_project->switchActiveProject("Demo"), 0);
        // The slot runs only when the test's event loop does, so the list is polled and not read
        // right after the call.
        QTRY_COMPARE_WITH_TIMEOUT(switched.size(), std::size_t(1), 5000);
        QCOMPARE(switched.at(0), std::string("Demo"));
        QCOMPARE(m_project->removeProject("Demo", 0), 15);   // the active project stays
        // Renaming the active project is allowed, unlike removing it, and is reported as a switch
        // to the new name.
        QCOMPARE(m_project->renameProjectFolder("Demo", "Demo2"), 0);
        QTRY_COMPARE_WITH_TIMEOUT(switched.size(), std::size_t(2), 5000);
        QCOMPARE(m_project->activeProjectName(), std::string("Demo2"));
        QCOMPARE(m_project->switchActiveProject("Nope"), 2);
    }

    void controllerLostMidImportLeavesTheStore()
    {
        const QString usb = sandbox() + "/usb";
        QDir().mkpath(usb);
        QCOMPARE(m_project->exportProjectFolder(m_addr, "Demo", usb.toStdString()), 0);
        // QFile::copy refuses an existing target, so a file from an earlier run has to go first.
        QFile::remove(usb + "/Other.prj");
        QVERIFY(QFile::copy(usb + "/Demo.prj", usb + "/Other.prj"));
        const auto before = storeFiles();
        // Must be set before the import starts: it holds the call midway, so the link can be
        // dropped while the import is running.
        sim::script("IProject::importProjectFile").block();
        // The lambda refers to locals of this test, so the test has to wait for the worker to
        // finish before it returns.
        auto running = QtConcurrent::run([&] { return m_project->importProjectFile(m_addr, (usb + "/Other.prj").toStdString()); });
        QVERIFY(sim::waitForCall("IProject::importProjectFile", 5000));
        sim::link::drop();
        QTRY_VERIFY_WITH_TIMEOUT(running.isFinished(), 10000);
        QCOMPARE(running.result(), int(sim::NotConnected));
        // The snapshot covers the Import folder too, so an import that was cut off may leave
        // neither a project nor an upload behind.
        QCOMPARE(storeFiles(), before);
        QVERIFY(!sim::projects::exists("Other"));
    }

    void unconnectedControllerRefusesStoreWork()
    {
        sim::link::drop();
        std::vector<_ProjectFolderInfo> infos;
        QCOMPARE(m_project->loadProjectFolders(infos, m_addr), int(sim::NotConnected));
        QCOMPARE(m_project->newProject("Gamma", 0), int(sim::NotConnected));
        // The count and the error share one return value, so a caller has to rule out the error
        // code before using the number.
        QCOMPARE(m_project->countProjects(m_addr), int(sim::NotConnected));
        QVERIFY(!sim::projects::exists("Gamma"));
    }

    void pointCollectionEdits()
    {
        QCOMPARE(m_project->loadProject(m_addr, "Demo", false), 0);
        IRobotPointFiles* points = m_project->robotPointFiles();
        // The sample fills 1 to 240, so the first free number from 1 on is 241.
        QCOMPARE(points->nextFreePointNo("P.pts", 1), 241);
        RobotPointRecord p;
        p.number = 500;
        p.label = "新点";
        QCOMPARE(points->insertPoint("P.pts", p), 0);
        QVERIFY(m_project->labelExists("新点"));
        std::string err;
        // The result is the other way round from checkProjectName: true means that the label is
        // bad.
        QVERIFY(m_project->checkPointLabel(err, "bad label"));
        QVERIFY(!m_project->checkPointLabel(err, "good_label"));
        // Rows count from 0. Point 500 is the 241st point of the file, so it stands in row 240
        // whatever its number.
        QCOMPARE(points->rowOfPoint("P.pts", 500), 240);
        points->copyPoints("P.pts", {1, 2});
        std::vector<int> pasted;
        QCOMPARE(points->pastePoints(pasted, "P.pts"), 0);
        // Pasted points take the lowest free numbers, 241 and 242, and do not continue after the
        // 500 that was inserted.
        QCOMPARE(pasted, (std::vector<int>{241, 242}));
        QCOMPARE(points->renumberPoint("P.pts", 500, 600), 0);
        QCOMPARE(points->removePoint("P.pts", 600), 0);
        QVERIFY(points->isAnyFileModified());
        // Throws away all unsaved edits of this file, so the list below is back to the 240 stored
        // points.
        points->dropFileCache("P.pts");
        QVERIFY(!points->isAnyFileModified());
        QCOMPARE(points->listFilePoints("P.pts").size(), std::size_t(240));
        QCOMPARE(points->labelOfPoint(1), std::string("pick_1"));

        // Batch offsets go to the controller's file at once.
        PointBatchModifyRequest req;
        // The count has to match the list of point numbers passed below, here points 5 and 6.
        req.count = 2;
        std::strncpy(req.fileName, "P.pts", sizeof req.fileName);
        req.robotOffset[0] = 1.0;
        // Set to 1 so that the 2 expected afterwards can only have been written by the call.
        int status = 1;
        const double x = points->getFilePoint("P.pts", 5).x;
        QCOMPARE(points->applyPointOffsets(status, {5, 6}, &req), 0);
        QCOMPARE(status, 2);
        QCOMPARE(sim::projects::robotPoints("Demo", "P.pts").at(4).x, x + 1.0);
        const double shifted = points->pointOffsetTable().at(5).offset[0];   // a packed field: copied, not bound
        QCOMPARE(shifted, 1.0);
        points->clearPointOffsets();
        QVERIFY(points->pointOffsetTable().empty());
    }

    // A batch offset rewrites the one file it shifted, and a reload from the file reads that
    // file alone: the project's other point files stay as stored, unsaved edits in them are
    // not written, and damage in one of them does not stop the reload of another.
    void batchOffsetAndReloadTouchOnlyTheirFile()
    {
        // Three points with x at 10, 20 and 30 give the second file known contents of its own.
        std::vector<RobotPointRecord> tray(3);
        for (int i = 0; i < 3; ++i) {
            tray[size_t(i)].number = i + 1;
            tray[size_t(i)].x = 10.0 * (i + 1);
        }
        sim::projects::setRobotPoints("Demo", "tray.pts", tray);
        QCOMPARE(m_project->loadProject(m_addr, "Demo", false), 0);
        IRobotPointFiles* points = m_project->robotPointFiles();
        RobotPointRecord added;
        // The working copy of tray.pts now has four points and the stored file three. The
        // difference later shows which of the two was read.
        added.number = 9;
        QCOMPARE(points->insertPoint("tray.pts", added), 0);   // not saved
        // Taken after the unsaved insert, so the later comparison tells whether the offset wrote
        // that edit out along with its own file.
        const QMap<QString, QByteArray> before = storeFiles();
        const QString trayPath = QStringLiteral("Project/Demo/points/tray.pts");
        QVERIFY(before.contains(trayPath));

        PointBatchModifyRequest req;
        req.count = 1;
        std::strncpy(req.fileName, "P.pts", sizeof req.fileName);
        req.robotOffset[1] = 2.0;
        int status = 1;
        const double y = sim::projects::robotPoints("Demo", "P.pts").at(0).y;
        QCOMPARE(points->applyPointOffsets(status, {1}, &req), 0);
        QCOMPARE(status, 2);
        QCOMPARE(sim::projects::robotPoints("Demo", "P.pts").at(0).y, y + 2.0);
        const QMap<QString, QByteArray> after = storeFiles();
        // Compared byte for byte: rewriting the file with the same points in another form would
        // count as a change too.
        QCOMPARE(after.value(trayPath), before.value(trayPath));
        QCOMPARE(sim::projects::robotPoints("Demo", "tray.pts").size(), std::size_t(3));
        QVERIFY(after.value(QStringLiteral("Project/Demo/points/P.pts")) != before.value(QStringLiteral("Project/Demo/points/P.pts")));

        // The other file damaged on the controller: the shifted one still reloads whole.
        const std::size_t stored = sim::projects::robotPoints("Demo", "P.pts").size();
        QVERIFY(stored > 1);
        QFile damaged(sim::projects::storeRoot() + QLatin1Char('/') + trayPath);
        // The damage is written straight to the store's file, past the library, so the working
        // copy knows nothing of it.
        QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write("not a point file");
        damaged.close();
        std::vector<RobotPointRecord> reloaded;
        QCOMPARE(points->loadPointFile(reloaded, "P.pts", true), 0);
        QCOMPARE(reloaded.size(), stored);
        QCOMPARE(reloaded.at(0).y, y + 2.0);
        // ... and the damaged one is refused, the working copy kept.
        std::vector<RobotPointRecord> refused;
        QVERIFY(points->loadPointFile(refused, "tray.pts", true) != 0);
        // Four points are the three stored ones and the unsaved point 9, so the failed reload did
        // not replace or empty the working copy.
        QCOMPARE(points->listFilePoints("tray.pts").size(), std::size_t(4));
    }

    void hotModification()
    {
        QCOMPARE(m_project->loadProject(m_addr, "Demo", false), 0);
        auto* debuger = business<IDebuger>(m_controller, Service_Debuger);
        // Both vectors start equal, so the single changed element decides: a difference of 5 is
        // within the range and 50 is not.
        std::vector<double> a(16, 0.0), b(16, 0.0);
        b[0] = 5.0;
        QVERIFY(debuger->checkHotModifyRange(a, b));
        b[0] = 50.0;
        QVERIFY(!debuger->checkHotModifyRange(a, b));
        RobotPointRecord p = m_project->robotPointFiles()->getFilePoint("P.pts", 4);
        p.z += 2.0;
        std::vector<std::string> messages;
        // The same call is made again once a program runs, so the refusal here is due to the
        // missing program and not to the point.
        QVERIFY(debuger->hotModifyPoint("P.pts", p, 1, messages) != 0);   // no program runs
        sim::update([](sim::State& s) { s.programRunning = true; });
        QCOMPARE(debuger->hotModifyPoint("P.pts", p, 1, messages), 0);
        // Point 4 stands at index 3. The change is in the controller's file at once, without a
        // save or a download.
        QCOMPARE(sim::projects::robotPoints("Demo", "P.pts").at(3).z, p.z);
    }
};

QTEST_GUILESS_MAIN(tst_SimProjects)
#include "tst_SimProjects.moc"
