#pragma once

class QQmlEngine;

namespace Pendara {

// Loads the plug-ins of the QML modules that only some pages import (the home page does not),
// so that the first of those pages to show does not load them on its way to the screen. Meant
// for the boot's idle time; a module loaded once stays loaded.
void loadPageModules(QQmlEngine* engine);

} // namespace Pendara
