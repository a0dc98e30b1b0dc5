#pragma once

// Run-time translation for QML, published as "TR": TR.qtr(text) translates a Chinese source
// text under the context "Pendara".

#include <GProxyBase.h>

#include <QString>

class CTranslator : public GProxyBase
{
    Q_OBJECT

public:
    explicit CTranslator(QObject *parent = nullptr);
    ~CTranslator() override;

    Q_INVOKABLE QString qtr(QString text);
};
