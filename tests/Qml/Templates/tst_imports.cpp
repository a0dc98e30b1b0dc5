/*
 * Checks which QML types, members and constants the TPTemplates module offers under versions 1.0
 * and 2.14, by compiling small QML documents in a real engine. The data-driven tests build a
 * document per row, create its root object and compare the errors or the value that come out. The
 * log test is declared first, since a module that is already loaded in the process would not
 * repeat what it logs while loading. The last test uses the file system model directly from C++,
 * under an application object without widgets.
 */
#include <GFileSystemModel.h>

#include <QtCore/QScopedPointer>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtTest/QtTest>

// What each import line of the module makes visible, as a real engine resolves it from the
// import path of the build tree.
class TestImports : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstImportLogsNothing();  // first: the module loads once per process
    void resolve_data();
    void resolve();
    void singletonValues_data();
    void singletonValues();
    void fileSystemModelWithoutWidgets();
};

namespace {
// Destination of keepMessage while a test is recording. It points at a list on that test's stack,
// and null means that messages are passed on without being kept.
QStringList *s_messages = nullptr;
QtMessageHandler s_previous = nullptr;
// Debug output is left out of the list, so info, warning and critical messages count as noise from
// the import. The message is forwarded to the earlier handler in either case, which keeps it
// readable in the test log.
void keepMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type != QtDebugMsg && s_messages)
        s_messages->append(text);
    s_previous(type, context, text);
}
} // namespace

// The program's start loads the module once: nothing it logs may read as a fault.
void TestImports::firstImportLogsNothing()
{
    QStringList messages;
    s_messages = &messages;
    // Installed before the engine exists, so that messages from loading the plug-in and
    // registering its types are caught too.
    s_previous = qInstallMessageHandler(&keepMessage);
    {
        // The inner block destroys the object, the component and the engine while the handler is
        // still in place, so messages logged during teardown are compared as well.
        QQmlEngine engine;
        QQmlComponent component(&engine);
        // Mixes both module versions with Qt's own controls. The plain Button comes from
        // QtQuick.Controls, T.Button from the 2.14 import and GIntValidator from the 1.0 import,
        // so a clash between the registrations would show up here.
        component.setData("import QtQuick 2.14\nimport TPTemplates 1.0\nimport TPTemplates 2.14 as T\n"
                          "import QtQuick.Controls 2.14\n"
                          "Item { T.Button { palette.button: 'red' } Button {} GIntValidator {} }",
                          QUrl(QStringLiteral("file:///first.qml")));
        QScopedPointer<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
    }
    qInstallMessageHandler(s_previous);
    s_messages = nullptr;
    QCOMPARE(messages, QStringList());
}

