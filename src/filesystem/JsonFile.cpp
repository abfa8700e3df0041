/*
 * Puts JSON on disk and reads it back: objects and arrays are wrapped in a document for one shared
 * write, and reading parses the file's whole content.
 */
#include "JsonFile.h"

#include "filesystem/FileIO.h"
#include "util/Json.h"

namespace Json {
void write(const QJsonDocument& doc, const QString& path)
{
    FS::write(path, doc.toJson(QJsonDocument::Indented));
}

void write(const QJsonObject& object, const QString& path)
{
    write(QJsonDocument(object), path);
}

void write(const QJsonArray& array, const QString& path)
{
    write(QJsonDocument(array), path);
}

QJsonDocument requireDocument(const QString& filename, const QString& what)
{
    return requireDocument(FS::read(filename), what);
}
}  // namespace Json
