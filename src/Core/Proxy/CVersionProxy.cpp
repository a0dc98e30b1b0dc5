/*
 * Gathers version texts into a fixed-index array for a QML page and guards the pendant actions by
 * user mode. The controller's part is read on a pool thread into a private copy, while a nested
 * event loop waits up to a time limit. The copy is taken over only if its finished flag is set;
 * otherwise it is kept as pending, which holds back a further reading and makes the destructor
 * wait. Entry 0 comes from the monitor at construction and entry 7 from a local command, so
 * neither depends on the worker.
 */
#include "CVersionProxy.h"
#include "PendaraTr.h"
#include "ShellSettings.h"

#include <LogHelper.h>
#include <PoolRun.h>

#include <Ambrel/GlobalContext.h>
#include <Hardel/Device.h>
#include <TarvixBusiness/IConnection.h>
#include <TarvixBusiness/IController.h>
#include <TarvixBusiness/IHardwareService.h>
#include <TarvixBusiness/IMonitor.h>
#include <TarvixBusiness/IUser.h>

#include <QEventLoop>
#include <QFutureWatcher>
#include <QQmlContext>
#include <QQmlEngine>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cctype>
#include <cstring>
#include <vector>

// What one reading works on: a copy of the entries in, the read values out. The worker never
// touches the proxy, so a reading that outlives its wait changes nothing.
struct CVersionProxy::Reading {
    TarvixBusiness::IMonitor *monitor = nullptr;
    TarvixBusiness::IVersionSource *versionSource = nullptr;
    Entries entries;
    // Stays false when there is no monitor, the list call fails or the list has fewer than six
    // items; the version comparison is then skipped.
    bool listRead = false;
    // The worker sets this last, so whoever sees true also sees the finished entries and listRead.
    std::atomic<bool> finished{false};
};

CVersionProxy::CVersionProxy(QObject *parent)
    : GProxyBase(parent)
{
    // "--" marks an entry that has not been read.
    m_entries.fill("--");
    m_title = pendaraTr("版本信息");
    m_titleName = pendaraTr("版本信息");
    m_qml = QStringLiteral("qrc:/Qml/VersionInfo.qml");
    context()->RegisterUI(QStringLiteral("CoreArea"), m_qml, pendaraTr("版本信息"), QString(), nullptr);
    engine()->rootContext()->setContextProperty(QStringLiteral("m_version"), this);

    m_controller = g_pContext->GetController();
    // Without a controller the service pointers stay null, which is why the methods below test
    // them before use.
    if (m_controller) {
        using namespace TarvixBusiness;
        m_connection = business<IConnection>(m_controller, Service_Connection);
        m_monitor = business<IMonitor>(m_controller, Service_Monitor);
        m_user = business<IUser>(m_controller, Service_User);
        m_hardware = business<IHardwareService>(m_controller, Service_Hardware);
    }
    if (m_user) {
        // These connections match signals and slots by text at run time, so a renamed signal or
        // slot would still compile but no longer connect.
        connect(m_user, SIGNAL(sigLogin(int)), this, SLOT(onLoginModeChanged(int)));
        connect(m_user, SIGNAL(sigLogOut()), this, SIGNAL(sigLogOut()));
    }
    if (m_monitor)
        m_entries[0] = m_monitor->pendantVersion();
    if (m_hardware)
        m_versionSource = m_hardware->versionSource();

    // The synchroniser's signals are passed on through slots of this object, so the page needs to
    // listen to the proxy alone.
    connect(&m_sync, &SyncTPVersion::sigSendSyncStep, this, &CVersionProxy::onSendSyncStep);
    connect(&m_sync, &SyncTPVersion::sigSendSyncStatus, this, &CVersionProxy::onSendSyncStatus);
    connect(&m_sync, &SyncTPVersion::sigSendSyncProgress, this, &CVersionProxy::onSendSyncProgress);
    connect(&m_sync, &SyncTPVersion::sigSendSyncResult, this, &CVersionProxy::onSendSyncResult);
}

CVersionProxy::~CVersionProxy()
{
    // A reading that gave up its wait still uses the monitor: let it end first.
    for (int i = 0; m_pendingReading && !m_pendingReading->finished && i < 1000; ++i)
        QThread::msleep(10);
}

