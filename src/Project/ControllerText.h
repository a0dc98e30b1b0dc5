#pragma once

// Every text as it crosses to and from the controller library: project, program and point
// file names, labels, remarks and warnings.  The library hands its texts out in the
// controller's local code page, which is GBK on Chinese controllers and UTF-8 on others, and
// takes names and edits as UTF-8.  Decoding with the panel's own locale would turn GBK bytes
// into replacement characters (a project that then cannot be opened by its name), and writing
// those back (an unchanged or restored text) would corrupt the controller's copy; so a text
// that is valid UTF-8 is read as UTF-8 and any other as GBK.

#include <QString>
#include <QTextCodec>

#include <string>

namespace ControllerText {

inline QString fromController(const std::string &bytes)
{
    bool ascii = true;   // the common case takes the short road
    for (unsigned char c : bytes) {
        if (c >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii)
        return QString::fromLatin1(bytes.data(), int(bytes.size()));
    QTextCodec *utf8 = QTextCodec::codecForName("UTF-8");
    QTextCodec::ConverterState state(QTextCodec::ConvertInvalidToNull);
    const QString text = utf8->toUnicode(bytes.data(), int(bytes.size()), &state);
    if (state.invalidChars == 0 && state.remainingChars == 0)
        return text;
    if (QTextCodec *gbk = QTextCodec::codecForName("GBK"))
        return gbk->toUnicode(bytes.data(), int(bytes.size()));
    return QString::fromLocal8Bit(bytes.data(), int(bytes.size()));
}

inline std::string toController(const QString &text) { return text.toStdString(); }

// How many leading characters of `text` fit in `byteLimit` bytes as the controller stores
// them; a surrogate pair is never split.
inline int charactersWithin(const QString &text, int byteLimit)
{
    int bytes = 0;
    int i = 0;
    while (i < text.size()) {
        const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const uint code = pair ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1)) : text.at(i).unicode();
        const int width = code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
        if (bytes + width > byteLimit)
            break;
        bytes += width;
        i += pair ? 2 : 1;
    }
    return i;
}

} // namespace ControllerText
