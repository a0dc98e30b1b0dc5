#pragma once

// The simulated controller with its FTP store served on loopback by a real FTP server, as the
// technology tests need it: the sandbox's store and working folders (the working folder is
// the current one), the tests' FTP account, the controller connected, and every message of
// the message bar collected.

#include <FtpTestServer.h>
#include <SimTestSupport.h>
#include <Simulator/FtpStore.h>
#include <TarvixLog/Knobs.h>
#include <TarvixLog/PrintInfo.h>
#include <TarvixUtil/Ftp.h>

#include <QDir>
#include <QObject>
#include <QStringList>

class ControllerFtpFixture : public QObject
{
public:
    static constexpr const char* Password = "Vc-81qz";

    QString store, work;
    FtpTestServer server;
    QStringList messages;

    // False (with `error`) when any part could not start.
    bool start(QString* error)
    {
        const QString sandbox = QString::fromLocal8Bit(qgetenv("PENDARA_SANDBOX"));
        if (sandbox.isEmpty())
            return fail(error, "no sandbox");
        store = sandbox + "/store";
        work = sandbox + "/work";
        if (!resetFolders())
            return fail(error, "sandbox folders");
        qputenv("PENDARA_FTP_PASSWORD", Password);
        if (!server.start(store, "robot", Password))
            return fail(error, server.error());
        useServerPort(server.port());
        if (!simtest::start())
            return fail(error, "simulator");
        TarvixLog::knobs::registerAllMetaTypes();
        TarvixLog::PrintInfo::getInstance()->setDelivery(TarvixLog::PrintInfo::Delivery::Single);
        connect(TarvixLog::PrintInfo::getInstance(), &TarvixLog::PrintInfo::printInfoSignal, this,
                [this](TarvixLog::PrintInfo::InfoType, std::string text) { messages << QString::fromStdString(text); });
        return true;
    }

    // Empties the store (keeping its TecParameter folder) and the working folder (keeping its
    // tmp folder), and makes the working folder current again.
    bool resetFolders()
    {
        QDir(store).removeRecursively();
        QDir(work).removeRecursively();
        sim::ftp::setStoreRoot(store);
        return QDir().mkpath(store + "/TecParameter") && QDir().mkpath(work + "/tmp") && QDir::setCurrent(work);
    }

    // The controller's FTP port (7777) is reached at `port` on loopback.
    static void useServerPort(int port)
    {
        ftp::client_settings settings = ftp::get_client_settings();
        settings.portMap[7777] = port;
        settings.loopbackOnly = true;
        settings.timeoutMs = 10000;
        ftp::set_client_settings(settings);
    }

    bool said(const QString& text) const
    {
        for (const QString& m : messages)
            if (m.contains(text))
                return true;
        return false;
    }
    bool waitSaid(const QString& text) { return simtest::waitUntil([&] { return said(text); }, 10000); }
    // Empties `messages` once everything said before has arrived: the channel delivers in
    // order, so a marker sent now comes after what an earlier case said.
    bool clearMessages()
    {
        static int n = 0;
        const QString marker = QStringLiteral("-- marker %1 --").arg(++n);
        TarvixLog::PrintInfo::getInstance()->addPendingMessage(TarvixLog::PrintInfo::Information, marker.toStdString());
        const bool arrived = waitSaid(marker);
        messages.clear();
        return arrived;
    }

private:
    static bool fail(QString* error, const QString& why)
    {
        if (error)
            *error = why;
        return false;
    }
};
