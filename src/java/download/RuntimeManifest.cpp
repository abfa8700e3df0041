#include "RuntimeManifest.h"

#include <QCoreApplication>
#include <QJsonValue>
#include <algorithm>
#include <optional>

namespace Java {
namespace {
QString manifestText(const char* text)
{
    return QCoreApplication::translate("Java::RuntimeManifest", text);
}

// The parts of a relative '/'-separated path, or nothing when it is absolute or has empty, "." or ".." parts.
std::optional<QStringList> plainRelativeParts(const QString& path)
{
    if (path.isEmpty() || path.startsWith('/') || path.contains('\\'))
        return std::nullopt;
    const QStringList parts = path.split('/');
    for (const QString& part : parts)
        if (part.isEmpty() || part == "." || part == "..")
            return std::nullopt;
    return parts;
}

// True when a relative link target, followed from the link's folder, stays inside the runtime folder.
bool targetStaysInside(const QStringList& linkParts, const QString& target)
{
    if (target.startsWith('/') || target.contains('\\'))
        return false;
    QStringList resolved = linkParts.mid(0, linkParts.size() - 1);
    for (const QString& part : target.split('/', Qt::SkipEmptyParts)) {
        if (part == ".")
            continue;
        if (part != "..")
            resolved.append(part);
        else if (resolved.isEmpty())
            return false;
        else
            resolved.removeLast();
    }
    return true;
}
}  // namespace

QString readRuntimeManifest(const QJsonObject& document, RuntimeManifest& manifest)
{
    const QJsonObject files = document.value("files").toObject();
    for (auto it = files.begin(); it != files.end(); ++it) {
        const QString key = it.key();
        const auto parts = plainRelativeParts(key);
        if (!parts)
            return manifestText("The Java file list names a path outside the runtime folder: %1").arg(key);
        const QJsonObject entry = it.value().toObject();
        const QString type = entry.value("type").toString();
        if (type == "directory") {
            manifest.folders.append(key);
        } else if (type == "link") {
            const QString target = entry.value("target").toString();
            if (target.isEmpty())
                continue;
            if (!targetStaysInside(*parts, target))
                return manifestText("The Java file list links %1 outside the runtime folder").arg(key);
            manifest.links.append({key, target});
        } else if (type == "file") {
            const QJsonObject raw = entry.value("downloads").toObject().value("raw").toObject();
            const QUrl url(raw.value("url").toString());
            if (url.isEmpty() || !url.isValid())
                continue;
            const QByteArray sha1 = QByteArray::fromHex(raw.value("sha1").toString().toLatin1());
            if (sha1.isEmpty())
                return manifestText("The Java file list has no checksum for %1").arg(key);
            manifest.files.append({key, url, sha1, entry.value("executable").toBool(false)});
        }
    }
    // Nothing may be written through a link, so no other entry may lie beneath one.
    for (const RuntimeManifest::Link& link : manifest.links) {
        const QString below = link.path + "/";
        const auto beneath = [&below](const QString& path) { return path.startsWith(below); };
        const bool underLink = std::any_of(manifest.folders.begin(), manifest.folders.end(), beneath) ||
                               std::any_of(manifest.files.begin(), manifest.files.end(),
                                           [&](const RuntimeManifest::File& f) { return beneath(f.path); }) ||
                               std::any_of(manifest.links.begin(), manifest.links.end(),
                                           [&](const RuntimeManifest::Link& l) { return beneath(l.path); });
        if (underLink)
            return manifestText("The Java file list puts entries beneath the link %1").arg(link.path);
    }
    return {};
}
}  // namespace Java