void CVersionProxy::onLoginModeChanged(int loginMode) { emit sigLoginModeChanged(loginMode); }
void CVersionProxy::onSendSyncStep(QString msg) { emit sigSendSyncStep(msg); }
void CVersionProxy::onSendSyncStatus(QString msg) { emit sigSendSyncStatus(msg); }
void CVersionProxy::onSendSyncProgress(int progress) { emit sigSendSyncProgress(progress); }
void CVersionProxy::onSendSyncResult(bool ret) { emit sigSendSyncResult(ret); }

bool CVersionProxy::isConnected()
{
    return m_connection && m_connection->connectionStatus() == TarvixBusiness::ConnStatus_Connected;
}

int CVersionProxy::getCurrLoginMode()
{
    return m_user ? m_user->currentMode() : 1;
}

std::string CVersionProxy::withoutWhiteSpace(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // The cast matters for bytes above 127, because std::isspace is undefined for negative
        // values. "V1. 2\n" becomes "V1.2".
        if (!std::isspace(static_cast<unsigned char>(c)))
            out.push_back(c);
    }
    return out;
}

// Runs on the pool thread and fills the entries in stages. A stage that fails leaves its entries
// as they were copied in, so older values survive a partial reading.
void CVersionProxy::readControllerVersions(Reading &r)
{
    if (!r.monitor)
        return;
    std::vector<std::string> list;
    // Six items are required because list[5] is the highest index read without a further size
    // test.
    if (r.monitor->versionList(list) != 0 || list.size() < 6)
        return;
    r.listRead = true;
    r.entries[1] = list[4];
    r.entries[2] = list[0];
    char model[128];
    std::memset(model, 0, sizeof model);
    // A failed model call ends the reading here: entries 1 and 2 are new, the rest keep their
    // copied values, and listRead is already true.
    if (!r.monitor->robotModel(model))
        return;
    // Terminates the text even if the call filled all 128 bytes.
    model[sizeof model - 1] = '\0';
    r.entries[3] = model;
    r.entries[4] = list[1];
    r.entries[5] = r.monitor->isPowerFailSaving() ? "ON" : "OFF";
    r.entries[6] = withoutWhiteSpace(list[2]);
    r.entries[8] = withoutWhiteSpace(list[3]);
    r.entries[9] = std::to_string(r.monitor->hardwareVersion());
    r.entries[10] = list[5];
    TarvixBusiness::HardwareVersionRecord record;
    // Entries 11 to 17 change together, and only when the record was filled.
    if (r.versionSource && r.versionSource->fillHardwareVersion(&record)) {
        r.entries[11] = record.controllerCompat;
        r.entries[12] = record.fpgaHardware;
        r.entries[13] = record.fpgaSoftware;
        r.entries[14] = record.bodyMemoryHardware;
        r.entries[15] = record.bodyMemorySoftware;
        r.entries[16] = record.bodyParameter;
        r.entries[17] = record.bodyParameterCompat;
    }
    // Optional item: entry 18 is replaced only when the list has at least ten items.
    if (list.size() > 9)
        r.entries[18] = list[9];
}

QStringList CVersionProxy::getControllerAndTeachPadVersion()
{
    if (isConnected()) {
        if (m_pendingReading && !m_pendingReading->finished) {
            // The reading before still runs: answer with what is known rather than start a
            // second reader.
            writeLog<spdlog::level::warn>("version reading still in progress; the known versions are shown");
        } else {
            // The lambda holds its own shared pointer, so the reading stays alive after this
            // method has returned on a timeout.
            auto reading = std::make_shared<Reading>();
            reading->monitor = m_monitor;
            reading->versionSource = m_versionSource;
            reading->entries = m_entries;
            showWaitingMessage(pendaraTr("等待中"));
            pendara::PoolRun<void> run([reading] {
                readControllerVersions(*reading);
                reading->finished = true;
            });
            QFutureWatcher<void> watcher;
            QEventLoop loop;
            QTimer limit;
            limit.setSingleShot(true);
            // Whichever comes first, the end of the run or the time limit, leaves the loop; the
            // finished flag later tells which case it was.
            connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
            connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
            limit.start(Pendara::shellSettings::versionReadTimeoutMs());
            // The future is set after the signal is connected, so a run that ends at once is still
            // noticed.
            watcher.setFuture(run.future());
            // AllEvents includes user input, so other slots of this object can run before exec()
            // returns.
            if (!run.isFinished())
                loop.exec(QEventLoop::AllEvents);
            showWaitingMessage("");
            // The reading's own flag, not the future's: Qt's future hands the end over under
            // Qt's locks, which do not order the reading's entries for the race checker.
            // A reading that timed out stands until a reading ends in time.
            const MessageKey said("controllerVersionRead");
            if (reading->finished) {
                withdrawMessages(said);
                m_pendingReading.reset();
                // Entry 0 belongs to the proxy, so it is saved across the takeover of the whole
                // array.
                const std::string pendant = m_entries[0];
                m_entries = reading->entries;
                m_entries[0] = pendant;
                // Compared only after a list was read; otherwise entry 1 could still be "--" and
                // look like a mismatch.
                if (reading->listRead) {
                    m_versionMatch = m_entries[0] == m_entries[1];
                    emit sigVersionMatchChanged();
                }
            } else {
                // Remembered so that the next call does not start a second reader and the
                // destructor can wait for this one.
                m_pendingReading = reading;
                popWarningMessage(said, ToPrintInfo | ToLog, pendaraTr("读取控制器版本超时"));
            }
        }
    } else {
        // When disconnected, the controller's values are dropped. Entry 0 is the pendant's own and
        // stays, and entry 7 is rewritten below.
        for (int i = 1; i < kEntryCount; ++i) {
            if (i != 7)
                m_entries[i] = "--";
        }
    }
    // Read locally on each call, whether connected or not.
    m_entries[7] = readBspVersion().toStdString();
    QStringList out;
    for (const std::string &entry : m_entries)
        out << QString::fromStdString(entry);
    return out;
}

