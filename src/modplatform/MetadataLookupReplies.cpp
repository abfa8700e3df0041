/*
 * Turns JSON answers about file hashes and fingerprints into version and project records, leaving
 * most field reading to the Modrinth and FlameMod loaders. The version readers key their results
 * by the asked hash or fingerprint, so a caller can match a record to its file; the project
 * readers return lists in answer order. Bad input surfaces as Json::JsonException, and where the
 * try block sits decides how much is lost: one entry for Modrinth, the rest of the answer for
 * CurseForge unless only a project's details fail.
 */
#include "MetadataLookupReplies.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonObject>

#include "modplatform/flame/FlameModIndex.h"
#include "modplatform/modrinth/ModrinthPackIndex.h"
#include "net/WebAddress.h"
#include "util/Json.h"

namespace MetadataLookupReplies {
namespace {
// The reader describes the version's primary file; the record written for a file must describe that file.
void describeAskedFile(ModPlatform::IndexedVersion& version, const QJsonObject& object, const QString& hash)
{
    const QJsonArray files = object.value("files").toArray();
    // When no file carries the asked digest, the loop ends without a change and the version keeps
    // what the loader set.
    for (const QJsonValue& value : files) {
        const QJsonObject file = value.toObject();
        const QString digest = file.value("hashes").toObject().value("sha512").toString();
        // Hex digests may differ in letter case and still be equal; a file without a SHA-512 reads
        // as empty text and matches no real hash.
        if (digest.compare(hash, Qt::CaseInsensitive) != 0)
            continue;
        const QString url = file.value("url").toString();
        version.hash = digest;
        version.hashAlgorithm = QStringLiteral("sha512");
        // A rejected address becomes empty, which stands for no address offered, so the primary
        // file's address can't stay beside another file's hash.
        version.downloadUrl = Net::isWebAddress(url) ? url : QString();
        // A lone file is preferred even without the primary mark; with two files, an unmarked one
        // is not.
        version.preferred = file.value("primary").toBool() || files.size() == 1;
        return;
    }
}
}  // namespace

QMap<QString, ModPlatform::IndexedVersion> modrinthVersions(const QJsonDocument& document,
                                                            const QStringList& hashes,
                                                            QStringList* unknown)
{
    QMap<QString, ModPlatform::IndexedVersion> found;
    if (!document.isObject()) {
        qDebug() << "The Modrinth version answer is no object:" << document;
        return found;
    }
    const QJsonObject answers = document.object();
    for (const QString& hash : hashes) {
        // Modrinth answers only for the files it knows.
        const QJsonValue answer = answers.value(hash);
        if (!answer.isObject()) {
            if (unknown)
                unknown->append(hash);
            continue;
        }
        QJsonObject object = answer.toObject();
        try {
            ModPlatform::IndexedVersion version = Modrinth::loadIndexedPackVersion(object, "sha512");
            describeAskedFile(version, object, hash);
            // Inserted only after both reading steps, so a throw leaves no half-read version and
            // the hash lands in either the result or `unknown`.
            found.insert(hash, version);
        } catch (const Json::JsonException& e) {
            qDebug() << e.cause();
            qDebug() << object;
            if (unknown)
                unknown->append(hash);
        }
    }
    return found;
}

QMap<QString, ModPlatform::IndexedVersion> flameVersions(const QJsonDocument& document, const QSet<QString>& pending)
{
    QMap<QString, ModPlatform::IndexedVersion> found;
    try {
        const QJsonObject data = Json::requireIsType<QJsonObject>(Json::requireObject(document, "Document"), "data");
        const QJsonArray matches = Json::requireIsType<QJsonArray>(data, "exactMatches");
        if (matches.isEmpty()) {
            qWarning() << "No matches found for fingerprint search!";
            return found;
        }
        for (const QJsonValue& value : matches) {
            const QJsonObject match = value.toObject();
            QJsonObject file = match.value("file").toObject();
            if (match.isEmpty() || file.isEmpty()) {
                qWarning() << "Fingerprint match is empty!";
                return found;
            }
            // Read as 64 bits, so a fingerprint above the int range, such as 3000000000, keeps its
            // digits. A missing number becomes "0", which the check against `pending` then has to
            // pass.
            const QString fingerprint = QString::number(file.value("fileFingerprint").toInteger());
            if (!pending.contains(fingerprint)) {
                qWarning() << "Invalid fingerprint from the API response.";
                continue;
            }
            // A repeated fingerprint replaces the earlier match. A throw here ends the loop, but
            // `found` lives outside the try block and keeps the earlier entries.
            found.insert(fingerprint, FlameMod::loadIndexedPackVersion(file));
        }
    } catch (const Json::JsonException& e) {
        qDebug() << e.cause();
        qDebug() << document;
    }
    return found;
}

QList<ModPlatform::IndexedPack> modrinthProjects(const QJsonDocument& document, bool single)
{
    QJsonArray entries;
    if (single) {
        // A document that holds no object gives an empty one here, so the loader decides whether
        // it reads.
        entries.append(document.object());
    } else if (document.isArray()) {
        entries = document.array();
    } else {
        qDebug() << "The Modrinth projects answer is no array:" << document;
        return {};
    }
    QList<ModPlatform::IndexedPack> projects;
    for (const QJsonValue& value : std::as_const(entries)) {
        // Fresh for each entry, so fields filled before a throw can't leak into the next project.
        ModPlatform::IndexedPack pack;
        try {
            QJsonObject entry = Json::requireIsType<QJsonObject>(value, "Project");
            Modrinth::loadIndexedPack(pack, entry);
            projects.append(std::move(pack));
        } catch (const Json::JsonException& e) {
            qDebug() << e.cause();
            qDebug() << value;
        }
    }
    return projects;
}

QList<FlameProject> flameProjects(const QJsonDocument& document, bool single)
{
    QList<FlameProject> projects;
    try {
        const QJsonObject root = Json::requireObject(document, "Document");
        QJsonArray entries;
        if (single)
            entries.append(Json::requireIsType<QJsonObject>(root, "data"));
        else
            entries = Json::requireIsType<QJsonArray>(root, "data");
        for (const QJsonValue& value : std::as_const(entries)) {
            QJsonObject entry = Json::requireIsType<QJsonObject>(value, "Project");
            // The id is read outside the inner try: without it the outer catch ends the reading,
            // while a loader failure below still yields the project with its id and an empty
            // `pack`.
            FlameProject project{QString::number(Json::requireIsType<int>(entry, "id")), std::nullopt};
            try {
                ModPlatform::IndexedPack pack;
                FlameMod::loadIndexedPack(pack, entry);
                project.pack = std::move(pack);
            } catch (const Json::JsonException& e) {
                qDebug() << e.cause();
                qDebug() << entry;
            }
            projects.append(std::move(project));
        }
    } catch (const Json::JsonException& e) {
        qDebug() << e.cause();
        qDebug() << document;
    }
    return projects;
}

}  // namespace MetadataLookupReplies
