#pragma once

#include <utility>

#include "instances/IconList.h"
#include "launch/LaunchStep.h"

// Writes the instance's icon into the game folder for the game's own window, on the pool; a failed write
// leaves the launch going with a warning. The icon is drawn when the launch is put together.
class WriteGameIcon final : public LaunchStep
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WriteGameIcon)
public:
    WriteGameIcon(LaunchTask* parent, IconDrawing icon, QString path)
        : LaunchStep(parent), m_icon(std::move(icon)), m_path(std::move(path))
    {}
    ~WriteGameIcon() override = default;

    bool canAbort() const override { return false; }

protected:
    void executeTask() override;

private:
    const IconDrawing m_icon;
    const QString m_path;
};
