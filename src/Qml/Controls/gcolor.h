/*
 * Serves colours to QML as read-only properties, each backed by a getter that builds its QColor
 * from literals, so the object holds no colour state and needs no order of calls. The registration
 * in druvel.cpp offers the class as a singleton in two modules and gives each object it creates to
 * the engine as a child. In the brandColor, r, y, g, o and b families, shades 1 to 9 lie within
 * one unit per channel of shade 10 mixed with white in tenths, and shade 11 is shade 10 at 80
 * percent. The three gray families follow no such step. A new colour needs both a Q_PROPERTY line
 * and a getter of the same name.
 */
#ifndef GCOLOR_H
#define GCOLOR_H

#include <QtCore/qglobal.h>
#include <QtCore/QObject>
#include <QtGui/QColor>

#if defined(DRUVEL_LIBRARY)
// DRUVEL_LIBRARY has to be defined while the library itself is built; otherwise its own sources
// would see GColor as imported, which on Windows clashes with defining its members there.
#  define DRUVEL_EXPORT Q_DECL_EXPORT
#else
// Code that merely uses the library takes this branch and links against the exported class,
// including the meta-object that Q_OBJECT adds.
#  define DRUVEL_EXPORT Q_DECL_IMPORT
#endif

// The fixed palette every control draws with.  Each family runs from the lightest (lowest
// number) to the darkest.  The palette never changes; the notify signal only lets QML
// bindings treat the values as properties rather than constants.
class DRUVEL_EXPORT GColor : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QColor brandColor1 READ brandColor1 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor brandColor2 READ brandColor2 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor brandColor3 READ brandColor3 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor brandColor4 READ brandColor4 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor brandColor5 READ brandColor5 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor brandColor6 READ brandColor6 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor brandColor7 READ brandColor7 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor brandColor8 READ brandColor8 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor brandColor9 READ brandColor9 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor brandColor10 READ brandColor10 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor brandColor11 READ brandColor11 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor r1 READ r1 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor r2 READ r2 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor r3 READ r3 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor r4 READ r4 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor r5 READ r5 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor r6 READ r6 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor r7 READ r7 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor r8 READ r8 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor r9 READ r9 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor r10 READ r10 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor r11 READ r11 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor y1 READ y1 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor y2 READ y2 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor y3 READ y3 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor y4 READ y4 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor y5 READ y5 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor y6 READ y6 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor y7 READ y7 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor y8 READ y8 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor y9 READ y9 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor y10 READ y10 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor y11 READ y11 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor g1 READ g1 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor g2 READ g2 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor g3 READ g3 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor g4 READ g4 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor g5 READ g5 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor g6 READ g6 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor g7 READ g7 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor g8 READ g8 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor g9 READ g9 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor g10 READ g10 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor g11 READ g11 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor o1 READ o1 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor o2 READ o2 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor o3 READ o3 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor o4 READ o4 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor o5 READ o5 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor o6 READ o6 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor o7 READ o7 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor o8 READ o8 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor o9 READ o9 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor o10 READ o10 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor o11 READ o11 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor b1 READ b1 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor b2 READ b2 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor b3 READ b3 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor b4 READ b4 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor b5 READ b5 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor b6 READ b6 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor b7 READ b7 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor b8 READ b8 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor b9 READ b9 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor b10 READ b10 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor b11 READ b11 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor gray1 READ gray1 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor gray2 READ gray2 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor gray3 READ gray3 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor gray4 READ gray4 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor gray5 READ gray5 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor gray6 READ gray6 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor gray7 READ gray7 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor gray8 READ gray8 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor grayB0 READ grayB0 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor grayB1 READ grayB1 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor grayB2 READ grayB2 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor grayB3 READ grayB3 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor grayB4 READ grayB4 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor grayB5 READ grayB5 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor grayB6 READ grayB6 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor grayB7 READ grayB7 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor grayB8 READ grayB8 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor grayB9 READ grayB9 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor grayB10 READ grayB10 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor bGray1 READ bGray1 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor bGray2 READ bGray2 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor bGray3 READ bGray3 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor bGray4 READ bGray4 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor bGray5 READ bGray5 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor bGray6 READ bGray6 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor bGray7 READ bGray7 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor bGray8 READ bGray8 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor bGray9 READ bGray9 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor bGray10 READ bGray10 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor transparent READ transparent NOTIFY paletteChanged FINAL)

