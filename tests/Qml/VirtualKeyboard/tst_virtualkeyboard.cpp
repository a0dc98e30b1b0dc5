/*
 * Drives the on-screen keyboard the way an operator would: a KeyboardFixture loads a small QML
 * page, a tap gives a field the focus, and the test waits for the panel before it presses keys or
 * reads state. The text being edited lives in a copy inside the keyboard ("keyboardInput") and
 * reaches the field only through Enter or enterText(), so most checks compare the copy, the
 * field's text and its acceptedCount side by side. Each test, and each data row, builds its own
 * fixture, but the platform input context belongs to the application and is shared by them. The
 * process must start with QT_IM_MODULE naming the plug-in.
 */
#include "keyboardfixture.h"

#include <platforminputcontext.h>
#include <virtualkeyboardinputcontext.h>

#include <QtCore/QFile>
#include <QtGui/QGuiApplication>
#include <QtQuick/private/qquicktextinput_p.h>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

namespace {

// A page with one GLineEdit "field" configured by `settings`; the field counts its
// accepted() signals in acceptedCount.
QString fieldPage(const QString &settings)
{
    // The settings go inside the first GLineEdit, so they may hold several declarations separated
    // by semicolons, but must not repeat objectName, x, y or onAccepted: QML refuses a property
    // that is set twice. An empty string leaves the field at its defaults.
    return QStringLiteral(
               "GLineEdit { id: field; objectName: \"field\"; x: 40; y: 40; minWitdh: 200\n"
               "    property int acceptedCount: 0\n"
               "    onAccepted: ++acceptedCount\n"
               "    %1\n}\n"
               "GLineEdit { objectName: \"other\"; x: 40; y: 100; keyboardHints: TPV.TP.KbDigits }\n")
        .arg(settings);
}

} // namespace

// Qt Test runs these private slots in the order they are declared. A slot ending in _data fills
// the table for the slot of the same name, which then runs once per row. A failed QVERIFY or
// QCOMPARE returns from the slot at once, and the local fixture is destroyed on the way out.
class tst_VirtualKeyboard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void singleCopyOfTheKeyboardLibrary();
    void editTypeOpensTheRightFace_data();
    void editTypeOpensTheRightFace();
    void digitTypingAndEnter_data();
    void digitTypingAndEnter();
    void hardwareReturnFollowsEnterKey();
    void keysNeverTakeTheFocus();
    void fullKeyboardLayouts();
    void selectionAndClear();
    void closeAndEscapeKeepTheField();
    void reopenedKeyboardReadsTheFieldAgain_data();
    void reopenedKeyboardReadsTheFieldAgain();
    void hintsAcrossFocusChanges();
    void enterTextFormatting_data();
    void enterTextFormatting();
    void validateNeedsARememberedValidator();
    void openKeyboardForAnObject();
    void pageDestroyedWhileOpen();
    void textEditLimits();
};

// Runs before the other slots; if it fails, Qt Test runs none of them, so a wrong environment
// shows up as one clear failure rather than as a timeout in each test.
void tst_VirtualKeyboard::initTestCase()
{
    // QT_IM_MODULE made Qt load the plug-in from QT_PLUGIN_PATH and ask it for a context.
    QCOMPARE(qgetenv("QT_IM_MODULE"), QByteArray("tpvirtualkeyboard"));
    QVERIFY2(KeyboardFixture::platformContext(),
             "Qt did not create the keyboard's input context through the plug-in");
}

// Looks at the process's own memory map to show that the plug-in and the QML module share one
// library file. Two copies would each have their own static data and meta-objects, and the context
// made by one would be foreign to the other.
void tst_VirtualKeyboard::singleCopyOfTheKeyboardLibrary()
{
    KeyboardFixture fixture(fieldPage(QString()));
    QVERIFY2(fixture.isReady(), qPrintable(fixture.errors()));
    // Both the plug-in (already at start) and the QML module are loaded by now.
    QFile maps(QStringLiteral("/proc/self/maps"));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    QSet<QString> files;
    // A /proc file reports size 0, so a loop on atEnd() could stop before the first line;
    // readAll() reads until nothing more comes.
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const int at = line.indexOf('/');
        // Anonymous mappings have no slash and are skipped. The columns before the path contain
        // none either, so the first slash starts the path. One library is mapped in several
        // segments with the same path, which the set folds into one entry.
        if (at >= 0 && line.contains("libKestomb"))
            files.insert(QString::fromLocal8Bit(line.mid(at)));
    }
    QCOMPARE(files.size(), 1);
    QVERIFY(files.values().first().endsWith(QLatin1String("/qml/TPVirtualKeyboard/libKestomb.so")));
    // With one copy the QML singleton recognises Qt's context as its own.
    auto *context = qobject_cast<VirtualKeyboardInputContext *>(fixture.keyboardContext());
    // qobject_cast goes by the identity of the meta-object, so a context made by another copy of
    // the class could come out null here even though its class name matches.
    QVERIFY(context);
    QSignalSpy focus(context, &VirtualKeyboardInputContext::focusInputChanged);
    fixture.tap(fixture.item(QStringLiteral("field")));
    QTRY_VERIFY(focus.count() >= 1);
}

