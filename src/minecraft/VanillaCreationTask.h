#pragma once

#include "instances/BaseInstance.h"
#include "instances/InstanceCreationTask.h"
#include "util/BaseVersion.h"

namespace Meta {
class Context;
}  // namespace Meta
namespace Net {
class Context;
}  // namespace Net

// Creates a plain game instance of one game version, optionally with one mod loader version.
class VanillaCreationTask final : public InstanceCreationTask
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VanillaCreationTask)
public:
    // The instance downloads through `net` and resolves against `metadata`; both must outlive it.
    VanillaCreationTask(const Net::Context& net, Meta::Context& metadata, BaseVersion::Ptr version);
    VanillaCreationTask(const Net::Context& net,
                        Meta::Context& metadata,
                        BaseVersion::Ptr version,
                        QString loaderUid,
                        BaseVersion::Ptr loaderVersion);
    ~VanillaCreationTask() override;

    BaseVersion::Ptr gameVersion() const { return m_gameVersion; }
    bool usingLoader() const { return m_usingLoader; }
    QString loaderUid() const { return m_loaderUid; }
    BaseVersion::Ptr loaderVersion() const { return m_loaderVersion; }

protected:
    std::unique_ptr<BaseInstance> createInstance() override;

private:
    const Net::Context& m_net;
    Meta::Context& m_metadata;
    BaseVersion::Ptr m_gameVersion;
    bool m_usingLoader = false;
    QString m_loaderUid;
    BaseVersion::Ptr m_loaderVersion;
};
