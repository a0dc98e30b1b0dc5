#pragma once

#include "quorbelglobal.h"

#include <QtQuickTemplates2/private/qquicktextfield_p.h>

// Base of the control library's text fields (QML GTextField).
class QUORBEL_EXPORT GQuickTextField : public QQuickTextField
{
    Q_OBJECT

public:
    explicit GQuickTextField(QQuickItem *parent = nullptr);
    ~GQuickTextField() override;
};
