#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVariant>

// The contents of an INI settings file as an ordered key-to-value map. Reads the current format and the
// older ones (versions "1.1" and "1.2", and the plain line format without a version mark); always writes
// the current format.
class INIFile : public QMap<QString, QVariant>
{
public:
    INIFile() = default;

    // A settings file holds a few hundred short values; anything larger is no settings file and is not read.
    static constexpr qint64 maxFileSize = qint64(4) << 20;

    // Whether a file that cannot be read or parsed is reported in the log. A read-ahead stays silent and leaves
    // the report to the ordinary load that follows it.
    enum class FailureLog { Written, Silent };

    // The file's text, in the layout Qt's INI writer gives it; adds the current version mark when the map has none.
    QByteArray fileContent();
    // Writes the file atomically and waits for the disk: for callers off the GUI thread.
    bool saveFile(const QString& fileName);
    // Merges the file into the map: entries the file does not hold stay. A file beyond maxFileSize fails.
    bool loadFile(const QString& fileName, FailureLog failureLog = FailureLog::Written);
    // The same for INI or key=value text held in memory.
    bool loadFile(const QByteArray& data);

    // Removes the scratch copies of settings (and their lock files) that older launchers killed while loading or
    // saving left behind; those of running processes stay. Returns how many files went.
    static int removeStaleScratchFiles();

    QVariant get(const QString& key, QVariant def) const;
    void set(const QString& key, QVariant val);

private:
    // `fileName` names the data in log lines; empty for data that came from memory.
    bool loadData(const QByteArray& data, const QString& fileName, FailureLog failureLog);
};
