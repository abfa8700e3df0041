/*
 * Declares a search model that supplies the data pack arguments, while the ResourceModel base
 * holds the results they lead to. Names are fixed at construction.
 */
#pragma once

#include "ResourceModel.h"

class BaseInstance;

namespace ResourceDownload {

// The search model of the data packs pages.
class DataPackResourceModel final : public ResourceModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DataPackResourceModel)
public:
    // The instance must outlive the model.
    DataPackResourceModel(const BaseInstance& instance,
                          ResourceAPI* api,
                          QString debugName,
                          QString metaEntryBase,
                          const Net::Context& net);

    // The name given to the constructor with " (Model)" added: "Modrinth" becomes "Modrinth
    // (Model)".
    QString debugName() const override { return m_debugName; }
    QString metaEntryBase() const override { return m_metaEntryBase; }

    using ResourceModel::searchWithTerm;

public slots:
    ResourceAPI::SearchArgs createSearchArguments() override;
    // `index` must point at a loaded row, as its project goes into the query.
    ResourceAPI::VersionSearchArgs createVersionsArguments(const QModelIndex& index) override;
    ResourceAPI::ProjectInfoArgs createInfoArguments(const QModelIndex& index) override;

protected:
    // A reference, not a copy, hence the lifetime rule on the constructor.
    const BaseInstance& m_instance;

private:
    QString m_debugName;
    QString m_metaEntryBase;
};

}  // namespace ResourceDownload
