#include "AppFonts.h"
#include "Resources.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QSet>
#include <QtTest>

using namespace Pendara;

class TestAppFonts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        pendaraInitResources();
        static QStringList refused;
        registerApplicationFonts([](const QString& path) { refused << path; });
        QVERIFY2(refused.isEmpty(), qPrintable(refused.join(QLatin1Char(' '))));
    }

    void filesAreCompiledIn_data()
    {
        QTest::addColumn<QString>("path");
        for (const QString& path : applicationFontFiles())
            QTest::newRow(qPrintable(path)) << path;
    }

    void filesAreCompiledIn()
    {
        QFETCH(QString, path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.size() > 10000);
        // The database takes the same file a second time and names its family.
        const int id = QFontDatabase::addApplicationFont(path);
        QVERIFY(id >= 0);
        QVERIFY(!QFontDatabase::applicationFontFamilies(id).isEmpty());
    }

    void familiesResolve_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("weight");
        QTest::addColumn<QString>("resolved");
        QTest::newRow("default family") << defaultFontFamily() << int(QFont::Normal) << defaultFontStandIn();
        QTest::newRow("default family medium") << defaultFontFamily() << int(QFont::Medium) << defaultFontStandIn();
        QTest::newRow("roboto mono") << QStringLiteral("Roboto Mono") << int(QFont::Normal) << QStringLiteral("Roboto Mono");
        QTest::newRow("roboto mono medium") << QStringLiteral("Roboto Mono") << int(QFont::Medium) << QStringLiteral("Roboto Mono");
    }

    void familiesResolve()
    {
        QFETCH(QString, family);
        QFETCH(int, weight);
        QFETCH(QString, resolved);
        QFont font(family);
        font.setWeight(weight);
        const QFontInfo info(font);
        QCOMPARE(info.family(), resolved);
        QCOMPARE(info.weight(), weight);
    }

    void resolvedFaceIsTheCompiledInOne()
    {
        // The family must come from the program's own files, not from the machine.
        QSet<QString> own;
        for (const QString& path : applicationFontFiles())
            for (const QString& family : QFontDatabase::applicationFontFamilies(QFontDatabase::addApplicationFont(path)))
                own.insert(family);
        QVERIFY(own.contains(defaultFontStandIn()));
        QVERIFY(own.contains(QStringLiteral("Roboto Mono")));
        QVERIFY(QFontDatabase().writingSystems(defaultFontStandIn()).contains(QFontDatabase::SimplifiedChinese));
    }

    void defaultFontCoversTheSystemTexts()
    {
        setApplicationDefaultFont();
        const QFont font = QApplication::font();
        QCOMPARE(font.family(), defaultFontFamily());
        QCOMPARE(font.weight(), int(QFont::Normal));
        const QFontMetrics metrics(font);
        for (const QChar c : QStringLiteral("已有示教应用正在运行，若要双开请拷贝一份副本！控制器断开连接"))
            QVERIFY2(metrics.inFont(c), qPrintable(QString(c)));
        QCOMPARE(QFontInfo(font).family(), defaultFontStandIn());
    }
};

QTEST_MAIN(TestAppFonts)
#include "tst_AppFonts.moc"
