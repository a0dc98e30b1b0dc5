// The belt calibration arithmetic against values worked out here in other ways: the circle
// through three points by its determinant formula, resolutions from counts and distances typed
// in by hand, angles crossing ±180°, and the divisions that have nothing to divide by.

#include <BeltCalibration.h>

#include <QtTest>

#include <cmath>

using namespace FollowCraft;
using namespace FollowCraft::BeltCalibration;

namespace {

// The expected values use this constant, not the one in the tested code, so a less exact π there
// appears as a small difference that the tolerances below have to allow for.
constexpr double kTrueDegPerRad = 57.29577951308232;   // 180/π to full precision

// Fills the fields by name, so the order of members in TaughtPoint does not matter. The third
// value counts in a line distance: from 30 to 42 it adds 12 mm in the "line forward" row.
TaughtPoint pt(double x, double y, double third, int64_t enc)
{
    TaughtPoint p;
    p.x = x;
    p.y = y;
    p.third = third;
    p.encoder = enc;
    return p;
}

// A point on the circle of centre (cx, cy) and radius r at `deg` degrees about that centre.
TaughtPoint onCircle(double cx, double cy, double r, double deg, int64_t enc)
{
    // std::cos and std::sin take radians. The angle is not reduced first, so 360 lands on the
    // point of 0 apart from rounding.
    const double a = deg / kTrueDegPerRad;
    return pt(cx + r * std::cos(a), cy + r * std::sin(a), 0.0, enc);
}

// Circumcentre of a triangle from the textbook determinant formula.
QPointF circumcentre(QPointF a, QPointF b, QPointF c)
{
    // This is four times the signed area of the triangle, so it is zero for three points on one
    // line. There is no guard: pass three distinct points of a circle.
    const double d = 2.0 * (a.x() * (b.y() - c.y()) + b.x() * (c.y() - a.y()) + c.x() * (a.y() - b.y()));
    const double a2 = a.x() * a.x() + a.y() * a.y();
    const double b2 = b.x() * b.x() + b.y() * b.y();
    const double c2 = c.x() * c.x() + c.y() * c.y();
    return QPointF((a2 * (b.y() - c.y()) + b2 * (c.y() - a.y()) + c2 * (a.y() - b.y())) / d,
                   (a2 * (c.x() - b.x()) + b2 * (a.x() - c.x()) + c2 * (b.x() - a.x())) / d);
}

} // namespace

// addColumn and QFETCH carry values by their meta type, so both types must be declared before the
// first table that uses them, and at global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(FollowCraft::BeltCalibration::Outcome)
Q_DECLARE_METATYPE(FollowCraft::BeltCalibration::TaughtPoint)

class TestBeltCalibration : public QObject
{
    Q_OBJECT

private slots:
    // The rows fix the result range as above -180 up to and including 180. Whole turns drop out:
    // 725 - 720 = 5, and -540 + 720 = 180, not -180.
    void wrapsAngles_data()
    {
        QTest::addColumn<double>("in");
        QTest::addColumn<double>("out");
        QTest::newRow("inside") << 45.0 << 45.0;
        QTest::newRow("plus 180 stays") << 180.0 << 180.0;
        QTest::newRow("minus 180 is plus 180") << -180.0 << 180.0;
        QTest::newRow("just past 180") << 181.0 << -179.0;
        QTest::newRow("just past -180") << -181.0 << 179.0;
        QTest::newRow("full turn") << 360.0 << 0.0;
        QTest::newRow("two turns and a bit") << 725.0 << 5.0;
        QTest::newRow("minus 350") << -350.0 << 10.0;
        QTest::newRow("minus 540") << -540.0 << 180.0;
    }
    void wrapsAngles()
    {
        QFETCH(double, in);
        QFETCH(double, out);
        // QCOMPARE compares doubles with a relative tolerance, which shrinks to nothing at zero,
        // so the "full turn" row accepts only an exact 0.
        QCOMPARE(wrapDegrees(in), out);
    }

