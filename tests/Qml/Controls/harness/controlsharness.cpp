#include "controlsharness.h"

#include <QtCore/QMutex>
#include <QtCore/QtGlobal>
#include <QtCore/QRegularExpression>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>

#include <cstdio>

namespace {

QMutex s_lock;
QStringList s_warnings;
QtMessageHandler s_previous = nullptr;

void recordMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // The test library may hand a message back to the handler it found, which can be this
    // one: a message that comes round again is only written out.
    static thread_local bool inside = false;
    if (inside) {
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
        return;
    }
    inside = true;
    if (type != QtDebugMsg && type != QtInfoMsg) {
        QMutexLocker locker(&s_lock);
        s_warnings.append(text);
    }
    if (s_previous)
        s_previous(type, context, text);
    inside = false;
}

} // namespace

// The test library puts its own handler in when a test run starts: ours goes on top of
// whatever handler is in place at each mark, and passes every message on to it.
void HarnessWarnings::startRecording()
{
    QMutexLocker locker(&s_lock);
    const QtMessageHandler previous = qInstallMessageHandler(&recordMessage);
    if (previous != &recordMessage)
        s_previous = previous;
}

int HarnessWarnings::mark() const
{
    startRecording();
    QMutexLocker locker(&s_lock);
    return s_warnings.size();
}

QStringList HarnessWarnings::since(int mark) const
{
    QMutexLocker locker(&s_lock);
    return s_warnings.mid(qMax(0, mark));
}

QStringList HarnessWarnings::matching(int mark, const QString &pattern) const
{
    return since(mark).filter(QRegularExpression(pattern));
}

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
    HarnessWarnings::startRecording();
    engine->rootContext()->setContextProperty(QStringLiteral("Warnings"), new HarnessWarnings(engine));
    // The test's own folder, for tests that need real files.
    engine->rootContext()->setContextProperty(QStringLiteral("TestSandbox"),
                                              qEnvironmentVariable("PENDARA_SANDBOX"));
    return translator;
}
