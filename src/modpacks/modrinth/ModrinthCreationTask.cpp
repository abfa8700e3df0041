#include "ModrinthCreationTask.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "filesystem/FileIO.h"
#include "filesystem/FileSystemException.h"
#include "instances/BaseInstance.h"
#include "instances/InstanceQuestions.h"
#include "modpacks/ModpackLogging.h"
#include "modpacks/PackFiles.h"
#include "util/Json.h"

ModrinthCreationTask::ModrinthCreationTask(const PackServices& services,
                                           const QString& stagingPath,
                                           SettingsObject* globalSettings,
                                           bool trustedSource,
                                           const QString& managedId,
                                           const QString& managedVersionId,
                                           const QString& originalInstanceId)
    : InstanceCreationTask(services.questions)
    , m_services(services)
    , m_trustedSource(trustedSource)
    , m_managedId(managedId)
    , m_managedVersionId(managedVersionId)
{
    setStagingPath(stagingPath);
    setGlobalSettings(globalSettings);
    m_overrideInstanceId = originalInstanceId;
}

ModrinthCreationTask::~ModrinthCreationTask() = default;

std::unique_ptr<BaseInstance> ModrinthCreationTask::createInstance()
{
    setError(tr("Installing Modrinth packs is not available yet."));
    return nullptr;
}

bool ModrinthCreationTask::parseManifest(const QString& indexPath,
                                         std::vector<File>& files,
                                         bool readPackData,
                                         bool askOptional)
{
    try {
        const QJsonObject root =
            Json::requireObject(Json::requireDocument(FS::read(indexPath), "Document"), "modrinth.index.json");
        const int formatVersion = Json::requireIsType<int>(root, "formatVersion", "modrinth.index.json");
        if (formatVersion != 1)
            throw Json::JsonException("Unknown format version: " + QString::number(formatVersion));
        const QString game = Json::requireIsType<QString>(root, "game", "modrinth.index.json");
        if (game != "minecraft")
            throw Json::JsonException("Unknown game: " + game);
        if (readPackData) {
            if (m_managedVersionId.isEmpty())
                m_managedVersionId = root.value("versionId").toString();
            m_managedName = root.value("name").toString();
        }

        static const QRegularExpression sha512("^[0-9a-fA-F]{128}$");
        std::vector<File> optionalFiles;
        for (const QJsonValue& value : Json::requireIsType<QJsonArray>(root, "files", "modrinth.index.json")) {
            const QJsonObject entry = Json::requireIsType<QJsonObject>(value, "modrinth.index.json");
            File file;
            file.path = Json::requireIsType<QString>(entry, "path").replace('\\', '/');
            const QJsonObject env = entry.value("env").toObject();
            if (!env.isEmpty()) {
                const QString client = env.value("client").toString();
                if (client == "unsupported")
                    continue;
                if (client == "optional")
                    file.required = false;
            }
            const QJsonObject hashes = Json::requireIsType<QJsonObject>(entry, "hashes");
            const QString digest = Json::requireIsType<QString>(hashes, "sha512");
            // A digest that is not one would let any bytes through.
            if (!sha512.match(digest).hasMatch())
                throw Json::JsonException(tr("The SHA-512 digest of %1 is not 128 hexadecimal digits").arg(file.path));
            file.hash = QByteArray::fromHex(digest.toLatin1());

            const QJsonArray downloads = entry.value("downloads").toArray();
            const QString last = downloads.isEmpty() ? QString() : downloads.last().toString();
            for (const QJsonValue& download : downloads) {
                const QString text = download.toString();
                qCWarning(modpackLogC) << text;
                const QUrl url(text, QUrl::TolerantMode);
                // Only the web: a file: or ftp: address would read from elsewhere than a download server.
                if (PackFiles::isFetchableUrl(url)) {
                    file.downloads.enqueue(url);
                    continue;
                }
                qCDebug(modpackLogC) << QString("Download URL (%1) for %2 is not a correctly formatted URL")
                                            .arg(url.toString(), file.path);
                if (text == last && file.downloads.isEmpty())
                    throw Json::JsonException(
                        tr("Download URL for %1 is not a correctly formatted URL").arg(file.path));
            }
            if (file.required)
                files.push_back(file);
            else
                optionalFiles.push_back(file);
        }

        if (!optionalFiles.empty()) {
            QStringList chosen;
            if (askOptional) {
                QStringList paths;
                for (const File& file : optionalFiles)
                    paths << file.path;
                const std::optional<QStringList> answer = askForOptionalFiles(m_questions, paths);
                if (!answer) {
                    m_aborted = true;
                    return false;
                }
                chosen = *answer;
            }
            for (File& file : optionalFiles) {
                if (chosen.contains(file.path))
                    file.required = true;
                else
                    file.path += ".disabled";
                files.push_back(file);
            }
        }

        if (readPackData) {
            const QJsonObject dependencies =
                Json::requireIsType<QJsonObject>(root, "dependencies", "modrinth.index.json");
            for (auto it = dependencies.begin(); it != dependencies.end(); ++it) {
                const QString key = it.key();
                if (key == "minecraft")
                    m_minecraftVersion = Json::requireIsType<QString>(*it, "Minecraft version");
                else if (key == "fabric-loader")
                    m_fabricVersion = Json::requireIsType<QString>(*it, "Fabric Loader version");
                else if (key == "quilt-loader")
                    m_quiltVersion = Json::requireIsType<QString>(*it, "Quilt Loader version");
                else if (key == "forge")
                    m_forgeVersion = Json::requireIsType<QString>(*it, "Forge version");
                else if (key == "neoforge")
                    m_neoforgeVersion = Json::requireIsType<QString>(*it, "NeoForge version");
                else
                    throw Json::JsonException("Unknown dependency type: " + key);
            }
        }
    } catch (const Json::JsonException& e) {
        setError(tr("Could not understand pack index:\n") + e.cause());
        return false;
    } catch (const FS::FileSystemException& e) {
        setError(tr("Could not read pack index:\n") + e.cause());
        return false;
    }
    return true;
}
