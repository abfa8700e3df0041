#pragma once

#include <QDir>

#include "tasks/PoolWork.h"
#include "tasks/Task.h"

// Moves shader pack metadata files out of the old ".index" folder into the shader pack folder, which keeps
// them itself, then removes the old folder. A record already beside the packs stays; the old copy that clashes
// with it is set aside as a hidden file. It runs before every load and never stops one: what it could not do is
// a warning, and the old folder stays for the next load. The files move on the pool.
class ShaderPackIndexMigrateTask final : public Task
{
    Q_OBJECT
public:
    ShaderPackIndexMigrateTask(const QDir& shaderPackFolder, const QDir& oldIndexFolder);

    // Where the old copy of a record that clashes with one beside the packs goes.
    static QString asideName(const QString& name) { return QStringLiteral(".%1.old").arg(name); }

protected:
    void executeTask() override;

private:
    enum class Outcome { Migrated, RecordsLeft, FolderLeft };
    // On the pool.
    static Outcome migrate(const QDir& shaderPackFolder, const QString& oldPath);
    static bool moveOut(const QDir& shaderPackFolder, const QString& from, const QString& name);

    const QDir m_shaderPackFolder;
    const QDir m_oldIndexFolder;
    PoolWork m_work{this};
};
