#include "RuntimeManifest.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <algorithm>

#include "filesystem/ConfinedPath.h"
#include "java/JavaUtils.h"

namespace Java {
namespace {
QString manifestText(const char* text)
{
    return QCoreApplication::translate("Java::RuntimeManifest", text);
}
}  // namespace

QString readRuntimeManifest(const QJsonObject& document, const QString& root, RuntimeManifest& manifest)
{
    const QJsonObject files = document.value("files").toObject();
    for (auto it = files.begin(); it != files.end(); ++it) {
        const QString key = it.key();
        const FS::ConfinedPath entryPath(root, key);
        if (!entryPath.isValid())
            return manifestText("The Java file list names a path outside the runtime folder: %1").arg(key);
        const QString path = entryPath.path();
        const QJsonObject entry = it.value().toObject();
        const QString type = entry.value("type").toString();
        if (type == "directory") {
            manifest.folders.append(path);
        } else if (type == "link") {
            const QString target = entry.value("target").toString();
            if (target.isEmpty())
                continue;
            const FS::ConfinedPath landing = FS::ConfinedPath::linkTarget(root, path, target);
            if (!landing.isValid())
                return manifestText("The Java file list links %1 outside the runtime folder").arg(key);
            // Made as it was checked: backslashes and "." parts never reach the disk.
            manifest.links.append({path, QDir(QFileInfo(path).path()).relativeFilePath(landing.path())});
        } else if (type == "file") {
            const QJsonObject raw = entry.value("downloads").toObject().value("raw").toObject();
            const QUrl url(raw.value("url").toString());
            if (url.isEmpty() || !url.isValid())
                continue;
            const QByteArray sha1 = QByteArray::fromHex(raw.value("sha1").toString().toLatin1());
            if (sha1.isEmpty())
                return manifestText("The Java file list has no checksum for %1").arg(key);
            manifest.files.append({path, url, sha1, entry.value("executable").toBool(false)});
        }
    }
    // Nothing may be written through a link, so no other entry may lie beneath one.
    for (const RuntimeManifest::Link& link : manifest.links) {
        const auto beneath = [&link](const QString& path) { return FS::ConfinedPath::isBelow(link.path, path); };
        const bool underLink = std::any_of(manifest.folders.begin(), manifest.folders.end(), beneath) ||
                               std::any_of(manifest.files.begin(), manifest.files.end(),
                                           [&](const RuntimeManifest::File& f) { return beneath(f.path); }) ||
                               std::any_of(manifest.links.begin(), manifest.links.end(),
                                           [&](const RuntimeManifest::Link& l) { return beneath(l.path); });
        if (underLink)
            return manifestText("The Java file list puts entries beneath the link %1")
                .arg(QDir(root).relativeFilePath(link.path));
    }
    return {};
}

QString parseRuntimeManifest(const QByteArray& data, const QString& root, RuntimeManifest& manifest)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError) {
        qCWarning(javaLogC) << "The Java file list is no JSON at" << error.offset << "reason:" << error.errorString();
        return manifestText("The Java runtime's file list could not be read.");
    }
    return readRuntimeManifest(document.object(), root, manifest);
}
}  // namespace Java
