#include "CTPConfig.h"

#include <LogHelper.h>

#include <Ambrel/GlobalContext.h>
#include <TarvixBusiness/ILanguage.h>
#include <TarvixUtil/FileSystem.h>

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlContext>
#include <QQmlEngine>

namespace {

const QString kConfigFolder = QStringLiteral("./static_config/");

} // namespace

QString CTPConfig::layoutFileFor(const QString &code)
{
    const QString path = kConfigFolder + QStringLiteral("layout/layout_") + code + QStringLiteral(".json");
    if (TarvixUtil::FileExist(path.toStdString()))
        return path;
    return kConfigFolder + QStringLiteral("layout/layout_ZH.json");
}

CTPConfig::CTPConfig(QObject *parent)
    : GProxyBase(parent)
{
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
    context()->registerBootFunction([this](void *, QString &message) { return check(message); }, nullptr);
    engine()->rootContext()->setContextProperty(QStringLiteral("Cfg"), this);
}

CTPConfig::~CTPConfig() = default;

void CTPConfig::load()
{
    if (m_loaded)
        return;
    writeLog<spdlog::level::debug>("read json file '{}'", m_path);
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        writeLog<spdlog::level::err>("open json file '{}' failed", m_path);
        return;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        const QString text = error.error != QJsonParseError::NoError ? error.errorString()
                                                                     : QStringLiteral("not an object");
        writeLog<spdlog::level::err>("json errorString : {}", text);
        return;
    }
    const QJsonObject top = document.object();
    for (auto it = top.begin(); it != top.end(); ++it)
        m_sections[it.key()] = it.value().toObject().toVariantMap();
    m_loaded = true;
}

QVariant CTPConfig::get(QString name, QString property)
{
    const auto section = m_sections.find(name);
    if (section == m_sections.end()) {
        writeLog<spdlog::level::err>("name not found:{}", name);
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
    if (!TarvixUtil::FileExist(m_path.toStdString())) {
        message = QCoreApplication::translate("Pendara", "配置文件缺失");
        return -1;
    }
    if (!m_loaded) {
        message = QCoreApplication::translate("Pendara", "配置文件校验不通过");
        return -1;
    }
    return 0;
}
