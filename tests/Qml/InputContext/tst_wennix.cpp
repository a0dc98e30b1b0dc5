/*
 * Loads the plug-in library from its file and asks its factory for input contexts. One loader
 * serves the whole run, so the metadata slot and the create rows speak to the same plug-in
 * instance. Each create row sets QT_IM_MODULE, makes one request and puts the variable back before
 * it compares anything.
 */
#include <QtCore/QPluginLoader>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtTest/QTest>
#include <qpa/qplatforminputcontext.h>
#include <qpa/qplatforminputcontextplugin_p.h>

// The input-context plug-in as Qt's loader meets it: its metadata, and which environment
// and key make it hand out the keyboard's context.
class tst_Wennix : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void metadata();
    void create_data();
    void create();

private:
    QPlatformInputContextPlugin *plugin();
    QPluginLoader m_loader{QStringLiteral(WENNIX_FILE)};
};

// The first call loads the library and later calls return the same object, which the loader owns.
// The result is null if loading or the cast fails, so callers check it.
QPlatformInputContextPlugin *tst_Wennix::plugin()
{
    return qobject_cast<QPlatformInputContextPlugin *>(m_loader.instance());
}

void tst_Wennix::metadata()
{
    const QJsonObject meta = m_loader.metaData();
    QCOMPARE(meta.value(QStringLiteral("IID")).toString(),
             QStringLiteral("org.qt-project.Qt.QPlatformInputContextFactoryInterface.5.1"));
    QCOMPARE(meta.value(QStringLiteral("className")).toString(), QStringLiteral("Wennix"));
    QCOMPARE(meta.value(QStringLiteral("MetaData")).toObject().value(QStringLiteral("Keys")).toArray(),
             QJsonArray{QStringLiteral("tpvirtualkeyboard")});
    QVERIFY2(plugin(), qPrintable(m_loader.errorString()));
}

void tst_Wennix::create_data()
{
    QTest::addColumn<bool>("envSet");
    QTest::addColumn<QByteArray>("env");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("created");

    // The rows fix two different rules: the key matches in any case, but the variable must match
    // to the letter, so "TPVirtualKeyboard" or a trailing space yields no context.
    QTest::newRow("exact") << true << QByteArray("tpvirtualkeyboard") << "tpvirtualkeyboard" << true;
    QTest::newRow("key in capitals") << true << QByteArray("tpvirtualkeyboard") << "TPVIRTUALKEYBOARD" << true;
    QTest::newRow("env in other case") << true << QByteArray("TPVirtualKeyboard") << "tpvirtualkeyboard" << false;
    QTest::newRow("env in other case, key too") << true << QByteArray("TPVIRTUALKEYBOARD") << "TPVIRTUALKEYBOARD"
                                                << false;
    QTest::newRow("env unset") << false << QByteArray() << "tpvirtualkeyboard" << false;
    // Set but empty is a state of its own beside the unset row above; both must be refused.
    QTest::newRow("env empty") << true << QByteArray("") << "tpvirtualkeyboard" << false;
    QTest::newRow("env with space") << true << QByteArray("tpvirtualkeyboard ") << "tpvirtualkeyboard" << false;
    QTest::newRow("other key") << true << QByteArray("tpvirtualkeyboard") << "qtvirtualkeyboard" << false;
}

void tst_Wennix::create()
{
    QFETCH(bool, envSet);
    QFETCH(QByteArray, env);
    QFETCH(QString, key);
    QFETCH(bool, created);

    QPlatformInputContextPlugin *factory = plugin();
    QVERIFY(factory);
    const QByteArray saved = qgetenv("QT_IM_MODULE");
    // Kept apart from the value, so that a variable that was unset is removed again and not left
    // empty.
    const bool hadSaved = qEnvironmentVariableIsSet("QT_IM_MODULE");
    if (envSet)
        qputenv("QT_IM_MODULE", env);
    else
        qunsetenv("QT_IM_MODULE");
    QScopedPointer<QPlatformInputContext> context(factory->create(key, QStringList()));
    if (hadSaved)
        qputenv("QT_IM_MODULE", saved);
    else
        qunsetenv("QT_IM_MODULE");

    // Compared only after the variable is restored: a failing check leaves the slot at once and
    // would hand this row's value to the next one.
    QCOMPARE(bool(context), created);
    if (created) {
        QCOMPARE(context->metaObject()->className(), "PlatformInputContext");
        QVERIFY(context->isValid());
        QVERIFY(!context->isInputPanelVisible());
    }
}

QTEST_MAIN(tst_Wennix)

#include "tst_wennix.moc"
