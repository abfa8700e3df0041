#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>
#include <optional>

#include "modplatform/ModIndex.h"
#include "modplatform/ResourceProvider.h"

class IconList;
class InstanceList;
class MinecraftInstance;
class ResourceFolderModel;
class SettingsObject;
class QWidget;
struct ResourceKind;

// Installs local files dropped on or opened with the launcher as resources of an instance the user chooses.
// Files are told apart on the pool by the kind rows, one after the other in the order they came; each is then
// installed through the chosen instance's folder of its row, and a file that does not land says why.
class LocalResourceImporter final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LocalResourceImporter)
public:
    // What a platform said about the file at a path: it is installed with the platform's record of it.
    struct Record
    {
        ModPlatform::ResourceProvider provider;
        ModPlatform::IndexedVersion version;
    };

    // None is owned; `window` is the parent of the questions and outlives this object. `kinds` are the rows the
    // files are told apart by, which outlive it too.
    LocalResourceImporter(InstanceList* instances,
                          SettingsObject* globalSettings,
                          const IconList* icons,
                          QList<const ResourceKind*> kinds,
                          QWidget* window);
    ~LocalResourceImporter() override;

    void import(const QString& path);
    // A file a platform named: a resource keeps the platform's record.
    void import(const QString& path, const Record& record);

signals:
    // A file that is no resource: an instance or pack archive, or nothing known.
    void notAResource(const QString& path);
    // Each file's handling ended, installed or not.
    void handled(const QString& path);

private:
    void identifyNext();
    // No kind when the file is gone.
    void identified(const QString& path, std::optional<const ResourceKind*> kind);
    void install(const QString& path, const ResourceKind& kind);
    void installInto(MinecraftInstance& game, const QString& path, const ResourceKind& kind);
    // Tells why the copy of `path` into `folder` did not land, once it ends.
    void followCopy(ResourceFolderModel* folder, const QString& path);
    void tellNotAdded(const QString& reason);

    InstanceList* m_instances;
    SettingsObject* m_globalSettings;
    const IconList* m_icons;
    const QList<const ResourceKind*> m_kinds;
    QWidget* m_window;
    QStringList m_queue;
    QHash<QString, Record> m_records;
    bool m_busy = false;
};