// The face follows the hints and not the edit type: type 4 appears once with digits and once with
// the full keyboard. Integer ranges are printed as they are, decimal ones with three places. The
// bare string literals are stored as QString by Qt Test, which matches the column types.
void tst_VirtualKeyboard::editTypeOpensTheRightFace_data()
{
    QTest::addColumn<int>("editType");
    QTest::addColumn<QString>("hints");
    QTest::addColumn<bool>("digit");
    QTest::addColumn<QString>("range");
    QTest::addColumn<QString>("validatorClass");

    const QString digits = QStringLiteral("TPV.TP.KbDigits");
    const QString full = QStringLiteral("TPV.TP.KbFull");
    QTest::newRow("0 text") << 0 << full << false << QString() << "QRegularExpressionValidator";
    QTest::newRow("1 integer text") << 1 << digits << true << QString() << "QRegularExpressionValidator";
    QTest::newRow("4 byte") << 4 << digits << true << QStringLiteral("范围 [0-255]") << "GQuickIntValidator";
    QTest::newRow("5 word") << 5 << digits << true << QStringLiteral("范围 [0-65535]") << "GQuickIntValidator";
    QTest::newRow("6 signed word") << 6 << digits << true << QStringLiteral("范围 [-65535-65535]") << "GQuickIntValidator";
    QTest::newRow("7 signed decimal") << 7 << digits << true
                                      << QStringLiteral("范围 [-9999999.999-9999999.999]") << "GQuickDoubleValidator";
    QTest::newRow("8 int32") << 8 << digits << true << QStringLiteral("范围 [-2147483648-2147483647]")
                             << "GQuickIntValidator";
    QTest::newRow("9 positive int32") << 9 << digits << true << QStringLiteral("范围 [0-2147483647]")
                                      << "GQuickIntValidator";
    QTest::newRow("10 identifier") << 10 << full << false << QString() << "QRegularExpressionValidator";
    QTest::newRow("11 decimal") << 11 << digits << true << QStringLiteral("范围 [0.000-9999999.999]")
                                << "GQuickDoubleValidator";
    // The full keyboard shows no range even for a numeric validator.
    QTest::newRow("4 on full keyboard") << 4 << full << false << QString() << "GQuickIntValidator";
}

void tst_VirtualKeyboard::editTypeOpensTheRightFace()
{
    QFETCH(int, editType);
    QFETCH(QString, hints);
    QFETCH(bool, digit);
    QFETCH(QString, range);
    QFETCH(QString, validatorClass);

    // The two arg() calls fill %1 and then %2, so type 4 gives "editType: 4; keyboardHints:
    // TPV.TP.KbDigits; ...". No placeholder may be left over, because fieldPage() inserts the
    // result into a template of its own.
    KeyboardFixture fixture(fieldPage(QStringLiteral("editType: %1; keyboardHints: %2; keyboardTitle: \"Speed\"")
                                          .arg(editType).arg(hints)));
    QVERIFY2(fixture.isReady(), qPrintable(fixture.errors()));
    QQuickItem *field = fixture.item(QStringLiteral("field"));
    auto *input = qobject_cast<QQuickTextInput *>(field);
    // The cast gives null if the field is not a text input; the && then stops before validator()
    // is called on it.
    QVERIFY(input && input->validator());
    // Both sides are C strings, which QCOMPARE compares by content. The name must match exactly,
    // so a class derived from the expected one fails as well.
    QCOMPARE(input->validator()->metaObject()->className(), qPrintable(validatorClass));

    fixture.tap(field);
    QTRY_VERIFY(fixture.panel()->isVisible());
    QVERIFY(field->hasActiveFocus());
    // The literals are doubles because QCOMPARE wants the same type on both sides and width()
    // returns qreal.
    QCOMPARE(fixture.panel()->width(), digit ? 336.0 : 800.0);
    QCOMPARE(fixture.panel()->height(), digit ? 296.0 : 300.0);
    // isVisible() also takes the parents into account, so these two checks mean something only
    // once the panel itself is shown, which was waited for above.
    QCOMPARE(fixture.item(QStringLiteral("digitKeyboard"))->isVisible(), digit);
    QCOMPARE(fixture.item(QStringLiteral("fullKeyboard"))->isVisible(), !digit);
    if (digit) {
        QCOMPARE(fixture.item(QStringLiteral("digitTitle"))->property("text").toString(),
                 QStringLiteral("Speed"));
        QCOMPARE(fixture.item(QStringLiteral("digitRange"))->property("text").toString(), range);
    }
    // The keyboard reports where it is, so that a release on it keeps it open.
    const QRectF rect = QGuiApplication::inputMethod()->keyboardRectangle();
    QCOMPARE(rect.size(), QSizeF(digit ? 336 : 800, digit ? 296 : 300));
    // QRectF's bottom right is position plus size, without the one-pixel offset of QRect. The
    // digit face therefore starts at 1022 - 336 = 686, 530 - 296 = 234, and the full one at 222,
    // 230.
    QCOMPARE(rect.bottomRight(), QPointF(1022, 530));
}

