#pragma once

// The simulated controller with its FTP store served on loopback, as the conveyor tests
// against the belt store need it: the sandbox's store and working folders, the FTP account
// of the tests, the controller connected, and every message of the message bar collected.

#include <FollowCraftFile.h>

#include <FtpTestServer.h>
#include <SimTestSupport.h>
#include <Simulator/FtpStore.h>
#include <TarvixLog/Knobs.h>
#include <TarvixLog/PrintInfo.h>
#include <TarvixUtil/FileSystem.h>
#include <TarvixUtil/Ftp.h>

#include <QDir>
#include <QObject>
#include <QStringList>

class ControllerFixture : public QObject
{
public:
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
        QDir(store).removeRecursively();
        QDir(work).removeRecursively();
        if (!QDir().mkpath(store + "/TecParameter") || !QDir().mkpath(work + "/tmp") || !QDir::setCurrent(work))
            return fail(error, "sandbox folders");
        sim::ftp::setStoreRoot(store);
        qputenv("PENDARA_FTP_PASSWORD", "Vc-81qz");
        if (!server.start(store, "robot", "Vc-81qz"))
            return fail(error, server.error());
        ftp::client_settings settings = ftp::get_client_settings();
        settings.portMap[7777] = server.port();
        settings.loopbackOnly = true;
        settings.timeoutMs = 10000;
        ftp::set_client_settings(settings);
        if (!simtest::start())
            return fail(error, "simulator");
        TarvixLog::knobs::registerAllMetaTypes();
        TarvixLog::PrintInfo::getInstance()->setDelivery(TarvixLog::PrintInfo::Delivery::Single);
        connect(TarvixLog::PrintInfo::getInstance(), &TarvixLog::PrintInfo::printInfoSignal, this,
                [this](TarvixLog::PrintInfo::InfoType, std::string text) { messages << QString::fromStdString(text); });
        return true;
    }

    // The controller's belt file holds these records.
    bool seed(const std::vector<FollowCraft::FollowCoorCfg>& records)
    {
        const int32_t version[3] = {4, 24, 6};
        TarvixUtil::tagFileInfo none;
        const std::string text = FollowCraft::FollowCraftFile::BuildText(records, "VR6", "V4R24C1", none, version);
        return TarvixUtil::WriteAllTextToFile((store + "/TecParameter/FollowCraftCaliCfg.dat").toStdString(), text);
    }

    bool said(const QString& text) const
    {
        for (const QString& m : messages)
            if (m.contains(text))
                return true;
        return false;
    }
    bool waitSaid(const QString& text) { return simtest::waitUntil([&] { return said(text); }, 10000); }

private:
    static bool fail(QString* error, const QString& why)
    {
        if (error)
            *error = why;
        return false;
    }
};