    // The turn between two points on a disc, the short way round; the expected values are the
    // angles the points were placed at.
    void turnsAcrossTheBackOfTheDisc_data()
    {
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<double>("turn");
        // The plain difference is -170 - 170 = -340; adding a full turn gives the short way, +20.
        // The next row is the same pair reversed and must change only the sign.
        QTest::newRow("170 to -170") << 170.0 << -170.0 << 20.0;
        QTest::newRow("-170 to 170") << -170.0 << 170.0 << -20.0;
        QTest::newRow("179.5 to -179.5") << 179.5 << -179.5 << 1.0;
        QTest::newRow("10 to 40") << 10.0 << 40.0 << 30.0;
        QTest::newRow("-30 to 30 through 0") << -30.0 << 30.0 << 60.0;
        // Both ways round are equally long here. The plain difference is -180, and the row fixes
        // the sign as plus, in line with the wrapping of -180 above.
        QTest::newRow("90 to -90 is half a turn") << 90.0 << -90.0 << 180.0;
    }
    void turnsAcrossTheBackOfTheDisc()
    {
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(double, turn);
        // Both encoder counts are 0, so the positions alone decide the turn.
        const TaughtPoint a = onCircle(0, 0, 500.0, from, 0);
        const TaughtPoint b = onCircle(0, 0, 500.0, to, 0);
        // The stored resolutions use a π cut after 12 decimals; the angle may differ from the
        // exact one by that much, far below what is shown.
        QVERIFY2(std::fabs(turnBetween(a, b) - turn) < 1e-9,
                 qPrintable(QString::number(turnBetween(a, b), 'g', 17)));
    }

    void encoderRatio_data()
    {
        // Kind 0 is measured as a distance and kind 1 as an angle about the origin; kind 2 is the
        // case that has no calibration. A refused row expects the ratio 0.
        QTest::addColumn<int>("kind");
        QTest::addColumn<TaughtPoint>("p1");
        QTest::addColumn<TaughtPoint>("p2");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<double>("ratio");
        // 3-4-12 box: the diagonal is 13 mm; 2600 counts over 13 mm.
        QTest::newRow("line forward") << 0 << pt(10, 20, 30, 1000) << pt(13, 24, 42, 3600)
                                      << Outcome::Ok << 200.0;
        // A distance has no sign, so the direction comes from the counts alone: (0 - 5000) / 50 mm
        // = -100.
        QTest::newRow("line backward") << 0 << pt(0, 0, 0, 5000) << pt(0, 50, 0, 0)
                                       << Outcome::Ok << -100.0;
        // The distance is not zero, so a guard against exact zero alone would let it through and
        // give 900 / 0.05 = 18000 pulse/mm.
        QTest::newRow("line 0.05 mm apart") << 0 << pt(1, 1, 1, 0) << pt(1.05, 1, 1, 900)
                                            << Outcome::TooClose << 0.0;
        QTest::newRow("line same point") << 0 << pt(1, 1, 1, 0) << pt(1, 1, 1, 900)
                                         << Outcome::TooClose << 0.0;
        // 30° turn of 3000 counts: 100 counts per degree.
        QTest::newRow("disc 30 degrees") << 1 << onCircle(0, 0, 400, 10, 0)
                                         << onCircle(0, 0, 400, 40, 3000) << Outcome::Ok << 100.0;
        // Across the back of the disc a 20° turn, not a 340° one.
        QTest::newRow("disc across 180") << 1 << onCircle(0, 0, 400, 170, 10000)
                                         << onCircle(0, 0, 400, -170, 12000) << Outcome::Ok << 100.0;
        // A turn of 0.05° is likewise refused although it could be divided by; 30 counts would
        // otherwise give 600 per degree.
        QTest::newRow("disc too small") << 1 << onCircle(0, 0, 400, 10, 0)
                                        << onCircle(0, 0, 400, 10.05, 30) << Outcome::TurnTooSmall << 0.0;
        // Two positions cannot tell a full turn from none, so the 50 counts between them have no
        // angle to be divided by.
        QTest::newRow("disc one turn apart is no turn") << 1 << onCircle(0, 0, 400, 0, 0)
                                                        << onCircle(0, 0, 400, 360, 50)
                                                        << Outcome::TurnTooSmall << 0.0;
        // The points are 100 mm and 100 counts apart, enough for a line, so only the kind can
        // cause the refusal.
        QTest::newRow("other kind") << 2 << pt(0, 0, 0, 0) << pt(100, 0, 0, 100)
                                    << Outcome::NotCalibratable << 0.0;
    }
    void encoderRatio()
    {
        QFETCH(int, kind);
        QFETCH(TaughtPoint, p1);
        QFETCH(TaughtPoint, p2);
        QFETCH(Outcome, outcome);
        QFETCH(double, ratio);
        // The namespace must be written out: inside the class, the test method of the same name
        // hides the function that the using directive brings in. The same holds for accuracy and
        // tiltedPickOffset below.
        const RatioResult r = BeltCalibration::encoderRatio(kind, p1, p2);
        QCOMPARE(r.outcome, outcome);
        // The tolerance is relative for large ratios and absolute below 1: 2e-4 for 200, and 1e-6
        // for the expected 0 of a refused row, where a purely relative one could never pass.
        QVERIFY2(std::fabs(r.ratio - ratio) < 1e-6 * std::max(1.0, std::fabs(ratio)),
                 qPrintable(QString::number(r.ratio, 'g', 17)));
        // Zero counts as forward, so a refused result also reports forward; callers have to look
        // at the outcome first.
        QCOMPARE(r.forward(), ratio >= 0.0);
        QCOMPARE(std::isfinite(r.ratio), true);
    }