void tst_VirtualKeyboard::digitTypingAndEnter_data()
{
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("written");   // field text after Enter
    QTest::addColumn<bool>("accepted");     // Enter wrote the text and closed the keyboard

    // Each field starts with "7", so a refused Enter, which must leave "7", can be told from one
    // that wrote an empty or partial text.
    const QString byte = QStringLiteral("editType: 4; keyboardHints: TPV.TP.KbDigits; text: \"7\"");
    const QString decimal = QStringLiteral("editType: 11; keyboardHints: TPV.TP.KbDigits; text: \"7\"");
    const QString signedWord = QStringLiteral("editType: 6; keyboardHints: TPV.TP.KbDigits; text: \"7\"");
    QTest::newRow("byte 12") << byte << QStringList{"1", "2"} << "12" << true;
    // "3" and "30" are within 0 to 255, but "300" is not, so the last key has no effect and "30"
    // is still valid for Enter.
    QTest::newRow("byte refuses a third digit past 255") << byte << QStringList{"3", "0", "0"} << "30" << true;
    // The missing places are filled in when Enter writes the text: "1.5" becomes "1.500". In the
    // next row "2.1234" is stopped at the third place while typing, so nothing is left to fill.
    QTest::newRow("decimal gets its decimals") << decimal << QStringList{"1", ".", "5"} << "1.500" << true;
    QTest::newRow("decimal refuses a fourth decimal") << decimal << QStringList{"2", ".", "1", "2", "3", "4"}
                                                      << "2.123" << true;
    QTest::newRow("lone minus is not a number") << signedWord << QStringList{"-"} << "7" << false;
    // The copy is selected when the keyboard opens, so one "clear" removes the whole "7" and
    // leaves it empty.
    QTest::newRow("empty is not a number") << byte << QStringList{"clear"} << "7" << false;
    QTest::newRow("negative word") << signedWord << QStringList{"-", "4", "2"} << "-42" << true;
}

// Types the row's keys into the copy, then taps Enter whether it is enabled or not: for a refused
// text the tap itself must change nothing and leave the keyboard open.
void tst_VirtualKeyboard::digitTypingAndEnter()
{
    QFETCH(QString, settings);
    QFETCH(QStringList, keys);
    QFETCH(QString, written);
    QFETCH(bool, accepted);

    KeyboardFixture fixture(fieldPage(settings));
    QVERIFY2(fixture.isReady(), qPrintable(fixture.errors()));
    QQuickItem *field = fixture.item(QStringLiteral("field"));
    fixture.tap(field);
    QTRY_VERIFY(fixture.panel()->isVisible());
    QCOMPARE(fixture.keyboardText(), QStringLiteral("7"));

    // The copy is selected at first, so the first key replaces it.
    for (const QString &k : keys)
        fixture.pressKey(k);
    QQuickItem *enter = fixture.item(QStringLiteral("digitEnter"));
    QCOMPARE(enter->isEnabled(), accepted);

    fixture.tap(enter);
    // These are plain compares without waiting, so the write, the accepted() signal and the
    // closing must all be done by the time tap() returns.
    QCOMPARE(field->property("text").toString(), written);
    QCOMPARE(field->property("acceptedCount").toInt(), accepted ? 1 : 0);
    QCOMPARE(fixture.panel()->isVisible(), !accepted);
    QCOMPARE(QGuiApplication::inputMethod()->isVisible(), !accepted);
}

