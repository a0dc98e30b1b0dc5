#pragma once

// Reading and replacing the program's small configuration files safely: reads are bounded
// and take regular files only (a FIFO or a device in a file's place never blocks or floods
// the start), and a replace never leaves a half-written file or its temporary behind.

#include <QByteArray>
#include <QString>

namespace Pendara {

enum class ReadStatus {
    Ok,         // the data holds the file (or its first maxBytes, when cut)
    Missing,    // there is no file of that name
    NotRegular, // a folder, FIFO, device or socket is in its place
    TooLarge,   // longer than maxBytes (and not to be cut)
    Failed      // it exists but cannot be read
};

struct ReadResult {
    ReadStatus status = ReadStatus::Failed;
    QByteArray data;
};

// Reads the regular file at path, at most maxBytes. Longer files are TooLarge, or with cut
// set their first maxBytes.
ReadResult readRegularFile(const QString& path, qint64 maxBytes, bool cut = false);

// Replaces the file at path by data with the utility library's replacing writer (the one the
// FTP downloads and file copies use): written to a temporary file beside it, each write and
// the flush to disk checked, then renamed over it; temporaries of earlier writers that were
// killed part-way are removed first. On failure the old file is unchanged, no temporary is
// left, and error (when given) says why.
bool replaceFile(const QString& path, const QByteArray& data, QString* error = nullptr);

} // namespace Pendara
