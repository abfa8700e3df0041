/*
 * Declares the search model that supplies the request arguments for resource packs and reports the
 * two names given at construction.
 */
#pragma once

#include "ResourceModel.h"

// A forward declaration is enough, because the instance is only held by reference here.
class BaseInstance;

namespace ResourceDownload {

// The search model of the resource packs pages.
class ResourcePackResourceModel : public ResourceModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ResourcePackResourceModel)
public:
    // The instance must outlive the model.
    ResourcePackResourceModel(const BaseInstance& instance,
                              ResourceAPI* api,
                              QString debugName,
                              QString metaEntryBase,
                              const Net::Context& net);

    QString debugName() const override { return m_debugName; }
    QString metaEntryBase() const override { return m_metaEntryBase; }

    using ResourceModel::searchWithTerm;

public slots:
    ResourceAPI::SearchArgs createSearchArguments() override;
    ResourceAPI::VersionSearchArgs createVersionsArguments(const QModelIndex& index) override;
    ResourceAPI::ProjectInfoArgs createInfoArguments(const QModelIndex& index) override;

protected:
    const BaseInstance& m_instance;

private:
    // Holds the constructor's name with " (Model)" appended, so "X" is reported as "X (Model)".
    QString m_debugName;
    QString m_metaEntryBase;
};

}  // namespace ResourceDownload
