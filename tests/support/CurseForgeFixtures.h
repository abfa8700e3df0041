/*
 * Builds file and project objects and wraps them in the reply envelope, so a test can pass
 * `data(...)` off as a server's answer. Hosts end in `.invalid`, a reserved domain that never
 * resolves, so a stray request cannot reach a real server.
 */
#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

// Small CurseForge API objects for tests: every member the readers require, with plain defaults a test
// overrides where the case needs it.
namespace CurseForgeFixtures {
// Every file carries the same hash, so a test that tells files apart by hash must replace it.
// `tags` mixes game versions and loader names in one list.
inline QJsonObject file(int id,
                        int projectId,
                        const QString& date,
                        const QJsonArray& tags = {"1.20.1", "Fabric"},
                        const QString& fileName = QString())
{
    // With id 7 and no name given this is `file-7.jar`, and the download address ends in
    // `/files/7/file-7.jar`.
    const QString name = fileName.isEmpty() ? QString("file-%1.jar").arg(id) : fileName;
    return {
        {"id", id},
        {"modId", projectId},
        {"fileDate", date},
        {"displayName", "File " + QString::number(id)},
        {"fileName", name},
        {"downloadUrl", QString("https://edge.forgecdn.invalid/files/%1/%2").arg(id).arg(name)},
        {"releaseType", 1},
        {"gameVersions", tags},
        {"hashes", QJsonArray{QJsonObject{{"value", "0123456789abcdef0123456789abcdef01234567"}, {"algo", 1}}}},
        {"dependencies", QJsonArray{}},
    };
}

inline QJsonObject project(int id, const QString& slug, const QString& name)
{
    // The links cover two forms of an absent address, an empty text and a null, as well as an
    // issues address that ends in a slash.
    return {
        {"id", id},
        {"name", name},
        {"slug", slug},
        {"summary", "About " + name},
        {"links", QJsonObject{{"websiteUrl", "https://www.curseforge.invalid/minecraft/mc-mods/" + slug},
                              {"issuesUrl", "https://issues.invalid/" + slug + "/"},
                              {"sourceUrl", ""},
                              {"wikiUrl", QJsonValue::Null}}},
        {"logo", QJsonObject{{"title", slug + ".png"},
                             {"thumbnailUrl", "https://media.forgecdn.invalid/thumb/" + slug + ".png"},
                             {"url", "https://media.forgecdn.invalid/" + slug + ".png"}}},
        {"authors", QJsonArray{QJsonObject{{"name", "Author"}, {"url", "https://www.curseforge.invalid/members/a"}}}},
    };
}

// The envelope every CurseForge reply comes in.
inline QByteArray data(const QJsonValue& value)
{
    return QJsonDocument(QJsonObject{{"data", value}}).toJson(QJsonDocument::Compact);
}
}  // namespace CurseForgeFixtures
