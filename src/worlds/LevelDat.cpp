/*
 * Reads and writes a world's gzip-compressed tag files. Reading goes from readFromFolder to parse,
 * whose filter limits which tags are kept; writing goes from serialize to writeToFolder, which
 * does the compression. Failures come back as an empty value, and loadSeed turns them into 0.
 */
#include "LevelDat.h"

#include <QDebug>
#include <QFile>

#include "archive/GZip.h"
#include "filesystem/TSaveFile.h"
#include "nbt/NbtIO.h"

namespace LevelDat {

std::optional<Nbt::Root> parse(const QByteArray& data, const Nbt::Filter& keep, bool* wholeFits)
{
    Nbt::ReadResult read = Nbt::read(data, keep);
    // Set before any return, so a caller that gets nothing can still tell a file that was too
    // large from a broken one.
    if (wholeFits)
        *wholeFits = read.wholeFits;
    // Data that is not gzip is refused here even when the reader made sense of it.
    if (read.compression != Nbt::Compression::Gzip)
        return std::nullopt;
    if (!read.root) {
        qWarning() << "Unable to parse level.dat:" << read.error;
        return std::nullopt;
    }
    if (!read.root->name.isEmpty())
        return std::nullopt;
    return std::move(read.root);
}

// Parent compounds are accepted along with the leaves below them: Data, Data/WorldGenSettings and
// Data/WorldGenSettings/seed all pass, while Data/Player does not. A new tag shown in the list has
// to be added here, or loadFromLevelDat will not find it.
bool isShownTag(const QList<QByteArrayView>& path)
{
    if (path.first() != "Data")
        return false;
    if (path.size() == 1)
        return true;
    const QByteArrayView name = path.at(1);
    if (name == "WorldGenSettings")
        return path.size() == 2 || (path.size() == 3 && path.at(2) == "seed");
    return path.size() == 2 &&
           (name == "LevelName" || name == "LastPlayed" || name == "GameType" || name == "RandomSeed");
}

std::optional<QByteArray> serialize(const Nbt::Root& root)
{
    return Nbt::write(QByteArray(), root.compound, Nbt::Compression::None);
}

QString fileInFolder(const QFileInfo& folder, const QString& name)
{
    if (!folder.isDir())
        return {};
    const QFileInfo file(folder.absoluteFilePath() + '/' + name);
    return file.isFile() ? file.absoluteFilePath() : QString();
}

QByteArray readFromFolder(const QFileInfo& folder, const QString& name)
{
    if (!folder.isDir())
        return {};
    // Opened without a look first: a missing file or a folder of that name fails to open as a file.
    QFile file(folder.absoluteFilePath() + '/' + name);
    // The size is checked before the read, so an oversized file is never loaded into memory.
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxFileSize)
        return {};
    return file.readAll();
}

bool writeToFolder(const QFileInfo& folder, const QByteArray& uncompressed)
{
    const QString path = fileInFolder(folder, "level.dat");
    if (path.isEmpty())
        return false;
    TSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray compressed;
    if (!GZip::zip(uncompressed, compressed)) {
        // Cancelling drops the new content, so the existing level.dat stays as it was; a short
        // write below is treated the same way.
        file.cancelWriting();
        return false;
    }
    if (file.write(compressed) != compressed.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

std::optional<qint64> readLong(const Nbt::Tag* parent, const QString& name)
{
    const Nbt::Compound* compound = parent ? parent->compound() : nullptr;
    if (!compound) {
        qWarning().noquote() << "NBT tag" << name << "could not be converted to long.";
        return std::nullopt;
    }
    const Nbt::Tag* child = compound->find(name);
    if (!child) {
        qWarning().noquote() << "Long NBT tag" << name << "could not be found.";
        return std::nullopt;
    }
    // A child of another type, such as an Int, gives nothing and no warning.
    if (const qint64* value = child->as<qint64>())
        return *value;
    return std::nullopt;
}

qint64 loadSeed(const QByteArray& data)
{
    // The compound is lower-case "data" in this file, unlike "Data" in level.dat, and the
    // comparison is case-sensitive.
    const std::optional<Nbt::Root> root = parse(data, [](const QList<QByteArrayView>& path) {
        return path.first() == "data" && (path.size() == 1 || (path.size() == 2 && path.at(1) == "seed"));
    });
    if (!root)
        return 0;
    const Nbt::Tag* settings = root->compound.find("data");
    if (!settings)
        return 0;
    return readLong(settings, "seed").value_or(0);
}

}  // namespace LevelDat
