/*
 * Sets process-wide Qt attributes ahead of the application object, because Qt settles the OpenGL
 * implementation and context sharing while constructing it.
 */
#include "ApplicationAttributes.h"

#include <QCoreApplication>

namespace Pendara {

void setApplicationAttributes()
{
    QCoreApplication::setAttribute(Qt::AA_UseOpenGLES, false);
    QCoreApplication::setAttribute(Qt::AA_UseSoftwareOpenGL, true);
    QCoreApplication::setAttribute(Qt::AA_DisableShaderDiskCache, true);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts, true);
    QCoreApplication::setAttribute(Qt::AA_NativeWindows, true);
}

} // namespace Pendara
