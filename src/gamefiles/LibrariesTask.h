#pragma once

#include <QList>
#include <QStringList>

#include "net/NetJob.h"
#include "tasks/ChildSlot.h"
#include "tasks/Task.h"
#include "versionfiles/Library.h"

struct LibraryDownloads;

class GameFilesOwner;

// Brings every file the launch profile needs from a library store into the download cache in one job:
// libraries, natives, Maven files, agents, the main jar and the jar mods. Files marked "local" are never
// downloaded; when any is missing the task fails before a request is made.
class LibrariesTask final : public Task
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LibrariesTask)
public:
    explicit LibrariesTask(GameFilesOwner* instance);

    bool canAbort() const override { return true; }

public Q_SLOTS:
    bool abort() override;

protected:
    void executeTask() override;

private Q_SLOTS:
    void jarlibFailed(QString reason);

private:
    void startDownloads();
    void download(const LibraryDownloads& downloads);

    GameFilesOwner* m_instance;
    // Its end is this task's end.
    Task::ChildSlot m_downloadJob{this};
};
