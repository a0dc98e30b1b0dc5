// Every picture that the program's QML (and the C++ that hands icons to it) names by a
// resource path exists in the resources of the running program: the shell's own bundles,
// the page libraries it links, and the QML modules and plug-ins it loads. The whole source
// tree is walked, so pages added later are covered as well.

#include "Resources.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QLibrary>
#include <QRegularExpression>
#include <QtTest>

#include <map>
#include <memory>
#include <vector>

class TestResourcePictures : public QObject
{
    Q_OBJECT

    std::vector<std::unique_ptr<QLibrary>> m_libraries;

    // The resource path a URL or path names, as Qt resolves it (leading ".." dropped).
    static QString resourcePath(const QString &named)
    {
        QString path = named.startsWith(QLatin1String("qrc:")) ? named.mid(4) : named.mid(1);
        path = QDir::cleanPath(path);
        while (path.startsWith(QLatin1String("/..")))
            path.remove(0, 3);
        return QLatin1Char(':') + path;
    }

    // Picture paths named in the sources, with the files that name them.
    static std::map<QString, QStringList> namedPictures()
    {
        static const QRegularExpression named(
            QStringLiteral("[\"'](qrc:/[^\"'\\s]+|:/[^\"'\\s]+)\\.(png|svg|gif|jpg|jpeg|bmp|ico|webp)[\"']"),
            QRegularExpression::CaseInsensitiveOption);
        std::map<QString, QStringList> pictures;
        for (const char *root : {"src", "platform"}) {
            QDirIterator files(QStringLiteral(PENDARA_SOURCE_DIR "/") + QLatin1String(root),
                               {QStringLiteral("*.qml"), QStringLiteral("*.js"), QStringLiteral("*.cpp"),
                                QStringLiteral("*.h")},
                               QDir::Files, QDirIterator::Subdirectories);
            while (files.hasNext()) {
                const QString file = files.next();
                QFile source(file);
                if (!source.open(QIODevice::ReadOnly))
                    continue;
                const QString text = QString::fromUtf8(source.readAll());
                for (auto it = named.globalMatch(text); it.hasNext();) {
                    const QRegularExpressionMatch match = it.next();
                    pictures[match.captured(1) + QLatin1Char('.') + match.captured(2)]
                        << QDir(QStringLiteral(PENDARA_SOURCE_DIR)).relativeFilePath(file);
                }
            }
        }
        return pictures;
    }

private slots:
    void initTestCase()
    {
        pendaraInitResources();
        // The QML modules and plug-ins: their pictures are visible once they are loaded.
        for (const char *file : {DRUVEL_FILE, KESTOMB_FILE, QUORBEL_FILE, MARLISH_FILE, TERNOVAL_FILE, PROJECT_FILE}) {
            auto library = std::make_unique<QLibrary>(QString::fromLocal8Bit(file));
            QVERIFY2(library->load(), qPrintable(library->errorString()));
            m_libraries.push_back(std::move(library));
        }
    }

    void walkFindsTheKnownNames()
    {
        const std::map<QString, QStringList> pictures = namedPictures();
        QVERIFY(pictures.size() > 20);
        // A sample of each kind: a QML URL, a path relative to the root, a C++ icon.
        QVERIFY(pictures.count(QStringLiteral("qrc:/Resource/startWallpaper.png")));
        QVERIFY(pictures.count(QStringLiteral("qrc:/resource/boot.png")));
        QVERIFY(pictures.count(QStringLiteral(":/../../resource/home/io_monitor.png")));
        QCOMPARE(resourcePath(QStringLiteral("qrc:/../../resource/boot.png")), QStringLiteral(":/resource/boot.png"));
    }

    void everyNamedPictureExists()
    {
        QStringList missing;
        for (const auto &picture : namedPictures()) {
            if (!QFile::exists(resourcePath(picture.first)))
                missing << picture.first + QStringLiteral(" (") + picture.second.join(QStringLiteral(", ")) + QLatin1Char(')');
        }
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("\n  ") + missing.join(QStringLiteral("\n  "))));
    }
};

QTEST_MAIN(TestResourcePictures)
#include "tst_ResourcePictures.moc"
