/*
 * Mirrors the process's QObjects in one set, which two callbacks in Qt's hook table fill and
 * empty. start() puts them there; the queries read the set under the mutex that the callbacks take
 * too. Objects made before start() are missing from it, so counts compare only what came later.
 */
#include "LiveObjects.h"

#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/private/qhooks_p.h>

#include <algorithm>
#include <mutex>
#include <unordered_set>

namespace LiveObjects {

namespace {

std::recursive_mutex g_mutex;   // a match may ask isAlive()
std::unordered_set<QObject *> &alive()
{
    static auto *objects = new std::unordered_set<QObject *>;  // outlives every object
    return *objects;
}

QHooks::AddQObjectCallback g_nextAdd = nullptr;
QHooks::RemoveQObjectCallback g_nextRemove = nullptr;

void added(QObject *object)
{
    {
        std::lock_guard<std::recursive_mutex> lock(g_mutex);
        alive().insert(object);
    }
    // Called after the lock is released, so that the next hook never runs under g_mutex.
    if (g_nextAdd)
        g_nextAdd(object);
}

void removed(QObject *object)
{
    {
        std::lock_guard<std::recursive_mutex> lock(g_mutex);
        // An object made before start() is not in the set; erasing it changes nothing.
        alive().erase(object);
    }
    if (g_nextRemove)
        g_nextRemove(object);
}

} // namespace

void start()
{
    static std::once_flag once;
    // The hooks found in the table are saved before ours replace them. A second run would save
    // added() as its own successor, which would then call itself without end.
    std::call_once(once, [] {
        g_nextAdd = reinterpret_cast<QHooks::AddQObjectCallback>(qtHookData[QHooks::AddQObject]);
        g_nextRemove = reinterpret_cast<QHooks::RemoveQObjectCallback>(qtHookData[QHooks::RemoveQObject]);
        qtHookData[QHooks::AddQObject] = reinterpret_cast<quintptr>(&added);
        qtHookData[QHooks::RemoveQObject] = reinterpret_cast<quintptr>(&removed);
    });
}

// The hooks see an object as its QObject base is made: what it is shows only now.
int count(const std::function<bool(QObject *)> &match)
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    int n = 0;
    // The recursive mutex does not stop a match from making or deleting an object on this thread,
    // which would change the set under this loop.
    for (QObject *object : alive())
        n += match(object) ? 1 : 0;
    return n;
}

bool isAlive(QObject *object)
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    return alive().count(object) > 0;
}

QMap<QByteArray, int> countByClass(const std::function<bool(QObject *)> &match)
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    QMap<QByteArray, int> counts;
    for (QObject *object : alive())
        if (match(object))
            counts[QByteArray(object->metaObject()->className())] += 1;
    return counts;
}

QString differences(const QMap<QByteArray, int> &before, const QMap<QByteArray, int> &after)
{
    QStringList lines;
    // Keys of both sides, so that a class found in one only is listed too: its missing count reads
    // as 0, as in "B 0 -> 1". unique() needs the sorting.
    QList<QByteArray> classes = before.keys() + after.keys();
    std::sort(classes.begin(), classes.end());
    classes.erase(std::unique(classes.begin(), classes.end()), classes.end());
    for (const QByteArray &name : qAsConst(classes))
        if (before.value(name) != after.value(name))
            lines << QStringLiteral("%1 %2 -> %3").arg(QLatin1String(name)).arg(before.value(name)).arg(after.value(name));
    return lines.join(QLatin1Char('\n'));
}

} // namespace LiveObjects
