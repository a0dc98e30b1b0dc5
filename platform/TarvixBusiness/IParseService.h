#pragma once

#include <TarvixBusiness/Types.h>

#include <QObject>

#include <string>

namespace TarvixBusiness {

// Service 24: the controller's parse of the active project.
class IParseService : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~IParseService() override = default;

    virtual int parseNeeded(int* out) = 0;   // 0 = filled; out 0 = nothing to parse
    // Blocking; 0 = parsed.
    virtual int triggerProjectParse(std::string folder, const ParseRequest* request) = 0;
    virtual bool waitProjectParsed(int timeoutMs, int flag) = 0;
};

} // namespace TarvixBusiness
