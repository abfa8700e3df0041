#pragma once

#include <QList>
#include <QString>

#include "resources/Resource.h"
#include "versionmodel/ModLoaderType.h"

class BaseInstance;
class QWidget;
class ResourceFolderModel;

// What a resource folder page does for "Check for Updates": refuse without metadata, confirm while the game
// runs, run the update dialog over the candidates, say when nothing is to be updated, and run the ticked
// downloads. The page picks the candidates (its selection, else the whole folder).
namespace ResourceUpdateFlow {

enum class Kind { Mods, DataPacks, ResourcePacks, TexturePacks, ShaderPacks };

struct Request
{
    Kind kind = Kind::Mods;
    BaseInstance* instance = nullptr;
    ResourceFolderModel* model = nullptr;
    QList<Resource::Ptr> candidates;
    // The candidates are the page's selection rather than the whole folder.
    bool fromSelection = false;
    bool includeDependencies = false;
    QList<ModPlatform::ModLoaderType> loaders;
};

void run(QWidget* page, Request request);

}  // namespace ResourceUpdateFlow
