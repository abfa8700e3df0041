/*
 * Gives pack list filters their order for two packs, by name or by parsed game version, outside
 * the template so that each instantiation shares it.
 */
#include "NameVersionFilterModel.h"

#include "modpacks/ModpackLogging.h"
#include "util/StringUtils.h"
#include "util/Version.h"

namespace Modpacks {

bool nameOrGameVersionLess(NameOrGameVersion::Sorting sorting,
                           const QString& leftName,
                           const QString& leftGameVersion,
                           const QString& rightName,
                           const QString& rightGameVersion,
                           bool unknownAnswer)
{
    switch (sorting) {
        case NameOrGameVersion::Name:
            // Reversed, so the descending view reads A to Z.
            return StringUtils::naturalCompare(leftName, rightName, Qt::CaseSensitive) > 0;
        case NameOrGameVersion::GameVersion:
            return Version(leftGameVersion) < Version(rightGameVersion);
    }
    // Both enumerators return above, so this is reached only by a value outside the enum.
    qCWarning(modpackLogC) << "Invalid sorting set!";
    return unknownAnswer;
}

}  // namespace Modpacks
