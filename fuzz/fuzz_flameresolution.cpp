// CurseForge's file-record and project replies and Modrinth's version look-up, read onto a pack's files. Every
// entry stays under its own file id, goes to "mods" or (a world save) to "saves", and has no address or an
// http(s) one.
#include <QUrl>

#include "FuzzSupport.h"
#include "modpacks/curseforge/FlameFileResolvingTask.h"

namespace {
Flame::Manifest fuzzFlameManifest()
{
    Flame::Manifest manifest;
    for (const auto& [projectId, fileId] : {std::pair{1, 10}, std::pair{2, 20}, std::pair{2, 30}}) {
        Flame::File file;
        file.projectId = projectId;
        file.fileId = fileId;
        manifest.files.insert(fileId, file);
    }
    return manifest;
}

void checkFlameManifest(const Flame::Manifest& manifest)
{
    for (auto it = manifest.files.cbegin(); it != manifest.files.cend(); ++it) {
        FUZZ_CHECK(it.key() == it->fileId, QString::number(it.key()));
        const bool world = it->resourceType == ModPlatform::ResourceType::WorldSave;
        FUZZ_CHECK(it->targetFolder == (world ? "saves" : "mods"), it->targetFolder);
        const QString& address = it->version.downloadUrl;
        if (!address.isEmpty()) {
            const QString scheme = QUrl(address, QUrl::TolerantMode).scheme();
            FUZZ_CHECK(scheme == "https" || scheme == "http", address);
        }
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = Fuzz::bytes(data, size);
    Flame::Manifest manifest = fuzzFlameManifest();
    QMap<qint32, QString> unsafe;
    Flame::FileResolvingTask::readFileRecords(manifest, bytes, unsafe);
    for (auto it = unsafe.cbegin(); it != unsafe.cend(); ++it)
        FUZZ_CHECK(manifest.files.contains(it.key()), it.value());
    Flame::FileResolvingTask::readModrinthVersions(manifest, bytes, true);
    Flame::FileResolvingTask::readProjects(manifest, bytes);
    checkFlameManifest(manifest);
    return 0;
}
