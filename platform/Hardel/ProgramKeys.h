#pragma once

// The pendant's program keys (control panel, start, stop, step forward, step back), which
// the device library publishes to QML as "m_device".  The signals are emitted on the device
// thread; state 1 is a press, 0 a release.

#include <QObject>

namespace Hardel {

class ProgramKeys : public QObject
{
    Q_OBJECT
public:
    // The one object of the process; lives as long as the device.
    static ProgramKeys* instance();

signals:
    void keyControlPanel();
    void keyStart(int state);
    void keyStop(int state);
    void keyNext(int state);
    void keyBack(int state);

private:
    ProgramKeys() = default;
};

} // namespace Hardel
