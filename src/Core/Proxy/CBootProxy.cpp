/*
 * Runs the start-up checks and then the connection to the controller, both away from the caller's
 * thread, and reports the outcome by signals. The checks block their caller in a local event loop,
 * whereas the connection run returns at once and retries until it connects, is stopped or reaches
 * its time limit. The atomic m_running ties the two sides together: clearing it ends the run after
 * its current step. Switching the language is independent of this and ends in a program restart.
 */
#include "CBootProxy.h"
#include "PendaraTr.h"

#include "RestartProgram.h"

#include <LogHelper.h>

#include <Ambrel/GlobalContext.h>
#include <Hardel/Device.h>
#include <TarvixBusiness/IConnection.h>
#include <TarvixBusiness/IController.h>
#include <TarvixBusiness/IFuncSafetyService.h>
#include <TarvixBusiness/ILanguage.h>
#include <TarvixBusiness/IMonitor.h>
#include <TarvixBusiness/IProject.h>
#include <TarvixUtil/StringUtil.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QQmlContext>
#include <QQmlEngine>

#include <chrono>

namespace {

QString sourceFile()
{
    return QFileInfo(QStringLiteral(__FILE__)).fileName();
}

// Unset, non-numeric, zero and negative values all give the fallback: "1500" yields 1500, while
// "0" and "2s" leave the default in place.
int limitFromEnvironment(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

TarvixBusiness::ILanguage *readyLanguage()
{
    TarvixBusiness::ILanguage *language = g_pContext->getLanguage();
    return language && language->isReady() ? language : nullptr;
}

} // namespace

CBootProxy::CBootProxy(QObject *parent)
    : GProxyBase(parent)
{
    qRegisterMetaType<BootCallback>("BootCallback");
    // The members already hold their defaults here, which is why they can serve as their own
    // fallback.
    m_timeoutMs = limitFromEnvironment("PENDARA_BOOT_TIMEOUT_MS", m_timeoutMs);
    m_retryMs = limitFromEnvironment("PENDARA_BOOT_RETRY_MS", m_retryMs);

    engine()->rootContext()->setContextProperty(QStringLiteral("m_boot"), this);
    context()->RegisterUI(QStringLiteral("empty"), QString(), QStringLiteral("boot"), QString(), this);

    TarvixBusiness::IController *controller = g_pContext->GetController();
    m_connection = TarvixBusiness::business<TarvixBusiness::IConnection>(
        controller, TarvixBusiness::Service_Connection);
    if (m_connection) {
        connect(m_connection, &TarvixBusiness::IConnection::sigConnectDescribe, this,
                [this](std::string text) { emit sigBootDescription(QString::fromStdString(text)); });
        connect(m_connection, &TarvixBusiness::IConnection::connnectSuccess, this,
                &CBootProxy::onConnectSuccess);
    }
    m_funcSafety = TarvixBusiness::business<TarvixBusiness::IFuncSafetyService>(
        controller, TarvixBusiness::Service_FuncSafety);
    m_monitor = TarvixBusiness::business<TarvixBusiness::IMonitor>(controller, TarvixBusiness::Service_Monitor);
}

CBootProxy::~CBootProxy()
{
    // Stopping must come before waiting, otherwise the wait could last until the time limit. The
    // pointers and callbacks are cleared only after it, since the worker reads them.
    bootStop();
    // The worker uses this object: wait for it (it wakes from its pause at once).
    m_worker.waitForFinished();
    m_connection = nullptr;
    m_funcSafety = nullptr;
    m_monitor = nullptr;
    m_callbacks.clear();
}

// Set the limits while no run is active: the worker reads these plain integers without a lock.
// Unlike the environment values they are taken unchecked.
void CBootProxy::setConnectLimits(int timeoutMs, int retryMs)
{
    m_timeoutMs = timeoutMs;
    m_retryMs = retryMs;
}

// An empty callback is ignored, yet the result is still 0. Register before bootInit(), which walks
// the list from another thread without a lock.
int CBootProxy::registerBootFunction(BootCallback callback, void *)
{
    if (callback)
        m_callbacks.push_back(std::move(callback));
    return 0;
}

int CBootProxy::registerBootFunction(BootCallback callback)
{
    return registerBootFunction(std::move(callback), nullptr);
}

// Runs the callbacks in order of registration and stops at the first negative result, whose
// message goes out with sigBootFailed. Returns 0 if all pass, also when none is registered, and -1
// otherwise. Because the caller waits in an event loop, the interface keeps handling events, and
// handlers may run before this returns.
int CBootProxy::bootInit()
{
    auto checks = [this]() -> int {
        QString message;
        for (const BootCallback &callback : m_callbacks) {
            if (callback(nullptr, message) < 0) {
                emit sigBootFailed(message);
                m_running = false;
                return -1;
            }
        }
        return 0;
    };
    pendara::PoolRun<int> run(checks);
    QFutureWatcher<int> watcher;
    QEventLoop loop;
    // Connected before the future is set, so the end of a very short run cannot slip by and leave
    // the loop waiting.
    connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(run.future());
    if (!watcher.isFinished())
        loop.exec();
    return run.result();
}

bool CBootProxy::bootStart()
{
    writeLog<spdlog::level::trace>("func:{} ({}:{})", "bootStart", sourceFile(), __LINE__);
    if (m_running)
        return false;
    // Being finished is not enough: if the connection has dropped since, a new run is started.
    if (m_finished && m_connection
        && m_connection->connectionStatus() == TarvixBusiness::ConnStatus_Connected)
        return false;
    // A run that has just been stopped ends after its current step; it must not see the new
    // run's flag and go on.
    m_worker.waitForFinished();
    m_finished = false;
    m_running = true;
    m_worker = pendara::PoolRun<void>([this]() { connectionRun(); });
    return true;
}

// Body of the worker. The limit is checked between steps, so a connection attempt under way may
// overrun it. With 600000 and 2000 ms, attempts follow one another after a 2 second pause until
// ten minutes have passed.
void CBootProxy::connectionRun()
{
    QElapsedTimer clock;
    clock.start();
    m_elapsed = 0;
    while (m_running) {
        m_elapsed = int(clock.elapsed());
        if (m_elapsed >= m_timeoutMs) {
            // A controller that connected meanwhile is a success, never closed by the limit.
            if (m_connection && m_connection->connectionStatus() == TarvixBusiness::ConnStatus_Connected) {
                finishConnected();
                break;
            }
            writeLog<spdlog::level::trace>("CBootProxy::bootStart, time out: {} ", int(m_elapsed));
            if (m_connection)
                m_connection->closeConnection(0);
            emit sigBootDescription(pendaraTr("系统初始化超时！请查看信息并重新上电系统！"));
            emit sigBootTimeOut();
            break;
        }
        if (refreshBootStatus())
            break;
        pause(m_retryMs);
    }
    m_running = false;
}

bool CBootProxy::refreshBootStatus()
{
    // Without a connection service no attempt is possible; the run keeps pausing and finally ends
    // through the time limit.
    if (!m_running || !m_connection)
        return false;
    // Connected before the run or by someone else: that counts as connected.
    if (m_connection->connectionStatus() == TarvixBusiness::ConnStatus_Connected) {
        finishConnected();
        return true;
    }
    emit sigBootDescription(pendaraTr("正在与控制器进行通讯连接......"));
    if (!m_connection->tryConnect(2, 512)) {
        writeLog<spdlog::level::warn>("connect failed (func:{} {}:{})", "refreshBootStatus", sourceFile(),
                                      __LINE__);
        return false;
    }
    writeLog<spdlog::level::trace>("connect ok (func:{} {}:{})", "refreshBootStatus", sourceFile(), __LINE__);
    finishConnected();
    return true;
}

void CBootProxy::finishConnected()
{
    if (TarvixBusiness::IProject *project = g_pContext->GetProject())
        project->startProject(0);
    // The state is set before the signal, so a receiver of sigBootFinished already finds the run
    // ended and the progress at 100.
    m_finished = true;
    m_running = false;
    m_percent = 100;
    emit sigBootFinished();
}

void CBootProxy::pause(int ms)
{
    std::unique_lock<std::mutex> lock(m_pauseMutex);
    // The condition is tested before sleeping and after each wake-up, so a stop made before the
    // pause ends it immediately and a spurious wake-up does not shorten it.
    m_pauseWake.wait_for(lock, std::chrono::milliseconds(ms), [this]() { return !m_running; });
}

// Both signals are sent in either case. Function safety is reported as true only if it is enabled
// and its state is 0; if either service is absent, both signals carry false.
void CBootProxy::onConnectSuccess()
{
    if (m_funcSafety && m_monitor) {
        emit sigV4R24C5FuncsVisible(m_monitor->hasExtendedFunctions());
        if (!m_monitor->isFunctionSafetyEnabled())
            emit sigFunctionSafeBoot(false);
        else
            emit sigFunctionSafeBoot(m_funcSafety->funcSafetyState() == 0);
        return;
    }
    emit sigFunctionSafeBoot(false);
    emit sigV4R24C5FuncsVisible(false);
}

void CBootProxy::bootStop()
{
    {
        // Changing the flag under the mutex keeps the stop from falling between the test in
        // pause() and its sleep, where the notification would be lost and the full pause waited
        // out.
        std::lock_guard<std::mutex> lock(m_pauseMutex);
        m_running = false;
    }
    m_pauseWake.notify_all();
}

// Each call moves the progress on by one, up to 98: 1 becomes 2, 98 stays. If the worker sets 100
// in between, the exchange fails, current is reloaded as 100 and the loop ends, so the final value
// is not overwritten.
int CBootProxy::getBootSchedulePercent()
{
    int current = m_percent;
    while (current < 98 && !m_percent.compare_exchange_weak(current, current + 1)) {
    }
    return m_percent;
}

void CBootProxy::setBeginPercent(int percent)
{
    m_percent = percent;
}

void CBootProxy::setLoadFinish()
{
    const std::shared_ptr<Hardel::Device> device = Hardel::Device::getInstance();
    if (!device) {
        writeLog<spdlog::level::warn>("no pendant device: load finish not passed on");
        return;
    }
    device->setInitFinished();
}

// Without a ready language service the language counts as chosen, so there is nothing to ask the
// operator.
bool CBootProxy::isInitLanguage()
{
    TarvixBusiness::ILanguage *language = readyLanguage();
    if (!language)
        return true;
    TarvixBusiness::LanguageInfo info;
    language->getLanguageInfo(&info);
    return info.languageChosen;
}

bool CBootProxy::confirmationLanguage(QString name)
{
    writeLog<spdlog::level::info>("name:{}({})", name, "confirmationLanguage");
    TarvixBusiness::ILanguage *language = readyLanguage();
    if (!language) {
        popErrorMessage(ToPrintInfo | ToLog, pendaraTr("语言切换失败"));
        return false;
    }
    TarvixBusiness::LanguageInfo info;
    language->getLanguageInfo(&info);
    const std::string wanted = name.toStdString();
    const TarvixBusiness::LanguageEntry *chosen = nullptr;
    // The name comes from the screen, so it is compared with the display names; the switch itself
    // needs the code of the matching entry.
    for (const auto &entry : info.all) {
        if (TarvixUtil::wstringToString(entry.second.displayName) == wanted) {
            chosen = &entry.second;
            break;
        }
    }
    if (!chosen) {
        popErrorMessage(ToPrintInfo | ToLog, pendaraTr("语言切换失败"));
        return false;
    }
    writeLog<spdlog::level::trace>("set code:{}", chosen->code);
    if (!language->switchLanguage(chosen->code)) {
        popErrorMessage(ToPrintInfo | ToLog, pendaraTr("语言切换失败"));
        return false;
    }
    writeLog<spdlog::level::info>("confirmation code succ:{}", chosen->code);

    QFile flag(QStringLiteral("./wait.flag"));
    // Remembers whether this call created the flag, so that a failed restart removes only its own
    // and leaves one that was already there.
    bool flagMade = false;
    if (!flag.exists()) {
        if (flag.open(QIODevice::WriteOnly)) {
            flag.close();
            flagMade = true;
        } else {
            writeLog<spdlog::level::err>("wait file failed");
        }
    }
    if (!Pendara::restartProgram()) {
        // Quitting now would leave no program at all, and the flag would make the next start
        // wait for nothing: stay, in the language the controller now has for the next start.
        writeLog<spdlog::level::err>("restart failed");
        if (flagMade)
            QFile::remove(QStringLiteral("./wait.flag"));
        popErrorMessage(ToPrintInfo | ToTip | ToLog, pendaraTr("重启程序失败，新语言将在下次启动时生效"));
        return false;
    }
    writeLog<spdlog::level::info>("{} quit", QCoreApplication::applicationName());
    // quit() only asks the event loop to end, so the function still returns true to its caller.
    QCoreApplication::quit();
    return true;
}
