#pragma once

// Shared start of the proxy tests: the log in the sandbox, and a main that runs either the
// test cases or, in a copy of the program started by a test, that copy's part.

#include "InitLog.h"

#include <TarvixLog/Knobs.h>

#include <QByteArray>
#include <QGuiApplication>
#include <QString>
#include <QtTest>

#include <functional>

inline void startTestLog()
{
    const QString sandbox = QString::fromLocal8Bit(qgetenv("PENDARA_SANDBOX"));
    TarvixLog::knobs::setLogFolder((sandbox + QStringLiteral("/log/")).toStdString());
    TarvixLog::knobs::registerAllMetaTypes();
    initLog();
    setLogLevel(0);
}

// TEST_CHILD equal to childName runs child() instead of the test cases.
template <typename Test>
int runTestsOrChild(int argc, char **argv, const char *childName, const std::function<int()> &child)
{
    QGuiApplication app(argc, argv);
    if (qgetenv("TEST_CHILD") == childName)
        return child();
    Test test;
    return QTest::qExec(&test, argc, argv);
}
