#pragma once

#include <QByteArray>
#include <QString>

#include "NbtBytes.h"
#include "TestFiles.h"
#include "archive/GZip.h"

// Worlds on disk for the world tests and benchmarks: level.dat files laid out byte by byte.
namespace WorldFixture {
// The "Data" members of a level.dat; the usual tags unless told otherwise.
inline QByteArray dataMembers(const QByteArray& levelName,
                              qint64 lastPlayed = 1700000000000,
                              qint32 gameType = 1,
                              qint64 seed = 42)
{
    using namespace NbtBytes;
    return stringTag("LevelName", levelName) + longTag("LastPlayed", lastPlayed) + intTag("GameType", gameType) +
           longTag("RandomSeed", seed) + intTag("DataVersion", 3465);
}

inline QByteArray gzipped(const QByteArray& data)
{
    QByteArray out;
    GZip::zip(data, out);
    return out;
}

inline QByteArray levelDat(const QByteArray& dataMembers)
{
    using namespace NbtBytes;
    return gzipped(root(compoundTag("Data", dataMembers)));
}

// A world folder with a level.dat and a region file.
inline void writeWorld(const QString& folder, const QByteArray& levelName)
{
    writeFile(folder + "/level.dat", levelDat(dataMembers(levelName)));
    writeFile(folder + "/region/r.0.0.mca", QByteArray(100, 'r'));
}
}  // namespace WorldFixture
