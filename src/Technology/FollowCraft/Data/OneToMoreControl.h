#pragma once

// One camera shared by several controllers on one belt: this controller is the master (it
// owns the camera) or a slave connected to the master over the network.  The setting lives
// in the selected belt's record (VisionOneToMorePara); the connections live in the
// controller.  At most one belt of a controller has the function on.

#include <QVariantMap>

#include <functional>

namespace FollowCraft {

class CFollowFunc;

class OneToMoreControl
{
public:
    // The page object's copies of the setting, refreshed by settingMap() and apply().
    struct Copies {
        bool validity = false;
        int type = 0;               // 0 master, 1 slave
        int memberCount = 0;
        bool isSlave = false;
        bool isOpenMasterSlave = false;
        bool slaveConnected = false;   // as fresh as the last masterInfo()
    };

    // `store` may be null (no store: every operation refuses).  `mayChange` gates the
    // actions that change the controller (default: ControlRights::check).
    explicit OneToMoreControl(CFollowFunc* store, std::function<bool()> mayChange = {});

    const Copies& copies() const { return m_copies; }

    // May the home page's switch take this state?  Shows why not.
    bool checkSetMasterSlaveValidity(bool validity);
    // Checks the home page's setting against the controller and applies it in memory (the
    // caller commits group 0).  False refuses the save.
    bool apply(bool validity, int type, int memberCount);

    // {"Validity", "Type", "Num"} of the selected belt; refreshes the copies.
    QVariantMap settingMap();
    // The master's view: {"Index", "IpAddr", "PartNum", "ConnectStatus": four rows}.
    QVariantMap masterInfo();
    // The slave's view: {"Index", "MasterIP": four texts, "SlaveIP", "PartIndex",
    // "ConnectStatus"}.
    QVariantMap slaveInfo();

    void disconnectAllSlave();
    bool disOrConnectToMaster(bool connect);
    // Stores and commits (group 7) the master's address and this slave's member index.
    bool saveSlaveControlParam(const QString& masterIP, int partIndex);
    // 0 the work object suits a belt; 1 it cannot be read; 2 held by the robot or movable.
    static int checkWobjCoorState(int wobjNo);

    static QVariantMap defaultMasterInfo();
    static QVariantMap defaultSlaveInfo();

private:
    bool stateAllows() const;
    CFollowFunc* m_store;
    std::function<bool()> m_mayChange;
    Copies m_copies;
};

} // namespace FollowCraft
