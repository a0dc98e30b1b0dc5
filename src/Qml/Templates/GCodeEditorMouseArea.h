#pragma once

#include "quorbelglobal.h"

#include <QtQuick/QQuickItem>

// Turns wheel notches into up/down steps for the code editor; a target of the pendant's
// hardware wheel (dynamic property handleWheel).
class QUORBEL_EXPORT GCodeEditorMouseArea : public QQuickItem
{
    Q_OBJECT

public:
    explicit GCodeEditorMouseArea(QQuickItem *parent = nullptr);
    ~GCodeEditorMouseArea() override;

Q_SIGNALS:
    void wheelSignal(bool isUp);

protected:
    void wheelEvent(QWheelEvent *event) override;
};
