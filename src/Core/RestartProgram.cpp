/*
 * Sends a restart through one replaceable function, with a detached process as the fallback while
 * none is set.
 */
#include "RestartProgram.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

#include <utility>

namespace Pendara {
namespace {

bool startDetachedCopy()
{
    QStringList arguments = QCoreApplication::arguments();
    // The first argument is the program itself, which startDetached() takes separately; left in,
    // the copy would receive it as an extra argument.
    if (!arguments.isEmpty())
        arguments.removeFirst();
    return QProcess::startDetached(QCoreApplication::applicationFilePath(), arguments);
}

RestartProgramFunction& currentFunction()
{
    static RestartProgramFunction function;
    return function;
}

} // namespace

bool restartProgram()
{
    const RestartProgramFunction& function = currentFunction();
    return function ? function() : startDetachedCopy();
}

void setRestartProgramFunction(RestartProgramFunction function)
{
    currentFunction() = std::move(function);
}

} // namespace Pendara
