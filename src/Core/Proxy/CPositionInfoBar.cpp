/*
 * Turns the monitor service's numbers into the texts of a position bar and passes its change
 * signals on to QML. The signals for a new format or match status carry no values, so a listener
 * asks the getters again. getPositions decides in two steps: the position format picks joint or
 * Cartesian output, and for Cartesian the match between tool and work object decides whether
 * values or a message appear. The getters have fallbacks for an absent service, so they can be
 * called without a controller.
 */
#include "CPositionInfoBar.h"
#include "PendaraTr.h"

#include <RunAndWait.h>

#include <Ambrel/GlobalContext.h>
#include <TarvixBusiness/ICoordinateService.h>
#include <TarvixBusiness/IController.h>
#include <TarvixBusiness/IMonitor.h>
#include <TarvixBusiness/IProject.h>
#include <TarvixBusiness/ITool.h>

#include <QQmlContext>
#include <QQmlEngine>

#include <algorithm>
#include <string>

namespace {

QStringList defaultPositions()
{
    return {QStringLiteral("J1:0.000"), QStringLiteral("J2:0.000"), QStringLiteral("J3:0.000"),
            QStringLiteral("J4:0.000"), QStringLiteral("J5:0.000"), QStringLiteral("J6:0.000")};
}

QString fixed3(double value)
{
    // Fixed notation with three decimals: 12.5 becomes "12.500".
    return QString::number(value, 'f', 3);
}

} // namespace

CPositionInfoBar::CPositionInfoBar(QObject *parent)
    : GProxyBase(parent)
{
    qRegisterMetaType<TarvixBusiness::PosFormat>("TarvixBusiness::PosFormat");
    qRegisterMetaType<TarvixBusiness::ToolWobjMatchStatus>("TarvixBusiness::ToolWobjMatchStatus");
    qRegisterMetaType<std::string>("std::string");

    m_controller = g_pContext->GetController();
    if (m_controller) {
        m_coordinate = TarvixBusiness::business<TarvixBusiness::ICoordinateService>(
            m_controller, TarvixBusiness::Service_Coordinate);
        m_monitor = TarvixBusiness::business<TarvixBusiness::IMonitor>(m_controller, TarvixBusiness::Service_Monitor);
        if (m_monitor) {
            using TarvixBusiness::IMonitor;
            connect(m_monitor, &IMonitor::posFormatChanged, this, [this] { emit posFormatChanged(); });
            connect(m_monitor, &IMonitor::toolWobjMatchStatusChanged, this,
                    [this] { emit toolWobjMatchStatusChanged(); });
            connect(m_monitor, &IMonitor::currentPositionChanged, this, &CPositionInfoBar::currentPositionChanged);
            connect(m_monitor, &IMonitor::mechUnitStatusChanged, this, &CPositionInfoBar::mechUnitStatusChanged);
        }
        m_project = TarvixBusiness::business<TarvixBusiness::IProject>(m_controller, TarvixBusiness::Service_Project);
        if (m_project) {
            connect(m_project, &TarvixBusiness::IProject::loadRPFileNameChanged, this, [this](std::string name) {
                // The name is taken in the local 8-bit encoding, as in getLoadRPFileName; the two
                // must agree, or one file could show under two names.
                emit sigLoadRPFileNameChanged(QString::fromLocal8Bit(name.data(), int(name.size())));
            });
        }
    }

    engine()->rootContext()->setContextProperty(QStringLiteral("_positonInfo"), this);
}

QString CPositionInfoBar::getLoadRPFileName()
{
    if (!m_project)
        return QString();
    const std::string name = m_project->loadedRPFileName();
    return QString::fromLocal8Bit(name.data(), int(name.size()));
}

CPositionInfoBar::~CPositionInfoBar()
{
    m_coordinate = nullptr;
    m_monitor = nullptr;
    m_controller = nullptr;
    m_project = nullptr;
}

QString CPositionInfoBar::getPosFormat()
{
    if (!m_monitor)
        return pendaraTr("关节");
    switch (m_monitor->positionFormat()) {
    case TarvixBusiness::PosFormat_Base: return pendaraTr("基");
    case TarvixBusiness::PosFormat_Flange: return pendaraTr("法兰");
    case TarvixBusiness::PosFormat_Wobj: return pendaraTr("工件");
    case TarvixBusiness::PosFormat_World: return pendaraTr("世界");
    // The joint format and unknown values end here together, with the same answer as without a
    // monitor.
    default: return pendaraTr("关节");
    }
}

