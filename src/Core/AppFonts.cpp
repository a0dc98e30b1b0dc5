#include "AppFonts.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QQuickWindow>
#include <QResource>

#include <limits>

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
