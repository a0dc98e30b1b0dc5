#include "controlsharness.h"

#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>

static void initHarnessResources()
{
    Q_INIT_RESOURCE(harness);
}

QString HarnessTranslator::qtr(const QString &text)
{
    ++m_calls;
    Q_EMIT callsChanged();
    const auto it = m_table.constFind(text);
    return it == m_table.constEnd() ? text : it->toString();
}

void HarnessTranslator::setTable(const QVariantMap &table)
{
    if (table == m_table)
        return;
    m_table = table;
    Q_EMIT tableChanged();
}

HarnessTranslator *ControlsHarness::install(QQmlEngine *engine)
{
    initHarnessResources();
    auto *translator = new HarnessTranslator(engine);
    engine->rootContext()->setContextProperty(QStringLiteral("TR"), translator);
    return translator;
}
