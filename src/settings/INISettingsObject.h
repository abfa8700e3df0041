#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "settings/INIFile.h"
#include "settings/SettingsObject.h"

// A settings registry stored in one INI file. The file is loaded once; afterwards the map in memory is the
// truth and the whole file is rewritten after every change, unless saving is suspended. The text is made at
// once and written on the pool; fileSaved tells when it is on disk.
class INISettingsObject : public SettingsObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(INISettingsObject)
public:
    explicit INISettingsObject(const QString& path, QObject* parent = nullptr);
    // The current file name first, then older names: when the current file is missing, the first older
    // file that exists is copied to it before loading.
    explicit INISettingsObject(const QStringList& paths, QObject* parent = nullptr);
    // Over content already read from the file at `path` (on another thread, say); nothing is read now.
    INISettingsObject(const QString& path, INIFile loaded, QObject* parent = nullptr);

    // The file as the path constructor reads it, for a thread that may wait for the disk: a file that exists
    // but cannot be read is copied aside, and one that cannot be copied aside is never saved over.
    struct Read
    {
        INIFile ini;
        bool loaded = false;
        bool unsafeToOverwrite = false;
        // No file was there: a fresh data folder, say.
        bool missing = false;
    };
    static Read readFile(const QString& path);
    // The file as the paths constructor reads it, older names and all.
    static Read readFiles(const QStringList& paths);
    INISettingsObject(const QString& path, Read read, QObject* parent = nullptr);

    QString filePath() const { return m_filePath; }
    // The next save writes to the new path; nothing is loaded or saved now.
    void setFilePath(const QString& filePath);

    // Merges the file's current content into memory, then announces every setting again without saving.
    bool reload() override;
    // Takes the file as read on another thread as the whole truth (it was replaced as a whole): values only
    // memory held go. A save still on its way is not waited for.
    bool replaceWith(INIFile fresh);
    // A reload whose read ran on another thread: `read` is the file as read since changeCount() was `mark`.
    // A change made after the mark wins, since its save carries the memory to the file. Without a read it
    // fails and the values stay; a file that read found `unsafeToOverwrite` is never saved over.
    bool reloadFrom(std::optional<INIFile> read, quint64 mark, bool unsafeToOverwrite = false);
    quint64 changeCount() const { return m_changes; }

    void suspendSave() override;
    void resumeSave() override;
    void retryFailedSave() override;
    // Writes the file now (unless saving is suspended), also when nothing changed: a fresh data folder
    // gets its settings file this way.
    void saveNow() { doSave(); }
    // Saves asked for that have not landed yet.
    bool isSaving() const { return m_savesGoing > 0; }

Q_SIGNALS:
    // A save asked for earlier is on disk (with what this one held, or newer), or could not be written.
    void fileSaved(bool written);

protected Q_SLOTS:
    void changeSetting(const Setting& setting, QVariant value) override;
    void resetSetting(const Setting& setting) override;

protected:
    QVariant retrieveValue(const Setting& setting) const override;
    QVariant retrieveDeclaredValue(const QString& id) const override;

private:
    bool loadFromDisk();
    // Merges the file into `ini`; false when it could not be read, with `unsafe` set when it must survive.
    static bool loadInto(INIFile& ini, const QString& path, bool& unsafe);
    // Announces every setting again without saving.
    bool announceAll();
    void doSave();

    INIFile m_ini;
    QString m_filePath;
    // A file that failed to load and could not be kept aside; saving over it would lose its content.
    QString m_unsafeToOverwrite;
    int m_savesGoing = 0;
    quint64 m_changes = 0;
    // The newest save did not land: the file lacks what memory holds until a later one does.
    bool m_saveFailed = false;
};
