// The replies the pack exports read: Modrinth's versions by SHA-512 and CurseForge's fingerprint matches.
// Whatever they hold, an entry only names a trusted web download with a SHA-1 and a size (Modrinth) or a
// pending file with positive ids (CurseForge).
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>

#include "FuzzSupport.h"
#include "export/FlamePackExportTask.h"
#include "export/ModrinthPackExportTask.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QJsonDocument document = QJsonDocument::fromJson(Fuzz::bytes(data, size));
    if (document.isNull())
        return 0;

    // Every key of the reply is asked about, so the reader walks all of it.
    QMap<QString, QString> pending;
    const QJsonObject versions = document.object();
    for (const QString& key : versions.keys())
        pending.insert("mods/" + key + ".jar", key);
    const QStringList trusted{"cdn.modrinth.com", "127.0.0.1"};
    static const QRegularExpression sha1("^[0-9a-f]{40}$");
    const auto resolved = ModrinthPackExportTask::readVersionFiles(versions, pending, trusted);
    for (auto it = resolved.cbegin(); it != resolved.cend(); ++it) {
        FUZZ_CHECK(pending.contains(it.key()), it.key());
        FUZZ_CHECK(sha1.match(it->sha1).hasMatch(), it->sha1);
        FUZZ_CHECK(it->sha512 == pending.value(it.key()), it->sha512);
        const QUrl url(it->url);
        FUZZ_CHECK((url.scheme() == "https" || url.scheme() == "http") && trusted.contains(url.host()), it->url);
        FUZZ_CHECK(it->size >= 0, it->url);
    }

    QMap<QString, FlamePackExportTask::HashInfo> fingerprints;
    for (const char* fingerprint : {"0", "1", "12345", "4294967295"})
        fingerprints.insert(fingerprint, {fingerprint, QString("/game/") + fingerprint, true, true});
    const auto matched = FlamePackExportTask::matchedFiles(document, fingerprints);
    for (auto it = matched.cbegin(); it != matched.cend(); ++it) {
        FUZZ_CHECK(it.key().startsWith("/game/"), it.key());
        FUZZ_CHECK(it->projectId > 0 && it->fileId > 0, it.key());
    }
    return 0;
}