// Sends hardware keys to the field while the keyboard is open and expects Return to obey the same
// rule as the on-screen Enter: no effect while the copy is not acceptable, write and close once it
// is.
void tst_VirtualKeyboard::hardwareReturnFollowsEnterKey()
{
    KeyboardFixture fixture(fieldPage(QStringLiteral("editType: 4; keyboardHints: TPV.TP.KbDigits")));
    QVERIFY2(fixture.isReady(), qPrintable(fixture.errors()));
    QQuickItem *field = fixture.item(QStringLiteral("field"));
    fixture.tap(field);
    QTRY_VERIFY(fixture.panel()->isVisible());
    // Empty text is Intermediate: Enter disabled, the hardware Return does nothing.
    QVERIFY(!fixture.item(QStringLiteral("digitEnter"))->isEnabled());
    fixture.sendKey(Qt::Key_Return);
    QVERIFY(fixture.panel()->isVisible());
    QCOMPARE(field->property("acceptedCount").toInt(), 0);

    // Typed digits from the hardware reach the keyboard's copy and enable Enter.
    fixture.sendKey(Qt::Key_9, QStringLiteral("9"));
    QCOMPARE(fixture.keyboardText(), QStringLiteral("9"));
    QVERIFY(fixture.item(QStringLiteral("digitEnter"))->isEnabled());
    fixture.sendKey(Qt::Key_Return);
    QCOMPARE(field->property("text").toString(), QStringLiteral("9"));
    QCOMPARE(field->property("acceptedCount").toInt(), 1);
    QVERIFY(!fixture.panel()->isVisible());
}

void tst_VirtualKeyboard::keysNeverTakeTheFocus()
{
    KeyboardFixture fixture(fieldPage(QStringLiteral("keyboardHints: TPV.TP.KbFull")));
    QVERIFY2(fixture.isReady(), qPrintable(fixture.errors()));
    QQuickItem *field = fixture.item(QStringLiteral("field"));
    fixture.tap(field);
    QTRY_VERIFY(fixture.panel()->isVisible());
    // The spy is created after the panel is shown, so the focus change caused by the first tap is
    // not counted.
    QSignalSpy focusChanges(KeyboardFixture::platformContext(), &PlatformInputContext::focusObjectChanged);
    for (const QString &k : {QStringLiteral("q"), QStringLiteral(" "), QStringLiteral("clear")}) {
        fixture.pressKey(k);
        QVERIFY2(field->hasActiveFocus(), qPrintable(k));
    }
    // Tapping the keyboard's own text bar does not take the focus either.
    fixture.tap(fixture.item(QStringLiteral("keyboardInput")));
    QVERIFY(field->hasActiveFocus());
    // Catches a focus that left the field and came back between two checks, which hasActiveFocus()
    // alone would miss.
    QCOMPARE(focusChanges.count(), 0);
    QCOMPARE(fixture.view()->activeFocusItem(), field);
}

// Types one text across a case change, a layout change and a page change. The copy must grow from
// "a" to "aB", "aB7" and then a fourth character, so none of the switches may reset it.
void tst_VirtualKeyboard::fullKeyboardLayouts()
{
    KeyboardFixture fixture(fieldPage(QStringLiteral("keyboardHints: TPV.TP.KbFull; maximumLength: 30")));
    QVERIFY2(fixture.isReady(), qPrintable(fixture.errors()));
    QQuickItem *field = fixture.item(QStringLiteral("field"));
    fixture.tap(field);
    QTRY_VERIFY(fixture.panel()->isVisible());
    QObject *context = fixture.keyboardContext();
    QCOMPARE(context->property("uppercase").toBool(), false);
    QQuickItem *loader = fixture.item(QStringLiteral("layoutLoader"));
    QVERIFY(loader->property("source").toString().endsWith(QLatin1String("Layouts/Main.qml")));

    fixture.pressKey(QStringLiteral("a"));
    QQuickItem *shift = nullptr;
    // The shift key is found by its type. QML appends a suffix to the class name of a type defined
    // in a QML file, hence startsWith() and not a comparison of the whole name.
    for (QQuickItem *candidate : loader->findChildren<QQuickItem *>()) {
        if (QByteArray(candidate->metaObject()->className()).startsWith("ShiftKey"))
            shift = candidate;
    }
    QVERIFY(shift);
    fixture.tap(shift);
    QCOMPARE(context->property("uppercase").toBool(), true);
    // The key is still looked up by its lower-case label while uppercase is on; only the character
    // it enters changes.
    fixture.pressKey(QStringLiteral("b"));
    QCOMPARE(fixture.keyboardText(), QStringLiteral("aB"));

    fixture.tap(fixture.key(QStringLiteral("123")));
    QTRY_VERIFY(loader->property("source").toString().endsWith(QLatin1String("Layouts/Symbols.qml")));
    fixture.pressKey(QStringLiteral("7"));
    // key() searches the visible face only, so null here shows that "~" sits on the other symbol
    // page, and finding it after the tap shows that the page was switched.
    QVERIFY(!fixture.key(QStringLiteral("~")));
    QQuickItem *pageSwitch = fixture.item(QStringLiteral("pageSwitch"));
    QVERIFY(pageSwitch);
    fixture.tap(pageSwitch);
    QVERIFY(fixture.key(QStringLiteral("~")));
    fixture.pressKey(QString(QChar(0x20AC)));
    QCOMPARE(fixture.keyboardText(), QStringLiteral("aB7") + QChar(0x20AC));

    // Enter writes the copy back and closes the keyboard.
    fixture.tap(fixture.key(QStringLiteral("确认")));
    QCOMPARE(field->property("text").toString(), QStringLiteral("aB7") + QChar(0x20AC));
    QCOMPARE(field->property("acceptedCount").toInt(), 1);
    QVERIFY(!fixture.panel()->isVisible());
}

