#pragma once
// Helpers of the start-up benchmarks: the minimal window they compare the program with, the
// process's memory (in all and by kind), and the median of a run of samples.

#include "ApplicationAttributes.h"

#include <QFile>
#include <QQmlApplicationEngine>

#include <algorithm>
#include <vector>

namespace bench {

// The baseline: one empty 800 x 480 Qt Quick window, in a process with the program's own
// application attributes (call before the application object exists).
inline void setMinimalWindowAttributes()
{
    Pendara::setApplicationAttributes();
}

inline void loadMinimalWindow(QQmlApplicationEngine& engine)
{
    engine.loadData("import QtQuick 2.14\nimport QtQuick.Window 2.14\n"
                    "Window { width: 800; height: 480; visible: true; color: \"#1d2b3a\" }\n");
}

struct ProcessMemory {
    double rssMiB = -1; // resident pages, shared libraries counted whole
    double pssMiB = -1; // resident pages, shared ones divided among their users
};

// The process's memory now (Linux: /proc/self/smaps_rollup).
inline ProcessMemory processMemory()
{
    ProcessMemory memory;
    QFile file(QStringLiteral("/proc/self/smaps_rollup"));
    if (!file.open(QIODevice::ReadOnly))
        return memory;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray& line : lines) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 2)
            continue;
        if (fields.at(0) == "Rss:")
            memory.rssMiB = fields.at(1).toDouble() / 1024.0;
        else if (fields.at(0) == "Pss:")
            memory.pssMiB = fields.at(1).toDouble() / 1024.0;
    }
    return memory;
}

// The resident memory by what holds it (Linux: /proc/self/smaps), in MiB: the C++ heap and
// other anonymous memory, the QML engine's own mappings (its JavaScript heap and compiled
// code), font files and shared libraries.
struct MemoryByKind {
    double heap = 0;
    double qmlEngine = 0;
    double fonts = 0;
    double libraries = 0;
    double other = 0;
};

inline MemoryByKind memoryByKind()
{
    MemoryByKind kinds;
    QFile file(QStringLiteral("/proc/self/smaps"));
    if (!file.open(QIODevice::ReadOnly))
        return kinds;
    double* current = &kinds.other;
    // Read whole: the file's size is 0 to QFile, and it changes while being read.
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray& line : lines) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.isEmpty())
            continue;
        if (fields.at(0).contains('-') && fields.size() >= 5) {   // a mapping's heading line
            const QByteArray name = fields.size() > 5 ? fields.at(5) : QByteArray();
            if (name.isEmpty() || name == "[heap]" || name.startsWith("[anon") || name == "[stack]")
                current = &kinds.heap;
            else if (name.contains("QtQml"))
                current = &kinds.qmlEngine;
            else if (name.endsWith(".ttf") || name.endsWith(".otf") || name.endsWith(".ttc"))
                current = &kinds.fonts;
            else if (name.contains(".so"))
                current = &kinds.libraries;
            else
                current = &kinds.other;
        } else if (fields.at(0) == "Rss:" && fields.size() >= 2) {
            *current += fields.at(1).toDouble() / 1024.0;
        }
    }
    return kinds;
}

inline double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace bench
