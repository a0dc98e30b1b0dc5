#pragma once

// The "位置点文件" sub-page of the project details, published as "m_robotPointList".

#include "ProjectPage.h"

#include <QStringList>

class CRobotPointEditor;

class CRobotPointList : public GProxyBase, public CPluginBase<CRobotPointList>
{
    Q_OBJECT
public:
    explicit CRobotPointList(QObject *parent = nullptr);
    ~CRobotPointList() override;

    QString pluginName() const override { return QStringLiteral("RobotPointList"); }
    QString getQml() const override { return m_ownQml; }
    Q_INVOKABLE QStringList getData() { return {}; }

    CRobotPointEditor *editor() const { return m_editor; }

private:
    QString m_ownQml;
    CRobotPointEditor *m_editor = nullptr;   // a child, deleted with this list
};
