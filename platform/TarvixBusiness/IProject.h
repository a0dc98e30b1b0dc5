#pragma once

#include <TarvixBusiness/Types.h>

#include <QObject>

#include <string>

namespace TarvixBusiness {

// The project side of the controller (also service 31).
class IProject : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~IProject() override = default;

    // Starts the project side after the boot connection.
    virtual int startProject(int value) = 0;
    virtual int parseReadiness() = 0;              // 0 = the parse may go on
    virtual std::string activeProjectName() = 0;   // "" when none

signals:
    void loadRPFileNameChanged(std::string name);
    void sigProjectSwitched(std::string name);
};

} // namespace TarvixBusiness
