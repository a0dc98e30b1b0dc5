#pragma once

// A camera on loopback for the tests: Qt's own TCP server, which the simulated controller's
// camera client connects to.  It records every text it receives and answers by a rule the
// test sets: at once, after a delay (a Qt timer, not a sleep), never, or by closing.

#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>

class CameraPeer : public QObject
{
    Q_OBJECT

public:
    enum class Mode { Answer, Silent, Close };

    explicit CameraPeer(QObject* parent = nullptr) : QObject(parent)
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                ++m_connections;
                m_socket = s;
                connect(s, &QTcpSocket::readyRead, this, [this, s] { received(s); });
                connect(s, &QTcpSocket::disconnected, this, [this] { ++m_closedByClient; });
            }
        });
    }

    bool listen() { return m_server.listen(QHostAddress::LocalHost, 0); }
    quint16 port() const { return m_server.serverPort(); }

    void setMode(Mode mode) { m_mode = mode; }
    // The answer to a received text (default: "ok:" and the text).
    void setReply(std::function<QByteArray(const QByteArray&)> reply) { m_reply = std::move(reply); }
    void setDelayMs(int ms) { m_delayMs = ms; }

    int connections() const { return m_connections; }
    int closedByClient() const { return m_closedByClient; }
    const QList<QByteArray>& texts() const { return m_texts; }
    int answersWritten() const { return m_written; }
    void closeNow()
    {
        if (m_socket)
            m_socket->disconnectFromHost();
    }

private:
    void received(QTcpSocket* s)
    {
        const QByteArray text = s->readAll();
        m_texts << text;
        if (m_mode == Mode::Silent)
            return;
        if (m_mode == Mode::Close) {
            s->disconnectFromHost();
            return;
        }
        const QByteArray answer = m_reply ? m_reply(text) : "ok:" + text;
        QPointer<QTcpSocket> guard(s);
        auto write = [this, guard, answer] {
            if (guard) {
                guard->write(answer);
                guard->flush();
                ++m_written;
            }
        };
        if (m_delayMs > 0)
            QTimer::singleShot(m_delayMs, this, write);
        else
            write();
    }

    QTcpServer m_server;
    QPointer<QTcpSocket> m_socket;
    Mode m_mode = Mode::Answer;
    std::function<QByteArray(const QByteArray&)> m_reply;
    int m_delayMs = 0;
    int m_connections = 0;
    int m_closedByClient = 0;
    int m_written = 0;
    QList<QByteArray> m_texts;
};
