#pragma once

// The project-manager page: menu entry "工程管理" in the core area, published as
// "m_projectManage". It owns the project-details object ("m_projectDetails").

#include "ProjectGlobal.h"

#include <CPluginBase.h>
#include <GProxyBase.h>

class CProjectDetails;

namespace TarvixBusiness {
class IConnection;
class IProject;
}

class PROJECT_EXPORT CProjectManage : public GProxyBase, public CPluginBase<CProjectManage>
{
    Q_OBJECT

public:
    explicit CProjectManage(QObject *parent = nullptr);
    ~CProjectManage() override;

    // Projects on the controller; negative when the controller is not connected or has no
    // project side. Until the project list is read here, that is the active project (1) or
    // none (0).
    Q_INVOKABLE int getProjectCount();

    CProjectDetails *details() const { return m_details; }

private:
    CProjectDetails *m_details = nullptr;                // child
    TarvixBusiness::IConnection *m_connection = nullptr; // not owned
    TarvixBusiness::IProject *m_project = nullptr;       // not owned
};