    void encoderCountsFarApartDoNotOverflow()
    {
        // The two counts differ by about 1.84e19, more than int64_t holds, so subtracting them as
        // integers would overflow. Over 1000 mm the ratio must come out near 1.84e16.
        const int64_t big = std::numeric_limits<int64_t>::max() - 10;
        const RatioResult r = BeltCalibration::encoderRatio(0, pt(0, 0, 0, -big), pt(0, 1000, 0, big));
        QCOMPARE(r.outcome, Outcome::Ok);
        QVERIFY(r.ratio > 1.8e16 && r.ratio < 1.9e16);
    }

    void lineVerification()
    {
        // 300 mm travel along a belt turned 30° from X, 60000 counts: 200 pulse/mm; stored 199.5.
        const double a = 30.0 / kTrueDegPerRad;
        const TaughtPoint p1 = pt(100, 50, 0, 0);
        const TaughtPoint p2 = pt(100 + 300 * std::cos(a), 50 + 300 * std::sin(a), 0, 60000);
        // The two default points take the place of the stored disc points; the line result must
        // come out without them.
        const VerificationResult r = verifyEncoderRatio(0, p1, p2, 199.5, TaughtPoint(), TaughtPoint());
        QCOMPARE(r.outcome, Outcome::Ok);
        QVERIFY(std::fabs(r.resolution - 200.0) < 1e-9);
        QVERIFY(std::fabs(r.error - 0.5) < 1e-9);
        // The deviation is optional, so it is tested before it is read. For a line it is the
        // direction of travel in degrees from X.
        QVERIFY(r.deviation && std::fabs(*r.deviation - 30.0) < 1e-9);

        // Travel straight along Y: 90° without dividing by a zero X difference.
        const VerificationResult y = verifyEncoderRatio(0, pt(0, 0, 0, 0), pt(0, 10, 0, 1000), 0.0,
                                                        TaughtPoint(), TaughtPoint());
        QCOMPARE(y.outcome, Outcome::Ok);
        QCOMPARE(formatValue(*y.deviation), QStringLiteral("90.000"));
        // A stored resolution of 0 is accepted here, since it is only subtracted: 1000 / 10 - 0 =
        // 100.
        QCOMPARE(formatValue(y.error), QStringLiteral("100.000"));

        const VerificationResult close = verifyEncoderRatio(0, pt(0, 0, 0, 0), pt(0.01, 0, 0, 10), 1.0,
                                                            TaughtPoint(), TaughtPoint());
        QCOMPARE(close.outcome, Outcome::TooClose);
        QVERIFY(!outcomeText(close.outcome).isEmpty());
    }

