// The calibration pages of the conveyor plug-in on a real QML engine with "_follow" the
// plug-in's root object, against the simulated controller: taking positions fills the
// fields, the calculations fill the results, the teach-point offset rebuilds the table.
// Pictures of every page go into the sandbox when a real X server runs the test (xvfb-run).

#include "ConveyorPageWindow.h"

#include <Techora/Technology.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <cmath>
#include <memory>

using namespace ConveyorPages;

namespace {
QString f3(double v) { return QString::number(v, 'f', 3); }

struct Pose {
    double x = 0, y = 0, z = 0, a = 0;
};

// The pose as the controller answers it, read without the plug-in.
Pose controllerPose()
{
    tagRobPos pos{};
    int status = 0;
    Technology::GetCurPos(Technology::Tool_GetCurrentId(), 0, status, pos, false);
    return {pos.Pos[0], pos.Pos[1], pos.Pos[2], pos.Pos[3]};
}

void placeRobot(std::initializer_list<double> joints, int64_t beltCount)
{
    sim::update([=](sim::State &s) {
        std::copy(joints.begin(), joints.end(), s.joints);
        s.conveyor.belts[0].encoderBase = beltCount;
        s.conveyor.belts[0].speed = 0;
    });
}
} // namespace

class TestFollowCalibPages : public QObject
{
    Q_OBJECT

    ShellStandIn m_shell;
    QLibrary m_plugin;
    QObject *m_follow = nullptr;
    std::unique_ptr<QObject> m_window;

    QQuickWindow *window() const { return qobject_cast<QQuickWindow *>(m_window.get()); }
    // The kit's search: items made by repeaters and views hang in the item tree, not always
    // among the QObject children.
    QObject *find(const QString &name) const { return Operator::findInWindow(window(), name); }
    QObject *findIn(QObject *scope, const QString &name) const { return Operator::findIn(scope, name); }
    QString text(QObject *scope, const QString &name) const
    {
        QObject *o = findIn(scope, name);
        return o ? o->property("text").toString() : QStringLiteral("<missing %1>").arg(name);
    }
    // The operator taps the button where it is drawn, once its layout has settled.
    static void click(QObject *button) { QVERIFY(Operator::tap(button)); }

    QObject *show(const QString &file, const QString &pageName)
    {
        QObject *loader = find(QStringLiteral("loader"));
        loader->setProperty("source", QStringLiteral("qrc:/FollowCraft/View/%1.qml").arg(file));
        if (!QTest::qWaitFor([&] { return find(pageName) != nullptr; }, 10000))
            qWarning("page %s not loaded", qPrintable(file));
        return find(pageName);
    }
    void picture(const QString &name) { ConveyorPages::picture(window(), name); }

    // The plug-in keeps the resolution its encoder page calculated, signed with the belt's
    // direction: two points 100 mm apart with the count falling by 62000 give -620 counts
    // per millimetre.  A case of a page that uses it stores its own.
    double storeResolution()
    {
        int answer = -1;
        const QStringList from{"0", "0", "0", "1000"}, to{"100", "0", "0", "-61000"};
        if (!QMetaObject::invokeMethod(m_follow, "calEncoderRatio", Q_RETURN_ARG(int, answer),
                                       Q_ARG(QVariant, from), Q_ARG(QVariant, to))
            || answer != 0
            || m_follow->property("encoderResolution").toString() != QStringLiteral("-620.000")) {
            qWarning("the resolution was not stored (answer %d, held %s)", answer,
                     qPrintable(m_follow->property("encoderResolution").toString()));
            return 0.0;
        }
        return -620.0;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(!sandbox().isEmpty());
        QVERIFY(startProgram(&m_shell));
        QString error;
        m_follow = loadPlugin(m_plugin, &error);
        QVERIFY2(m_follow, qPrintable(error));
        // A band over the page where the frame's title bar would be; the accuracy page fills
        // the window.
        m_window = openWindow("Rectangle { width: 800; height: 96; color: '#EEF0F3' }\n"
                              "Loader { objectName: 'loader'; y: loaderY; width: 800; height: 480 - loaderY\n"
                              "  property int loaderY: item && item.objectName === 'accuracyVerification' ? 0 : 96 }",
                              QStringLiteral("tst_FollowCalibPages"), &error);
        QVERIFY2(m_window, qPrintable(error));
        QVERIFY(QTest::qWaitForWindowExposed(window()));
    }

