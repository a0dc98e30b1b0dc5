#include "CProjectDetails.h"

#include <TarvixBusiness/IProject.h>

#include <QQmlContext>
#include <QQmlEngine>

#include <CZondrel.h>

CProjectDetails::CProjectDetails(TarvixBusiness::IProject *project, QObject *parent)
    : QObject(parent), m_project(project)
{
    if (QQmlEngine *engine = CZondrel::Instance()->qmlEngin())
        engine->rootContext()->setContextProperty(QStringLiteral("m_projectDetails"), this);
}

CProjectDetails::~CProjectDetails() = default;

QString CProjectDetails::getProjectName()
{
    return m_project ? QString::fromStdString(m_project->activeProjectName()) : QString();
}

bool CProjectDetails::isModified()
{
    return false;
}

int CProjectDetails::saveProject()
{
    return 0;
}
