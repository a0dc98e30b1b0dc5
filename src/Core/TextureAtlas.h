#pragma once

namespace Pendara {

// The scene graph packs the small images into one texture, by default sized after the window
// (1024 x 512 for the pendant's 800 x 480: 2 MiB however few images are shown). The panel's
// images are mostly icons of 64 pixels or less, a few kilobytes each: a 512 x 256 texture (half
// a MiB) holds some dozens of them. An image that does not fit, and one of 256 pixels or more
// a side, gets a texture of its own, as large as the image and drawn the same. A size already
// set in the environment (QSG_ATLAS_WIDTH or QSG_ATLAS_HEIGHT) is kept. Call before the window
// exists.
void useSmallTextureAtlas();

} // namespace Pendara