// Follows the cursor through a replaced selection and a backspace, starting without the usual
// select-all.
void tst_VirtualKeyboard::selectionAndClear()
{
    KeyboardFixture fixture(fieldPage(QStringLiteral("text: \"hello\"; keyboardSelectAll: false")));
    QVERIFY2(fixture.isReady(), qPrintable(fixture.errors()));
    fixture.tap(fixture.item(QStringLiteral("field")));
    QTRY_VERIFY(fixture.panel()->isVisible());
    auto *input = qobject_cast<QQuickTextInput *>(fixture.item(QStringLiteral("keyboardInput")));
    QVERIFY(input);
    QCOMPARE(input->selectedText(), QString()); // no select-all wanted
    input->select(1, 3);                        // "el"
    fixture.pressKey(QStringLiteral("clear"));
    // Clearing a selection removes just that selection: "hello" without "el" is "hlo", with the
    // cursor left after the "h".
    QCOMPARE(input->text(), QStringLiteral("hlo"));
    fixture.pressKey(QStringLiteral("clear"));
    // With nothing selected, "clear" acts as a backspace and removes the "h" before the cursor.
    // The selected "l" is then replaced by "x", which gives "xo".
    QCOMPARE(input->text(), QStringLiteral("lo"));
    input->select(0, 1);
    fixture.pressKey(QStringLiteral("x"));
    QCOMPARE(input->text(), QStringLiteral("xo"));
}

// Leaves the keyboard once by its close button and once by Escape. The typed "z" goes into the
// copy only, so both ways must drop it and leave "keep" in the field.
void tst_VirtualKeyboard::closeAndEscapeKeepTheField()
{
    KeyboardFixture fixture(fieldPage(QStringLiteral("text: \"keep\"; keyboardHints: TPV.TP.KbFull")));
    QVERIFY2(fixture.isReady(), qPrintable(fixture.errors()));
    QQuickItem *field = fixture.item(QStringLiteral("field"));
    // The signal is connected by name because the field is held as a plain QQuickItem, whose class
    // does not declare it.
    QSignalSpy finished(field, SIGNAL(editingFinished()));
    for (int round = 0; round < 2; ++round) {
        fixture.tap(field);
        QTRY_VERIFY(fixture.panel()->isVisible());
        fixture.pressKey(QStringLiteral("z"));
        if (round == 0)
            fixture.tap(fixture.item(QStringLiteral("fullKeyboard"))->findChild<QQuickItem *>(QStringLiteral("closeButton")));
        else
            fixture.sendKey(Qt::Key_Escape);
        QTRY_VERIFY(!fixture.panel()->isVisible());
        QCOMPARE(field->property("text").toString(), QStringLiteral("keep"));
        QCOMPARE(field->property("acceptedCount").toInt(), 0);
        // Both ways of closing also take the focus from the field, unlike QInputMethod::hide() in
        // the next test. The second round therefore starts with a real focus change.
        QVERIFY(!field->hasActiveFocus());
    }
    // One signal per round. With acceptedCount still 0, they come from losing the focus and not
    // from Enter.
    QCOMPARE(finished.count(), 2);
}

void tst_VirtualKeyboard::reopenedKeyboardReadsTheFieldAgain_data()
{
    QTest::addColumn<QString>("settings");
    QTest::addColumn<bool>("byTap");  // reopened by a tap on the field, else by the page

    const QString full = QStringLiteral("text: \"old\"; keyboardHints: TPV.TP.KbFull");
    // Type 5 allows 0 to 65535, so the "345" the page sets later is valid here too, and Return can
    // write it back.
    const QString digits = QStringLiteral("text: \"12\"; editType: 5; keyboardHints: TPV.TP.KbDigits");
    QTest::newRow("full keyboard, tap") << full << true;
    QTest::newRow("full keyboard, page") << full << false;
    QTest::newRow("digit keyboard, tap") << digits << true;
}