    // The disc centre estimated from the stored chord and this page's chord equals the centre
    // of the circle through three of the four points.
    void discVerificationFindsTheCentre_data()
    {
        QTest::addColumn<double>("cx");
        QTest::addColumn<double>("cy");
        QTest::addColumn<QVector<double>>("degrees");   // s1, s2, p1, p2 about the centre
        QTest::newRow("off centre") << 30.0 << -40.0 << QVector<double>{0, 35, 80, 120};
        // The points at -60° and 60° share X = 5 + 300 = 305, so the slope of this chord would
        // divide by zero.
        QTest::newRow("vertical page chord") << 5.0 << 12.0 << QVector<double>{10, 50, -60, 60};
        // The points at 20° and 160° share their Y, so it is the perpendicular bisector of this
        // chord that has no finite slope.
        QTest::newRow("horizontal stored chord") << -3.0 << 4.0 << QVector<double>{20, 160, 200, 250};
        // With the centre on the origin the deviation is 0, and the turn from 150° to -170° is 40°
        // across the back: 2000 / 40 = 50, the stored resolution, so the error is near 0.
        QTest::newRow("centred") << 0.0 << 0.0 << QVector<double>{-100, -60, 150, -170};
    }
    void discVerificationFindsTheCentre()
    {
        QFETCH(double, cx);
        QFETCH(double, cy);
        QFETCH(QVector<double>, degrees);
        const double radius = 600.0;
        const TaughtPoint s1 = onCircle(cx, cy, radius, degrees[0], 0);
        const TaughtPoint s2 = onCircle(cx, cy, radius, degrees[1], 4000);
        const TaughtPoint p1 = onCircle(cx, cy, radius, degrees[2], 10000);
        const TaughtPoint p2 = onCircle(cx, cy, radius, degrees[3], 12000);
        const QPointF c = circumcentre(QPointF(s1.x, s1.y), QPointF(s2.x, s2.y), QPointF(p1.x, p1.y));
        // Checks this test's own formula against the known centre first, so that a later failure
        // points at the tested code.
        QVERIFY(std::fabs(c.x() - cx) < 1e-6 && std::fabs(c.y() - cy) < 1e-6);

        const VerificationResult r = verifyEncoderRatio(1, p1, p2, 50.0, s1, s2);
        QCOMPARE(r.outcome, Outcome::Ok);
        QVERIFY(r.deviation.has_value());
        // For a disc the deviation is the distance of the centre from the origin: for (30, -40) it
        // is 50.
        QVERIFY2(std::fabs(*r.deviation - std::hypot(c.x(), c.y())) < 1e-6,
                 qPrintable(QString::number(*r.deviation, 'g', 17)));
        // The resolution over the turn seen from the work-object origin.
        const double seen = std::atan2(p2.y, p2.x) * kTrueDegPerRad - std::atan2(p1.y, p1.x) * kTrueDegPerRad;
        // std::remainder brings the difference into -180 to 180, so -170 - 150 = -320 becomes 40.
        const double turn = std::remainder(seen, 360.0);
        QVERIFY(std::fabs(r.resolution - 2000.0 / turn) < 1e-6 * std::fabs(r.resolution));
        QVERIFY(std::fabs(r.error - (r.resolution - 50.0)) < 1e-9);
    }

    void discVerificationDegenerateChords()
    {
        const TaughtPoint a = onCircle(0, 0, 300, 10, 0);
        const TaughtPoint b = onCircle(0, 0, 300, 40, 3000);
        // Parallel chords (both of one line through the disc): no centre, still a result.
        const VerificationResult parallel =
            verifyEncoderRatio(1, a, b, 100.0, onCircle(0, 0, 300, 10, 0), onCircle(0, 0, 300, 40, 0));
        QCOMPARE(parallel.outcome, Outcome::Ok);
        // The stored points lie where the page's points do, so both chords share one bisector and
        // no single crossing exists. That leaves the deviation empty without making the outcome a
        // failure.
        QVERIFY(!parallel.deviation.has_value());
        QVERIFY(std::fabs(parallel.resolution - 100.0) < 1e-6);

        // The stored points coincide: the centre cannot be estimated, the resolution still is.
        const VerificationResult stored = verifyEncoderRatio(1, a, b, 100.0, a, a);
        QCOMPARE(stored.outcome, Outcome::StoredChordDegenerate);
        QVERIFY(!stored.deviation.has_value());
        // An outcome other than Ok can still carry usable numbers; only the deviation is missing.
        QVERIFY(std::isfinite(stored.resolution) && std::isfinite(stored.error));
        QVERIFY(!outcomeText(stored.outcome).isEmpty());

        // The stored chord is sound here, so the 0.01° turn of the page's points alone causes the
        // refusal.
        const VerificationResult small = verifyEncoderRatio(1, a, onCircle(0, 0, 300, 10.01, 5), 100.0, a, b);
        QCOMPARE(small.outcome, Outcome::TurnTooSmall);
    }

