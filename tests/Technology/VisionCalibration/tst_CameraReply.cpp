// The camera reply parser: where the coordinates start and end, which pieces count as numbers.

#include <CameraReply.h>

#include <QtTest>

using namespace VisionCalibration;

// Feeds parseCameraCoord a table of camera replies and checks its return code and both
// coordinates. A row gives the reply, the three strings that become the CameraReplyFormat, the
// expected code and the expected x and y. The rows fix the codes: 0 for two readable pieces, -1
// for an empty reply, -2 when the text does not give two pieces, -3 for more than two, -4 for a
// character that is neither digit nor dot. On failure parse() checks that the outputs kept their
// preset values.
class tst_CameraReply : public QObject
{
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("separator");
        QTest::addColumn<QByteArray>("terminator");
        QTest::addColumn<int>("result");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");

        QTest::newRow("head, separator, terminator") << QByteArray("A,123.5,456.25;") << QByteArray("A")
                                                     << QByteArray(",") << QByteArray(";") << 0 << 123.5 << 456.25;
        QTest::newRow("empty head: first separator follows the head")
            << QByteArray("A,123.5,456.25;") << QByteArray() << QByteArray(",") << QByteArray(";") << 0 << 123.5
            << 456.25;
        // With no head the text starts after the first comma, so only "456.25" is left: one piece,
        // hence -2.
        QTest::newRow("empty head skips the first coordinate")
            << QByteArray("123.5,456.25;") << QByteArray() << QByteArray(",") << QByteArray(";") << -2 << 0.0 << 0.0;
        QTest::newRow("empty terminator runs to the end")
            << QByteArray("12.5;34") << QByteArray() << QByteArray(";") << QByteArray() << -2 << 0.0 << 0.0;
        QTest::newRow("CR LF terminator") << QByteArray("H:,1.5,2.5\r\n") << QByteArray("H:") << QByteArray(",")
                                          << QByteArray("\r\n") << 0 << 1.5 << 2.5;
        QTest::newRow("head not followed by the separator")
            << QByteArray("H:1.5,2.5\r\n") << QByteArray("H:") << QByteArray(",") << QByteArray("\r\n") << -4 << 0.0
            << 0.0;
        QTest::newRow("minus sign") << QByteArray("H:,-1.5,2.5") << QByteArray("H:") << QByteArray(",") << QByteArray()
                                    << -4 << 0.0 << 0.0;
        QTest::newRow("three values") << QByteArray("H:,1,2,3") << QByteArray("H:") << QByteArray(",")
                                      << QByteArray() << -3 << 0.0 << 0.0;
        // The text between start and terminator is "1,2,". The empty piece after the last comma
        // counts too, which makes three.
        QTest::newRow("trailing separator makes a third piece")
            << QByteArray("H:,1,2,;") << QByteArray("H:") << QByteArray(",") << QByteArray(";") << -3 << 0.0 << 0.0;
        // The separator is missing after the head as in the "H:1.5,2.5" row above, but with an
        // empty terminator the code is -2, not -4.
        QTest::newRow("empty coordinate text") << QByteArray("H:1,2") << QByteArray("H:") << QByteArray(",")
                                               << QByteArray() << -2 << 0.0 << 0.0;
        QTest::newRow("second dot ends the number") << QByteArray("H:,1.2.3,4") << QByteArray("H:") << QByteArray(",")
                                                    << QByteArray() << 0 << 1.2 << 4.0;
        QTest::newRow("empty pieces read as zero") << QByteArray("H:,,;") << QByteArray("H:") << QByteArray(",")
                                                   << QByteArray(";") << 0 << 0.0 << 0.0;
        QTest::newRow("dots only read as zero") << QByteArray("H:,.,7;") << QByteArray("H:") << QByteArray(",")
                                                << QByteArray(";") << 0 << 0.0 << 7.0;
        QTest::newRow("space is not a digit") << QByteArray("H:, 1,2;") << QByteArray("H:") << QByteArray(",")
                                              << QByteArray(";") << -4 << 0.0 << 0.0;
        QTest::newRow("exponent is not a digit") << QByteArray("H:,1e3,2;") << QByteArray("H:") << QByteArray(",")
                                                 << QByteArray(";") << -4 << 0.0 << 0.0;
        QTest::newRow("empty separator never occurs") << QByteArray("H:1 2;") << QByteArray("H:") << QByteArray()
                                                      << QByteArray(";") << -2 << 0.0 << 0.0;
        // The ";" ahead of the head does not end the text. None follows the 4, so the text runs to
        // the end of the reply.
        QTest::newRow("terminator before the start") << QByteArray(";H:,3,4") << QByteArray("H:") << QByteArray(",")
                                                     << QByteArray(";") << 0 << 3.0 << 4.0;
        // The head stays in the first piece: "<<10.5" and "20". The "<" is not a digit, so the
        // code is -4.
        QTest::newRow("head without its separator is taken in") << QByteArray("<<10.5||20>>") << QByteArray("<<")
                                              << QByteArray("||") << QByteArray(">>") << -4 << 0.0 << 0.0;
        QTest::newRow("multi-byte separator after the head")
            << QByteArray("<<||10.5||20>>") << QByteArray("<<") << QByteArray("||") << QByteArray(">>") << 0 << 10.5
            << 20.0;
        QTest::newRow("empty reply") << QByteArray() << QByteArray("H:") << QByteArray(",") << QByteArray(";") << -1
                                     << 0.0 << 0.0;
    }

    void parse()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, separator);
        QFETCH(QByteArray, terminator);
        QFETCH(int, result);
        QFETCH(double, x);
        QFETCH(double, y);

        const CameraReplyFormat format{head.toStdString(), separator.toStdString(), terminator.toStdString()};
        // No row expects -99, so a write on failure shows. A preset of 0.0 could hide one, since
        // 0.0 is also a valid reading.
        double gotX = -99.0, gotY = -99.0;
        QCOMPARE(parseCameraCoord(reply.toStdString(), format, gotX, gotY), result);
        if (result == 0) {
            // QCOMPARE compares doubles with a small relative tolerance, so decimals such as
            // 456.25 or 1.2 need not match bit for bit.
            QCOMPARE(gotX, x);
            QCOMPARE(gotY, y);
        } else {
            QCOMPARE(gotX, -99.0); // a failure leaves the outputs alone
            QCOMPARE(gotY, -99.0);
        }
    }
};

// Makes a main() with a QCoreApplication and no GUI. The .moc include below is needed because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(tst_CameraReply)
#include "tst_CameraReply.moc"
