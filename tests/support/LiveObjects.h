#pragma once

// Counts the QObjects alive in the process by what they are, through Qt's object hooks (the
// ones debugging tools use): every object made from start() on is seen, also one that nobody
// points at any more or that only the QML engine still holds, which no checker reports.
//
// Link PendaraLiveObjects.  start() once before the objects of interest are made; count()
// from the GUI thread, while no other thread makes or deletes objects of that class.

#include <QtCore/QByteArray>
#include <QtCore/QMap>
#include <QtCore/QString>

#include <functional>

class QObject;

namespace LiveObjects {

// Installs the hooks (the first call; later calls do nothing).
void start();
// How many objects alive now match.
int count(const std::function<bool(QObject *)> &match);
// Whether the object is still alive (not yet destroyed): for a pointer Qt keeps without
// following the object's end (a QML context's object), also from inside a match.  A match
// makes and deletes no object.
bool isAlive(QObject *object);
// The same by class (the most derived one, as its meta-object names it).
QMap<QByteArray, int> countByClass(const std::function<bool(QObject *)> &match);
// What differs between two counts by class, one line a class ("QQuickItem 12 -> 14"); empty
// when they are the same.
QString differences(const QMap<QByteArray, int> &before, const QMap<QByteArray, int> &after);

} // namespace LiveObjects
