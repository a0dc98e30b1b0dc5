#pragma once

#include <QString>
#include <QStringList>

namespace Pendara {

// The font files compiled into the program, in the order they are registered.
QStringList applicationFontFiles();

// The family the program's default font names, and the family of the compiled-in file
// that stands for it.
QString defaultFontFamily();
QString defaultFontStandIn();

// Registers one font file of the resources with the application font database without a
// copy of its bytes when the resources hold it uncompressed; the database's font id, or -1.
int addApplicationFontInPlace(const QString& path);

// Registers the four fonts with the application font database; each refused file is passed
// to `refused`. Afterwards the default family resolves to the compiled-in face.
void registerApplicationFonts(void (*refused)(const QString& path));

// Lets go of the pages of the compiled-in fonts that this process holds resident: the first
// frame that draws text reads the faces whole, drawing afterwards needs only the pages of the
// glyphs drawn, and a page let go is read again from the program's file when a glyph needs it.
// Only clean pages of a read-only file mapping are let go; they stay in the page cache, so
// this lowers the process's resident figure rather than the machine's use.
void releaseApplicationFontPages();

// Sets the application's default font: the default family, normal weight.
void setApplicationDefaultFont();

// Every Qt Quick text without a render type of its own is drawn with the font engine's
// glyphs. Call before the first window.
void setApplicationTextRendering();

// The program's text set-up, in its order: the four fonts (each refused file is passed to
// `refused`, which may be null), the default font and the text rendering. Call after the
// application object exists and before the first window; the program and whatever measures
// it call this one.
void setUpApplicationText(void (*refused)(const QString& path));

} // namespace Pendara
