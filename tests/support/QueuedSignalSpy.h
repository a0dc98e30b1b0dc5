#pragma once

// A signal spy for a sender that emits on another thread (the simulated controller's, a
// worker's).  QSignalSpy records on the emitting thread, into a list it does not guard, while
// the test reads that list on its own thread.  This spy has each emission queued to the
// thread it lives on and records it there, so the test only ever reads what its own thread
// wrote.  It reads like QSignalSpy: a list of emissions, each a list of the arguments, and
// wait().  An emission shows once the spy's thread has run its events (QTRY_*, wait()).

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QMetaMethod>
#include <QtCore/QObject>
#include <QtCore/QVariant>
#include <QtCore/QVector>
#include <QtTest/QTestEventLoop>

class QueuedSignalSpy : public QObject, public QList<QList<QVariant>>
{
public:
    // `signal` as SIGNAL(name(types)) makes it.
    QueuedSignalSpy(const QObject *sender, const char *signal)
    {
        if (!sender || !signal || signal[0] != '2')
            return;
        const QByteArray name = QMetaObject::normalizedSignature(signal + 1);
        const QMetaObject *meta = sender->metaObject();
        connectTo(sender, meta->method(meta->indexOfSignal(name.constData())));
    }

    template <typename Func>
    QueuedSignalSpy(const typename QtPrivate::FunctionPointer<Func>::Object *sender, Func signal)
    {
        if (sender)
            connectTo(sender, QMetaMethod::fromSignal(signal));
    }

    bool isValid() const { return m_valid; }

    // Waits, with the thread's events running, for one more emission than there are now.
    bool wait(int timeoutMs = 5000)
    {
        const int before = count();
        m_waiting = true;
        m_loop.enterLoopMSecs(timeoutMs);
        m_waiting = false;
        return count() > before;
    }

    int qt_metacall(QMetaObject::Call call, int id, void **a) override
    {
        id = QObject::qt_metacall(call, id, a);
        if (id < 0)
            return id;
        if (call == QMetaObject::InvokeMetaMethod) {
            if (id == 0)
                record(a);
            --id;
        }
        return id;
    }

private:
    void connectTo(const QObject *sender, const QMetaMethod &signal)
    {
        if (!signal.isValid() || signal.methodType() != QMetaMethod::Signal)
            return;
        for (int i = 0; i < signal.parameterCount(); ++i) {
            const int type = signal.parameterType(i);
            if (type == QMetaType::UnknownType) {
                qWarning("QueuedSignalSpy: argument %d of %s has no registered type", i,
                         signal.methodSignature().constData());
                return;
            }
            m_types << type;
        }
        // The one slot this object answers to, just past QObject's own methods.
        const int slot = QObject::staticMetaObject.methodCount();
        m_valid = QMetaObject::connect(sender, signal.methodIndex(), this, slot,
                                       Qt::QueuedConnection, nullptr);
    }

    // Qt's copy of a queued argument was made on the sending thread, under locks of Qt's that
    // the thread sanitizer does not see.  A plain value (an enumeration, a trivially copyable
    // struct) is read out of that copy here, in this header's own code, before QVariant
    // copies it: the first read of Qt's block is then this file's, which the sanitizer's
    // suppressions know as the spy's unpacking, and not QMetaType's copy helper, which they
    // must not name (it also copies the program's own values).
    static QVariant plainValue(int type, const void *qtCopy)
    {
        const int size = QMetaType::sizeOf(type);
        QByteArray bytes(size, Qt::Uninitialized);
        const volatile char *from = static_cast<const volatile char *>(qtCopy);
        for (int i = 0; i < size; ++i)
            bytes[i] = from[i];
        return QVariant(type, bytes.constData());
    }

    void record(void **a)
    {
        QList<QVariant> args;
        for (int i = 0; i < m_types.size(); ++i) {
            const int type = m_types.at(i);
            const QMetaType::TypeFlags flags = QMetaType::typeFlags(type);
            if (type == QMetaType::QVariant)
                args << *static_cast<const QVariant *>(a[i + 1]);
            else if (!(flags & (QMetaType::NeedsConstruction | QMetaType::NeedsDestruction)) && QMetaType::sizeOf(type) > 0)
                args << plainValue(type, a[i + 1]);
            else
                args << QVariant(type, a[i + 1]);
        }
        append(args);
        if (m_waiting)
            m_loop.exitLoop();
    }

    QVector<int> m_types;
    QTestEventLoop m_loop;
    bool m_waiting = false;
    bool m_valid = false;
};