// Hidden while the field keeps the focus, the page changes the text, the keyboard opens
// again: it shows the page's text, and Enter writes back what the operator saw.
void tst_VirtualKeyboard::reopenedKeyboardReadsTheFieldAgain()
{
    QFETCH(QString, settings);
    QFETCH(bool, byTap);
    KeyboardFixture fixture(fieldPage(settings));
    QVERIFY2(fixture.isReady(), qPrintable(fixture.errors()));
    QQuickItem *field = fixture.item(QStringLiteral("field"));
    fixture.tap(field);
    QTRY_VERIFY(fixture.panel()->isVisible());
    QTRY_COMPARE(fixture.keyboardText(), field->property("text").toString());

    QGuiApplication::inputMethod()->hide();
    QTRY_VERIFY(!fixture.panel()->isVisible());
    // This is the case under test: the focus never moves, so reopening brings no focus change that
    // could make the keyboard read the field again.
    QVERIFY(field->hasActiveFocus());
    QVERIFY(field->setProperty("text", QStringLiteral("345")));

    if (byTap)
        fixture.tap(field);
    else
        QGuiApplication::inputMethod()->show();
    QTRY_VERIFY(fixture.panel()->isVisible());
    QTRY_COMPARE(fixture.keyboardText(), QStringLiteral("345"));
    // A stale copy would show here as well, because Return would overwrite the page's "345" with
    // the old text.
    fixture.sendKey(Qt::Key_Return);
    QTRY_VERIFY(!fixture.panel()->isVisible());
    QCOMPARE(field->property("text").toString(), QStringLiteral("345"));
}

// Moves the focus between fields with different hints while one context keeps its state. The hints
// are ordinary int properties declared on the fields, and the last field has none.
void tst_VirtualKeyboard::hintsAcrossFocusChanges()
{
    KeyboardFixture fixture(QStringLiteral(
        "TPT.GTextField { objectName: \"h2\"; y: 0; width: 100; height: 30; property int keyboardHints: 2 }\n"
        "TPT.GTextField { objectName: \"h5\"; y: 40; width: 100; height: 30; property int keyboardHints: 5 }\n"
        "TPT.GTextField { objectName: \"h33\"; y: 80; width: 100; height: 30; property int keyboardHints: 33 }\n"
        "TextInput { objectName: \"none\"; y: 120; width: 100; height: 30 }\n"));
    QVERIFY2(fixture.isReady(), qPrintable(fixture.errors()));
    QObject *context = fixture.keyboardContext();

    struct Step { const char *field; bool digit; bool upper; const char *layout; };
    // The order matters, since a step may inherit case and layout from the one before. "h2" is
    // visited twice with the same hints but expects upper case and Main first, lower case and
    // Symbols later, because "h33" came in between.
    const Step steps[] = {
        {"h5", false, true, "Main"},
        {"h2", true, true, "Main"},      // digits keep case and layout
        {"none", false, true, "Main"},   // no hints: full keyboard, case and layout kept
        {"h33", false, false, "Symbols"},
        {"h2", true, false, "Symbols"},
    };
    for (const Step &step : steps) {
        fixture.tap(fixture.item(QLatin1String(step.field)));
        QTRY_VERIFY2(fixture.panel()->isVisible(), step.field);
        QCOMPARE(context->property("digitKeyboard").toBool(), step.digit);
        QCOMPARE(context->property("uppercase").toBool(), step.upper);
        QString layout;
        // Called by name through the meta-object, as context is a plain QObject pointer here. If
        // the call failed, layout would stay empty and the compare below would fail.
        QMetaObject::invokeMethod(context, "getLayoutType", Q_RETURN_ARG(QString, layout));
        QCOMPARE(layout, QLatin1String(step.layout));
    }
}

// Refused rows expect "old", the text the field starts with. The limits are inclusive bounds: 6
// lies above the top of 5, and 256 above 255.
void tst_VirtualKeyboard::enterTextFormatting_data()
{
    QTest::addColumn<QString>("validator");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("written");

    const QString dbl = QStringLiteral("TPV.GDoubleValidator { bottom: -5; top: 5; decimals: 3 }");
    const QString integer = QStringLiteral("TPV.GIntValidator { bottom: 0; top: 255 }");
    QTest::newRow("decimals added") << dbl << "1.5" << true << "1.500";
    QTest::newRow("negative") << dbl << "-0.25" << true << "-0.250";
    QTest::newRow("no number is refused, not zeroed") << dbl << "abc" << false << "old";
    QTest::newRow("out of range is refused") << dbl << "6" << false << "old";
    QTest::newRow("int unchanged") << integer << "12" << true << "12";
    QTest::newRow("int out of range refused") << integer << "256" << false << "old";
    QTest::newRow("no validator") << QString() << "any text" << true << "any text";
}

