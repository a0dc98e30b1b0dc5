#pragma once

// The project-manager page: the controller's projects (create, copy, paste, rename, delete,
// import, export, sort, open). Menu entry "工程管理" in the core area, published as
// "m_projectManage". It builds the library's tree of page objects below the project details.

#include "ProjectGlobal.h"

#include <CPluginBase.h>
#include <GProxyBase.h>

#include <TarvixBusiness/ProjectRecords.h>

#include <QStringList>
#include <QVariantList>

#include <string>
#include <vector>

class CProjectDetails;

namespace TarvixBusiness {
class IConnection;
class IParseService;
class IProject;
}

class PROJECT_EXPORT CProjectManage : public GProxyBase, public CPluginBase<CProjectManage>
{
    Q_OBJECT

public:
    explicit CProjectManage(QObject *parent = nullptr);
    ~CProjectManage() override;

    QString pluginName() const override { return QStringLiteral("ProjectManage"); }

    Q_INVOKABLE QStringList getData();
    Q_INVOKABLE QStringList getSubQmlList();
    // Reloads the list from the controller; 1 sorts by name, anything else by time.
    Q_INVOKABLE QVariantList readProjectList(int sortType);
    // Projects on the controller; -1 when not connected or without the project side.
    Q_INVOKABLE int getProjectCount();
    Q_INVOKABLE QString getDefaultName(QString baseName = QString());
    Q_INVOKABLE bool isProjectExisted(QString name);
    // Empty when the name is acceptable, else the text to show.
    Q_INVOKABLE QString isProjectNameValid(QString name);
    Q_INVOKABLE int projectIndex(QString name);
    Q_INVOKABLE QString projectName(int index);
    Q_INVOKABLE bool createProject(QString name);
    Q_INVOKABLE bool delProject(QString name);
    Q_INVOKABLE bool renameProject(QString oldName, QString newName);
    Q_INVOKABLE void copyProject(QString name);
    Q_INVOKABLE QString getCopiedProjectName();
    Q_INVOKABLE bool pasteProject(QString name);
    Q_INVOKABLE bool importProject(QString path);
    Q_INVOKABLE bool exportProject(QString name, QString folder);
    // True when exporting the project into `folder` would replace its file there ("<name>.prj").
    Q_INVOKABLE bool exportWouldReplace(QString name, QString folder);
    Q_INVOKABLE QVariantList dascendingProjectByTime();
    Q_INVOKABLE QVariantList ascendingProjectByWord();
    Q_INVOKABLE bool waitControllerParseProjcet();
    Q_INVOKABLE QString getActiveProjectName();
    Q_INVOKABLE bool checkAuthority();
    Q_INVOKABLE bool checkPathProExisted(QString path);

    CProjectDetails *details() const { return m_details; }

signals:
    void sigProjectSwitched();

private:
    bool IsConnected() const;
    QVariantList convertProjcetFolderInfos(const std::vector<TarvixBusiness::_ProjectFolderInfo> &infos) const;
    // The name as the cached list holds it (the controller's own bytes, GBK on some
    // controllers), found by its text; the UTF-8 form when the list does not hold it.
    std::string cachedName(const QString &name) const;
    void onSigProjectSwitched(std::string name);

    CProjectDetails *m_details = nullptr;                     // child
    TarvixBusiness::IConnection *m_connection = nullptr;      // not owned
    TarvixBusiness::IProject *m_project = nullptr;            // not owned
    TarvixBusiness::IParseService *m_parseService = nullptr;  // not owned
    std::vector<TarvixBusiness::_ProjectFolderInfo> m_projectInfos;
};
