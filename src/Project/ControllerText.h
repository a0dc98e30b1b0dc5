#pragma once

// Texts of the label and warning collections as they cross to and from the controller
// library.  The library hands its texts out in the controller's local code page, which is
// GBK on Chinese controllers and UTF-8 on others, and takes edits as UTF-8.  Decoding with the
// panel's own locale would turn GBK bytes into replacement characters, and writing those back
// (an unchanged or restored text) would corrupt the controller's copy; so a text that is
// valid UTF-8 is read as UTF-8 and any other as GBK.

#include <QString>
#include <QTextCodec>

#include <string>

namespace ControllerText {

inline QString fromController(const std::string &bytes)
{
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

} // namespace ControllerText
