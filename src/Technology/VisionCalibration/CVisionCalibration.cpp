/*
 * Sets up and takes down the calibration plug-in's root object: it gives the shell a title, an
 * icon and a page address, and puts itself into the QML root context while it lives.
 */
#include "CVisionCalibration.h"

#include <Ambrel/GlobalContext.h>
#include <LogHelper.h>
#include <PendaraTr.h>

#include <QFileInfo>
#include <QQmlContext>
#include <QQmlEngine>

namespace VisionCalibration {

CVisionCalibration::CVisionCalibration(QObject *parent)
    : CPluginBase2(parent), m_qml(QStringLiteral("qrc:/VisionCalibration/View/VisionCalibration.qml"))
{
    title = pendaraTr("视觉标定");
    icon = QStringLiteral("../../resource/vision_calibration.svg");
    // Passes the run's progress texts on as a signal; the callback captures this object, which
    // owns m_func.
    m_func.run().setProgress([this](const QString &text) { emit sigSendCalibMsg(text); });
    if (QQmlEngine *engine = g_pContext->GetQmlEngin())
        engine->rootContext()->setContextProperty(QStringLiteral("_calib"), this);
}

CVisionCalibration::~CVisionCalibration()
{
    // Comes first, while m_func still exists: members are destroyed only after this body.
    stopOwnMotion();
    // The engine outlives the plug-in: leave no name behind that points at a freed object.
    if (QQmlEngine *engine = g_pContext->GetQmlEngin())
        engine->rootContext()->setContextProperty(QStringLiteral("_calib"), nullptr);
}

bool CVisionCalibration::PluginInit()
{
    writeLog<spdlog::level::trace>("({})", "PluginInit");
    return true;
}

QString CVisionCalibration::getQml() const
{
    writeLog<spdlog::level::trace>("func:{} ({}:{})", "getQml", QFileInfo(QStringLiteral(__FILE__)).fileName(),
                                   __LINE__);
    return m_qml;
}

} // namespace VisionCalibration
