#pragma once

#include <QObject>
#include <QStringList>

#include "modplatform/ResourceType.h"

class IconList;
class InstanceList;
class SettingsObject;
class QWidget;

// Installs local files dropped on or opened with the launcher as resources of an instance the user chooses.
// Files are told apart on the pool, one after the other in the order they came; each is then installed
// through the chosen instance's folder model.
class LocalResourceImporter final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LocalResourceImporter)
public:
    // None is owned; `window` is the parent of the questions and outlives this object.
    LocalResourceImporter(InstanceList* instances,
                          SettingsObject* globalSettings,
                          const IconList* icons,
                          QWidget* window);
    ~LocalResourceImporter() override;

    void import(const QString& path);

signals:
    // A file that is no resource: an instance or pack archive, or nothing known.
    void notAResource(const QString& path);
    // Each file's handling ended, installed or not.
    void handled(const QString& path);

private:
    void identifyNext();
    void identified(const QString& path, ModPlatform::ResourceType type);
    void install(const QString& path, ModPlatform::ResourceType type);

    InstanceList* m_instances;
    SettingsObject* m_globalSettings;
    const IconList* m_icons;
    QWidget* m_window;
    QStringList m_queue;
    bool m_busy = false;
};
