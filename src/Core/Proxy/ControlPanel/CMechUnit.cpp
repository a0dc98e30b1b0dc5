/*
 * Serves the mechanical-unit page: mirrors the controller's unit, tool and coordinate state for
 * QML and sends the operator's changes back. Monitor signals lead to mechUnitChangedSlot, which
 * rebuilds the cached unit list and the flags that decide which switches the page offers. Settings
 * go through waitOn to their service, while back to zero and align are presses on HoldToRunLine,
 * remembered by number until they are released. For the independent axes, getIndAxleDatas has to
 * run before executeIndAxleReset, because it stores which joint each table row stands for.
 */
#include "CMechUnit.h"

#include "IndAxisTable.h"

#include <HoldToRunLine.h>
#include <LogHelper.h>
#include <PendaraTr.h>
#include <RunAndWait.h>

#include <Ambrel/GlobalContext.h>
#include <TarvixBusiness/IConnection.h>
#include <TarvixBusiness/IControlService.h>
#include <TarvixBusiness/IController.h>
#include <TarvixBusiness/ICoordinateService.h>
#include <TarvixBusiness/IIndAxisService.h>
#include <TarvixBusiness/IJogService.h>
#include <TarvixBusiness/ILoadService.h>
#include <TarvixBusiness/IMechUnitService.h>
#include <TarvixBusiness/IMonitor.h>
#include <TarvixBusiness/ITool.h>
#include <TarvixBusiness/IWobj.h>
#include <TarvixBusiness/IZeroPointService.h>
#include <TarvixUtil/StringUtil.h>

#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>

#include <array>
#include <cstring>

namespace {

// The zeroPointState() answer at which movePress refuses a held move.
constexpr int kZeroPointMode = 6;

// One entry of the unit list. The page reads the values by these key names, so a renamed key has
// to change in QML too.
QVariantMap unitMap(const QString &name, int type, int coord, int tool, int wobj, int load)
{
    return QVariantMap{{QStringLiteral("name"), name}, {QStringLiteral("type"), type},
                       {QStringLiteral("coord"), coord}, {QStringLiteral("tool"), tool},
                       {QStringLiteral("wobj"), wobj}, {QStringLiteral("load"), load}};
}

// Presets the configuration so that joint references start as -1 bytes instead of 0, since 0 is
// itself a usable joint index (executeIndAxleReset accepts 0 to 13).
void initIndAxisConfig(TarvixBusiness::IndAxisConfig &config)
{
    using C = TarvixBusiness::IndAxisConfig;
    // Zero everything first; the loops below then overwrite just the joint references.
    std::memset(config.bytes, 0, sizeof config.bytes);
    for (int u = 0; u < int(C::UnitCount); ++u)
        std::memset(config.bytes + C::UnitRecordsOffset + u * C::UnitRecordSize + C::UnitJointMapOffset, 0xFF, 6);
    for (int r = 0; r < int(C::AxisCount); ++r) {
        const int16_t none = -1;
        // Copied bytewise because the record is a plain byte buffer, where the offset need not be
        // aligned for an int16_t.
        std::memcpy(config.bytes + C::AxisRecordsOffset + r * C::AxisRecordSize + C::AxisJointIndexOffset, &none, 2);
    }
}

} // namespace

