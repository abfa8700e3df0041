#pragma once

#include <QString>
#include <QStringList>

// What the user chose to carry over into a copy of an instance, and how the copy is made.
class InstanceCopyPrefs
{
public:
    bool allTrue() const;
    // The case-insensitive expression of the entries left out, matched against paths relative to the instance
    // folder: an entry of the game folder and everything below it. A null string when nothing is left out.
    QString getSelectedFiltersAsRegex() const;
    QString getSelectedFiltersAsRegex(const QStringList& additionalFilters) const;

    bool isCopySavesEnabled() const { return copySaves; }
    bool isKeepPlaytimeEnabled() const { return keepPlaytime; }
    bool isCopyGameOptionsEnabled() const { return copyGameOptions; }
    bool isCopyResourcePacksEnabled() const { return copyResourcePacks; }
    bool isCopyShaderPacksEnabled() const { return copyShaderPacks; }
    bool isCopyServersEnabled() const { return copyServers; }
    bool isCopyModsEnabled() const { return copyMods; }
    bool isCopyScreenshotsEnabled() const { return copyScreenshots; }
    bool isUseSymLinksEnabled() const { return useSymLinks; }
    bool isLinkRecursivelyEnabled() const { return linkRecursively; }
    bool isUseHardLinksEnabled() const { return useHardLinks; }
    bool isDontLinkSavesEnabled() const { return dontLinkSaves; }
    bool isUseCloneEnabled() const { return useClone; }

    void enableCopySaves(bool enabled) { copySaves = enabled; }
    void enableKeepPlaytime(bool enabled) { keepPlaytime = enabled; }
    void enableCopyGameOptions(bool enabled) { copyGameOptions = enabled; }
    void enableCopyResourcePacks(bool enabled) { copyResourcePacks = enabled; }
    void enableCopyShaderPacks(bool enabled) { copyShaderPacks = enabled; }
    void enableCopyServers(bool enabled) { copyServers = enabled; }
    void enableCopyMods(bool enabled) { copyMods = enabled; }
    void enableCopyScreenshots(bool enabled) { copyScreenshots = enabled; }
    void enableUseSymLinks(bool enabled) { useSymLinks = enabled; }
    void enableLinkRecursively(bool enabled) { linkRecursively = enabled; }
    void enableUseHardLinks(bool enabled) { useHardLinks = enabled; }
    void enableDontLinkSaves(bool enabled) { dontLinkSaves = enabled; }
    void enableUseClone(bool enabled) { useClone = enabled; }

private:
    bool copySaves = true;
    bool keepPlaytime = true;
    bool copyGameOptions = true;
    bool copyResourcePacks = true;
    bool copyShaderPacks = true;
    bool copyServers = true;
    bool copyMods = true;
    bool copyScreenshots = true;
    bool useSymLinks = false;
    bool linkRecursively = false;
    bool useHardLinks = false;
    bool dontLinkSaves = false;
    bool useClone = false;
};
