// The layout configuration and the translator with real layout files in a working folder,
// the simulated controller's language, and the boot check through the boot proxy.

#include "ProxyTestSupport.h"
#include "Proxy/CBootProxy.h"
#include "Proxy/CTPConfig.h"
#include "Proxy/CTranslator.h"

#include <Ambrel/GlobalContext.h>
#include <Simulator/Sim.h>
#include <TarvixLog/CaptureSink.h>
#include <TarvixLog/Knobs.h>

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <sys/stat.h>

namespace {

// Two sections only. home has no itemH and there is no navigation section, which is what
// missingValues() relies on; the numbers 120 and 44 are read back by layoutFile() and
// valuesInQml().
const QByteArray kGood = R"({"home": {"itemW": 120, "nav_text": true}, "left_menu": {"itemH": 44}})";

// Answers one text in the shell's context, as an installed translation file would.
class OneTextTranslator : public QTranslator
{
public:
    // Context and source text must both match. Otherwise the null string tells Qt that this
    // translator has no answer, and the source text is used in its place.
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        if (QByteArray(context) == "Pendara" && QString::fromUtf8(source) == QStringLiteral("设置"))
            return QStringLiteral("Settings");
        return QString();
    }
    // A QTranslator that has loaded no file reports itself as empty, so a translator answering
    // from code has to state that it has content.
    bool isEmpty() const override { return false; }
};

} // namespace

// The layout path is relative ("./static_config/layout/..."), so each test that needs a layout
// builds its own temporary folder, makes it the current one and only then creates the objects. The
// CBootProxy comes before the CTPConfig, whose check it runs in bootInit().
class TestCTPConfig : public QObject
{
    Q_OBJECT

    std::shared_ptr<TarvixLog::CaptureSink> m_capture;
    // Taken once, before the first test changes the folder, and restored by cleanup().
    QString m_startFolder;

    // Creates the missing parent folders too. A failing QVERIFY marks the test as failed but
    // returns from this helper only, so the calling test carries on after it.
    static void writeFile(const QString &path, const QByteArray &data)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(data);
    }

    // Looks at everything captured since the last clear(). The tests that use it clear the sink
    // just before they create their objects, so a line from an earlier row cannot satisfy the
    // search.
    bool logged(spdlog::level::level_enum level, const QString &text) const
    {
        return m_capture->contains("default", level, text.toStdString());
    }

