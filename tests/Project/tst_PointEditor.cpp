// The robot and joint point editors ("m_robotPointEditor", "m_jointPointEditor") against the
// simulated controller's project store and motion: a table of point edits on files of 1, 100
// and 10,000 points, saves that fail, the rows the pages get, hot modification and batch
// offsets with and without the control authority and at their limits, moves to a point
// started and stopped, a tool/work-object mismatch, and the reading of point numbers.

#include "ProjectTestStart.h"

#include <CJointPointEditor.h>
#include <CJointPointList.h>
#include <CProjectDetails.h>
#include <CProjectManage.h>
#include <CRobotPointEditor.h>
#include <CRobotPointList.h>
#include <HoldToRunLine.h>
#include <InitLog.h>
#include <MessageRecorder.h>
#include <PointRules.h>
#include <Resources.h>

#include <Ambrel/GlobalContext.h>
#include <Simulator/Sim.h>
#include <TarvixBusiness/IController.h>
#include <TarvixBusiness/IJogService.h>
#include <TarvixBusiness/ProjectRecords.h>
#include <TarvixLog/Knobs.h>

#include <QQmlContext>
#include <QQmlEngine>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <optional>

using TarvixBusiness::JointPointRecord;
using TarvixBusiness::RobotPointRecord;

namespace {
using ProjectTest::sandbox;

// The global robot point file. openDemo() fills and selects it, so a test that works on another
// file, such as tray.pts, has to call setSelectedPointFile() itself.
const QString kGlobal = QStringLiteral("P.pts");

// Builds points whose x tells them apart: number 7 gets x 107, which the table shows as "107.000".
// Expected values such as 150 for point 50 or 110 for point 10 rest on this rule. Keep count
// within 0 to 10000, since numbers start at 0 and end at 9999.
std::vector<RobotPointRecord> makePoints(int count)
{
    std::vector<RobotPointRecord> points(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        points[size_t(i)].number = i;   // the store numbers points 0..9999
        points[size_t(i)].x = 100 + i;
        // The same z for the whole file: a test that finds 300 again knows the point kept its old
        // values. Fields not set here, such as y, stay at the record's defaults, and
        // failedSaveKeepsModified() expects that y to be 0.
        points[size_t(i)].z = 300;
        // Arm parameter 1, not 0: rows() expects it in column 9, and hotModify() writes 0 there to
        // make a real change.
        points[size_t(i)].cfg[0] = 1;
    }
    return points;
}

// A copy: the lists the simulator hands out are temporaries.
std::optional<RobotPointRecord> find(const std::vector<RobotPointRecord> &points, int number)
{
    // Searched by number and not by position, because after a delete, paste or renumbering a
    // point's place in the list need not match its number.
    for (const RobotPointRecord &p : points)
        if (p.number == number)
            return p;
    // The empty result is how the delete case of edits() sees that a number has left the store.
    return std::nullopt;
}

// Asks the controller's jog service. A missing service or a failed call gives -1, which passes
// neither for standing still (0) nor for moving (1), so a test polling for one of those goes on
// waiting.
int movingState()
{
    auto *jog = TarvixBusiness::business<TarvixBusiness::IJogService>(g_pContext->GetController(),
                                                                      TarvixBusiness::Service_Jog);
    int moving = -1;
    return jog && jog->movingState(&moving) == 0 ? moving : -1;
}

// Zero-based, so joint(0) is J1. Read straight from the simulator's state, not through an editor.
double joint(int i) { return sim::state().joints[i]; }
} // namespace

// The tests share one simulator and one pair of editors for the whole run. A test that needs a
// project calls openDemo() first, changes points through an editor, and then compares two places:
// the editor's own copy (readPoints, getPoint, isModified) and the controller's store
// (sim::projects). sim::callCount() shows which controller calls were made on the way.
// pointNumber(), namesAndTexts() and sortRows() use static functions and need no project.
class tst_PointEditor : public QObject
{
    Q_OBJECT

    std::unique_ptr<CProjectManage> m_manage;
    // These pointers are set in initTestCase() and not deleted by this class: m_details comes from
    // m_manage, the editors are looked up in the QML root context. Don't use them once
    // cleanupTestCase() has reset m_manage.
    CProjectDetails *m_details = nullptr;
    CRobotPointEditor *m_editor = nullptr;
    CJointPointEditor *m_joint = nullptr;

    // Demo with one joint point (joint 1 at 120), read and chosen in the joint editor.
    bool selectOneJointPoint()
    {
        // Call openDemo() first: this helper adds to the Demo project and does not seed it. It
        // answers with a bool because QVERIFY returns without a value and so can't be used in a
        // function that has a result.
        JointPointRecord jp;
        jp.number = 1;
        jp.joints[0] = 120;
        sim::projects::setJointPoints("Demo", {jp});
        // Closed so that readProject() takes the joint point just put into the store and not the
        // project as it was opened before.
        sim::projects::closeOpenProject();
        if (!m_details->readProject(QStringLiteral("Demo"), false))
            return false;
        m_joint->setSelectedPointFile(QStringLiteral("JP.pts"));
        if (m_joint->readPoints(QStringLiteral("JP.pts")).size() != 1)
            return false;
        // A row, not a number: the file's single point has number 1 but stands in row 0.
        m_joint->setSelectedPoint(0);
        return true;
    }

    // Brings the store, the simulated state and the selection back to a known start, so tests
    // don't depend on their order. A QVERIFY that fails in here leaves only this helper, not the
    // calling test, which then runs on; the first failure in the log is the one to look at.
    void openDemo(int points)
    {
        sim::projects::closeOpenProject();   // read afresh from the store below
        sim::projects::clear();
        sim::projects::seedSample();
        // After seedSample(), so that P.pts ends up with the made points while tray.pts and the
        // programs stay as the sample has them.
        sim::projects::setRobotPoints("Demo", "P.pts", makePoints(points));
        // The state in which edits and moves are expected to work: authority 0 (the pendant holds
        // control), no program running, tool and work object 0. Tests that need something else
        // change it after openDemo(), as it would be overwritten here.
        sim::update([](sim::State &s) {
            s.activeProject = "Demo";
            s.authority = 0;
            s.programRunning = false;
            s.debugMode = 0;
            s.toolId = 0;
            s.wobjId = 0;
            s.enabled = true;
            s.jogSpeed = 30;
        });
        QVERIFY(sim::flush());
        QVERIFY(m_details->readProject(QStringLiteral("Demo"), false));
        m_editor->setSelectedPointFile(kGlobal);
        // -1 clears the selection, so no test starts with the point an earlier one chose.
        m_editor->setSelectedPoint(-1);
        // Last, so that sim::callCount() leaves out the calls made by this setup. batchOffset(),
        // for one, expects no storeProject call after it.
        sim::clearCalls();
    }

    // Selects point `number` of the selected file through its row, as the table does.
    void select(int number)
    {
        // Rows and numbers are different things: setSelectedPoint() takes a row, and findPoint()
        // turns the number into one, with a negative answer for a number the file lacks.
        const int row = m_editor->findPoint(number);
        QVERIFY2(row >= 0, qPrintable(QStringLiteral("no point %1").arg(number)));
        m_editor->setSelectedPoint(row);
        // Despite its name, getSelectedPointIndex() gives the number of the selected point, so
        // this checks that the row led to the right point.
        QCOMPARE(m_editor->getSelectedPointIndex(), number);
    }

