#pragma once

// The details of the project loaded on the controller, published as "m_projectDetails".

#include "ProjectGlobal.h"

#include <QObject>
#include <QString>

namespace TarvixBusiness {
class IProject;
}

class PROJECT_EXPORT CProjectDetails : public QObject
{
    Q_OBJECT

public:
    CProjectDetails(TarvixBusiness::IProject *project, QObject *parent);
    ~CProjectDetails() override;

    // Name of the project loaded on the controller; empty when there is none.
    Q_INVOKABLE QString getProjectName();
    // Whether the open project holds unsaved changes. This library opens no project for
    // editing yet, so the answer is false.
    Q_INVOKABLE bool isModified();
    // Saves the open project; 0 = saved. With no project open there is nothing to save: 0.
    Q_INVOKABLE int saveProject();

private:
    TarvixBusiness::IProject *m_project = nullptr; // not owned
};
