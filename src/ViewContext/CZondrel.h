#pragma once

// The UI context: owner of the one QML engine of the process.

#include "ZondrelGlobal.h"

#include <QtCore/QObject>

class QQmlApplicationEngine;
class QQmlEngine;

class ZONDREL_EXPORT CZondrel : public QObject
{
public:
    // The process-wide instance, created on the first call.
    static CZondrel *Instance();

    // The engine, created on first use; it lives until releaseEngine() at the end of the
    // process.
    QQmlEngine *qmlEngin();

    // Deletes the engine once everything that used it is gone.  Its type loader thread may
    // still be compiling a page that was loading asynchronously when the program was asked to
    // quit; left running, it races the process's own teardown.  Afterwards qmlEngin() gives
    // no engine.
    void releaseEngine();

private:
    CZondrel();
    ~CZondrel() override;
    CZondrel(const CZondrel &) = delete;
    CZondrel &operator=(const CZondrel &) = delete;

    bool init();

    QQmlApplicationEngine *m_engine = nullptr;
    bool m_released = false;
};

// Set to CZondrel::Instance() when the library is loaded.
extern ZONDREL_EXPORT CZondrel *g_pZondrel;
