#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "ArchiveFixture.h"
#include "TestFiles.h"

// Technic pack archives as bytes, written by libarchive.
namespace TechnicPackFixture {

inline QByteArray zipBytes(const QList<ArchiveFixture::Entry>& entries)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("pack.zip");
    if (!ArchiveFixture::write(path, entries))
        return {};
    return readFile(path);
}

// A loose launch description of `game` with one Forge library.
inline QByteArray forgeDescription(const QString& game, const QString& forgeLibrary)
{
    return QJsonDocument(
               QJsonObject{{"inheritsFrom", game}, {"libraries", QJsonArray{QJsonObject{{"name", forgeLibrary}}}}})
        .toJson();
}

}  // namespace TechnicPackFixture
