#include "PageModules.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QUrl>

namespace Pendara {

void loadPageModules(QQmlEngine* engine)
{
    if (!engine)
        return;
    // The project pages' table models. Compiling the component resolves its imports, which
    // loads their plug-ins; nothing is made from it.
    QQmlComponent modules(engine);
    modules.setData("import QtQml 2.14\nimport Qt.labs.qmlmodels 1.0\nQtObject {}\n",
                    QUrl(QStringLiteral("qrc:/Pendara/PageModules.qml")));
    if (modules.isError())
        qWarning("page modules: %s", qPrintable(modules.errorString()));
}

} // namespace Pendara
