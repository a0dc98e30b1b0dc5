#pragma once

#include <QString>

namespace Pendara {

// The folder of the running program's file (argv0 only where the system cannot say).
QString programFolder(const char* argv0);

// The build tree and the installed tree keep the QML modules in "../qml" and the Qt plug-ins
// (the keyboard's input context) in "../plugins", beside the program's folder. Adds those
// that exist to QML2_IMPORT_PATH and QT_PLUGIN_PATH, after any paths already set there, so
// that the program starts from either tree without an environment of its own. Call before
// the application object and the QML engine exist.
void useModulesBesideProgram(const QString& programFolder);

} // namespace Pendara