    void centreFromChordsGuardsItsDivisions()
    {
        // Each group of four arguments is one chord, given as the X and Y of its two ends.
        QVERIFY(!centreFromChords(0, 0, 0, 0, 1, 0, 0, 1));          // no first chord
        QVERIFY(!centreFromChords(0, 0, 1, 1, 5, 5, 5, 5));          // no second chord
        QVERIFY(!centreFromChords(0, 0, 1, 0, 0, 3, 7, 3));          // parallel, both along X
        // A chord along X and one along Y, where slopes would be 0 and infinite.
        const auto c = centreFromChords(-4, 3, 4, 3, 5, 0, 5, 0.5);
        QVERIFY(c);
        const QPointF expected = circumcentre(QPointF(-4, 3), QPointF(4, 3), QPointF(5, 0));
        // The bisectors are x = 0 and y = 0.25. Only X is compared with the circumcentre, (0, 0),
        // because the fourth point (5, 0.5) is not on that circle.
        QVERIFY(std::fabs((*c)[0] - expected.x()) < 1e-9 && std::fabs((*c)[1] - 0.25) < 1e-9);
    }

    void accuracy_data()
    {
        QTest::addColumn<double>("ratio");
        QTest::addColumn<qint64>("photo");
        QTest::addColumn<qint64>("teach");
        QTest::addColumn<QVector<double>>("converted");
        QTest::addColumn<QVector<double>>("taught");
        QTest::addColumn<QStringList>("expected");   // move, errX, errY, errA
        // 5000 counts at 20 pulse/mm: 250 mm along X.
        QTest::newRow("plain") << 20.0 << qint64(1000) << qint64(6000) << QVector<double>{100, 50, 10}
                               << QVector<double>{350.5, 49.25, 12}
                               << QStringList{"250.000", "0.500", "-0.750", "2.000"};
        // 1000 counts / -10 = -100 mm, so the expected X is 0 - 100 and the taught -100 leaves no
        // error.
        QTest::newRow("belt running backwards") << -10.0 << qint64(0) << qint64(1000)
                                                << QVector<double>{0, 0, 0} << QVector<double>{-100, 0, 0}
                                                << QStringList{"-100.000", "0.000", "0.000", "0.000"};
        // The plain difference is -179 - 179 = -358; the angle error must be wrapped to 2. Equal
        // counts keep the belt travel at 0.
        QTest::newRow("angle across 180") << 20.0 << qint64(0) << qint64(0) << QVector<double>{0, 0, 179}
                                          << QVector<double>{0, 0, -179}
                                          << QStringList{"0.000", "0.000", "0.000", "2.000"};
    }
    void accuracy()
    {
        QFETCH(double, ratio);
        QFETCH(qint64, photo);
        QFETCH(qint64, teach);
        QFETCH(QVector<double>, converted);
        QFETCH(QVector<double>, taught);
        QFETCH(QStringList, expected);
        // The error is the taught point minus the converted point moved along X by the belt
        // travel. In the "plain" row that is 350.5 - (100 + 250) = 0.5, while Y and the angle are
        // not moved.
        const AccuracyResult r = BeltCalibration::accuracy(ratio, {converted[0], converted[1], converted[2]},
                                                           photo, {taught[0], taught[1], taught[2]}, teach);
        QCOMPARE(r.outcome, Outcome::Ok);
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE((QStringList{formatValue(r.move), formatValue(r.error[0]), formatValue(r.error[1]),
                              formatValue(r.error[2])}),
                 expected);
    }

    void zeroDivisorsAreRefused()
    {
        QCOMPARE(BeltCalibration::accuracy(0.0, {1, 2, 3}, 0, {1, 2, 3}, 100).outcome, Outcome::NoResolution);
        // NaN is not equal to 0, so a comparison with zero alone would not refuse it.
        QCOMPARE(BeltCalibration::accuracy(std::nan(""), {1, 2, 3}, 0, {1, 2, 3}, 100).outcome,
                 Outcome::NoResolution);
        QVERIFY(!beltTravel(100, 0, 0.0));
        // Dividing by infinity would give a travel of 0, which looks like a belt standing still.
        QVERIFY(!beltTravel(100, 0, std::numeric_limits<double>::infinity()));
        // The second count is subtracted from the first: (100 - 300) / 4 = -50.
        QCOMPARE(*beltTravel(100, 300, 4.0), -50.0);
        QCOMPARE(outcomeText(Outcome::NoResolution), QStringLiteral("编码器分辨率未设置，无法计算"));
    }

