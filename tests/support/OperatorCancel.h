#pragma once
// The operator's tap on the waiting indicator's cancel key, for suites that run a page
// without the main window: once `ready` holds while a wait offers the key, the key is
// pressed once (checked every 20 ms, from inside the wait's own event loop).  `ready` is the
// moment the case wants, e.g. bytes of the transfer arriving.  Link Zondrel.

#include <WaitingCancel.h>

#include <QObject>
#include <QTimer>

#include <functional>

class OperatorCancel : public QObject
{
public:
    explicit OperatorCancel(std::function<bool()> ready) : m_ready(std::move(ready))
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            WaitingCancel *key = WaitingCancel::getInstance();
            if (!key->offered() || !m_ready())
                return;
            m_timer.stop();
            ++m_taps;
            key->cancel();
        });
        m_timer.start();
    }
    int taps() const { return m_taps; }

private:
    std::function<bool()> m_ready;
    QTimer m_timer;
    int m_taps = 0;
};
