// Modrinth pack indexes. A read either fails with a reason or gives files whose digests are SHA-512 sized
// and whose download addresses are all http(s); an update from an index to itself fetches and removes nothing.
#include <QFile>

#include "FuzzSupport.h"
#include "instances/BaseInstance.h"
#include "modpacks/modrinth/ModrinthCreationTask.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString folder = Fuzz::freshScratchFolder();
    QFile index(folder + "/modrinth.index.json");
    if (!index.open(QIODevice::WriteOnly) || index.write(Fuzz::bytes(data, size)) != qint64(size))
        return 0;
    index.close();
    ModrinthCreationTask task(PackServices{}, folder, nullptr, false, QString());
    std::vector<ModrinthCreationTask::File> files;
    if (!task.parseManifest(index.fileName(), files, true, false)) {
        FUZZ_CHECK(!task.errorMessage().isEmpty(), "no reason");
        return 0;
    }
    for (const ModrinthCreationTask::File& file : files) {
        FUZZ_CHECK(file.hash.size() == 64, file.path);
        for (const QUrl& url : file.downloads)
            FUZZ_CHECK(url.scheme() == "https" || url.scheme() == "http", url.toString());
    }
    std::vector<ModrinthCreationTask::File> fetched = files;
    std::vector<ModrinthCreationTask::File> removed = files;
    ModrinthCreationTask::dropUnchangedFiles(fetched, removed);
    FUZZ_CHECK(fetched.empty() && removed.empty(), "an index differs from itself");
    return 0;
}