public:
    // The parent may be left out: createPalette in druvel.cpp does so and sets the engine as
    // parent right afterwards.
    explicit GColor(QObject *parent = nullptr);

    // The shade number counts the tenths of brandColor10 in the mix with white. Red here is 255 -
    // 0.1 * (255 - 41) = 233.6, written as 234 (0xEA).
    QColor brandColor1() const { return QColor(0xEA, 0xEF, 0xF8); }
    QColor brandColor2() const { return QColor(0xD4, 0xDE, 0xEF); }
    QColor brandColor3() const { return QColor(0xBF, 0xCE, 0xE8); }
    QColor brandColor4() const { return QColor(0xA9, 0xBD, 0xDF); }
    // Half white and half brandColor10: green is (255 + 90) / 2 = 172.5, written as 172 (0xAC).
    QColor brandColor5() const { return QColor(0x93, 0xAC, 0xD7); }
    QColor brandColor6() const { return QColor(0x7F, 0x9C, 0xD0); }
    QColor brandColor7() const { return QColor(0x69, 0x8B, 0xC8); }
    QColor brandColor8() const { return QColor(0x54, 0x7B, 0xC0); }
    QColor brandColor9() const { return QColor(0x3F, 0x6B, 0xB8); }
    // The shade the other ten in this family can be worked out from, with channels 41, 90 and 176.
    // Nothing computes them at run time, so changing this literal leaves the others as they are
    // and the scale has to be redone by hand.
    QColor brandColor10() const { return QColor(0x29, 0x5A, 0xB0); }
    // Darkened from brandColor10 rather than mixed with white: 0.8 * 41 = 32.8, 0.8 * 90 = 72 and
    // 0.8 * 176 = 140.8 give 33, 72 and 141.
    QColor brandColor11() const { return QColor(0x21, 0x48, 0x8D); }
    // Green and blue are equal in every shade of the r family, so an edit to one of them needs the
    // same edit to the other to keep the hue. Both are 255 - 0.1 * (255 - 72) = 236.7 here,
    // written as 237 (0xED).
    QColor r1() const { return QColor(0xFE, 0xED, 0xED); }
    QColor r2() const { return QColor(0xFC, 0xDA, 0xDA); }
    QColor r3() const { return QColor(0xFB, 0xC9, 0xC9); }
    QColor r4() const { return QColor(0xF9, 0xB6, 0xB6); }
    QColor r5() const { return QColor(0xF7, 0xA3, 0xA3); }
    QColor r6() const { return QColor(0xF6, 0x91, 0x91); }
    QColor r7() const { return QColor(0xF4, 0x7F, 0x7F); }
    QColor r8() const { return QColor(0xF3, 0x6D, 0x6D); }
    QColor r9() const { return QColor(0xF1, 0x5A, 0x5A); }
    QColor r10() const { return QColor(0xF0, 0x48, 0x48); }
    // 80 percent of r10: 0.8 * 240 = 192 and 0.8 * 72 = 57.6, written as 58 (0x3A).
    QColor r11() const { return QColor(0xC0, 0x3A, 0x3A); }
    // Blue carries most of the change in the y family, falling from 233 here to 35 in y10, while
    // red only goes from 253 to 227.
    QColor y1() const { return QColor(0xFD, 0xF9, 0xE9); }
    QColor y2() const { return QColor(0xF9, 0xF3, 0xD3); }
    QColor y3() const { return QColor(0xF7, 0xED, 0xBD); }
    QColor y4() const { return QColor(0xF4, 0xE7, 0xA7); }
    QColor y5() const { return QColor(0xF0, 0xE0, 0x90); }
    QColor y6() const { return QColor(0xEE, 0xDB, 0x7B); }
    QColor y7() const { return QColor(0xEB, 0xD5, 0x65); }
    QColor y8() const { return QColor(0xE9, 0xCF, 0x4F); }
    // Nine tenths of y10: blue is 255 - 0.9 * (255 - 35) = 57 (0x39) and green is 255 - 0.9 * (255
    // - 195) = 201 (0xC9).
    QColor y9() const { return QColor(0xE6, 0xC9, 0x39); }
    QColor y10() const { return QColor(0xE3, 0xC3, 0x23); }
    // 80 percent of y10: 181.6, 156 and 28, the first written as 182 (0xB6).
    QColor y11() const { return QColor(0xB6, 0x9C, 0x1C); }
    // Green is the strongest channel throughout the g family, and red falls the furthest, from 234
    // here to 39 in g10.
    QColor g1() const { return QColor(0xEA, 0xF8, 0xF2); }
    QColor g2() const { return QColor(0xD4, 0xF0, 0xE5); }
    QColor g3() const { return QColor(0xBF, 0xEA, 0xD8); }
    QColor g4() const { return QColor(0xA9, 0xE2, 0xCA); }
    QColor g5() const { return QColor(0x92, 0xDA, 0xBC); }
    QColor g6() const { return QColor(0x7D, 0xD3, 0xB0); }
    QColor g7() const { return QColor(0x67, 0xCC, 0xA2); }
    // Eight tenths of g10: red is 255 - 0.8 * (255 - 39) = 82.2, written as 82 (0x52).
    QColor g8() const { return QColor(0x52, 0xC5, 0x95); }
    QColor g9() const { return QColor(0x3C, 0xBD, 0x88); }
    QColor g10() const { return QColor(0x27, 0xB6, 0x7B); }
    // The base of the g family: g11 takes 80 percent of it, so 182 in green becomes 145.6, written
    // as 146 (0x92).
    QColor g11() const { return QColor(0x1F, 0x92, 0x62); }
    // Red stays at 255 from here to o10, because mixing a full channel with white leaves it full;
    // only green and blue tell these ten shades apart.
    QColor o1() const { return QColor(0xFF, 0xF1, 0xE8); }
    QColor o2() const { return QColor(0xFF, 0xE3, 0xD0); }
    QColor o3() const { return QColor(0xFF, 0xD5, 0xB9); }
    QColor o4() const { return QColor(0xFF, 0xC7, 0xA1); }
    QColor o5() const { return QColor(0xFF, 0xB8, 0x89); }
    QColor o6() const { return QColor(0xFF, 0xAA, 0x72); }
    QColor o7() const { return QColor(0xFF, 0x9C, 0x5A); }
    QColor o8() const { return QColor(0xFF, 0x8E, 0x43); }
    QColor o9() const { return QColor(0xFF, 0x80, 0x2B); }
    QColor o10() const { return QColor(0xFF, 0x72, 0x14); }
    // The one o shade whose red is below 255: 0.8 * 255 = 204 (0xCC), with green 0.8 * 114 = 91.2
    // written as 91.
    QColor o11() const { return QColor(0xCC, 0x5B, 0x10); }
    // A number ranks a shade inside its own family and does not compare across families: even b11
    // is lighter in every channel than brandColor10.
    QColor b1() const { return QColor(0xF2, 0xF6, 0xFE); }
    QColor b2() const { return QColor(0xE4, 0xED, 0xFC); }
    QColor b3() const { return QColor(0xD8, 0xE4, 0xFB); }
    QColor b4() const { return QColor(0xCA, 0xDB, 0xF9); }
    QColor b5() const { return QColor(0xBC, 0xD1, 0xF6); }
    QColor b6() const { return QColor(0xAF, 0xC8, 0xF5); }
    // Seven tenths of b10: red is 255 - 0.7 * (255 - 122) = 161.9, written as 162 (0xA2).
    QColor b7() const { return QColor(0xA2, 0xBF, 0xF4); }
    QColor b8() const { return QColor(0x95, 0xB6, 0xF2); }
    QColor b9() const { return QColor(0x87, 0xAD, 0xF1); }
    QColor b10() const { return QColor(0x7A, 0xA4, 0xEF); }
    // 80 percent of b10: 97.6, 131.2 and 191.2 become 98, 131 and 191.
    QColor b11() const { return QColor(0x62, 0x83, 0xBF); }
    // Pure opaque white, not to be confused with transparent, which paints nothing. The three
    // channels are equal in each of gray1 to gray8, so these carry no tint.
    QColor gray1() const { return QColor(0xFF, 0xFF, 0xFF); }
    QColor gray2() const { return QColor(0xF5, 0xF5, 0xF5); }
    QColor gray3() const { return QColor(0xE8, 0xE8, 0xE8); }
    QColor gray4() const { return QColor(0xD9, 0xD9, 0xD9); }
    QColor gray5() const { return QColor(0xBF, 0xBF, 0xBF); }
    // The steps of this family are uneven: 191 in gray5 drops to 140 here, then to 67 and 20,
    // while the first five shades span only 64 units. A shade between two others cannot be worked
    // out from its number.
    QColor gray6() const { return QColor(0x8C, 0x8C, 0x8C); }
    QColor gray7() const { return QColor(0x43, 0x43, 0x43); }
    // The darkest of this family stops at 20 rather than at pure black.
    QColor gray8() const { return QColor(0x14, 0x14, 0x14); }
    // Numbering starts at 0 here, so the eleven shades end at grayB10, which is the darkest one
    // and not a base for an eleventh. Red equals green and blue is higher in each of them, which
    // gives the bluish tint.
    QColor grayB0() const { return QColor(0xF8, 0xF8, 0xFB); }
    QColor grayB1() const { return QColor(0xF1, 0xF1, 0xF5); }
    QColor grayB2() const { return QColor(0xED, 0xED, 0xF3); }
    QColor grayB3() const { return QColor(0xE6, 0xE6, 0xEF); }
    // The tint is strongest here and in grayB5, where blue is 16 above the other two channels; in
    // grayB7 the gap is only 4.
    QColor grayB4() const { return QColor(0xCF, 0xCF, 0xDF); }
    QColor grayB5() const { return QColor(0xBF, 0xBF, 0xCF); }
    QColor grayB6() const { return QColor(0x93, 0x93, 0x9E); }
    QColor grayB7() const { return QColor(0x5A, 0x5A, 0x5E); }
    QColor grayB8() const { return QColor(0x40, 0x40, 0x44); }
    QColor grayB9() const { return QColor(0x27, 0x27, 0x2A); }
    QColor grayB10() const { return QColor(0x0F, 0x0F, 0x1D); }
    // The bGray and grayB names differ only in the place of one letter, yet the colours differ:
    // bGray2 is (244, 244, 248) and grayB2 is (237, 237, 243). Mixing them up still names a valid
    // property, so QML reports no error.
    QColor bGray1() const { return QColor(0xF6, 0xF8, 0xFB); }
    QColor bGray2() const { return QColor(0xF4, 0xF4, 0xF8); }
    QColor bGray3() const { return QColor(0xE7, 0xE9, 0xEF); }
    QColor bGray4() const { return QColor(0xD4, 0xD8, 0xE2); }
    QColor bGray5() const { return QColor(0xC6, 0xCD, 0xDC); }
    QColor bGray6() const { return QColor(0xB9, 0xC2, 0xD5); }
    QColor bGray7() const { return QColor(0xAB, 0xB5, 0xCC); }
    // The scale takes a larger step from here on: red falls by 46 from bGray7 to this shade, then
    // by 56 and by 57, against at most 19 between the lighter ones.
    QColor bGray8() const { return QColor(0x7D, 0x86, 0x9D); }
    QColor bGray9() const { return QColor(0x45, 0x4E, 0x66); }
    QColor bGray10() const { return QColor(0x0C, 0x1A, 0x34); }
    // The only getter that passes an alpha value; the others use the three-channel constructor,
    // which makes an opaque colour. Its channels are those of black, so a colour animation from it
    // to a light shade runs through darker, partly transparent tones.
    QColor transparent() const { return QColor(0, 0, 0, 0); }

Q_SIGNALS:
    // Every property above names this one signal, so a single emission would make QML evaluate all
    // bindings on the palette again.
    void paletteChanged();
};

#endif // GCOLOR_H
