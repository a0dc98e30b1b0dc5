/*
 * Checks that an installed copy of the TPTemplates module can be imported and that its plug-in
 * library is the one mapped into the process. The import folder comes from QML2_IMPORT_PATH, which
 * has to be set before the program starts. A small document is created first, because that import
 * is what loads the plug-in whose path is then searched for.
 */
#include <QtCore/QScopedPointer>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtTest/QtTest>

// The module as installed: the engine finds qmldir and plug-in on its import path only,
// without the build tree (this program does not link the plug-in).
class TestInstalled : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void importsResolve_data();
    void importsResolve();
};

// The first row needs both a type and the singleton from 1.0, the second needs three types behind
// one 2.14 qualifier.
void TestInstalled::importsResolve_data()
{
    QTest::addColumn<QString>("qml");
    QTest::newRow("1.0") << "import TPTemplates 1.0\nGIntValidator { bottom: TP.KbDigits }";
    QTest::newRow("2.14 as T") << "import QtQuick 2.14\nimport TPTemplates 2.14 as T\n"
                                  "Item { T.Button {} T.GTextField {} T.GScrollBar {} }";
}

void TestInstalled::importsResolve()
{
    QFETCH(QString, qml);
    const QString importPath = qEnvironmentVariable("QML2_IMPORT_PATH");
    // An unset variable gives an empty path, which passes this check; the next one then looks for
    // /TPTemplates/qmldir at the file system root.
    QVERIFY2(!importPath.startsWith(QLatin1String(PENDARA_BUILD_QML_DIR)), qPrintable(importPath));
    QVERIFY(QFileInfo::exists(importPath + QStringLiteral("/TPTemplates/qmldir")));

    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(qml.toUtf8(), QUrl());
    QScopedPointer<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    // The plug-in came from the installed folder.
    bool fromInstall = false;
    // Linux lists the files mapped into the process here. If the list cannot be read it stays
    // empty, and the test fails instead of passing unproven.
    const QStringList maps = QString::fromLatin1([] {
        QFile file(QStringLiteral("/proc/self/maps"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }()).split(QLatin1Char('\n'));
    // The kernel reports absolute, resolved paths, so importPath must be spelled the same way: a
    // symbolic link or a trailing slash would prevent the match.
    for (const QString &line : maps)
        fromInstall = fromInstall || line.endsWith(importPath + QStringLiteral("/TPTemplates/libQuorbel.so"));
    QVERIFY(fromInstall);
}

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    TestInstalled test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_installed.moc"
