#include "InstanceCopyPrefs.h"

#include <QRegularExpression>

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
    // Entries are names, not patterns. Each leaves out itself and what lies below it, and only directly in the
    // game folder: "mods" keeps "modsbackup", and a "minecraft/mods" deeper down stays.
    for (QString& entry : entries)
        entry = QRegularExpression::escape(entry);
    return "^[.]?minecraft/(?:" + entries.join('|') + ")(?:/|$)";
}
