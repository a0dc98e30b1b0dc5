#pragma once

#include <TarvixBusiness/IConnection.h>

#include <QObject>

#include <memory>

class CBodyProxy;
class CBootProxy;
class CLogProxy;
class CLoginProxy;
class CBottomProxy;
class CGlobalTipPopup;
class CHeaderProxy;
class CPositionInfoBar;
class CPrintInfoBar;
class CStateProxy;
class CControlPanel;
class CFuncSafePasswardProxy;
class CtrlAuthorityProxy;
class VirtualPanelProxy;
class CTPConfig;
class CTranslator;
class FileDialogProxy;
class QQmlApplicationEngine;

// Creates and owns the shell's proxies, loads the root QML into the one engine and handles
// the engine's quit request.
class QQuickWindow;

class CMainWindow : public QObject
{
    Q_OBJECT

public:
    CMainWindow();
    ~CMainWindow() override;

    // Second construction step: message handler, QML singleton, root QML. Throws
    // std::runtime_error when the context hands out no application engine.
    void init();

    Q_INVOKABLE void processAferMainWindowLoadOver();
    // The boot screen has given way to the main item: after its next frame the fonts' pages
    // read during the boot are let go.
    Q_INVOKABLE void processAfterBootScreen();
    // The glyph warm-up after the boot has drawn its last line: the fonts' pages it read are
    // let go too (the glyphs it made stay in the glyph caches). The caches give back the
    // programs they grew with, but for those the warm-up grew: the messages' fonts, which grow
    // again with new messages. Then the modules only some pages import are loaded.
    Q_INVOKABLE void processAfterGlyphWarmUp();
    // Just before the warm-up's first line: the glyph caches' glyph counts are marked.
    Q_INVOKABLE void processBeforeGlyphWarmUp();

    // The same way out as the window's close button: the engine's quit request.
    void requestQuit();

    // How often, and how long each time, the exit waits for the connection to close (within
    // the end's deadline).
    static constexpr int kCloseWaitReads = 10;
    static constexpr int kCloseWaitStepMs = 100;

private slots:
    void exitProgram();
    void onConnectionStatusChanged(TarvixBusiness::ControllerConnectionStatus status);

private:
    // The link's close at the end, waited for up to the end's deadline.
    static void closeLinkForExit(TarvixBusiness::IConnection* connection);

private:
    // The program's window, once the QML has made it; null before or when it failed.
    QQuickWindow* quickWindow() const;
    void releaseFontPagesAfterNextFrame(QQuickWindow* window);

    // Declaration order decides the order of release (reverse). The shell's other proxies
    // take their places here as they are built.
    std::shared_ptr<CBodyProxy> m_body;
    std::shared_ptr<CHeaderProxy> m_header;
    std::shared_ptr<CBottomProxy> m_bottom;
    std::shared_ptr<CBootProxy> m_boot;
    std::shared_ptr<CPrintInfoBar> m_printInfo;
    std::shared_ptr<CGlobalTipPopup> m_globalTip;
    std::shared_ptr<CLoginProxy> m_login;
    std::shared_ptr<CLogProxy> m_log;
    std::shared_ptr<CStateProxy> m_state;
    std::shared_ptr<VirtualPanelProxy> m_virtualPanel;
    std::shared_ptr<CtrlAuthorityProxy> m_authority;
    std::shared_ptr<CControlPanel> m_controlPanel;
    std::shared_ptr<CPositionInfoBar> m_positionInfo;
    std::shared_ptr<CFuncSafePasswardProxy> m_funcSafePassward;
    std::shared_ptr<FileDialogProxy> m_fileDialog;
    std::shared_ptr<CTranslator> m_translator;
    std::shared_ptr<CTPConfig> m_config;

    TarvixBusiness::IConnection* m_connection = nullptr; // not owned
    QQmlApplicationEngine* m_engine = nullptr;
};

// Sends Qt's own messages into the default log as "v:<text>".
void pendaraMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message);