    void cleanupTestCase()
    {
        m_window.reset();
        delete m_follow;
    }

    // Each case loads its page into an empty loader: a question or a pop-up a failed case
    // left open goes with the page it belonged to.
    void init()
    {
        QObject *loader = find(QStringLiteral("loader"));
        QVERIFY(loader);
        loader->setProperty("source", QString());
        QTRY_VERIFY(!loader->property("item").value<QObject *>());
    }

    // Two positions taken with the take buttons give the resolution: counts over the 3-D
    // distance between the two poses, shown positive with its direction.
    void encoderResolutionPage()
    {
        QObject *page = show("EncoderResolutionSetting", "encoderResolutionSetting");
        QVERIFY(page);
        placeRobot({0, -20, 30, 0, 80, 0}, 1000);
        const Pose p1 = controllerPose();
        click(findIn(findIn(page, "point1"), "takeButton"));
        QCOMPARE(text(findIn(page, "point1"), "field0"), f3(p1.x));
        QCOMPARE(text(findIn(page, "point1"), "field3"), QStringLiteral("1000"));

        placeRobot({12, -15, 32, 0, 78, 0}, -61000);
        const Pose p2 = controllerPose();
        click(findIn(findIn(page, "point2"), "takeButton"));
        QCOMPARE(text(findIn(page, "point2"), "field2"), f3(p2.z));
        click(findIn(page, "calculate"));
        // Independent: the fields hold three decimals, so the resolution follows from them.
        const auto r3 = [](double v) { return QString::number(v, 'f', 3).toDouble(); };
        const double dist = std::sqrt(std::pow(r3(p2.x) - r3(p1.x), 2) + std::pow(r3(p2.y) - r3(p1.y), 2)
                                      + std::pow(r3(p2.z) - r3(p1.z), 2));
        QCOMPARE(text(page, "resolution"), f3(62000.0 / dist));
        QCOMPARE(m_follow->property("encoderResolution").toString(), f3(-62000.0 / dist));
        QCOMPARE(findIn(page, "direction")->property("selectedIndex").toInt(), 1);
        QVERIFY(m_shell.operations.contains("点击 跟随工艺->编码器分辨率设置->计算"));
        picture("encoder_resolution.png");

        // Closing the filter asks first; cancelling keeps it on.
        QObject *filter = findIn(page, "filter");
        QVERIFY(Operator::choose(filter, 1));
        QObject *box = find("filterBox");
        QVERIFY(box);
        QTRY_VERIFY(box->property("visible").toBool());
        picture("encoder_filter_question.png");
        click(findIn(box, "cancelButton"));
        QVERIFY(!box->property("visible").toBool());
        QCOMPARE(filter->property("selectedIndex").toInt(), 0);

        click(findIn(page, "verify"));
        QObject *popup = find("verification");
        QVERIFY(popup && popup->property("visible").toBool());
        placeRobot({3, -18, 31, 0, 80, 0}, 5000);
        click(findIn(findIn(popup, "point1"), "takeButton"));
        placeRobot({9, -16, 31, 0, 79, 0}, -30000);
        click(findIn(findIn(popup, "point2"), "takeButton"));
        click(findIn(popup, "calculate"));
        QTRY_VERIFY(!findIn(popup, "result0")->property("value").toString().isEmpty());
        QCOMPARE(findIn(popup, "result1")->property("value").toString().isEmpty(), false);
        picture("encoder_verification.png");
        click(findIn(popup, "close"));
        QVERIFY(!popup->property("visible").toBool());
    }

