// Java runtime manifests: the file list of a runtime. When it is accepted, every folder, file and link lies
// strictly inside the runtime folder, every link's target resolves inside it too, and nothing lies beneath a
// link, so no write can go through one.
#include <QDir>
#include <QFileInfo>

#include "FuzzSupport.h"
#include "java/download/RuntimeManifest.h"

namespace {
const QString root = "/data/java/runtime";

bool strictlyInside(const QString& folder, const QString& path)
{
    return path.startsWith(folder + '/') && QDir::cleanPath(path) == path && !path.contains('\\');
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Java::RuntimeManifest manifest;
    if (!Java::parseRuntimeManifest(Fuzz::bytes(data, size), root, manifest).isEmpty())
        return 0;

    QStringList written = manifest.folders;
    for (const auto& file : manifest.files) {
        FUZZ_CHECK(!file.sha1.isEmpty() && file.url.isValid(), file.path);
        written.append(file.path);
    }
    for (const QString& path : written)
        FUZZ_CHECK(strictlyInside(root, path), path);
    for (const auto& link : manifest.links) {
        FUZZ_CHECK(strictlyInside(root, link.path), link.path);
        // On disk: Qt would take a leading colon for its resources.
        FUZZ_CHECK(!link.target.isEmpty() && !link.target.startsWith('/'), link.path + " -> " + link.target);
        // Windows separators counted, as the runtime may be copied there.
        const QString target = QString(link.target).replace('\\', '/');
        const QString resolved = QDir::cleanPath(QFileInfo(link.path).path() + '/' + target);
        FUZZ_CHECK(strictlyInside(root, resolved), link.path + " -> " + link.target);
        for (const QString& path : written)
            FUZZ_CHECK(!path.startsWith(link.path + '/'), link.path + " above " + path);
        for (const auto& other : manifest.links)
            FUZZ_CHECK(!other.path.startsWith(link.path + '/'), link.path + " above " + other.path);
    }
    return 0;
}