// Sets up in stages and returns early when the controller or the monitor is absent. The service
// pointers then stay null, which is why the methods test them before use.
CMechUnit::CMechUnit(QObject *parent)
    : GProxyBase(parent)
    , m_qml(QStringLiteral("qrc:/Qml/ControlPanel/MechUnit.qml"))
    , m_icon(QStringLiteral("qrc:/Resource/ControlPanel/mech_unit.png"))
    , m_indAxisConfig(std::make_unique<TarvixBusiness::IndAxisConfig>())
    , m_indAxisData(std::make_unique<TarvixBusiness::IndAxisData>())
{
    engine()->rootContext()->setContextProperty(QStringLiteral("_mechUnit"), this);
    initIndAxisConfig(*m_indAxisConfig);
    std::memset(m_indAxisData->bytes, 0, sizeof m_indAxisData->bytes);

    // Taken before the controller check: stopHeldMoves and the destructor use the line without a
    // null test, even when there is no controller.
    m_line = HoldToRunLine::instance();
    // A hold-to-run move never outlives the operator's attention on the window.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            stopHeldMoves();
    });

    m_controller = g_pContext->GetController();
    if (!m_controller)
        return;
    using namespace TarvixBusiness;
    m_jog = business<IJogService>(m_controller, Service_Jog);
    m_mechUnitService = business<IMechUnitService>(m_controller, Service_MechUnit);
    m_indAxis = business<IIndAxisService>(m_controller, Service_IndAxis);
    m_coordinate = business<ICoordinateService>(m_controller, Service_Coordinate);
    m_tool = business<ITool>(m_controller, Service_Tool);
    m_wobj = business<IWobj>(m_controller, Service_Wobj);
    m_load = business<ILoadService>(m_controller, Service_Load);
    m_control = business<IControlService>(m_controller, Service_Control);
    m_monitor = business<IMonitor>(m_controller, Service_Monitor);
    m_zeroPoint = business<IZeroPointService>(m_controller, Service_ZeroPoint);
    if (auto *connection = business<IConnection>(m_controller, Service_Connection)) {
        qRegisterMetaType<ControllerConnectionStatus>("TarvixBusiness::ControllerConnectionStatus");
        m_line->followLink(connection, ConnStatus_Connected, ConnStatus_NotConnected);
    }
    // A lost link ends the held move on the line (the controller's watchdog stops it); the
    // stop that could not reach the controller goes out when the link is back.
    connect(m_line, &HoldToRunLine::linkChanged, this, [this](bool up, int) {
        if (!up)
            stopHeldMoves();
    });
    // Without a monitor no change signals arrive, but commands through the other services still
    // work.
    if (!m_monitor)
        return;
    panel::registerPanelTypes();
    // Qt can queue a signal to another thread only if its argument types are registered, hence the
    // string and the coordinate type here.
    qRegisterMetaType<std::string>("std::string");
    qRegisterMetaType<CoordType>("TarvixBusiness::CoordType");
    connect(m_monitor, &IMonitor::mechUnitStatusChanged, this, &CMechUnit::mechUnitChangedSlot);
    // The slot ignores its bool; these lambdas merely adapt the different signal arguments to it,
    // and each change leads to the same full rebuild.
    connect(m_monitor, &IMonitor::currentCoordTypeChanged, this, [this](CoordType type) { mechUnitChangedSlot(type != 0); });
    connect(m_monitor, &IMonitor::toolIdChanged, this, [this](unsigned short id) { mechUnitChangedSlot(id != 0); });
    connect(m_monitor, &IMonitor::wobjIdChanged, this, [this](unsigned short id) { mechUnitChangedSlot(id != 0); });
    connect(m_monitor, &IMonitor::loadIdChanged, this, [this](unsigned short id) { mechUnitChangedSlot(id != 0); });
    connect(m_monitor, &IMonitor::mechLockChanged, this, &CMechUnit::mechLockStatusChanged);
    connect(m_monitor, &IMonitor::dynamicBrakeChanged, this, &CMechUnit::dynamicBrakeStatusChanged);
    connect(m_monitor, &IMonitor::cooperateChanged, this, &CMechUnit::cooperateChangedSlot);
}

CMechUnit::~CMechUnit()
{
    // The order matters: release both presses, let the line send the stops, and drop the service
    // pointers last.
    stopHeldMoves();
    // As the panel's proxy: the stops leave while the controller is still there.
    m_line->drain(HoldToRunLine::kStopsAtExitMs);
    // The services are not owned here, so the pointers are cleared and nothing is deleted.
    m_controller = nullptr;
    m_jog = nullptr;
    m_mechUnitService = nullptr;
    m_indAxis = nullptr;
    m_coordinate = nullptr;
    m_tool = nullptr;
    m_wobj = nullptr;
    m_load = nullptr;
    m_control = nullptr;
    m_monitor = nullptr;
    m_zeroPoint = nullptr;
}

// Can be called at any time: with no press stored, both calls do nothing but return true.
void CMechUnit::stopHeldMoves()
{
    stopBackZero();
    endAlign();
}

bool CMechUnit::isBackZeroHeld() const
{
    // A stored number is not enough; the line must still report the press as held. Otherwise
    // startBackZero would take an ended press for a running move and refuse to start a new one.
    return m_backZeroPress && m_line->isHeld(m_backZeroPress);
}

bool CMechUnit::isAlignHeld() const
{
    return m_alignPress && m_line->isHeld(m_alignPress);
}