QString CVersionProxy::bspVersionFromOutput(int result, const std::string &output)
{
    if (result != 0)
        return QStringLiteral("--");
    const std::string key = "bsp_ver=";
    std::string text = output;
    const auto at = text.find(key);
    if (at == std::string::npos)
        return QStringLiteral("--");
    // Removes the key and at most one trailing newline: "bsp_ver=1.4\n" gives "1.4". A key without
    // a value gives an empty text, not "--".
    text.erase(at, key.size());
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return QString::fromStdString(text);
}

QString CVersionProxy::readBspVersion()
{
    std::string output;
    const int result = Hardel::Device::osSystem("getenv bsp_ver", output);
    return bspVersionFromOutput(result, output);
}

int CVersionProxy::showDeveloperDebug()
{
    if (!mayChangePendant("showDeveloperDebug"))
        return -2;
    emit sigShowDebugModule();
    if (m_user) {
        int on = 1;
        m_user->enableDeveloperDebug(on);
    }
    popInfoMessage(ToPrintInfo, pendaraTr("开发者调试模块打开!"));
    return 0;
}

bool CVersionProxy::mayChangePendant(const char *what)
{
    // Without a user service the mode counts as customer, so a missing service does not grant
    // administrator rights.
    const int mode = m_user ? m_user->currentMode() : TarvixBusiness::UserMode_Customer;
    if (mode >= TarvixBusiness::UserMode_Administrator)
        return true;
    writeLog<spdlog::level::warn>("{} refused in user mode {}", what, mode);
    popInfoMessage(ToPrintInfo | ToTip, pendaraTr("当前用户模式不允许此操作"));
    return false;
}

int CVersionProxy::syncTP()
{
    // Tested before the mode, because the refusal below emits a false result, which would look
    // like the end of the run still in progress.
    if (m_sync.isRunning()) {
        // The page's box goes on following the run that is going on; it ends with that run.
        emit sigSendSyncStatus(pendaraTr("示教器同步正在进行中"));
        return -1;
    }
    if (!mayChangePendant("syncTP")) {
        // The reason goes out before the result, so it is there when the result ends the page's
        // box.
        emit sigSendSyncStatus(pendaraTr("当前用户模式不允许同步示教器"));
        emit sigSendSyncResult(false);
        return -2;
    }
    return m_sync.synchronize();
}

int CVersionProxy::rebootTP()
{
    if (!m_connection)
        return -1;
    if (!mayChangePendant("rebootTP"))
        return -2;
    // The controller connection is closed before the restart, and it stays closed if a later step
    // fails.
    if (m_connection->connectionStatus() == TarvixBusiness::ConnStatus_Connected)
        m_connection->closeConnection(1);
    // Flushes buffered file data to storage first; if that fails, no restart is asked for.
    if (Hardel::Device::osSystem("sync") != 0)
        return -1;
    const int rebooted = Hardel::Device::osSystem("reboot");
    // Logged whatever the command returned; a failure adds its own message below.
    popInfoMessage(ToLog, pendaraTr("用户重启示教器"));
    if (rebooted != 0) {
        popErrorMessage(ToPrintInfo | ToTip, pendaraTr("重启示教器失败"));
        return -1;
    }
    return 0;
}
