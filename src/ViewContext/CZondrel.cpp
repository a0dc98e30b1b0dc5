#include "CZondrel.h"
#include "IZondrel.h"

#include <QtQml/QQmlApplicationEngine>

CZondrel *g_pZondrel = CZondrel::Instance();

CZondrel *CZondrel::Instance()
{
    static CZondrel instance;
    return &instance;
}

CZondrel::CZondrel()
{
    qRegisterMetaType<BootCallback>("BootCallback");
}

// The engine is left alone: it outlives every proxy context created on it.
CZondrel::~CZondrel() = default;

QQmlEngine *CZondrel::qmlEngin()
{
    init();
    return m_engine;
}

bool CZondrel::init()
{
    if (m_engine)
        return true;
    m_engine = new QQmlApplicationEngine();
    return m_engine != nullptr;
}