namespace {

// The press of a move that the jog service starts and stops: refused in zero-point mode,
// asked on the line's worker before the move goes out (a release meanwhile sends nothing).
HoldToRunLine::Press movePress(QObject *owner, const QString &key, const QString &what,
                               TarvixBusiness::IZeroPointService *zeroPoint, std::function<bool()> start,
                               std::function<bool()> stop)
{
    // The service pointers are captured as they are and used later, so callers have to check them
    // for null before building a press.
    HoldToRunLine::Press press;
    press.key = key;
    press.what = what;
    // Gives the refusal text in zero-point mode and an empty string otherwise.
    press.ask = [zeroPoint] {
        return zeroPoint->zeroPointState() == kZeroPointMode ? pendaraTr("请先关闭零点模式") : QString();
    };
    press.start = std::move(start);
    press.stop = std::move(stop);
    press.owner = owner;
    // key and what are captured by value, because the answer arrives after this function has
    // returned.
    press.answered = [key, what](bool ok) {
        if (!ok)
            // Held all the same: the release still sends the stop.
            HoldToRunLine::sayStartNotConfirmed(key, what);
    };
    return press;
}

} // namespace

// Common path of the setters: false at once without the service, otherwise the call's own result
// as a bool. service and call are copied into the task, so it holds no reference to this stack
// frame.
template <typename Service, typename Call>
bool CMechUnit::waitOn(Service *service, Call call)
{
    if (!service)
        return false;
    return runAndWait([service, call] { return bool(call(service)); }, "Wait");
}

// --- units ------------------------------------------------------------------------------

void CMechUnit::rebuildUnitList()
{
    if (!m_monitor)
        return;
    // Reached only with a monitor; without one the previous list stays as it was.
    m_units.clear();
    // -1 stands when no unit is marked active. The body then counts as active, so the brake and
    // align can still be offered.
    m_activeIndex = -1;
    m_bodyActive = true;
    const std::vector<TarvixBusiness::MechUnitRecord> units = m_monitor->mechUnitList();
    for (std::size_t i = 0; i < units.size(); ++i) {
        const TarvixBusiness::MechUnitRecord &unit = units[i];
        // If several units are marked active, the last one in the list wins.
        if (unit.active == 1) {
            m_activeIndex = int(i);
            m_bodyActive = unit.type == 0;
        }
        // The page gets just two kinds: type 0 stays 0 and everything else becomes 1, so a unit of
        // type 3 is listed as 1.
        m_units << unitMap(panel::unitName(unit), unit.type == 0 ? 0 : 1, 0, 0, 0, 0);
    }
    // Guarantees at least one entry, which first() and m_units[0] below depend on.
    if (m_units.isEmpty())
        m_units << unitMap(QStringLiteral("Robot"), 0, 0, 0, 0, 0);
    // toMap() returns a copy, so the changed map has to be written back at the end. The current
    // coordinate, tool, work object and load go into the first entry whichever unit is active; the
    // others keep 0.
    QVariantMap first = m_units.first().toMap();
    first[QStringLiteral("coord")] = panel::coordIndexOf(m_monitor->jogCoordinate());
    // Keeps the low 16 bits, the same width in which setToolId sends an id.
    first[QStringLiteral("tool")] = m_monitor->currentToolId() & 0xFFFF;
    first[QStringLiteral("wobj")] = m_monitor->currentWobjId() & 0xFFFF;
    first[QStringLiteral("load")] = m_monitor->currentLoadId() & 0xFFFF;
    m_units[0] = first;
}

void CMechUnit::mechUnitChangedSlot(bool)
{
    writeLog<spdlog::level::trace>("CMechUnit::mechUnitChangedSlot, start");
    if (!m_monitor) {
        writeLog<spdlog::level::trace>("CMechUnit::mechUnitChangedSlot, end1");
        return;
    }
    // Has to come first: the brake and align flags below use the m_bodyActive it sets.
    rebuildUnitList();
    const int type = m_monitor->robotType();
    m_brakeOffered = (type == 4 || type == 4110) && m_bodyActive;
    m_cooperateOffered = m_monitor->isCooperationOffered() && !m_monitor->cooperationText().empty();
    m_alignOffered = type == 6 && m_bodyActive;
    // Emitted after the list and flags are complete, so a handler that calls the getters sees the
    // new state.
    emit mechUnitChanged();
    writeLog<spdlog::level::trace>("CMechUnit::mechUnitChangedSlot, end2");
}

