// The floor the start-up benchmarks hold the program against: one empty 800 x 480 Qt Quick
// window in a process that links only Qt, with the program's own application attributes (their
// source is compiled in) and its application class. Started by the benchmarks, not by hand:
//   bench_MinimalWindow --first-frame   prints the milliseconds to its first frame
//   bench_MinimalWindow --memory        prints its memory a second after its first frame:
//                                       RSS, PSS, then heap, QML engine, fonts, libraries,
//                                       other (MiB)
#include "ApplicationAttributes.h"
#include "BenchProcess.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    if (mode != "--first-frame" && mode != "--memory") {
        std::fprintf(stderr, "usage: bench_MinimalWindow --first-frame | --memory\n");
        return 2;
    }
    Pendara::setApplicationAttributes();
    QApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData("import QtQuick 2.14\nimport QtQuick.Window 2.14\n"
                    "Window { width: 800; height: 480; visible: true; color: \"#1d2b3a\" }\n");
    auto* window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    if (!window)
        return 1;
    bool seen = false;
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
        if (seen)
            return;
        seen = true;
        if (mode == "--first-frame") {
            std::printf("%.3f\n", sinceStart.nsecsElapsed() / 1e6);
            std::fflush(stdout);
            QCoreApplication::exit(0);
            return;
        }
        QTimer::singleShot(1000, [] {
            const bench::ProcessMemory memory = bench::processMemory();
            const bench::MemoryByKind k = bench::memoryByKind();
            std::printf("%.1f %.1f %.1f %.1f %.1f %.1f %.1f\n", memory.rssMiB, memory.pssMiB, k.heap, k.qmlEngine,
                        k.fonts, k.libraries, k.other);
            std::fflush(stdout);
            QCoreApplication::exit(0);
        });
    }, Qt::QueuedConnection);
    QTimer::singleShot(30000, [] { QCoreApplication::exit(3); });
    return QCoreApplication::exec();
}
