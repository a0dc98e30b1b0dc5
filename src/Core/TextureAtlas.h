#pragma once

namespace Pendara {

// The scene graph packs the small images into one texture, by default sized after the window
// (1024 x 512 for the pendant's 800 x 480, 2 MiB however few images are shown). The panel's
// images are icons of a few kilobytes, some dozens on a page: a 512 x 256 texture (half a MiB)
// holds those of a page, and an image that no longer fits gets a texture of its own, drawn the
// same. A size already set in the environment (QSG_ATLAS_WIDTH or QSG_ATLAS_HEIGHT) is kept.
// Call before the window exists.
void useSmallTextureAtlas();

} // namespace Pendara
