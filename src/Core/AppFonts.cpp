#include "AppFonts.h"
#include "AppFonts_p.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QQuickWindow>
#include <QResource>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#if defined(Q_OS_LINUX)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace Pendara {

QStringList applicationFontFiles()
{
    return {QStringLiteral(":/resource/fonts/RobotoMono-Regular.ttf"),
            QStringLiteral(":/resource/fonts/RobotoMono-Medium.ttf"),
            QStringLiteral(":/resource/fonts/SourceHanSansCN-Medium.otf"),
            QStringLiteral(":/resource/fonts/SourceHanSansCN-Normal.otf")};
}

QString defaultFontFamily()
{
    return QStringLiteral("Source Han Sans CN");
}

QString defaultFontStandIn()
{
    return QStringLiteral("Noto Sans SC");
}

namespace {

#if defined(Q_OS_LINUX)
// The one mapping of /proc/self/smaps that holds [begin, end), as far as letting its pages go
// needs to know it.
struct Mapping
{
    bool found = false;
    bool wholly = false;   // [begin, end) ends inside it
    bool readOnly = false;
    bool ofFile = false;
    bool counted = false;  // the kernel says how many of its pages are private copies
    qint64 privateCopiesKiB = 0; // "Anonymous" + "Swap": pages that are no longer the file's
};

Mapping mappingHolding(quintptr begin, quintptr end)
{
    Mapping mapping;
    // Read line by line and left as soon as the mapping has been read: the kernel works out
    // each mapping's figures as its lines are read, and reading the whole file (hundreds of
    // mappings) costs tens of milliseconds of the GUI thread, where the program's own file
    // lies among the first mappings. (QFile sees the file's size as 0, so plain stdio.)
    FILE* smaps = std::fopen("/proc/self/smaps", "re");
    if (!smaps)
        return mapping;
    bool inside = false;
    char* text = nullptr;
    size_t capacity = 0;
    while (getline(&text, &capacity, smaps) > 0) {
        const QByteArray line = QByteArray::fromRawData(text, int(std::strlen(text)));
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.isEmpty() || fields.at(0).isEmpty())
            continue;
        if (!fields.at(0).endsWith(':')) {
            // The header of the next mapping: the first one of interest has been read whole.
            if (inside)
                break;
            const QList<QByteArray> bounds = fields.at(0).split('-');
            const quintptr from = bounds.value(0).toULongLong(nullptr, 16);
            const quintptr to = bounds.value(1).toULongLong(nullptr, 16);
            if (fields.size() < 5 || begin < from || begin >= to)
                continue;
            inside = true;
            mapping.found = true;
            mapping.wholly = end <= to;
            mapping.readOnly = !fields.at(1).contains('w');
            mapping.ofFile = fields.at(4) != "0" && fields.size() >= 6 && fields.at(5).startsWith('/');
            continue;
        }
        if (inside && (fields.at(0) == "Anonymous:" || fields.at(0) == "Swap:")) {
            bool number = false;
            const qint64 kib = fields.value(1).toLongLong(&number);
            mapping.privateCopiesKiB += number ? kib : 1;
            mapping.counted = mapping.counted || fields.at(0) == "Anonymous:";
        }
    }
    std::free(text);
    std::fclose(smaps);
    return mapping;
}
#endif

} // namespace

// The resources are a read-only mapping of the program's own file. What the release buys is
// the process's resident figure, not the machine's memory: the pages stay in the page cache,
// shared with every reader of the file, and those of the glyphs drawn afterwards come back
// (about 4.2 MiB after one pass over the pages).
bool releaseCleanFilePages(const void* data, qint64 size)
{
#if defined(Q_OS_LINUX)
    if (!data || size <= 0)
        return false;
    const auto page = static_cast<quintptr>(sysconf(_SC_PAGESIZE));
    const quintptr begin = (reinterpret_cast<quintptr>(data) + page - 1) / page * page;
    const quintptr end = (reinterpret_cast<quintptr>(data) + static_cast<quintptr>(size)) / page * page;
    if (end <= begin)
        return false;
    const Mapping mapping = mappingHolding(begin, end);
    if (!mapping.found || !mapping.wholly || !mapping.readOnly || !mapping.ofFile || !mapping.counted
        || mapping.privateCopiesKiB != 0)
        return false;
    return madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED) == 0;
#else
    Q_UNUSED(data);
    Q_UNUSED(size);
    return false;
#endif
}

int addApplicationFontInPlace(const QString& path)
{
    // A font file the resources hold uncompressed is handed to the database as the resource's
    // own bytes: addApplicationFont would read it into the heap, and the font engine would
    // read it a second time for its face. The resource stays registered for the whole run.
    const QResource resource(path);
    if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression && resource.size() > 0
        && resource.size() <= std::numeric_limits<int>::max()) {
        const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()),
                                                         static_cast<int>(resource.size()));
        return QFontDatabase::addApplicationFontFromData(bytes);
    }
    return QFontDatabase::addApplicationFont(path);
}

void releaseApplicationFontPages()
{
    for (const QString& path : applicationFontFiles()) {
        const QResource resource(path);
        if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression)
            releaseCleanFilePages(resource.data(), resource.size());
    }
}

void registerApplicationFonts(void (*refused)(const QString& path))
{
    for (const QString& path : applicationFontFiles()) {
        if (addApplicationFontInPlace(path) < 0 && refused)
            refused(path);
    }
    // The compiled-in Chinese face is the same design under its own family name; the QML
    // and the widgets ask for the original name.
    QFont::insertSubstitution(defaultFontFamily(), defaultFontStandIn());
}

void setApplicationDefaultFont()
{
    QFont font(defaultFontFamily());
    font.setWeight(QFont::Normal);
    QApplication::setFont(font);
}

void setApplicationTextRendering()
{
    // The panel's texts are drawn at their own size, never scaled or turned, which is what
    // the font engine's hinted glyphs are for. Distance-field glyphs would cost a texture
    // per font beside them (tens of MiB under a software OpenGL) and hold up the frame
    // that first shows new characters while they are made.
    QQuickWindow::setTextRenderType(QQuickWindow::NativeTextRendering);
}

void setUpApplicationText(void (*refused)(const QString& path))
{
    registerApplicationFonts(refused);
    setApplicationDefaultFont();
    setApplicationTextRendering();
}

} // namespace Pendara
