#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <functional>
#include <memory>

namespace Meta {
// What a version's own file holds beyond the common version fields: the component data that the game
// version model applies. The game version model supplies the reader and its own data type.
class ComponentData
{
public:
    ComponentData() = default;
    virtual ~ComponentData() = default;
    Q_DISABLE_COPY_MOVE(ComponentData)

    // The component's display name (key "name").
    virtual QString name() const = 0;
};

// Reads a whole version file; `fileName` ("uid/version.json") names it in messages; `readOrder` is set
// when the file has "order". Throws Json::JsonException for structural errors.
using ComponentReader = std::function<
    std::shared_ptr<ComponentData>(const QJsonDocument& document, const QString& fileName, bool readOrder)>;

// Until the game version model installs its reader, version files keep their raw object.
class RawComponentData final : public ComponentData
{
public:
    explicit RawComponentData(QJsonObject object) : m_object(std::move(object)) {}

    QString name() const override { return m_object.value("name").toString(); }
    QJsonObject object() const { return m_object; }

private:
    QJsonObject m_object;
};

// An empty reader restores the raw one.
void setComponentReader(ComponentReader reader);
const ComponentReader& componentReader();
}  // namespace Meta
