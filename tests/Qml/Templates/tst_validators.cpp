/*
 * Runs an integer and a floating-point validator through tables of typed text, range descriptions
 * and bound changes. A _data function fills the rows that the slot of the same base name fetches
 * by column name, and an isDouble flag lets one test body serve both classes. Bounds are stored as
 * double for both and narrowed to int when the integer validator is built. Some tests call the
 * validators directly, while boundChangeRevalidatesField() puts them in a QML TextInput, because
 * there the field has to notice a change by itself.
 */
#include <GQuickDoubleValidator.h>
#include <GQuickIntValidator.h>

#include <QtCore/QScopedPointer>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

#include <limits>

// Test columns hold their values through Qt's meta-type system, so the enum has to be declared to
// it before addColumn() and QFETCH can carry it.
Q_DECLARE_METATYPE(QValidator::State)

// The validators decide key by key what the operator may type into numeric fields.
class TestValidators : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void validate_data();
    void validate();
    void rangeLine_data();
    void rangeLine();
    void setRangeSignals_data();
    void setRangeSignals();
    void boundChangeRevalidatesField_data();
    void boundChangeRevalidatesField();
    void doubleDefaults();
    void pointNumbersTakeLeadingZeros_data();
    void pointNumbersTakeLeadingZeros();
};

void TestValidators::validate_data()
{
    QTest::addColumn<bool>("isDouble");
    QTest::addColumn<double>("bottom");
    QTest::addColumn<double>("top");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QValidator::State>("state");

    const auto I = QValidator::Invalid;
    // Intermediate means the text is not valid yet but further typing may make it so; a field lets
    // such text stand, whereas it refuses Invalid input.
    const auto M = QValidator::Intermediate;
    const auto A = QValidator::Acceptable;
    struct Case { const char *name; bool isDouble; double bottom, top; int decimals;
                  const char *text; QValidator::State state; };
    // For double, min() is the smallest positive normal value, not the most negative number. With
    // these bounds 0 is therefore still below the range, and -1 can never get into it.
    const double dmin = std::numeric_limits<double>::min();
    const double dmax = std::numeric_limits<double>::max();
    // A value outside the range is Intermediate while more digits can bring it in: for -10..-5, -1
    // may grow into -10, but -11 is already past the bottom. In the same way 2 can become 20 for a
    // bottom of 20. Leading zeros differ between the classes: the int validator refuses 05, the
    // double one accepts it but refuses 00.1.
    const Case cases[] = {
        {"int 1..100 empty", false, 1, 100, 0, "", M},
        {"int 1..100 minus", false, 1, 100, 0, "-", I},
        {"int 1..100 zero below positive bottom", false, 1, 100, 0, "0", M},
        {"int 1..100 leading zero", false, 1, 100, 0, "05", I},
        {"int 1..100 inside", false, 1, 100, 0, "50", A},
        {"int 1..100 top itself", false, 1, 100, 0, "100", A},
        {"int 1..100 above", false, 1, 100, 0, "101", I},
        {"int 1..100 letter", false, 1, 100, 0, "1a", I},
        {"int 1..100 plus sign", false, 1, 100, 0, "+5", I},
        {"int 1..100 leading space", false, 1, 100, 0, " 5", I},
        {"int 1..100 trailing space", false, 1, 100, 0, "5 ", I},
        {"int 1..100 exponent", false, 1, 100, 0, "1e2", I},
        {"int 1..100 point", false, 1, 100, 0, "5.0", I},
        {"int 0..10 negative", false, 0, 10, 0, "-1", I},
        {"int +-65535 minus", false, -65535, 65535, 0, "-", M},
        {"int +-65535 minus zero", false, -65535, 65535, 0, "-0", I},
        {"int +-65535 negative", false, -65535, 65535, 0, "-12", A},
        {"int +-65535 zero", false, -65535, 65535, 0, "0", A},
        {"int +-65535 above", false, -65535, 65535, 0, "70000", I},
        {"int +-65535 overflow", false, -65535, 65535, 0, "99999999999", I},
        {"int -10..-5 on the way", false, -10, -5, 0, "-1", M},
        {"int -10..-5 inside", false, -10, -5, 0, "-7", A},
        {"int -10..-5 beyond", false, -10, -5, 0, "-11", I},
        {"double +-5 minus", true, -5, 5, 3, "-", M},
        {"double +-5 minus zero", true, -5, 5, 3, "-0", A},
        {"double +-5 negative half", true, -5, 5, 3, "-0.5", A},
        {"double +-5 three decimals", true, -5, 5, 3, "1.234", A},
        {"double +-5 four decimals", true, -5, 5, 3, "1.2345", I},
        {"double +-5 double zero", true, -5, 5, 3, "00.1", I},
        {"double +-5 minus double zero", true, -5, 5, 3, "-00", I},
        {"double +-5 zero then digit", true, -5, 5, 3, "05", A},
        {"double +-5 above", true, -5, 5, 3, "6", I},
        {"double +-5 plus sign", true, -5, 5, 3, "+5", I},
        {"double +-5 leading space", true, -5, 5, 3, " 5", I},
        {"double +-5 exponent", true, -5, 5, 3, "1e0", I},
        {"double +-5 two points", true, -5, 5, 3, "1.2.3", I},
        {"double +-5 comma", true, -5, 5, 3, "1,5", I},
        {"double 0..2000 zero then digit", true, 0, 2000, 1, "05", A},
        {"double 0..10 no decimals point", true, 0, 10, 0, "1.5", I},
        {"double 20..9999.999 on the way", true, 20, 9999.999, 3, "2", M},
        {"double 20..9999.999 above", true, 20, 9999.999, 3, "10000", I},
        {"double 0..1e6 exponent", true, 0, 1e6, 3, "1e2", I},
        {"double defaults zero", true, dmin, dmax, 3, "0", M},
        {"double defaults negative", true, dmin, dmax, 3, "-1", I},
        {"double defaults positive", true, dmin, dmax, 3, "1.5", A},
    };
    for (const Case &c : cases) {
        QTest::newRow(c.name) << c.isDouble << c.bottom << c.top << c.decimals
                              << QString::fromUtf8(c.text) << c.state;
    }
}

