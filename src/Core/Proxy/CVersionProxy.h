#pragma once

// The version page, published to QML as "m_version": the pendant's, the controller's and
// the boards' versions, the developer-debug switch, the pendant software synchronisation
// from the controller and the pendant's restart. The first of the registry's built-in pages.

#include "SyncTPVersion.h"

#include <CPluginBase.h>
#include <GProxyBase.h>

#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <string>

namespace TarvixBusiness {
class IConnection;
class IController;
class IHardwareService;
class IMonitor;
class IUser;
class IVersionSource;
}

class CVersionProxy : public GProxyBase, public CPluginBase<CVersionProxy>
{
    Q_OBJECT
    Q_PROPERTY(bool versionMatch READ versionMatch NOTIFY sigVersionMatchChanged FINAL)

public:
    explicit CVersionProxy(QObject *parent = nullptr);
    ~CVersionProxy() override;

    static constexpr int kEntryCount = 19;
    using Entries = std::array<std::string, kEntryCount>;

    QString getArea() override { return QStringLiteral("InfoArea"); }
    bool versionMatch() const { return m_versionMatch; }
    SyncTPVersion &synchroniser() { return m_sync; }

    // Pure steps of the reading, for the tests.
    static QString bspVersionFromOutput(int result, const std::string &output);
    static std::string withoutWhiteSpace(const std::string &text);

signals:
    void sigShowDebugModule();
    void sigLoginModeChanged(int loginMode);
    // The user service logged out: the page takes back what the mode allowed.
    void sigLogOut();
    void sigVersionMatchChanged();
    void sigSendSyncStep(QString msg);
    void sigSendSyncStatus(QString msg);
    void sigSendSyncProgress(int progress);
    void sigSendSyncResult(bool ret);

public slots:
    void onLoginModeChanged(int loginMode);
    void onSendSyncStep(QString msg);
    void onSendSyncStatus(QString msg);
    void onSendSyncProgress(int progress);
    void onSendSyncResult(bool ret);

public:
    Q_INVOKABLE QString getQml() const override { return m_qml; }
    // 0 switched on; -2 the operator's mode may not.
    Q_INVOKABLE int showDeveloperDebug();
    Q_INVOKABLE bool isConnected();
    Q_INVOKABLE int getCurrLoginMode();
    Q_INVOKABLE QStringList getControllerAndTeachPadVersion();
    // 0 success; the synchroniser's codes; -2 the operator's mode may not; -1 a run is going on.
    // Every refusal is reported through the same signals as a run's end, so the page's
    // progress box always ends with its reason.
    Q_INVOKABLE int syncTP();
    Q_INVOKABLE bool isSyncRunning() const { return m_sync.isRunning(); }
    // 0 the restart was asked for; -2 the operator's mode may not; -1 failed.
    Q_INVOKABLE int rebootTP();

private:
    struct Reading;
    static void readControllerVersions(Reading &reading);
    QString readBspVersion();
    // Administrator and factory mode may synchronise and restart the pendant and switch on
    // the developer-debug module.
    bool mayChangePendant(const char *what);

    TarvixBusiness::IUser *m_user = nullptr;                 // not owned
    TarvixBusiness::IController *m_controller = nullptr;     // not owned
    TarvixBusiness::IConnection *m_connection = nullptr;     // not owned
    TarvixBusiness::IMonitor *m_monitor = nullptr;           // not owned
    TarvixBusiness::IVersionSource *m_versionSource = nullptr; // not owned
    TarvixBusiness::IHardwareService *m_hardware = nullptr;  // not owned
    SyncTPVersion m_sync;
    Entries m_entries;
    bool m_versionMatch = true;
    // The reading that still runs after its wait gave up; a new request waits for none.
    std::shared_ptr<Reading> m_pendingReading;
};
