#pragma once

// Test fixture: real loggers writing below the test's sandbox folder, with a capture sink
// attached and the console kept quiet.  Shut down again when the fixture goes.

#include <TarvixLog/CaptureSink.h>
#include <TarvixLog/Knobs.h>
#include <TarvixLog/TarvixLog.h>

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>

#include <memory>

class LogSandbox
{
public:
    explicit LogSandbox(spdlog::level::level_enum defaultLevel = spdlog::level::trace)
    {
        const QString sandbox = qEnvironmentVariable("PENDARA_SANDBOX", QDir::tempPath());
        QDir().mkpath(sandbox);
        m_dir = std::make_unique<QTemporaryDir>(sandbox + "/log-XXXXXX");
        TarvixLog::knobs::setLogFolder((m_dir->path() + "/log/").toStdString());
        TarvixLog::createDefaultLogger()->set_level(defaultLevel);
        TarvixLog::getSink(TarvixLog::SINK_CONSOLE)->set_level(spdlog::level::off);
        m_capture = TarvixLog::CaptureSink::attach();
    }

    ~LogSandbox()
    {
        m_capture->detach();
        TarvixLog::shutdownLog();
    }

    LogSandbox(const LogSandbox &) = delete;
    LogSandbox &operator=(const LogSandbox &) = delete;

    bool isValid() const { return m_dir->isValid(); }
    QString path() const { return m_dir->path(); }
    TarvixLog::CaptureSink &capture() const { return *m_capture; }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::shared_ptr<TarvixLog::CaptureSink> m_capture;
};
