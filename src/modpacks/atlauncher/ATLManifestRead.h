#pragma once

#include <QByteArray>
#include <QString>

#include "modpacks/atlauncher/ATLPackManifest.h"

namespace ATLauncher {

// A version manifest (Configs.json) as read on the pool: what the install then only applies.
struct ManifestRead
{
    // Why the manifest cannot be installed; empty when it can.
    QString failure;
    PackVersion version;
};

ManifestRead readManifest(const QByteArray& body);

}  // namespace ATLauncher
