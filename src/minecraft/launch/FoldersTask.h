#pragma once

#include <QPointer>

#include "tasks/Task.h"

class MinecraftInstance;

// The first of the game file updates: the game folder the others write into.
class FoldersTask final : public Task
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FoldersTask)
public:
    explicit FoldersTask(MinecraftInstance* instance) : m_instance(instance) {}
    ~FoldersTask() override = default;

protected:
    void executeTask() override;

private:
    QPointer<MinecraftInstance> m_instance;
};
