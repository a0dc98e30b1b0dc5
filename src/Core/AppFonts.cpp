#include "AppFonts.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QQuickWindow>
#include <QResource>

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
// Whether [begin, end) lies in one mapping of a file that this process cannot write (Linux:
// /proc/self/maps), as the compiled-in resources do. Only there is letting pages go harmless:
// a page of a writable or anonymous mapping would come back as zeros.
bool inReadOnlyFileMapping(quintptr begin, quintptr end)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lines = maps.readAll().split('\n');
    for (const QByteArray& line : lines) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 6)
            continue;
        const QList<QByteArray> bounds = fields.at(0).split('-');
        const quintptr from = bounds.value(0).toULongLong(nullptr, 16);
        const quintptr to = bounds.value(1).toULongLong(nullptr, 16);
        if (begin < from || begin >= to)
            continue;
        return end <= to && !fields.at(1).contains('w') && fields.at(4) != "0" && fields.at(5).startsWith('/');
    }
    return false;
}
#endif

// The resources are a read-only mapping of the program's own file: pages let go are read
// again from the file when a glyph needs them, as after the system's own reclaim.
void releaseResidentPages(const uchar* data, qint64 size)
{
#if defined(Q_OS_LINUX)
    const auto page = static_cast<quintptr>(sysconf(_SC_PAGESIZE));
    const quintptr begin = (reinterpret_cast<quintptr>(data) + page - 1) / page * page;
    const quintptr end = (reinterpret_cast<quintptr>(data) + static_cast<quintptr>(size)) / page * page;
    if (end > begin && inReadOnlyFileMapping(begin, end))
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
#else
    Q_UNUSED(data);
    Q_UNUSED(size);
#endif
}

} // namespace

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
            releaseResidentPages(resource.data(), resource.size());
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

} // namespace Pendara