// Needs both the monitor and the control service; without either, the flag stays and nothing is
// emitted or acknowledged.
void CMechUnit::cooperateChangedSlot(std::string text)
{
    if (!m_monitor || !m_control)
        return;
    m_cooperateOffered = m_monitor->isCooperationOffered() || !text.empty();
    emit cooperateChanged(m_cooperateOffered);
    m_control->acknowledgeCooperation(0);
}

// Sends the page the whole present state by running the change handlers by hand, so it need not
// wait for the controller to report a change.
void CMechUnit::refreshMechUnitUI()
{
    mechUnitChangedSlot(false);
    emit mechLockStatusChanged(getMechLockStatus());
    emit singAreaHandleChanged(getSingAreaHandleVisible());
    emit dynamicBrakeStatusChanged(getDynamicBrakeStatus());
    cooperateChangedSlot(m_monitor ? m_monitor->cooperationText() : std::string());
}

// List and index come from the same rebuild, so they belong together. Both are cached: until
// mechUnitChangedSlot has run, the list is empty.
QVariantList CMechUnit::getMechUnitDatas() { return m_units; }
int CMechUnit::getActiveMechUnitIndex() { return m_activeIndex; }

// The name goes out as UTF-8, copied into the task.
bool CMechUnit::setActiveMechUnit(QString name)
{
    const std::string utf8 = name.toStdString();
    return waitOn(m_mechUnitService, [utf8](TarvixBusiness::IMechUnitService *s) { return s->activateUnit(utf8); });
}

bool CMechUnit::setCoord(int index)
{
    // The page counts in list positions, the service in coordinate types; rebuildUnitList converts
    // the other way with coordIndexOf.
    const int32_t type = panel::coordTypeOf(index);
    return waitOn(m_coordinate, [type](TarvixBusiness::ICoordinateService *s) { return s->setJogCoordinate(type); });
}

bool CMechUnit::setToolId(int id)
{
    // Without a value from narrowed() nothing is sent and the result is false. A plain cast would
    // turn 65537 into 1 and select a different tool.
    const auto v = panel::narrowed<uint16_t>(id);
    return v && waitOn(m_tool, [n = *v](TarvixBusiness::ITool *s) { return s->selectById(n); });
}

bool CMechUnit::setWobjId(int id)
{
    const auto v = panel::narrowed<uint16_t>(id);
    return v && waitOn(m_wobj, [n = *v](TarvixBusiness::IWobj *s) { return s->selectById(n); });
}

bool CMechUnit::setLoadId(int id)
{
    const auto v = panel::narrowed<uint16_t>(id);
    return v && waitOn(m_load, [n = *v](TarvixBusiness::ILoadService *s) { return s->selectById(n); });
}

// --- back to zero and switches -----------------------------------------------------------

bool CMechUnit::startBackZero()
{
    // The zero-point service is needed as well as the jog service, because movePress asks it
    // without a null test.
    if (!m_jog || !m_zeroPoint)
        return false;
    if (isBackZeroHeld())
        return true;   // already moving for this press
    // Copied to a local so that the start and stop tasks capture the service and not this proxy.
    TarvixBusiness::IJogService *jog = m_jog;
    // Held whatever the answer: a start answered false may have moved all the same.
    m_backZeroPress = m_line->press(movePress(this, HoldToRunKey::backToZero(), pendaraTr("回零"), m_zeroPoint,
                                              [jog] { return jog->backToZeroStart(); },
                                              [jog] { return jog->backToZeroStop(); }));
    // True means that the line took the press; the zero-point question and the controller's answer
    // come later.
    return m_backZeroPress != 0;
}

bool CMechUnit::stopBackZero()
{
    // Stops what the press sent; its stop follows the press on the line.
    if (m_backZeroPress)
        m_line->release(m_backZeroPress);
    // Forgetting the number makes a second stop harmless: if focus is lost first and the page
    // releases afterwards, only the first call reaches the line.
    m_backZeroPress = 0;
    return true;
}

bool CMechUnit::getSingAreaHandleVisible()
{
    // Offered for six-axis robots; only the low byte of the axis count is compared.
    return m_monitor && (m_monitor->robotAxisCount() & 0xFF) == 6;
}

bool CMechUnit::getSingAreaHandleStatus() { return m_jog && m_jog->singularAreaHandling(); }

bool CMechUnit::setSingAreaHandleStatus(bool status)
{
    const uint8_t v = status ? 1 : 0;
    return waitOn(m_jog, [v](TarvixBusiness::IJogService *s) { return s->setSingularAreaHandling(v); });
}

