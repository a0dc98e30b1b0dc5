#pragma once

// Runs work once on Qt's global thread pool while the calling (GUI) thread waits in a local
// event loop, without the message bar's waiting text: the page stays live meanwhile, so its
// stop button can end the work.

#include <PoolRun.h>

#include <QEventLoop>
#include <QFutureWatcher>

#include <utility>

namespace VisionCalibration {

template <typename F>
auto waitWithoutText(F work) -> decltype(work())
{
    using R = decltype(work());
    pendara::PoolRun<R> run(std::move(work));
    QFutureWatcher<R> watcher;
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    // After the connection, so that work already done still ends the loop.
    watcher.setFuture(run.future());
    if (!run.isFinished())
        loop.exec(QEventLoop::AllEvents);
    return run.result();
}

} // namespace VisionCalibration
