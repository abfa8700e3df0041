/*
 * Turns the link at /etc/localtime into a zone name and puts it into TZ. pinLocalTimeZone() leaves
 * a TZ that is already set alone, even an empty one, and zoneNameOf() accepts a name only after
 * checking it against the zone folder. Each doubt along the way gives an empty name, which leaves
 * the environment unchanged.
 */
#include "LocalTimeZone.h"

#include <QFile>
#include <QFileInfo>

#include <ctime>

namespace Platform {
namespace {
// Where the C library looks for zone files by name.
QString systemZoneFolder()
{
    const QString folder = qEnvironmentVariable("TZDIR");
    return folder.isEmpty() ? QStringLiteral("/usr/share/zoneinfo") : folder;
}
}  // namespace

QString zoneNameInLinkTarget(const QString& target)
{
    static const QString marker = QStringLiteral("/zoneinfo/");
    const qsizetype at = target.indexOf(marker);
    if (at < 0)
        return {};
    const QString name = target.mid(at + marker.size());
    const QStringList parts = name.split('/');
    for (const QString& part : parts) {
        // Keeps the name below the zone folder: "../x" or "Europe//Berlin" is refused.
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return {};
    }
    // A name starting with a colon or holding a comma would be read as another form of TZ.
    if (name.startsWith(':') || name.contains(','))
        return {};
    return name;
}

QString zoneNameOf(const QString& localTime, const QString& zoneFolder)
{
    const QFileInfo link(localTime);
    if (!link.isSymLink())
        return {};
    const QString name = zoneNameInLinkTarget(link.symLinkTarget());
    if (name.isEmpty())
        return {};
    // Both paths are resolved through all links, so a zone that is itself an alias still compares
    // equal to its file.
    const QString zoneFile = link.canonicalFilePath();
    const QFileInfo named(zoneFolder + '/' + name);
    if (zoneFile.isEmpty() || !named.isFile() || named.canonicalFilePath() != zoneFile)
        return {};
    return name;
}

QString pinLocalTimeZone()
{
    if (qEnvironmentVariableIsSet("TZ"))
        return {};
    const QString name = zoneNameOf(QStringLiteral("/etc/localtime"), systemZoneFolder());
    if (name.isEmpty())
        return {};
    // The C library takes up the new TZ for certain only with tzset(), so it follows at once.
    qputenv("TZ", QFile::encodeName(name));
    ::tzset();
    return name;
}
}  // namespace Platform
