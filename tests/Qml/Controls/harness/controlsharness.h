#ifndef CONTROLSHARNESS_H
#define CONTROLSHARNESS_H

#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>

class QQmlEngine;

// What the main program gives the controls, in the small: the "TR" translator and the
// main program's pictures.  The window loader "winRect" is an item of each test document.
class HarnessTranslator : public QObject
{
    Q_OBJECT
    // Source text -> translation; texts not in the table come back unchanged.
    Q_PROPERTY(QVariantMap table READ table WRITE setTable NOTIFY tableChanged)
    Q_PROPERTY(int calls READ calls NOTIFY callsChanged)

public:
    using QObject::QObject;

    Q_INVOKABLE QString qtr(const QString &text);

    QVariantMap table() const { return m_table; }
    void setTable(const QVariantMap &table);
    int calls() const { return m_calls; }

Q_SIGNALS:
    void tableChanged();
    void callsChanged();

private:
    QVariantMap m_table;
    int m_calls = 0;
};

// The warnings Qt and the QML engine write, as "Warnings" on the root context, so that a test
// can tell that creating a control logged nothing an operator would take for a fault
// (binding loops, unknown properties, missing pictures).
class HarnessWarnings : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Records from now on (again on top, if another handler came in since); the handler in
    // place before still gets every message.
    static void startRecording();
    // Everything recorded so far, and everything from a mark on.
    Q_INVOKABLE int mark() const;
    Q_INVOKABLE QStringList since(int mark) const;
    Q_INVOKABLE QStringList matching(int mark, const QString &pattern) const;
};

namespace ControlsHarness {
// Publishes "TR", "Warnings" and "TestSandbox" (the test's PENDARA_SANDBOX) on the engine's
// root context and registers the harness pictures.
HarnessTranslator *install(QQmlEngine *engine);
}

#endif // CONTROLSHARNESS_H
