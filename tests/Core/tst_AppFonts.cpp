#include "AppFonts.h"
#include "Resources.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPainterPath>
#include <QRawFont>
#include <QResource>
#include <QTemporaryDir>
#include <QSet>
#include <QtTest>

#include <vector>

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

    // Each compiled-in file registers as its bytes in the resources (no copy), and names the
    // family it holds; a file on disk, or a path the resources do not hold, takes the
    // database's own road.
    void inPlaceRegistrationNamesTheFamily_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("family");
        const QStringList files = applicationFontFiles();
        QTest::newRow("roboto mono regular") << files.at(0) << QStringLiteral("Roboto Mono");
        QTest::newRow("roboto mono medium") << files.at(1) << QStringLiteral("Roboto Mono");
        QTest::newRow("chinese medium") << files.at(2) << defaultFontStandIn();
        QTest::newRow("chinese normal") << files.at(3) << defaultFontStandIn();
    }

    void inPlaceRegistrationNamesTheFamily()
    {
        QFETCH(QString, path);
        QFETCH(QString, family);
        // Stored uncompressed, so the database gets the resource's own bytes.
        QCOMPARE(QResource(path).compressionAlgorithm(), QResource::NoCompression);
        const int id = addApplicationFontInPlace(path);
        QVERIFY(id >= 0);
        QVERIFY2(QFontDatabase::applicationFontFamilies(id).contains(family),
                 qPrintable(QFontDatabase::applicationFontFamilies(id).join(QLatin1Char(','))));

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString copy = dir.filePath(QFileInfo(path).fileName());
        QVERIFY(QFile::copy(path, copy));
        const int fromDisk = addApplicationFontInPlace(copy);
        QVERIFY(fromDisk >= 0);
        QVERIFY(QFontDatabase::applicationFontFamilies(fromDisk).contains(family));
        QCOMPARE(addApplicationFontInPlace(QStringLiteral(":/resource/fonts/none.ttf")), -1);
    }

    // A face drawn from the in-place bytes has its glyphs: the bytes stay valid after the
    // registration returned.
    void inPlaceFaceDrawsItsGlyphs()
    {
        QFont font(QStringLiteral("Roboto Mono"));
        font.setPixelSize(14);
        const QRawFont raw = QRawFont::fromFont(font);
        QVERIFY(raw.isValid());
        QCOMPARE(raw.familyName(), QStringLiteral("Roboto Mono"));
        const QVector<quint32> glyphs = raw.glyphIndexesForString(QStringLiteral("0123456789"));
        QCOMPARE(glyphs.size(), 10);
        for (quint32 glyph : glyphs) {
            QVERIFY(glyph != 0);
            QVERIFY(!raw.alphaMapForGlyph(glyph).isNull());
        }
    }

    // Letting go of the resident pages of the fonts keeps their bytes and their glyphs: the
    // pages come back from the program's file when read.
    void releasedPagesKeepTheBytesAndTheGlyphs()
    {
        QFont font(defaultFontStandIn());
        font.setPixelSize(16);
        const QRawFont before = QRawFont::fromFont(font);
        QVERIFY(before.isValid());
        const QVector<quint32> glyphs = before.glyphIndexesForString(QStringLiteral("控制器已连接"));
        QCOMPARE(glyphs.size(), 6);
        std::vector<QImage> drawn;
        for (quint32 glyph : glyphs)
            drawn.push_back(before.alphaMapForGlyph(glyph, QRawFont::PixelAntialiasing));
        std::vector<QByteArray> copies;
        for (const QString& path : applicationFontFiles()) {
            const QResource resource(path);
            copies.emplace_back(reinterpret_cast<const char*>(resource.data()), int(resource.size()));
        }

        releaseApplicationFontPages();

        for (int i = 0; i < applicationFontFiles().size(); ++i) {
            const QResource resource(applicationFontFiles().at(i));
            QVERIFY(QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()), int(resource.size()))
                    == copies.at(std::size_t(i)));
        }
        font.setPixelSize(17); // a new size: the glyphs are drawn afresh from the face
        const QRawFont after = QRawFont::fromFont(font);
        QVERIFY(after.isValid());
        for (int i = 0; i < glyphs.size(); ++i) {
            QVERIFY(!drawn.at(std::size_t(i)).isNull());
            QVERIFY(!after.alphaMapForGlyph(glyphs.at(i), QRawFont::PixelAntialiasing).isNull());
            QVERIFY(!after.pathForGlyph(glyphs.at(i)).isEmpty());
        }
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
