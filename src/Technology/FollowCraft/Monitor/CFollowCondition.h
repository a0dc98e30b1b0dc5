#pragma once

// The conveyor-tracking monitor, published to QML as "_followMonitor": the working data of
// one belt refreshed every second, and the camera link with the positions that the vision
// system reports, pushed by the controller's events.  The controller reads of both run on
// the monitor's own reader thread (MonitorReader): the refresh never holds up the panel, and
// the model library's event callbacks only pass the news on.

#include <GProxyBase.h>

#include <QStringList>
#include <QTimer>
#include <QVariantMap>

#include <array>

namespace FollowCraft {

class CFollowFunc;

namespace Monitor {
class MonitorReader;
}

class CFollowCondition : public GProxyBase
{
    Q_OBJECT
    Q_PROPERTY(int beltType READ beltType NOTIFY sigBeltTypeChanged)
    Q_PROPERTY(int beltIndex READ beltIndex WRITE setBeltIndex)
    Q_PROPERTY(QStringList beltList READ beltList NOTIFY sigBeltListChanged)

public:
    // `store` is the plug-in's belt store; it outlives the monitor.
    explicit CFollowCondition(CFollowFunc* store, QObject* parent = nullptr);
    ~CFollowCondition() override;

    int beltType() const { return m_beltType; }
    int beltIndex() const { return m_beltIndex; }
    void setBeltIndex(int index);
    QStringList beltList() const;

    Q_INVOKABLE int recount();
    Q_INVOKABLE void setRefresh(bool enable);
    Q_INVOKABLE void setMonitorVision(bool monitor);
    Q_INVOKABLE QVariantMap getMonitorVisionData();
    Q_INVOKABLE bool setCurrentMonitorBelt(int index);
    Q_INVOKABLE void updateMonitorVisionInfoByBeltIndx(int beltIndex);

    // For tests and the page object: the refresh is running, a working-data read is out.
    bool isRefreshing() const { return m_refresh; }
    bool isVisionMonitored() const { return m_visionSubscribed; }

signals:
    void sigMonitorDataChanged(const QVariant& data);
    void sigBeltTypeChanged(int type);
    void sigBeltListChanged(const QStringList& list);
    void remoteDeveiceChanged(const QVariantMap& data);
    void monitorVisionInfoChanged(const QStringList& info, bool updateAll);

private:
    void tick();
    void subscribeVision(bool on);
    void onWorkingData(int belt, quint64 ticket, bool ok, const QVariantMap& data);
    void onVisionLines(quint64 generation, int belt, const QStringList& lines);

    bool m_refresh = false;
    int m_beltIndex = -1;
    int m_beltType = 0;
    std::array<int, 4> m_slots{{-1, 0, 0, 0}};
    int m_currentEntry = 0;
    std::array<QStringList, 4> m_lines;
    CFollowFunc* m_store = nullptr;
    QTimer* m_timer = nullptr;

    // The reader with its thread; a working-data read out (one at a time), the ticket that
    // tells a current answer from one of an earlier refresh, the vision generation.
    Monitor::MonitorReader* m_reader = nullptr;
    bool m_reading = false;
    bool m_dataUnread = false;   // the last read of the working data failed and said so
    quint64 m_ticket = 0;
    quint64 m_generation = 0;
    bool m_visionSubscribed = false;
};

} // namespace FollowCraft