void TestValidators::validate()
{
    QFETCH(bool, isDouble);
    QFETCH(double, bottom);
    QFETCH(double, top);
    QFETCH(int, decimals);
    QFETCH(QString, text);
    QFETCH(QValidator::State, state);

    // Held by the base class, so the test goes through the virtual validate() that an input field
    // calls.
    QScopedPointer<QValidator> validator;
    if (isDouble)
        validator.reset(new GQuickDoubleValidator(bottom, top, decimals));
    else
        validator.reset(new GQuickIntValidator(int(bottom), int(top)));
    QString input = text;
    // The cursor stands behind the last character, as it does after typing. validate() takes both
    // arguments by non-const reference, so they have to be named variables.
    int position = input.size();
    QCOMPARE(validator->validate(input, position), state);
    // Validation never edits the operator's text or moves the cursor.
    QCOMPARE(input, text);
    QCOMPARE(position, text.size());
}

void TestValidators::rangeLine_data()
{
    QTest::addColumn<bool>("isDouble");
    QTest::addColumn<double>("bottom");
    QTest::addColumn<double>("top");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("bounds");

    QTest::newRow("int byte") << false << 0.0 << 255.0 << 0 << "[0-255]";
    // The first and third minus are signs; the one between them separates the bounds.
    QTest::newRow("int both negative") << false << -10.0 << -5.0 << 0 << "[-10--5]";
    QTest::newRow("double three decimals") << true << -5.0 << 5.0 << 3 << "[-5.000-5.000]";
    // Bounds are rounded, not cut off: with one decimal 0.24 becomes 0.2 and 99.96 becomes 100.0.
    QTest::newRow("double one decimal rounds") << true << 0.24 << 99.96 << 1 << "[0.2-100.0]";
    QTest::newRow("double no decimals") << true << 1.0 << 20.0 << 0 << "[1-20]";
}

