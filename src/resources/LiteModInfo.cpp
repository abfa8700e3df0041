/*
 * Parses two descriptor formats, one JSON and one in CSS style, into mod details; neither reader
 * reports an error, and a missing field stays empty or takes a fallback.
 */
#include "LiteModInfo.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "util/QDCSS.h"

namespace ModUtils {

ModDetails ReadLiteModInfo(const QByteArray& contents)
{
    // Contents that are not a JSON object give an empty object here, and so empty details.
    const QJsonObject object = QJsonDocument::fromJson(contents).object();
    ModDetails details;
    if (object.contains("name")) {
        details.name = object.value("name").toString();
        details.mod_id = details.name;
    }
    // The key's presence decides, not its value: an empty "version" still wins over "revision".
    details.version = object.value(object.contains("version") ? "version" : "revision").toString();
    details.mcVersion = object.value("mcversion").toString();
    const QString author = object.value("author").toString();
    if (!author.isEmpty())
        details.authors.append(author);
    details.description = object.value("description").toString();
    details.homepage = object.value("url").toString();
    return details;
}

ModDetails ReadNilModInfo(const QByteArray& contents, const QString& fileName)
{
    const QDCSS descriptor(QString::fromUtf8(contents));
    ModDetails details;
    if (const std::optional<QString> name = descriptor.get("@nilmod.name"))
        details.name = *name;
    if (const std::optional<QString> description = descriptor.get("@nilmod.description"))
        details.description = *description;
    // Stays a single entry, even if the text names several people.
    if (const std::optional<QString> authors = descriptor.get("@nilmod.authors"))
        details.authors.append(*authors);
    details.version = descriptor.get("@nilmod.version").value_or("?");
    // "foo.nilmod.css" gives the id "foo"; remove() edits in place, hence the copy.
    details.mod_id = QString(fileName).remove(".nilmod.css");
    return details;
}

}  // namespace ModUtils
