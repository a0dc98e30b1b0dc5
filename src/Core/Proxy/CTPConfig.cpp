/*
 * Loads one JSON layout file during construction and answers QML lookups by section and property.
 * The constructor settles the language code, resolves it to a path and loads that file before it
 * registers the boot check and publishes the object. Loading, lookups and the check share one
 * flag: a good parse sets it, a failed lookup clears it, and the check turns a cleared flag into
 * -1.
 */
#include "CTPConfig.h"

#include "ConfigFile.h"

#include <LogHelper.h>

#include <Ambrel/GlobalContext.h>
#include <TarvixBusiness/ILanguage.h>
#include <TarvixUtil/FileSystem.h>

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlContext>
#include <QQmlEngine>

namespace {

const QString kConfigFolder = QStringLiteral("./static_config/");
// A layout file holds a few hundred bytes of sizes; anything far larger is no layout file.
constexpr qint64 kMaxLayoutFileBytes = 1 << 20;

} // namespace

QString CTPConfig::layoutFileFor(const QString &code)
{
    // The path is relative to the working directory: code "EN" gives
    // "./static_config/layout/layout_EN.json".
    const QString path = kConfigFolder + QStringLiteral("layout/layout_") + code + QStringLiteral(".json");
    if (TarvixUtil::FileExist(path.toStdString()))
        return path;
    // The fallback is not tested for existence here; if it is absent too, load() records that in
    // m_missing.
    return kConfigFolder + QStringLiteral("layout/layout_ZH.json");
}

CTPConfig::CTPConfig(QObject *parent)
    : GProxyBase(parent)
{
    // This default stands when there is no language service, when it is not ready, or when it
    // reports an empty code.
    QString code = QStringLiteral("ZH");
    TarvixBusiness::ILanguage *language = g_pContext->getLanguage();
    if (language && language->isReady()) {
        TarvixBusiness::LanguageInfo info;
        language->getLanguageInfo(&info);
        writeLog<spdlog::level::trace>("lang Code:{}", info.current.code);
        if (!info.current.code.empty())
            code = QString::fromStdString(info.current.code);
    }
    m_path = layoutFileFor(code);
    load();
    // The lambda captures this, so the object has to outlive the boot functions.
    context()->registerBootFunction([this](void *, QString &message) { return check(message); }, nullptr);
    engine()->rootContext()->setContextProperty(QStringLiteral("Cfg"), this);
}

CTPConfig::~CTPConfig() = default;

void CTPConfig::load()
{
    if (m_loaded)
        return;
    writeLog<spdlog::level::debug>("read json file '{}'", m_path);
    // Read as the other configuration files are: a FIFO, a device or a huge file in its place
    // neither blocks nor floods the start; the boot check then reports it.
    const Pendara::ReadResult read = Pendara::readRegularFile(m_path, kMaxLayoutFileBytes);
    // Kept apart from the other failures so that check() can tell an absent file from an unusable
    // one.
    m_missing = read.status == Pendara::ReadStatus::Missing;
    if (read.status == Pendara::ReadStatus::NotRegular) {
        writeLog<spdlog::level::err>("json file '{}' is not a regular file", m_path);
        return;
    }
    if (read.status == Pendara::ReadStatus::TooLarge) {
        writeLog<spdlog::level::err>("json file '{}' is larger than {} bytes", m_path, kMaxLayoutFileBytes);
        return;
    }
    if (read.status != Pendara::ReadStatus::Ok) {
        writeLog<spdlog::level::err>("open json file '{}' failed", m_path);
        return;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(read.data, &error);
    // A top-level array parses without an error, so the object test is separate and supplies its
    // own text.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        const QString text = error.error != QJsonParseError::NoError ? error.errorString()
                                                                     : QStringLiteral("not an object");
        writeLog<spdlog::level::err>("json errorString : {}", text);
        return;
    }
    const QJsonObject top = document.object();
    // One level is unpacked: {"a":{"b":5}} makes get("a","b") return 5. A top-level value that is
    // no object becomes an empty map, so its name is found but its properties are not.
    for (auto it = top.begin(); it != top.end(); ++it)
        m_sections[it.key()] = it.value().toObject().toVariantMap();
    m_loaded = true;
}

QVariant CTPConfig::get(QString name, QString property)
{
    const auto section = m_sections.find(name);
    if (section == m_sections.end()) {
        writeLog<spdlog::level::err>("name not found:{}", name);
        // Nothing sets the flag again, because load() runs only from the constructor; one failed
        // lookup therefore decides a later check().
        m_loaded = false;
        return QVariant();
    }
    const auto value = section->second.constFind(property);
    if (value == section->second.constEnd()) {
        writeLog<spdlog::level::err>("property not found:{}", property);
        m_loaded = false;
        return QVariant();
    }
    return value.value();
}

int CTPConfig::check(QString &message) const
{
    // Tested first, since an absent file leaves m_loaded false as well and would get the less
    // exact message.
    if (m_missing) {
        message = QCoreApplication::translate("Pendara", "配置文件缺失");
        return -1;
    }
    if (!m_loaded) {
        message = QCoreApplication::translate("Pendara", "配置文件校验不通过");
        return -1;
    }
    return 0;
}
