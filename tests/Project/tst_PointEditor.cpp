// The robot and joint point editors against the simulated controller's project store: a table
// of point edits on files of 1, 100 and 10,000 points, saves that fail, hot modification and
// batch offsets with and without the control authority and at their limits, and the reading
// of point numbers from their text.

#include <CPointEditor.h>
#include <CProjectDetails.h>
#include <CProjectManage.h>
#include <InitLog.h>
#include <PointRules.h>
#include <Resources.h>

#include <Ambrel/GlobalContext.h>
#include <Simulator/Sim.h>
#include <TarvixBusiness/ProjectRecords.h>
#include <TarvixLog/Knobs.h>

#include <QQmlContext>
#include <QQmlEngine>
#include <QtTest>

#include <memory>

using TarvixBusiness::JointPointRecord;
using TarvixBusiness::RobotPointRecord;

namespace {
QString sandbox() { return QString::fromLocal8Bit(qgetenv("PENDARA_SANDBOX")); }

std::vector<RobotPointRecord> makePoints(int count)
{
    std::vector<RobotPointRecord> points(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        points[size_t(i)].number = i;   // the store numbers points 0..9999
        points[size_t(i)].x = 100 + i;
        points[size_t(i)].z = 300;
    }
    return points;
}

const RobotPointRecord *find(const std::vector<RobotPointRecord> &points, int number)
{
    for (const RobotPointRecord &p : points)
        if (p.number == number)
            return &p;
    return nullptr;
}
} // namespace

class tst_PointEditor : public QObject
{
    Q_OBJECT

    std::unique_ptr<CProjectManage> m_manage;
    CProjectDetails *m_details = nullptr;
    CPointEditor *m_editor = nullptr;

    void openDemo(int points)
    {
        sim::projects::closeOpenProject();   // read afresh from the store below
        sim::projects::clear();
        sim::projects::seedSample();
        sim::projects::setRobotPoints("Demo", "P.pts", makePoints(points));
        sim::update([](sim::State &s) {
            s.activeProject = "Demo";
            s.authority = 0;
            s.programRunning = false;
        });
        QVERIFY(m_details->readProject(QStringLiteral("Demo"), false));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(!sandbox().isEmpty());
        TarvixLog::knobs::setLogFolder((sandbox() + QStringLiteral("/log/")).toStdString());
        TarvixLog::knobs::registerAllMetaTypes();
        QVERIFY(initLog());
        sim::Config config = sim::defaultConfig();
        config.state.link = 2;
        sim::configure(config);
        QVERIFY(g_pContext->InitContext());
        pendaraInitResources();
        sim::projects::clear();
        sim::projects::seedSample();
        QQmlEngine *engine = g_pContext->GetQmlEngin();
        QVERIFY(engine);
        m_manage = std::make_unique<CProjectManage>();
        m_details = m_manage->details();
        QVERIFY(m_details);
        m_editor = qobject_cast<CPointEditor *>(engine->rootContext()->contextProperty("m_pointEditor").value<QObject *>());
        QVERIFY(m_editor);
    }

    void cleanupTestCase() { m_manage.reset(); }

