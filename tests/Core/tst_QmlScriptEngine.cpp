// The program's choice of how the QML engine runs its scripts: the interpreter, unless the
// environment already chose.

#include "QmlScriptEngine.h"

#include <QtTest>

class tst_QmlScriptEngine : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        qunsetenv("QV4_FORCE_INTERPRETER");
        qunsetenv("QV4_JIT_CALL_THRESHOLD");
    }
    void cleanup() { init(); }

    void theEnvironmentsChoiceIsKept_data()
    {
        QTest::addColumn<QByteArray>("preset");
        QTest::addColumn<QByteArray>("presetValue");
        QTest::addColumn<QByteArray>("interpreterAfter");   // QV4_FORCE_INTERPRETER afterwards, empty: unset

        QTest::newRow("nothing chosen: the interpreter") << QByteArray() << QByteArray() << QByteArray("1");
        QTest::newRow("the interpreter chosen") << QByteArray("QV4_FORCE_INTERPRETER") << QByteArray("1")
                                                << QByteArray("1");
        QTest::newRow("its value kept") << QByteArray("QV4_FORCE_INTERPRETER") << QByteArray("0") << QByteArray("0");
        QTest::newRow("a compiler threshold chosen") << QByteArray("QV4_JIT_CALL_THRESHOLD") << QByteArray("3")
                                                     << QByteArray();
    }
    void theEnvironmentsChoiceIsKept()
    {
        QFETCH(QByteArray, preset);
        QFETCH(QByteArray, presetValue);
        QFETCH(QByteArray, interpreterAfter);
        if (!preset.isEmpty())
            qputenv(preset.constData(), presetValue);

        Pendara::useQmlInterpreter();

        QCOMPARE(qgetenv("QV4_FORCE_INTERPRETER"), interpreterAfter);
        if (!preset.isEmpty())
            QCOMPARE(qgetenv(preset.constData()), presetValue);
    }
};

QTEST_GUILESS_MAIN(tst_QmlScriptEngine)
#include "tst_QmlScriptEngine.moc"
