#pragma once

#include <QByteArray>
#include <QString>
#include <utility>

#include "tasks/Task.h"

namespace ModPlatform {
class PlatformRegistry;
}  // namespace ModPlatform
namespace Net {
class Context;
}  // namespace Net

namespace Flame {
// The job fetching the file a curseforge:// link names, through the client of the CurseForge platform among
// `platforms`, and its answer once it succeeded; no job when CurseForge is not among them or the ids make no
// request. The job needs neither the registry nor the client after this returns.
std::pair<Task::Ptr, QByteArray*> fetchLinkedFile(const ModPlatform::PlatformRegistry& platforms,
                                                  const Net::Context& net,
                                                  const QString& addonId,
                                                  const QString& fileId);
}  // namespace Flame
