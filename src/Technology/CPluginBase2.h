#pragma once

// Root object of a technology plug-in: a QObject offering the page interface, with the four
// texts of its menu entry.

#include <CPluginBase.h>

#include <QObject>

template <typename T>
class CPluginBase2 : public QObject, public CPluginBase<T>
{
public:
    explicit CPluginBase2(QObject *parent = nullptr) : QObject(parent) {}
};
