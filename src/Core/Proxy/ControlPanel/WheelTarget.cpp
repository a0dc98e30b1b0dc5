/*
 * Searches a Qt Quick item tree depth first, frontmost children before those behind, for an item
 * that says it handles the wheel.
 */
#include "WheelTarget.h"

#include <QQuickItem>

namespace panel {

QQuickItem *findWheelTarget(QQuickItem *root)
{
    if (!root)
        return nullptr;
    const QList<QQuickItem *> children = root->childItems();   // paint order
    for (int i = children.size() - 1; i >= 0; --i) {
        QQuickItem *child = children.at(i);
        // Skipping the child drops its whole subtree with it.
        if (!child->isVisible() || !child->isEnabled())
            continue;
        if (QQuickItem *hit = findWheelTarget(child))
            return hit;
    }
    return root->property("handleWheel").toBool() ? root : nullptr;
}

} // namespace panel
