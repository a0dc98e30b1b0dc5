/*
 * Runs the Quick Test documents with the harness objects on the root context of their engine.
 */
#include "controlsharness.h"

#include <QtQuickTest/quicktest.h>
#include <QtQml/QQmlEngine>

class Setup : public QObject
{
    Q_OBJECT

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine *engine) { ControlsHarness::install(engine); }
};

QUICK_TEST_MAIN_WITH_SETUP(tst_qml_controls, Setup)

#include "tst_qml_controls.moc"
