#pragma once

namespace Pendara {

// The program's Qt application attributes, in their fixed order: software OpenGL, no shader
// disk cache, shared OpenGL contexts, native windows. Call before the application object
// exists (the benchmarks give their minimal windows the same).
void setApplicationAttributes();

} // namespace Pendara
