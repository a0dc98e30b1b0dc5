#pragma once

// The "关节点文件" sub-page of the project details, published as "m_jointPointList".

#include "ProjectPage.h"

#include <QStringList>

class CJointPointEditor;

class CJointPointList : public GProxyBase, public CPluginBase<CJointPointList>
{
    Q_OBJECT
public:
    explicit CJointPointList(QObject *parent = nullptr);
    ~CJointPointList() override;

    QString pluginName() const override { return QStringLiteral("JointPointList"); }
    QString getQml() const override { return m_ownQml; }
    Q_INVOKABLE QStringList getData() { return {}; }

    CJointPointEditor *editor() const { return m_editor; }

private:
    QString m_ownQml;
    CJointPointEditor *m_editor = nullptr;   // a child, deleted with this list
};
