#pragma once

#include <functional>
#include <vector>

namespace Net {
class Context;
}  // namespace Net
namespace Meta {
class Context;
}  // namespace Meta

// The one place where the launcher installs the services that code below it still reaches without being
// handed them: the network and metadata contexts. It takes them away again, newest first, when it goes,
// which must happen before the services themselves go.
class InstalledServices final
{
public:
    InstalledServices() = default;
    ~InstalledServices();
    Q_DISABLE_COPY_MOVE(InstalledServices)

    // Each service is not owned and must outlive this object.
    void installNetwork(const Net::Context* context);
    void installMetadata(Meta::Context* context);

private:
    std::vector<std::function<void()>> m_uninstall;
};
