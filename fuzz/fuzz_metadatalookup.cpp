// The answers to a look-up by file hash: Modrinth's versions by hash and its projects, CurseForge's fingerprint
// matches and its projects. Only what was asked comes back, and every CurseForge project id is decimal.
#include <QJsonDocument>
#include <QStringList>

#include "FuzzSupport.h"
#include "modplatform/flame/FlamePlatform.h"
#include "modplatform/modrinth/ModrinthPlatform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QJsonDocument document = QJsonDocument::fromJson(Fuzz::bytes(data, size));
    // Bytes that are not valid JSON give a null document, so the input ends here and the readers
    // below only meet documents that parsed.
    if (document.isNull())
        return 0;

    const ModPlatform::ModrinthPlatform modrinthPlatform;
    const ModPlatform::FlamePlatform flamePlatform;
    // The asked hashes are fixed, so an answer under any other key in the input must not come
    // back. An input reaches the matching path only by carrying one of these two strings.
    const QStringList hashes{QString(128, QChar('a')), QString(128, QChar('b'))};
    QStringList unknown;
    const auto versions = modrinthPlatform.readLookupVersions(document, hashes, &unknown);
    for (auto it = versions.cbegin(); it != versions.cend(); ++it) {
        FUZZ_CHECK(hashes.contains(it.key()), it.key());
        // A hash may not be both answered and reported unknown. One that is in neither place
        // passes without notice.
        FUZZ_CHECK(!unknown.contains(it.key()), it.key());
    }
    for (const QString& hash : std::as_const(unknown))
        FUZZ_CHECK(hashes.contains(hash), hash);

    const QStringList pending{"1234", "0"};
    const auto matches = flamePlatform.readLookupVersions(document, pending, nullptr);
    for (auto it = matches.cbegin(); it != matches.cend(); ++it)
        FUZZ_CHECK(pending.contains(it.key()), it.key());

    // The flag, not the input, tells the readers which shape to expect. Each document is read both
    // ways, so a list is also met where one project was announced, and the other way round.
    for (const bool single : {true, false}) {
        const auto modrinth = modrinthPlatform.readLookupProjects(document, single);
        for (const auto& project : modrinth)
            FUZZ_CHECK(project.pack && !project.id.isEmpty(), project.id);
        const auto flame = flamePlatform.readLookupProjects(document, single);
        for (const auto& project : flame) {
            bool decimal = false;
            // Only the flag matters, and the number is dropped. It turns false for empty text, for
            // "12a" and for a value too large for 64 bits, while "-5" would pass.
            project.id.toLongLong(&decimal);
            FUZZ_CHECK(decimal, project.id);
        }
    }
    return 0;
}
