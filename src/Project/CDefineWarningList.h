#pragma once

// The "自定义报警" sub-page of the project details, published as "m_defineWarningList".

#include "ProjectPage.h"

#include <QStringList>

class CDefineWarningList : public GProxyBase, public CPluginBase<CDefineWarningList>
{
    Q_OBJECT
public:
    explicit CDefineWarningList(QObject *parent = nullptr);
    ~CDefineWarningList() override;

    QString pluginName() const override { return QStringLiteral("DefineWarningList"); }
    QString getQml() const override { return m_ownQml; }
    Q_INVOKABLE QStringList getData() { return {}; }
    Q_INVOKABLE QStringList getSubQmlList() { return {}; }

private:
    QString m_ownQml;
    IPlugin *m_editor = nullptr;   // owned: the warning texts' editor
};