    void pointNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("number");
        QTest::newRow("leading zeros") << "P[0007]" << 7;
        QTest::newRow("plain") << "P[12]" << 12;
        QTest::newRow("joint point") << "JP[0100]" << 100;
        QTest::newRow("digits only") << "0042" << 42;
        QTest::newRow("zero") << "P[0000]" << 0;
        QTest::newRow("spaces") << " P[ 8 ] " << 8;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("no digits") << "P[]" << -1;
        QTest::newRow("negative") << "P[-3]" << -1;
        QTest::newRow("trailing junk") << "P[7]x" << -1;
        QTest::newRow("hex is no number") << "P[0x10]" << -1;
    }
    void pointNumber()
    {
        QFETCH(QString, text);
        QFETCH(int, number);
        QCOMPARE(CPointEditor::pointNumber(text), number);
    }

    // One edit, then a save: what the controller holds afterwards.
    void edits_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("edit");
        for (int size : {1, 100, 10000})
            for (const char *edit : {"add", "addByText", "change", "delete"})
                QTest::newRow(qPrintable(QStringLiteral("%1 on %2").arg(QLatin1String(edit)).arg(size))) << size << QString::fromLatin1(edit);
    }
    void edits()
    {
        QFETCH(int, size);
        QFETCH(QString, edit);
        openDemo(size);
        const QString file = QStringLiteral("P.pts");
        QCOMPARE(m_editor->robotPoints(file).size(), size);
        QVERIFY(!m_editor->isModified(file));

        const bool full = size == 10000;   // every number 0..9999 taken
        int number = size - 1;              // the last point
        if (edit == QLatin1String("add")) {
            number = m_editor->addRobotPoint(file, {{QStringLiteral("x"), 1.5}, {QStringLiteral("label"), QStringLiteral("new_pt")}});
            QCOMPARE(number, full ? -1 : size);
        } else if (edit == QLatin1String("addByText")) {
            number = m_editor->addRobotPoint(file, {{QStringLiteral("numberText"), QStringLiteral("P[09990]")}, {QStringLiteral("x"), 1.5}});
            QCOMPARE(number, full ? -1 : 9990);
            if (full)
                number = 9990;
            // The same number a second time is refused and changes nothing.
            QCOMPARE(m_editor->addRobotPoint(file, {{QStringLiteral("number"), number}}), -1);
        } else if (edit == QLatin1String("change")) {
            QVERIFY(m_editor->changeRobotPoint(file, {{QStringLiteral("number"), number}, {QStringLiteral("x"), 1.5},
                                                      {QStringLiteral("e"), QVariantList{1, 2}}}));
        } else {
            QVERIFY(m_editor->deleteRobotPoint(file, number));
            QVERIFY(!m_editor->deleteRobotPoint(file, number));
        }
        if (full && edit.startsWith(QLatin1String("add"))) {
            QVERIFY(!m_editor->isModified(file));
            QCOMPARE(m_editor->robotPoints(file).size(), size);
            return;
        }
        QVERIFY(m_editor->isModified(file));
        // Not on the controller before the save.
        QVERIFY(sim::projects::robotPoints("Demo", "P.pts").size() == size_t(size));
        QVERIFY(m_editor->saveRobotFile(file));
        QVERIFY(!m_editor->isModified(file));

        const std::vector<RobotPointRecord> stored = sim::projects::robotPoints("Demo", "P.pts");
        const RobotPointRecord *p = find(stored, number);
        if (edit == QLatin1String("delete")) {
            QCOMPARE(stored.size(), size_t(size - 1));
            QVERIFY(!p);
            return;
        }
        QVERIFY(p);
        QCOMPARE(p->x, 1.5);
        QCOMPARE(p->z, edit == QLatin1String("change") ? 300.0 : 0.0);   // untouched fields stay
        if (edit == QLatin1String("change")) {
            QCOMPARE(p->e[0], 1.0);
            QCOMPARE(p->e[1], 2.0);
            QCOMPARE(stored.size(), size_t(size));
        } else {
            QCOMPARE(stored.size(), size_t(size + 1));
        }
    }

    // A save that fails keeps the edit and the modified flag, also when a tab closes.
    void failedSaveKeepsModified_data()
    {
        QTest::addColumn<QString>("op");
        QTest::newRow("saveFile refused") << "IRobotPointFiles::saveFile";
        QTest::newRow("download refused") << "IProject::downloadCategory";
    }
    void failedSaveKeepsModified()
    {
        QFETCH(QString, op);
        openDemo(100);
        const QString file = QStringLiteral("P.pts");
        QVERIFY(m_editor->changeRobotPoint(file, {{QStringLiteral("number"), 5}, {QStringLiteral("y"), 9.0}}));
        sim::script(op.toStdString()).failNext(1, 6);
        QVERIFY(!m_editor->closeRobotFile(file, true));
        QVERIFY(m_editor->isModified(file));
        QCOMPARE(m_editor->robotPoint(file, 5).value(QStringLiteral("y")).toDouble(), 9.0);
        QCOMPARE(find(sim::projects::robotPoints("Demo", "P.pts"), 5)->y, 0.0);
        // The next try goes through.
        QVERIFY(m_editor->closeRobotFile(file, true));
        QVERIFY(!m_editor->isModified(file));
        QCOMPARE(find(sim::projects::robotPoints("Demo", "P.pts"), 5)->y, 9.0);
    }

    void closeWithoutSaveDrops()
    {
        openDemo(100);
        const QString file = QStringLiteral("P.pts");
        QVERIFY(m_editor->deleteRobotPoint(file, 3));
        QVERIFY(m_editor->closeRobotFile(file, false));
        QVERIFY(!m_editor->isModified(file));
        QVERIFY(!m_editor->robotPoint(file, 3).isEmpty());
    }

    void batchOffset_data()
    {
        QTest::addColumn<int>("authority");
        QTest::addColumn<double>("dx");
        QTest::addColumn<double>("de1");
        QTest::addColumn<bool>("applied");
        QTest::newRow("within") << 0 << 2.5 << 0.0 << true;
        QTest::newRow("at +5") << 0 << 5.0 << 0.0 << true;
        QTest::newRow("at -5") << 0 << -5.0 << -5.0 << true;
        QTest::newRow("beyond +5") << 0 << 5.001 << 0.0 << false;
        QTest::newRow("external axis beyond") << 0 << 1.0 << -5.5 << false;
        QTest::newRow("not a number") << 0 << qQNaN() << 0.0 << false;
        QTest::newRow("remote authority") << 2 << 1.0 << 0.0 << false;
        QTest::newRow("no authority") << 6 << 1.0 << 0.0 << false;
    }
    void batchOffset()
    {
        QFETCH(int, authority);
        QFETCH(double, dx);
        QFETCH(double, de1);
        QFETCH(bool, applied);
        openDemo(100);
        sim::update([authority](sim::State &s) { s.authority = authority; });
        const bool done = m_editor->batchOffset(QStringLiteral("P.pts"), {1, 50, 99},
                                                {dx, 0, 0, 0, 0, 0, de1}, 0);
        QCOMPARE(done, applied);
        const std::vector<RobotPointRecord> stored = sim::projects::robotPoints("Demo", "P.pts");
        QCOMPARE(find(stored, 50)->x, applied ? 150.0 + dx : 150.0);
        QCOMPARE(find(stored, 2)->x, 102.0);   // not listed
    }

    void batchOffsetRefusedWithUnsavedEdits()
    {
        openDemo(100);
        QVERIFY(m_editor->changeRobotPoint(QStringLiteral("P.pts"), {{QStringLiteral("number"), 2}, {QStringLiteral("y"), 1.0}}));
        QVERIFY(!m_editor->batchOffset(QStringLiteral("P.pts"), {1}, {1, 0, 0, 0, 0, 0}, 0));
        QCOMPARE(find(sim::projects::robotPoints("Demo", "P.pts"), 1)->x, 101.0);
    }

    void hotModify_data()
    {
        QTest::addColumn<int>("authority");
        QTest::addColumn<double>("dx");
        QTest::addColumn<double>("dc");
        QTest::addColumn<bool>("applied");
        QTest::newRow("within") << 0 << 1.0 << 1.0 << true;
        QTest::newRow("at the limits") << 0 << -5.0 << 5.0 << true;
        QTest::newRow("x beyond") << 0 << 5.5 << 0.0 << false;
        QTest::newRow("c beyond") << 0 << 0.0 << -5.01 << false;
        QTest::newRow("remote authority") << 2 << 1.0 << 0.0 << false;
        QTest::newRow("no authority") << 6 << 1.0 << 0.0 << false;
    }
    void hotModify()
    {
        QFETCH(int, authority);
        QFETCH(double, dx);
        QFETCH(double, dc);
        QFETCH(bool, applied);
        openDemo(100);
        sim::update([authority](sim::State &s) {
            s.authority = authority;
            s.programRunning = true;
        });
        const bool done = m_editor->hotModify(QStringLiteral("P.pts"), {{QStringLiteral("number"), 10},
                                                                        {QStringLiteral("x"), 110.0 + dx},
                                                                        {QStringLiteral("c"), dc}});
        sim::update([](sim::State &s) { s.programRunning = false; });
        QCOMPARE(done, applied);
        const RobotPointRecord *p = find(sim::projects::robotPoints("Demo", "P.pts"), 10);
        QVERIFY(p);
        QCOMPARE(p->x, applied ? 110.0 + dx : 110.0);
        QCOMPARE(p->c, applied ? dc : 0.0);
    }

    void renumberAndPaste()
    {
        openDemo(100);
        const QString file = QStringLiteral("P.pts");
        QVERIFY(!m_editor->renumberRobotPoint(file, 5, QStringLiteral("P[0006]")));   // taken
        QVERIFY(!m_editor->renumberRobotPoint(file, 5, QStringLiteral("P[x]")));
        QVERIFY(m_editor->renumberRobotPoint(file, 5, QStringLiteral("P[0500]")));
        QVERIFY(m_editor->robotPoint(file, 5).isEmpty());
        QCOMPARE(m_editor->robotPoint(file, 500).value(QStringLiteral("x")).toDouble(), 105.0);
        const QVariantList pasted = m_editor->copyPasteRobotPoints(file, {1, 2}, file);
        QCOMPARE(pasted.size(), 2);
        for (const QVariant &n : pasted)
            QVERIFY(n.toInt() != 1 && n.toInt() != 2 && !m_editor->robotPoint(file, n.toInt()).isEmpty());
        QCOMPARE(m_editor->robotPoints(file).size(), 102);
        QVERIFY(m_editor->saveRobotFile(file));
        QCOMPARE(sim::projects::robotPoints("Demo", "P.pts").size(), size_t(102));
    }

    void toolCellsKeyedByFileAndPoint()
    {
        m_editor->setToolCell(QStringLiteral("P.pts"), 1, QStringLiteral("tool1"), QStringLiteral("wobj1"));
        m_editor->setToolCell(QStringLiteral("tray.pts"), 1, QStringLiteral("tool2"), QStringLiteral("wobj2"));
        QCOMPARE(m_editor->toolOf(QStringLiteral("P.pts"), 1), QStringLiteral("tool1"));
        QCOMPARE(m_editor->workObjectOf(QStringLiteral("tray.pts"), 1), QStringLiteral("wobj2"));
        QCOMPARE(m_editor->toolOf(QStringLiteral("P.pts"), 2), QString());
    }

    void jointEditKeepsJ7J8AndLabel()
    {
        openDemo(1);
        JointPointRecord jp;
        jp.number = 3;
        for (int i = 0; i < 8; ++i)
            jp.joints[i] = 10 * (i + 1);
        jp.label = "own_label";
        sim::projects::setJointPoints("Demo", {jp});
        sim::projects::closeOpenProject();
        QVERIFY(m_details->readProject(QStringLiteral("Demo"), false));
        QVERIFY(m_editor->changeJointPoint({{QStringLiteral("number"), 3},
                                            {QStringLiteral("joints"), QVariantList{1, 2, 3, 4, 5, 6}}}));
        const QVariantMap p = m_editor->jointPoint(3);
        const QVariantList joints = p.value(QStringLiteral("joints")).toList();
        QCOMPARE(joints.size(), 8);
        QCOMPARE(joints.at(0).toDouble(), 1.0);
        QCOMPARE(joints.at(5).toDouble(), 6.0);
        QCOMPARE(joints.at(6).toDouble(), 70.0);
        QCOMPARE(joints.at(7).toDouble(), 80.0);
        QCOMPARE(p.value(QStringLiteral("label")).toString(), QStringLiteral("own_label"));
        QVERIFY(!m_editor->changeJointPoint({{QStringLiteral("number"), 3}, {QStringLiteral("joints"), QVariantList{1, 2, 3, 4, 5, 6, 7, 8, 9}}}));
    }
};

QTEST_MAIN(tst_PointEditor)
#include "tst_PointEditor.moc"