void tst_VirtualKeyboard::enterTextFormatting()
{
    QFETCH(QString, validator);
    QFETCH(QString, text);
    QFETCH(bool, result);
    QFETCH(QString, written);

    KeyboardFixture fixture(QStringLiteral(
        "TPT.GTextField { objectName: \"field\"; width: 200; height: 30; text: \"old\"\n"
        "    property int keyboardHints: 1\n"
        "    property int acceptedCount: 0\n"
        "    onAccepted: ++acceptedCount\n"
        "    %1 }\n").arg(validator.isEmpty() ? QString() : QStringLiteral("validator: ") + validator));
    QVERIFY2(fixture.isReady(), qPrintable(fixture.errors()));
    QQuickItem *field = fixture.item(QStringLiteral("field"));
    fixture.tap(field);
    QTRY_VERIFY(fixture.panel()->isVisible());
    auto *context = qobject_cast<VirtualKeyboardInputContext *>(fixture.keyboardContext());
    QVERIFY(context);
    // enterText() is called directly, without the keys, so that texts such as "abc" reach its own
    // check however the keys would have filtered them.
    QCOMPARE(context->enterText(text), result);
    QCOMPARE(field->property("text").toString(), written);
    QCOMPARE(field->property("acceptedCount").toInt(), result ? 1 : 0);
    QCOMPARE(fixture.panel()->isVisible(), !result);
}

// validate() reports through enterStatusChanged, and only while the context holds a validator. The
// test calls it before any field is focused, with one that has a validator, and after moving to
// one without.
void tst_VirtualKeyboard::validateNeedsARememberedValidator()
{
    KeyboardFixture fixture(QStringLiteral(
        "TPT.GTextField { objectName: \"a\"; width: 100; height: 30; property int keyboardHints: 1\n"
        "    validator: TPV.GIntValidator { bottom: 0; top: 9 } }\n"
        "TPT.GTextField { objectName: \"b\"; y: 40; width: 100; height: 30; property int keyboardHints: 1 }\n"));
    QVERIFY2(fixture.isReady(), qPrintable(fixture.errors()));
    auto *context = qobject_cast<VirtualKeyboardInputContext *>(fixture.keyboardContext());
    QSignalSpy status(context, &VirtualKeyboardInputContext::enterStatusChanged);
    context->validate(QStringLiteral("5"));
    QCOMPARE(status.count(), 0);

    fixture.tap(fixture.item(QStringLiteral("a")));
    QTRY_VERIFY(fixture.panel()->isVisible());
    // Drops what opening the keyboard may have signalled, so that the count below belongs to this
    // one validate() call.
    status.clear();
    context->validate(QStringLiteral("12"));
    QCOMPARE(status.count(), 1);
    // The signal's first argument is the new status: 12 is above the top of 9, so it is false.
    QCOMPARE(status.takeFirst().at(0).toBool(), false);

    // Moving to a field without a validator forgets the first field's one.
    fixture.tap(fixture.item(QStringLiteral("b")));
    QTRY_COMPARE(fixture.view()->activeFocusItem(), fixture.item(QStringLiteral("b")));
    status.clear();
    QMetaObject::invokeMethod(context, "onInputItemChanged");
    // "12" would fail the first field's validator, so a validator that was still remembered would
    // give a signal here.
    context->validate(QStringLiteral("12"));
    QCOMPARE(status.count(), 0);
}

// Opens the keyboard for an object that is no visual item and never has the focus; a "text"
// property is what separates the accepted object from the refused one.
void tst_VirtualKeyboard::openKeyboardForAnObject()
{
    // QML ids cannot be reached from C++ and a QtObject is not a QQuickItem, so the page hands
    // both objects out through var properties.
    KeyboardFixture fixture(QStringLiteral("QtObject { id: holder; objectName: \"holder\"; property string text: \"abc\" }\n"
                                           "QtObject { id: plain; objectName: \"plain\" }\n"
                                           "property var holderObject: holder\nproperty var plainObject: plain\n"));
    QVERIFY2(fixture.isReady(), qPrintable(fixture.errors()));
    auto *context = qobject_cast<VirtualKeyboardInputContext *>(fixture.keyboardContext());
    QObject *page = fixture.item(QStringLiteral("page"));
    QObject *holder = page->property("holderObject").value<QObject *>();
    QObject *plain = page->property("plainObject").value<QObject *>();
    QVERIFY(holder && plain);

    QSignalSpy focus(context, &VirtualKeyboardInputContext::focusInputChanged);
    QVERIFY(!context->openKeyboard(plain));
    QVERIFY(!context->openKeyboard(nullptr));
    QCOMPARE(focus.count(), 0);

    // Set beforehand so that the check for false below proves that opening resets the case, and
    // does not just see the initial value.
    context->setUppercase(true);
    QVERIFY(context->openKeyboard(holder));
    QCOMPARE(focus.count(), 1);
    QCOMPARE(context->digitKeyboard(), false);
    QCOMPARE(context->uppercase(), false);
    QCOMPARE(context->getLayoutType(), QStringLiteral("Main"));
    QCOMPARE(context->getText(), QStringLiteral("abc"));
    // Showing the panel for it keeps the opened object (no field has the focus).
    QGuiApplication::inputMethod()->show();
    QTRY_VERIFY(fixture.panel()->isVisible());
    QCoreApplication::processEvents();  // the check queued by the showing
    QVERIFY(fixture.panel()->isVisible());
    QCOMPARE(context->getText(), QStringLiteral("abc"));
    QVERIFY(context->enterText(QStringLiteral("xyz")));
    QCOMPARE(holder->property("text").toString(), QStringLiteral("xyz"));
}