// A row is a whole QML document, made of an import prefix and one small object, plus a piece of
// the error text that resolve() looks for. Rows that expect "is not a type" matter as much as the
// loading ones: they pin down what a version must keep out.
void TestImports::resolve_data()
{
    QTest::addColumn<QString>("qml");
    QTest::addColumn<QString>("error");  // empty: must load

    // v1 also imports QtQuick.Window because the frameless window row needs the Window.Hidden enum
    // value. The t2 prefix puts the 2.14 types behind T, so they can stand beside Qt types of the
    // same name.
    const QString v1 = QStringLiteral("import QtQuick 2.14\nimport QtQuick.Window 2.14\nimport TPTemplates 1.0\n");
    const QString v2 = QStringLiteral("import QtQuick 2.14\nimport TPTemplates 2.14\n");
    const QString t2 = QStringLiteral("import QtQuick 2.14\nimport TPTemplates 2.14 as T\n");
    const QString both = QStringLiteral("import QtQuick 2.14\nimport TPTemplates 1.0\n"
                                        "import TPTemplates 2.14 as T\n");

    QTest::newRow("1.0 int validator") << v1 + "GIntValidator { bottom: 1; top: 5 }" << "";
    QTest::newRow("1.0 double validator") << v1 + "GDoubleValidator { decimals: 2 }" << "";
    QTest::newRow("1.0 code editor area") << v1 + "GCodeEditorMouseArea {}" << "";
    // The int property forces the singleton to be looked up and read when the object is created; a
    // bare import would not prove that TP is there.
    QTest::newRow("1.0 singleton") << v1 + "QtObject { property int hint: TP.KbDigits }" << "";
    QTest::newRow("1.0 table model") << v1 + "GTableModel { columnCount: 1; rows: [[1]] }" << "";
    QTest::newRow("1.0 header model")
        << v1 + "GHeaderModel { GHeaderElement { name: 'a' } GHeaderElement { role: 'Check' } }" << "";
    QTest::newRow("1.0 delegate chooser")
        << v1 + "GTableDelegateChooser { GTableDelegateChoice { roleValue: 'Text'; Item {} } }" << "";
    QTest::newRow("1.0 file-system model")
        << v1 + "GFileSystemModel { property int role: GFileSystemModel.UrlStringRole }" << "";
    // Qt marks such window members with a revision, and they resolve only if the type is
    // registered together with the matching revision of its base class. The window stays hidden,
    // so the row opens nothing on screen.
    QTest::newRow("1.0 frameless window with revisioned window members")
        << v1 + "FramelessWindow { opacity: 0.5; onClosing: {}\n property var f: activeFocusItem;"
                " visibility: Window.Hidden; onActiveChanged: {} }"
        << "";
    QTest::newRow("1.0 no scroll bar") << v1 + "GScrollBar {}" << "GScrollBar is not a type";
    QTest::newRow("1.0 no file dialog") << v1 + "GFileDialog {}" << "GFileDialog is not a type";
    QTest::newRow("1.0 no text field") << v1 + "GTextField {}" << "GTextField is not a type";
    QTest::newRow("1.0 no template button") << v1 + "Button {}" << "Button is not a type";
    QTest::newRow("2.14 text field") << v2 + "GTextField {}" << "";
    QTest::newRow("2.14 text field revisioned members")
        << v2 + "GTextField { hoverEnabled: true; placeholderTextColor: 'red'; onTextEdited: {} }"
        << "";
    // This document compiles, since TP is looked up when the binding runs. The object is created
    // and the error arrives as an engine warning, unlike the "is not a type" rows, which fail at
    // load time.
    QTest::newRow("2.14 no singleton") << v2 + "QtObject { property int hint: TP.KbDigits }"
                                       << "ReferenceError: TP is not defined";
    QTest::newRow("2.14 scroll bar parts")
        << v2 + "GScrollBar { handle.background: Rectangle {} up.background: Item {} }" << "";
    QTest::newRow("2.14 scroll bar control members") << v2 + "GScrollBar { padding: 2; hoverEnabled: true }"
                                                     << "";
    QTest::newRow("2.14 file dialog") << v2 + "GFileDialog { nameFilters: ['*.zip']; dialogType: 1 }"
                                      << "";
    QTest::newRow("2.14 no table model") << v2 + "GTableModel {}" << "GTableModel is not a type";
    QTest::newRow("2.14 no frameless window") << v2 + "FramelessWindow {}"
                                              << "FramelessWindow is not a type";
    QTest::newRow("2.14 no validator") << v2 + "GIntValidator {}" << "GIntValidator is not a type";
    QTest::newRow("2.14 as T button") << t2 + "T.Button { text: 'x'; icon.name: 'a' }" << "";
    QTest::newRow("2.14 as T check box") << t2 + "T.CheckBox { tristate: true }" << "";
    QTest::newRow("2.14 as T radio button") << t2 + "T.RadioButton {}" << "";
    QTest::newRow("2.14 as T switch") << t2 + "T.Switch { position: 0.5 }" << "";
    QTest::newRow("2.14 as T combo box 2.14 member")
        << t2 + "T.ComboBox { valueRole: 'v'; textRole: 't' }"
        << "";
    QTest::newRow("2.14 as T control padding (2.5)") << t2 + "T.Control { horizontalPadding: 3 }"
                                                     << "";
    QTest::newRow("2.14 as T palette value type")
        << t2 + "T.Control { palette.button: 'red' }" << "";
    QTest::newRow("2.14 as T split view (2.13)") << t2 + "T.SplitView {}" << "";
    QTest::newRow("2.14 as T overlay not creatable")
        << t2 + "T.Overlay {}" << "Overlay is only available as an attached property.";
    // T.ScrollBar is used in both of its roles here: as the attached type on the Flickable and as
    // the object assigned to it.
    QTest::newRow("2.14 as T scroll bar attached")
        << t2 + "Flickable { T.ScrollBar.vertical: T.ScrollBar {} }" << "";
    QTest::newRow("2.14 as T popup anchors (2.5)")
        << t2 + "Item { T.Popup { anchors.centerIn: parent } }" << "";
    QTest::newRow("2.14 as T split view attached")
        << t2 + "T.SplitView { Item { T.SplitView.preferredWidth: 3 } }" << "";
    // Qt added this type to its controls in 2.15, so its name must stay unknown under a 2.14
    // import.
    QTest::newRow("2.14 no 2.15 additions")
        << t2 + "T.HorizontalHeaderView {}" << "HorizontalHeaderView is not a type";
    // The validator type comes from 1.0 and the text field from 2.14. Assigning one to the other
    // works only if both versions agree on the C++ base type of a validator.
    QTest::newRow("both imports") << both + "Item { GIntValidator { id: v } T.TextField { validator: v } }"
                                  << "";
    // Qt's own controls in the same process share the template library's palette type.
    QTest::newRow("with Qt's controls")
        << t2 + "import QtQuick.Controls 2.14\n"
                "Item { T.Button { palette.button: 'red' } Button { palette.button: 'blue' } }" << "";
    QTest::newRow("tool tip attached (made from Qt's controls)")
        << t2 + "T.Control { T.ToolTip.text: 'x'; property string tip: T.ToolTip.toolTip.text }" << "";
    // An import that cannot be resolved stops the whole document, so the plain QtObject after it
    // plays no part in the error.
    QTest::newRow("unknown major") << QStringLiteral("import TPTemplates 3.0\nQtObject {}")
                                   << "module \"TPTemplates\" version 3.0 is not installed";
    QTest::newRow("2.15 not provided") << QStringLiteral("import TPTemplates 2.15\nQtObject {}")
                                       << "module \"TPTemplates\" version 2.15 is not installed";
}

