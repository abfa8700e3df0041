#pragma once

#include <QString>
#include <QStringList>

// A source of the background picture shown in the instance view.
class CatPack
{
public:
    virtual ~CatPack() = default;
    virtual QString id() const = 0;
    virtual QString name() const = 0;
    // The image file to show today. May look into the pack's folder: on the pool. Safe on any thread.
    virtual QString path() const = 0;
};

// "*.<format>" for every image format Qt can read.
QStringList catPackImageFilters();
