#pragma once

#include <QString>

namespace ModPlatform {
// A library project that exists once for Fabric and once for Quilt on one platform, so a dependency on one can be
// swapped for the other on an instance of the other loader.
struct OverrideDep
{
    QString quiltProjectId;
    QString fabricProjectId;
    QString name;
};
}  // namespace ModPlatform