// Gathers load errors and run-time warnings in one list, then judges the row by that list. An
// empty error column asks for an object and an empty list; otherwise the expected text must occur
// somewhere in the list.
void TestImports::resolve()
{
    QFETCH(QString, qml);
    QFETCH(QString, error);

    // Load-time errors come from the component, evaluation errors as engine warnings.
    QQmlEngine engine;
    // Many rows fail on purpose. This keeps their warnings off standard error, while the warnings
    // signal still delivers them to the list.
    engine.setOutputWarningsToStandardError(false);
    QStringList problems;
    connect(&engine, &QQmlEngine::warnings, this, [&problems](const QList<QQmlError> &warnings) {
        for (const QQmlError &warning : warnings)
            problems << warning.toString();
    });
    // The module's plug-in is loaded first, as by the program's own import: which row ran
    // before must not change what Qt says of a version the module lacks.
    QQmlComponent loaded(&engine);
    loaded.setData("import QtQml 2.14\nimport TPTemplates 2.14\nQtObject {}", QUrl(QStringLiteral("file:///loaded.qml")));
    QVERIFY2(loaded.isReady(), qPrintable(loaded.errorString()));
    QQmlComponent component(&engine);
    component.setData(qml.toUtf8(), QUrl(QStringLiteral("file:///imports.qml")));
    // Creating from a component that failed to load would only add a Qt warning of its own, so
    // create() is skipped and the object stays null.
    QScopedPointer<QObject> object(component.isReady() ? component.create() : nullptr);
    if (component.isError())
        problems << component.errorString();
    // An object alone is not enough for success: a binding that fails still leaves an object
    // behind, and its warning must fail the row. For the same reason the error branch does not ask
    // for a null object, because the ReferenceError row creates one.
    if (error.isEmpty()) {
        QVERIFY2(object, qPrintable(problems.join(QLatin1Char('\n'))));
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    } else {
        QVERIFY2(problems.join(QLatin1Char('\n')).contains(error),
                 qPrintable(problems.join(QLatin1Char('\n'))));
    }
}

