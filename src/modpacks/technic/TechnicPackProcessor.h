#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QVariant>

#include <optional>

class FunctionStep;
class PackProfile;
class SettingsObject;
namespace Meta {
class Context;
}  // namespace Meta
namespace Net {
class Context;
}  // namespace Net

namespace Technic {

// What the "bin" files of an extracted Technic pack hold, read on the pool before the instance is built.
struct BinFiles
{
    enum class Source { None, Jar, DescriptionFile };
    Source source = Source::None;
    // Why the jar or the description file could not be read.
    QString failure;
    // The jar holds a launch description ("version.json"); without one it is an old pack's modified game jar.
    bool jarDescribes = false;
    // The launch description's root, parsed with the files: a version file runs to a few hundred KiB.
    QJsonObject description;
    // Why the launch description is no JSON object; empty when it is one.
    QString descriptionProblem;
    std::optional<QByteArray> fmlProperties;
    std::optional<QByteArray> forgeProperties;
    // Why an old pack's forge properties could not be read.
    QString forgeFailure;
    // The staged instance's game folder, looked at with the files.
    QVariant folderLook;
};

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

    // Reads the pack's "bin" files; it touches nothing else, so the pool runs it.
    static BinFiles readFiles(const QString& stagingPath);

    // Emits exactly one of succeeded() or failed() before it returns. `files` are readFiles()'s of the staging
    // folder. `minecraftVersion` is what the caller knows from the platform, empty when it knows nothing.
    void run(SettingsObject* globalSettings,
             const QString& instName,
             const QString& instIcon,
             const QString& stagingPath,
             const BinFiles& files,
             const QString& minecraftVersion = QString(),
             bool isSolder = false);

    // The run as the step of an install: the files are read on the pool, then the step ends as the run does.
    // Nothing is built once the step has ended or gone; `net`, `metadata` and `globalSettings` outlive it.
    static void runAsStep(FunctionStep& step,
                          const Net::Context& net,
                          Meta::Context& metadata,
                          SettingsObject* globalSettings,
                          const QString& instName,
                          const QString& instIcon,
                          const QString& stagingPath,
                          const QString& minecraftVersion,
                          bool isSolder);

Q_SIGNALS:
    void succeeded();
    void failed(QString reason);

private:
    // The reason of a failure, or nothing when the components are set.
    std::optional<QString> readPack(PackProfile& components,
                                    const BinFiles& files,
                                    const QString& gameFolder,
                                    const QString& minecraftVersion) const;
    std::optional<QString> readLaunchDescription(PackProfile& components,
                                                 const BinFiles& files,
                                                 const QString& fmlMinecraftVersion) const;

    const Net::Context& m_net;
    Meta::Context& m_metadata;
};

}  // namespace Technic
