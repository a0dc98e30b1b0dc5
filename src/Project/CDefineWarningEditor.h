#pragma once

// The user-defined warning texts of the open project, published as "m_defineWarningEditor".
// Every accepted edit is saved and downloaded at once.

#include "ProjectPage.h"

#include <QStringList>
#include <QVariantList>

namespace TarvixBusiness {
class IConnection;
class IProject;
class IWarningCollection;
}

class CDefineWarningEditor : public GProxyBase, public CPluginBase<CDefineWarningEditor>
{
    Q_OBJECT
public:
    explicit CDefineWarningEditor(QObject *parent = nullptr);
    ~CDefineWarningEditor() override;

    QString pluginName() const override { return QStringLiteral("DefineWarningEditor"); }
    QString getQml() const override { return m_ownQml; }
    Q_INVOKABLE QStringList getData() { return {}; }

    Q_INVOKABLE int readWarnings();
    Q_INVOKABLE QVariantList getWarnings();
    Q_INVOKABLE int modifyWarning(int index, QString warning);
    Q_INVOKABLE int saveWarnings();
    Q_INVOKABLE QString isWarningValid(QString warning);

private:
    bool ready() const;

    QString m_ownQml;
    TarvixBusiness::IConnection *m_connection = nullptr;        // not owned
    TarvixBusiness::IProject *m_project = nullptr;              // not owned
    TarvixBusiness::IWarningCollection *m_warnings = nullptr;   // not owned
};
