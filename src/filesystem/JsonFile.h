#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

// JSON files on disk; the JSON values themselves are util/Json's.
namespace Json {
// Writes atomically, indented; throws FS::FileSystemException when the file cannot be written.
void write(const QJsonDocument& doc, const QString& path);
void write(const QJsonObject& object, const QString& path);
void write(const QJsonArray& array, const QString& path);

// Reads and parses a file; throws FS::FileSystemException or Json::JsonException.
QJsonDocument requireDocument(const QString& filename, const QString& what = "Document");
}  // namespace Json
