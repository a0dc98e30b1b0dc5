// The QML engine runs the program's scripts in its interpreter: a function called far more
// often than the just-in-time compiler waits for is never compiled (Qt's compiler log stays
// silent), unless the environment already chose otherwise. The engine reads its choice once
// per process, so each case runs a probe process of its own: this program again, in the
// probe's role.

#include "QmlScriptEngine.h"

#include <QCoreApplication>
#include <QJSEngine>
#include <QProcess>
#include <QtTest>

#include <cstdio>

namespace {

// The role's variable: the probe makes the program's choice first when it is "program".
constexpr const char *kProbeRole = "PENDARA_SCRIPT_ENGINE_PROBE";
// What the compiler logs for each function it compiles, with its debug messages on.
constexpr const char *kCompilerLog = "qt.v4.asm";
// The compiler's own threshold is three calls.
constexpr int kCalls = 500;

QtMessageHandler g_previousHandler = nullptr;
int g_compilerMessages = 0;

void countCompilerMessages(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (context.category && qstrcmp(context.category, kCompilerLog) == 0)
        ++g_compilerMessages;
    else if (g_previousHandler)
        g_previousHandler(type, context, text);
}

// Prints "calls <result> compiler-messages <n>" and ends.
int probe()
{
    if (qgetenv(kProbeRole) == "program")
        Pendara::useQmlInterpreter();
    g_previousHandler = qInstallMessageHandler(countCompilerMessages);
    int argc = 1;
    char name[] = "probe";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    QJSEngine engine;
    const QJSValue result = engine.evaluate(QStringLiteral(
        "function step(i) { return (i * 7 + 3) % 11; }\n"
        "var sum = 0;\n"
        "for (var i = 0; i < %1; ++i) sum += step(i);\n"
        "sum;").arg(kCalls));
    std::printf("calls %d compiler-messages %d\n", result.toInt(), g_compilerMessages);
    return result.isError() ? 1 : 0;
}

} // namespace

class tst_QmlScriptEngine : public QObject
{
    Q_OBJECT

private slots:
    void scriptsRunInTheInterpreter_data()
    {
        QTest::addColumn<QByteArray>("role");          // "program": the probe makes the program's choice
        QTest::addColumn<QByteArray>("preset");        // a variable the environment already set
        QTest::addColumn<QByteArray>("presetValue");
        QTest::addColumn<bool>("compiled");

        QTest::newRow("the program's choice: interpreted") << QByteArray("program") << QByteArray() << QByteArray()
                                                           << false;
        // What the check would see if the choice were lost: the compiler at work, logging.
        QTest::newRow("no choice made: compiled") << QByteArray("engine") << QByteArray() << QByteArray() << true;
        QTest::newRow("the environment's interpreter kept")
            << QByteArray("program") << QByteArray("QV4_FORCE_INTERPRETER") << QByteArray("1") << false;
        QTest::newRow("the environment's compiler threshold kept")
            << QByteArray("program") << QByteArray("QV4_JIT_CALL_THRESHOLD") << QByteArray("3") << true;
    }
    void scriptsRunInTheInterpreter()
    {
        QFETCH(QByteArray, role);
        QFETCH(QByteArray, preset);
        QFETCH(QByteArray, presetValue);
        QFETCH(bool, compiled);

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QV4_FORCE_INTERPRETER"));
        env.remove(QStringLiteral("QV4_JIT_CALL_THRESHOLD"));
        if (!preset.isEmpty())
            env.insert(QString::fromLatin1(preset), QString::fromLatin1(presetValue));
        env.insert(QString::fromLatin1(kProbeRole), QString::fromLatin1(role));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("%1.debug=true").arg(QLatin1String(kCompilerLog)));
        QProcess run;
        run.setProcessEnvironment(env);
        run.setProcessChannelMode(QProcess::SeparateChannels);
        run.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY2(run.waitForFinished(120000), qPrintable(run.errorString()));
        const QByteArray out = run.readAllStandardOutput();
        QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0,
                 qPrintable(out + run.readAllStandardError()));
        int sum = 0;
        for (int i = 0; i < kCalls; ++i)
            sum += (i * 7 + 3) % 11;
        const QList<QByteArray> words = out.trimmed().split(' ');
        QVERIFY2(words.size() == 4 && words.at(0) == "calls" && words.at(2) == "compiler-messages", out.constData());
        QCOMPARE(words.at(1).toInt(), sum);
        const int compilerMessages = words.at(3).toInt();
        if (compiled)
            QVERIFY2(compilerMessages > 0, "the compiler ran without a word: the check cannot see it");
        else
            QVERIFY2(compilerMessages == 0, qPrintable(QStringLiteral("%1 messages of the compiler").arg(compilerMessages)));
    }
};

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsSet(kProbeRole))
        return probe();
    QCoreApplication app(argc, argv);
    tst_QmlScriptEngine test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_QmlScriptEngine.moc"