private slots:
    void initTestCase()
    {
        startTestLog();
        sim::configure(sim::defaultConfig());
        QVERIFY(g_pContext->InitContext());
        m_capture = TarvixLog::CaptureSink::attach();
        m_startFolder = QDir::currentPath();
    }

    // Runs after each row, also after one that failed. By then the row's QTemporaryDir is already
    // deleted, so without this the process would stay in a folder that no longer exists.
    void cleanup() { QDir::setCurrent(m_startFolder); }

    void layoutFile_data()
    {
        // A null byte array means that the file is not written at all. An empty message means that
        // the boot must succeed; an empty error means that no log text is looked for.
        QTest::addColumn<QString>("code");
        QTest::addColumn<QByteArray>("languageFile");
        QTest::addColumn<QByteArray>("chineseFile");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("error");
        const QByteArray none;
        QTest::newRow("language file") << "EN" << kGood << QByteArray("[]")
                                       << "./static_config/layout/layout_EN.json" << "" << "";
        QTest::newRow("fallback") << "FR" << none << kGood << "./static_config/layout/layout_ZH.json" << "" << "";
        // With both files absent the Chinese path is still the one reported, and opening it is
        // what fails.
        QTest::newRow("no file") << "EN" << none << none << "./static_config/layout/layout_ZH.json"
                                 << "配置文件缺失" << "open json file './static_config/layout/layout_ZH.json' failed";
        // Valid JSON, but not an object. The good Chinese file beside it is not used instead: the
        // fallback depends on whether the language's file exists, not on what it holds.
        QTest::newRow("array at the top") << "EN" << QByteArray("[1, 2]") << kGood
                                          << "./static_config/layout/layout_EN.json" << "配置文件校验不通过"
                                          << "json errorString : not an object";
        QTest::newRow("not json") << "EN" << QByteArray("{\"home\": ") << kGood
                                  << "./static_config/layout/layout_EN.json" << "配置文件校验不通过" << "";
        // Without a code there is no language file to name, so layoutFile() writes only the
        // Chinese one and expects it to be chosen.
        QTest::newRow("empty language code") << "" << none << kGood
                                             << "./static_config/layout/layout_ZH.json" << "" << "";
    }

    void layoutFile()
    {
        QFETCH(QString, code);
        QFETCH(QByteArray, languageFile);
        QFETCH(QByteArray, chineseFile);
        QFETCH(QString, path);
        QFETCH(QString, message);
        QFETCH(QString, error);
        QTemporaryDir work;
        if (!languageFile.isNull() && !code.isEmpty())
            writeFile(work.path() + "/static_config/layout/layout_" + code + ".json", languageFile);
        if (!chineseFile.isNull())
            writeFile(work.path() + "/static_config/layout/layout_ZH.json", chineseFile);
        QDir::setCurrent(work.path());
        // The code must be set before the CTPConfig is created, since the path is compared
        // straight after its construction.
        sim::update([&](sim::State &s) { s.languageCode = code.toStdString(); });
        m_capture->clear();

        CBootProxy boot;
        CTPConfig config;
        QCOMPARE(config.layoutFilePath(), path);
        QSignalSpy failed(&boot, &CBootProxy::sigBootFailed);
        // The check is registered with the boot proxy and runs with the boot.
        QCOMPARE(boot.bootInit(), message.isEmpty() ? 0 : -1);
        // The signal comes once for a failed boot and not at all for a good one; its first
        // argument is the text for the box.
        QCOMPARE(failed.count(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty())
            QCOMPARE(failed.at(0).at(0).toString(), message);
        if (!error.isEmpty())
            QVERIFY2(logged(spdlog::level::err, error), qPrintable(error));
        if (message.isEmpty()) {
            QCOMPARE(config.get("home", "itemW"), QVariant(120));
            QCOMPARE(config.get("home", "nav_text"), QVariant(true));
        }
    }

    // Something other than a layout file in its place: a FIFO (no writer: an unbounded read
    // would wait for ever), a link to an endless device, a folder, a file far too large. The
    // start goes on to the boot check, which fails with its box's text.
    void layoutFileThatIsNoFile_data()
    {
        // The error column holds only the end of the log line; the test puts "json file '<path>' "
        // in front of it.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("error");
        QTest::newRow("fifo") << "fifo" << "is not a regular file";
        QTest::newRow("link to /dev/zero") << "zero" << "is not a regular file";
        QTest::newRow("folder") << "folder" << "is not a regular file";
        QTest::newRow("too large") << "large" << "is larger than 1048576 bytes";
    }

    void layoutFileThatIsNoFile()
    {
        QFETCH(QString, kind);
        QFETCH(QString, error);
        QTemporaryDir work;
        const QString path = work.path() + "/static_config/layout/layout_ZH.json";
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        // The large file is a valid layout with 1 << 20 = 1048576 padding bytes. The JSON around
        // the padding takes it past the limit of 1048576, so its size is the only reason to refuse
        // it.
        if (kind == "fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
        else if (kind == "zero")
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        else if (kind == "folder")
            QVERIFY(QDir().mkpath(path));
        else
            writeFile(path, "{\"home\": {\"itemW\": 120}, \"pad\": \"" + QByteArray(1 << 20, 'x') + "\"}");
        QDir::setCurrent(work.path());
        sim::update([](sim::State &s) { s.languageCode = "ZH-CN"; });
        m_capture->clear();

        CBootProxy boot;
        CTPConfig config;
        // The file is already refused when the constructor returns, before any check has run.
        QVERIFY(!config.isLoaded());
        QVERIFY2(logged(spdlog::level::err, "json file './static_config/layout/layout_ZH.json' " + error),
                 qPrintable(error));
        QSignalSpy failed(&boot, &CBootProxy::sigBootFailed);
        QCOMPARE(boot.bootInit(), -1);
        QCOMPARE(failed.count(), 1);
        // The text is that of a file failing validation, not the one for a missing file: something
        // does exist at the path.
        QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("配置文件校验不通过"));
    }

    void missingValues_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("error");
        // itemH exists in kGood, but under left_menu, so the lookup must not reach across
        // sections. The second row fails one level higher, at the section's name.
        QTest::newRow("property") << "home" << "itemH" << "property not found:itemH";
        QTest::newRow("section") << "navigation" << "navCols" << "name not found:navigation";
    }

    void missingValues()
    {
        QFETCH(QString, name);
        QFETCH(QString, property);
        QFETCH(QString, error);
        QTemporaryDir work;
        writeFile(work.path() + "/static_config/layout/layout_ZH.json", kGood);
        QDir::setCurrent(work.path());
        sim::update([](sim::State &s) { s.languageCode = "ZH-CN"; });
        m_capture->clear();
        CBootProxy boot;
        CTPConfig config;
        QVERIFY(config.isLoaded());
        // A missing value comes back as an invalid QVariant, and the log line says which part was
        // not found.
        QCOMPARE(config.get(name, property), QVariant());
        QVERIFY(logged(spdlog::level::err, error));
        // A value the QML asked for and the file lacks fails the boot check afterwards.
        QCOMPARE(boot.bootInit(), -1);
        QString message;
        // Asking again after the boot still gives -1: a failed lookup stays on record and is not
        // used up by the first check.
        QCOMPARE(config.check(message), -1);
        QCOMPARE(message, QStringLiteral("配置文件校验不通过"));
    }

    // The QML reaches both objects by the names Cfg and TR in the engine that config hands out. No
    // translator is installed here, so qtr() returns the Chinese source text unchanged, and an
    // empty text stays empty.
    void valuesInQml()
    {
        QTemporaryDir work;
        writeFile(work.path() + "/static_config/layout/layout_ZH.json", kGood);
        QDir::setCurrent(work.path());
        CBootProxy boot;
        CTPConfig config;
        CTranslator translator;
        QQmlComponent component(config.engine());
        component.setData("import QtQuick 2.14\nQtObject { property var h: Cfg.get(\"left_menu\", \"itemH\");"
                          " property string t: TR.qtr(\"设置\"); property string e: TR.qtr(\"\") }",
                          QUrl());
        // create() leaves the object to the caller. Declared last, it is destroyed before the
        // component and the config whose engine it lives in.
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        QCOMPARE(object->property("h"), QVariant(44));
        QCOMPARE(object->property("t").toString(), QStringLiteral("设置"));
        QCOMPARE(object->property("e").toString(), QString());
    }

    void translation_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("translated");
        QTest::newRow("translated") << "设置" << "Settings";
        // OneTextTranslator answers null for this text and for the empty one, so qtr() must return
        // what it was given.
        QTest::newRow("no translation") << "监控" << "监控";
        QTest::newRow("empty") << "" << "";
    }

    void translation()
    {
        QFETCH(QString, text);
        QFETCH(QString, translated);
        OneTextTranslator english;
        QCoreApplication::installTranslator(&english);
        CTranslator tr;
        // The result is kept and the translator removed before the comparison, because a failing
        // QCOMPARE leaves the function at once.
        const QString result = tr.qtr(text);
        QCoreApplication::removeTranslator(&english);
        QCOMPARE(result, translated);
    }
};

// The class with Q_OBJECT is declared in this source file and not in a header, so its moc output
// has to be included after it.
QTEST_MAIN(TestCTPConfig)
#include "tst_CTPConfig.moc"
