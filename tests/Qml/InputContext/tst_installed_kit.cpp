/*
 * Checks an installed copy of the kit: environment variables point the process at a prefix, and Qt
 * has to find the plug-in and the QML modules under it. The slots run in the order they are
 * declared, and that order matters: the page slot's imports load the QML modules into this
 * process, and the last slot then looks for their libraries among the process's own mappings. Run
 * by itself, the last slot has no page before it to load them.
 */
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QScopedPointer>
#include <QtGui/QGuiApplication>
#include <QtGui/QInputMethod>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatforminputcontext.h>
#include <QtGui/qpa/qplatformintegration.h>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QtTest>

// The QML kit as installed: the templates, controls and keyboard modules and the
// input-context plug-in, found by Qt through the installed tree only (this program links
// none of them), run a page whose field opens the keyboard.
class Translator : public QObject
{
    Q_OBJECT
public:
    Q_INVOKABLE QString qtr(const QString &text) const { return text; }
};

class TestInstalledKit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void inputContextFromTheInstalledPlugin();
    void pageWithKeyboardRuns();
    void librariesComeFromTheInstalledTree_data();
    void librariesComeFromTheInstalledTree();

private:
    static QString prefix() { return qEnvironmentVariable("PENDARA_INSTALLED_PREFIX"); }
};

void TestInstalledKit::inputContextFromTheInstalledPlugin()
{
    QVERIFY(!prefix().isEmpty());
    // Compared whole, so one more folder on the search path fails too: for the prefix "/opt/kit"
    // the value must be exactly "/opt/kit/qml".
    QCOMPARE(qEnvironmentVariable("QML2_IMPORT_PATH"), prefix() + QStringLiteral("/qml"));
    QCOMPARE(qEnvironmentVariable("QT_PLUGIN_PATH"), prefix() + QStringLiteral("/plugins"));
    // A prefix inside the build tree would let freshly built files pass for installed ones.
    QVERIFY(!prefix().startsWith(QLatin1String(PENDARA_BUILD_QML_DIR)));
    QPlatformIntegration *integration = QGuiApplicationPrivate::platformIntegration();
    QPlatformInputContext *context = integration ? integration->inputContext() : nullptr;
    QVERIFY2(context, "Qt made no input context from the installed plug-in");
    // The name is compared as text because this program links nothing that declares the class.
    QCOMPARE(context->metaObject()->className(), "PlatformInputContext");
}

void TestInstalledKit::pageWithKeyboardRuns()
{
    QQuickView view;
    // Locals go in reverse order, so the page is destroyed while "TR" and the engine still exist.
    Translator translator;
    view.engine()->rootContext()->setContextProperty(QStringLiteral("TR"), &translator);
    QQmlComponent component(view.engine());
    component.setData(
        "import QtQuick 2.14\n"
        "import TPControls 1.0\n"
        "import TPTemplates 1.0 as TPV\n"
        "import TPVirtualKeyboard 1.0\n"
        "Item { id: winRect; width: 800; height: 480\n"
        "  GLineEdit { objectName: 'field'; x: 40; y: 40; editType: 4; keyboardHints: TPV.TP.KbDigits }\n"
        "  GComboBox { x: 40; y: 100; model: ['手动', '自动'] }\n"
        "  GButton { x: 40; y: 160; text: '确定' }\n"
        "  GInputPanel { objectName: 'panel'; visible: Qt.inputMethod.visible; z: 100\n"
        "    anchors.right: parent.right; anchors.bottom: parent.bottom }\n"
        "}\n",
        QUrl(QStringLiteral("file:///installed-page.qml")));
    QScopedPointer<QObject> page(component.create());
    QVERIFY2(page, qPrintable(component.errorString()));
    auto *root = qobject_cast<QQuickItem *>(page.data());
    // An item made from a component has no visual parent; without this line the page would neither
    // show nor get the click. The scoped pointer still owns it.
    root->setParentItem(view.contentItem());
    view.resize(800, 480);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    auto *field = root->findChild<QQuickItem *>(QStringLiteral("field"));
    auto *panel = root->findChild<QQuickItem *>(QStringLiteral("panel"));
    QVERIFY(field && panel);
    QVERIFY(!panel->isVisible());
    const QPoint centre = field->mapToScene(QPointF(field->width() / 2, field->height() / 2)).toPoint();
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, centre);
    // Polled, because the panel follows the input method's state through the event loop.
    QTRY_VERIFY_WITH_TIMEOUT(panel->isVisible(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(panel->width(), 336.0, 10000);  // the digit keyboard
    QGuiApplication::inputMethod()->hide();
    QTRY_VERIFY_WITH_TIMEOUT(!panel->isVisible(), 10000);
}

void TestInstalledKit::librariesComeFromTheInstalledTree_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("templates") << "/qml/TPTemplates/libQuorbel.so";
    QTest::newRow("controls") << "/qml/TPControls/libDruvel.so";
    QTest::newRow("keyboard") << "/qml/TPVirtualKeyboard/libKestomb.so";
    QTest::newRow("input context") << "/plugins/platforminputcontexts/libWennix.so";
}

void TestInstalledKit::librariesComeFromTheInstalledTree()
{
    QFETCH(QString, file);
    // Linux lists here every file mapped into this process, one line per mapping with the path
    // last. A library has several mappings, so repeated paths are dropped.
    QFile maps(QStringLiteral("/proc/self/maps"));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    const QString name = QFileInfo(file).fileName();
    QStringList loaded;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const int at = line.indexOf('/');
        if (at >= 0 && line.endsWith(name.toLatin1()) && !loaded.contains(QString::fromLocal8Bit(line.mid(at))))
            loaded << QString::fromLocal8Bit(line.mid(at));
    }
    // Exactly one path may remain: a second copy loaded from elsewhere gives two entries, a
    // library not loaded gives none. The canonical path is used since the mappings show paths with
    // links resolved.
    QCOMPARE(loaded, QStringList{QFileInfo(prefix() + file).canonicalFilePath()});
}

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    TestInstalledKit test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_installed_kit.moc"