// The expressions are pasted into a QML document as they stand. The constants are compared with
// literal numbers, so renumbering one in the module fails its row.
void TestImports::singletonValues_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QVariant>("value");

    QTest::newRow("KbNone") << "TP.KbNone" << QVariant(0);
    QTest::newRow("KbFull") << "TP.KbFull" << QVariant(1);
    QTest::newRow("KbDigits") << "TP.KbDigits" << QVariant(2);
    QTest::newRow("KbUppercase") << "TP.KbUppercase" << QVariant(5);
    QTest::newRow("KbLowercase") << "TP.KbLowercase" << QVariant(9);
    QTest::newRow("KbMainLayout") << "TP.KbMainLayout" << QVariant(17);
    QTest::newRow("KbDigitsLayout") << "TP.KbDigitsLayout" << QVariant(33);
    QTest::newRow("NO_SCROLL") << "TP.NO_SCROLL" << QVariant(0);
    QTest::newRow("USE_SCROLL") << "TP.USE_SCROLL" << QVariant(1);
    QTest::newRow("USE_FLIP") << "TP.USE_FLIP" << QVariant(2);
    // main installs no translator, so qtr has to hand back its source text. The non-ASCII text
    // also shows that the string survives the way through UTF-8 and the engine.
    QTest::newRow("qtr without translation") << "TP.qtr('范围')" << QVariant(QStringLiteral("范围"));
    QTest::newRow("one object per engine") << "TP === TP" << QVariant(true);
}

void TestImports::singletonValues()
{
    QFETCH(QString, expression);
    QFETCH(QVariant, value);

    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(QStringLiteral("import QtQml 2.14\nimport TPTemplates 1.0\n"
                                     "QtObject { property var value: %1 }").arg(expression).toUtf8(),
                      QUrl());
    QScopedPointer<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    QVariant actual = object->property("value");
    // A var property may carry a number as int or as double. Converting to the type of the
    // expected value first makes 17 equal 17 whichever of the two the engine chose.
    QVERIFY(actual.convert(value.userType()));
    QCOMPARE(actual, value);
}

// The program may run under a QGuiApplication (as qmltestrunner does): the model must not
// reach for the widget style when the view asks for icons.
void TestImports::fileSystemModelWithoutWidgets()
{
    // Guards the premise of the test: under a QApplication a widget style would be available and
    // the icon request below would prove nothing.
    QVERIFY(!QCoreApplication::instance()->inherits("QApplication"));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const char *name : {"a.txt", "b.zip"}) {
        // Opening for writing is enough to create an empty file, and the QFile closes it at the
        // end of each pass.
        QFile file(dir.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));

    GFileSystemModel model;
    QSignalSpy loaded(&model, &QFileSystemModel::directoryLoaded);
    const QModelIndex root = model.setRootPath(dir.path());
    // The model reads the folder in a background thread, so the rows appear only while the event
    // loop runs. Three rows are a.txt, b.zip and sub, without the dot entries.
    QTRY_VERIFY_WITH_TIMEOUT(model.rowCount(root) == 3, 5000);
    for (int row = 0; row < model.rowCount(root); ++row) {
        const QModelIndex index = model.index(row, 0, root);
        // The icon itself is ignored; what counts is that asking for it returns without a widget
        // application.
        model.data(index, Qt::DecorationRole);
        QVERIFY(!model.data(index, Qt::DisplayRole).toString().isEmpty());
    }
}

// A QGuiApplication on purpose: what the module needs must work without widgets.
int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    TestImports test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_imports.moc"
