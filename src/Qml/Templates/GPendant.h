#pragma once

#include "quorbelglobal.h"

namespace Pendara {

// True on the hand-held pendant, false on the PC teach pendant.  The platform decides by
// default (the pendant runs Linux, the PC Windows); PENDARA_IS_PENDANT=1 or 0 overrides it,
// so that both branches can be run and tested on one machine.
QUORBEL_EXPORT bool isPendant();

} // namespace Pendara