bool CMechUnit::getMechLockStatus() { return m_monitor && m_monitor->isMechLocked(); }

bool CMechUnit::setMechLockStatus(bool status)
{
    const uint8_t v = status ? 1 : 0;
    return waitOn(m_control, [v](TarvixBusiness::IControlService *s) { return s->setMechLock(v); });
}

// Cached by mechUnitChangedSlot, unlike the status getter below, which asks the monitor on each
// call.
bool CMechUnit::getDynamicBrakeVisible() { return m_brakeOffered; }
bool CMechUnit::getDynamicBrakeStatus() { return m_monitor && m_monitor->isDynamicBrakeOn(); }

bool CMechUnit::setDynamicBrakeStatus(bool status)
{
    const uint8_t v = status ? 1 : 0;
    return waitOn(m_control, [v](TarvixBusiness::IControlService *s) { return s->setDynamicBrake(v); });
}

bool CMechUnit::getCooperateVisible() { return m_cooperateOffered; }
// Cooperation counts as on exactly while the monitor's cooperation text is not empty.
bool CMechUnit::getCooperateStatus() { return m_monitor && !m_monitor->cooperationText().empty(); }

bool CMechUnit::setCooperateStatus(bool status)
{
    const uint8_t v = status ? 1 : 0;
    return waitOn(m_control, [v](TarvixBusiness::IControlService *s) { return s->setCooperation(v); });
}

bool CMechUnit::getAlignVisible() { return m_alignOffered; }

// --- align ------------------------------------------------------------------------------

int CMechUnit::getToolId()
{
    return m_monitor ? (m_monitor->currentToolId() & 0xFFFF) : 0;
}

// The order of the targets is a contract with startAlign, which takes the position in this list as
// its coord argument.
QStringList CMechUnit::getAlignCoordDatas()
{
    if (!m_tool || !m_monitor)
        return {};
    const uint16_t tool = uint16_t(m_monitor->currentToolId() & 0xFFFF);
    TarvixBusiness::ToolRecord record{};
    // Preset to 1 so that the flange target stays out if toolRecord leaves the record unfilled.
    record.robotHold = 1;
    m_tool->toolRecord(tool, &record);
    QStringList targets{QCoreApplication::translate("Pendara", "世界坐标系"),
                        QCoreApplication::translate("Pendara", "基坐标系"),
                        QCoreApplication::translate("Pendara", "工件坐标系")};
    // Added last, so that leaving it out does not shift the positions of the other three.
    if (record.robotHold == 0)
        targets << QCoreApplication::translate("Pendara", "法兰坐标系");
    return targets;
}

bool CMechUnit::startAlign(int coord)
{
    if (!m_jog || !m_zeroPoint)
        return false;
    // Codes by position in getAlignCoordDatas: position 1 sends 2 and position 3, the flange,
    // sends -1. A position outside 0 to 3 sends 0.
    static const int32_t codes[] = {5, 2, 4, -1};
    const int32_t code = coord >= 0 && coord < 4 ? codes[coord] : 0;
    // A repeated press keeps the running move and its target; another coord takes effect only
    // after endAlign.
    if (isAlignHeld())
        return true;
    TarvixBusiness::IJogService *jog = m_jog;
    m_alignPress = m_line->press(movePress(this, HoldToRunKey::align(), pendaraTr("姿态校准"), m_zeroPoint,
                                           [jog, code] { return jog->alignStart(code); },
                                           [jog] { return jog->alignEnd(1); }));
    return m_alignPress != 0;
}

bool CMechUnit::endAlign()
{
    if (m_alignPress)
        m_line->release(m_alignPress);
    // As in stopBackZero, clearing the number turns a repeated release into a no-op.
    m_alignPress = 0;
    return true;
}

int CMechUnit::pendingStopCount() const
{
    return m_line->pendingStops();
}

// --- independent axes --------------------------------------------------------------------

namespace {
// The independent axes' read and reset: what either refused stands until it goes through.
MessageKey indAxisReadSaid() { return MessageKey("independentAxes/read"); }
// A key of its own, so that a successful read does not withdraw a message about the reset.
MessageKey indAxisResetSaid() { return MessageKey("independentAxes/reset"); }
} // namespace

