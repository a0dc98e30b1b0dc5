#include "LatestWish.h"

#include <QFutureWatcher>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

LatestWish::LatestWish(Send send, bool safeValue, QObject *parent)
    : QObject(parent)
    , m_send(std::move(send))
    , m_safe(safeValue)
{
    m_retry.setSingleShot(true);
    m_retry.setInterval(kRetryMs);
    connect(&m_retry, &QTimer::timeout, this, &LatestWish::sendNext);
}

LatestWish::~LatestWish() = default;

void LatestWish::want(bool value)
{
    m_wanted = value;
    m_refusalShown = false;
    m_escalated = false;
    if (!m_inFlight)
        sendNext();
}

void LatestWish::sendNext()
{
    m_retry.stop();
    if (m_inFlight)
        return;
    m_inFlight = true;
    const bool value = m_wanted;
    auto *watcher = new QFutureWatcher<int>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, value] {
        watcher->deleteLater();
        answered(value, watcher->result());
    });
    Send send = m_send;
    watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [send, value] { return send(value); }));
}

void LatestWish::answered(bool value, int code)
{
    m_inFlight = false;
    if (code == 0) {
        if (value != m_wanted) {
            sendNext();   // a wish that came meanwhile
            return;
        }
        if (m_refusalShown && value == m_safe)
            emit takenAfterRefusal(value);
        m_refusalShown = false;
        return;
    }
    if (value != m_wanted) {
        sendNext();
        return;
    }
    if (!m_refusalShown) {
        m_refusalShown = true;
        m_refusedSince.start();
        emit refused(value, code);
    } else if (value == m_safe && !m_escalated && m_refusedSince.elapsed() >= kEscalateMs) {
        m_escalated = true;
        emit refusedTooLong(value);
    }
    if (value == m_safe)
        m_retry.start();
}
