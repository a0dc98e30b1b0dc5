#pragma once

#include <TarvixBusiness/Types.h>

#include <QObject>

#include <list>
#include <memory>
#include <mutex>
#include <string>

namespace TarvixBusiness {

// A callback of the connection's callback list.
template<class A>
class slotbase
{
public:
    virtual ~slotbase() = default;
    virtual void call(A arg) = 0;
    virtual bool isReceiver(const void* receiver) const = 0;
};

template<class R, class A>
class slotimpl : public slotbase<A>
{
public:
    using Method = void (R::*)(A);

    slotimpl(R* receiver, Method method, int adjustment = 0)
        : m_receiver(receiver), m_method(method), m_adjustment(adjustment) {}

    void call(A arg) override { (m_receiver->*m_method)(arg); }
    bool isReceiver(const void* receiver) const override { return receiver == m_receiver; }
    int adjustment() const { return m_adjustment; }

private:
    R* m_receiver;
    Method m_method;
    int m_adjustment;
};

using CallbackList = std::list<std::unique_ptr<slotbase<int>>>;

// Service 0: the link to the controller.
class IConnection : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~IConnection() override = default;

    // The controller's host name or address.
    virtual std::string controllerAddress() = 0;
    // 2 connected, 0 not connected, others the library's.  Quick, never blocks.
    virtual int connectionStatus() = 0;
    // One blocking connection attempt; true when connected.
    virtual bool tryConnect(int a, int b) = 0;
    // Starts closing; the state falls to 0 once closed.
    virtual int closeConnection(int how) = 0;
    // Online query: true while the link is up.
    virtual bool isOnline() = 0;

    // Callbacks the library calls from its own thread after each connection.  Lock
    // callbackMutex() while reading or changing the list.
    virtual CallbackList& callbackList() = 0;
    virtual std::mutex& callbackMutex() = 0;
    // Removes the entries of a receiver; returns how many were removed.
    virtual int removeCallbacksOf(const void* receiver) = 0;

signals:
    void connectionStatusChanged(TarvixBusiness::ControllerConnectionStatus status);
    void sigConnectDescribe(std::string text);   // UTF-8
    void connnectSuccess();
};

} // namespace TarvixBusiness
