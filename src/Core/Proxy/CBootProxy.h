#pragma once

// Drives the start of the user interface, published to QML as "m_boot": runs the start-up
// checks that other parts register, then connects to the controller on a worker, retrying
// until a time limit, and reports progress and the outcome to the boot screen. It also
// applies the operator's language choice by restarting the program.

#include <GProxyBase.h>
#include <IZondrel.h>
#include <PoolRun.h>

#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace TarvixBusiness {
class IConnection;
class IFuncSafetyService;
class IMonitor;
}

class CBootProxy : public GProxyBase
{
    Q_OBJECT

public:
    explicit CBootProxy(QObject *parent = nullptr);
    ~CBootProxy() override;

    // Connection limits in ms. The program takes them from PENDARA_BOOT_TIMEOUT_MS and
    // PENDARA_BOOT_RETRY_MS when set (shortened runs), else 600000 and 2000.
    void setConnectLimits(int timeoutMs, int retryMs);
    int connectTimeoutMs() const { return m_timeoutMs; }
    int connectRetryMs() const { return m_retryMs; }
    bool isRunning() const { return m_running; }

signals:
    void sigBootFinished();
    void sigBootTimeOut();
    void sigBootDescription(QString deac);
    void sigBootFailed(QString errinfo);
    void sigFunctionSafeBoot(bool safeVisible);
    void sigV4R24C5FuncsVisible(bool safeVisible);
    void sigLanguageSelectFinished();

public:
    Q_INVOKABLE bool bootStart();
    Q_INVOKABLE int bootInit();
    Q_INVOKABLE void bootStop();
    Q_INVOKABLE int getBootSchedulePercent();
    Q_INVOKABLE void setBeginPercent(int percent);
    Q_INVOKABLE void setLoadFinish();
    Q_INVOKABLE int registerBootFunction(BootCallback callback, void *userData);
    Q_INVOKABLE int registerBootFunction(BootCallback callback);
    Q_INVOKABLE bool isInitLanguage();
    // True when the language was applied and the program restarts; false when it stays (the
    // failure is reported).
    Q_INVOKABLE bool confirmationLanguage(QString name);

private:
    void connectionRun();
    // One connection step; true when the controller is connected (the run is done).
    bool refreshBootStatus();
    void finishConnected();
    void onConnectSuccess();
    // Sleeps up to ms; wakes early when the run is stopped.
    void pause(int ms);

    std::vector<BootCallback> m_callbacks;
    std::atomic<bool> m_running{false};
    // Set when a run ended connected: while that connection stands the boot is done, and a
    // further bootStart starts nothing (no second finish, no second project start).
    std::atomic<bool> m_finished{false};
    std::atomic<int> m_elapsed{0};
    int m_timeoutMs = 600000;
    int m_retryMs = 2000;
    std::atomic<int> m_percent{1};
    TarvixBusiness::IConnection *m_connection = nullptr;       // not owned
    TarvixBusiness::IFuncSafetyService *m_funcSafety = nullptr; // not owned
    TarvixBusiness::IMonitor *m_monitor = nullptr;             // not owned

    pendara::PoolRun<void> m_worker;
    std::mutex m_pauseMutex;
    std::condition_variable m_pauseWake;
};
