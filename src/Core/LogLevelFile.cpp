#include "LogLevelFile.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace Pendara {

int loadLogLevelFile(const QString& path)
{
    QFile file(path);
    if (!file.exists()) {
        QJsonObject object;
        object.insert(QStringLiteral("logLevel"), kDefaultLogLevel);
        // Written through a temporary file so that a crash never leaves half a file behind.
        QSaveFile out(path);
        if (out.open(QIODevice::WriteOnly)) {
            out.write(QJsonDocument(object).toJson(QJsonDocument::Indented));
            out.commit();
        }
        return kDefaultLogLevel;
    }
    if (!file.open(QIODevice::ReadOnly))
        return kDefaultLogLevel;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject())
        return kDefaultLogLevel;
    return document.object().value(QStringLiteral("logLevel")).toInt(0);
}

} // namespace Pendara
