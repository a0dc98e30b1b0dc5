#include <Hardel/Device.h>

#include "DeviceWorker_p.h"

#include <Ambrel/GlobalContext.h>
#include <Hardel/ProgramKeys.h>

#include <QQmlContext>
#include <QQmlEngine>

#include <QCoreApplication>
#include <QThread>

#include <mutex>

namespace Hardel {

namespace {
std::shared_ptr<Device>& instanceSlot()
{
    static std::shared_ptr<Device> instance;
    return instance;
}
std::mutex g_instanceMutex;

void stopDeviceThread()
{
    std::shared_ptr<Device> d;
    {
        std::lock_guard<std::mutex> lock(g_instanceMutex);
        d = instanceSlot();
    }
    if (d)
        d->stopDeviceThreadAtExit();
}
} // namespace

// The simulator calls these on its own thread; each is passed on by name, with plain
// arguments Qt copies itself, so that the device's signals leave from the device thread.
void DeviceWorker::keySwitchTurned(int mode)
{
    QMetaObject::invokeMethod(this, "emitRunMode", Qt::QueuedConnection, Q_ARG(int, mode));
}

void DeviceWorker::mechUnitKey()
{
    QMetaObject::invokeMethod(this, "emitMechUnitKey", Qt::QueuedConnection);
}

void DeviceWorker::calibrationNotice()
{
    QMetaObject::invokeMethod(this, "emitCalibrationNotice", Qt::QueuedConnection);
}

void DeviceWorker::wheelTurned(int delta)
{
    QMetaObject::invokeMethod(this, "emitWheel", Qt::QueuedConnection, Q_ARG(int, delta));
}

void DeviceWorker::programKeyChanged(int key, int state)
{
    QMetaObject::invokeMethod(this, "emitProgramKey", Qt::QueuedConnection, Q_ARG(int, key),
                              Q_ARG(int, state));
}

void DeviceWorker::emitRunMode(int mode) { emit m_device->pressRunMode(mode); }
void DeviceWorker::emitMechUnitKey() { emit m_device->keyMechUnit(); }
void DeviceWorker::emitCalibrationNotice() { emit m_device->completeCalibrateSignal(); }
void DeviceWorker::emitWheel(int delta) { emit m_device->wheelEvent(delta); }

void DeviceWorker::emitProgramKey(int key, int state)
{
    ProgramKeys* keys = ProgramKeys::instance();
    switch (key) {
    case 0: emit keys->keyControlPanel(); break;
    case 1: emit keys->keyStart(state); break;
    case 2: emit keys->keyStop(state); break;
    case 3: emit keys->keyNext(state); break;
    case 4: emit keys->keyBack(state); break;
    default: break;
    }
}

ProgramKeys* ProgramKeys::instance()
{
    // Deliberately never deleted: QML may hold it until the very end of the process.
    static ProgramKeys* keys = new ProgramKeys;
    return keys;
}

Device::Device() = default;

Device::~Device()
{
    stopDeviceThreadAtExit();
    // A thread that did not end in time keeps its objects: deleting them would pull them
    // from under it.  Its end reaches this thread inside Qt; the flag orders what the thread
    // did before the deletion as any checker sees it.
    if (m_thread && m_thread->isFinished() && m_threadEnded.load(std::memory_order_acquire)) {
        delete m_worker;
        delete m_thread;
    }
}

std::shared_ptr<Device> Device::getInstance()
{
    if (!sim::devicePresent())
        return {};
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    std::shared_ptr<Device>& slot = instanceSlot();
    if (!slot)
        slot.reset(new Device);
    return slot;
}

void Device::createDeviceThread()
{
    if (m_thread)
        return;
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("device"));
    m_worker = new DeviceWorker(this);
    m_worker->moveToThread(m_thread);
    QObject::connect(m_thread, &QThread::finished, m_thread,
                     [this] { m_threadEnded.store(true, std::memory_order_release); },
                     Qt::DirectConnection);
    m_thread->start();
    sim::setDeviceListener(m_worker);
    qAddPostRoutine(stopDeviceThread);
    // The program keys reach QML as "m_device" on the process's one engine; made here, on
    // the GUI thread, so that QML receives the device thread's signals queued.
    ProgramKeys::instance();
    if (QQmlEngine* engine = g_pContext->GetQmlEngin())
        engine->rootContext()->setContextProperty(QStringLiteral("m_device"), ProgramKeys::instance());
}

bool Device::isDeviceThreadRunning() const
{
    return m_thread && m_thread->isRunning();
}

void Device::stopDeviceThreadAtExit()
{
    if (!m_thread)
        return;
    sim::setDeviceListener(nullptr);
    m_thread->quit();
    m_thread->wait(2000);
}

bool Device::isInitFinished() const { return m_initFinished.load(); }
void Device::setInitFinished() { m_initFinished = true; }

KeySwitchMode Device::getKswMode() const
{
    return static_cast<KeySwitchMode>(sim::keySwitchMode());
}

int Device::osSystem(const std::string& command)
{
    return sim::osCommand(command, nullptr);
}

int Device::osSystem(const std::string& command, std::string& output)
{
    std::string out;
    const int result = sim::osCommand(command, &out);
    if (result == 0)
        output = out;
    return result;
}

} // namespace Hardel
