#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include "filesystem/FileIO.h"
#include "util/MainThreadCheck.h"

// Small file fixtures for tests: write a file (making its folders), read one back.
inline void writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// The content, or "<missing>" when the file cannot be read.
inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A test's own file, written as the launcher writes its files (atomically and synced; throws on failure), on
// the main thread where the check allows it.
inline void writeFixtureFile(const QString& path, const QByteArray& content)
{
    const MainThreadCheck::AllowedHere allowed;
    FS::write(path, content);
}

// The same for a test's own read of a file.
inline QByteArray readFixtureFile(const QString& path)
{
    const MainThreadCheck::AllowedHere allowed;
    return FS::read(path);
}
