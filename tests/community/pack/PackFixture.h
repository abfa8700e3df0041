#pragma once

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <future>
#include <memory>

#include "FakeCommunitySite.h"
#include "InstanceFixture.h"
#include "InstancesLoadedHere.h"
#include "community/pack/QuillmerePack.h"
#include "community/pack/QuillmerePackFiles.h"
#include "filesystem/FileIO.h"
#include "instances/BaseInstance.h"
#include "instances/InstanceList.h"
#include "settings/SettingsObject.h"
#include "util/MainThreadCheck.h"

namespace PackFixture {
inline QString sha256(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

inline QJsonObject digest(const QByteArray& content, const QString& type = "sha256")
{
    const auto algorithm = type == "sha512" ? QCryptographicHash::Sha512 : QCryptographicHash::Sha256;
    return {{"type", type}, {"value", QString::fromLatin1(QCryptographicHash::hash(content, algorithm).toHex())}};
}

// One member of the record's cachedFiles; the installer marks every file it chose, optional or not.
inline QJsonObject entry(const QString& location,
                         const QJsonObject& fileDigest,
                         bool optional = false,
                         bool chosen = true)
{
    QJsonObject object{{"cachedLocation", location}, {"linkedFileHash", fileDigest}, {"optionValue", chosen}};
    if (optional)
        object["isOptional"] = true;
    return object;
}

inline QJsonObject record(const QString& packHash, const QJsonObject& files, const QString& side = "client")
{
    return {{"packFileHash", QJsonObject{{"type", "sha256"}, {"value", packHash}}},
            {"cachedSide", side},
            {"cachedFiles", files}};
}

// Runs pool work of the pack on a thread of its own, as the pool would, and answers what it answered.
template <typename Work>
auto offMain(Work work)
{
    return std::async(std::launch::async, std::move(work)).get();
}

// Makes the installer's record in the game folder one byte larger than the pack reads, without writing its bytes.
inline bool writeOversizedRecord(const QString& gameFolder)
{
    const MainThreadCheck::AllowedHere allowed;
    QFile record(QDir(gameFolder).filePath("packwiz.json"));
    return record.open(QIODevice::WriteOnly) && record.resize(QuillmerePackFiles::maxRecordSize + 1);
}

inline bool writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const MainThreadCheck::AllowedHere allowed;
    FS::write(path, content);
    return QFileInfo(path).size() == content.size();
}

// What a build without both installer digests says instead of verifying anything.
inline const QString unverifiableBuild = "This build of the launcher cannot verify the community pack.";
inline const QByteArray communityModContent = "community mod";
inline const QByteArray manifest = "name = \"Quillmere\"\nversion = \"beta.042\"\n";
inline const QString immutablePath =
    "/distribution/packwiz/channels/0123456789abcdef0123456789abcdef01234567/pack.toml";

// The files of a verified pack: the community mod on disk and the record naming it.
inline QJsonObject verifiedFiles()
{
    return {{"mods/quillmere.pw.toml", entry("mods/quillmere.jar", digest(communityModContent))}};
}

inline bool writeVerifiedPack(const QString& gameFolder, const QString& packHash, QJsonObject files = verifiedFiles())
{
    return writeFile(QDir(gameFolder).filePath("mods/quillmere.jar"), communityModContent) &&
           writeFile(QDir(gameFolder).filePath("packwiz.json"),
                     QJsonDocument(record(packHash, files)).toJson(QJsonDocument::Compact));
}

// A data folder with the launcher's pack settings, the community instance "quillmere" named "Quillmere Beta",
// the fake site, and installer jars whose digests the pack is handed.
struct Rig
{
    InstanceFixture fixture;
    FakeCommunitySite site;
    QNetworkAccessManager network;
    std::unique_ptr<InstanceList> instances;
    QuillmereInstallerDigests digests;
    bool updatesAllowed = true;

    bool start(const QByteArray& bootstrap = "bootstrap jar", const QByteArray& installer = "installer jar")
    {
        if (!fixture.isValid() || !site.start())
            return false;
        SettingsObject* settings = fixture.globalSettings();
        for (const char* key : {"QuillmereInstanceId", "QuillmerePackVersion", "QuillmerePackHash", "JavaPath"})
            settings->getOrRegisterSetting(key, QString());
        settings->getOrRegisterSetting("Language", QString("fr"));
        settings->set("Language", "en_US");
        fixture.makeInstance("quillmere", {{"name", "Quillmere Beta"}});
        instances = std::make_unique<InstanceList>(settings, fixture.instancesPath());
        loadInstancesHere(*instances);
        if (!instance())
            return false;
        digests = {sha256(bootstrap), sha256(installer)};
        return writeFile(gameFile("packwiz-installer-bootstrap.jar"), bootstrap) &&
               writeFile(gameFile("packwiz-installer.jar"), installer);
    }

    SettingsObject* settings() const { return fixture.globalSettings(); }
    BaseInstance* instance() const { return instances->getInstanceById("quillmere"); }
    QString gameFolder() const { return instance()->gameRoot(); }
    QString gameFile(const QString& relative) const { return QDir(gameFolder()).filePath(relative); }

    QuillmerePackContext context(std::function<InstanceTask*(const QUrl&)> makeImport = {})
    {
        return {settings(),
                &network,
                instances.get(),
                site.origin(),
                [this] { return updatesAllowed; },
                std::move(makeImport),
                digests};
    }

    std::unique_ptr<QuillmerePack> makePack(QuillmerePack::Timing timing = {})
    {
        return std::make_unique<QuillmerePack>(context(), nullptr, timing);
    }

    // The stable channel redirects to an immutable address serving the manifest.
    void serveChannel(const QByteArray& body = manifest)
    {
        site.server().route("GET", "/distribution/packwiz/stable/pack.toml",
                            LoopbackHttpServer::Response::withStatus(302).header("Location", immutablePath.toLatin1()));
        site.server().route("GET", immutablePath, LoopbackHttpServer::Response::ok(body));
    }
};
}  // namespace PackFixture
