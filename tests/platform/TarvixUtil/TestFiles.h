#pragma once
// Small file helpers of the TarvixUtil tests (Qt's own file access, independent of the
// functions under test).

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <string>

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

inline bool writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

inline std::string u8(const QString& s)
{
    return s.toUtf8().toStdString();
}

// Bytes that a text-mode transfer or text-mode file access would change: CR LF, lone LF and
// CR, and every byte value.
inline QByteArray binaryContent(int size)
{
    QByteArray data("line one\r\nline two\nthree\r");
    for (int i = 0; data.size() < size; ++i)
        data.append(static_cast<char>(i * 7 % 256));
    data.resize(size);
    return data;
}
