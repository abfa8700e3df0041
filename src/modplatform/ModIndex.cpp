/*
 * Converts sides, release types and dependency types to and from text, and builds the label of a
 * version. Unrecognised text is no error: it falls back to Both for a side and to Unknown for the
 * other two. Release and dependency conversions each draw both directions from one table, so the
 * two can't drift apart.
 */
#include "ModIndex.h"

#include <QHash>
#include <QObject>

namespace ModPlatform {
namespace {
const QHash<QString, IndexedVersionType::VersionType> s_versionTypes{
    {"release", IndexedVersionType::Release},
    {"beta", IndexedVersionType::Beta},
    {"alpha", IndexedVersionType::Alpha},
};

// Indexed by the enumerator's value, so the order must follow DependencyType: EMBEDDED is 3 and
// takes the fourth text.
constexpr const char* s_dependencyTypeNames[] = {"REQUIRED", "OPTIONAL", "INCOMPATIBLE", "EMBEDDED",
                                                 "TOOL",     "INCLUDE",  "UNKNOWN"};
}  // namespace

namespace SideUtils {
QString toString(Side side)
{
    switch (side) {
        case Side::Client:
            return "client";
        case Side::Server:
            return "server";
        case Side::Both:
            return "both";
        case Side::NoSide:
            break;
    }
    return {};
}

Side fromString(const QString& side)
{
    if (side == "client")
        return Side::Client;
    if (side == "server")
        return Side::Server;
    return Side::Both;
}
}  // namespace SideUtils

IndexedVersionType IndexedVersionType::fromString(const QString& type)
{
    return s_versionTypes.value(type, Unknown);
}

QString IndexedVersionType::toString() const
{
    // A reverse search by value; Unknown has no entry, so it gives empty text.
    const QString text = s_versionTypes.key(m_type);
    return text.isEmpty() ? QString("unknown") : text;
}

namespace DependencyTypeUtils {
QString toString(DependencyType type)
{
    const auto index = std::size_t(type);
    if (index >= std::size(s_dependencyTypeNames))
        return "UNKNOWN";
    return QString::fromLatin1(s_dependencyTypeNames[index]);
}

DependencyType fromString(const QString& type)
{
    static const QHash<QString, DependencyType> s_types = [] {
        QHash<QString, DependencyType> types;
        for (std::size_t i = 0; i < std::size(s_dependencyTypeNames); ++i)
            types.insert(QString::fromLatin1(s_dependencyTypeNames[i]), DependencyType(i));
        return types;
    }();
    return s_types.value(type.toUpper(), DependencyType::UNKNOWN);
}
}  // namespace DependencyTypeUtils

QString IndexedVersion::getVersionDisplayString() const
{
    const QString releasePart =
        releaseType == IndexedVersionType::Unknown ? QString() : QString(" [%1]").arg(releaseType.toString());
    const QString versionPart = displayName.contains(versionNumber) ? QString() : versionNumber;
    QString gamePart;
    for (const QString& gameVersion : gameVersions) {
        // A game version the name already mentions makes any other one redundant.
        if (displayName.contains(gameVersion)) {
            gamePart.clear();
            break;
        }
        // Only the first game version is named, yet the loop goes on: for "Foo 1.19.2" with 1.20.1
        // and 1.19.2, the second clears " for 1.20.1".
        if (gamePart.isEmpty())
            gamePart = QObject::tr(" for %1").arg(gameVersion);
    }
    // One arg() call fills all four places at once, so a "%1" inside a name stays literal.
    return QString("%1%2 — %3%4").arg(displayName, gamePart, versionPart, releasePart);
}
}  // namespace ModPlatform
