#pragma once

#include <QFile>
#include <QSettings>
#include <QTemporaryFile>
#include <QVariantMap>

// Small helpers to put settings files on disk and to look at them without the code under test.
namespace IniFixtures {
inline bool writeBytes(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

inline QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What Qt's own INI reader finds in the file; read from a fresh copy so QSettings' per-name cache plays no part.
inline QVariantMap iniOnDisk(const QString& path)
{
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

// Writes a file with Qt's INI writer, the way an earlier version of the launcher wrote its settings.
inline void writeWithQSettings(const QString& path, const QVariantMap& values)
{
    QSettings settings(path, QSettings::IniFormat);
    settings.clear();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        settings.setValue(it.key(), it.value());
    settings.sync();
}
}  // namespace IniFixtures
