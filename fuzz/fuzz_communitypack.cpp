// What the community site and the pack installer hand the launcher: the channel manifest and its address,
// the installer's record of the managed files, the player's community profile and the sign-in confirmation
// address. The input is tried with every reader. An accepted manifest names a version it really holds; a
// verified record never reaches outside the game folder; the optional mods a record has enabled lie inside it, and
// disabling them again leaves the folder's files as they were.
#include <QDir>
#include <QDirIterator>
#include <QJsonDocument>
#include <QRegularExpression>

#include "FuzzSupport.h"
#include "community/pack/QuillmerePack.h"
#include "community/pack/QuillmerePackFiles.h"
#include "community/pack/QuillmerePackOptionalMods.h"
#include "community/session/QuillmereOrigin.h"
#include "community/session/QuillmereSession.h"
#include "filesystem/FileIO.h"

namespace {
QString shown(const QByteArray& input)
{
    return QString::fromUtf8(input.left(400));
}

QStringList filesBelow(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = Fuzz::bytes(data, size);
    const QUrl origin("https://quillmere.net");

    // The first line is the address the manifest came from, the rest the manifest.
    const qsizetype newline = input.indexOf('\n');
    const QUrl address(QString::fromUtf8(input.left(newline)));
    const QByteArray manifest = newline < 0 ? QByteArray() : input.mid(newline + 1);
    QString version;
    QString error;
    if (QuillmerePack::parseManifest(manifest, address, origin, &version, &error, false)) {
        static const QRegularExpression label("^beta\\.[0-9]{3,}$");
        FUZZ_CHECK(label.match(version).hasMatch(), shown(input));
        FUZZ_CHECK(QString::fromUtf8(manifest).contains(version), shown(input));
        FUZZ_CHECK(address.host() == origin.host() && address.scheme() == "https", shown(input));
        FUZZ_CHECK(manifest.size() <= QuillmerePack::maxManifestSize, shown(input));
    } else {
        FUZZ_CHECK(!error.isEmpty() && version.isEmpty(), shown(input));
    }

    // The record in a game folder that holds only the community mod.
    const QString game = Fuzz::freshScratchFolder();
    QDir().mkpath(game + "/mods");
    FS::write(game + "/mods/quillmere.jar", "community mod");
    // A mod the player disabled: a record that names "mods/opt.jar" as optional with this digest enables it.
    FS::write(game + "/mods/opt.jar.disabled", "optional mod");
    FS::write(game + "/packwiz.json", input);
    QString managedError;
    const QByteArray hash(64, 'a');
    if (QuillmerePack::verifyManagedFiles(game, hash, &managedError, false)) {
        const QJsonObject record = QJsonDocument::fromJson(input).object();
        FUZZ_CHECK(record.value("cachedSide").toString() == "client", shown(input));
        FUZZ_CHECK(record.value("packFileHash").toObject().value("value").toString().toLatin1() == hash, shown(input));
    } else {
        FUZZ_CHECK(!managedError.isEmpty(), shown(input));
    }

    const QStringList before = filesBelow(game);
    QuillmerePackOptionalMods::Enabled enabled;
    QuillmerePackOptionalMods::enableDisabled(game, enabled, false);
    for (auto it = enabled.mods.begin(); it != enabled.mods.end(); ++it)
        FUZZ_CHECK(!QuillmerePackFiles::managedPath(game, it.value().toString()).isEmpty(), shown(input));
    if (QuillmerePackOptionalMods::disableAgain(enabled))
        FUZZ_CHECK(filesBelow(game) == before, shown(input));

    const QJsonObject profile = QJsonDocument::fromJson(input).object();
    if (QuillmereSession::validProfile(profile))
        FUZZ_CHECK(!profile.value("user").toObject().value("display_name").toString().isEmpty(), shown(input));

    const QString text = Fuzz::text(data, size);
    if (Quillmere::isConfirmationAddress(text, "0A1B2C3D4E", origin)) {
        const QUrl url(text);
        FUZZ_CHECK(url.host() == "quillmere.net" && url.scheme() == "https" && url.port() == -1, shown(input));
        FUZZ_CHECK(url.path(QUrl::FullyDecoded) == "/launcher/connect", shown(input));
    }
    return 0;
}
