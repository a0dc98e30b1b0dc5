// Entry point of the pendant program: start-up and shutdown in their fixed order.

#include "AppFonts.h"
#include "ApplicationAttributes.h"
#include "CMainWindow.h"
#include "EndDeadline.h"
#include "InitLog.h"
#include "InstallLanguage.h"
#include "ProgramFolders.h"
#include "QmlDiskCache.h"
#include "QmlScriptEngine.h"
#include "TextureAtlas.h"
#include "QuitSignals.h"
#include "Resources.h"
#include "SingleInstance.h"
#include "StartupMessage.h"

#include <Ambrel/GlobalContext.h>
#include <CZondrel.h>
#include <LogHelper.h>
#include <TarvixLog/TarvixLog.h>

#include <QApplication>
#include <QCoreApplication>
#include <QTextCodec>
#include <QThread>
#include <QTranslator>

#include <exception>
#include <memory>
#include <new>

namespace {

// Shutdown: the window controller and its proxies go first, since they still log while they
// are destroyed; Qt's messages then go back to the standard handler, and only then is the
// log closed, so that nothing is written to a closed log and nothing is lost.
void shutdown(std::unique_ptr<CMainWindow>& mainWindow)
{
    mainWindow.reset();
    CZondrel::Instance()->releaseEngine();
    qInstallMessageHandler(nullptr);
    TarvixLog::shutdownLog();
}

// A stop request before the window controller exists ends the start at its next step.
int endStartOnRequest()
{
    writeLog<spdlog::level::info>("stop requested during start-up");
    TarvixLog::shutdownLog();
    qInfo("Pendara ended with 0");
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    // First of all, so that a stop request at any moment ends the program with 0 and its log.
    catchTerminationSignals();
    pendaraInitResources();

    if (!initLog())
        return -1;
    if (terminationRequested())
        return endStartOnRequest();
    InitLog::initLogLevel();
    if (terminationRequested())
        return endStartOnRequest();

    try {
        if (!g_pContext->InitContext()) {
            writeLog<spdlog::level::err>("context init failed");
            TarvixLog::shutdownLog();
            return -1;
        }
    } catch (const std::exception& e) {
        // The start goes on; every controller accessor then answers from a context that may
        // hand out nothing, and every caller copes with that.
        writeLog<spdlog::level::err>("exception, InitContext: {}", e.what());
    }
    if (terminationRequested())
        return endStartOnRequest();

    qputenv("QT_IM_MODULE", QByteArrayLiteral("tpvirtualkeyboard"));
    Pendara::useProgramQmlCache();
    Pendara::useQmlInterpreter();
    Pendara::useSmallTextureAtlas();
    Pendara::useModulesBesideProgram(Pendara::programFolder(argv[0]));

    Pendara::setApplicationAttributes();

    QCoreApplication::setOrganizationName(QStringLiteral("MARVESTO"));

    QApplication app(argc, argv);

    // Ctrl+C or a stop request: through the window's own way out once it exists; before that
    // the start ends at its next step (and any open message box closes).
    std::unique_ptr<CMainWindow> mainWindow;
    quitOnTerminationSignals(&app, [&mainWindow] {
        // The end's deadline counts from the request, whatever the end then meets.
        Pendara::exitPastEndDeadline(0);
        if (mainWindow)
            mainWindow->requestQuit();
        else
            QCoreApplication::quit();
    });
    if (terminationRequested())
        return endStartOnRequest();

    QTranslator translator;
    QString message;
    if (installLanguage(translator, message) <= LanguageFileMissing)
        showStartupMessage(message);
    if (terminationRequested())
        return endStartOnRequest();

    Pendara::SingleInstanceFailure lockFailure;
    const int multiOpen = checkMultiOpen(&lockFailure);
    if (multiOpen != 0) {
        writeLog<spdlog::level::warn>("checkMultiOpen return {}", multiOpen);
        // Only a lock held by another copy means "already running"; a lock that cannot be
        // taken (a folder of another user in its place, say) is told as what it is.
        showStartupMessage(
            multiOpen == Pendara::InstanceLockFailed
                ? QCoreApplication::translate("Pendara", "无法创建示教应用的运行锁：%1（%2），请检查该位置的所有者与权限！")
                      .arg(lockFailure.place, lockFailure.reason)
                : QCoreApplication::translate("Pendara", "已有示教应用正在运行，若要双开请拷贝一份副本！"));
        TarvixLog::shutdownLog();
        return -1;
    }

    const QString appName = QCoreApplication::applicationName() + QLatin1Char('(')
                            + QString::number(QCoreApplication::applicationPid()) + QLatin1Char(')');
    writeLog<spdlog::level::info>("appName: {}", appName);
    QCoreApplication::setApplicationName(appName);

    Pendara::setUpApplicationText(
        [](const QString& path) { writeLog<spdlog::level::err>("font load failed{}", path); });

    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));

    if (terminationRequested())
        return endStartOnRequest();
    mainWindow.reset(new (std::nothrow) CMainWindow);
    if (!mainWindow) {
        writeLog<spdlog::level::err>("new pMainWin failed");
        QThread::msleep(100);
        TarvixLog::shutdownLog();
        return -1;
    }
    try {
        mainWindow->init();
    } catch (const std::exception& e) {
        writeLog<spdlog::level::err>("MainWindow init failed: {}", e.what());
        QThread::msleep(100);
        shutdown(mainWindow);
        return -1;
    }

    if (terminationRequested()) {
        shutdown(mainWindow);
        qInfo("Pendara ended with 0");
        return 0;
    }

    const int result = app.exec();
    // The end began in the window's way out (or the signal's): what is left of it, and no
    // call that never returns, keeps the process.
    Pendara::exitPastEndDeadline(result);
    shutdown(mainWindow);
    // After the log is closed nothing logs any more; this line goes to standard error.
    qInfo("Pendara ended with %d", result);
    return result;
}
