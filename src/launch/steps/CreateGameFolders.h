#pragma once

#include "launch/LaunchStep.h"

// Makes the game folder, and the server resource pack folder inside it, on the pool before anything is put there.
// It runs on the game folder's queue, so the changes asked for in that folder before the launch (the server list
// saved when the game is about to start) have landed when the step ends.
class CreateGameFolders final : public LaunchStep
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CreateGameFolders)
public:
    explicit CreateGameFolders(LaunchTask* parent) : LaunchStep(parent) {}
    ~CreateGameFolders() override = default;

    bool canAbort() const override { return false; }

protected:
    void executeTask() override;
};
