#pragma once

#include <QMutex>

#include "resources/Resource.h"

// SINGLE: the world's folder lies directly in the file; MULTI: inside a "saves" folder.
enum class WorldSaveFormat : qint32 { SINGLE = 0, MULTI = 1, INVALID = 2 };

// A file or folder that holds a world save, as its reader found it.
class WorldSave final : public Resource
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WorldSave)
public:
    using Ptr = shared_qobject_ptr<WorldSave>;

    explicit WorldSave(QObject* parent = nullptr);
    explicit WorldSave(const QFileInfo& file);

    void setSaveFormat(WorldSaveFormat format);
    void setSaveDirName(const QString& name);
    WorldSaveFormat saveFormat() const;
    // The name of the folder that holds the world's "level.dat".
    QString saveDirName() const;

    bool valid() const override;

private:
    mutable QMutex m_dataLock;
    WorldSaveFormat m_saveFormat = WorldSaveFormat::INVALID;
    QString m_saveDirName;
};
