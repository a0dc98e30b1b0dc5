/*
 * Holds just the constructor, which passes the parent to QObject; the colours are in the header.
 */
#include "gcolor.h"

GColor::GColor(QObject *parent)
    : QObject(parent)
{
}
