#include "LiveObjects.h"

#include <QtCore/QObject>
#include <QtCore/private/qhooks_p.h>

#include <mutex>
#include <unordered_set>

namespace LiveObjects {

namespace {

std::mutex g_mutex;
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
        std::lock_guard<std::mutex> lock(g_mutex);
        alive().insert(object);
    }
    if (g_nextAdd)
        g_nextAdd(object);
}

void removed(QObject *object)
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        alive().erase(object);
    }
    if (g_nextRemove)
        g_nextRemove(object);
}

} // namespace

void start()
{
    static std::once_flag once;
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
    std::lock_guard<std::mutex> lock(g_mutex);
    int n = 0;
    for (QObject *object : alive())
        n += match(object) ? 1 : 0;
    return n;
}

} // namespace LiveObjects
