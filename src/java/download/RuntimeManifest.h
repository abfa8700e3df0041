#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>

namespace Java {
// What a runtime's file list asks for; every path is absolute and checked to stay in the runtime folder.
struct RuntimeManifest
{
    struct File
    {
        QString path;
        QUrl url;
        QByteArray sha1;
        bool executable = false;
    };
    struct Link
    {
        QString path;
        QString target;  // relative to the link's folder, cleaned as it was checked
    };
    QStringList folders;
    QList<File> files;
    QList<Link> links;
};

// Reads the "files" object for the runtime folder `root`; an error text for a path or link that leaves the
// folder, a file beneath a link, or a file without a checksum. Entries of unknown type, links without target
// and files without a valid address are left out.
QString readRuntimeManifest(const QJsonObject& document, const QString& root, RuntimeManifest& manifest);
// The same for the file list as fetched; an error text when it is no JSON.
QString parseRuntimeManifest(const QByteArray& data, const QString& root, RuntimeManifest& manifest);
}  // namespace Java
