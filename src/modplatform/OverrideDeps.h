#pragma once

#include <QList>
#include <QString>

#include "modplatform/ResourceProvider.h"

namespace ModPlatform {
// A library project that exists once for Fabric and once for Quilt, so a dependency on one can be swapped for
// the other on an instance of the other loader.
struct OverrideDep
{
    QString quiltProjectId;
    QString fabricProjectId;
    QString name;
    ResourceProvider provider;
};

QList<OverrideDep> getOverrideDeps();
}  // namespace ModPlatform
