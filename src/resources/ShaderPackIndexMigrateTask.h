#pragma once

#include <QDir>

#include "tasks/Task.h"

// Moves shader pack metadata files out of the old ".index" folder into the shader pack folder, which keeps
// them itself, then removes the old folder. A failed move leaves the old folder for the next load.
class ShaderPackIndexMigrateTask final : public Task
{
    Q_OBJECT
public:
    ShaderPackIndexMigrateTask(const QDir& shaderPackFolder, const QDir& oldIndexFolder);

protected:
    void executeTask() override;

private:
    const QDir m_shaderPackFolder;
    const QDir m_oldIndexFolder;
};
