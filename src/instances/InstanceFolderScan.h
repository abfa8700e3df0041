#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

#include "instances/InstanceFactory.h"
#include "settings/INISettingsObject.h"

// The disk side of loading the instance list, safe to run on a pool thread: it touches no list or instance.
namespace InstanceFolderScan {
// The names of the folders below `instancesFolder` that hold an "instance.cfg", in the order found. A link
// that leads back into the instances folder names an instance that is listed already, and is skipped.
QStringList findInstanceFolders(const QString& instancesFolder);

// An instance folder with its settings file read ahead; a broken file is kept aside as it is read.
struct PreloadedInstance
{
    QString id;
    INISettingsObject::Read settings;
    // What `look` answered for the folder; invalid without a look.
    QVariant folderLook;
};

PreloadedInstance preload(const QString& instancesFolder, const QString& id, const InstanceFactory::FolderLook& look);

// What findInstanceFolders finds, with the settings of the instances not named in `known` read in the same
// pass, in the order found.
struct FolderScan
{
    QStringList ids;
    QList<PreloadedInstance> preloaded;
};
FolderScan scanInstanceFolders(const QString& instancesFolder,
                               const QSet<QString>& known,
                               const InstanceFactory::FolderLook& look);

}  // namespace InstanceFolderScan
