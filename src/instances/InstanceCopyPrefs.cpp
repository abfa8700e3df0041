#include "InstanceCopyPrefs.h"

bool InstanceCopyPrefs::allTrue() const
{
    return copySaves && keepPlaytime && copyGameOptions && copyResourcePacks && copyShaderPacks && copyServers &&
           copyMods && copyScreenshots;
}

QString InstanceCopyPrefs::getSelectedFiltersAsRegex() const
{
    return getSelectedFiltersAsRegex({});
}

QString InstanceCopyPrefs::getSelectedFiltersAsRegex(const QStringList& additionalFilters) const
{
    QStringList entries;
    if (!copySaves)
        entries << "saves";
    if (!copyGameOptions)
        entries << "options.txt";
    if (!copyResourcePacks)
        entries << "resourcepacks"
                << "texturepacks";
    if (!copyShaderPacks)
        entries << "shaderpacks";
    if (!copyServers)
        entries << "servers.dat"
                << "servers.dat_old"
                << "server-resource-packs";
    if (!copyMods)
        entries << "coremods"
                << "mods"
                << "config";
    if (!copyScreenshots)
        entries << "screenshots";
    entries << additionalFilters;

    if (entries.isEmpty())
        return {};
    static const QString gameFolderPrefix = QStringLiteral("[.]?minecraft/");
    return gameFolderPrefix + entries.join('|' + gameFolderPrefix);
}
