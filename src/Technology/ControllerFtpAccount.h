#pragma once

// The controller's FTP account as both technology plug-ins reach it: port 7777, the user and
// the password of the settings PENDARA_FTP_USER and PENDARA_FTP_PASSWORD (the shell reads the
// same ones), with the controller's defaults when they are not set.

#include <QByteArray>

#include <string>

struct ControllerFtpAccount {
    int port = 7777;
    std::string user = "robot";
    std::string password = "123456";

    static ControllerFtpAccount fromSettings()
    {
        ControllerFtpAccount a;
        const QByteArray user = qgetenv("PENDARA_FTP_USER");
        const QByteArray password = qgetenv("PENDARA_FTP_PASSWORD");
        if (!user.isEmpty())
            a.user = user.toStdString();
        if (!password.isEmpty())
            a.password = password.toStdString();
        return a;
    }
};
