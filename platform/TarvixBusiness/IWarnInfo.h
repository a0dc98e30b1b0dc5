#pragma once

#include <TarvixBusiness/Types.h>

#include <QObject>
#include <QString>

#include <vector>

namespace TarvixBusiness {

// Service 8: the controller's alarm log.
class IWarnInfo : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~IWarnInfo() override = default;

    virtual int init() = 0;
    virtual int notifyStartup(int value) = 0;
    // Newest first.  The reference is a snapshot of the calling thread, valid until that
    // thread's next call.
    virtual const std::vector<WarnRecord>& readWarnings(int start, int count) = 0;
    virtual int clearAll() = 0;   // 0 = cleared

signals:
    void sigAddWarning(QString time, QString errorCode, QString content);
};

} // namespace TarvixBusiness
