#pragma once

#include <QByteArray>
#include <QString>

#include "modpacks/technic/SolderPackManifest.h"

namespace TechnicSolder {

// A build's answer as read on the pool: what the install then only applies.
struct BuildRead
{
    // Why the build cannot be installed; empty when it can.
    QString failure;
    PackBuild build;
};

// Parses the Solder server's answer about a build and checks every archive address before the first request.
BuildRead readBuild(const QByteArray& reply);

}  // namespace TechnicSolder
