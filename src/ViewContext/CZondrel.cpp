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

// The engine is left alone here: it outlives every proxy context created on it, and the
// program releases it itself at its end (releaseEngine).
CZondrel::~CZondrel() = default;

QQmlEngine *CZondrel::qmlEngin()
{
    init();
    return m_engine;
}

void CZondrel::releaseEngine()
{
    m_released = true;
    delete m_engine;
    m_engine = nullptr;
}

bool CZondrel::init()
{
    if (m_engine)
        return true;
    if (m_released)
        return false;
    m_engine = new QQmlApplicationEngine();
    return m_engine != nullptr;
}
