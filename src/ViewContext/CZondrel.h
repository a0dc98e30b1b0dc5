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

    // The engine, created on first use; it lives until the process ends.
    QQmlEngine *qmlEngin();

private:
    CZondrel();
    ~CZondrel() override;
    CZondrel(const CZondrel &) = delete;
    CZondrel &operator=(const CZondrel &) = delete;

    bool init();

    QQmlApplicationEngine *m_engine = nullptr;
};

// Set to CZondrel::Instance() when the library is loaded.
extern ZONDREL_EXPORT CZondrel *g_pZondrel;
