/*
 * Creates the loggers and sets their level at start-up. The level comes from the version file
 * first: a debug version gets level 0, and otherwise the log-level file decides. Exceptions end
 * here and are reported through qDebug, so a logging failure does not stop the caller.
 */
#include "InitLog.h"

#include "IniReader.h"
#include "LogLevelFile.h"

#include <TarvixLog/TarvixLog.h>
#include <TarvixLog/VyxVersion.h>

#include <QDebug>

#include <spdlog/common.h>

#include <exception>

bool initLog()
{
    try {
        TarvixLog::createDefaultLogger();
        TarvixLog::createNetworkLogger();
        TarvixLog::createOperationLogger();
    } catch (const spdlog::spdlog_ex& ex) {
        qDebug().noquote() << "create logger failed, ex: " << ex.what();
        return false;
    } catch (const std::exception& e) {
        qDebug().noquote() << "create logger failed, e: " << e.what();
        return false;
    }
    return true;
}

void setLogLevel(int level)
{
    const auto applied = static_cast<spdlog::level::level_enum>(Pendara::effectiveLogLevel(level));
    if (auto log = TarvixLog::logger(TarvixLog::LOG_DEFAULT))
        log->set_level(applied);
    // spdlog filters at the logger and again at each sink, so both need the level for a message to
    // get through.
    for (int sink : {0, 1}) {
        if (auto s = TarvixLog::getSink(sink))
            s->set_level(applied);
    }
}

namespace {

void readAndApplyLogLevel()
{
    const std::string text =
        Pendara::readIniValue("TeachPadVersion", "Version", "***", "./TeachPadVersion.ini");
    // Without a readable file or a matching key the text parsed here is "***".
    const TarvixLog::VyxVersion version(text);
    if (version.isDebugVersion) {
        // Returning here also means that LogLevel.json is neither read nor created for a debug
        // version.
        setLogLevel(0);
        return;
    }
    setLogLevel(Pendara::loadLogLevelFile(QStringLiteral("./config/LogLevel.json")));
}

} // namespace

void InitLog::initLogLevel()
{
    try {
        readAndApplyLogLevel();
    } catch (const spdlog::spdlog_ex& ex) {
        qDebug().noquote() << "InitLog::initLogLevel, spdlog exception, ex: " << ex.what();
    } catch (const std::exception& e) {
        qDebug().noquote() << "InitLog::initLogLevel, std exception, e: " << e.what();
    } catch (...) {
        qDebug().noquote() << "InitLog::initLogLevel, exception";
    }
}
