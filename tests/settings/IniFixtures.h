#pragma once

#include <QFile>
#include <QSettings>
#include <QTemporaryFile>
#include <QVariantMap>

#include <optional>

#include "tasks/DurableWrites.h"

// Small helpers to put settings files on disk and to look at them without the code under test. They act once the
// saves asked for so far have landed: settings are written on the pool.
namespace IniFixtures {
inline constexpr int landingWaitMs = 10000;

inline bool writeBytes(const QString& path, const QByteArray& data)
{
    DurableWrites::waitForAll(landingWaitMs);
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

inline QByteArray readBytes(const QString& path)
{
    DurableWrites::waitForAll(landingWaitMs);
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What Qt's own INI reader finds in the file; read from a fresh copy so QSettings' per-name cache plays no part.
inline QVariantMap iniOnDisk(const QString& path)
{
    DurableWrites::waitForAll(landingWaitMs);
    QTemporaryFile copy;
    if (!copy.open())
        return {};
    copy.write(readBytes(path));
    copy.close();
    QSettings settings(copy.fileName(), QSettings::IniFormat);
    QVariantMap out;
    for (const QString& key : settings.allKeys())
        out.insert(key, settings.value(key));
    return out;
}

// What Qt's INI reader lists for the text (every key of allKeys() with its value), or nothing when it reports a
// format error on opening it. Each call reads a file of its own, so QSettings' per-name cache plays no part.
inline std::optional<QVariantMap> qtReading(const QByteArray& text)
{
    QTemporaryFile file;
    if (!file.open() || file.write(text) != text.size())
        return QVariantMap{{"(the test could not write its file)", true}};
    file.close();
    QSettings settings(file.fileName(), QSettings::IniFormat);
    if (settings.status() != QSettings::NoError)
        return std::nullopt;
    QVariantMap out;
    // QSettings lists an empty key but refuses to look it up, with a warning each time.
    for (const QString& key : settings.allKeys())
        out.insert(key, key.isEmpty() ? QVariant() : settings.value(key));
    return out;
}

// Writes a file with Qt's INI writer, the way an earlier version of the launcher wrote its settings.
inline void writeWithQSettings(const QString& path, const QVariantMap& values)
{
    DurableWrites::waitForAll(landingWaitMs);
    QSettings settings(path, QSettings::IniFormat);
    settings.clear();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        settings.setValue(it.key(), it.value());
    settings.sync();
}
}  // namespace IniFixtures
