#include "ScanModFolders.h"

#include "resources/ResourceFolderModel.h"

ScanModFolders::ScanModFolders(LaunchTask* parent, const QList<ResourceFolderModel*>& models) : LaunchStep(parent)
{
    for (ResourceFolderModel* model : models)
        m_models.append(model);
}

void ScanModFolders::executeTask()
{
    for (const QPointer<ResourceFolderModel>& model : std::as_const(m_models)) {
        if (!model)
            continue;
        ResourceFolderModel* folder = model.get();
        m_waiting.append(folder);
        m_connections.append(
            connect(folder, &ResourceFolderModel::updateFinished, this, [this, folder] { folderDone(folder); }));
        // A load that runs already is followed by one the model schedules; its end is the one to wait for.
        if (!folder->update() && !folder->isUpdating())
            folderDone(folder);
    }
    if (m_waiting.isEmpty())
        emitSucceeded();
}

void ScanModFolders::folderDone(ResourceFolderModel* model)
{
    if (!m_waiting.removeOne(model) || !m_waiting.isEmpty())
        return;
    // One success only: later reloads of the folders are none of this step's business.
    for (const QMetaObject::Connection& connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    emitSucceeded();
}