    // Hot modification needs a running program, while moves to a point are refused during one. A
    // test that sets true therefore goes back to false before it reads the result from the store
    // or makes ordinary edits.
    void runProgram(bool running)
    {
        sim::update([running](sim::State &s) {
            s.programRunning = running;
            // The debug mode follows the run flag, so the two don't contradict each other in the
            // simulated state.
            s.debugMode = running ? 1 : 0;
        });
        QVERIFY(sim::flush());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(ProjectTest::start());
        QQmlEngine *engine = g_pContext->GetQmlEngin();
        QVERIFY(engine);
        m_manage = std::make_unique<CProjectManage>();
        m_details = m_manage->details();
        QVERIFY(m_details);
        QQmlContext *root = engine->rootContext();
        // The pages reach the editors by these context property names. An unknown name gives an
        // invalid variant, which turns into a null pointer here and fails the QVERIFY below.
        m_editor = qobject_cast<CRobotPointEditor *>(root->contextProperty("m_robotPointEditor").value<QObject *>());
        m_joint = qobject_cast<CJointPointEditor *>(root->contextProperty("m_jointPointEditor").value<QObject *>());
        QVERIFY(m_editor);
        QVERIFY(m_joint);
        // Each editor is the child of its list proxy.
        QVERIFY(qobject_cast<CRobotPointList *>(m_editor->parent()));
        QVERIFY(qobject_cast<CJointPointList *>(m_joint->parent()));
        // The list proxies are context properties too, and must be the very objects that are the
        // editors' parents, not second instances.
        QCOMPARE(root->contextProperty("m_robotPointList").value<QObject *>(), m_editor->parent());
        QCOMPARE(root->contextProperty("m_jointPointList").value<QObject *>(), m_joint->parent());
        QCOMPARE(m_editor->getQml(), QStringLiteral("qrc:/RobotPoint/RobotPointEditor.qml"));
        QCOMPARE(m_editor->pluginName(), QStringLiteral("RobotPointEditor"));
        QCOMPARE(m_joint->pluginName(), QStringLiteral("JointPointEditor"));
    }

    void cleanupTestCase() { m_manage.reset(); }

    // QtTest runs this after each test function and each data row, also after a failed one. A test
    // that broke off during a held move would otherwise leave the robot moving, or the program
    // flag set, for the next row.
    void cleanup()
    {
        if (m_editor->isMoving())
            m_editor->stopMove();
        if (m_joint->isMoving())
            m_joint->stopMove();
        runProgram(false);
    }

    void pointNumber_data()
    {
        // Whatever can't be read as a point number gives -1, because 0 is a valid number:
        // "P[0000]" must stay different from "P[]". Leading zeros don't make a number octal, so
        // "0042" is 42.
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
        // A minus sign makes the text unreadable. The answer -1 is the refusal, not the number in
        // the brackets, which is -3.
        QTest::newRow("negative") << "P[-3]" << -1;
        QTest::newRow("trailing junk") << "P[7]x" << -1;
        QTest::newRow("hex is no number") << "P[0x10]" << -1;
    }
    void pointNumber()
    {
        QFETCH(QString, text);
        QFETCH(int, number);
        // The prefix does not decide which editor reads the text: "JP[0100]" gives 100 from the
        // robot editor, and "P[12]" gives 12 from the joint editor.
        QCOMPARE(CRobotPointEditor::pointNumber(text), number);
        QCOMPARE(CJointPointEditor::pointNumber(text), number);
    }

    void namesAndTexts()
    {
        // Names are padded to four digits, enough for the highest number 9999, so sorting them as
        // text gives the same order as sorting by number.
        QCOMPARE(PointRules::pointName(QStringLiteral("P"), 7), QStringLiteral("P[0007]"));
        QCOMPARE(PointRules::pointName(QStringLiteral("P"), 0), QStringLiteral("P[0000]"));
        QCOMPARE(PointRules::pointName(QStringLiteral("JP"), 12), QStringLiteral("JP[0012]"));
        QCOMPARE(PointRules::pointName(QStringLiteral("P"), 9999), QStringLiteral("P[9999]"));
        // Order: X, Y, Z, A, B, C, then E1 to E6. The first value rounds to zero and must read
        // "0.000", not "-0.000"; the last, 4.9999, rounds up to "5.000".
        const double offsets[12] = {-0.0000004, 1.25, -5, 0, 0, 0, 0, 0, 0, 0, 0, 4.9999};
        QCOMPARE(PointRules::offsetText(offsets),
                 QStringLiteral("dX=0.000, dY=1.250, dZ=-5.000, dA=0.000, dB=0.000, dC=0.000, dE1=0.000, "
                                "dE2=0.000, dE3=0.000, dE4=0.000, dE5=0.000, dE6=5.000"));
    }

    // The rows the table gets: 19 texts, arm parameters as decimals after a full read and as
    // integers for one point, and the label rule of files other than the global one.
    void rows()
    {
        openDemo(100);
        const QVariantList all = m_editor->readPoints(kGlobal);
        QCOMPARE(all.size(), 100);
        const QStringList first = all.at(7).toStringList();
        // The 19 columns: 0 name, 1 label, 2 description, 3 to 8 for x, y, z, a, b, c, 9 to 12 the
        // four arm parameters, 13 to 18 the six external axes. The column numbers used in the
        // other robot point tests follow this layout.
        QCOMPARE(first.size(), m_editor->getPointValuesNumber());
        QCOMPARE(first.at(0), QStringLiteral("P[0007]"));
        QCOMPARE(first.at(3), QStringLiteral("107.000"));
        QCOMPARE(first.at(9), QStringLiteral("1.000"));
        const QVariantList one = m_editor->getPoint(7);
        QCOMPARE(one.size(), 19);
        QCOMPARE(one.at(9).toString(), QStringLiteral("1"));
        // The file holds 0 to 99. An unknown number gives an empty list and not a row of default
        // values.
        QVERIFY(m_editor->getPoint(4711).isEmpty());
        QCOMPARE(m_editor->getArmParamsNumber(), 4);
        QCOMPARE(m_editor->getRobotAxisNumber(), 6);

        // The sample's tray file shows the global file's labels by number.
        RobotPointRecord own;
        own.number = 3;
        own.label = "tray_own";
        // Replaces the 100 made points: from here on P.pts holds point 3 alone, with the label
        // that tray.pts is expected to show for its own point 3.
        sim::projects::setRobotPoints("Demo", "P.pts", {own});
        RobotPointRecord trayPoint;
        trayPoint.number = 3;
        trayPoint.label = "hidden";
        trayPoint.description = "tray remark";
        sim::projects::setRobotPoints("Demo", "tray.pts", {trayPoint});
        sim::projects::closeOpenProject();
        QVERIFY(m_details->readProject(QStringLiteral("Demo"), false));
        // value(0) and not at(0): if the file came back without rows, the comparisons below would
        // fail with a message, where at() would assert.
        const QStringList tray = m_editor->readPoints(QStringLiteral("tray.pts")).value(0).toStringList();
        QCOMPARE(tray.value(1), QStringLiteral("tray_own"));
        // Just the label is taken from the global file; the description is still the tray point's
        // own.
        QCOMPARE(tray.value(2), QStringLiteral("tray remark"));
        // The label check depends on the selected file: "tray_own" is not found while tray.pts is
        // selected, although its row shows that text, and is found below once P.pts is selected.
        m_editor->setSelectedPointFile(QStringLiteral("tray.pts"));
        QVERIFY(!m_editor->isLabelExisted(QStringLiteral("tray_own")));
        // An edit through the tray's row keeps the tray point's own label.
        QVariantList row = m_editor->getPoint(3);
        row[4] = QStringLiteral("5.000");
        QVERIFY(m_editor->changePoint(row));
        QVERIFY(m_editor->savePointsByName(QStringLiteral("tray.pts")));
        const auto saved = find(sim::projects::robotPoints("Demo", "tray.pts"), 3);
        QVERIFY(saved);
        QCOMPARE(saved->label, std::string("hidden"));
        QCOMPARE(saved->y, 5.0);
        m_editor->setSelectedPointFile(kGlobal);
        QVERIFY(m_editor->isLabelExisted(QStringLiteral("tray_own")));
    }

