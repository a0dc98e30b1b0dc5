#include "CMainWindow.h"
#include "GlyphCaches.h"
#include "PageMemory.h"
#include "PageModules.h"
#include "AppFonts.h"

#include "Proxy/CBodyProxy.h"
#include "Proxy/CBootProxy.h"
#include "Proxy/CLogProxy.h"
#include "Proxy/CLoginProxy.h"
#include "Proxy/CGlobalTipPopup.h"
#include "Proxy/CHeaderProxy.h"
#include "Proxy/CPositionInfoBar.h"
#include "Proxy/CPrintInfoBar.h"
#include "Proxy/CStateProxy.h"
#include "Proxy/CTPConfig.h"
#include "Proxy/CTranslator.h"
#include "Proxy/ControlPanel/CControlPanel.h"
#include "Proxy/ControlPanel/CFuncSafePasswardProxy.h"
#include "Proxy/ControlPanel/CtrlAuthorityProxy.h"
#include "Proxy/ControlPanel/VirtualPanelProxy.h"

#include <HoldToRunLine.h>
#include "Proxy/FileDialogProxy.h"

#include <Ambrel/GlobalContext.h>
#include <LogHelper.h>
#include <TarvixBusiness/IController.h>

#include <QCoreApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QThread>
#include <QUrl>
#include <QtQml>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

void pendaraMessageHandler(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    switch (type) {
    case QtDebugMsg: writeLog<spdlog::level::debug>("v:{}", message); break;
    case QtWarningMsg: writeLog<spdlog::level::warn>("v:{}", message); break;
    case QtCriticalMsg: writeLog<spdlog::level::err>("v:{}", message); break;
    case QtFatalMsg: writeLog<spdlog::level::critical>("v:{}", message); break;
    case QtInfoMsg: writeLog<spdlog::level::info>("v:{}", message); break;
    default: writeLog<spdlog::level::trace>("v:{}", message); break;
    }
}

CMainWindow::CMainWindow()
    : QObject(nullptr)
{
    // Queued across the controller library's thread: an unregistered type would be dropped.
    qRegisterMetaType<TarvixBusiness::ControllerConnectionStatus>("TarvixBusiness::ControllerConnectionStatus");

    m_translator = std::make_shared<CTranslator>(this);
    // Before the layout configuration, which registers its check with the boot proxy.
    m_boot = std::make_shared<CBootProxy>(this);
    m_config = std::make_shared<CTPConfig>(this);
    // Before the header and the pages, which record the operator's actions through it.
    m_log = std::make_shared<CLogProxy>(this);
    m_header = std::make_shared<CHeaderProxy>(this);
    m_bottom = std::make_shared<CBottomProxy>(this);
    m_body = std::make_shared<CBodyProxy>(this);
    m_printInfo = std::make_shared<CPrintInfoBar>(this);
    m_globalTip = std::make_shared<CGlobalTipPopup>(this);
    m_login = std::make_shared<CLoginProxy>(this);
    m_state = std::make_shared<CStateProxy>(this);
    // The motion panels, in their fixed places after the state bar.
    m_controlPanel = std::make_shared<CControlPanel>(this);
    m_virtualPanel = std::make_shared<VirtualPanelProxy>(this);
    m_authority = std::make_shared<CtrlAuthorityProxy>(this);
    m_positionInfo = std::make_shared<CPositionInfoBar>(this);
    m_funcSafePassward = std::make_shared<CFuncSafePasswardProxy>(this);
    m_fileDialog = std::make_shared<FileDialogProxy>(this);

    if (TarvixBusiness::IController* controller = g_pContext->GetController()) {
        m_connection = TarvixBusiness::business<TarvixBusiness::IConnection>(
            controller, TarvixBusiness::Service_Connection);
        if (m_connection) {
            connect(m_connection, &TarvixBusiness::IConnection::connectionStatusChanged, this,
                    &CMainWindow::onConnectionStatusChanged);
        }
    }
}

CMainWindow::~CMainWindow()
{
    m_connection = nullptr;
    // The QML goes first: it uses the proxies, the pages and the plug-ins' objects, and the
    // plug-ins can only be unloaded once nothing of their QML is left.
    if (m_engine) {
        const QList<QObject*> roots = m_engine->rootObjects();
        qDeleteAll(roots);
    }
    m_config.reset();
    m_translator.reset();
    m_fileDialog.reset();
    m_funcSafePassward.reset();
    m_positionInfo.reset();
    m_controlPanel.reset();
    m_authority.reset();
    m_virtualPanel.reset();
    m_state.reset();
    m_log.reset();
    m_login.reset();
    m_globalTip.reset();
    m_printInfo.reset();
    m_boot.reset();
    m_bottom.reset();
    m_header.reset();
    m_body.reset();
}

