/*
 * Decides whether a game folder holds the expected installer and an unmodified pack. The two
 * installer jars are compared with digests built into the launcher, then the installer's record is
 * matched with the expected pack hash, and finally the files it lists are hashed. The first
 * mismatch ends the check with a message in the caller's language. A stop request also ends it,
 * but without a message.
 */
#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include "BuildConfigValues.h"
#include "QuillmerePack.h"
#include "QuillmerePackFiles.h"

using namespace QuillmerePackFiles;

namespace {
QString verifyText(bool french, const char* fr, const char* en)
{
    return QString::fromUtf8(french ? fr : en);
}

const char* const communityModKey = "mods/quillmere.pw.toml";
}  // namespace

QuillmereInstallerDigests QuillmereInstallerDigests::builtIn()
{
    // Registers the resource file explicitly, which Qt needs when resources are linked in from a
    // static library.
    Q_INIT_RESOURCE(quillmerepack);
    QFile resource(":/quillmere/packwiz-installer.json");
    // A resource that cannot be opened or parsed raises no error here; it leaves the installer
    // digest empty.
    const QByteArray pinned = resource.open(QIODevice::ReadOnly) ? resource.readAll() : QByteArray();
    return {QStringLiteral(QUILL_PACKWIZ_BOOTSTRAP_SHA256),
            QJsonDocument::fromJson(pinned).object().value("installer_sha256").toString()};
}

bool QuillmerePack::verifyTools(const QString& gameFolder,
                                const QuillmereInstallerDigests& digests,
                                QString* error,
                                bool french)
{
    const QList<QPair<QString, QString>> jars = {{"packwiz-installer-bootstrap.jar", digests.bootstrap},
                                                 {"packwiz-installer.jar", digests.installer}};
    // Incomplete digests are refused before any file is touched, with a text that blames the build
    // and not the player's folder.
    if (!digests.isComplete()) {
        if (error)
            *error = unverifiableBuildText(french);
        return false;
    }
    for (const auto& [name, expected] : jars) {
        // The expected value is wrapped in the same object form the record uses, so digestMatches
        // serves both. A missing jar fails like a modified one.
        if (!digestMatches(QDir(gameFolder).filePath(name), {{"type", "sha256"}, {"value", expected}})) {
            if (error)
                *error = verifyText(french, "L'installateur officiel ne correspond pas aux empreintes attendues : %1",
                                    "The official installer does not match the expected hashes: %1")
                             .arg(name);
            return false;
        }
    }
    return true;
}

bool QuillmerePack::verifyManagedFiles(const QString& gameFolder,
                                       const QByteArray& packHash,
                                       QString* error,
                                       bool french,
                                       const std::atomic<bool>* stop)
{
    auto refuse = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    QString unreadable;
    const std::optional<QJsonObject> read = readRecord(gameFolder, &unreadable, french);
    if (!read)
        return refuse(unreadable);
    const QJsonObject& record = *read;
    const QJsonObject packFileHash = record.value("packFileHash").toObject();
    // An empty expected hash is refused explicitly: a record without a value also reads as empty,
    // and the two would compare equal. The record must also have been made for the client side.
    if (packHash.isEmpty() || packFileHash.value("type") != QJsonValue("sha256") ||
        packFileHash.value("value").toString().toLatin1() != packHash ||
        record.value("cachedSide") != QJsonValue("client"))
        return refuse(verifyText(french, "Le pack n'a pas encore été vérifié pour le profil client.",
                                 "The pack has not yet been verified for the client profile."));

    const QJsonObject files = record.value("cachedFiles").toObject();
    const QJsonObject communityMod = files.value(communityModKey).toObject();
    // Looking only at listed files would pass a record that lacks the community mod. Its entry
    // must therefore have a location, be mandatory and have its option on; an absent optionValue
    // reads as false and is refused.
    if (communityMod.value("cachedLocation").toString().isEmpty() || communityMod.value("isOptional").toBool() ||
        !communityMod.value("optionValue").toBool())
        return refuse(verifyText(french, "Le mod Quillmere manque dans le profil vérifié.",
                                 "The verified profile is missing the Quillmere mod."));

    for (auto it = files.begin(); it != files.end(); ++it) {
        const QJsonObject entry = it.value().toObject();
        const QString location = entry.value("cachedLocation").toString();
        const bool optional = entry.value("isOptional").toBool();
        // Entries without a location and optional mods that are switched off have no file to
        // check.
        if (location.isEmpty() || (optional && !entry.value("optionValue").toBool()))
            continue;
        // Asked once per file, before hashing, so a stop waits for the current file at most.
        // `error` stays untouched here, which tells a stop from a refusal.
        if (stop && stop->load())
            return false;
        QString path = managedPath(gameFolder, location);
        if (path.isEmpty())
            return refuse(verifyText(french, "Chemin de fichier géré incorrect.", "Invalid managed file path."));
        if (optional && !QFileInfo::exists(path)) {
            // A mod the player disabled lies under its disabled name, which must stay inside the folder too.
            const QString disabled = managedPath(gameFolder, disabledForm(location));
            if (disabled.isEmpty())
                return refuse(verifyText(french, "Chemin de fichier géré incorrect.", "Invalid managed file path."));
            // When neither name exists, the path keeps the normal one and the digest check below
            // reports the file as missing.
            if (QFileInfo::exists(disabled))
                path = disabled;
        }
        QJsonObject digest = entry.value("linkedFileHash").toObject();
        // The linked file's digest comes first; the entry's own hash is used only when that object
        // is absent or empty.
        if (digest.isEmpty())
            digest = entry.value("hash").toObject();
        if (!digestMatches(path, digest))
            return refuse(
                verifyText(french, "Fichier géré absent ou modifié : %1", "Managed file missing or modified: %1")
                    .arg(location));
    }
    return true;
}

QuillmerePack::CheckResult QuillmerePack::checkFolder(const QString& gameFolder,
                                                      const QuillmereInstallerDigests& digests,
                                                      const QByteArray& packHash,
                                                      bool french,
                                                      const std::atomic<bool>* stop)
{
    CheckResult result;
    // The managed files are looked at only after the tools matched, so the message comes from the
    // first check that failed.
    result.verified = verifyTools(gameFolder, digests, &result.error, french) &&
                      verifyManagedFiles(gameFolder, packHash, &result.error, french, stop);
    return result;
}
