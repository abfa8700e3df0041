/*
 * Prepares jars, archives and a world in memory, then serves them from a loopback server that
 * plays several pack platforms at once. PackHosts::start builds the shared data first and only
 * then starts the server thread, whose setup calls serve to register the routes. The index and
 * manifest builders describe the same jars by the same numbers, so what a flow imports matches
 * what the server hands out. Checksums are computed from the served bytes. Generators have fixed
 * seeds, which keeps sizes and pictures alike from run to run.
 */
#pragma once

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "ArchiveFixture.h"
#include "CurseForgeFixtures.h"
#include "TestFiles.h"
#include "WorldFixture.h"
#include "modpacks/PackBenchFixtures.h"
#include "net/BenchServerThread.h"

namespace StallBench {
// The mods of each pack.
inline constexpr int g_packFiles = 20;

using Response = LoopbackHttpServer::Response;

inline QByteArray noise(QRandomGenerator& random, int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    random.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

// Seeds the generator with the size itself, so a caller needs no generator and does not disturb
// the sequence of another one.
inline QByteArray noiseOf(int size)
{
    QRandomGenerator random(size);
    return noise(random, size);
}

// A picture of `width` by `height` in blocks of noise, so the decoder has work, as with real screenshots and skins.
inline QByteArray noisePng(QRandomGenerator& random, int width, int height)
{
    // Each 4 by 4 block gets one opaque random colour. The inner loops stop at the picture's edge,
    // so a width of 10 gives blocks at 0, 4 and 8, the last only two pixels wide.
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; y += 4)
        for (int x = 0; x < width; x += 4) {
            const QRgb colour = qRgba(random.bounded(256), random.bounded(256), random.bounded(256), 255);
            for (int dy = 0; dy < 4 && y + dy < height; ++dy)
                for (int dx = 0; dx < 4 && x + dx < width; ++dx)
                    image.setPixel(x + dx, y + dy, colour);
        }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Goes through a file because ArchiveFixture writes to a path. The bytes are read back before the
// temporary folder disappears on return; a failed write yields an empty array.
inline QByteArray zipOf(const QList<ArchiveFixture::Entry>& entries)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.zip");
    return ArchiveFixture::write(path, entries) ? readFile(path) : QByteArray();
}

// A Fabric mod jar of about `size` bytes.
inline QByteArray modJar(QRandomGenerator& random, const QString& id, int size)
{
    // A minimal descriptor with its own id, "bench0", "bench1" and so on, so the jars count as
    // different mods. The noise beside it hardly compresses, which keeps the jar near the
    // requested size.
    const QByteArray descriptor = QString(R"({"schemaVersion":1,"id":"%1","version":"1"})").arg(id).toUtf8();
    return zipOf({ArchiveFixture::file("fabric.mod.json", descriptor),
                  ArchiveFixture::file("data/blob.bin", noise(random, size))});
}

QString sha1Of(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
}

QString md5Of(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// The pack platforms, from a thread of their own as the real ones are not on the launcher's: every format's
// install, the two updates' new versions and a translation, small packs of real-sized mods.
class PackHosts
{
public:
    // Call it once, before using anything else here: the lists are appended to, and the base
    // address is empty until serve has run.
    bool start()
    {
        // One generator with a fixed seed feeds the jars and then the world, so adding a draw in
        // between changes all that follows. The five jars beyond g_packFiles are for the updates:
        // a version starting at 5 uses jars 5 to 24. Sizes run from 65,536 to 262,143 bytes of
        // noise.
        QRandomGenerator random(95);
        for (int i = 0; i < g_packFiles + 5; ++i)
            m_jars << modJar(random, QString("bench%1").arg(i), 64 * 1024 + int(random.bounded(192 * 1024)));
        // A world the CurseForge pack brings as an archive, unpacked into saves/ on install.
        m_world = zipOf({ArchiveFixture::file("Bench World/level.dat",
                                              WorldFixture::levelDat(WorldFixture::dataMembers("Bench World"))),
                         ArchiveFixture::file("Bench World/region/r.0.0.mca", noise(random, 4 << 20))});
        for (int i = 0; i < 4; ++i)
            m_archives << zipOf({ArchiveFixture::file(QString("mods/solder%1.jar").arg(i), m_jars.at(i)),
                                 ArchiveFixture::file(QString("config/solder%1.cfg").arg(i), "a=1\n")});
        const QString qtGerman = QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_de.qm";
        m_translation = QFile::exists(qtGerman) ? readFile(qtGerman)
                                                : QByteArray(
                                                      "\x3c\xb8\x64\x18\xca\xef\x9c\x95"
                                                      "\xcd\x21\x1c\xbf\x60\xa1\xbd\xdd");
        return m_thread.start([this](LoopbackHttpServer& http) { serve(http); });
    }

    QString base() const { return m_base; }
    QString curseForgeApi() const { return m_base + "curseforge/v1"; }
    const QList<QByteArray>& jars() const { return m_jars; }
    QByteArray translation() const { return m_translation; }
    // The one large download, served at "large.bin".
    static constexpr qint64 largeFileSize() { return 25 << 20; }
    // The Modrinth index of a version of the pack `name`: files [first, first + g_packFiles).
    QByteArray modrinthIndex(const QString& name, const QString& version, int first) const
    {
        // Needs the hosts started, for the jars and for the base address in each link. With 25
        // jars, `first` may be at most 5; a larger value would index past the list.
        QJsonArray files;
        for (int i = first; i < first + g_packFiles; ++i)
            files.append(QJsonObject{
                {"path", QString("mods/mr%1.jar").arg(i)},
                {"hashes",
                 QJsonObject{
                     {"sha1", sha1Of(m_jars.at(i))},
                     {"sha512", QString::fromLatin1(
                                    QCryptographicHash::hash(m_jars.at(i), QCryptographicHash::Sha512).toHex())}}},
                {"downloads", QJsonArray{m_base + QString("mr/mr%1.jar").arg(i)}},
                {"fileSize", m_jars.at(i).size()}});
        return QJsonDocument(QJsonObject{{"formatVersion", 1},
                                         {"game", "minecraft"},
                                         {"name", name},
                                         {"versionId", version},
                                         {"files", files},
                                         {"dependencies", QJsonObject{{"minecraft", "1.20.1"}}}})
            .toJson(QJsonDocument::Compact);
    }
    // The CurseForge manifest of a version of the pack `name`: file ids [first, first + g_packFiles) and, when
    // asked, the world.
    static QByteArray curseForgeManifest(const QString& name, const QString& version, int first, bool withWorld)
    {
        // Ids are offsets from the jar's number: jar 5 is project 1005, file 2005. serve uses the
        // same offsets, so both places must change together. No jar is touched, which is why this
        // can be static.
        QJsonArray files;
        for (int id = first; id < first + g_packFiles; ++id)
            files.append(QJsonObject{{"projectID", id + 1000}, {"fileID", id + 2000}, {"required", true}});
        // The world's ids lie outside the mods' ranges, so it cannot clash with a jar. It comes on
        // top of g_packFiles, making 21 entries.
        if (withWorld)
            files.append(QJsonObject{{"projectID", 9100}, {"fileID", 100}, {"required", true}});
        return QJsonDocument(QJsonObject{{"manifestType", "minecraftModpack"},
                                         {"manifestVersion", 1},
                                         {"name", name},
                                         {"version", version},
                                         {"minecraft", QJsonObject{{"version", "1.20.1"}}},
                                         {"files", files},
                                         {"overrides", "overrides"}})
            .toJson();
    }

private:
    void serve(LoopbackHttpServer& http)
    {
        // Ends in a slash; the paths joined to it, such as "curseforge/v1" or "mr/mr0.jar",
        // therefore start without one.
        m_base = http.url("/").toString();
        // Modrinth: the files, and a metadata look-up that knows none of them.
        for (int i = 0; i < m_jars.size(); ++i)
            http.route("GET", QString("/mr/mr%1.jar").arg(i), Response::ok(m_jars.at(i)));
        http.route("POST", "/mrapi/version_files", Response::ok("{}"));

        // CurseForge: files 2000..2024 are mods of projects 1000..1024, file 100 the world of project 9100.
        QHash<QString, QJsonObject> records;
        // Both tables are keyed by the id as decimal text, the form the two POST handlers look up.
        QHash<QString, QJsonObject> projects;
        // Keeps a file's download route, its record and its project in step. The hash is taken
        // from the very bytes the route serves, so a download can be checked against it. classId
        // tells the kinds apart: 6 for the jars, 17 for the world.
        const auto addRecord = [&](int fileId, int projectId, int classId, const QString& name,
                                   const QByteArray& bytes) {
            const QString path = QString("/cf/%1/%2").arg(fileId).arg(name);
            http.route("GET", path, Response::ok(bytes));
            QJsonObject record = CurseForgeFixtures::file(fileId, projectId, "2024-01-10", {"1.20.1"}, name);
            record.insert("downloadUrl", http.url(path).toString());
            record.insert("hashes", QJsonArray{QJsonObject{{"value", sha1Of(bytes)}, {"algo", 1}}});
            records.insert(QString::number(fileId), record);
            QJsonObject project = CurseForgeFixtures::project(projectId, QString("p%1").arg(projectId), "P");
            project.insert("classId", classId);
            projects.insert(QString::number(projectId), project);
        };
        for (int i = 0; i < m_jars.size(); ++i)
            addRecord(i + 2000, i + 1000, 6, QString("cf%1.jar").arg(i), m_jars.at(i));
        addRecord(100, 9100, 17, "world.zip", m_world);
        // The table is captured by value, since requests come after serve has returned and its
        // locals are gone. The copy is made here, so every addRecord call has to come earlier.
        http.route("POST", "/curseforge/v1/mods/files", [records](const LoopbackHttpServer::Request& request) {
            QJsonArray data;
            // Going through a variant turns an id sent as a number or as a string into the same
            // key. Unknown ids are left out of the answer rather than making it fail.
            for (const QJsonValue& id : QJsonDocument::fromJson(request.body).object().value("fileIds").toArray())
                if (records.contains(id.toVariant().toString()))
                    data.append(records.value(id.toVariant().toString()));
            return Response::ok(CurseForgeFixtures::data(data)).header("Content-Type", "application/json");
        });
        // Works like the file look-up above, with project ids under "modIds".
        http.route("POST", "/curseforge/v1/mods", [projects](const LoopbackHttpServer::Request& request) {
            QJsonArray data;
            for (const QJsonValue& id : QJsonDocument::fromJson(request.body).object().value("modIds").toArray())
                if (projects.contains(id.toVariant().toString()))
                    data.append(projects.value(id.toVariant().toString()));
            return Response::ok(CurseForgeFixtures::data(data)).header("Content-Type", "application/json");
        });

        // ATLauncher: a version of plain mods.
        QJsonArray atlMods;
        for (int i = 0; i < g_packFiles; ++i) {
            const QString file = QString("atl%1.jar").arg(i);
            http.route("GET", "/atl/mods/" + file, Response::ok(m_jars.at(i)));
            // The url is relative: "mods/atl0.jar" matches the route /atl/mods/atl0.jar registered
            // just before.
            atlMods.append(QJsonObject{{"name", file},
                                       {"version", "1"},
                                       {"url", "mods/" + file},
                                       {"file", file},
                                       {"md5", md5Of(m_jars.at(i))},
                                       {"download", "server"},
                                       {"type", "mods"},
                                       {"client", true}});
        }
        // The pack "Bench" and version "1" in this path are the ones installAtl passes to its
        // task. noConfigs is set because no route offers a configs archive.
        http.route(
            "GET", "/atl/packs/Bench/versions/1/Configs.json",
            Response::ok(
                QJsonDocument(
                    QJsonObject{{"version", "1"}, {"minecraft", "1.20.1"}, {"noConfigs", true}, {"mods", atlMods}})
                    .toJson(QJsonDocument::Compact)));

        // FTB: a version whose files are each checked.
        QJsonArray ftbFiles;
        for (int i = 0; i < g_packFiles; ++i) {
            const QString name = QString("ftb%1.jar").arg(i);
            http.route("GET", "/ftbfiles/" + name, Response::ok(m_jars.at(i)));
            ftbFiles.append(ftbBenchFile(i, name, http.url("/ftbfiles/" + name).toString(), m_jars.at(i)));
        }
        http.route("GET", "/ftb/modpack/1/2",
                   Response::ok(QJsonDocument(ftbBenchVersion(ftbFiles)).toJson(QJsonDocument::Compact)));

        // Technic: a Solder build of archives.
        QJsonArray solderMods;
        for (int i = 0; i < m_archives.size(); ++i) {
            const QString path = QString("/technic/%1.zip").arg(i);
            http.route("GET", path, Response::ok(m_archives.at(i)));
            // The md5 is that of the whole zip, not of the jar inside it.
            solderMods.append(QJsonObject{
                {"name", QString("m%1").arg(i)}, {"md5", md5Of(m_archives.at(i))}, {"url", http.url(path).toString()}});
        }
        http.route("GET", "/solder/modpack/pack/1",
                   Response::ok(QJsonDocument(QJsonObject{{"minecraft", "1.20.1"}, {"mods", solderMods}}).toJson()));

        // Legacy FTB: one archive with a jar mod for the game jar.
        QList<ArchiveFixture::Entry> legacy{
            ArchiveFixture::file("instMods/jarmod.zip", zipOf({ArchiveFixture::file("a.class", noiseOf(64 << 10))}))};
        // All the mods travel inside this one archive, so this format makes a single large
        // download where the others make many.
        for (int i = 0; i < g_packFiles; ++i)
            legacy << ArchiveFixture::file(QString("minecraft/mods/legacy%1.jar").arg(i), m_jars.at(i));
        http.route("GET", "/FTB2/modpacks/Legacy/1_0/Legacy.zip", Response::ok(zipOf(legacy)));

        for (const char* key : {"de", "fr"})
            http.route("GET", QString("/translations/ovx_%1.qm").arg(key), Response::ok(m_translation));

        // Pack logos of 256 pixels, and a download as large as a game jar and more.
        QRandomGenerator random(256);
        for (int i = 0; i < 25; ++i)
            http.route("GET", QString("/logos/logo%1.png").arg(i), Response::ok(noisePng(random, 256, 256)));
        // 25 << 20 is 26,214,400 bytes, well within int. The whole body is generated while the
        // routes are set up and held in memory, so no request waits for it.
        http.route("GET", "/large.bin", Response::ok(noise(random, int(largeFileSize()))));
    }

    BenchServerThread m_thread;
    // Set by serve, not by start directly; the index builder and base() depend on it.
    QString m_base;
    // Filled before the server thread starts and only read afterwards, by serve and by the flows.
    // A jar's position here is the number in its file name and the offset in its CurseForge ids.
    QList<QByteArray> m_jars;
    // Each holds one of the first four jars and a config file, for the Solder build.
    QList<QByteArray> m_archives;
    QByteArray m_world;
    QByteArray m_translation;
};

}  // namespace StallBench
