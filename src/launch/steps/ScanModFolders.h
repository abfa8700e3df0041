#pragma once

#include <QList>
#include <QPointer>

#include "launch/LaunchStep.h"

class ResourceFolderModel;

// Has the instance's mod folder models read their folders again before the game starts and waits for each to
// end, so what the launch prints and starts is what lies on disk. It waits for the listings, not for the parses
// that follow them; it never fails.
class ScanModFolders final : public LaunchStep
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScanModFolders)
public:
    ScanModFolders(LaunchTask* parent, const QList<ResourceFolderModel*>& models);
    ~ScanModFolders() override = default;

    bool canAbort() const override { return false; }

protected:
    void executeTask() override;

private:
    void folderDone(ResourceFolderModel* model);

    QList<QPointer<ResourceFolderModel>> m_models;
    QList<ResourceFolderModel*> m_waiting;
    QList<QMetaObject::Connection> m_connections;
};
