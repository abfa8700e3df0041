// Asset indexes. An index that is read names every object by its SHA-1, so the object files lie in their
// two-character folders of "assets/objects", and every asset path lies inside the folder the legacy layouts
// copy to, Windows separators counted.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <QJsonDocument>
#include <QJsonObject>

#include "FuzzSupport.h"
#include "gamefiles/AssetsUtils.h"
#include "gamefiles/PlainAssetIndex.h"

namespace {
bool strictlyInside(const QString& folder, const QString& path)
{
    return path.startsWith(folder + '/') && QDir::cleanPath(path) == path;
}

// Where the plain reader answers, the general parse reads the same text as an object, with the same flags and
// entries in the same order.
void checkPlainReading(const QByteArray& text)
{
    const std::optional<PlainAssetIndex::Index> plain = PlainAssetIndex::read(text);
    if (!plain)
        return;
    const QJsonDocument document = QJsonDocument::fromJson(text);
    FUZZ_CHECK(document.isObject(), text);
    const QJsonObject root = document.object();
    FUZZ_CHECK(root.contains("virtual") == plain->isVirtual.has_value(), text);
    FUZZ_CHECK(!plain->isVirtual || root.value("virtual") == *plain->isVirtual, text);
    FUZZ_CHECK(root.contains("map_to_resources") == plain->mapToResources.has_value(), text);
    FUZZ_CHECK(!plain->mapToResources || root.value("map_to_resources") == *plain->mapToResources, text);
    const QJsonObject objects = root.value("objects").toObject();
    FUZZ_CHECK(objects.size() == plain->entries.size(), text);
    qsizetype i = 0;
    for (auto it = objects.constBegin(); it != objects.constEnd(); ++it, ++i) {
        const PlainAssetIndex::Entry& entry = plain->entries.at(i);
        const QJsonObject fields = it.value().toObject();
        FUZZ_CHECK(it.key() == QString::fromLatin1(entry.name), it.key());
        FUZZ_CHECK(fields.value("hash").toString() == QString::fromLatin1(entry.hash), it.key());
        FUZZ_CHECK((fields.contains("size") ? fields.value("size").toInteger() : -1) == entry.size, it.key());
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString work = Fuzz::freshScratchFolder();
    const QString path = work + "/index.json";
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 0;
        file.write(Fuzz::bytes(data, size));
    }
    checkPlainReading(Fuzz::bytes(data, size));
    AssetsIndex index;
    const bool read = AssetsUtils::loadAssetsIndexJson("fuzz", path, index);
    // The launch's check reads the same entries, every object missing here, and names the bytes it read.
    AssetsIndex missing;
    QString sha1Read;
    FUZZ_CHECK(AssetsUtils::loadMissingObjects("fuzz", path, missing, sha1Read) == read, path);
    FUZZ_CHECK(sha1Read == QCryptographicHash::hash(Fuzz::bytes(data, size), QCryptographicHash::Sha1).toHex(),
               sha1Read);
    if (!read)
        return 0;
    FUZZ_CHECK(QFileInfo::exists("assets/objects") || missing.objects.keys() == index.objects.keys(), path);

    static const QRegularExpression sha1(QRegularExpression::anchoredPattern("[0-9a-fA-F]{40}"));
    const QString objects = "assets/objects";
    const QString target = "/data/assets/virtual/fuzz";
    for (auto it = index.objects.cbegin(); it != index.objects.cend(); ++it) {
        FUZZ_CHECK(sha1.match(it->hash).hasMatch(), it.key() + " -> " + it->hash);
        const QString local = it->getLocalPath();
        FUZZ_CHECK(strictlyInside(objects, local) && local.count('/') == 3, local);
        // The game may read the copy on Windows, where a backslash separates too.
        const QString copy = QString(target + '/' + it.key()).replace('\\', '/');
        // A ".." that cleaning takes away ("a/../b" is "b") is kept, as the copies are made from the cleaned path;
        // none may be left after it.
        FUZZ_CHECK(strictlyInside(target, QDir::cleanPath(copy)), it.key());
        FUZZ_CHECK(!QDir::cleanPath(copy).split('/').contains(".."), it.key());
    }
    return 0;
}
