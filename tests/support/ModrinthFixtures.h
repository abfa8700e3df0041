/*
 * Builds Modrinth replies as JSON in memory, where version() falls back on file() for its file
 * list and bytes() turns a finished object or array into compact UTF-8 text. The builders return
 * plain values, so a test changes or removes members before it calls bytes().
 */
#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

// Small Modrinth API objects for tests: every member the readers require, with plain defaults a test
// overrides where the case needs it.
namespace ModrinthFixtures {
inline QJsonObject file(const QString& name, bool primary, const QString& url = QString())
{
    // The sha512 depends only on the name's length: "a.jar" gives "aa5", and so does "b.jar". The
    // sha1 is the same for every file, so a test that tells files apart by hash must set its own.
    return {
        {"filename", name},
        {"primary", primary},
        {"url", url.isEmpty() ? "https://cdn.modrinth.invalid/data/x/" + name : url},
        {"hashes", QJsonObject{{"sha512", "aa" + QString::number(name.size())}, {"sha1", "bb"}}},
        {"size", 1024},
    };
}

inline QJsonObject version(const QString& id,
                           const QString& projectId,
                           const QString& date,
                           const QJsonArray& files = {},
                           const QJsonArray& loaders = {"fabric"})
{
    // An empty `files` means the default, not a version without files: id "v1" gets one primary
    // "v1.jar". For none, overwrite "files" in the result.
    return {
        {"id", id},
        {"project_id", projectId},
        {"date_published", date},
        {"game_versions", QJsonArray{"1.20.1"}},
        {"loaders", loaders},
        {"name", "Version " + id},
        {"version_number", "1.0-" + id},
        {"version_type", "release"},
        {"dependencies", QJsonArray{}},
        {"files", files.isEmpty() ? QJsonArray{file(id + ".jar", true)} : files},
    };
}

inline QJsonObject project(const QString& id, const QString& slug, const QString& title)
{
    return {
        {"id", id},
        {"slug", slug},
        {"title", title},
        {"description", "About " + title},
        {"icon_url", "https://cdn.modrinth.invalid/data/" + id + "/icon.png"},
        {"client_side", "required"},
        {"server_side", "optional"},
        {"body", "Long text"},
    };
}

inline QByteArray bytes(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

inline QByteArray bytes(const QJsonArray& array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}
}  // namespace ModrinthFixtures