void TestValidators::rangeLine()
{
    QFETCH(bool, isDouble);
    QFETCH(double, bottom);
    QFETCH(double, top);
    QFETCH(int, decimals);
    QFETCH(QString, bounds);

    const QString line = isDouble
        ? GQuickDoubleValidator(bottom, top, decimals).getRangeInfo()
        : GQuickIntValidator(int(bottom), int(top)).getRangeInfo();
    // No translation is installed, so the range word stays the source text.
    QCOMPARE(line, QStringLiteral("范围 ") + bounds);
}

void TestValidators::setRangeSignals_data()
{
    QTest::addColumn<bool>("isDouble");
    QTest::addColumn<double>("newBottom");
    QTest::addColumn<double>("newTop");
    QTest::addColumn<int>("bottomSignals");
    QTest::addColumn<int>("topSignals");
    // A single changed is expected even when both bounds move, so a listener reacts once per
    // setRange() call.
    QTest::addColumn<int>("changedSignals");

    for (bool isDouble : {false, true}) {
        const char *kind = isDouble ? "double " : "int ";
        // The new bounds are meant against the starting range 1..10 that setRangeSignals() sets
        // up; 1 and 10 again must emit nothing. The prefix in kind keeps the row names of the two
        // classes apart.
        QTest::newRow(QByteArray(kind).append("both unchanged")) << isDouble << 1.0 << 10.0 << 0 << 0 << 0;
        QTest::newRow(QByteArray(kind).append("bottom only")) << isDouble << 2.0 << 10.0 << 1 << 0 << 1;
        QTest::newRow(QByteArray(kind).append("top only")) << isDouble << 1.0 << 20.0 << 0 << 1 << 1;
        QTest::newRow(QByteArray(kind).append("both")) << isDouble << -1.0 << 20.0 << 1 << 1 << 1;
    }
}

void TestValidators::setRangeSignals()
{
    QFETCH(bool, isDouble);
    QFETCH(double, newBottom);
    QFETCH(double, newTop);
    QFETCH(int, bottomSignals);
    QFETCH(int, topSignals);
    QFETCH(int, changedSignals);

    GQuickIntValidator intValidator(1, 10);
    GQuickDoubleValidator doubleValidator(1, 10, 2);
    QValidator *validator = isDouble ? static_cast<QValidator *>(&doubleValidator)
                                     : static_cast<QValidator *>(&intValidator);
    // The two classes declare these signals with different argument types, so the signature is
    // chosen as text at run time; changed comes from QValidator and needs no such choice.
    QSignalSpy bottomChanged(validator, isDouble ? SIGNAL(bottomChanged(double)) : SIGNAL(bottomChanged(int)));
    QSignalSpy topChanged(validator, isDouble ? SIGNAL(topChanged(double)) : SIGNAL(topChanged(int)));
    QSignalSpy changed(validator, &QValidator::changed);

    if (isDouble)
        doubleValidator.setRange(newBottom, newTop);
    else
        intValidator.setRange(int(newBottom), int(newTop));

    QCOMPARE(bottomChanged.count(), bottomSignals);
    QCOMPARE(topChanged.count(), topSignals);
    QCOMPARE(changed.count(), changedSignals);
    if (bottomSignals)
        QCOMPARE(bottomChanged.first().first().toDouble(), newBottom);
}

void TestValidators::boundChangeRevalidatesField_data()
{
    QTest::addColumn<QString>("validator");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("before");
    QTest::addColumn<bool>("after");

    QTest::newRow("int top raised") << "GIntValidator { bottom: 0; top: 10 }" << "50"
                                    << "top" << QVariant(100) << false << true;
    // 50 lies inside 0..100 and drops out when the bottom rises to 60.
    QTest::newRow("int bottom raised") << "GIntValidator { bottom: 0; top: 100 }" << "50"
                                       << "bottom" << QVariant(60) << true << false;
    QTest::newRow("double top lowered") << "GDoubleValidator { bottom: 0; top: 10; decimals: 2 }"
                                        << "7.5" << "top" << QVariant(5.0) << true << false;
    // 7.25 stays within 0..10; it fails because two decimals are then one too many.
    QTest::newRow("double decimals narrowed")
        << "GDoubleValidator { bottom: 0; top: 10; decimals: 2 }" << "7.25" << "decimals"
        << QVariant(1) << true << false;
}

