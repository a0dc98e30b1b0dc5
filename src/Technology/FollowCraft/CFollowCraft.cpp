/*
 * Publishes the belt page's backing object to QML as "_follow" and works as a thin layer between
 * that page and the belt store. A property writer puts the value in the store, then in the member
 * its getter returns, then emits the change signal, so a handler that reads the property back gets
 * the new value. The two encoder calculations parse the page's points, leave the arithmetic to
 * BeltCalibration, and answer with a return code plus signals carrying formatted values. The
 * monitor holds a plain pointer to the store, so the store has to be made first and destroyed
 * last.
 */
#include "CFollowCraft.h"

#include "Data/BeltCalibration.h"
#include "Data/CFollowFunc.h"
#include "Data/ControlRights.h"
#include "Monitor/CFollowCondition.h"

#include <Ambrel/GlobalContext.h>
#include <LogHelper.h>
#include <PendaraTr.h>
#include <Techora/Technology.h>

#include <QQmlContext>
#include <QQmlEngine>

namespace FollowCraft {

// The constructor subscribes to these names and the destructor unsubscribes from the same array; a
// name handled in one place alone would leave a callback holding a dangling this.
const char *const CFollowCraft::AuthorityEvents[4] = {"userChanged", "deviceModeChanged", "enableChanged",
                                                       "debugModeChanged"};

CFollowCraft::CFollowCraft(QObject *parent)
    : CPluginBase2(parent), m_qml(QStringLiteral("qrc:/FollowCraft/View/FollowCraft.qml")),
      m_store(std::make_unique<CFollowFunc>())
{
    title = pendaraTr("跟随工艺");
    icon = QStringLiteral("qrc:/FollowCraft/resource/follow.svg");
    if (QQmlEngine *engine = g_pContext->GetQmlEngin())
        engine->rootContext()->setContextProperty(QStringLiteral("_follow"), this);

    // Belt and vision monitoring
    m_monitor = new CFollowCondition(m_store.get(), this);
    // The callbacks run on the model library's event thread: they only emit, and Qt queues
    // the delivery to the page on the GUI thread.
    for (const char *name : AuthorityEvents)
        Technology::Event_Subscribe(name, [this](void *) { emit sigAuthorityChanged(); }, nullptr);
}

// The monitor is deleted by hand because, as a QObject child, it would otherwise go in the QObject
// base destructor, after m_store has already been destroyed with the members.
CFollowCraft::~CFollowCraft()
{
    writeLog<spdlog::level::trace>("func:{} ({}:{})", "~CFollowCraft", __FILE__, __LINE__);
    // Belt and vision monitoring: gone before the store its reader uses.
    delete m_monitor;
    m_monitor = nullptr;
    // Unsubscribing waits for a callback that is running, so none reaches a freed object.
    for (const char *name : AuthorityEvents)
        Technology::Event_Unsubscribe(name);
    // The engine outlives the plug-in: leave no name behind that points at a freed object.
    if (QQmlEngine *engine = g_pContext->GetQmlEngin())
        engine->rootContext()->setContextProperty(QStringLiteral("_follow"), nullptr);
}

bool CFollowCraft::PluginInit()
{
    writeLog<spdlog::level::trace>("({})", "PluginInit");
    return true;
}

QString CFollowCraft::getQml() const
{
    writeLog<spdlog::level::trace>("func:{} ({}:{})", "getQml", __FILE__, __LINE__);
    return m_qml;
}

// --- rights ----------------------------------------------------------------------------------

bool CFollowCraft::authority() const
{
    return ControlRights::granted();
}

int CFollowCraft::changeGate(const char *action) const
{
    return ControlRights::check(action);
}

// --- the selected belt's properties ------------------------------------------------------

QString CFollowCraft::encoderResolution() const
{
    return QString::number(m_store->getEncoderResolutionRatio(), 'f', 3);
}

// An unchanged type returns early, so it neither resets the boundary nor signals. For a disc (type
// 1) the boundary type is already 0 in the store when the signal goes out.
void CFollowCraft::setBeltType(int type)
{
    if (type == m_beltType)
        return;
    m_store->setBeltType(int16_t(type));
    m_beltType = type;
    // A disc has no straight or tilted boundary.
    if (type == 1)
        m_store->setBoundaryType(0);
    emit sigBeltTypeChanged(type);
}

void CFollowCraft::setEncoderId(int type)
{
    // Written and announced also when unchanged: the page re-reads the channel after it.
    m_store->setEncoderId(int16_t(type));
    m_encoderId = type;
    emit sigEncoderIdChanged(type);
}

void CFollowCraft::setDetectType(int type)
{
    if (type == m_detectType)
        return;
    m_store->setDetectType(int16_t(type));
    m_detectType = type;
    emit sigDetectTypeChanged(type);
}

void CFollowCraft::setCoorNum(int num)
{
    if (num == m_coorNum)
        return;
    m_store->setWobjCoorId(int16_t(num));
    m_coorNum = num;
    emit sigCoorNumChanged(num);
}

void CFollowCraft::setDataType(int type)
{
    if (type == m_dataType)
        return;
    m_store->setDataType(int16_t(type));
    m_dataType = type;
    emit sigDataTypeChanged(type);
}

namespace {

// Exact mirror of toTaughtPoint: the third coordinate travels as RobotZ. A field added to one has
// to be added to the other, or stored points no longer match those the page taught.
EncoderPoint toEncoderPoint(const BeltCalibration::TaughtPoint &p)
{
    EncoderPoint e;
    e.RobotX = p.x;
    e.RobotY = p.y;
    e.RobotZ = p.third;
    e.EncoderPos = p.encoder;
    return e;
}

BeltCalibration::TaughtPoint toTaughtPoint(const EncoderPoint &e)
{
    BeltCalibration::TaughtPoint p;
    p.x = e.RobotX;
    p.y = e.RobotY;
    p.third = e.RobotZ;
    p.encoder = e.EncoderPos;
    return p;
}

// An outcome without a text shows nothing, so callers may pass any outcome here.
void warnOutcome(BeltCalibration::Outcome o)
{
    const QString text = BeltCalibration::outcomeText(o);
    if (!text.isEmpty())
        OperationScope::warn(5, "{}", pendaraTr(text.toUtf8().constData()).toStdString());
}

} // namespace

int CFollowCraft::calEncoderRatio(const QVariant &point1, const QVariant &point2)
{
    writeLog<spdlog::level::trace>("func:{}", "calEncoderRatio");
    const OperationScope said(FollowCraftMessages::calibration("encoderRatio"));
    const auto p1 = BeltCalibration::parseTaughtPoint(point1);
    const auto p2 = BeltCalibration::parseTaughtPoint(point2);
    if (!p1 || !p2) {
        OperationScope::fail(5, "{}", pendaraTr("参数长度错误").toStdString());
        return -1;
    }
    // Stored before the calculation, so the two points stay in the store even when it ends in -2
    // or -3; the ratio is written on Ok alone.
    m_store->setEncoderPoints({toEncoderPoint(*p1), toEncoderPoint(*p2)});
    const auto r = BeltCalibration::encoderRatio(m_store->getBeltType(), *p1, *p2);
    switch (r.outcome) {
    case BeltCalibration::Outcome::Ok:
        break;
    case BeltCalibration::Outcome::TooClose:
        warnOutcome(r.outcome);
        return -2;
    case BeltCalibration::Outcome::TurnTooSmall:
        warnOutcome(r.outcome);
        return -3;
    // Nothing to calculate for this belt: 0 is returned, but no ratio is stored and no signal
    // sent.
    default:
        return 0;
    }
    m_store->setEncoderResolutionRatio(r.ratio);
    withdrawMessages(said.key());
    emit sigchangeEncoderDirection(r.forward());
    // The page gets the direction and the value separately. With r.ratio at -0.25 and forward()
    // false, the store keeps -0.25 while the page is sent false and 0.25.
    emit sigEncoderResValue(BeltCalibration::formatValue(r.forward() ? r.ratio : -r.ratio));
    return 0;
}

// Compares the new points with the ratio and the two points held in the store and changes none of
// them, so it can be repeated.
int CFollowCraft::calEncoderVerification(const QVariant &point1, const QVariant &point2)
{
    writeLog<spdlog::level::trace>("func:{}", "calEncoderVerification");
    const OperationScope said(FollowCraftMessages::calibration("encoderVerification"));
    const auto p1 = BeltCalibration::parseTaughtPoint(point1);
    const auto p2 = BeltCalibration::parseTaughtPoint(point2);
    if (!p1 || !p2) {
        OperationScope::fail(5, "{}", pendaraTr("参数长度错误").toStdString());
        return -1;
    }
    EncoderPara stored;
    if (m_store->getEncoderPara(stored) != 0)
        return -1;
    const auto r = BeltCalibration::verifyEncoderRatio(
        m_store->getBeltType(), *p1, *p2, stored.EncoderResolutionRatio,
        toTaughtPoint(stored.Points[0]), toTaughtPoint(stored.Points[1]));
    using BeltCalibration::formatValue;
    switch (r.outcome) {
    case BeltCalibration::Outcome::Ok:
        // Parallel chords leave the disc centre unknown: shown as the number 0.
        emit sigEncoderVerValue(formatValue(r.resolution), formatValue(r.error),
                                r.deviation ? QVariant(formatValue(*r.deviation)) : QVariant(0.0));
        withdrawMessages(said.key());
        return 0;
    case BeltCalibration::Outcome::PageChordDegenerate:
    case BeltCalibration::Outcome::StoredChordDegenerate:
        // The resolution and error are still shown, with 0 for the deviation. Parallel chords
        // under Ok show 0 as well, so the return value, -1 here, tells the two apart.
        emit sigEncoderVerValue(formatValue(r.resolution), formatValue(r.error), QVariant(0.0));
        warnOutcome(r.outcome);
        return -1;
    // Counts as success without sigEncoderVerValue, so a caller must not wait for the signal after
    // a 0.
    case BeltCalibration::Outcome::NotCalibratable:
        return 0;
    default:
        warnOutcome(r.outcome);
        return -1;
    }
}

} // namespace FollowCraft
