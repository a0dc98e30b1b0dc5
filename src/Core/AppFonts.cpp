#include "AppFonts.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>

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

void registerApplicationFonts(void (*refused)(const QString& path))
{
    for (const QString& path : applicationFontFiles()) {
        if (QFontDatabase::addApplicationFont(path) < 0 && refused)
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

} // namespace Pendara