int CPositionInfoBar::getPosFormatIndex()
{
    if (!m_monitor)
        return -1;
    // These numbers mirror the cases of setPosFormat and have to change with them. The joint
    // format has no number, so it gives -1.
    switch (m_monitor->positionFormat()) {
    case TarvixBusiness::PosFormat_World: return 0;
    case TarvixBusiness::PosFormat_Base: return 1;
    case TarvixBusiness::PosFormat_Wobj: return 2;
    case TarvixBusiness::PosFormat_Flange: return 3;
    default: return -1;
    }
}

QStringList CPositionInfoBar::getPositions()
{
    if (!m_monitor)
        return defaultPositions();

    const TarvixBusiness::PosFormat format = m_monitor->positionFormat();
    // Only the low byte counts, so 0x106 is read as 6, and the result cannot be negative in the
    // loop bound below.
    const int axes = m_monitor->displayedAxisCount() & 0xFF;
    // Room for a whole joint record, whatever the query fills; only the first eight count.
    double values[kPositionRecordValues] = {};
    m_monitor->currentDisplayPosition(values);

    if (format == TarvixBusiness::PosFormat_Joint) {
        // No axes would give an empty list, so the six zero joints are shown instead.
        if (axes == 0)
            return defaultPositions();
        QStringList out;
        const int shown = std::min(axes, int(kMaxShownAxes));
        for (int i = 0; i < shown; ++i)
            out << QStringLiteral("J%1:%2").arg(i + 1).arg(fixed3(values[i]));
        return out;
    }

    // Reached for the formats other than joint, whose values are shown only when tool and work
    // object fit together. A mismatch gives a single message in place of six entries, so a reader
    // of the list must not count on its length.
    switch (m_monitor->toolWobjMatchStatus()) {
    case TarvixBusiness::Match_Ok: {
        static const char *const names[] = {"X", "Y", "Z", "A", "B", "C"};
        QStringList out;
        for (int i = 0; i < 6; ++i)
            out << QStringLiteral("%1 %2").arg(QLatin1String(names[i]), fixed3(values[i]));
        return out;
    }
    case TarvixBusiness::Match_TypeMismatch:
        return {pendaraTr("当前工具与工件类型不匹配，无法显示当前位置")};
    case TarvixBusiness::Match_AttributeWrong:
        return {pendaraTr("工件中夹持属性或固定属性设置有误，无法显示当前位置")};
    default:
        return defaultPositions();
    }
}

bool CPositionInfoBar::setPosFormat(int index)
{
    if (!m_coordinate)
        return false;
    // World stands for index 0 and for whatever lies outside 1 to 3, so passing back the -1 of
    // getPosFormatIndex selects World.
    TarvixBusiness::PosFormat format = TarvixBusiness::PosFormat_World;
    switch (index) {
    case 1: format = TarvixBusiness::PosFormat_Base; break;
    case 2: format = TarvixBusiness::PosFormat_Wobj; break;
    case 3: format = TarvixBusiness::PosFormat_Flange; break;
    default: break;
    }
    TarvixBusiness::ICoordinateService *coordinate = m_coordinate;
    return runAndWait([coordinate, format] { return coordinate->setPositionFormat(format); });
}

bool CPositionInfoBar::getRobHold()
{
    // True, the same answer as for a nonzero robotHold, is given whenever the tool cannot be
    // looked up.
    if (!m_monitor)
        return true;
    // The id is cut to its low 16 bits: 65537 would ask for tool 1.
    const uint16_t toolNo = uint16_t(m_monitor->currentToolId() & 0xFFFF);
    auto *tools = TarvixBusiness::business<TarvixBusiness::ITool>(m_controller, TarvixBusiness::Service_Tool);
    if (!tools)
        return true;
    TarvixBusiness::ToolRecord record{};
    // Set before the query, so a record whose field the service leaves untouched still gives true.
    record.robotHold = 1;
    if (!tools->toolRecord(toolNo, &record))
        return true;
    return record.robotHold != 0;
}
