#pragma once

#include <QString>

namespace Platform {
// The zone name in a link target into a zone folder ("/usr/share/zoneinfo/Europe/Berlin" gives
// "Europe/Berlin"); empty when the target names no zone below such a folder.
QString zoneNameInLinkTarget(const QString& target);

// The name under which `zoneFolder` holds the same zone file as `localTime` links to; empty when
// `localTime` is no link, its zone has no name there, or the name leads to another file.
QString zoneNameOf(const QString& localTime, const QString& zoneFolder);

// Names the system's zone in TZ when TZ is unset. Without TZ the C library looks at /etc/localtime again (a
// stat) at every local time conversion, and a folder sorted by time converts twice per comparison; with the
// zone's name it reads nothing once the zone is loaded. The name leads to the same zone file, so the launcher
// and the programs it starts (the game included) keep the zone they had. The cost: a zone changed while the
// launcher runs is seen from its next start. Call first thing in main(), before any thread starts. Answers
// the name set, or an empty string when TZ was left as it was.
QString pinLocalTimeZone();
}  // namespace Platform
