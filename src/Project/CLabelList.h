#pragma once

// The "标签" sub-page of the project details, published as "m_labelList".

#include "ProjectPage.h"

#include <QStringList>

class CLabelList : public GProxyBase, public CPluginBase<CLabelList>
{
    Q_OBJECT
public:
    explicit CLabelList(QObject *parent = nullptr);
    ~CLabelList() override;

    QString pluginName() const override { return QStringLiteral("LabelList"); }
    QString getQml() const override { return m_ownQml; }
    Q_INVOKABLE QStringList getData() { return {}; }

private:
    QString m_ownQml;
    IPlugin *m_editor = nullptr;   // owned: the label tables' editor
};
