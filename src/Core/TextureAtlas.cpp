/*
 * Sets the scene graph's atlas size through the environment; one variable already present leaves
 * both untouched, so sizes never mix.
 */
#include "TextureAtlas.h"

#include <QByteArray>

namespace Pendara {

void useSmallTextureAtlas()
{
    if (qEnvironmentVariableIsSet("QSG_ATLAS_WIDTH") || qEnvironmentVariableIsSet("QSG_ATLAS_HEIGHT"))
        return;
    qputenv("QSG_ATLAS_WIDTH", QByteArrayLiteral("512"));
    qputenv("QSG_ATLAS_HEIGHT", QByteArrayLiteral("256"));
}

} // namespace Pendara
