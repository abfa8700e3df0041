#pragma once

#include <QDir>
#include <QStringList>
#include <map>
#include <memory>

#include "CatPack.h"
#include "IconTheme.h"

// The icon themes and cat packs there are, built in and in their folders. Read on the pool and handed to the
// window whole; the packs answer their pictures on any thread.
struct ThemeCatalogue
{
    std::map<QString, IconTheme> iconThemes;
    std::map<QString, std::shared_ptr<const CatPack>> catPacks;
};

// The built-in icon themes (each read from the program's resources) and those of `folder`, with their
// names and settings icons. Makes the folder when it is missing. On the pool.
std::map<QString, IconTheme> readIconThemes(const QStringList& builtins, const QDir& folder);
// The built-in cat packs, the pictures in `folder` and the packs in its subfolders. Makes the folder when it is
// missing. On the pool.
std::map<QString, std::shared_ptr<const CatPack>> readCatPacks(const QDir& folder);
// Today's picture of pack `id`; of the first pack when there is no such pack.
QString catPackPicture(const std::map<QString, std::shared_ptr<const CatPack>>& packs, const QString& id);
