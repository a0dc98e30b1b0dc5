/*
 * Accepts each wheel event, so it stops at this item, and passes on only its direction, not its
 * distance.
 */
#include "GCodeEditorMouseArea.h"

#include <QtGui/QWheelEvent>

GCodeEditorMouseArea::GCodeEditorMouseArea(QQuickItem *parent) : QQuickItem(parent)
{
    setProperty("handleWheel", true);
}

GCodeEditorMouseArea::~GCodeEditorMouseArea() = default;

void GCodeEditorMouseArea::wheelEvent(QWheelEvent *event)
{
    event->accept();
    Q_EMIT wheelSignal(event->angleDelta().y() >= 0);
}
