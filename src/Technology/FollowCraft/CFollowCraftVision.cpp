// "_follow": the camera link and the one-to-many control of a shared camera.  The work is
// in Data/VisionLink and Data/OneToMoreControl.

#include "CFollowCraft.h"

#include "Data/CFollowFunc.h"
#include "Data/OneToMoreControl.h"
#include "Data/VisionLink.h"

#include <LogHelper.h>
#include <Techora/Technology.h>

#include <QPointer>

namespace FollowCraft {

// The controller's connection events of the master's and the slave's page.  The callbacks
// run on the model library's event thread and only emit, which Qt queues to the pages.
class ConnectMonitors
{
public:
    // Keeps a bare pointer and subscribes nothing yet; events flow only after a setter is called
    // with true.
    explicit ConnectMonitors(CFollowCraft *owner) : m_owner(owner) {}
    ~ConnectMonitors()
    {
        // Waits for a running callback, which reaches the owner.
        setMaster(false);
        setSlave(false);
    }

    void setMaster(bool on)
    {
        // The lambda copies the owner pointer instead of capturing this, so a callback on the
        // event thread never touches the two subscription flags.
        follow(m_master, on, "Events_MasterConnectChanged", [o = m_owner](void *) { emit o->sigMasterConnectInfoChanged(); });
    }
    void setSlave(bool on)
    {
        follow(m_slave, on, "Events_SlaveConnectChanged", [o = m_owner](void *) { emit o->sigSlaveConnnectInfoChanged(); });
    }

private:
    // Acts on a change alone: repeating the current state returns early. That lets the destructor
    // call both setters with false even when neither page ever switched its monitor on.
    static void follow(bool &subscribed, bool on, const char *name, std::function<void(void *)> callback)
    {
        if (on == subscribed)
            return;
        if (on)
            Technology::Event_Subscribe(name, std::move(callback), nullptr);
        else
            Technology::Event_Unsubscribe(name);
        subscribed = on;
    }

    // Not owned. Callbacks emit on it, so it must stay alive until the destructor has unsubscribed
    // both events.
    CFollowCraft *m_owner;
    bool m_master = false;
    bool m_slave = false;
};

// Builds the link on the first call and returns the same object afterwards, so connecting, testing
// and triggering share its state. m_store must be set by then, because it is dereferenced here.
VisionLink &CFollowCraft::visionLink()
{
    if (!m_vision)
        m_vision = std::make_shared<VisionLink>(*m_store);
    return *m_vision;
}

// Created on first use like visionLink(); it gets a raw pointer, and m_store stays the owner.
OneToMoreControl &CFollowCraft::oneToMore()
{
    if (!m_oneToMore)
        m_oneToMore = std::make_shared<OneToMoreControl>(m_store.get());
    return *m_oneToMore;
}

int CFollowCraft::cameraConnect(const QVariantMap &params) { return visionLink().connect(params); }
int CFollowCraft::cameraDisconnect() { return visionLink().disconnect(); }
int CFollowCraft::getCameraConnectStatus() { return visionLink().connectStatus(); }
QVariant CFollowCraft::cameraTest() { return visionLink().test(); }
int CFollowCraft::trigCamera() { return visionLink().trigger(); }
QVariant CFollowCraft::getVisionPoints() { return visionLink().visionPoints(); }

bool CFollowCraft::checkSetMasterSlaveValidity(bool validity)
{
    return oneToMore().checkSetMasterSlaveValidity(validity);
}

// Both pages share one ConnectMonitors, created by whichever setter runs first. A first call with
// false creates it but subscribes nothing.
void CFollowCraft::setMasterConnectMonitor(bool monitor)
{
    if (!m_connectMonitors)
        m_connectMonitors = std::make_shared<ConnectMonitors>(this);
    m_connectMonitors->setMaster(monitor);
}

void CFollowCraft::setSlaveConnectMonitor(bool monitor)
{
    if (!m_connectMonitors)
        m_connectMonitors = std::make_shared<ConnectMonitors>(this);
    m_connectMonitors->setSlave(monitor);
}

void CFollowCraft::disconnectAllSlave() { oneToMore().disconnectAllSlave(); }
bool CFollowCraft::disOrConnectToMaster(bool connect) { return oneToMore().disOrConnectToMaster(connect); }

bool CFollowCraft::saveSlaveControlParam(const QString &masterIP, int partIndex)
{
    return oneToMore().saveSlaveControlParam(masterIP, partIndex);
}

// A static call, so it does not create the one-to-many object.
int CFollowCraft::checkWobjCoorState(int wobjNo) { return OneToMoreControl::checkWobjCoorState(wobjNo); }

} // namespace FollowCraft
