#pragma once

// A QML object by its object name, searched in the object tree and in the item tree: the
// items that a Repeater or a Loader makes hang in the item tree only.

#include <QObject>
#include <QQuickItem>
#include <QString>

inline QObject *findInItemTree(QObject *root, const QString &name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QObject *child : root->children())
        if (QObject *o = findInItemTree(child, name))
            return o;
    if (auto *item = qobject_cast<QQuickItem *>(root))
        for (QQuickItem *child : item->childItems())
            if (child->parent() != root)
                if (QObject *o = findInItemTree(child, name))
                    return o;
    return nullptr;
}
