#include "LogLevelFile.h"

#include "ConfigFile.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <climits>
#include <cmath>

namespace Pendara {
namespace {

// {"logLevel": n} is a few bytes; anything far longer is no log-level file.
constexpr qint64 kMaxLogLevelFileBytes = 4096;

void writeDefault(const QString& path)
{
    QJsonObject object;
    object.insert(QStringLiteral("logLevel"), kDefaultLogLevel);
    // A missing folder or a full disk leaves no file (and no half of one); the next start
    // tries again.
    replaceFile(path, QJsonDocument(object).toJson(QJsonDocument::Indented));
}

// The member as a level: a whole number in int range; a fraction or a number beyond int
// gives the default (never a conversion out of range).
int levelOf(const QJsonValue& value)
{
    if (!value.isDouble())
        return 0; // missing, or not a number
    const double number = value.toDouble();
    if (!std::isfinite(number) || number != std::trunc(number) || number < double(INT_MIN)
        || number > double(INT_MAX))
        return kDefaultLogLevel;
    return static_cast<int>(number);
}

} // namespace

int loadLogLevelFile(const QString& path)
{
    const ReadResult read = readRegularFile(path, kMaxLogLevelFileBytes);
    if (read.status == ReadStatus::Missing) {
        writeDefault(path);
        return kDefaultLogLevel;
    }
    if (read.status != ReadStatus::Ok)
        return kDefaultLogLevel; // a folder, FIFO or device in its place, too long, unreadable
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(read.data, &error);
    if (error.error != QJsonParseError::NoError) {
        // Damaged (an empty file left by a full disk, say): repaired with the default.
        writeDefault(path);
        return kDefaultLogLevel;
    }
    if (!document.isObject())
        return kDefaultLogLevel;
    return levelOf(document.object().value(QStringLiteral("logLevel")));
}

} // namespace Pendara
