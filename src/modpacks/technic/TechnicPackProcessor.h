#pragma once

#include <QObject>
#include <QString>

#include <optional>

class PackProfile;
class SettingsObject;
namespace Meta {
class Context;
}  // namespace Meta
namespace Net {
class Context;
}  // namespace Net

namespace Technic {

// Turns an extracted Technic pack (the staging folder's "minecraft" game folder) into an instance: writes its
// name and icon, works out the game, loader and jar-mod components from the pack's "bin" files and saves
// them. One processor serves one run.
class TechnicPackProcessor final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TechnicPackProcessor)
public:
    // The instance it builds downloads and resolves through these; both must outlive the run.
    TechnicPackProcessor(const Net::Context& net, Meta::Context& metadata, QObject* parent = nullptr);

    // Emits exactly one of succeeded() or failed() before it returns. `minecraftVersion` is what the caller
    // knows from the platform, empty when it knows nothing.
    void run(SettingsObject* globalSettings,
             const QString& instName,
             const QString& instIcon,
             const QString& stagingPath,
             const QString& minecraftVersion = QString(),
             bool isSolder = false);

Q_SIGNALS:
    void succeeded();
    void failed(QString reason);

private:
    // The reason of a failure, or nothing when the components are set.
    std::optional<QString> readPack(PackProfile& components,
                                    const QString& gameFolder,
                                    const QString& minecraftVersion) const;
    std::optional<QString> readLaunchDescription(PackProfile& components,
                                                 const QByteArray& data,
                                                 const QString& fmlMinecraftVersion) const;

    const Net::Context& m_net;
    Meta::Context& m_metadata;
};

}  // namespace Technic
