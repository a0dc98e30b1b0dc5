#pragma once

// The operator's words, shared by both plug-ins, for why the guard could not check the
// controller's file before the rename: appended to the plug-in's own sentence.

#include "ControllerFileGuard.h"

#include <LogHelper.h>
#include <PendaraTr.h>

#include <QString>

#include <functional>

inline QString notCheckedReason(const ControllerFileGuard::Result& r)
{
    if (r.lockRefused)
        return pendaraTr(",控制器的FTP服务不允许建立保存锁");
    if (r.shortCopy)
        return pendaraTr(",控制器发来的文件不完整");
    switch (r.failure) {
    case ftp::failure::too_slow: return pendaraTr(",传输过慢已中止");
    case ftp::failure::no_answer: return pendaraTr(",控制器无应答");
    case ftp::failure::stopped: return pendaraTr(",操作已取消");
    default: return QString();
    }
}

// What the waiting indicator says while a save waits for another pendant's: `waiting` holds
// "%1" for the seconds the wait may still last.  Back to the plain waiting text after it.
inline std::function<void(int)> lockWaitReport(const QString& waiting)
{
    return [waiting](int secondsLeft) {
        if (secondsLeft < 0)
            showWaitingMessage("Waiting");
        else
            showWaitingMessage("{}", waiting.arg(secondsLeft).toStdString());
    };
}
