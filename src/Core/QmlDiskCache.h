#pragma once

#include <QString>

namespace Pendara {

// Qt keeps the compiled QML in the user's cache folder under the application name, and the
// program's name carries its process id: every start would leave a cache of its own behind.
// This points Qt at one cache inside the program's own folder ("./cache/qml" of the working
// folder), reused by every start. A cache path already set in the environment is kept. Call
// before the QML engine exists; returns the folder in use.
QString useProgramQmlCache(const QString& folder = QStringLiteral("./cache/qml"));

} // namespace Pendara
