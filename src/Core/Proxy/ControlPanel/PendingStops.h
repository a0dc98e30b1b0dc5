#pragma once

// The stops of hold-to-run presses (jog keys, back to zero, align) that the controller has
// not taken yet.  A stop is sent at once on the calling thread; a refused one is reported
// and sent again every kRetryMs, and at once when asked (the link coming back), until the
// controller takes it.  Nothing a press started is forgotten before its stop is taken.

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <vector>

class PendingStops : public QObject
{
    Q_OBJECT

public:
    explicit PendingStops(QObject *parent = nullptr);

    // `stop` answers true when the controller took the stop; `what` names it in the messages.
    // `key` identifies the press: a newer stop of the same key replaces a pending one.
    bool send(int key, const QString &what, std::function<bool()> stop);
    void retryNow();
    // While the link is down nothing is sent again (each call could only wait and fail);
    // the link coming back sends every pending stop at once.
    void setLinkUp(bool up);
    int count() const { return int(m_pending.size()); }
    bool isPending(int key) const;
    // Before a new press of `key`: its earlier stop must be taken first, or the new press is
    // refused (the late stop would end it).  True when the press may go.
    bool clearForPress(int key);

    static constexpr int kRetryMs = 100;

private:
    struct Stop {
        int key;
        QString what;
        std::function<bool()> call;
    };
    void retry();

    std::vector<Stop> m_pending;
    QTimer m_timer;
    bool m_linkUp = true;
};
