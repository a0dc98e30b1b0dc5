#include "AppFonts.h"
#include "AppFonts_p.h"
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

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

using namespace Pendara;

namespace {

const qint64 kPage = sysconf(_SC_PAGESIZE);
constexpr int kPages = 4;

// The resident KiB of the mapping that starts at `at` (/proc/self/smaps), or -1.
qint64 residentKiB(const void* at)
{
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return -1;
    bool inside = false;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.isEmpty() || fields.at(0).isEmpty())
            continue;
        if (!fields.at(0).endsWith(':')) {
            inside = fields.at(0).split('-').value(0).toULongLong(nullptr, 16) == reinterpret_cast<quintptr>(at);
            continue;
        }
        if (inside && fields.at(0) == "Rss:")
            return fields.value(1).toLongLong();
    }
    return -1;
}

// A mapping of one kind, its pages resident, and the bytes it must go on holding.
struct TestMapping
{
    char* data = nullptr;
    qint64 size = 0;       // what is handed to the release
    qint64 mapped = 0;
    QByteArray expected;
    ~TestMapping()
    {
        if (data)
            munmap(data, std::size_t(mapped));
    }
};

enum class Kind { CleanFile, ModifiedPrivateFile, Anonymous, WritableFile, PastItsEnd };

// The file's bytes: a pattern the modified pages do not hold.
QByteArray fileBytes()
{
    QByteArray bytes(int(kPages * kPage), Qt::Uninitialized);
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char('a' + i % 26);
    return bytes;
}

bool makeMapping(Kind kind, const QString& path, TestMapping& m)
{
    const QByteArray original = fileBytes();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(original) != original.size())
        return false;
    file.close();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR);
    if (fd < 0)
        return false;
    m.mapped = kPages * kPage;
    m.size = m.mapped;
    m.expected = original;
    void* at = MAP_FAILED;
    switch (kind) {
    case Kind::CleanFile:
        at = mmap(nullptr, std::size_t(m.mapped), PROT_READ, MAP_PRIVATE, fd, 0);
        break;
    case Kind::ModifiedPrivateFile:
        // As the program's relocated data: private pages written, then made read-only.
        at = mmap(nullptr, std::size_t(m.mapped), PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);
        if (at != MAP_FAILED) {
            m.expected.fill('R');
            memcpy(at, m.expected.constData(), std::size_t(m.mapped));
            mprotect(at, std::size_t(m.mapped), PROT_READ);
        }
        break;
    case Kind::Anonymous:
        at = mmap(nullptr, std::size_t(m.mapped), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (at != MAP_FAILED) {
            memcpy(at, original.constData(), std::size_t(m.mapped));
            mprotect(at, std::size_t(m.mapped), PROT_READ);
        }
        break;
    case Kind::WritableFile:
        at = mmap(nullptr, std::size_t(m.mapped), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        break;
    case Kind::PastItsEnd:
        // The file over the first pages of a reservation: the range runs on into a mapping
        // of another kind.
        at = mmap(nullptr, std::size_t(m.mapped), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (at != MAP_FAILED
            && mmap(at, std::size_t(m.mapped - kPage), PROT_READ, MAP_PRIVATE | MAP_FIXED, fd, 0) == MAP_FAILED) {
            munmap(at, std::size_t(m.mapped));
            at = MAP_FAILED;
        }
        m.expected = original.left(int(m.mapped - kPage));
        break;
    }
    ::close(fd);
    if (at == MAP_FAILED)
        return false;
    m.data = static_cast<char*>(at);
    // Every page read, so that each is resident before the release.
    volatile char sum = 0;
    for (qint64 i = 0; i < m.expected.size(); i += kPage)
        sum = char(sum + m.data[i]);
    return true;
}

} // namespace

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

    // Only clean pages of a read-only file mapping are let go; a private copy of a page (a
    // modified page of a private mapping, an anonymous page) would come back as the file's
    // bytes or as zeros, and a writable mapping may be changed under the release.
    void onlyCleanFilePagesAreLetGo_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("released");
        QTest::newRow("clean read-only file pages") << int(Kind::CleanFile) << true;
        QTest::newRow("modified private pages made read-only") << int(Kind::ModifiedPrivateFile) << false;
        QTest::newRow("anonymous pages made read-only") << int(Kind::Anonymous) << false;
        QTest::newRow("writable shared file pages") << int(Kind::WritableFile) << false;
        QTest::newRow("range running past the mapping") << int(Kind::PastItsEnd) << false;
    }

    void onlyCleanFilePagesAreLetGo()
    {
        QFETCH(int, kind);
        QFETCH(bool, released);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        TestMapping m;
        QVERIFY(makeMapping(Kind(kind), dir.filePath(QStringLiteral("pages.bin")), m));
        const qint64 before = residentKiB(m.data);
        QVERIFY2(before >= m.expected.size() / 1024, qPrintable(QString::number(before)));

        QCOMPARE(releaseCleanFilePages(m.data, m.size), released);

        QCOMPARE(residentKiB(m.data) == 0, released);
        QVERIFY(QByteArray::fromRawData(m.data, m.expected.size()) == m.expected);
    }

    // The compiled-in fonts lie in such a mapping; pages only partly theirs stay.
    void fontResourcesAreCleanFilePages()
    {
        for (const QString& path : applicationFontFiles()) {
            const QResource resource(path);
            QVERIFY2(releaseCleanFilePages(resource.data(), resource.size()), qPrintable(path));
        }
        QVERIFY(!releaseCleanFilePages(nullptr, kPage * 2));
        const QResource first(applicationFontFiles().first());
        QVERIFY(!releaseCleanFilePages(first.data(), 1));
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
