#include "AssetsUtils.h"

#include <QDebug>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include "filesystem/ConfinedPath.h"
#include "filesystem/PathUtils.h"

namespace {
struct AssetFolders
{
    explicit AssetFolders(const QString& assetsId)
        : indexPath(FS::PathCombine(indexes, assetsId + ".json")), virtualRoot(FS::PathCombine(virtualDir, assetsId))
    {}

    const QString assets = "assets/";
    const QString indexes = FS::PathCombine(assets, "indexes");
    const QString objects = FS::PathCombine(assets, "objects");
    const QString virtualDir = FS::PathCombine(assets, "virtual");
    QString indexPath;
    QString virtualRoot;
};

bool isObjectHash(const QString& hash)
{
    static const QRegularExpression sha1(QRegularExpression::anchoredPattern("[0-9a-fA-F]{40}"));
    return sha1.match(hash).hasMatch();
}

// A missing index means no layout can be chosen; so does one whose id would leave the assets folders.
bool readIndexFor(const QString& assetsId, const AssetFolders& folders, const char* consequence, AssetsIndex& index)
{
    if (!AssetsUtils::isValidIndexId(assetsId)) {
        qCritical() << "Asset index id" << assetsId << "is not a file name;" << consequence;
        return false;
    }
    if (!QFileInfo::exists(folders.indexPath)) {
        qCritical() << "No assets index file" << folders.indexPath << ";" << consequence;
        return false;
    }
    if (!AssetsUtils::loadAssetsIndexJson(assetsId, folders.indexPath, index)) {
        qCritical() << "Failed to load asset index file" << folders.indexPath << ";" << consequence;
        return false;
    }
    return true;
}
}  // namespace

namespace AssetsUtils {
bool isValidIndexId(const QString& indexId)
{
    return FS::ConfinedPath::isOneName(indexId);
}

bool loadAssetsIndexJson(const QString& indexId, const QString& path, AssetsIndex& index)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCritical() << "Failed to read assets index file" << path << "error:" << file.errorString();
        return false;
    }
    index.id = indexId;
    const QByteArray data = file.readAll();
    file.close();

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        qCritical() << "Failed to parse assets index file:" << parseError.errorString() << "at offset"
                    << parseError.offset;
        return false;
    }
    if (!document.isObject()) {
        qCritical() << "Invalid assets index JSON: root should be an object.";
        return false;
    }
    if (!isValidIndexId(indexId)) {
        qCritical() << "Asset index id" << indexId << "is not a file name";
        return false;
    }
    const QJsonObject root = document.object();
    if (root.contains("virtual"))
        index.isVirtual = root.value("virtual").toBool();
    if (root.contains("map_to_resources"))
        index.mapToResources = root.value("map_to_resources").toBool();

    // Read in place: a copy of thousands of entries as variant maps costs more than the parse itself.
    const QJsonObject objects = root.value("objects").toObject();
    for (auto it = objects.constBegin(); it != objects.constEnd(); ++it) {
        AssetObject object;
        const QJsonObject fields = it.value().toObject();
        for (auto field = fields.constBegin(); field != fields.constEnd(); ++field) {
            if (field.key() == u"hash")
                object.hash = field.value().toVariant().toString();
            else if (field.key() == u"size")
                object.size = field.value().toVariant().toLongLong();
        }
        // The hash names the object file and the path names the copy in a legacy layout. One bad entry costs
        // only that asset, not the whole index.
        if (!isObjectHash(object.hash)) {
            qWarning() << "Assets index" << path << "names the object" << it.key() << "by the hash" << object.hash
                       << "(skipping)";
            continue;
        }
        if (FS::ConfinedPath::checkRelative(it.key()) != FS::ConfinedPath::Refusal::None) {
            qWarning() << "Assets index" << path << "names the unsafe asset path" << it.key() << "(skipping)";
            continue;
        }
        index.objects.insert(it.key(), object);
    }
    return true;
}

QDir getAssetsDir(const QString& assetsId, const QString& resourcesFolder)
{
    const AssetFolders folders(assetsId);
    AssetsIndex index;
    if (!readIndexFor(assetsId, folders, "can't determine assets path!", index))
        return isValidIndexId(assetsId) ? QDir(folders.virtualRoot) : QDir(folders.virtualDir);
    if (!index.isVirtual && index.mapToResources)
        return QDir(resourcesFolder);
    return QDir(folders.virtualRoot);
}

bool reconstructAssets(const QString& assetsId, const QString& resourcesFolder)
{
    const AssetFolders folders(assetsId);
    AssetsIndex index;
    qDebug() << "reconstructAssets" << folders.assets << folders.indexes << folders.objects << folders.virtualDir
             << folders.virtualRoot;
    if (!readIndexFor(assetsId, folders, "can't reconstruct assets!", index))
        return false;

    QString target;
    if (index.isVirtual) {
        target = folders.virtualRoot;
        qDebug() << "Reconstructing virtual assets folder at" << target;
    } else if (index.mapToResources) {
        target = resourcesFolder;
        qDebug() << "Reconstructing resources folder at" << target;
    } else {
        return true;
    }
    target = QDir::cleanPath(QDir::current().absoluteFilePath(target));

    QSet<QString> present;
    if (QFileInfo(target).isDir()) {
        QDirIterator files(target, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString file = QDir::cleanPath(files.next());
            qDebug() << file;
            present.insert(file);
        }
    }

    for (auto it = index.objects.cbegin(); it != index.objects.cend(); ++it) {
        const QString source = FS::PathCombine(folders.objects, it->getRelPath());
        if (!QFileInfo::exists(source))
            continue;
        // A link inside the target folder must not carry a copy elsewhere.
        const FS::ConfinedPath confined(target, it.key(), FS::ConfinedPath::ResolveLinks);
        if (!confined.isValid()) {
            qWarning() << "Not copying the asset" << it.key() << "outside" << target << ":" << confined.reason();
            continue;
        }
        const QString targetFile = confined.path();
        present.remove(targetFile);
        if (QFileInfo::exists(targetFile))
            continue;
        const QString targetFolder = QFileInfo(targetFile).path();
        qDebug() << targetFolder;
        QDir().mkpath(targetFolder);
        const bool copied = QFile::copy(source, targetFile);
        qDebug() << " Copying" << source << "to" << targetFile << (copied ? 1 : 0);
    }

    if (index.isVirtual) {
        for (const QString& file : std::as_const(present))
            qDebug() << "Would remove" << file;
    }
    return true;
}
}  // namespace AssetsUtils
