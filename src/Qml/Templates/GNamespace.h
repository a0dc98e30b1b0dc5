#pragma once

#include "quorbelglobal.h"

#include <QtCore/QObject>
#include <QtCore/QString>

// The QML singleton TP: the keyboard-hint and scroll-type values of the text fields and
// views, and the program's translation context for QML.
class QUORBEL_EXPORT GNamespace : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isPendant READ isPendant CONSTANT)

public:
    // Bit sets decoded by the virtual keyboard: 0x2 digit keyboard; with 0x1 the full
    // keyboard, 0x4 upper case, 0x8 lower case, 0x10 letters, 0x20 symbols and digits.
    enum KeyboardHints {
        KbNone = 0,
        KbFull = 1,
        KbDigits = 2,
        KbUppercase = 5,
        KbLowercase = 9,
        KbMainLayout = 17,
        KbDigitsLayout = 33
    };
    Q_ENUM(KeyboardHints)

    enum ScrollType {
        NO_SCROLL = 0,
        USE_SCROLL = 1,
        USE_FLIP = 2
    };
    Q_ENUM(ScrollType)

    GNamespace();
    ~GNamespace() override;

    // Translation in the context "Pendara", as the rest of the program uses.
    Q_INVOKABLE QString qtr(const QString &text);

    bool isPendant() const;
};
