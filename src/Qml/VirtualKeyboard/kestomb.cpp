#include "kestomb.h"
#include "keyboardlog_p.h"
#include "platforminputcontext.h"
#include "virtualkeyboardinputcontext.h"

#include <QtCore/QUrl>
#include <QtGui/QGuiApplication>
#include <QtGui/private/qguiapplication_p.h>
#include <QtQml/QQmlEngine>
#include <QtQml/qqml.h>
#include <qpa/qplatformintegration.h>

Q_LOGGING_CATEGORY(lcKeyboard, "pendara.keyboard", QtInfoMsg)

namespace {

// Owned by the engine that asked for it.  Also its child, so that it goes with the engine
// even when the engine ends after the type registry has been torn down.
QObject *createInputContext(QQmlEngine *engine, QJSEngine *)
{
    auto *context = new VirtualKeyboardInputContext;
    context->setParent(engine);
    return context;
}

// Said once per process, so that a keyboard that can never open is noticed at start-up.
void reportInputContext()
{
    static bool reported = false;
    if (reported)
        return;
    reported = true;
    QPlatformIntegration *integration = QGuiApplicationPrivate::platformIntegration();
    QPlatformInputContext *context = integration ? integration->inputContext() : nullptr;
    if (qobject_cast<PlatformInputContext *>(context)) {
        qCInfo(lcKeyboard) << "on-screen keyboard: input context found";
    } else {
        qCWarning(lcKeyboard).nospace().noquote()
            << "on-screen keyboard: input context not found (QT_IM_MODULE is \""
            << QString::fromLocal8Bit(qgetenv("QT_IM_MODULE")) << "\"); the keyboard will not open";
    }
}

} // namespace

void Kestomb::registerTypes(const char *uri)
{
    reportInputContext();
    qmlRegisterSingletonType<VirtualKeyboardInputContext>(uri, 1, 0, "VKInputContext",
                                                          createInputContext);
    qmlRegisterType(QUrl(QStringLiteral("qrc:/Qml/InputPanel.qml")), uri, 1, 0, "GInputPanel");
    qmlRegisterModule(uri, 1, 0);
}