void CMainWindow::init()
{
    qInstallMessageHandler(pendaraMessageHandler);
    qmlRegisterSingletonType(QUrl(QStringLiteral("qrc:/Qml/Singleton.qml")), "TPSingleton", 1, 0,
                             "Singleton");
    m_engine = qobject_cast<QQmlApplicationEngine*>(g_pContext->GetQmlEngin());
    if (!m_engine)
        throw std::runtime_error("the context has no application engine");
    m_engine->rootContext()->setContextProperty(QStringLiteral("_mainWindow"), this);
    m_engine->load(QUrl(QStringLiteral("qrc:/Qml/Main.qml")));
    connect(m_engine, &QQmlEngine::quit, this, &CMainWindow::exitProgram);
    // The pages let go of are gone: so are the programs their texts' caches grew with.
    connect(m_body.get(), &CBodyProxy::sigPageMemoryGivenBack, this,
            [this] { Pendara::releaseGlyphCachePrograms(quickWindow()); });
}

void CMainWindow::requestQuit()
{
    if (m_engine)
        emit m_engine->quit();
    else
        QCoreApplication::quit();
}

void CMainWindow::exitProgram()
{
    // One deadline for the whole end: no wait on a blocked controller call, here or in the
    // destructors after the event loop, goes past it.
    HoldToRunLine::beginEnd(HoldToRunLine::kEndMs);
    if (m_engine && !m_engine->rootObjects().isEmpty()) {
        if (auto* window = qobject_cast<QWindow*>(m_engine->rootObjects().first()))
            window->hide();
    }
    // Held presses end and their stops (and the enabling's end) are taken while the link is
    // still there; only then is it closed.
    if (m_virtualPanel)
        m_virtualPanel->releaseForExit(HoldToRunLine::kStopsAtQuitMs);
    if (m_connection)
        closeLinkForExit(m_connection);
}

void CMainWindow::closeLinkForExit(TarvixBusiness::IConnection* connection)
{
    // The close and the wait for the link to fall run on a thread of their own, which the
    // panel's thread waits for only up to the end's deadline: a close that never returns
    // keeps neither the window's thread nor the process.
    struct Closing {
        std::mutex mutex;
        std::condition_variable cv;
        bool done = false;
    };
    auto closing = std::make_shared<Closing>();
    std::thread([connection, closing] {
        if (connection->connectionStatus() == TarvixBusiness::ConnStatus_Connected)
            connection->closeConnection(1);
        for (int i = 0; i < kCloseWaitReads && connection->connectionStatus() != 0; ++i)
            QThread::msleep(kCloseWaitStepMs);
        std::lock_guard<std::mutex> lock(closing->mutex);
        closing->done = true;
        closing->cv.notify_all();
    }).detach();
    std::unique_lock<std::mutex> lock(closing->mutex);
    const int ms = HoldToRunLine::endMsLeft(HoldToRunLine::kEndMs);
    if (!closing->cv.wait_for(lock, std::chrono::milliseconds(ms), [&closing] { return closing->done; }))
        writeLog<spdlog::level::err>("CMainWindow, the link's close not done by the end's deadline: left to the controller");
}

void CMainWindow::onConnectionStatusChanged(TarvixBusiness::ControllerConnectionStatus status)
{
    writeLog<spdlog::level::trace>("CMainWindow::onConnectionStatusChanged, start");
    if (status == TarvixBusiness::ConnStatus_NotConnected)
        popWarningMessage(ToPrintInfo | ToTip, QCoreApplication::translate("Pendara", "控制器断开连接"));
    writeLog<spdlog::level::trace>("CMainWindow::onConnectionStatusChanged, end");
}

void CMainWindow::processAferMainWindowLoadOver()
{
    if (!m_engine || m_engine->rootObjects().isEmpty())
        return;
    writeLog<spdlog::level::info>("main window loaded");
    auto* window = qobject_cast<QQuickWindow*>(m_engine->rootObjects().first());
    if (!window)
        return;
    if (QObject* overlay = window->property("_q_QQuickOverlay").value<QObject*>())
        window->removeEventFilter(overlay);
    releaseFontPagesAfterNextFrame(window);
}

void CMainWindow::processAfterBootScreen()
{
    releaseFontPagesAfterNextFrame(quickWindow());
}

QQuickWindow* CMainWindow::quickWindow() const
{
    return m_engine && !m_engine->rootObjects().isEmpty()
               ? qobject_cast<QQuickWindow*>(m_engine->rootObjects().first())
               : nullptr;
}

void CMainWindow::processBeforeGlyphWarmUp()
{
    Pendara::markGlyphCaches(quickWindow());
}

void CMainWindow::processAfterGlyphWarmUp()
{
    Pendara::releaseApplicationFontPages();
    Pendara::releaseGlyphCachePrograms(quickWindow());
    Pendara::loadPageModules(m_engine);
    // What the strip and the modules' compilation let go of goes back before the operator
    // starts.
    Pendara::trimHeap();
}

// The first uses of the fonts' faces during the boot (the content's first frame, the first
// frame of the main item) read them whole; afterwards drawing needs only the pages of the
// glyphs it draws, which come back from the program's file when needed.
void CMainWindow::releaseFontPagesAfterNextFrame(QQuickWindow* window)
{
    if (!window)
        return;
    auto* once = new QObject(window);
    connect(window, &QQuickWindow::frameSwapped, once, [once] {
        Pendara::releaseApplicationFontPages();
        once->deleteLater();
    }, Qt::QueuedConnection);
}