// Destroys the focused field under an open keyboard. The context outlives the page, so its getters
// must fall back to defaults, and later keys, validate() and enterText() must cope with having no
// target.
void tst_VirtualKeyboard::pageDestroyedWhileOpen()
{
    KeyboardFixture fixture(QStringLiteral(
        "Loader { objectName: \"loader\"; anchors.fill: parent\n"
        "    sourceComponent: Item { GLineEdit { objectName: \"field\"; x: 40; y: 40; editType: 11\n"
        "        keyboardHints: TPV.TP.KbDigits; keyboardTitle: \"Gone\"; text: \"1\" } } }\n"));
    QVERIFY2(fixture.isReady(), qPrintable(fixture.errors()));
    auto *context = qobject_cast<VirtualKeyboardInputContext *>(fixture.keyboardContext());
    fixture.tap(fixture.item(QStringLiteral("field")));
    QTRY_VERIFY(fixture.panel()->isVisible());
    QCOMPARE(context->getKeyboardTitle(), QStringLiteral("Gone"));

    // The page goes away (a page switch) while the keyboard is still shown.
    fixture.item(QStringLiteral("loader"))->setProperty("active", false);
    // A Loader that is made inactive deletes its item later from the event loop, so the test has
    // to wait until the field can no longer be found.
    QTRY_VERIFY(!fixture.item(QStringLiteral("field")));
    QCOMPARE(context->getText(), QString());
    QCOMPARE(context->getKeyboardMaxLength(), 32767);
    QCOMPARE(context->getKeyboardValidator(), nullptr);
    context->validate(QStringLiteral("1"));
    // The keyboard may or may not have closed by itself at this point; both are accepted, and the
    // keys are pressed only if there is still a panel to press them on.
    if (fixture.panel()->isVisible()) {
        fixture.pressKey(QStringLiteral("5"));
        fixture.sendKey(Qt::Key_Return);
    }
    context->enterText(QStringLiteral("2"));
    context->hideVirtualKeyboard();
    QVERIFY(!QGuiApplication::inputMethod()->isVisible());
}

// A TextEdit has no maximumLength, echoMode or validator, so the context must supply substitutes:
// 32767, which is also TextInput's default length, echo mode 0 and an empty range. Title and text
// are still read from the item.
void tst_VirtualKeyboard::textEditLimits()
{
    KeyboardFixture fixture(QStringLiteral(
        "TextEdit { objectName: \"edit\"; width: 200; height: 60; text: \"t\"; property int keyboardHints: 2\n"
        "    property string keyboardTitle: \"T\" }\n"));
    QVERIFY2(fixture.isReady(), qPrintable(fixture.errors()));
    auto *context = qobject_cast<VirtualKeyboardInputContext *>(fixture.keyboardContext());
    fixture.tap(fixture.item(QStringLiteral("edit")));
    QTRY_VERIFY(fixture.panel()->isVisible());
    QCOMPARE(context->getKeyboardMaxLength(), 32767);
    QCOMPARE(context->getKeyboardEchoMode(), 0);
    QCOMPARE(context->getKeyboardTitle(), QStringLiteral("T"));
    QCOMPARE(context->getKeyboardRange(), QString());
    QCOMPARE(context->getText(), QStringLiteral("t"));
}

// The generated main() creates the application object before any test slot runs, and Qt chooses
// the input context during that construction. Setting QT_IM_MODULE in initTestCase() would
// therefore be too late.
QTEST_MAIN(tst_VirtualKeyboard)

#include "tst_virtualkeyboard.moc"
