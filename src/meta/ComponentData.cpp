/*
 * Holds the one process-wide reader in a function-local static, built on first use, so the getter
 * and setter work even before main starts.
 */
#include "ComponentData.h"

namespace Meta {
namespace {
ComponentReader rawComponentReader()
{
    return [](const QJsonDocument& document, const QString&, bool) -> std::shared_ptr<ComponentData> {
        // A document whose root is not an object yields an empty object here, so name() is then
        // empty.
        return std::make_shared<RawComponentData>(document.object());
    };
}

ComponentReader& installedComponentReader()
{
    static ComponentReader reader = rawComponentReader();
    return reader;
}
}  // namespace

void setComponentReader(ComponentReader reader)
{
    installedComponentReader() = reader ? std::move(reader) : rawComponentReader();
}

const ComponentReader& componentReader()
{
    return installedComponentReader();
}
}  // namespace Meta
