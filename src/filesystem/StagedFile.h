#pragma once

#include <QFile>
#include <QString>

// A file written beside its target under a temporary name and renamed over the target on commit, so readers
// see the old file or the whole new one. Unlike QSaveFile it can leave the data unsynced, for files whose
// durability something else vouches for (the download cache syncs before its index records them). The
// temporary file carries the save prefix (target path and a dot) while it exists, so folder scans skip it.
class StagedFile final : public QFile
{
    Q_OBJECT
public:
    enum class Sync { BeforeRename, Never };

    StagedFile(const QString& target, Sync sync);
    ~StagedFile() override;

    // Creates the temporary file; only write-only opening is supported.
    bool open(OpenMode mode) override;
    // Closes the temporary file and renames it over the target; false (with errorString) leaves the target
    // as it was and the temporary file gone.
    bool commit();
    // Drops what was written.
    void cancelWriting();

private:
    void discardTemporary();

    QString m_target;
    QString m_prefix;
    Sync m_sync;
    bool m_open = false;
};
