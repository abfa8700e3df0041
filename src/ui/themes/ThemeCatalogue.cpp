/*
 * Builds the lists of icon themes and cat packs, each a map keyed by id, and looks up the picture
 * of a chosen pack. Built-in entries are added before those found in the user's folder, and an id
 * already present is kept, so a folder cannot replace a built-in entry. Failures are logged and
 * skipped, so one unusable entry does not cost the rest. The functions share no state: a caller
 * reads the packs first and passes the map on to the lookup.
 */
#include "ThemeCatalogue.h"

#include <QObject>

#include "BasicCatPack.h"
#include "FileCatPack.h"
#include "JsonCatPack.h"
#include "ThemeLog.h"
#include "util/Exception.h"
#include "util/MainThreadCheck.h"

namespace {
// `kindOpening` ends with an open bracket, which the fixed text after the id closes. The entry is
// taken by value and moved into the map, or dropped when the id is taken.
template <typename Entry>
void addOnce(std::map<QString, Entry>& entries, const QString& id, Entry entry, const char* kindOpening)
{
    if (entries.count(id))
        themeWarningLog() << kindOpening << id << ") not added to prevent id duplication";
    else
        entries.emplace(id, std::move(entry));
}

void addIconTheme(std::map<QString, IconTheme>& themes, IconTheme theme)
{
    theme.readSettingsIcon();
    // The id is copied out before the move; taken within the call itself, it might be read from a
    // theme already moved away, as argument order is not fixed.
    const QString id = theme.id();
    addOnce(themes, id, std::move(theme), "IconTheme(");
}

void addCatPack(std::map<QString, std::shared_ptr<const CatPack>>& packs, std::shared_ptr<const CatPack> pack)
{
    // Copied first for the same reason: after the move `pack` is null.
    const QString id = pack->id();
    addOnce(packs, id, std::move(pack), "CatPack(");
}

void addCatPackFiles(std::map<QString, std::shared_ptr<const CatPack>>& packs,
                     const QDir& folder,
                     const QStringList& imageFilters)
{
    const QFileInfoList files = folder.entryInfoList(imageFilters, QDir::Files);
    for (const QFileInfo& file : files) {
        themeDebugLog() << "Loading CatPack from:" << file.absoluteFilePath();
        // The id is the file name up to its first dot, so cat.png and cat.jpg both become "cat"
        // and only the one listed first is added.
        addCatPack(packs, std::make_shared<FileCatPack>(file.baseName(), file));
    }
}
}  // namespace

std::map<QString, IconTheme> readIconThemes(const QStringList& builtins, const QDir& folder)
{
    MainThreadCheck::warnIfMain("listing the icon themes");
    themeDebugLog() << "<> Initializing Icon Themes";
    std::map<QString, IconTheme> themes;
    for (const QString& id : builtins) {
        IconTheme theme(id, QString(":/icons/%1").arg(id));
        // A built-in theme that fails to load is worth a warning; further down, a user's folder
        // that fails is passed over silently, since it may simply not be a theme.
        if (theme.load()) {
            addIconTheme(themes, std::move(theme));
            themeDebugLog() << "Loaded Built-In Icon Theme" << id;
        } else {
            themeWarningLog() << "Couldn't load built-in icon theme" << id;
        }
    }

    // The path "." stands for the folder itself, which is created along with its parents if need
    // be. A failure is only logged: the listing below then finds nothing and the built-in themes
    // are still returned.
    if (!folder.mkpath("."))
        themeWarningLog() << "Couldn't create icon theme folder";
    themeDebugLog() << "Icon Theme Folder Path:" << folder.absolutePath();
    const QFileInfoList folders = folder.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo& themeFolder : folders) {
        IconTheme theme(themeFolder.fileName(), themeFolder.absoluteFilePath());
        if (theme.load()) {
            addIconTheme(themes, std::move(theme));
            themeDebugLog() << "Loaded Custom Icon Theme from" << themeFolder.absoluteFilePath();
        }
    }
    themeDebugLog() << "<> Icon themes initialized.";
    return themes;
}

std::map<QString, std::shared_ptr<const CatPack>> readCatPacks(const QDir& folder)
{
    MainThreadCheck::warnIfMain("listing the cat packs");
    std::map<QString, std::shared_ptr<const CatPack>> packs;
    const std::pair<const char*, QString> builtins[] = {
        {"mauvel", QObject::tr("Background Cat (from Orvidex)")},
        {"tibo", QObject::tr("Tibo ID 11 (drawn by Vellari)")},
        {"tibo-flat", QObject::tr("Tibo ID 11 (flat edition, drawn by Vellari)")},
        {"pondle", QObject::tr("Pondle (drawn by Brisklow)")},
    };
    for (const auto& [id, name] : builtins)
        addCatPack(packs, std::make_shared<BasicCatPack>(id, name));

    if (!folder.mkpath("."))
        themeWarningLog() << "Couldn't create catpacks folder";
    themeDebugLog() << "CatPacks Folder Path:" << folder.absolutePath();

    // Listing the image formats loads every image plugin; a folder with nothing in it needs none of them.
    if (folder.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot))
        return packs;
    // Asked for once and handed to each folder's listing.
    const QStringList imageFilters = catPackImageFilters();
    addCatPackFiles(packs, folder, imageFilters);

    const QFileInfoList folders = folder.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo& packFolder : folders) {
        const QFileInfo manifest(QDir(packFolder.absoluteFilePath()).filePath("catpack.json"));
        // A subfolder without a manifest is no pack of its own: each picture directly in it
        // becomes a separate pack, sharing ids with those of the main folder.
        if (!manifest.isFile()) {
            addCatPackFiles(packs, QDir(packFolder.absoluteFilePath()), imageFilters);
            continue;
        }
        themeDebugLog() << "Loading background manifest from:" << manifest.absoluteFilePath();
        // The manifest is parsed in the constructor, so an Exception from there leaves nothing
        // half-built in the map and the loop goes on to the next folder.
        try {
            addCatPack(packs, std::make_shared<JsonCatPack>(manifest));
        } catch (const Exception& e) {
            themeWarningLog() << "Couldn't load catpack json:" << e.what();
        }
    }
    return packs;
}

// An unknown id, such as that of a pack since removed, falls back to the first pack in id order;
// with no packs at all the answer is an empty string. A pack with a folder of pictures may list
// that folder here, so this too belongs on the pool.
QString catPackPicture(const std::map<QString, std::shared_ptr<const CatPack>>& packs, const QString& id)
{
    const auto found = packs.find(id);
    if (found != packs.end()) {
        themeDebugLog() << "applying catpack" << id;
        return found->second->path();
    }
    themeWarningLog() << "Tried to get invalid catPack:" << id;
    return packs.empty() ? QString() : packs.begin()->second->path();
}
