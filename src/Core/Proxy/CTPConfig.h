#pragma once

// The layout configuration, published to QML as "Cfg": size values per language from
// "./static_config/layout/layout_<code>.json", with the Chinese file as fallback. Its boot
// check fails the start when the file is missing, not valid, or lacked a value QML asked for.

#include <GProxyBase.h>

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <atomic>
#include <unordered_map>

struct QStringHash {
    std::size_t operator()(const QString &text) const { return qHash(text); }
};

class CTPConfig : public GProxyBase
{
    Q_OBJECT

public:
    explicit CTPConfig(QObject *parent = nullptr);
    ~CTPConfig() override;

    Q_INVOKABLE QVariant get(QString name, QString property);

    QString layoutFilePath() const { return m_path; }
    bool isLoaded() const { return m_loaded; }
    // The boot check: 0, or -1 with the message set.
    int check(QString &message) const;

    // The layout file for a language code, falling back to the Chinese one.
    static QString layoutFileFor(const QString &code);

private:
    void load();

    std::unordered_map<QString, QVariantMap, QStringHash> m_sections;
    std::atomic<bool> m_loaded{false};
    bool m_missing = false; // no file of that name (else: there, but not a valid layout file)
    QString m_path;
};
