#ifndef CONTROLSHARNESS_H
#define CONTROLSHARNESS_H

#include <QtCore/QObject>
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

namespace ControlsHarness {
// Publishes "TR" on the engine's root context and registers the harness pictures.
HarnessTranslator *install(QQmlEngine *engine);
}

#endif // CONTROLSHARNESS_H