// Fills the configuration, data and active flags held as members. False means a step was refused
// or the service is absent; both service answers tested here count 0 as success.
bool CMechUnit::refreshIndAxleDatas()
{
    if (!m_indAxis)
        return false;
    if (m_indAxis->configAvailable() != 0) {
        popErrorMessage(indAxisReadSaid(), ToPrintInfo, pendaraTr("获取独立轴配置信息失败，请重试"));
        return false;
    }
    m_indAxis->readConfig(m_indAxisConfig.get(), m_indAxisData.get());
    // 14 is the length of m_indAxisActive and has to change with it.
    if (m_indAxis->activeFlags(m_indAxisActive, 14) != 0) {
        popErrorMessage(indAxisReadSaid(), ToPrintInfo, pendaraTr("系统繁忙，请重试！"));
        return false;
    }
    return true;
}

QVariantList CMechUnit::getIndAxleDatas()
{
    // Shared between this function and the task, so the buffer lives until both have let go of it.
    auto joints = std::make_shared<TarvixBusiness::JointPosition>();
    std::memset(joints.get(), 0, sizeof *joints);
    TarvixBusiness::ICoordinateService *coordinate = m_coordinate;
    const bool ok = runAndWait([this, coordinate, joints] {
        if (!refreshIndAxleDatas() || !coordinate)
            return false;
        if (!coordinate->currentJointPosition(*joints)) {
            popErrorMessage(indAxisReadSaid(), ToPrintInfo, pendaraTr("获取关节角信息失败"));
            return false;
        }
        return true;
    }, "Wait");
    // The message raised by the failed step stays up, and the row-to-joint table of the last good
    // read is left untouched.
    if (!ok)
        return {};
    withdrawMessages(indAxisReadSaid());

    // One 14-slot array: the 8 body joints first, then the 6 external ones, so ext[0] lands in
    // slot 8.
    double record[14];
    std::copy(joints->joint, joints->joint + 8, record);
    std::copy(joints->ext, joints->ext + 6, record + 8);
    const int axisCount = m_monitor ? m_monitor->robotAxisCount() : 0;
    const panel::IndAxisListing listing =
        panel::listIndependentAxes(*m_indAxisConfig, axisCount, record, m_indAxisActive);
    for (const QString &skipped : listing.skipped)
        writeLog<spdlog::level::warn>("CMechUnit::getIndAxleDatas, skipped: {}", skipped);

    m_indAxisCount = 0;
    QVariantList rows;
    for (const panel::IndAxisRow &row : listing.rows) {
        // Remembers the joint behind each row, because the page sends its reset choices back by
        // row.
        m_indAxisJoints[m_indAxisCount++] = row.jointIndex;
        // Wrapped in a QVariant so that the four texts stay together as one row.
        rows << QVariant(QStringList{row.unitName, row.axisName,
                                     QCoreApplication::translate("Pendara", row.active ? "是" : "否"),
                                     QString::fromStdString(TarvixUtil::DoubleToString(row.jointValue, 3))});
    }
    return rows;
}

void CMechUnit::executeIndAxleReset(QVariantList resetTypes)
{
    // The choices have to match the last table row for row; with a different count they could hit
    // the wrong joints, so nothing is done.
    if (resetTypes.size() != m_indAxisCount)
        return;
    bool any = false;
    // Only the value 1 asks for a reset; other values leave the axis alone.
    for (const QVariant &type : resetTypes)
        any = any || type.toInt() == 1;
    if (!any) {
        popErrorMessage(indAxisResetSaid(), ToPrintInfo | ToTip, pendaraTr("未选择任何独立轴进行复位, 请点击复位方式进行配置"));
        return;
    }
    // Turns rows into joint slots: if rows 0 and 1 stand for joints 8 and 9 and the choices are 0
    // and 1, only request[9] becomes 1. The range test keeps a negative or too large joint index
    // from writing outside the array.
    std::array<uint8_t, 14> request{};
    for (int i = 0; i < m_indAxisCount; ++i)
        if (resetTypes.at(i).toInt() == 1 && m_indAxisJoints[i] >= 0 && m_indAxisJoints[i] < 14)
            request[std::size_t(m_indAxisJoints[i])] = 1;
    if (!m_indAxis)
        return;
    TarvixBusiness::IIndAxisService *service = m_indAxis;
    // The array is captured by value, so the task has its own copy; an answer of 0 means success.
    const bool done = runAndWait([service, request] { return service->resetAxes(request.data()) == 0; }, "Wait");
    if (done) {
        withdrawMessages(indAxisResetSaid());
        // Sent only after an accepted reset.
        emit sigResetCombox();
    }
}
