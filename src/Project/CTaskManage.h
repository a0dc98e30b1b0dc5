#pragma once

// The "工程配置" sub-page of the project details, published as "m_taskManage".

#include "ProjectPage.h"

#include <QStringList>

class CTaskManage : public GProxyBase, public CPluginBase<CTaskManage>
{
    Q_OBJECT
public:
    explicit CTaskManage(QObject *parent = nullptr);
    ~CTaskManage() override;

    QString pluginName() const override { return QStringLiteral("TaskManage"); }
    QString getQml() const override { return m_ownQml; }
    Q_INVOKABLE QStringList getData() { return {}; }

private:
    QString m_ownQml;
};
