#pragma once

// Root object of the conveyor-tracking plug-in, published to QML as "_follow".  It owns the
// plug-in's one belt parameter store, created before anything that uses it.

#include "CPluginBase2.h"

#include <memory>

namespace FollowCraft {

class CFollowFunc;
class CFollowCondition;

class CFollowCraft : public CPluginBase2
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "TP.CFollowCraft")
    Q_INTERFACES(IPlugin)

public:
    explicit CFollowCraft(QObject *parent = nullptr);
    ~CFollowCraft() override;

    bool PluginInit() override;
    QString pluginName() const override { return QStringLiteral("FollowCraft"); }
    QString getQml() const override;
    QString getArea() override { return QStringLiteral("SettingArea"); }

    CFollowFunc *store() const { return m_store.get(); }

    // Encoder resolution from two taught positions [x, y, z, encoder]: 0 done (or a belt kind
    // without it), -1 bad arguments, -2 positions too close, -3 turn too small.
    Q_INVOKABLE int calEncoderRatio(const QVariant &point1, const QVariant &point2);
    // Checks the stored resolution with two new positions: 0, or -1 when it cannot.
    Q_INVOKABLE int calEncoderVerification(const QVariant &point1, const QVariant &point2);

    // Belt and vision monitoring
    CFollowCondition *monitor() const { return m_monitor; }

signals:
    void sigEncoderResValue(const QVariant &value);
    void sigchangeEncoderDirection(bool forward);
    void sigEncoderVerValue(const QVariant &resolution, const QVariant &error, const QVariant &deviation);

private:
    QString m_qml;
    std::unique_ptr<CFollowFunc> m_store;

    // Belt and vision monitoring: the monitor ("_followMonitor"), owned, made after the store.
    CFollowCondition *m_monitor = nullptr;
};

} // namespace FollowCraft