    // The vision point converted by the controller, the belt's move and the three errors.
    void accuracyPage()
    {
        sim::update([](sim::State &s) {
            s.conveyor.belts[0].caliMat = {{1, 0, 250, 0, 1, -40, 0, 0, 1}};
        });
        // The resolution of the encoder page is in memory (signed, here negative).
        const double ratio = storeResolution();
        QVERIFY(ratio < 0);
        QObject *page = show("AccuracyVerification", "accuracyVerification");
        QVERIFY(page);
        placeRobot({0, -20, 30, 0, 80, 0}, 2000);
        click(findIn(page, "takePhoto"));
        QCOMPARE(findIn(page, "photoPos")->property("text").toString(), QStringLiteral("2000"));
        QObject *visionX = findIn(page, "visionX");
        QObject *visionY = findIn(page, "visionY");
        QObject *visionA = findIn(page, "visionA");
        QVERIFY(visionX && visionY && visionA);
        for (QObject *o : {visionX, visionY, visionA})
            o->setProperty("text", "12.5");
        placeRobot({6, -19, 30, 0, 80, 0}, -4000);
        const Pose taught = controllerPose();
        click(findIn(page, "takeTeach"));
        QCOMPARE(findIn(page, "teachX")->property("text").toString(), f3(taught.x));
        QCOMPARE(findIn(page, "teachPos")->property("text").toString(), QStringLiteral("-4000"));
        click(findIn(page, "calculate"));
        QCOMPARE(findIn(page, "convX")->property("value").toString(), QStringLiteral("262.500"));
        QCOMPARE(findIn(page, "convY")->property("value").toString(), QStringLiteral("-27.500"));
        const double move = (-4000.0 - 2000.0) / ratio;
        QCOMPARE(findIn(page, "move")->property("value").toString(), f3(move));
        QCOMPARE(findIn(page, "errX")->property("value").toString(), f3(QString(f3(taught.x)).toDouble() - (262.5 + move)));
        QCOMPARE(findIn(page, "errY")->property("value").toString(), f3(QString(f3(taught.y)).toDouble() + 27.5));
        QCOMPARE(findIn(page, "visionX")->property("text").toString(), QStringLiteral("12.500"));
        picture("accuracy_verification.png");
    }

    // The current height goes into the selected workpiece's field.
    void objectHeightPage()
    {
        QObject *page = show("ObjHeightCalib", "objHeightCalib");
        QVERIFY(page);
        placeRobot({0, -20, 30, 0, 80, 0}, 0);
        const Pose p = controllerPose();
        click(findIn(page, "work5"));
        click(findIn(page, "takeHeight"));
        QCOMPARE(findIn(page, "height")->property("text").toString(), f3(p.z));
        QCOMPARE(page->property("heights").toStringList().value(5), f3(p.z));
        // The other heights are the loaded record's, as the page object reads them (3 decimals).
        QCOMPARE(page->property("heights").toStringList().value(4), f3(0));
        click(findIn(page, "work4"));
        QCOMPARE(findIn(page, "height")->property("text").toString(), f3(0));
        click(findIn(page, "work5"));
        picture("object_height.png");
    }

    // Points taken into the table, then carried back by the travel since the vision position.
    void teachPointsPage()
    {
        const double ratio = storeResolution();
        QVERIFY(ratio < 0);
        QObject *page = show("DetectSettingTeachPoints", "detectSettingTeachPoints");
        QVERIFY(page);
        placeRobot({0, -20, 30, 0, 80, 0}, 0);
        const Pose p = controllerPose();
        click(findIn(page, "takePoint"));
        QCOMPARE(findIn(page, "cell0px")->property("text").toString(), f3(p.x));
        QCOMPARE(findIn(page, "cell0py")->property("text").toString(), f3(p.y));
        QCOMPARE(findIn(page, "rowNumber")->property("text").toString(), QStringLiteral("2"));

        // The resolution stored by the encoder page is negative: a belt taught further on has a
        // lower count, so -31000 against the vision position 0 is a travel forward.
        findIn(page, "beltPos")->setProperty("text", "-31000");
        QObject *choice = findIn(page, "offsetChoice");
        QVERIFY(Operator::choose(choice, 1));
        QObject *value = findIn(page, "offsetValue");
        QTRY_VERIFY(value->property("visible").toBool());
        const double travel = -31000.0 / ratio;
        QCOMPARE(value->property("text").toString(), f3(travel) + QStringLiteral(" mm"));
        QCOMPARE(findIn(page, "cell0px")->property("text").toString(), f3(p.x - travel));
        QCOMPARE(findIn(page, "cell1px")->property("text").toString(), f3(-travel));
        picture("teach_points_offset.png");

        QVERIFY(Operator::choose(choice, 0));
        QTRY_COMPARE(findIn(page, "cell0px")->property("text").toString(), f3(p.x));
        QVERIFY(!value->property("visible").toBool());
        picture("teach_points.png");
    }
};

QTEST_MAIN(TestFollowCalibPages)
#include "tst_FollowCalibPages.moc"