// A field bound to a validator must follow a bound that QML changes later.
void TestValidators::boundChangeRevalidatesField()
{
    QFETCH(QString, validator);
    QFETCH(QString, text);
    QFETCH(QString, property);
    QFETCH(QVariant, value);
    QFETCH(bool, before);
    QFETCH(bool, after);

    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(QStringLiteral("import QtQuick 2.14\nimport TPTemplates 1.0\n"
                                     "TextInput { validator: %1 }").arg(validator).toUtf8(),
                      QUrl());
    QScopedPointer<QObject> field(component.create());
    QVERIFY2(field, qPrintable(component.errorString()));
    // Text set from code is kept even if the validator rejects it, so the first case can start
    // with 50 under a top of 10.
    field->setProperty("text", text);
    QCOMPARE(field->property("acceptableInput").toBool(), before);
    QObject *fieldValidator = field->property("validator").value<QObject *>();
    QVERIFY(fieldValidator);
    // setProperty() returns false for a name that is not a declared property, so a mistyped column
    // value fails here.
    QVERIFY(fieldValidator->setProperty(property.toUtf8(), value));
    // The text was not touched in between, so a different answer means the field validated again
    // when the bound changed.
    QCOMPARE(field->property("acceptableInput").toBool(), after);
}

void TestValidators::doubleDefaults()
{
    GQuickDoubleValidator validator;
    QCOMPARE(validator.bottom(), 2.2250738585072014e-308);
    QCOMPARE(validator.top(), 1.7976931348623157e308);
    QCOMPARE(validator.decimals(), 3);
    const QString line = validator.getRangeInfo();
    // With three decimals the tiny bottom shows as 0.000. Of the top its first 16 digits are
    // compared here, its length below.
    QVERIFY(line.startsWith(QStringLiteral("范围 [0.000-1797693134862315")));
    QVERIFY(line.endsWith(QStringLiteral(".000]")));
    // The largest double written out in full: 309 integer digits.
    QCOMPARE(line.indexOf(QLatin1String(".000]")) - line.indexOf(QLatin1String("-")) - 1, 309);
}

// Point numbers are shown as "P[0099]" and typed the same way: the validator of those fields
// takes leading zeros; every other int field still refuses them ("int 1..100 leading zero").
void TestValidators::pointNumbersTakeLeadingZeros_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QValidator::State>("state");
    QTest::newRow("as shown") << "0099" << QValidator::Acceptable;
    // 00 counts as the value 0, inside 0..9999, so typing 0099 passes through acceptable text.
    QTest::newRow("on the way") << "00" << QValidator::Acceptable;
    QTest::newRow("point zero") << "0000" << QValidator::Acceptable;
    QTest::newRow("plain") << "99" << QValidator::Acceptable;
    QTest::newRow("the last number") << "9999" << QValidator::Acceptable;
    QTest::newRow("past the last number") << "10000" << QValidator::Invalid;
    // Zeros do not hide the size: 010000 is still 10000, above the top of 9999.
    QTest::newRow("zeros past the last number") << "010000" << QValidator::Invalid;
    QTest::newRow("a letter") << "00a" << QValidator::Invalid;
    QTest::newRow("negative") << "-01" << QValidator::Invalid;
    QTest::newRow("empty") << "" << QValidator::Intermediate;
}

void TestValidators::pointNumbersTakeLeadingZeros()
{
    QFETCH(QString, text);
    QFETCH(QValidator::State, state);
    GQuickIntValidator validator(0, 9999);
    QSignalSpy changed(&validator, &QValidator::changed);
    validator.setLeadingZeros(true);
    QCOMPARE(changed.count(), 1);   // a field validates its text again
    QString input = text;
    int position = input.size();
    QCOMPARE(validator.validate(input, position), state);
    QCOMPARE(input, text);
    // Switched back, the same text is refused: 0099 turns from Acceptable to Invalid.
    validator.setLeadingZeros(false);
    // A lone 0 is a proper number without leading zeros, hence the minimum of two characters.
    if (text.size() >= 2 && text.startsWith(QLatin1Char('0')))
        QCOMPARE(validator.validate(input, position), QValidator::Invalid);
}

QTEST_MAIN(TestValidators)
#include "tst_validators.moc"
