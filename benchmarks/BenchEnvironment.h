#pragma once
// The environment a benchmark of the QML screens runs in when nothing else is set: offscreen
// with the software scene graph, the build tree's QML modules and plug-ins.  Set before the
// application object exists; what the caller's environment sets is kept.

#include <QByteArray>
#include <QtGlobal>

namespace bench {

inline void useBuildTreeQmlDefaults()
{
    const auto keepOrSet = [](const char *name, const char *value) {
        if (qEnvironmentVariableIsEmpty(name))
            qputenv(name, QByteArray(value));
    };
    keepOrSet("QT_QPA_PLATFORM", "offscreen");
    keepOrSet("QT_QUICK_BACKEND", "software");
    keepOrSet("QML2_IMPORT_PATH", PENDARA_BENCH_QML_DIR);
    keepOrSet("QT_PLUGIN_PATH", PENDARA_BENCH_PLUGIN_DIR);
}

// The same, except that a platform the caller names (xcb, for a real window on X) keeps its
// own scene graph: only offscreen is the software one set.
inline void useBuildTreeQmlDefaultsOrTheCallersPlatform()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        useBuildTreeQmlDefaults();
    if (qEnvironmentVariableIsEmpty("QML2_IMPORT_PATH"))
        qputenv("QML2_IMPORT_PATH", QByteArray(PENDARA_BENCH_QML_DIR));
    if (qEnvironmentVariableIsEmpty("QT_PLUGIN_PATH"))
        qputenv("QT_PLUGIN_PATH", QByteArray(PENDARA_BENCH_PLUGIN_DIR));
}

} // namespace bench
