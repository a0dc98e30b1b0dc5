#pragma once

// The details of the open project, published as "m_projectDetails": its six sub-pages
// (programs, robot point files, joint point files, labels, user warnings, tasks), every
// operation that changes the project's files, the name checks before them, and the
// project-wide load, save, compile and parse.

#include "ProjectGlobal.h"

#include <CPluginBase.h>
#include <GProxyBase.h>
#include <LogHelper.h>

#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>

class IPlugin;

namespace TarvixBusiness {
class IConnection;
class IParseService;
class IProject;
}

class PROJECT_EXPORT CProjectDetails : public GProxyBase, public CPluginBase<CProjectDetails>
{
    Q_OBJECT

public:
    enum SubViewType { SubView_Default = 0 };
    Q_ENUM(SubViewType)

    explicit CProjectDetails(QObject *parent = nullptr);
    ~CProjectDetails() override;

    QString pluginName() const override { return QStringLiteral("ProjectDetails"); }
    QString getQml() const override { return m_ownQml; }

    Q_INVOKABLE QStringList getData();
    Q_INVOKABLE QStringList getSubQmlList();
    Q_INVOKABLE int subViewType();
    Q_INVOKABLE void setCurSubIndex(int index);
    Q_INVOKABLE QString getProjectName();
    Q_INVOKABLE bool readProject(QString name, bool isReadSamePrj);
    Q_INVOKABLE bool isModified();
    Q_INVOKABLE bool isStaticTaskModified();
    Q_INVOKABLE void setStaticTaskAllSaved(bool isSave);
    Q_INVOKABLE void setStaticTaskAllParsed(bool isParse);
    Q_INVOKABLE bool isStaticProgramModified(int taskId);
    // Says a failure itself ("保存失败：" and why); a success takes an earlier failure of the
    // project's save away.
    Q_INVOKABLE int saveProject();
    // The word on a save of the whole project that another page ran (the program editor's,
    // for 工程配置 保存): its failure, or for 0 the end of an earlier failure's line.
    Q_INVOKABLE void reportProjectSave(int result);
    // Before a save that sends every point file's working copy (this one, the program
    // editor's): every remembered copy is the controller's again; false, told, when one stays
    // behind and nothing may go.
    Q_INVOKABLE bool pointFilesInStep();
    // The point files whose working copy holds edits the operator has not saved: a save of the
    // whole project sends them, so the operator is asked first.
    Q_INVOKABLE QStringList unsavedPointFiles();
    // The detail of a box that asks before such a save: the files with unsaved edits named,
    // in the task page's words, then `closing` (what the box's 取消 does); one line per part.
    Q_INVOKABLE QString saveQuestionDetail(const QString &closing);
    Q_INVOKABLE bool parseLocalProject();
    Q_INVOKABLE bool saveProjectConfig();
    Q_INVOKABLE void showSaveSucceedTip();
    Q_INVOKABLE QString getNameWithoutExtension(QString name);
    Q_INVOKABLE QVariantList readContent();
    Q_INVOKABLE QString getDefaultName(QString baseName = QString());
    Q_INVOKABLE QString getDefaultRPFileName(QString baseName = QString());
    Q_INVOKABLE int programIndex(QString name);
    Q_INVOKABLE QString programName(int index);
    Q_INVOKABLE QString findRPFile(int index);
    Q_INVOKABLE QString robotPointFileName();
    Q_INVOKABLE QString jointPointFileName();
    Q_INVOKABLE bool isProgramExisted(QString name);
    Q_INVOKABLE QString isProgramNameValid(QString name);
    Q_INVOKABLE bool isRPFileExisted(QString name);
    Q_INVOKABLE QString isRPFileNameValid(QString name);
    Q_INVOKABLE void openRPosView(QString name);
    Q_INVOKABLE void openJPosView(QString name);
    Q_INVOKABLE void setRPosViewList(QVariantList views);
    Q_INVOKABLE bool isOpenedRPosView(QString name);
    Q_INVOKABLE int getRPosViewNumber();
    Q_INVOKABLE bool doNew(QString name);
    Q_INVOKABLE void setNewProgramType(int type);
    Q_INVOKABLE bool doCopy(QString name);
    Q_INVOKABLE QString getCopiedName();
    Q_INVOKABLE bool doPaste(QString name);
    Q_INVOKABLE bool doRename(QString oldName, QString newName);
    Q_INVOKABLE bool doDel(QString name);
    Q_INVOKABLE bool doImport(QString path);
    Q_INVOKABLE bool doExport(QString name, QString folder);
    // True when exporting `name` into `folder` would replace a file there (the page asks first).
    Q_INVOKABLE bool exportWouldReplace(QString name, QString folder);
    Q_INVOKABLE bool modifyTask(int id, int type, QString programFileName);
    Q_INVOKABLE bool delTask(int id);
    Q_INVOKABLE void showNeedSelectRow();
    Q_INVOKABLE bool checkStatus();
    Q_INVOKABLE QVariantList isPointDescriptionValid(QString description);
    // The name of the project the controller library has loaded (empty when none): after a
    // start, or an import over it, the active project may not be loaded yet.
    Q_INVOKABLE QString loadedProjectName();

    int curSubIndex() const { return m_curSubIndex; }

signals:
    void sigGoBackProjectManage();
    void sigOpenRPosView(QVariant name);
    void sigOpenJPosView(QVariant name);
    void sigOpenLabelView(int index);
    void sigOpenDefineWarningView();
    void sigOpenProgramEdit(QString projectName, QString programName);

private:
    bool isConnected() const;
    bool hasCollections() const;
    // The project save's key: its failures and what takes their place (OperationKeys.h).
    MessageKey projectSaveKey() const;
    // A task write's result; a refusal is said as the save's failure.
    bool taskWritten(int result);
    // The record, configuration and download steps after a change of programs (category 0)
    // or robot point files (1); the first failing step's result.
    int afterChange(int category, const std::function<int()> &record);
    QString nameCheck(int category, const QString &name);
    // Before a change of `category` that downloads point files: every remembered point file's
    // copy is the controller's again; false, told, when one stays behind.
    bool pointCopiesInStep(int category);
    // New, paste, rename and delete in `category`: the key of what they say, and the end of
    // an earlier refusal's line once one goes through.
    MessageKey fileChangeKey(int category) const;
    bool changeDone(int category, int result);

    QString m_ownQml;
    int m_subViewType = 0;
    TarvixBusiness::IConnection *m_connection = nullptr;      // not owned
    TarvixBusiness::IProject *m_project = nullptr;            // not owned
    TarvixBusiness::IParseService *m_parseService = nullptr;  // not owned
    IPlugin *m_defineWarningList = nullptr;                   // owned
    IPlugin *m_jointPointList = nullptr;                      // owned
    IPlugin *m_labelList = nullptr;                           // owned
    IPlugin *m_programList = nullptr;                         // owned
    IPlugin *m_robotPointList = nullptr;                      // owned
    IPlugin *m_taskManage = nullptr;                          // owned
    int m_curSubIndex = 0;
    int m_newProgramType = 0;
    QVariantList m_rposViews;
};
