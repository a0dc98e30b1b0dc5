/*
 * Sets a process-wide default for the QML engine; either variable, even set but empty, suppresses
 * it.
 */
#include "QmlScriptEngine.h"

#include <QByteArray>
#include <QtGlobal>

namespace Pendara {

void useQmlInterpreter()
{
    if (qEnvironmentVariableIsSet("QV4_FORCE_INTERPRETER") || qEnvironmentVariableIsSet("QV4_JIT_CALL_THRESHOLD"))
        return;
    qputenv("QV4_FORCE_INTERPRETER", QByteArrayLiteral("1"));
}

} // namespace Pendara