    // The X distance to the line through points 3 and 4 at the current Y, against the line's
    // equation solved for x here.
    void tiltedPickOffset_data()
    {
        QTest::addColumn<QVector<double>>("v");   // xc, yc, x3, y3, x4, y4
        QTest::addColumn<bool>("defined");
        QTest::addColumn<double>("expected");
        QTest::newRow("slanted") << QVector<double>{10, 5, 0, 0, 100, 50} << true << 0.0;
        // The line is y = x / 2, so at Y = 20 it passes X = 40; the offset is the line's X minus
        // the current X, 40 - 0.
        QTest::newRow("slanted, off the line") << QVector<double>{0, 20, 0, 0, 100, 50} << true << 40.0;
        QTest::newRow("vertical line") << QVector<double>{3, 99, 7, 0, 7, 40} << true << 4.0;
        // A line along X never crosses Y = 9, so the result is empty and not 0, which would mean
        // being on the line.
        QTest::newRow("line along X") << QVector<double>{3, 9, 0, 10, 50, 10} << false << 0.0;
        // Both differences are zero, yet a result is expected: the shared X minus the current one,
        // 2 - 3 = -1. Refusing on equal Y alone would break this row.
        QTest::newRow("the same point twice") << QVector<double>{3, 9, 2, 2, 2, 2} << true << -1.0;
    }
    void tiltedPickOffset()
    {
        QFETCH(QVector<double>, v);
        QFETCH(bool, defined);
        QFETCH(double, expected);
        const auto r = BeltCalibration::tiltedPickOffset(v[0], v[1], v[2], v[3], v[4], v[5]);
        QCOMPARE(r.has_value(), defined);
        if (defined)
            QVERIFY2(std::fabs(*r - expected) < 1e-9, qPrintable(QString::number(*r)));
    }

    void parsesPointArguments_data()
    {
        QTest::addColumn<QVariant>("arg");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("encoder");
        // Spaces around a number are accepted, and the fraction of a count is cut off, not
        // rounded: 12345.9 gives 12345.
        QTest::newRow("texts") << QVariant(QVariantList{"1.5", " 2 ", "-3", "12345.9"}) << true << qint64(12345);
        // Cutting goes towards zero: -77.7 gives -77, where rounding down would give -78.
        QTest::newRow("numbers") << QVariant(QVariantList{1, 2.5, 3, -77.7}) << true << qint64(-77);
        QTest::newRow("three values") << QVariant(QVariantList{1, 2, 3}) << false << qint64(0);
        QTest::newRow("five values") << QVariant(QVariantList{1, 2, 3, 4, 5}) << false << qint64(0);
        QTest::newRow("a word") << QVariant(QVariantList{"1", "x", "3", "4"}) << false << qint64(0);
        // An empty text must not pass as 0, or a field left blank would become a coordinate.
        QTest::newRow("empty field") << QVariant(QVariantList{"1", "", "3", "4"}) << false << qint64(0);
        // 1e30 is beyond int64_t, and converting such a double is undefined in C++, so the range
        // has to be checked before the conversion.
        QTest::newRow("encoder too large") << QVariant(QVariantList{1, 2, 3, 1e30}) << false << qint64(0);
        QTest::newRow("not a list") << QVariant(42) << false << qint64(0);
    }
    void parsesPointArguments()
    {
        QFETCH(QVariant, arg);
        QFETCH(bool, ok);
        QFETCH(qint64, encoder);
        const auto p = parseTaughtPoint(arg);
        QCOMPARE(p.has_value(), ok);
        if (ok)
            QCOMPARE(qint64(p->encoder), encoder);
        QCOMPARE(parseValues3(QVariantList{"1", "2", "3"}).has_value(), true);
    }

    void matrixChange()
    {
        std::array<double, 9> m{1, 0, 0, 0, 1, 0, 0, 0, 1};
        auto n = m;
        // The limit applies to each element by itself: a change of 0.0001 still counts as
        // unchanged, and the 0.00011 added to another element below does not.
        n[4] += 0.0001;
        QVERIFY(matrixUnchanged(m, n));
        n[8] += 0.00011;
        QVERIFY(!matrixUnchanged(m, n));
        n = m;
        // Comparisons with NaN are false, so a check that only looks for a difference above the
        // limit would call this matrix unchanged.
        n[0] = std::nan("");
        QVERIFY(!matrixUnchanged(m, n));
    }
};


// Runs the tests without an application object, which is enough for plain arithmetic; a test that
// needs an event loop or timers would need another main macro.
QTEST_APPLESS_MAIN(TestBeltCalibration)
#include "tst_BeltCalibration.moc"
