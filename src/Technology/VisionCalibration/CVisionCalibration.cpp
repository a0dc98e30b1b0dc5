#include "CVisionCalibration.h"

#include <Ambrel/GlobalContext.h>
#include <LogHelper.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QQmlContext>
#include <QQmlEngine>

namespace VisionCalibration {

CVisionCalibration::CVisionCalibration(QObject *parent)
    : CPluginBase2(parent), m_qml(QStringLiteral("qrc:/VisionCalibration/View/VisionCalibration.qml"))
{
    title = QCoreApplication::translate("Pendara", "视觉标定");
    icon = QStringLiteral("../../resource/vision_calibration.svg");
    if (QQmlEngine *engine = g_pContext->GetQmlEngin())
        engine->rootContext()->setContextProperty(QStringLiteral("_calib"), this);
}

CVisionCalibration::~CVisionCalibration()
{
    // The engine outlives the plug-in: leave no name behind that points at a freed object.
    if (QQmlEngine *engine = g_pContext->GetQmlEngin())
        engine->rootContext()->setContextProperty(QStringLiteral("_calib"), nullptr);
}

QString CVisionCalibration::getQml() const
{
    writeLog<spdlog::level::trace>("func:{} ({}:{})", "getQml", QFileInfo(QStringLiteral(__FILE__)).fileName(),
                                   __LINE__);
    return m_qml;
}

} // namespace VisionCalibration
