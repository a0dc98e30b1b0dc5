#pragma once

class QQuickItem;

namespace panel {

// The deepest, topmost visible and enabled item under `root` whose property "handleWheel"
// is true, or null.  The topmost child is visited first; `root` itself is not tested for
// visibility.
QQuickItem *findWheelTarget(QQuickItem *root);

} // namespace panel
