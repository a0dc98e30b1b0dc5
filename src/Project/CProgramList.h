#pragma once

// The "程序" sub-page of the project details, published as "m_programList".

#include "ProjectPage.h"

#include <QStringList>

class CProgramList : public GProxyBase, public CPluginBase<CProgramList>
{
    Q_OBJECT
public:
    explicit CProgramList(QObject *parent = nullptr);
    ~CProgramList() override;

    QString pluginName() const override { return QStringLiteral("ProgramList"); }
    QString getQml() const override { return m_ownQml; }
    Q_INVOKABLE QStringList getData() { return {}; }

private:
    QString m_ownQml;
};