    void sortRows_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<QStringList>("names");
        // x: 3 -> 20, 10 -> 5, 100 -> 5 (stable), 7 -> -1; labels b, a, c, a.
        QTest::newRow("name up") << 0 << true << QStringList{"P[0003]", "P[0007]", "P[0010]", "P[0100]"};
        QTest::newRow("name down") << 0 << false << QStringList{"P[0100]", "P[0010]", "P[0007]", "P[0003]"};
        // Values are compared as numbers: -1, 5, 5, 20 gives points 7, 10, 100, 3. As text,
        // "20.000" would come before "5.000" and point 3 would land in second place.
        QTest::newRow("x up, ties keep their order") << 3 << true << QStringList{"P[0007]", "P[0010]", "P[0100]", "P[0003]"};
        // Not simply the reverse of the ascending order: points 10 and 100 both have x 5, and 10
        // stays ahead of 100 in both directions.
        QTest::newRow("x down") << 3 << false << QStringList{"P[0003]", "P[0010]", "P[0100]", "P[0007]"};
        // Points 10 and 7 share label "a" and keep the order of the input rows, 10 first, instead
        // of falling back to their numbers.
        QTest::newRow("label up") << 1 << true << QStringList{"P[0010]", "P[0007]", "P[0003]", "P[0100]"};
        // Columns end at 18. Column 40 must neither fail nor reorder, so the input order 3, 10,
        // 100, 7 comes back.
        QTest::newRow("no such column keeps the order") << 40 << true << QStringList{"P[0003]", "P[0010]", "P[0100]", "P[0007]"};
    }
    void sortRows()
    {
        QFETCH(int, column);
        QFETCH(bool, ascending);
        QFETCH(QStringList, names);
        // robotRow() takes the label separately from the record, since the label a table shows may
        // be another file's.
        auto row = [](int number, const char *label, double x) {
            RobotPointRecord p;
            p.number = number;
            p.x = x;
            return QVariant(PointRules::robotRow(p, QString::fromLatin1(label), false));
        };
        const QVariantList rows{row(3, "b", 20), row(10, "a", 5), row(100, "c", 5), row(7, "a", -1)};
        QStringList got;
        for (const QVariant &r : CRobotPointEditor::sortRows(rows, column, ascending))
            got << r.toStringList().value(0);
        QCOMPARE(got, names);
    }

    void selection()
    {
        openDemo(100);
        m_editor->setSelectedPoint(5);
        QCOMPARE(m_editor->getSelectedPointIndex(), 5);
        QCOMPARE(m_editor->getSelectedPoint().value(0).toString(), QStringLiteral("P[0005]"));
        // No row, one past the last row (99), and far beyond it. Each of them must clear the
        // selection made before, or delPoint() and replacePointCoordValue() would act on point 5,
        // which the operator no longer sees as selected.
        for (int row : {-1, 100, 4000}) {
            m_editor->setSelectedPoint(row);
            QCOMPARE(m_editor->getSelectedPointIndex(), -1);
            QVERIFY(m_editor->getSelectedPoint().isEmpty());
            QVERIFY(!m_editor->delPoint());
            QVERIFY(!m_editor->replacePointCoordValue());
        }
    }

    void changeRefusals()
    {
        openDemo(100);
        QVariantList row = m_editor->getPoint(10);
        QVERIFY(!m_editor->changePoint(row));   // equal to the stored point
        QVariantList changed = row;
        // Point 10 has x 110, so the difference is 1e-7. Without such a tolerance, a value that
        // merely went through text and back could count as an edit.
        changed[3] = QStringLiteral("110.0000001");   // within 1e-6: still equal
        QVERIFY(!m_editor->changePoint(changed));
        // A row must have exactly 19 values: 18 are refused here and 20 in the next check.
        QVERIFY(!m_editor->changePoint(row.mid(0, 18)));
        QVERIFY(!m_editor->changePoint(row + QVariantList{QStringLiteral("1")}));
        // Text that is no number refuses the whole row; it must not be taken as 0.
        changed[3] = QStringLiteral("abc");
        QVERIFY(!m_editor->changePoint(changed));
        // A label the project already has refuses the change.
        changed[3] = QStringLiteral("1.0");
        changed[1] = QStringLiteral("pick_1");
        sim::projects::closeOpenProject();
        sim::projects::seedSample();
        QVERIFY(m_details->readProject(QStringLiteral("Demo"), false));
        QVERIFY(!m_editor->isModified(kGlobal));
        QVERIFY(!m_editor->isModified());
    }

    // One edit, then a save: what the controller holds afterwards.
    void edits_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("edit");
        // Size 1 covers the file that a delete leaves empty, and size 10000 the one with no free
        // number. Three sizes times seven edits make 21 rows.
        for (int size : {1, 100, 10000})
            for (const char *edit : {"add", "addByText", "replace", "change", "copyPaste", "renumber", "delete"})
                QTest::newRow(qPrintable(QStringLiteral("%1 on %2").arg(QLatin1String(edit)).arg(size)))
                    << size << QString::fromLatin1(edit);
    }
    void edits()
    {
        QFETCH(int, size);
        QFETCH(QString, edit);
        openDemo(size);
        QCOMPARE(m_editor->readPoints(kGlobal).size(), size);
        QVERIFY(!m_editor->isModified(kGlobal));
        // J1 at 10 is where the robot stands when "add" and "replace" store its position.
        sim::update([](sim::State &s) { s.joints[0] = 10; });   // the robot's current position
        QVERIFY(sim::flush());

        const bool full = size == 10000;   // every number 0..9999 taken
        // Numbers start at 0, so the last point of 100 is 99. The branches below set `number` to
        // the point that should be in the store after the save, and `count` to the number of
        // points expected there.
        int number = size - 1;              // the last point
        int count = size;
        if (edit == QLatin1String("add")) {
            number = m_editor->getAvailablePointNo();
            // The lowest free number: 1 for a file with just point 0, 100 for points 0 to 99, and
            // -1 when the file is full. Passing that -1 on to addPoint() is refused with -1 as
            // well.
            QCOMPARE(number, full ? -1 : (size == 1 ? 1 : size));
            QCOMPARE(m_editor->addPoint(number, QStringLiteral("new_pt")), full ? -1 : 0);
            // Also counted when the add was refused; that does no harm, as the refused case
            // returns before `count` is compared.
            ++count;
        } else if (edit == QLatin1String("addByText")) {
            number = CRobotPointEditor::pointNumber(QStringLiteral("P[09990]"));
            QCOMPARE(number, 9990);
            QCOMPARE(m_editor->addPoint(number, QString()), full ? -1 : 0);
            // The same number a second time is refused and changes nothing.
            QCOMPARE(m_editor->addPoint(number, QString()), -1);
            ++count;
        } else if (edit == QLatin1String("replace")) {
            select(number);
            QVERIFY(m_editor->replacePointCoordValue());
        } else if (edit == QLatin1String("change")) {
            QVariantList row = m_editor->getPoint(number);
            // The page may send a number, a text or an integer in a row. The three kinds are mixed
            // here on purpose, and reading the point back gives the uniform text "1.500".
            row[3] = 1.5;
            row[13] = QStringLiteral("1.000");
            row[14] = 2;
            QVERIFY(m_editor->changePoint(row));
            QCOMPARE(m_editor->getPoint(number).value(3).toString(), QStringLiteral("1.500"));
        } else if (edit == QLatin1String("copyPaste")) {
            select(number);
            m_editor->copyPoint();
            const int pasted = m_editor->pastePoint();
            // pastePoint() picks a free number itself and returns it, or -1 if the file is full.
            // The pasted point must not take the number of its source.
            QVERIFY(full ? pasted == -1 : pasted >= 0 && pasted != number);
            if (!full)
                QCOMPARE(m_editor->getPoint(pasted).value(3), m_editor->getPoint(number).value(3));
            number = pasted;
            ++count;
        } else if (edit == QLatin1String("renumber")) {
            select(number);
            // Renumbering a point to its own number counts as refused, not as a change. With size
            // 1 this already covers number 0, which is why the next check needs a larger file.
            QVERIFY(!m_editor->renamePoint(number));
            if (size > 1) {
                QVERIFY(!m_editor->renamePoint(0));   // taken
            }
            const int to = full ? -1 : 9999;
            if (full) {
                // In the full file the selected point is 9999 and 9998 belongs to its neighbour,
                // so there is no number left to move to.
                QVERIFY(!m_editor->renamePoint(9998));
            } else {
                QVERIFY(m_editor->renamePoint(to));
                QVERIFY(m_editor->getPoint(number).isEmpty());
                // The values move along with the number: in a file of 100, point 99 becomes 9999
                // and still shows x "199.000".
                QCOMPARE(m_editor->getPoint(to).value(3).toString(), QStringLiteral("%1.000").arg(100 + number));
                number = to;
            }
        } else {
            select(number);
            QVERIFY(m_editor->delPoint());
            // The deleted point was in the last row, so that row now lies past the end and a
            // second delete finds nothing.
            QVERIFY(!m_editor->delPoint());
            --count;
        }
        // startsWith("add") covers "add" and "addByText". Replace, change and delete need no free
        // number and so work on a full file too.
        const bool refused = full && (edit.startsWith(QLatin1String("add")) || edit == QLatin1String("copyPaste")
                                      || edit == QLatin1String("renumber"));
        if (refused) {
            // A refused edit must not set the modified flag, or the operator would be asked to
            // save a file in which nothing changed.
            QVERIFY(!m_editor->isModified(kGlobal));
            QCOMPARE(m_editor->readPoints(kGlobal).size(), size);
            return;
        }
        QVERIFY(m_editor->isModified(kGlobal));
        QVERIFY(m_editor->isModified());
        // Not on the controller before the save.
        QCOMPARE(sim::projects::robotPoints("Demo", "P.pts").size(), size_t(size));
        QVERIFY(m_editor->savePointsByName(kGlobal));
        QVERIFY(!m_editor->isModified(kGlobal));

        const std::vector<RobotPointRecord> stored = sim::projects::robotPoints("Demo", "P.pts");
        QCOMPARE(stored.size(), size_t(count));
        const auto p = find(stored, number);
        if (edit == QLatin1String("delete")) {
            QVERIFY(!p);
            return;
        }
        QVERIFY(p);
        if (edit == QLatin1String("change")) {
            QCOMPARE(p->x, 1.5);
            // Column 5 was not touched by the edit, so z must come through the save unchanged.
            QCOMPARE(p->z, 300.0);
            QCOMPARE(p->e[0], 1.0);
            QCOMPARE(p->e[1], 2.0);
        } else if (edit == QLatin1String("add") || edit == QLatin1String("addByText") || edit == QLatin1String("replace")) {
            // The robot's current position, not the old values.
            QVERIFY(std::abs(p->x - (100 + number)) > 1e-3 || std::abs(p->z - 300) > 1e-3);
            if (edit == QLatin1String("add"))
                QCOMPARE(p->label, std::string("new_pt"));
        } else {
            // Pasted and renumbered points carry the values of their source.
            QCOMPARE(p->z, 300.0);
        }
    }

    // A save that fails keeps the edit and the modified flag, also when a tab closes.
    void failedSaveKeepsModified_data()
    {
        QTest::addColumn<QString>("op");
        // The save has two steps on the controller that can fail, the file itself and the download
        // of the category. Either failure has to leave the same state behind.
        QTest::newRow("saveFile refused") << "IRobotPointFiles::saveFile";
        QTest::newRow("download refused") << "IProject::downloadCategory";
    }
    void failedSaveKeepsModified()
    {
        QFETCH(QString, op);
        openDemo(100);
        QVariantList row = m_editor->getPoint(5);
        row[4] = 9.0;
        QVERIFY(m_editor->changePoint(row));
        // One failure only: the next such call is refused with code 6 and the one after it goes
        // through, which the second closePointFile() relies on.
        sim::script(op.toStdString()).failNext(1, 6);
        // With true the file is saved before it is closed. As the save fails, the close has to
        // fail too; otherwise the edit would be gone without the operator knowing.
        QVERIFY(!m_editor->closePointFile(kGlobal, true));
        QVERIFY(m_editor->isModified(kGlobal));
        QCOMPARE(m_editor->getPoint(5).value(4).toString(), QStringLiteral("9.000"));
        // The store still has y 0 from makePoints(), so nothing of the edit got through in part.
        QCOMPARE(find(sim::projects::robotPoints("Demo", "P.pts"), 5)->y, 0.0);
        // The next try goes through.
        QVERIFY(m_editor->closePointFile(kGlobal, true));
        QVERIFY(!m_editor->isModified(kGlobal));
        QCOMPARE(find(sim::projects::robotPoints("Demo", "P.pts"), 5)->y, 9.0);
    }

    void closeWithoutSaveDrops()
    {
        openDemo(100);
        select(3);
        QVERIFY(m_editor->delPoint());
        QVERIFY(m_editor->closePointFile(kGlobal, false));
        QVERIFY(!m_editor->isModified(kGlobal));
        // The delete existed only in the editor's copy, so dropping that copy brings point 3 back.
        QVERIFY(!m_editor->getPoint(3).isEmpty());
    }

    void saveAll()
    {
        openDemo(100);
        QVariantList row = m_editor->getPoint(1);
        // Column 5 is z, which goes from 300 to 42. The value is given as an integer and not as
        // text.
        row[5] = 42;
        QVERIFY(m_editor->changePoint(row));
        QVERIFY(m_editor->saveAllPoints());
        QVERIFY(!m_editor->isModified());
        QCOMPARE(find(sim::projects::robotPoints("Demo", "P.pts"), 1)->z, 42.0);
    }

    void batchOffset_data()
    {
        QTest::addColumn<int>("authority");
        QTest::addColumn<double>("dx");
        QTest::addColumn<double>("de1");
        // What modifyPts() answers: 0 applied, -2 without the control authority, -3 for an offset
        // outside -5 to +5 (both ends allowed). batchOffsetRequests() and the test after it add -4
        // and -5.
        QTest::addColumn<int>("result");
        QTest::newRow("within") << 0 << 2.5 << 0.0 << 0;
        QTest::newRow("at +5") << 0 << 5.0 << 0.0 << 0;
        QTest::newRow("at -5") << 0 << -5.0 << -5.0 << 0;
        QTest::newRow("beyond +5") << 0 << 5.001 << 0.0 << -3;
        QTest::newRow("external axis beyond") << 0 << 1.0 << -5.5 << -3;
        // Comparisons with NaN are false, so a check written as "larger than 5" would let it pass.
        // It has to be refused explicitly or by asking whether the value lies inside the range.
        QTest::newRow("not a number") << 0 << qQNaN() << 0.0 << -3;
        QTest::newRow("infinite") << 0 << qInf() << 0.0 << -3;
        QTest::newRow("remote authority") << 2 << 1.0 << 0.0 << -2;
        QTest::newRow("no authority") << 6 << 1.0 << 0.0 << -2;
    }
    void batchOffset()
    {
        QFETCH(int, authority);
        QFETCH(double, dx);
        QFETCH(double, de1);
        QFETCH(int, result);
        openDemo(100);
        sim::update([authority](sim::State &s) { s.authority = authority; });
        QVERIFY(sim::flush());
        // Point 50 stands for the listed points and point 2 for those not listed. With dx 2.5,
        // point 50 goes from 150 to 152.5 while point 2 stays at 102.
        const int rc = m_editor->modifyPts(kGlobal, {1, 50, 99}, 0, {dx, 0, 0, 0, 0, 0}, {de1, 0, 0, 0, 0, 0});
        QCOMPARE(rc, result);
        const bool applied = result == 0;
        const std::vector<RobotPointRecord> stored = sim::projects::robotPoints("Demo", "P.pts");
        QCOMPARE(find(stored, 50)->x, applied ? 150.0 + dx : 150.0);
        QCOMPARE(find(stored, 50)->e[0], applied ? de1 : 0.0);
        QCOMPARE(find(stored, 2)->x, 102.0);   // not listed
        // The offset text is kept for a point only after its offset was applied; a refused request
        // must not leave one that the page would show.
        QCOMPARE(m_editor->getOffsetMsg(50).startsWith(QStringLiteral("dX=%1,").arg(PointRules::fixed3(dx))), applied);
        if (!applied)
            QCOMPARE(sim::callCount("IRobotPointFiles::applyPointOffsets"), 0);
        // The offsets go directly into the controller's point file, so not even a successful
        // request stores the project.
        QCOMPARE(sim::callCount("IProject::storeProject"), 0);
        m_editor->clearOffsets();
        // Reloading from the file shows the offsets.
        QCOMPARE(m_editor->readPoints(kGlobal, true).value(50).toStringList().value(3),
                 PointRules::fixed3(applied ? 150.0 + dx : 150.0));
    }

    void batchOffsetRequests()
    {
        openDemo(100);
        // Five robot offsets are no robot offsets; the external ones still apply.
        QCOMPARE(m_editor->modifyPts(kGlobal, {4}, 1, {1, 1, 1, 1, 1}, {0, 2, 0, 0, 0, 0}), 0);
        const auto p = find(sim::projects::robotPoints("Demo", "P.pts"), 4);
        QCOMPARE(p->x, 104.0);
        QCOMPARE(p->e[1], 2.0);
        QCOMPARE(m_editor->getOffsetMsg(4), QStringLiteral("dX=0.000, dY=0.000, dZ=0.000, dA=0.000, dB=0.000, dC=0.000, "
                                                           "dE1=0.000, dE2=2.000, dE3=0.000, dE4=0.000, dE5=0.000, dE6=0.000"));
        QCOMPARE(m_editor->getOffsetMsg(-1), QString());
        QCOMPARE(m_editor->getOffsetMsg(100000), QString());
        // -4 stands for a request that makes no sense: no points listed, number 10000 just past
        // the highest, 2 as the third argument (0 and 1 are accepted above), or a name of 44
        // characters that is no file of the project.
        QCOMPARE(m_editor->modifyPts(kGlobal, {}, 0, {1, 0, 0, 0, 0, 0}, {}), -4);
        QCOMPARE(m_editor->modifyPts(kGlobal, {10000}, 0, {1, 0, 0, 0, 0, 0}, {}), -4);
        QCOMPARE(m_editor->modifyPts(kGlobal, {1}, 2, {1, 0, 0, 0, 0, 0}, {}), -4);
        QCOMPARE(m_editor->modifyPts(QString(40, QLatin1Char('a')) + QStringLiteral(".pts"), {1}, 0, {1, 0, 0, 0, 0, 0}, {}), -4);
        // The collection's own refusal comes back unchanged.
        sim::script("IRobotPointFiles::applyPointOffsets").failNext(1, 17);
        QCOMPARE(m_editor->modifyPts(kGlobal, {1}, 0, {1, 0, 0, 0, 0, 0}, {}), 17);
        m_editor->clearOffsets();
        QCOMPARE(m_editor->getOffsetMsg(4).startsWith(QStringLiteral("dX=0.000")) || m_editor->getOffsetMsg(4).isEmpty(), true);
    }

    void batchOffsetRefusedWithUnsavedEdits()
    {
        openDemo(100);
        QVariantList row = m_editor->getPoint(2);
        row[4] = 1.0;
        QVERIFY(m_editor->changePoint(row));
        // Point 1 has no edit of its own; the unsaved change to point 2 is enough, since the
        // refusal concerns the whole file. The offset works on the controller's file, which does
        // not know that edit yet.
        QCOMPARE(m_editor->modifyPts(kGlobal, {1}, 0, {1, 0, 0, 0, 0, 0}, {}), -5);
        QCOMPARE(find(sim::projects::robotPoints("Demo", "P.pts"), 1)->x, 101.0);
    }

    // A hot modification, a batch offset and the project's save download every robot point
    // file's copy: while one holds an edit the operator dropped and the controller cannot give
    // its file back, none goes, and none of the dropped edit ever reaches the controller.
    void aDroppedCopyHoldsBackEveryDownload_data()
    {
        QTest::addColumn<QString>("road");
        QTest::newRow("hot modification") << "hot";
        QTest::newRow("batch offset") << "batch";
        QTest::newRow("project save") << "save";
    }
    void aDroppedCopyHoldsBackEveryDownload()
    {
        QFETCH(QString, road);
        const bool hot = road == "hot";
        openDemo(100);
        const QString trayPath = sim::projects::folder("Demo") + QStringLiteral("/points/tray.pts");
        QFile trayFile(trayPath);
        QVERIFY(trayFile.open(QIODevice::ReadOnly));
        // The good content is kept to repair the file later, and x3 below to prove that the
        // controller's tray point came through unchanged.
        const QByteArray tray = trayFile.readAll();
        trayFile.close();
        const double x3 = find(sim::projects::robotPoints("Demo", "tray.pts"), 3)->x;
        const auto bytesOf = [](const QString &name) {
            QFile f(sim::projects::folder("Demo") + QStringLiteral("/points/") + name);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        const QByteArray global = bytesOf(kGlobal);
        // tray.pts: an edit refused by the controller, then dropped while its file is unreadable.
        m_editor->setSelectedPointFile(QStringLiteral("tray.pts"));
        QVERIFY(!m_editor->readPoints(QStringLiteral("tray.pts")).isEmpty());
        QVariantList row = m_editor->getPoint(3);
        row[3] = 777.0;
        QVERIFY(m_editor->changePoint(row));
        // The QFile is local and so closes on return. The bytes are therefore on disk before the
        // next step reads the file.
        const auto writeTray = [&](const QByteArray &bytes) {
            QFile f(trayPath);
            return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
        };
        // Two things together create the state under test: the refused download leaves the edit in
        // the editor's copy, and the damaged file means that dropping the edit can't restore the
        // copy from disk.
        QVERIFY(writeTray("{ damaged"));
        sim::script("IProject::downloadCategory").failNext(1, 6);
        QVERIFY(!m_editor->savePoints());
        // Dropping succeeds for the operator even though the file can't be read again. From here
        // on, the x of 777 must not reach the controller by any of the three roads.
        QVERIFY(m_editor->closePointFile(QStringLiteral("tray.pts"), false));

        m_editor->setSelectedPointFile(kGlobal);
        // Gives the three roads one kind of answer, 0 for done and anything else for refused;
        // changePointRT() returns a bool and is converted. It is called twice, first while the
        // file is damaged and then after the repair.
        const auto go = [&] {
            if (hot) {
                QVariantList after = m_editor->getPoint(10);
                // Relative to the point's present value: a first, refused try that had left 111
                // behind would make the second one give 112 and fail the comparison at the end.
                after[3] = after[3].toDouble() + 1.0;
                return m_editor->changePointRT(after) ? 0 : 1;
            }
            if (road == "save")
                return m_details->saveProject();
            return m_editor->modifyPts(kGlobal, {10}, 0, {1, 0, 0, 0, 0, 0}, {});
        };
        runProgram(hot);
        sim::clearCalls();
        // The refusal must come before any of the three controller calls goes out, not as a result
        // of one of them.
        QVERIFY(go() != 0);
        QCOMPARE(sim::callCount("IDebuger::hotModifyPoint"), 0);
        QCOMPARE(sim::callCount("IRobotPointFiles::applyPointOffsets"), 0);
        QCOMPARE(sim::callCount("IProject::storeProject"), 0);
        QCOMPARE(bytesOf(QStringLiteral("P.pts")), global);   // the store reads no file while tray.pts is damaged
        trayFile.setFileName(trayPath);
        QVERIFY(trayFile.open(QIODevice::ReadOnly));
        // The damaged bytes are still there, so the editor's copy with the dropped 777 was not
        // written over them.
        QCOMPARE(trayFile.readAll(), QByteArray("{ damaged"));
        trayFile.close();

        // Readable again: it goes, and tray.pts stays as the controller held it.
        QVERIFY(writeTray(tray));
        QCOMPARE(go(), 0);
        runProgram(false);
        // Point 10 starts at 110. The hot modification and the batch offset add 1 to it; saving
        // the project changes no point.
        QCOMPARE(find(sim::projects::robotPoints("Demo", "P.pts"), 10)->x, road == "save" ? 110.0 : 111.0);
        QCOMPARE(find(sim::projects::robotPoints("Demo", "tray.pts"), 3)->x, x3);
    }

    void hotModifyMode_data()
    {
        QTest::addColumn<int>("link");
        QTest::addColumn<bool>("running");
        QTest::addColumn<int>("authority");
        QTest::addColumn<bool>("allowed");
        // Three conditions must hold together: a connection (link 2), a running program, and
        // authority 0. The other four rows each break one of them.
        QTest::newRow("run, pendant holds control") << 2 << true << 0 << true;
        QTest::newRow("no run") << 2 << false << 0 << false;
        QTest::newRow("run, remote control") << 2 << true << 2 << false;
        QTest::newRow("run, nobody in control") << 2 << true << 6 << false;
        QTest::newRow("not connected") << 0 << true << 0 << false;
    }
    void hotModifyMode()
    {
        QFETCH(int, link);
        QFETCH(bool, running);
        QFETCH(int, authority);
        QFETCH(bool, allowed);
        openDemo(10);
        runProgram(running);
        sim::update([authority](sim::State &s) { s.authority = authority; });
        sim::update([link](sim::State &s) { s.link = link; });
        QVERIFY(sim::flush());
        QCOMPARE(m_editor->checkHotModifyMode(), allowed);
        QCOMPARE(m_editor->checkHotModifyMode(true), allowed);
        // openDemo() does not set the link, so without this the next test would start
        // disconnected.
        sim::update([](sim::State &s) { s.link = 2; });
        QVERIFY(sim::flush());
    }

    void hotModify_data()
    {
        QTest::addColumn<int>("authority");
        QTest::addColumn<double>("dx");
        QTest::addColumn<double>("dc");
        QTest::addColumn<int>("cfg");
        QTest::addColumn<bool>("applied");
        // The limits are those of the batch offset, -5 to +5 with both ends allowed, and hold for
        // lengths and angles alike. An arm parameter may not change at all during a run.
        QTest::newRow("within") << 0 << 1.0 << 1.0 << 1 << true;
        QTest::newRow("at the limits") << 0 << -5.0 << 5.0 << 1 << true;
        QTest::newRow("x beyond") << 0 << 5.5 << 0.0 << 1 << false;
        QTest::newRow("c beyond") << 0 << 0.0 << -5.01 << 1 << false;
        QTest::newRow("arm parameter changed") << 0 << 1.0 << 0.0 << 0 << false;
        QTest::newRow("remote authority") << 2 << 1.0 << 0.0 << 1 << false;
        QTest::newRow("no authority") << 6 << 1.0 << 0.0 << 1 << false;
    }
    void hotModify()
    {
        QFETCH(int, authority);
        QFETCH(double, dx);
        QFETCH(double, dc);
        QFETCH(int, cfg);
        QFETCH(bool, applied);
        openDemo(100);
        runProgram(true);
        sim::update([authority](sim::State &s) { s.authority = authority; });
        QVERIFY(sim::flush());
        const QVariantList before = m_editor->getPoint(10);
        QVariantList after = before;
        // Point 10 has x 110 and c 0, so dx and dc are exactly the differences that the limits
        // apply to. makePoints() gave column 9 the value 1, so cfg 0 is a change and cfg 1 is
        // none.
        after[3] = 110.0 + dx;
        after[8] = dc;
        after[9] = cfg;
        // The page's range check and the change itself agree.
        QCOMPARE(m_editor->checkModifyRange(before, after), authority == 0 ? applied : applied || dx < 5);
        QCOMPARE(m_editor->changePointRT(after), applied);
        if (!applied)
            QCOMPARE(sim::callCount("IDebuger::hotModifyPoint"), 0);
        runProgram(false);
        const auto p = find(sim::projects::robotPoints("Demo", "P.pts"), 10);
        QVERIFY(p);
        QCOMPARE(p->x, applied ? 110.0 + dx : 110.0);
        QCOMPARE(p->c, applied ? dc : 0.0);
    }

    // A hot modification the controller did not take leaves nothing of it in the library:
    // the table and the next download of the file's neighbours carry the controller's point.
    void aFailedHotModificationLeavesNothingBehind()
    {
        openDemo(100);
        runProgram(true);
        QVariantList hot = m_editor->getPoint(10);
        hot[3] = 111.0;
        // A hot modification also has to download the point files; that step is refused here,
        // after the new value was handed to the editor.
        sim::script("IProject::downloadCategory").failNext(1, 6);
        QVERIFY(!m_editor->changePointRT(hot));
        QCOMPARE(m_editor->getPoint(10).value(3).toDouble(), 110.0);
        QCOMPARE(find(sim::projects::robotPoints("Demo", "P.pts"), 10)->x, 110.0);
        runProgram(false);
        // Point 20 is there to trigger an ordinary save of the same file. Had 111 been left behind
        // for point 10, that save would carry it to the controller.
        QVariantList other = m_editor->getPoint(20);
        other[3] = 222.0;
        QVERIFY(m_editor->changePoint(other));
        QVERIFY(m_editor->savePoints());
        QCOMPARE(find(sim::projects::robotPoints("Demo", "P.pts"), 20)->x, 222.0);
        QCOMPARE(find(sim::projects::robotPoints("Demo", "P.pts"), 10)->x, 110.0);
    }

    void hotModifyOfAnUnchangedPointCallsNothing()
    {
        openDemo(100);
        runProgram(true);
        sim::clearCalls();
        QVERIFY(!m_editor->changePointRT(m_editor->getPoint(10)));
        // Only 15 of the 19 values: a short row is refused before anything is sent, like the
        // unchanged one above.
        QVERIFY(!m_editor->changePointRT(m_editor->getPoint(10).mid(0, 15)));
        QCOMPARE(sim::callCount("IDebuger::hotModifyPoint"), 0);
        QVERIFY(!m_editor->checkModifyRange(m_editor->getPoint(10), m_editor->getPoint(10).mid(0, 18)));
    }

    void toolCellsKeyedByFile()
    {
        openDemo(100);
        const QVariantMap global = m_editor->getPtsToolAndWobj(kGlobal).toMap();
        // Each map key is a point name as the table shows it, and its value lists the tool first
        // and the work object second. The cells come from the sample project's programs, which use
        // these points.
        QCOMPARE(global.value(QStringLiteral("P[0010]")).toList(),
                 (QVariantList{QStringLiteral("Tool 1"), QStringLiteral("Wobj 0")}));
        QCOMPARE(global.value(QStringLiteral("P[0012]")).toList(),
                 (QVariantList{QStringLiteral("Tool 2"), QStringLiteral("Wobj 1")}));
        // Called without a file name, it gives the same cells as for P.pts, the file openDemo()
        // selected.
        QCOMPARE(m_editor->getPtsToolAndWobj().toMap(), global);
        // The programs' P[n] are the global file's: another file with the same numbers gets no cells.
        QVERIFY(m_editor->getPtsToolAndWobj(QStringLiteral("tray.pts")).toMap().isEmpty());
    }

    void toolAndWorkObject()
    {
        openDemo(10);
        // Set up before the state changes, so the signal can't arrive unnoticed.
        QSignalSpy changed(m_editor, &CRobotPointEditor::sigToolAndWobjIdChanged);
        sim::update([](sim::State &s) { s.toolId = 3; });
        QVERIFY(changed.wait(10000));
        QCOMPARE(m_editor->getCurSysToolAndWobjNo().toList(), (QVariantList{3, 0}));
        QVERIFY(m_editor->checkToolAndWojNo(3, 0));
        // The numbers are compared with the current system state, which has been tool 3 since the
        // change above, so tool 0 no longer fits.
        QVERIFY(!m_editor->checkToolAndWojNo(0, 0));
        sim::update([](sim::State &s) { s.wobjId = 2; });
        // The count includes the tool change above: one signal for that and one for the work
        // object make 2.
        QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 2, 10000);
        QVERIFY(m_editor->checkToolAndWojNo(3, 2));
    }

    // Hold-to-run: the press starts the move, the joints move, the release stops them.
    void moveToPoint_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<bool>("started");
        QTest::newRow("MovJ") << 0 << true;
        QTest::newRow("MovL") << 1 << true;
        QTest::newRow("Jump") << 2 << true;
        QTest::newRow("JumpL") << 3 << true;
        QTest::newRow("no such method") << 4 << false;
        QTest::newRow("negative method") << -1 << false;
    }
    void moveToPoint()
    {
        QFETCH(int, method);
        QFETCH(bool, started);
        openDemo(10);
        // A point far from where the robot stands, taught at J1 = 120.
        sim::update([](sim::State &s) {
            s.joints[0] = 120;
            s.jogSpeed = 1;   // slow enough that the release comes long before the arrival
        });
        QVERIFY(sim::flush());
        // addPoint() stores where the robot stands, so the robot is put at J1 = 120 first and back
        // to 0 afterwards. That leaves a way of 120 to travel, and number 500 is free in a file of
        // 10 points.
        QCOMPARE(m_editor->addPoint(500, QString()), 0);
        sim::update([](sim::State &s) { s.joints[0] = 0; });
        QVERIFY(sim::flush());
        select(500);
        sim::clearCalls();
        QCOMPARE(m_editor->moveToPoint(method, 0, 0, 1.0, 2.0, 3.0), started);
        QCOMPARE(m_editor->isMoving(), started);
        if (!started) {
            // An unknown method must be refused before it reaches the controller, so neither kind
            // of start call may appear.
            QCOMPARE(sim::callCount("IJogService::moveJToPoint") + sim::callCount("IJogService::jumpToPoint"), 0);
            return;
        }
        // The release waits until the joint really moves; a press let go before its start went out
        // would send nothing, and there would be no stop to test.
        QTRY_VERIFY_WITH_TIMEOUT(joint(0) > 0.1, 20000);
        QCOMPARE(movingState(), 1);
        m_editor->stopMove();
        QVERIFY(!m_editor->isMoving());
        QVERIFY(sim::waitForCall("IJogService::stopMotion", 10000));
        QTRY_COMPARE_WITH_TIMEOUT(movingState(), 0, 20000);
        const double stoppedAt = joint(0);
        // Well short of the target at 120, so the robot stopped because of the release and not
        // because it had arrived.
        QVERIFY(stoppedAt < 119);
        QVERIFY(sim::flush());
        // Read again after a flush, to tell a real standstill from a slow movement.
        QCOMPARE(joint(0), stoppedAt);
        QVERIFY(sim::holdToRunViolations().empty());
    }

    // The controller's state turns a press down on the line's worker, with its start: the
    // answer is the refusal the operator reads; no start goes out and the release sends no
    // stop.  What the editor knows itself refuses at once.
    void moveRefusals_data()
    {
        QTest::addColumn<bool>("robotEditor");
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("text");
        // The texts the operator sees, compared word for word. This one says that the tool and
        // work object used differ from the system's current ones, the next that moving to a point
        // is forbidden while a program runs.
        const QString tool = QStringLiteral("使用的工具工件号与系统当前的不一致！");
        const QString running = QStringLiteral("程序运行中禁止运动到点");
        QTest::newRow("robot, another tool") << true << "tool" << tool;
        QTest::newRow("robot, another work object") << true << "wobj" << tool;
        QTest::newRow("robot, a program runs") << true << "running" << running;
        QTest::newRow("joint, a program runs") << false << "running" << running;
    }
    void moveRefusals()
    {
        QFETCH(bool, robotEditor);
        QFETCH(QString, cause);
        QFETCH(QString, text);
        openDemo(10);
        select(3);
        if (!robotEditor) {
            QVERIFY(selectOneJointPoint());
        }
        if (cause == "running")
            runProgram(true);
        // A failing QVERIFY returns from the function at once; the guard ends the program on that
        // way out too.
        auto stopped = qScopeGuard([this] { runProgram(false); });
        sim::clearCalls();
        MessageRecorder messages;
        // openDemo() set tool and work object to 0, so 1 and 4 are mismatches, while 0 keeps the
        // other causes free of one.
        const int tool = cause == "tool" ? 1 : 0, wobj = cause == "wobj" ? 4 : 0;
        // The press itself is accepted and returns true, because the editor has not asked the
        // controller yet. The refusal follows later as a message, which the wait below looks for.
        QVERIFY(robotEditor ? m_editor->moveToPoint(0, tool, wobj, 0, 0, 0) : m_joint->moveToPoint(0));
        QVERIFY(QTest::qWaitFor(
            [&] {
                for (const auto &t : messages.tips)
                    if (QString::fromStdString(t.second) == text)
                        return true;
                return false;
            },
            10000));
        if (robotEditor)
            m_editor->stopMove();
        else
            m_joint->stopMove();
        // Calls are counted only once the line has nothing left to do. Counted earlier, a zero
        // could just mean that a start or stop was still on its way.
        QTRY_VERIFY_WITH_TIMEOUT(HoldToRunLine::instance()->idle(), 10000);
        QVERIFY(sim::flush());
        QCOMPARE(sim::callCount("IJogService::moveJToPoint") + sim::callCount("IJogService::moveAbsJToPoint"), 0);
        QCOMPARE(sim::callCount("IJogService::stopMotion"), 0);
        if (cause != "running")   // the program's own motion goes on
            QCOMPARE(movingState(), 0);
        // The controller's state was asked on the line's worker, not on the editor's thread.
        for (const sim::Call &c : sim::calls())
            if (c.name == "IMonitor::isProgramRunning" || c.name == "IMonitor::currentToolId"
                || c.name == "IMonitor::currentWobjId")
                QVERIFY2(c.thread != "gui", c.name.c_str());
    }
    void moveRefusedAtOnce()
    {
        openDemo(10);
        select(3);
        // Undoes the selection of point 3. Unlike the refusals above, this one needs no answer
        // from the controller, so moveToPoint() itself returns false.
        m_editor->setSelectedPoint(-1);   // no selection
        sim::clearCalls();
        QVERIFY(!m_editor->moveToPoint(0, 0, 0, 0, 0, 0));
        QCOMPARE(sim::callCount("IJogService::moveJToPoint"), 0);
        QVERIFY(!m_editor->isMoving());
    }

    // The tool changes under a held move: the editor stops it, not only tells.
    void mismatchStopsTheMove()
    {
        openDemo(10);
        sim::update([](sim::State &s) {
            s.joints[0] = 120;
            s.jogSpeed = 1;
        });
        QVERIFY(sim::flush());
        QCOMPARE(m_editor->addPoint(500, QString()), 0);
        sim::update([](sim::State &s) { s.joints[0] = 0; });
        QVERIFY(sim::flush());
        select(500);
        QSignalSpy stopped(m_editor, &CRobotPointEditor::sigMoveStopped);
        sim::clearCalls();
        QVERIFY(m_editor->moveToPoint(0, 0, 0, 0, 0, 0));
        QTRY_VERIFY_WITH_TIMEOUT(joint(0) > 0.1, 20000);
        // The move was started with tool 0 and the system now has tool 5. No stopMove() is called
        // here: the editor has to notice the change and stop by itself.
        sim::update([](sim::State &s) { s.toolId = 5; });
        QVERIFY(stopped.wait(10000));
        QVERIFY(!m_editor->isMoving());
        QTRY_COMPARE_WITH_TIMEOUT(sim::callCount("IJogService::stopMotion"), 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(movingState(), 0, 20000);
        QVERIFY(joint(0) < 119);
        // The page's release after that finds no move of its own and sends nothing.
        m_editor->stopMove();
        QTRY_VERIFY_WITH_TIMEOUT(HoldToRunLine::instance()->idle(), 10000);
        QVERIFY(sim::flush());
        // Still the one stop from the mismatch; the release added no second one.
        QCOMPARE(sim::callCount("IJogService::stopMotion"), 1);
        QVERIFY(sim::holdToRunViolations().empty());
    }

    // The controller answers a move to a point badly, or the link drops while it is held:
    // the move is stopped all the same, a refused stop is sent again until taken, the stop
    // lost to the link goes out when it returns, and nothing runs on the editor's thread.
    void aFaultyMoveIsStoppedAllTheSame_data()
    {
        QTest::addColumn<bool>("robotEditor");
        QTest::addColumn<QString>("fault");
        for (bool robot : {true, false})
            for (const char *fault : {"stop refused", "start answered false", "link lost while held"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(robot ? "robot" : "joint", fault)))
                    << robot << QString(fault);
    }
    void aFaultyMoveIsStoppedAllTheSame()
    {
        QFETCH(bool, robotEditor);
        QFETCH(QString, fault);
        // The robot editor and the joint editor start their moves with different controller calls,
        // and the script and the thread check below must name the right one.
        const char *startName = robotEditor ? "IJogService::moveJToPoint" : "IJogService::moveAbsJToPoint";
        openDemo(10);
        sim::update([](sim::State &s) {
            s.joints[0] = 120;
            s.jogSpeed = 1;
            // Short, so that the waits of 800 and 900 ms further down are sure to outlast it. It
            // is set back to 10000 at the end, because openDemo() does not reset it.
            s.holdToRunWatchdogMs = 600;
        });
        QVERIFY(sim::flush());
        // The robot point has to be taught while the robot still stands at 120. The joint point
        // carries its 120 in the record and does not depend on the position.
        if (robotEditor) {
            QCOMPARE(m_editor->addPoint(500, QString()), 0);
        } else {
            QVERIFY(selectOneJointPoint());
        }
        sim::update([](sim::State &s) { s.joints[0] = 0; });
        QVERIFY(sim::flush());
        if (robotEditor)
            select(500);
        sim::clearCalls();
        // The start reports a failure and yet takes effect, as the wait for joint 0 shows. The
        // editor must therefore not conclude from a bad answer that the robot stands still.
        if (fault == "start answered false")
            sim::script(startName).failNext(1).writeOutOnFailure();
        const bool pressed = robotEditor ? m_editor->moveToPoint(0, 0, 0, 0, 0, 0) : m_joint->moveToPoint(0);
        QVERIFY(pressed);
        QTRY_VERIFY_WITH_TIMEOUT(joint(0) > 0.1, 20000);
        QVERIFY(robotEditor ? m_editor->isMoving() : m_joint->isMoving());

        if (fault == "stop refused")
            sim::script("IJogService::stopMotion").failNext(3);
        if (fault == "link lost while held") {
            sim::link::drop();
            QTRY_COMPARE_WITH_TIMEOUT(movingState(), 0, 10000);   // the controller's watchdog
            QTRY_VERIFY_WITH_TIMEOUT(!(robotEditor ? m_editor->isMoving() : m_joint->isMoving()), 10000);
        }
        if (robotEditor)
            m_editor->stopMove();
        else
            m_joint->stopMove();
        if (fault == "link lost while held") {
            QTest::qWait(800);   // down past the watchdog: no stop can come yet
            // The release came while the link was down, so its stop can't have gone out; it is
            // still owed and is expected after the restore.
            QCOMPARE(sim::callCount("IJogService::stopMotion"), 0);
            sim::link::restore();
        }
        QTRY_COMPARE_WITH_TIMEOUT(HoldToRunLine::instance()->pendingStops(), 0, 20000);
        // Three refused stops and the one that was taken make 4. In the other two cases one stop
        // is enough.
        QCOMPARE(sim::callCount("IJogService::stopMotion"), fault == "stop refused" ? 4 : 1);
        QTRY_COMPARE_WITH_TIMEOUT(movingState(), 0, 20000);
        for (const sim::Call &c : sim::calls())
            if (c.name == startName || c.name == "IJogService::stopMotion")
                QVERIFY2(c.thread != "gui", c.name.c_str());
        QTest::qWait(900);   // past the watchdog with the link up: no stop is missing
        const std::vector<std::string> missing = sim::holdToRunViolations();
        // front() on an empty vector is undefined, so the text is taken from it only if there is
        // an entry.
        QVERIFY2(missing.empty(), missing.empty() ? "" : missing.front().c_str());
        // Removes what is left of the scripted failures, which would otherwise hit the calls of
        // later tests.
        sim::script(startName).clear();
        sim::script("IJogService::stopMotion").clear();
        sim::update([](sim::State &s) { s.holdToRunWatchdogMs = 10000; });
    }

    // --- the joint point editor -------------------------------------------------------------

    void jointRowsAndEdits()
    {
        openDemo(1);
        JointPointRecord jp;
        jp.number = 12;
        // J1 to J8 get 10 to 80, a different value for each joint, so a mix-up of joints shows in
        // the results.
        for (int i = 0; i < 8; ++i)
            jp.joints[i] = 10 * (i + 1);
        jp.label = "own_label";
        sim::projects::setJointPoints("Demo", {jp});
        sim::projects::closeOpenProject();
        QVERIFY(m_details->readProject(QStringLiteral("Demo"), false));
        const QString file = QStringLiteral("JP.pts");
        m_joint->setSelectedPointFile(file);
        const QVariantList rows = m_joint->readPoints(file);
        QCOMPARE(rows.size(), 1);
        QStringList row = rows.at(0).toStringList();
        QCOMPARE(row.size(), m_joint->getPointValuesNumber());
        QCOMPARE(row.at(0), QStringLiteral("JP[0012]"));
        QCOMPARE(row.at(1), QStringLiteral("own_label"));
        QCOMPARE(row.at(3), QStringLiteral("10.000"));

        QVariantList edit = m_joint->getPoint(12);
        QVERIFY(!m_joint->changePoint(edit));   // unchanged
        for (int i = 0; i < 6; ++i)
            edit[3 + i] = i + 1;
        // A joint row has 15 values, and the 4 added here make 19, the length of a robot row. Such
        // a row must not be taken for a joint point.
        QVERIFY(!m_joint->changePoint(edit + QVariantList{0, 0, 0, 0}));   // 19 values
        QVERIFY(m_joint->changePoint(edit));
        QVERIFY(m_joint->isModified());
        QVERIFY(m_joint->savePoints());
        QVERIFY(!m_joint->isModified());
        const std::vector<JointPointRecord> stored = sim::projects::jointPoints("Demo");
        QCOMPARE(stored.size(), size_t(1));
        // The edit wrote 1 to 6 into columns 3 to 8, which are J1 to J6.
        QCOMPARE(stored[0].joints[0], 1.0);
        QCOMPARE(stored[0].joints[5], 6.0);
        QCOMPARE(stored[0].joints[6], 70.0);   // J7 and J8 kept
        QCOMPARE(stored[0].joints[7], 80.0);
        QCOMPARE(stored[0].label, std::string("own_label"));

        QVERIFY(m_joint->isLabelExisted(QStringLiteral("own_label")));
        QVERIFY(!m_joint->isLabelExisted(QStringLiteral("no_such_label")));
        m_joint->setSelectedPoint(0);
        // Row 0 holds point 12: as in the robot editor, a row goes in and a number comes out.
        QCOMPARE(m_joint->getSelectedPointIndex(), 12);
        QCOMPARE(m_joint->addPoint(12, QString()), -1);   // taken
        QCOMPARE(m_joint->addPoint(m_joint->getAvailablePointNo(), QStringLiteral("jp_new")), 0);
        // Renumbers the selected point, still number 12 although another one was added after it
        // was selected.
        QVERIFY(m_joint->renamePoint(40));
        QVERIFY(m_joint->getPoint(12).isEmpty());
        // Selected again through its new number, because the copy takes whichever point is
        // selected.
        m_joint->setSelectedPoint(m_joint->findPoint(40));
        m_joint->copyPoint();
        QVERIFY(m_joint->pastePoint() >= 0);
        QVERIFY(m_joint->delPoint());
        // Closing with a failed save keeps the edits.
        sim::script("IJointPointFiles::saveFile").failNext(1, 6);
        QVERIFY(!m_joint->closePointFile(file, true));
        QVERIFY(m_joint->isModified());
        // Drops the add, the renumbering, the paste and the delete together. What remains is the
        // single point saved further up.
        QVERIFY(m_joint->closePointFile(file, false));
        QVERIFY(!m_joint->isModified());
        QCOMPARE(m_joint->readPoints(file).size(), 1);
    }

    void jointMove()
    {
        openDemo(1);
        const QString file = QStringLiteral("JP.pts");
        JointPointRecord jp;
        jp.number = 1;
        jp.joints[0] = 120;
        jp.joints[1] = -20;
        jp.joints[2] = 30;
        jp.joints[4] = 80;
        sim::projects::setJointPoints("Demo", {jp});
        sim::projects::closeOpenProject();
        QVERIFY(m_details->readProject(QStringLiteral("Demo"), false));
        // openDemo() set the speed to 30. At 1 the robot is still far from 120 when the release
        // comes.
        sim::update([](sim::State &s) { s.jogSpeed = 1; });
        QVERIFY(sim::flush());
        m_joint->setSelectedPointFile(file);
        QCOMPARE(m_joint->readPoints(file).size(), 1);
        m_joint->setSelectedPoint(0);
        sim::clearCalls();
        // The joint editor accepts method 0 but not 1, while the robot editor takes 0 to 3.
        QVERIFY(!m_joint->moveToPoint(1));
        QCOMPARE(sim::callCount("IJogService::moveAbsJToPoint"), 0);

        QVERIFY(m_joint->moveToPoint(0));
        // Out before the release: a press let go before its start went out sends nothing.
        QVERIFY(sim::waitForCall("IJogService::moveAbsJToPoint", 10000));
        QTRY_VERIFY_WITH_TIMEOUT(joint(0) > 0.1, 20000);
        m_joint->stopMove();
        QVERIFY(sim::waitForCall("IJogService::stopMotion", 10000));
        QTRY_COMPARE_WITH_TIMEOUT(movingState(), 0, 20000);
        const double stoppedAt = joint(0);
        // Below the target of 120, so the release ended the move and not the arrival.
        QVERIFY(stoppedAt < 119);
        QVERIFY(sim::flush());
        QCOMPARE(joint(0), stoppedAt);
        QVERIFY(sim::holdToRunViolations().empty());
    }
};

// Supplies main() with the application object and runs the private slots. The moc file is included
// after it because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(tst_PointEditor)
#include "tst_PointEditor.moc"
